#pragma once

// A one-field question in an overlay dialog: a title, a text field (with an
// optional label above it), "cancel" and a filled confirm button. Enter and
// the confirm button answer the field's text as it stands; cancel, Esc and a
// click outside answer none.

#include <QString>

#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace qd {

struct TextPromptSpec {
    QString objectName{}; // of the dialog; its field is "<name>Field"
    QString title{};
    QString fieldLabel{}; // none when empty
    QString initialText{};
    QString cancelLabel{};
    QString confirmLabel{};
    int fieldWidth = 0; // 0: the dialog's width
};

// Children: "dialogTitle", "<name>Field", "dialogCancel", "dialogConfirm".
// The field is focused with its whole text selected.
QCoro::Task<std::optional<QString>> askText(QWidget* anchor, TextPromptSpec spec);

} // namespace qd
