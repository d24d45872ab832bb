#pragma once

// The fourteen fields of the project data form as a table: each editor's
// name, its label, its input filter, capitalisation and check.

#include "projects/data_form.h"

namespace qd::data_form {

using Field = ProjectDataForm::Field;

enum class InputFilter { none, name, allowedText };
enum class Check { none, name, noSpecialCharacters, companyName };

struct FieldSpec {
    Field field;
    const char* objectName;
    const char* labelKey;
    bool required; // the label carries " *"
    InputFilter filter;
    bool capitalises;
    Check check;
    const char* messageKey; // for Check::name and Check::companyName
    bool address;
};

const FieldSpec& specOf(Field field);

} // namespace qd::data_form
