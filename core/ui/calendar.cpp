#include "core/ui/calendar.h"

#include "core/ui/icons.h"
#include "core/ui/style.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QToolButton>

#include <utility>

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
    // The month bar is the highlight blue in both themes: white texts and
    // the icon font's chevrons, as on the application's other blue bars.
    for (const char* name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton", "qt_calendar_prevmonth",
                             "qt_calendar_nextmonth"}) {
        if (auto* button = calendar->findChild<QToolButton*>(QString::fromLatin1(name))) {
            setKind(button, kind::text);
            setTone(button, tone::onColor);
            button->setProperty("dense", true);
        }
    }
    const std::pair<const char*, char16_t> arrows[] = {{"qt_calendar_prevmonth", icon::chevronLeft},
                                                       {"qt_calendar_nextmonth", icon::chevronRight}};
    for (const auto& [name, glyph] : arrows) {
        if (auto* button = calendar->findChild<QToolButton*>(QString::fromLatin1(name))) {
            button->setIcon(materialIcon(glyph, Qt::white, 24));
            button->setIconSize(QSize(24, 24));
        }
    }
    return calendar;
}

void setCalendarLanguage(QDateEdit* field, LanguageType language)
{
    field->setLocale(interfaceLocale(language));
    // The pop-up is a window of its own: it would take the default locale,
    // not the field's. The field does not own the calendar it is given.
    QCalendarWidget* calendar = createCalendar(language, field);
    calendar->setMinimumSize(320, 240); // the toolkit's pop-up is cramped
    field->setCalendarWidget(calendar);
}

} // namespace qd::ui
