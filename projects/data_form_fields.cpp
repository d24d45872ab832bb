// The table of the project data form's fields.

#include "projects/data_form_fields.h"

namespace qd::data_form {

namespace {

// The fourteen fields: filters, capitalisation and checks.
const FieldSpec kFieldSpecs[] = {
    {Field::projectRef, "projectRefField", "projectRef", false, InputFilter::none, false, Check::none, nullptr, false},
    {Field::city, "cityField", "city", true, InputFilter::name, true, Check::name, "cityRequired", false},
    {Field::municipality, "municipalityField", "municipality", false, InputFilter::allowedText, true,
     Check::noSpecialCharacters, nullptr, false},
    {Field::projectAddress, "projectAddressField", "address", false, InputFilter::none, false, Check::none, nullptr,
     true},
    {Field::clientName, "clientNameField", "name", true, InputFilter::name, true, Check::name, "nameRequired", false},
    {Field::clientSurname, "clientSurnameField", "surname", true, InputFilter::name, true, Check::name,
     "surnameRequired", false},
    {Field::companyName, "companyNameField", "companyName", true, InputFilter::allowedText, true, Check::companyName,
     "companyNameRequired", false},
    {Field::rccmClient, "rccmClientField", "rccm", false, InputFilter::allowedText, false,
     Check::noSpecialCharacters, nullptr, false},
    {Field::clientAddress, "clientAddressField", "address", false, InputFilter::none, false, Check::none, nullptr,
     true},
    {Field::technicianName, "technicianNameField", "name", true, InputFilter::name, true, Check::name,
     "technicianNameRequired", false},
    {Field::technicianSurname, "technicianSurnameField", "surname", false, InputFilter::name, true, Check::none,
     nullptr, false},
    {Field::technicianTitle, "technicianTitleField", "professionalTitle", false, InputFilter::name, true, Check::none,
     nullptr, false},
    {Field::technicianRccm, "technicianRccmField", "registrationRccm", false, InputFilter::allowedText, false,
     Check::noSpecialCharacters, nullptr, false},
    {Field::technicianAddress, "technicianAddressField", "address", false, InputFilter::none, false, Check::none,
     nullptr, true},
};

} // namespace

// Finds a field's row by position, not by searching: the enum value is used directly as the array
// index. The rows must therefore stand in the declaration order of ProjectDataForm::Field, with
// values running from 0 without gaps. A field added to the enum needs its row at the same place
// here, otherwise every later field gets its neighbour's name, filter and check. The returned
// reference points into a constant static table, so callers may keep it.
const FieldSpec& specOf(Field field)
{
    // The second row describes the city, so Field::city has to convert to 1. The row's own field
    // member is not compared here, and the index is used without a range check.
    return kFieldSpecs[int(field)];
}

} // namespace qd::data_form
