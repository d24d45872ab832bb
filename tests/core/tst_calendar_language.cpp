// The calendars of the date pickers name months and weekdays in the
// interface language, whatever the machine's locale (here the C locale, and
// a window that took it when it was made).

#include "core/ui/calendar.h"
#include "followup/sal_panel.h"
#include "tests/projects/data_form_rig.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace qd;
using namespace qd::test;

namespace {

// What the calendar shows: the month above the days, and the first
// weekday's name over the first column.
QString shownMonth(QCalendarWidget* calendar)
{
    // Qt gives the parts of its calendar fixed object names, and this is the name of the month
    // button in the navigation bar. If it is not found, the marker text makes the comparison fail
    // with a readable value.
    auto* button = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    return button ? button->text() : QStringLiteral("<no month button>");
}

QString firstWeekday(QCalendarWidget* calendar)
{
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return QStringLiteral("<no day table>");
    // Row 0 of the calendar's model holds the weekday names as long as the header is shown. Column
    // 0 is the first weekday only when no week numbers are displayed, so this reading depends on
    // both settings.
    return view->model()->data(view->model()->index(0, 0), Qt::DisplayRole).toString();
}

} // namespace

Q_DECLARE_METATYPE(qd::LanguageType)

class TestCalendarLanguage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the tests. The C locale has English names, so the French and Italian rows
    // can pass only if the calendar is given the interface language explicitly.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Shared by the two data functions below. The names must match the locale data to the letter:
    // French shortens Monday to "lun." with a dot, Italian to "lun" without one.
    void languages_data()
    {
        QTest::addColumn<LanguageType>("language");
        QTest::addColumn<QString>("march");
        QTest::addColumn<QString>("monday");
        QTest::newRow("fr") << LanguageType::fr << "mars" << "lun.";
        QTest::newRow("it") << LanguageType::it << "marzo" << "lun";
        QTest::newRow("en") << LanguageType::en << "March" << "Mon";
    }

    void projectDatePicker_data() { languages_data(); }
    void projectDatePicker()
    {
        QFETCH(LanguageType, language);
        QFETCH(QString, march);
        QFETCH(QString, monday);
        DataFormRig rig; // today is 10 March 2025
        // The window is a member of the rig and already exists here, so the calendar cannot pick
        // up the new language by inheriting the window's locale.
        rig.get<LanguageNotifier>().setLanguage(language);
        ProjectDataForm* form = rig.pushForm(rig.storedDraft());
        QTest::mouseClick(form->findChild<QWidget*>(QStringLiteral("projectDateField")), Qt::LeftButton);
        DataFormRig::settle();
        auto* calendar = rig.window.findChild<QCalendarWidget*>(QStringLiteral("projectDateCalendar"));
        QVERIFY(calendar);
        QCOMPARE(shownMonth(calendar), march);
        QCOMPARE(firstWeekday(calendar), monday);
    }

    void billingPeriodDates_data() { languages_data(); }
    void billingPeriodDates()
    {
        QFETCH(LanguageType, language);
        QFETCH(QString, march);
        QFETCH(QString, monday);
        QWidget window;
        window.resize(1280, 720);
        window.show();
        // The fixed date puts the end of the period in March, the month the data rows name.
        auto task = showSalPeriodDialog(&window, Translations(language), language, CurrencyType::eur, {}, 1000,
                                        QDateTime(QDate(2025, 3, 10), QTime(9, 0)));
        DataFormRig::settle();
        auto* end = window.findChild<QDateEdit*>(QStringLiteral("salPeriodEnd"));
        QVERIFY(end);
        // A date edit returns a calendar only when its calendar popup is enabled, so the null
        // check covers that setting too.
        QCalendarWidget* calendar = end->calendarWidget();
        QVERIFY(calendar);
        QCOMPARE(shownMonth(calendar), march);
        // The start lies in another month, so only the locale's language is compared here, not the
        // month name.
        QCOMPARE(firstWeekday(calendar), monday);
        // The start field's calendar too (a month earlier).
        QCOMPARE(window.findChild<QDateEdit*>(QStringLiteral("salPeriodStart"))->calendarWidget()->locale().language(),
                 ui::interfaceLocale(language).language());
    }

    // A change of language shows in the next picker opened.
    void nextPickerFollowsTheLanguage()
    {
        DataFormRig rig;
        ProjectDataForm* form = rig.pushForm(rig.storedDraft());
        auto open = [&] {
            QTest::mouseClick(form->findChild<QWidget*>(QStringLiteral("projectDateField")), Qt::LeftButton);
            DataFormRig::settle();
            return rig.window.findChild<QCalendarWidget*>(QStringLiteral("projectDateCalendar"));
        };
        QCalendarWidget* calendar = open();
        QVERIFY(calendar);
        QCOMPARE(shownMonth(calendar), QStringLiteral("March"));
        // The first picker must be gone before the second opens. open() searches by object name
        // and takes the first match, so a leftover calendar would be compared in place of the new
        // one.
        QTest::mouseClick(rig.window.findChild<QWidget*>(QStringLiteral("datePickerCancel")), Qt::LeftButton);
        DataFormRig::settle();
        rig.get<LanguageNotifier>().setLanguage(LanguageType::it);
        calendar = open();
        QVERIFY(calendar);
        QCOMPARE(shownMonth(calendar), QStringLiteral("marzo"));
    }
};

QTEST_MAIN(TestCalendarLanguage)
#include "tst_calendar_language.moc"
