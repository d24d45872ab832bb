#pragma once

// What a screen that shows a row editor wires into it from the container:
// the row's photos section and the name of the statement that bills it.

#include <QString>

#include <functional>

namespace qd {

class AppContainer;
class RowEditor;

// The photos panel of the row in the editor's photos section, with its count
// in the section's summary; nothing without a photos holder.
void attachRowPhotos(RowEditor* editor, AppContainer& container, const QString& rowId);

// The billing statement's name by its id ("SAL 2"), empty when it cannot be
// read; none without a statements store.
std::function<QString(qint64 statementId)> statementNames(AppContainer& container);

} // namespace qd
