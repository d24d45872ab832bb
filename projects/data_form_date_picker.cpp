// The project data form's date picker: a calendar in an overlay dialog for
// the project date.

#include "projects/data_form.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/calendar.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/save_error.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "projects/data_form_widgets.h"
#include "projects/project_pages.h"
#include "store/drafts/config_draft_service.h"
#include "store/project/project_config_notifier.h"
#include "store/project/user_scope.h"
#include "store/zones/zones_store.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace qd {

// ----------------------------------------------------------------- date picker

void ProjectDataForm::pickDate()
{
    // Allows one picker at a time; the flag is cleared once the dialog has answered.
    if (m_datePickerOpen)
        return;
    const Translations& t = m_translations.state();
    auto* content = new QFrame;
    content->setObjectName(QStringLiteral("projectDatePicker"));
    ui::setKind(content, ui::kind::dialog);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 12);
    QCalendarWidget* calendar = ui::createCalendar(m_container.get<LanguageNotifier>().state(), content);
    calendar->setObjectName(QStringLiteral("projectDateCalendar"));
    calendar->setMinimumSize(340, 260);
    const QDate today = m_container.get<Clock>().now().date();
    // The last selectable day is 730 days ahead: on 10 March 2025 that is 10 March 2027, and one
    // calendar day earlier when a 29 February lies between.
    calendar->setDateRange(QDate(2020, 1, 1), today.addDays(730));
    // A stored date outside the range opens on the nearest selectable day.
    calendar->setSelectedDate(m_projectDate.value_or(today));
    column->addWidget(calendar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(t.tr(QStringLiteral("cancel")), content);
    cancel->setObjectName(QStringLiteral("datePickerCancel"));
    ui::setKind(cancel, ui::kind::text);
    auto* confirm = new QPushButton(t.tr(QStringLiteral("confirm")), content);
    confirm->setObjectName(QStringLiteral("datePickerConfirm"));
    ui::setKind(confirm, ui::kind::text);
    confirm->setDefault(true); // Enter picks the selected day
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    // The parent is looked up at the click, because content has no parent yet when this lambda is
    // made. Outside an overlay dialog the call does nothing.
    auto finish = [content](const QVariant& answer) {
        if (auto* dialog = qobject_cast<ui::OverlayDialog*>(content->parentWidget()))
            dialog->finish(answer);
    };
    // The invalid QVariant cannot convert to a date, which is how the code after the wait
    // recognises a cancel.
    connect(cancel, &QPushButton::clicked, content, [finish] { finish(QVariant()); });
    connect(confirm, &QPushButton::clicked, content,
            [finish, calendar] { finish(QVariant::fromValue(calendar->selectedDate())); });
    // Activating a day, by double click or Enter, answers at once without the confirm button.
    connect(calendar, &QCalendarWidget::activated, content,
            [finish](QDate date) { finish(QVariant::fromValue(date)); });

    m_datePickerOpen = true;
    // The form and the content are passed as parameters and not captured: parameters are copied
    // into the coroutine's frame, while captures would die with the temporary lambda during the
    // wait.
    runGuarded([](QPointer<ProjectDataForm> self, QWidget* content) -> QCoro::Task<> {
        const std::optional<QVariant> answer = co_await ui::showOverlayDialog(self, content);
        // The form may have been destroyed while the dialog was open.
        if (!self)
            co_return;
        // Cleared before the answer is examined, so the picker can open again after a cancel.
        self->m_datePickerOpen = false;
        if (!answer || !answer->canConvert<QDate>())
            co_return;
        self->m_projectDate = answer->toDate();
        self->m_dateField->setDate(self->m_projectDate);
        // Confirming the day already set marks the form unsaved as well; buildDraft then keeps the
        // stored time.
        self->markUnsaved();
    }(QPointer<ProjectDataForm>(this), content));
}

} // namespace qd
