// The overlay dialog that edits a measure line's text.

#include "boq/line_label_dialog.h"

#include "core/translations.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qd {

// Builds the label editor as a parentless frame, hands it to the overlay dialog and returns that
// dialog's task. It is not a coroutine itself, so the caller awaits the overlay's task directly.
// The two buttons end the dialog through one shared lambda, and their connections use the frame as
// context, so they go when it is destroyed.
QCoro::Task<std::optional<QVariant>> showLineLabelDialog(QWidget* anchor, const Translations& t,
                                                         const QString& current)
{
    auto* content = new QFrame;
    content->setObjectName(QStringLiteral("lineLabelDialog"));
    ui::setKind(content, ui::kind::dialog);
    content->setFixedWidth(480);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 18, 20, 14);
    auto* title = new QLabel(t.tr(QStringLiteral("lineTextTitle")), content);
    ui::setKind(title, ui::kind::dialogTitle);
    column->addWidget(title);
    auto* field = new QPlainTextEdit(content);
    field->setObjectName(QStringLiteral("lineLabelField"));
    field->setPlaceholderText(t.tr(QStringLiteral("lineTextHint")));
    field->setPlainText(current);
    const int line = field->fontMetrics().lineSpacing();
    // With a line spacing of 18 the field is between 66 and 102 high; the 30 is room beyond the
    // text lines.
    field->setMinimumHeight(2 * line + 30);
    field->setMaximumHeight(4 * line + 30);
    column->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(t.tr(QStringLiteral("cancel")), content);
    cancel->setObjectName(QStringLiteral("lineLabelCancel"));
    ui::setKind(cancel, ui::kind::text);
    auto* confirm = new QPushButton(t.tr(QStringLiteral("confirm")), content);
    confirm->setObjectName(QStringLiteral("lineLabelConfirm"));
    ui::setKind(confirm, ui::kind::filled);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    auto finishWith = [content](const QVariant& answer) {
        // The overlay is looked up at the click, because the frame has no parent while these
        // connections are made.
        if (auto* dialog = qobject_cast<ui::OverlayDialog*>(content->parentWidget()))
            dialog->finish(answer);
    };
    QObject::connect(cancel, &QPushButton::clicked, content, [finishWith] { finishWith({}); });
    // Confirming an emptied field answers an empty string, which is a valid QVariant; cancel
    // passes an invalid one, so clearing the text differs from leaving it.
    QObject::connect(confirm, &QPushButton::clicked, content,
                     [finishWith, field] { finishWith(field->toPlainText().trimmed()); });

    QCoro::Task<std::optional<QVariant>> answer = ui::showOverlayDialog(anchor, content);
    field->setFocus();
    return answer;
}

} // namespace qd
