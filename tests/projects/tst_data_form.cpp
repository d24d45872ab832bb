/*
 * Drives the project data form the way a user would and checks what reaches the store. Each case
 * builds its own DataFormRig, stores a draft, opens a form on it as a full page or embedded, then
 * clicks and types. It compares the form's state with columns read back from the tables. The rig's
 * switches make counts, draft saves, step writes or table writes fail on demand, and its clock
 * supplies the expected times. As no case leaves a draft or form for the next, the cases can run
 * alone or in any order.
 */
#include "tests/projects/data_form_rig.h"

#include "projects/data_form_widgets.h"
#include "store/current_project.h"
#include "core/app/app_theme.h"
#include "core/ui/colors.h"
#include "tests/support/style_faults.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCompleter>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace qd;
using namespace qd::test;
using Field = ProjectDataForm::Field;

// QtTest runs each private slot as a case. A slot named like another plus "_data" supplies its
// rows, so the two names must be changed together, and the types in addColumn must match those in
// QFETCH. The class has no fields on purpose: state kept here would pass from one case to the
// next.
class TestDataForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ------------------------------------------------------------ start checks

    void startChecks_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<int>("liveRows");
        QTest::addColumn<int>("deletedRows");
        QTest::addColumn<bool>("countFails");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("lastStep");
        // The first and last rows both have no rows in the store but end on different steps. A
        // count of zero gives "config"; a count that fails leaves "metrics" and the currency
        // unlocked, so a failure must not be read as zero. Deleted rows count as none: two of them
        // end like the empty store.
        QTest::newRow("no rows") << false << 0 << 0 << false << false << "config";
        QTest::newRow("no rows, embedded") << true << 0 << 0 << false << false << "config";
        QTest::newRow("only deleted rows") << false << 0 << 2 << false << false << "config";
        QTest::newRow("live rows") << false << 2 << 0 << false << true << "metrics";
        QTest::newRow("live rows, embedded") << true << 1 << 0 << false << true << "metrics";
        QTest::newRow("count fails") << false << 0 << 0 << true << false << "metrics";
    }
    // Opening the form is the whole action here; the lock, the hint and the last step are read
    // straight afterwards.
    void startChecks()
    {
        QFETCH(bool, embedded);
        QFETCH(int, liveRows);
        QFETCH(int, deletedRows);
        QFETCH(bool, countFails);
        QFETCH(bool, locked);
        QFETCH(QString, lastStep);
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        for (int i = 0; i < liveRows; ++i)
            rig.putRow(QStringLiteral("live%1").arg(i), draft.draftId, i + 1);
        // The extra time argument is what sets these rows apart from the live ones: they are in
        // the store but count as deleted.
        for (int i = 0; i < deletedRows; ++i)
            rig.putRow(QStringLiteral("gone%1").arg(i), draft.draftId, i + 1, 0,
                       QStringLiteral("2025-01-01T10:00:00.000"));
        // Has to be set before the form is made, because the counting belongs to its opening.
        rig.service->failCounts = countFails;

        ProjectDataForm* form = embedded ? rig.embeddedForm(draft) : rig.pushForm(draft);
        QVERIFY(form);
        QCOMPARE(form->currencyLocked(), locked);
        QCOMPARE(find(form, QStringLiteral("currencyChoice"))->isEnabled(), !locked);
        auto* hint = find<QLabel>(form, QStringLiteral("currencyLockedHint"));
        // isVisibleTo asks whether the hint would show if the form did, so the result does not
        // depend on the window being on screen. The text is compared in every row, so the hint
        // must carry it even while hidden.
        QCOMPARE(hint->isVisibleTo(form), locked);
        QCOMPARE(hint->text(), rig.tr("currencyLockedHint"));
        QCOMPARE(rig.stored(draft.draftId, "last_step"), lastStep);
        // The locked selector ignores a click.
        if (locked) {
            // The form starts in euro, so a click that got through would show up twice: as another
            // currency and as an unsaved change.
            QTest::mouseClick(find<QAbstractButton>(form, QStringLiteral("currency_USD")), Qt::LeftButton);
            QCOMPARE(form->currency(), CurrencyType::eur);
            QVERIFY(!form->hasUnsavedChanges());
        }
    }

    // ----------------------------------------------------- edits mark unsaved

    // Every text field marks the form unsaved, and the next save stores the
    // trimmed text (the client's and technician's fields included).
    void everyTextEditMarksAndIsSaved_data()
    {
        QTest::addColumn<bool>("legal");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        // The typed text goes after what the draft already holds: "Lome" and " nord" give "Lome
        // Nord". Names, places and titles get a capital at the start of each word, and a hyphen
        // does not start one, hence "Diallo-kone". References, addresses and RCCM numbers keep
        // their case, as "tg-lom 2020" shows. Outer spaces go at the save.
        QTest::newRow("reference") << false << "projectRefField" << "ref-7 " << "project_ref" << "ref-7";
        QTest::newRow("city") << false << "cityField" << " nord" << "city" << "Lome Nord";
        QTest::newRow("municipality") << false << "municipalityField" << "golfe 1" << "municipality" << "Golfe 1";
        QTest::newRow("project address") << false << "projectAddressField" << "12 rue des Palmiers"
                                         << "project_address" << "12 rue des Palmiers";
        QTest::newRow("client address") << false << "clientAddressField" << " BP 12 " << "client_address"
                                        << "BP 12";
        QTest::newRow("technician address") << false << "technicianAddressField" << "Kara"
                                            << "technician_address" << "Kara";
        QTest::newRow("client name") << false << "clientNameField" << " marie" << "client_name" << "Awa Marie";
        QTest::newRow("client surname") << false << "clientSurnameField" << "-kone" << "client_surname"
                                        << "Diallo-kone";
        QTest::newRow("technician name") << false << "technicianNameField" << " jr" << "technician_name"
                                         << "Koffi Jr";
        QTest::newRow("technician surname") << false << "technicianSurnameField" << "mensah"
                                            << "technician_surname" << "Mensah";
        QTest::newRow("technician title") << false << "technicianTitleField" << QStringLiteral(u"ingénieur civil")
                                          << "technician_title" << QStringLiteral(u"Ingénieur Civil");
        QTest::newRow("technician rccm") << false << "technicianRccmField" << "tg-lom 2020" << "technician_rccm"
                                         << "tg-lom 2020";
        QTest::newRow("company name") << true << "companyNameField" << "btp 2000 " << "company_name"
                                      << "Btp 2000";
        // Same typing as the row above, other column: for a legal client the company name is also
        // stored as the client name, so one edit has to reach both columns.
        QTest::newRow("company is the client name") << true << "companyNameField" << "btp 2000"
                                                    << "client_name" << "Btp 2000";
        QTest::newRow("client rccm") << true << "rccmClientField" << "rc/01" << "rccm_client" << "rc/01";
    }
    void everyTextEditMarksAndIsSaved()
    {
        QFETCH(bool, legal);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        ProjectDataForm* form = rig.pushForm(draft);
        // Changing the client type is itself an unsaved change. Saving it first means the check
        // after the typing is answered by the typing alone. This save succeeds while the company
        // name is still empty, since autosave does not ask for a complete form.
        if (legal) {
            clickOn(form, QStringLiteral("legalEntityButton"));
            QVERIFY(form->autosave());
        }
        QVERIFY(!form->hasUnsavedChanges());
        typeInto(form, field, typed);
        QVERIFY(form->hasUnsavedChanges());
        QVERIFY(form->autosave());
        QVERIFY(!form->hasUnsavedChanges());
        // The Latin-1 copy is a temporary that lives until the end of the full expression, so the
        // pointer stays valid for the call. Keeping it in a variable for later use would leave it
        // dangling.
        QCOMPARE(rig.stored(draft.draftId, column.toLatin1().constData()), expected);
        // The save has to stamp the row from the rig's clock; a time taken from the system clock
        // would not match.
        QCOMPARE(rig.stored(draft.draftId, "updated_at"), storedTimeText(rig.now()));
    }

    void choicesMarkUnsaved_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        QTest::newRow("currency") << "currency_FCFA" << "currency" << "FCFA";
        QTest::newRow("client type") << "legalEntityButton" << "client_type" << "legal";
    }
    // Both rows pick something other than the draft's own choice; a button that was already chosen
    // would mark nothing and fail the first check.
    void choicesMarkUnsaved()
    {
        QFETCH(QString, button);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        ProjectDataForm* form = rig.pushForm(draft);
        clickOn(form, button);
        QVERIFY(form->hasUnsavedChanges());
        // This save clears the flag, so the second click below is judged on its own.
        QVERIFY(form->autosave());
        QCOMPARE(rig.stored(draft.draftId, column.toLatin1().constData()), expected);
        // The chosen segment again changes nothing.
        clickOn(form, button);
        QVERIFY(!form->hasUnsavedChanges());
    }

    // Opens the picker twice on a draft without a date: the first time to cancel, the second to
    // confirm.
    void pickedDateMarksAndCancelChangesNothing()
    {
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        ProjectDataForm* form = rig.pushForm(draft);
        auto* field = find<QLineEdit>(form, QStringLiteral("projectDateField"));
        QCOMPARE(field->text(), QString());
        QCOMPARE(field->placeholderText(), QStringLiteral("dd/mm/yyyy"));

        QTest::mouseClick(field, Qt::LeftButton);
        DataFormRig::settle();
        auto* calendar = find<QCalendarWidget>(&rig.window, QStringLiteral("projectDateCalendar"));
        QVERIFY(calendar);
        // The picker allows days from 1 January 2020 up to 730 days after the clock's today, and
        // starts on today when the draft has no date.
        QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(calendar->maximumDate(), rig.now().date().addDays(730));
        QCOMPARE(calendar->selectedDate(), rig.now().date());
        clickOn(&rig.window, QStringLiteral("datePickerCancel"));
        QVERIFY(!form->hasUnsavedChanges());
        QCOMPARE(field->text(), QString());

        QTest::mouseClick(field, Qt::LeftButton);
        DataFormRig::settle();
        // The calendar is looked up again because the first picker was cancelled; the old pointer
        // must not be used for the second one.
        calendar = find<QCalendarWidget>(&rig.window, QStringLiteral("projectDateCalendar"));
        calendar->setSelectedDate(QDate(2025, 3, 5));
        clickOn(&rig.window, QStringLiteral("datePickerConfirm"));
        QVERIFY(form->hasUnsavedChanges());
        QCOMPARE(field->text(), QStringLiteral("05/03/2025"));
        QVERIFY(form->autosave());
        // The first ten characters are the day, "2025-03-05"; the time after them is left out of
        // the comparison. The field shows the same day as 05/03/2025, day before month.
        QCOMPARE(rig.stored(draft.draftId, "project_date").left(10), QStringLiteral("2025-03-05"));
    }

    // The field and the picker treat an old date differently. The field shows 01/06/2018 as it is,
    // while the calendar cannot select a day before its minimum and so opens on 1 January 2020.
    // Cancelling must not let that nearest day replace the stored one.
    void storedDateOutsideTheRangeOpensOnTheNearestDay()
    {
        DataFormRig rig;
        ConfigDraft draft = rig.storedDraft();
        // Changed only in the copy handed to the form; the row in the store is untouched. The time
        // of 9:30 is there so that a date rebuilt from the day alone would differ.
        draft.projectDate = QDateTime(QDate(2018, 6, 1), QTime(9, 30), Qt::LocalTime);
        ProjectDataForm* form = rig.pushForm(draft);
        QCOMPARE(find<QLineEdit>(form, QStringLiteral("projectDateField"))->text(), QStringLiteral("01/06/2018"));
        QTest::mouseClick(find(form, QStringLiteral("projectDateField")), Qt::LeftButton);
        DataFormRig::settle();
        QCOMPARE(find<QCalendarWidget>(&rig.window, QStringLiteral("projectDateCalendar"))->selectedDate(),
                 QDate(2020, 1, 1));
        clickOn(&rig.window, QStringLiteral("datePickerCancel"));
        // An unchanged day keeps the stored time.
        typeInto(form, QStringLiteral("projectRefField"), QStringLiteral("x"));
        // Compares day and time together, so both the cancelled picker and the edit of another
        // field must leave 1 June 2018, 9:30 as it was.
        QCOMPARE(*form->buildDraft().projectDate, *draft.projectDate);
    }

    // ------------------------------------------------------------- buildDraft

    void buildDraftForAPhysicalClientKeepsTheLegalFields()
    {
        // buildDraft lays the form's own fields over the draft the form was given. What the form
        // does not show, or hides for this client type, has to come through unchanged, or a save
        // would wipe it. The values set below are there to be found again at the end.
        DataFormRig rig;
        ConfigDraft draft = rig.storedDraft();
        draft.companyName = QStringLiteral("Old SARL");
        draft.rccmClient = QStringLiteral("RC-OLD");
        draft.status = ConfigStatus::completed;
        draft.hourlyRate = 12.5;
        draft.completedAt = QDateTime(QDate(2025, 2, 1), QTime(8, 0), Qt::LocalTime);
        // Set before the form is made. The built draft is expected to carry the language in use.
        rig.get<LanguageNotifier>().setLanguage(LanguageType::it);
        ProjectDataForm* form = rig.pushForm(draft);
        // Adds two spaces after "Awa"; the built name must be "Awa" again, so trimming happens in
        // buildDraft and not only when the row is written.
        typeInto(form, QStringLiteral("clientNameField"), QStringLiteral("  "));
        const ConfigDraft built = form->buildDraft();
        QCOMPARE(built.clientName, QStringLiteral("Awa"));
        QCOMPARE(built.clientSurname, std::optional<QString>(QStringLiteral("Diallo")));
        QCOMPARE(built.companyName, draft.companyName);
        QCOMPARE(built.rccmClient, draft.rccmClient);
        QCOMPARE(built.language, LanguageType::it);
        QCOMPARE(built.status, ConfigStatus::completed);
        QCOMPARE(built.lastStep, draft.lastStep);
        QCOMPARE(built.hourlyRate, 12.5);
        QCOMPARE(built.completedAt, draft.completedAt);
        QCOMPARE(built.createdAt, draft.createdAt);
        // The one time that moves: updatedAt takes the clock's present while createdAt and
        // completedAt keep the draft's values.
        QCOMPARE(built.updatedAt, rig.now());
        QCOMPARE(built.projectDate, draft.projectDate);
    }

    // Both sets of client fields hold their text at the same time, and the client type only
    // decides which set is visible. fieldText therefore has to work on hidden fields too.
    void switchingTheClientTypeKeepsEveryText()
    {
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        ProjectDataForm* form = rig.pushForm(draft);
        QVERIFY(find(form, QStringLiteral("clientNameField"))->isVisibleTo(form));
        QVERIFY(!find(form, QStringLiteral("companyNameField"))->isVisibleTo(form));
        clickOn(form, QStringLiteral("legalEntityButton"));
        QVERIFY(!find(form, QStringLiteral("clientNameField"))->isVisibleTo(form));
        typeInto(form, QStringLiteral("companyNameField"), QStringLiteral("Sotraco"));
        typeInto(form, QStringLiteral("rccmClientField"), QStringLiteral("RC-9"));
        clickOn(form, QStringLiteral("physicalPersonButton"));
        QCOMPARE(form->fieldText(Field::clientName), QStringLiteral("Awa"));
        QCOMPARE(form->fieldText(Field::clientSurname), QStringLiteral("Diallo"));
        clickOn(form, QStringLiteral("legalEntityButton"));
        QCOMPARE(form->fieldText(Field::companyName), QStringLiteral("Sotraco"));
        QCOMPARE(form->fieldText(Field::rccmClient), QStringLiteral("RC-9"));
        QCOMPARE(form->clientType(), ClientType::legal);
    }

    // -------------------------------------------------- filters and validation

    void filtersDropTypedCharacters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // A dropped character leaves what the draft held: "Lome" stays "Lome", and the empty
        // municipality stays empty. The last row is the counter-check: the reference takes "#1
        // {a}" whole, so the same characters missing elsewhere were stopped by those fields and
        // not lost in the typing.
        QTest::newRow("digit in the city") << "cityField" << "9" << "Lome";
        QTest::newRow("hash in the municipality") << "municipalityField" << "#" << "";
        QTest::newRow("brace in the client name") << "clientNameField" << "{" << "Awa";
        QTest::newRow("parenthesis in the country") << "countryField" << "(" << "Togo";
        QTest::newRow("no filter on the reference") << "projectRefField" << "#1 {a}" << "#1 {a}";
    }
    void filtersDropTypedCharacters()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        DataFormRig rig;
        ProjectDataForm* form = rig.pushForm(rig.storedDraft());
        typeInto(form, field, typed);
        QCOMPARE(find<QLineEdit>(form, field)->text(), expected);
    }

    // The filters act on typing and not on loading. A stored text with a forbidden character is
    // shown unchanged, so the user can see and correct it, and validation reports it.
    void storedTextIsShownAsStoredAndFlagged()
    {
        DataFormRig rig;
        ConfigDraft draft = rig.storedDraft();
        draft.city = QStringLiteral("Paris2");
        draft.municipality = QStringLiteral("Golfe#");
        draft.technicianName.clear();
        ProjectDataForm* form = rig.pushForm(draft);
        QCOMPARE(find<QLineEdit>(form, QStringLiteral("cityField"))->text(), QStringLiteral("Paris2"));
        QCOMPARE(find<QLineEdit>(form, QStringLiteral("municipalityField"))->text(), QStringLiteral("Golfe#"));
        QCOMPARE(form->shownError(Field::city), std::nullopt); // not yet touched
        // Checks every field, touched or not, so errors that were held back until now appear.
        QVERIFY(!form->validateAll());
        QCOMPARE(form->shownError(Field::city), std::optional<QString>(rig.tr("cityRequired")));
        // The municipality gets just the warning sign, without a message text. An empty technician
        // surname, checked below, is no error at all.
        QCOMPARE(form->shownError(Field::municipality), std::optional<QString>(QStringLiteral(u"\u26A0")));
        QCOMPARE(form->shownError(Field::technicianName), std::optional<QString>(rig.tr("technicianNameRequired")));
        QCOMPARE(form->shownError(Field::clientName), std::nullopt);
        QCOMPARE(form->shownError(Field::technicianSurname), std::nullopt);
        // Correcting the city clears its message as it is typed.
        auto* city = find<QLineEdit>(form, QStringLiteral("cityField"));
        city->setFocus();
        // Removes the last character, turning "Paris2" into "Paris". The message has to go at
        // once, without another call to validateAll.
        QTest::keyClick(city, Qt::Key_Backspace);
        QCOMPARE(form->shownError(Field::city), std::nullopt);
    }

    // Validation follows the client type. With the physical client's name empty, a legal client is
    // judged on its company name, and the hidden empty name must neither show an error nor block
    // the form.
    void legalClientIsCheckedOnItsOwnFields()
    {
        DataFormRig rig;
        ConfigDraft draft = rig.storedDraft();
        draft.clientName.clear(); // a physical client's name, not shown
        ProjectDataForm* form = rig.pushForm(draft);
        clickOn(form, QStringLiteral("legalEntityButton"));
        QVERIFY(!form->validateAll());
        QCOMPARE(form->shownError(Field::companyName), std::optional<QString>(rig.tr("companyNameRequired")));
        QCOMPARE(form->shownError(Field::clientName), std::nullopt);
        // Digits are accepted in a company name, unlike in a city. The client name is still empty
        // when the check below passes.
        typeInto(form, QStringLiteral("companyNameField"), QStringLiteral("BTP 2000"));
        QVERIFY(form->validateAll());
    }

    // ------------------------------------------------------------------ country

    void countryOffersTheMatchingNames()
    {
        // A name matches when the typed letters occur anywhere in it, in either case. For "ca"
        // that includes "Madagascar" and "Central African Republic", not just names that begin
        // with it.
        DataFormRig rig;
        ProjectDataForm* form = rig.pushForm(rig.storedDraft());
        auto* country = find<CountryAutocompleteField>(form, QStringLiteral("countryField"));
        QCOMPARE(country->options().size(), 1); // "Togo"
        country->setFocus();
        // Selecting everything makes the first key replace "Togo"; otherwise the letters would be
        // added to it and match nothing.
        country->selectAll();
        QTest::keyClicks(country, QStringLiteral("ca"));
        QCOMPARE(country->text(), QStringLiteral("Ca"));
        QCOMPARE(country->options(), (QStringList{"Cameroon", "Canada", "Cape Verde", "Central African Republic",
                                                  "Madagascar", "South Africa"}));
        // The first match is highlighted without any arrow key, which is what lets Enter take it
        // in countryChoice.
        QCOMPARE(country->highlightedOption(), std::optional<QString>(QStringLiteral("Cameroon")));
        // A partial name leaves the stored country.
        QCOMPARE(form->country(), QStringLiteral("Togo"));
    }

    void countryChoice_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs"); // arrow presses in the list before Enter; -1: no Enter
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("shownAfterLeaving");
        QTest::addColumn<bool>("marked");
        // A full name is taken without Enter and whatever its case. An unknown or partial name
        // falls back to the stored "Togo" and marks nothing. Clearing the field is a real change
        // and stores an empty country. For "gui" the first offer is "Equatorial Guinea" and the
        // next is "Guinea", so one step down tells the highlighted entry from the first.
        QTest::newRow("full name, other case") << "FRANCE" << -1 << "France" << "France" << true;
        QTest::newRow("full name typed") << "france" << -1 << "France" << "France" << true;
        QTest::newRow("enter takes the first") << "gui" << 0 << "Equatorial Guinea" << "Equatorial Guinea" << true;
        QTest::newRow("enter takes the highlighted") << "gui" << 1 << "Guinea" << "Guinea" << true;
        QTest::newRow("unknown name") << "Atlantis" << -1 << "Togo" << "Togo" << false;
        QTest::newRow("part of a name") << "Fra" << -1 << "Togo" << "Togo" << false;
        QTest::newRow("cleared") << "" << -1 << "" << "" << true;
    }
    void countryChoice()
    {
        QFETCH(QString, typed);
        QFETCH(int, downs);
        QFETCH(QString, country);
        QFETCH(QString, shownAfterLeaving);
        QFETCH(bool, marked);
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        ProjectDataForm* form = rig.pushForm(draft);
        auto* field = find<CountryAutocompleteField>(form, QStringLiteral("countryField"));
        field->setFocus();
        field->selectAll(); // typing replaces the whole text
        // keyClicks sends nothing for an empty text, so the selected country has to be deleted
        // with a key of its own.
        if (typed.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, typed);
        QAbstractItemView* popup = field->completer()->popup();
        if (downs >= 0) {
            // Moves down from the current row instead of to a fixed one, as the list already
            // starts with an entry highlighted: one step goes from row 0 to row 1.
            for (int i = 0; i < downs; ++i)
                popup->setCurrentIndex(popup->model()->index(popup->currentIndex().row() + 1, 0));
            QTest::keyClick(field, Qt::Key_Return);
        }
        // Leaving the field (the list closed first) shows what is stored.
        if (popup->isVisible())
            QTest::keyClick(popup, Qt::Key_Escape);
        // The reference field can only take focus away from the country field if that field has
        // it. Giving it focus again makes sure the next line really is a leaving, whatever the
        // closed list did to the focus.
        field->setFocus();
        find(form, QStringLiteral("projectRefField"))->setFocus();
        DataFormRig::settle();
        QCOMPARE(form->country(), country);
        QCOMPARE(field->text(), shownAfterLeaving);
        // Typing by itself must not mark the form. For "Atlantis" the text changed on the way but
        // the country did not, so nothing is left to save.
        QCOMPARE(form->hasUnsavedChanges(), marked);
        if (marked) {
            QVERIFY(form->autosave());
            QCOMPARE(rig.stored(draft.draftId, "country"), country);
        }
    }

    // An empty country can be stored by autosave, as the "cleared" row above shows, but it does
    // not pass validateAll.
    void emptyCountryIsRequired()
    {
        DataFormRig rig;
        ConfigDraft draft = rig.storedDraft();
        draft.country.clear();
        ProjectDataForm* form = rig.pushForm(draft);
        QVERIFY(!form->validateAll());
        QCOMPARE(form->shownCountryError(), std::optional<QString>(rig.tr("countryRequired")));
    }

    // ------------------------------------------------------------ save triggers

    void timerSavesWithinOnePeriodAndOnlyWhenUnsaved()
    {
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        // The second argument is the autosave period, shortened to 30 so that the 120 ms waits
        // below span about four periods. The first wait proves that an unedited form writes
        // nothing.
        ProjectDataForm* form = rig.pushForm(draft, 30);
        QVERIFY(form->autosaveRunning());
        QTest::qWait(120);
        QCOMPARE(rig.service->saveCalls, 0);
        // A single character, so that no tick of the timer can fall between two keys and raise the
        // count to two.
        typeInto(form, QStringLiteral("clientSurnameField"), QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->saveCalls, 1, 1000);
        QCOMPARE(rig.stored(draft.draftId, "client_surname"), QStringLiteral("Diallox"));
        // About four more periods after the save: the flag was cleared, so the count has to stay
        // at one.
        QTest::qWait(120);
        QCOMPARE(rig.service->saveCalls, 1);
    }

    void lifecycle_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("writes");
        // The inactive and suspended states cause a save; hidden and active do not.
        QTest::newRow("inactive") << int(Qt::ApplicationInactive) << 1;
        QTest::newRow("suspended") << int(Qt::ApplicationSuspended) << 1;
        QTest::newRow("hidden") << int(Qt::ApplicationHidden) << 0;
        QTest::newRow("active") << int(Qt::ApplicationActive) << 0;
    }
    void lifecycle()
    {
        QFETCH(int, state);
        QFETCH(int, writes);
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        ProjectDataForm* form = rig.pushForm(draft);
        typeInto(form, QStringLiteral("technicianTitleField"), QStringLiteral("Architecte"));
        // Sent twice in a row on purpose. The first signal saves and clears the flag, so the
        // second finds nothing to do and the count stays at one. Emitting the signal calls its
        // listeners without changing the application's real state.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationState(state));
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationState(state));
        QCOMPARE(rig.service->saveCalls, writes);
        QCOMPARE(rig.stored(draft.draftId, "technician_title"), writes ? QStringLiteral("Architecte") : QString());
    }

    void quittingSaves()
    {
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        ProjectDataForm* form = rig.pushForm(draft);
        typeInto(form, QStringLiteral("projectRefField"), QStringLiteral("Q-1"));
        // aboutToQuit is a private signal that code outside QCoreApplication cannot emit, so it is
        // called by name. The direct connection runs it before the call returns, which lets the
        // next line read the stored row.
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
        QCOMPARE(rig.stored(draft.draftId, "project_ref"), QStringLiteral("Q-1"));
        QVERIFY(!form->hasUnsavedChanges());
    }

    void leavingSaves_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        // "Ra" is added to the draft's text: the empty reference becomes "Ra", "Diallo" becomes
        // "DialloRa" and "Koffi" becomes "KoffiRa".
        QTest::newRow("back after the reference") << "projectRefField" << "navBackButton" << "project_ref" << "Ra";
        QTest::newRow("back after the client surname") << "clientSurnameField" << "navBackButton"
                                                       << "client_surname" << "DialloRa";
        QTest::newRow("home after the technician name") << "technicianNameField" << "navHomeButton"
                                                        << "technician_name" << "KoffiRa";
    }
    void leavingSaves()
    {
        QFETCH(QString, field);
        QFETCH(QString, button);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        // QPointer turns null when the page is deleted, so the check after the click shows that
        // the form is gone without using a dangling pointer.
        QPointer<ProjectDataForm> form = rig.pushForm(draft);
        typeInto(form, field, QStringLiteral("Ra"));
        clickOn(form, button);
        QVERIFY(!form);
        QCOMPARE(rig.stored(draft.draftId, column.toLatin1().constData()), expected);
        // Home and back both save but lead to different pages; without this check a mixed-up
        // button would go unnoticed.
        QCOMPARE(rig.nav->topPage()->objectName(),
                 button == QLatin1String("navHomeButton") ? QStringLiteral("homePage") : QStringLiteral("basePage"));
    }

    void closingTheFormSaves()
    {
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        ProjectDataForm* form = rig.embeddedForm(draft);
        typeInto(form, QStringLiteral("clientNameField"), QStringLiteral("ta"));
        // Deleting the form directly leaves no event loop turn for a delayed save, so the
        // destructor has to write before it returns. The rig, and with it the service, still
        // exists at this point.
        delete form;
        QCOMPARE(rig.stored(draft.draftId, "client_name"), QStringLiteral("Awata"));
    }

    // ------------------------------------------------------ failures (mended)

    void failedAutosaveStaysUnsavedReportsOnceAndRetries()
    {
        // Failures are reported once per streak. The first failed save shows a message, further
        // failures stay silent, and a successful save ends the streak so that the next failure
        // speaks up again.
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        ProjectDataForm* form = rig.pushForm(draft, 25);
        rig.service->failSaves = true;
        typeInto(form, QStringLiteral("projectRefField"), QStringLiteral("F1"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.service->saveCalls >= 1, 1000);
        QVERIFY(form->hasUnsavedChanges());
        QCOMPARE(rig.snackText(), rig.tr("errorOccurred"));
        // Takes the first message away, so that any text found later must come from a new report.
        ui::currentSnackBar(&rig.window)->dismiss();
        DataFormRig::settle();
        // The timer keeps trying; the streak is not reported again.
        QTRY_VERIFY_WITH_TIMEOUT(rig.service->saveCalls >= 3, 1000);
        QCOMPARE(rig.snackText(), QString());
        QCOMPARE(rig.stored(draft.draftId, "project_ref"), QString());

        rig.service->failSaves = false;
        QTRY_COMPARE_WITH_TIMEOUT(rig.stored(draft.draftId, "project_ref"), QStringLiteral("F1"), 1000);
        QVERIFY(!form->hasUnsavedChanges());
        // A new streak is reported again.
        rig.service->failSaves = true;
        // Adds "2" to the saved "F1". Without a new edit the form would have nothing to save and
        // the second streak could not start.
        typeInto(form, QStringLiteral("projectRefField"), QStringLiteral("2"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.snackText(), rig.tr("errorOccurred"), 1000);
    }

    void failedSaveKeepsThePageOnBack()
    {
        // Back has to save before it leaves. If the save fails, the page stays with its edit
        // unsaved, and pressing back again tries once more.
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        QPointer<ProjectDataForm> form = rig.pushForm(draft);
        rig.service->failSaves = true;
        typeInto(form, QStringLiteral("clientNameField"), QStringLiteral("x"));
        clickOn(form, QStringLiteral("navBackButton"));
        QVERIFY(form);
        QCOMPARE(rig.nav->topPage(), form.data());
        QVERIFY(form->hasUnsavedChanges());
        QCOMPARE(rig.snackText(), rig.tr("errorOccurred"));
        rig.service->failSaves = false;
        clickOn(form, QStringLiteral("navBackButton"));
        QVERIFY(!form);
        QCOMPARE(rig.stored(draft.draftId, "client_name"), QStringLiteral("Awax"));
    }

    void saveAndContinueFailures_data()
    {
        QTest::addColumn<bool>("failSave");
        QTest::addColumn<bool>("failStep");
        QTest::addColumn<bool>("failConfig");
        QTest::addColumn<bool>("unsavedAfter");
        // The flag tells how far the button got. The draft is written first, so when the step or
        // the configuration fails the edit is already stored and the form counts as saved,
        // although the workspace did not open.
        QTest::newRow("draft save fails") << true << false << false << true;
        QTest::newRow("step fails") << false << true << false << false;
        QTest::newRow("configuration fails") << false << false << true << false;
    }
    void saveAndContinueFailures()
    {
        QFETCH(bool, failSave);
        QFETCH(bool, failStep);
        QFETCH(bool, failConfig);
        QFETCH(bool, unsavedAfter);
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        // With a period of a minute the timer does not get in between, so the flag and the stored
        // values are the button's doing alone.
        ProjectDataForm* form = rig.pushForm(draft, 60000);
        typeInto(form, QStringLiteral("projectRefField"), QStringLiteral("SC"));
        rig.service->failSaves = failSave;
        rig.service->failSteps = failStep;
        // This failure is set on the table itself, while the other two are switches of the
        // service.
        if (failConfig)
            rig.failWritesTo(QStringLiteral("project_config"));
        clickOn(form, QStringLiteral("saveAndContinueButton"));
        QCOMPARE(rig.nav->topPage(), form);
        QVERIFY(rig.workspaceOpenedFor.isEmpty());
        QCOMPARE(rig.snackText(), rig.tr("errorOccurred"));
        QCOMPARE(form->hasUnsavedChanges(), unsavedAfter);
        // Success stops the timer, as saveAndContinueOpensTheWorkspace shows. After a failure the
        // user stays on the form, so it must be running.
        QVERIFY(form->autosaveRunning());

        // Once the store works again the same button goes on.
        rig.service->failSaves = false;
        rig.service->failSteps = false;
        if (failConfig)
            rig.allowWritesTo(QStringLiteral("project_config"));
        // In the last two rows the draft is already stored and nothing is unsaved, yet the button
        // must still do the remaining work and not stop for lack of changes. Exactly one opening
        // shows that the failed attempt left none behind.
        clickOn(form, QStringLiteral("saveAndContinueButton"));
        QCOMPARE(rig.workspaceOpenedFor.size(), 1);
        QCOMPARE(rig.stored(draft.draftId, "project_ref"), QStringLiteral("SC"));
    }

    // The button validates before it saves, so an empty required field means no save call at all
    // and the edit stays unsaved. Autosave has no such condition, which is why its timer goes on
    // running.
    void saveAndContinueWithAnEmptyTechnicianNameStays()
    {
        DataFormRig rig;
        ConfigDraft draft = rig.storedDraft();
        draft.technicianName.clear();
        ProjectDataForm* form = rig.pushForm(draft, 60000);
        typeInto(form, QStringLiteral("projectRefField"), QStringLiteral("T"));
        clickOn(form, QStringLiteral("saveAndContinueButton"));
        QCOMPARE(form->shownError(Field::technicianName), std::optional<QString>(rig.tr("technicianNameRequired")));
        QCOMPARE(rig.service->saveCalls, 0);
        QCOMPARE(rig.nav->topPage(), form);
        QVERIFY(form->autosaveRunning());
        QVERIFY(form->hasUnsavedChanges());
    }

    void saveAndContinueOpensTheWorkspace()
    {
        DataFormRig rig;
        ConfigDraft draft = rig.storedDraft();
        // The form does not edit the hourly rate, so it is written straight to the table and the
        // draft is loaded again. Without the reload the form would start from a copy that lacks
        // the 35.
        rig.db().exec(QStringLiteral("UPDATE config_drafts SET hourly_rate = 35 WHERE draft_id = ?"), {draft.draftId});
        draft = *rig.service->loadDraft(draft.draftId);
        ProjectDataForm* form = rig.pushForm(draft, 60000);
        typeInto(form, QStringLiteral("clientNameField"), QStringLiteral("h"));
        clickOn(form, QStringLiteral("saveAndContinueButton"));
        QCOMPARE(rig.stored(draft.draftId, "client_name"), QStringLiteral("Awah"));
        QCOMPARE(rig.stored(draft.draftId, "last_step"), QStringLiteral("metrics"));
        // The configuration opened for the workspace is built from the saved draft: it has the
        // name just typed, "Awah", as well as the rate of 35 that the form never showed.
        const ProjectConfig& open = rig.get<ProjectConfigNotifier>().state().config;
        QCOMPARE(open.projectId, draft.draftId);
        QCOMPARE(open.clientName, QStringLiteral("Awah"));
        QCOMPARE(open.hourlyRate, 35.0);
        QCOMPARE(rig.workspaceOpenedFor.size(), 1);
        QCOMPARE(rig.workspaceOpenedFor.first(), draft.draftId);
        QCOMPARE(rig.workspaceOpenings.first(), (WorkspaceOpening{false, ProjectTab::workspace, false}));
        QCOMPARE(rig.nav->topPage()->objectName(), QStringLiteral("workspacePage"));
        QCOMPARE(rig.nav->depth(), 3); // the form stays below the workspace
        // The form is still alive beneath the workspace, so the pointer may be used here and
        // below.
        QVERIFY(!form->autosaveRunning());
        // Still saved on other triggers, but the timer stays off.
        typeInto(form, QStringLiteral("projectRefField"), QStringLiteral("later"));
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(rig.stored(draft.draftId, "project_ref"), QStringLiteral("later"));
        QVERIFY(!form->autosaveRunning());
    }

    // A project completed elsewhere while the form holds unsaved edits keeps
    // its status, completion time, last step and price analysis.
    void laterSaveKeepsWhatWasSetElsewhere()
    {
        // The form's draft is out of date by the time it saves. The closing save must write the
        // form's own fields and leave the columns that others have set in the meantime, instead of
        // putting its old copy over the whole row.
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        ProjectDataForm* form = rig.embeddedForm(draft);
        typeInto(form, QStringLiteral("technicianNameField"), QStringLiteral("u"));
        // Time moves on before the completion and again before the closing save. A completion time
        // stamped anew by the save would then be three seconds later and fail the comparison.
        rig.clock->advanceSecs(2);
        // Completes a freshly loaded copy, so the form learns nothing of it and keeps its earlier
        // draft.
        QVERIFY(rig.service->completeDraft(*rig.service->loadDraft(draft.draftId)));
        rig.db().exec(QStringLiteral("UPDATE config_drafts SET hourly_rate = 20, k_sg = 0.1, k_ui = 0.2, "
                                     "last_step = 'metrics' WHERE draft_id = ?"),
                      {draft.draftId});
        const QString completedAt = rig.stored(draft.draftId, "completed_at");
        rig.clock->advanceSecs(3);
        delete form; // the closing save
        // "Koffi" and the typed "u": the edit itself has to arrive, otherwise a save that wrote
        // nothing would pass the checks below.
        QCOMPARE(rig.stored(draft.draftId, "technician_name"), QStringLiteral("Koffiu"));
        QCOMPARE(rig.stored(draft.draftId, "status"), QStringLiteral("completed"));
        QCOMPARE(rig.stored(draft.draftId, "completed_at"), completedAt);
        QCOMPARE(rig.stored(draft.draftId, "last_step"), QStringLiteral("metrics"));
        QCOMPARE(rig.stored(draft.draftId, "hourly_rate"), QStringLiteral("20"));
        QCOMPARE(rig.stored(draft.draftId, "k_sg"), QStringLiteral("0.1"));
        QCOMPARE(rig.stored(draft.draftId, "k_ui"), QStringLiteral("0.2"));
    }

    // ----------------------------------------------------- the embedded form

    void embeddedSavePublishesTheConfiguration()
    {
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        auto& holder = rig.get<ProjectConfigNotifier>();
        // The rate and the factor are put on the configuration after the draft was read, so the
        // form's draft does not have them. Publishing therefore has to change the held
        // configuration; one rebuilt from the draft would lose the 42.0 and the 0.15.
        holder.save(ProjectConfig::fromDraft(draft).copyWith({.hourlyRate = 42.0, .kSg = 0.15}));
        ProjectDataForm* form = rig.embeddedForm(draft);
        QVERIFY(!form->findChild<QWidget*>(QStringLiteral("saveAndContinueButton")));
        QVERIFY(!form->findChild<QWidget*>(QStringLiteral("topNavigationBar")));
        clickOn(form, QStringLiteral("currency_USD"));
        typeInto(form, QStringLiteral("clientNameField"), QStringLiteral(" Bintou"));
        // Created after both edits, so it counts what the save publishes. Two changed fields must
        // give one signal, which spares the listeners a half-updated configuration.
        QSignalSpy published(&holder, &StateHolderBase::changed);
        QVERIFY(form->autosave());
        QCOMPARE(published.size(), 1);
        QCOMPARE(holder.state().config.clientName, QStringLiteral("Awa Bintou"));
        QCOMPARE(holder.state().config.currency, CurrencyType::usd);
        QCOMPARE(rig.get<ProjectCurrencyProvider>().value(), CurrencyType::usd);
        // The price analysis held in the configuration stays.
        QCOMPARE(holder.state().config.hourlyRate, 42.0);
        QCOMPARE(holder.state().config.kSg, 0.15);
        // Read from the table, because the state in memory could be right while the stored
        // configuration had lost its rate.
        QCOMPARE(*rig.column(QStringLiteral("project_config"), QStringLiteral("project_id"), draft.draftId,
                             QStringLiteral("hourly_rate"))
                      .real(),
                 42.0);
    }

    void fullPageAndAnotherOpenProjectPublishNothing_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::newRow("full page") << false;
        QTest::newRow("embedded, another project open") << true;
    }
    // Publishing takes two conditions: the form is embedded, and its project is the open one. Each
    // row breaks one of them. The full page has the right project open, and the embedded form has
    // another.
    void fullPageAndAnotherOpenProjectPublishNothing()
    {
        QFETCH(bool, embedded);
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        auto& holder = rig.get<ProjectConfigNotifier>();
        holder.save(embedded ? project(QStringLiteral("other")) : ProjectConfig::fromDraft(draft));
        // A copy taken before the edit, since the holder's own state is what must be shown not to
        // change.
        const ProjectConfig before = holder.state().config;
        ProjectDataForm* form = embedded ? rig.embeddedForm(draft) : rig.pushForm(draft);
        typeInto(form, QStringLiteral("clientNameField"), QStringLiteral("z"));
        QSignalSpy published(&holder, &StateHolderBase::changed);
        QVERIFY(form->autosave());
        QCOMPARE(published.size(), 0);
        QCOMPARE(holder.state().config, before);
    }

    void coordinatesPageShowsTheOpenProject()
    {
        DataFormRig rig;
        const ConfigDraft draft = rig.storedDraft();
        rig.get<ProjectConfigNotifier>().save(ProjectConfig::fromDraft(draft));
        auto* page = new ProjectCoordinatesPage(rig.container);
        rig.nav->push(ui::AppPageRoute{[page] { return page; }});
        // The spinner is there right after the push and gone once the pending events have run, so
        // the page loads its draft later and not in its constructor.
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("coordinatesSpinner")));
        DataFormRig::settle();
        QVERIFY(!page->findChild<QWidget*>(QStringLiteral("coordinatesSpinner")));
        QVERIFY(page->form());
        QVERIFY(page->form()->isEmbedded());
        QCOMPARE(page->form()->fieldText(Field::clientName), QStringLiteral("Awa"));
        QCOMPARE(page->form()->draft().draftId, draft.draftId);
    }

    void coordinatesPageWithoutADraftShowsNothing()
    {
        DataFormRig rig;
        // Opens a project for which no draft is stored. The page must still end its loading: the
        // spinner goes and no form takes its place.
        rig.get<ProjectConfigNotifier>().save(project(QStringLiteral("missing")));
        auto* page = new ProjectCoordinatesPage(rig.container);
        rig.nav->push(ui::AppPageRoute{[page] { return page; }});
        DataFormRig::settle();
        QVERIFY(!page->form());
        QVERIFY(!page->findChild<QWidget*>(QStringLiteral("coordinatesSpinner")));
    }

    void markMeasurementStep_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("fail");
        QTest::newRow("open project") << true << false;
        QTest::newRow("no draft") << false << false;
        QTest::newRow("failing step") << true << true;
    }
    void markMeasurementStep()
    {
        QFETCH(bool, stored);
        QFETCH(bool, fail);
        DataFormRig rig;
        ConfigDraft draft = rig.storedDraft();
        // Puts the step back to "config", so that a change to "metrics" can be seen. It uses the
        // service itself and so must come before failSteps is set.
        rig.service->setLastStep(draft.draftId, QStringLiteral("config"));
        const QString openId = stored ? draft.draftId : QStringLiteral("missing");
        rig.get<ProjectConfigNotifier>().save(project(openId));
        // The zone belongs to the stored draft, also in the row where the project "missing" is
        // open. There the zone must not turn up in the notifier.
        rig.db().exec(QStringLiteral("INSERT INTO zones (zone_id, project_id, name) VALUES ('z1', ?, 'Bloc A')"),
                      {draft.draftId});
        rig.service->failSteps = fail;
        // The namespace is needed: inside the class the plain name means this test slot, which
        // hides the function under test.
        qd::markMeasurementStep(rig.container);
        const bool marked = stored && !fail;
        QCOMPARE(rig.stored(draft.draftId, "last_step"), marked ? QStringLiteral("metrics") : QStringLiteral("config"));
        // Zones are loaded only after the step was stored. In the "failing step" row the zone
        // exists in the table, but the notifier still has none.
        QCOMPARE(rig.get<ZonesNotifier>().state().zones.size(), marked ? 1 : 0);
    }

    void labelsFollowTheLanguage()
    {
        DataFormRig rig;
        ProjectDataForm* form = rig.pushForm(rig.storedDraft());
        // Required fields have " *" after the caption. The technician's surname has none, in line
        // with validation accepting it empty.
        QCOMPARE(find<QLabel>(form, QStringLiteral("cityFieldCaption"))->text(), rig.tr("city") + " *");
        QCOMPARE(find<QLabel>(form, QStringLiteral("technicianSurnameFieldCaption"))->text(), rig.tr("surname"));
        rig.get<LanguageNotifier>().setLanguage(LanguageType::fr);
        // The expected text is the same expression as before the switch, but rig.tr is asked again
        // and now answers in French. The form stays open, so its labels have to update in place.
        QCOMPARE(find<QLabel>(form, QStringLiteral("cityFieldCaption"))->text(), rig.tr("city") + " *");
        QCOMPARE(find<QLabel>(form, QStringLiteral("topBarTitle"))->text(), rig.tr("projectConfiguration"));
        QCOMPARE(find<QAbstractButton>(form, QStringLiteral("legalEntityButton"))->text(), rig.tr("legalEntity"));
        QCOMPARE(find<QLineEdit>(form, QStringLiteral("technicianTitleField"))->placeholderText(),
                 rig.tr("professionalTitleHint"));
    }

    // ------------------------------------------------------------ looks

    // The form keeps to the application's one sheet for either kind of
    // client, with an error shown, in both themes; its texts take the
    // theme's colours. QD_SHOTS_DIR keeps a picture of each.
    void keepsToTheOneSheet_data()
    {
        QTest::addColumn<bool>("legal");
        QTest::addColumn<bool>("dark");
        QTest::newRow("physical, light") << false << false;
        QTest::newRow("legal, light") << true << false;
        QTest::newRow("physical, dark") << false << true;
        QTest::newRow("legal, dark") << true << true;
    }
    void keepsToTheOneSheet()
    {
        QFETCH(bool, legal);
        QFETCH(bool, dark);
        // Applied before the window and the form are made, so they are built in the theme under
        // test.
        applyAppTheme(dark);
        // The theme belongs to the whole application and would stay dark for later cases. The
        // guard also runs when a failed check returns early. Being declared before the rig, it
        // acts after the rig is destroyed.
        const auto restore = qScopeGuard([] { applyAppTheme(false); });
        DataFormRig rig;
        ConfigDraft draft = rig.storedDraft();
        // An empty country makes validateAll fail for both client types, which gives every row the
        // same error line and red outline to look at.
        draft.country.clear();
        ProjectDataForm* form = rig.pushForm(draft);
        if (legal)
            clickOn(form, QStringLiteral("legalEntityButton"));
        QVERIFY(!form->validateAll());
        rig.settle();
        const QString folder = qEnvironmentVariable("QD_SHOTS_DIR");
        // Pictures are written only when the variable is set, under a name made from the row, such
        // as data_form_legal_dark.png. The folder has to exist, as a picture that cannot be saved
        // fails the case.
        if (!folder.isEmpty())
            QVERIFY(rig.window.grab().save(QStringLiteral("%1/data_form_%2%3.png")
                                               .arg(folder, legal ? "legal" : "physical", dark ? "_dark" : "")));
        const QStringList faults = styleFaults(form);
        // The faults are joined into the failure message, so one run lists them all.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));

        // Error lines in the error red, captions in the secondary colour.
        const auto* error = find<QLabel>(form, QStringLiteral("countryError"));
        QVERIFY(error && error->isVisible());
        // rgb() leaves out the transparency, so only the red, green and blue parts are compared.
        QCOMPARE(error->palette().color(QPalette::WindowText).rgb(), QColor::fromRgba(ui::kErrorRed).rgb());
        const auto* caption = find<QLabel>(form, QStringLiteral("countryCaption"));
        QVERIFY(caption);
        QCOMPARE(caption->palette().color(QPalette::WindowText).rgb(), ui::secondaryTextColor().rgb());
        // The field in error has the red outline.
        auto* field = find<QLineEdit>(form, QStringLiteral("countryField"));
        QVERIFY(field);
        // Takes the middle of the top pixel row, where the outline runs straight; near the ends a
        // rounded corner could blend it with the background.
        QCOMPARE(field->grab().toImage().pixelColor(field->width() / 2, 0).rgb(), QColor::fromRgba(ui::kErrorRed).rgb());
    }
};

// Creates the application object and runs the slots. The class is declared in a source file, so
// the moc output has to be included after it, or the Q_OBJECT parts would have no definitions at
// link time.
QTEST_MAIN(TestDataForm)
#include "tst_data_form.moc"
