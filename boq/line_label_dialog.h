#pragma once

// The question that edits a measure line's text: a field of two to four
// lines, "cancel" and "confirm", shown as an overlay dialog over the card.

#include <QString>
#include <QVariant>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace qd {

class Translations;

// Shows the dialog over anchor with the field holding current and focused.
// Answers the trimmed text on confirm, nothing on cancel or dismissal.
QCoro::Task<std::optional<QVariant>> showLineLabelDialog(QWidget* anchor, const Translations& translations,
                                                         const QString& current);

} // namespace qd
