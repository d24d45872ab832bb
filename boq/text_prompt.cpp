// A one-field question in an overlay dialog.

#include "boq/text_prompt.h"

#include "core/ui/overlay_dialog.h"
#include "core/ui/style.h"
#include "projects/project_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qd {

// The spec is taken by value, so it belongs to the coroutine's frame and the caller's copy may go
// away during the wait.
QCoro::Task<std::optional<QString>> askText(QWidget* anchor, TextPromptSpec spec)
{
    auto* surface = new DialogSurface;
    surface->setObjectName(spec.objectName);
    auto* title = new QLabel(spec.title, surface);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setWordWrap(true);
    ui::setKind(title, ui::kind::dialogTitle);
    surface->column()->addWidget(title);

    auto* fieldBox = new QVBoxLayout;
    fieldBox->setSpacing(4);
    if (!spec.fieldLabel.isEmpty()) {
        auto* label = new QLabel(spec.fieldLabel, surface);
        ui::setKind(label, ui::kind::fieldLabel);
        fieldBox->addWidget(label);
    }
    auto* field = new QLineEdit(spec.initialText, surface);
    field->setObjectName(spec.objectName + QStringLiteral("Field"));
    if (spec.fieldWidth > 0)
        field->setFixedWidth(spec.fieldWidth);
    fieldBox->addWidget(field);
    surface->column()->addLayout(fieldBox);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(spec.cancelLabel, surface);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    ui::setKind(cancel, ui::kind::text);
    auto* confirm = new QPushButton(spec.confirmLabel, surface);
    confirm->setObjectName(QStringLiteral("dialogConfirm"));
    ui::setKind(confirm, ui::kind::filled);
    for (QPushButton* b : {cancel, confirm}) {
        b->setCursor(Qt::PointingHandCursor);
        // Enter is handled by the field's returnPressed below, so neither button should claim it
        // as a dialog's default button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    surface->column()->addLayout(buttons);

    // An empty QVariant marks the cancel, as opposed to the text of an empty field, which is a
    // valid QVariant.
    QObject::connect(cancel, &QPushButton::clicked, surface, [surface] { surface->answer({}); });
    // Confirm button and Enter share this one handler. It reads the field at the moment of the
    // answer, and the connections end with the surface, which also owns the field.
    auto answerText = [surface, field] { surface->answer(field->text()); };
    QObject::connect(confirm, &QPushButton::clicked, surface, answerText);
    QObject::connect(field, &QLineEdit::returnPressed, surface, answerText);
    // Focused once the overlay has shown the surface.
    QTimer::singleShot(0, field, [field] {
        field->setFocus();
        field->selectAll();
    });

    // The coroutine suspends here and control goes back to the event loop, where the zero timer
    // set above can fire. That timer is bound to the field, so it does nothing if the field is
    // destroyed first.
    const std::optional<QVariant> answer = co_await ui::showOverlayDialog(anchor, surface);
    // Only cancelling or dismissing the dialog ends here. An empty field goes on and returns an
    // empty string, which the caller must test for itself.
    if (!answer || !answer->isValid())
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace qd
