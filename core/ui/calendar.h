#pragma once

// Calendars in the interface language. A widget inside the window takes the
// window's locale, which is the machine's: month and weekday names must come
// from the language the user chose instead.

#include "core/language_type.h"

#include <QLocale>

class QCalendarWidget;
class QDateEdit;
class QWidget;

namespace qd::ui {

// The locale whose month and weekday names are those of the language.
QLocale interfaceLocale(LanguageType language);

// A month calendar naming months and weekdays in the language; weeks start
// on Monday and carry no week numbers.
QCalendarWidget* createCalendar(LanguageType language, QWidget* parent = nullptr);

// A date field whose pop-up calendar speaks the language.
void setCalendarLanguage(QDateEdit* field, LanguageType language);

} // namespace qd::ui
