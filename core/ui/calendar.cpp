#include "core/ui/calendar.h"

#include <QCalendarWidget>
#include <QDateEdit>

namespace qd::ui {

QLocale interfaceLocale(LanguageType language)
{
    switch (language) {
    case LanguageType::en: return QLocale(QLocale::English, QLocale::UnitedKingdom);
    case LanguageType::it: return QLocale(QLocale::Italian, QLocale::Italy);
    case LanguageType::fr: break;
    }
    return QLocale(QLocale::French, QLocale::France);
}

QCalendarWidget* createCalendar(LanguageType language, QWidget* parent)
{
    auto* calendar = new QCalendarWidget(parent);
    // Set on the widget itself, so that neither the window it lands in nor a
    // pop-up's default locale replaces it.
    calendar->setLocale(interfaceLocale(language));
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setFirstDayOfWeek(Qt::Monday);
    return calendar;
}

void setCalendarLanguage(QDateEdit* field, LanguageType language)
{
    field->setLocale(interfaceLocale(language));
    // The pop-up is a window of its own: it would take the default locale,
    // not the field's. The field does not own the calendar it is given.
    QCalendarWidget* calendar = createCalendar(language, field);
    field->setCalendarWidget(calendar);
}

} // namespace qd::ui
