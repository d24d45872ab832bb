/*
 * Checks how a stored project becomes a line in a list: initials, date, place, status, title,
 * search match, row count and total. Most tests feed a hand-made draft to one pure function and
 * compare text or colour. The loader is run twice, once on a scripted repository that can fail per
 * project and logs its queries, and once on a real database. The remaining tests cover the reload
 * after a change of user and the small action button.
 */
#include "core/format.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "projects/project_entries.h"
#include "projects/project_widgets.h"
#include "store/drafts/config_drafts_repository.h"
#include "tests/store/tst_drafts_support.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest>
#include <stdexcept>

using namespace qd;

// Lets the statusLabel table hold the enum in a column.
Q_DECLARE_METATYPE(qd::ConfigStatus)

namespace {

// Answers the figures the test sets per project; a project listed in a
// failure set throws instead. Records which queries were asked.
class ScriptedFiguresRepository final : public ConfigDraftsRepository {
public:
    // A project without an entry here or in sums answers 0, the default of QHash::value.
    QHash<QString, int> counts;
    QHash<QString, double> sums;
    // A project can fail its count, its sum or both, independently of the figures set for it.
    QSet<QString> failingCounts;
    QSet<QString> failingSums;
    // The queries in call order, written as "count a" or "sum a".
    QStringList asked;

    // Logs the query before it may throw, so a failed query appears in asked as well.
    int countLiveRows(const QString& id) override
    {
        asked << QStringLiteral("count ") + id;
        if (failingCounts.contains(id))
            throw std::runtime_error("database is locked");
        return counts.value(id);
    }
    // Works like the count but has its own failure set, so a project can have a good count and a
    // failed sum.
    double sumLiveRowTotals(const QString& id) override
    {
        asked << QStringLiteral("sum ") + id;
        if (failingSums.contains(id))
            throw std::runtime_error("database is locked");
        return sums.value(id);
    }

    // The loader needs only the two figures. Anything else it might call throws, so an unexpected
    // query fails the test and cannot return a made-up value.
    bool saveDraft(const ConfigDraft&) override { unused(); }
    bool saveFormFields(const ConfigDraft&, const QString&) override { unused(); }
    QList<ConfigDraft> loadAll(const QString&) override { unused(); }
    QList<ConfigDraft> loadHistory(const QString&) override { unused(); }
    std::optional<ConfigDraft> findById(const QString&, const QString&) override { unused(); }
    bool hasPendingDraft(const QString&) override { unused(); }
    std::optional<ConfigDraft> findPendingDraft(const QString&) override { unused(); }
    bool setLastStep(const QString&, const QString&, const QString&) override { unused(); }
    bool softDelete(const QString&, const QString&) override { unused(); }

private:
    // Marked noreturn so that the overrides above need no return statement.
    [[noreturn]] static void unused() { throw std::logic_error("not used by the loader"); }
};

// The defaults describe a project still at set-up, which is shown as Draft.
ConfigDraft draftWith(const QString& id, ConfigStatus status = ConfigStatus::pending,
                      const QString& lastStep = QStringLiteral("config"))
{
    ConfigDraft d;
    d.draftId = id;
    d.status = status;
    d.lastStep = lastStep;
    return d;
}

// A zone with clock changes, fixed here so that the date rows do not depend on the machine's own
// zone. It is built once, at first use.
const QTimeZone& paris()
{
    static const QTimeZone zone("Europe/Paris");
    return zone;
}

QDateTime inParis(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), paris());
}

Translations english()
{
    return Translations(LanguageType::en);
}

} // namespace

class TestProjectEntries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every table row, also after a failed one, so a row that chose the dark theme
    // cannot colour the next.
    void cleanup() { ui::setDarkTheme(false); }

    // The first two words give one letter each, and a single word gives its first two letters. In
    // the first row "jean" and "paul" make JP and "dupont" is ignored.
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words, blanks around and between") << "  jean   paul  dupont " << "JP";
        QTest::newRow("one word") << "dupont" << "DU";
        QTest::newRow("one letter") << "x" << "X";
        // Without a letter to show, a question mark stands in.
        QTest::newRow("blank") << "   " << "?";
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("tabs and line ends split too") << "ana\t\nbel" << "AB";
        QTest::newRow("accented") << "élodie" << "ÉL";
        // A character outside the basic plane is two UTF-16 units: never cut.
        QTest::newRow("surrogate pair kept whole")
            << QString::fromUtf8("\U0001D49Cbc") << QString::fromUtf8("\U0001D49CB");
    }
    // In the surrogate row the result is three UTF-16 units long, the pair and then B; cutting
    // after two units would lose the B.
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(projectInitials(name), initials);
    }

    // The words follow calendar days and not elapsed hours. Seen from 10 June 12:00, 9 June 23:59
    // is only 12 h 1 min away and yet Yesterday.
    void dateText_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("updated");
        QTest::addColumn<QString>("text");
        const QDateTime june10 = inParis(2025, 6, 10, 12, 0);
        QTest::newRow("just after midnight") << june10 << inParis(2025, 6, 10, 0, 1) << "Today";
        QTest::newRow("later the same day") << june10 << inParis(2025, 6, 10, 23, 59) << "Today";
        QTest::newRow("23:59 the day before") << june10 << inParis(2025, 6, 9, 23, 59) << "Yesterday";
        // Thirty-six hours back is still Yesterday, because only the date counts.
        QTest::newRow("00:00 the day before") << june10 << inParis(2025, 6, 9, 0, 0) << "Yesterday";
        QTest::newRow("two days ago") << june10 << inParis(2025, 6, 8, 23, 59) << "08/06/2025";
        // Same day and month but another year, so comparing without the year would wrongly give
        // Today.
        QTest::newRow("a year ago, same day") << june10 << inParis(2024, 6, 10, 12, 0) << "10/06/2024";
        QTest::newRow("after a change of year")
            << inParis(2026, 1, 1, 8, 0) << inParis(2025, 12, 31, 22, 0) << "Yesterday";
        // The day after a clock change: the two midnights are 23 h or 25 h
        // apart, and yet it is the previous calendar day.
        QTest::newRow("day after spring forward")
            << inParis(2025, 3, 31, 9, 0) << inParis(2025, 3, 30, 1, 30) << "Yesterday";
        // 26 October has 25 hours in this zone, so the two midnights are more than one 24-hour day
        // apart.
        QTest::newRow("day after fall back")
            << inParis(2025, 10, 27, 9, 0) << inParis(2025, 10, 26, 2, 30) << "Yesterday";
        // Only 25 h 30 min have passed, but two midnights lie between, so the full date is shown.
        QTest::newRow("two days after spring forward")
            << inParis(2025, 4, 1, 0, 30) << inParis(2025, 3, 30, 23, 0) << "30/03/2025";
        // Stored times are local times without a zone.
        QTest::newRow("local times")
            << QDateTime(QDate(2025, 6, 10), QTime(0, 0), Qt::LocalTime)
            << QDateTime(QDate(2025, 6, 9), QTime(0, 0), Qt::LocalTime) << "Yesterday";
    }
    void dateText()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, updated);
        QFETCH(QString, text);
        // Without time zone data the Paris rows would be meaningless, so this is checked before
        // the result.
        QVERIFY(paris().isValid());
        ConfigDraft d = draftWith(QStringLiteral("p"));
        d.updatedAt = updated;
        // The current time is passed in, which lets a row choose any "today".
        QCOMPARE(projectDateText(d, english(), now), text);
    }

    // The comma appears only between two non-empty parts. Nothing is trimmed, so a blank city
    // still counts as a part.
    void locationText_data()
    {
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("text");
        QTest::newRow("both") << "Lomé" << "Togo" << "Lomé, Togo";
        QTest::newRow("city only") << "Lomé" << "" << "Lomé";
        QTest::newRow("country only") << "" << "Togo" << "Togo";
        QTest::newRow("neither") << "" << "" << "";
        QTest::newRow("a blank is not empty") << " " << "Togo" << " , Togo";
    }
    void locationText()
    {
        QFETCH(QString, city);
        QFETCH(QString, country);
        QFETCH(QString, text);
        ConfigDraft d = draftWith(QStringLiteral("p"));
        d.city = city;
        d.country = country;
        QCOMPARE(projectLocationText(d), text);
    }

    // Archived and completed ignore the last step. Any other status is Active at "metrics" and
    // Draft at every other step in the table, the empty one included.
    void statusLabel_data()
    {
        QTest::addColumn<ConfigStatus>("status");
        QTest::addColumn<QString>("lastStep");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRgb>("colour");
        // The accent changes with the theme, as does the archived grey; the completed green is the
        // same in both.
        const QRgb accentLight = 0xFF0D47A1, accentDark = 0xFF90CAF9;
        QTest::newRow("archived") << ConfigStatus::archived << "metrics" << false << "Archived" << QRgb(0xFF80868F);
        QTest::newRow("archived, dark") << ConfigStatus::archived << "config" << true << "Archived" << QRgb(0xFF707080);
        QTest::newRow("completed") << ConfigStatus::completed << "metrics" << false << "Completed" << QRgb(0xFF2E7D32);
        QTest::newRow("completed, dark") << ConfigStatus::completed << "config" << true << "Completed"
                                         << QRgb(0xFF2E7D32);
        QTest::newRow("pending at measurements") << ConfigStatus::pending << "metrics" << false << "Active"
                                                 << accentLight;
        QTest::newRow("pending at set-up") << ConfigStatus::pending << "config" << false << "Draft" << accentLight;
        QTest::newRow("active at set-up is a draft") << ConfigStatus::active << "config" << true << "Draft"
                                                     << accentDark;
        QTest::newRow("variant at measurements") << ConfigStatus::variant << "metrics" << false << "Active"
                                                 << accentLight;
        QTest::newRow("unknown step") << ConfigStatus::pending << "" << false << "Draft" << accentLight;
    }
    void statusLabel()
    {
        QFETCH(ConfigStatus, status);
        QFETCH(QString, lastStep);
        QFETCH(bool, dark);
        QFETCH(QString, text);
        QFETCH(QRgb, colour);
        // Comes before the label and the chip are made, as their colours depend on the current
        // theme.
        ui::setDarkTheme(dark);
        const ConfigDraft d = draftWith(QStringLiteral("p"), status, lastStep);
        const ProjectStatusLabel label = projectStatusLabel(d, english());
        QCOMPARE(label.text, text);
        QCOMPARE(label.color.rgba(), colour);

        // The chip shows the same pair, on the colour at 12 %.
        ProjectStatusChip chip(d, english());
        QCOMPARE(chip.text(), text);
        QCOMPARE(chip.color().rgba(), colour);
        QCOMPARE(chip.background().rgb(), QColor::fromRgba(colour).rgb());
        // 12 % of 255 is 30.6, rounded to an alpha of 31.
        QCOMPARE(chip.background().alpha(), qRound(0.12 * 255));
        QCOMPARE(chip.accessibleName(), text);
    }

    // The accessible name joins title, status and total. The row count of 3 in the entry is not
    // part of it.
    void titleAndAccessibleName()
    {
        ConfigDraft d = draftWith(QStringLiteral("p"), ConfigStatus::completed);
        d.currency = CurrencyType::eur;
        // Without a client name the title is a dash, so the line is never blank.
        QCOMPARE(projectTitle(d), QStringLiteral("\u2014"));
        d.clientName = QStringLiteral("Dupont");
        d.clientSurname = QStringLiteral("Jean");
        const QString title = d.clientDisplayName();
        QVERIFY(!title.isEmpty());
        QCOMPARE(projectTitle(d), title);
        const ProjectListEntry entry{d, 3, 1234.5};
        // The currency decides the number format: 1.234,50 for euros here, 0.00 for dollars below.
        QCOMPARE(projectAccessibleName(entry, english()),
                 title + QStringLiteral(", Completed, 1.234,50\u00A0 EUR"));
        ConfigDraft untitled = draftWith(QStringLiteral("q"));
        untitled.currency = CurrencyType::usd;
        QCOMPARE(projectAccessibleName({untitled, 0, 0}, english()), QStringLiteral("\u2014, Draft, 0.00 USD"));
    }

    // The query is trimmed and compared without regard to case, and a part of the city, country or
    // client name is enough. An empty query matches everything.
    void searchQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        QTest::newRow("empty matches all") << "" << true;
        QTest::newRow("blanks match all") << "   " << true;
        QTest::newRow("city, blanks and capitals") << "  PARIS " << true;
        QTest::newRow("country part") << "fran" << true;
        QTest::newRow("client name") << "dupo" << true;
        // Only the outer blanks are trimmed; an inner one has to be in the text.
        QTest::newRow("inner blank kept") << "par is" << false;
        QTest::newRow("other text") << "lyon" << false;
        QTest::newRow("address is not searched") << "rue" << false;
    }
    // The address contains "rue", so the last row fails if the search ever reaches that field.
    void searchQuery()
    {
        QFETCH(QString, query);
        QFETCH(bool, matches);
        ConfigDraft d = draftWith(QStringLiteral("p"));
        d.clientName = QStringLiteral("Dupont");
        d.city = QStringLiteral("paris");
        d.country = QStringLiteral("France");
        d.projectAddress = QStringLiteral("1 rue de la Paix");
        QCOMPARE(projectMatchesQuery(d, query), matches);
    }

    void loaderFigures_data()
    {
        // The policy travels as an int and is cast back below, so the enum needs no meta-type
        // declaration.
        QTest::addColumn<int>("policy");
        QTest::addColumn<QList<int>>("rowCounts");
        QTest::addColumn<QList<double>>("totals");
        // a: fine; b: the count fails; c: only the sum fails.
        QTest::newRow("home keeps a count whose sum failed")
            << int(FigureFailure::keepCount) << QList<int>{2, 0, 5} << QList<double>{10.5, 0, 0};
        QTest::newRow("dashboard drops both") << int(FigureFailure::zeroBoth) << QList<int>{2, 0, 0}
                                              << QList<double>{10.5, 0, 0};
    }
    // One failing project must not spoil the others: three entries come back in the order of the
    // drafts, and the policy decides what is left of a failed one.
    void loaderFigures()
    {
        QFETCH(int, policy);
        QFETCH(QList<int>, rowCounts);
        QFETCH(QList<double>, totals);
        ScriptedFiguresRepository repo;
        // The failing projects have figures too, 99 for b and 7 for c, so a value leaking past a
        // failure would show up.
        repo.counts = {{"a", 2}, {"b", 4}, {"c", 5}};
        repo.sums = {{"a", 10.5}, {"b", 99}, {"c", 7}};
        repo.failingCounts = {"b"};
        repo.failingSums = {"c"};
        const QList<ConfigDraft> drafts{draftWith("a"), draftWith("b"), draftWith("c")};
        const QList<ProjectListEntry> entries = loadProjectEntries(repo, drafts, FigureFailure(policy));
        QCOMPARE(entries.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(entries[i].draft, drafts[i]);
            QCOMPARE(entries[i].rowCount, rowCounts[i]);
            QCOMPARE(entries[i].total, totals[i]);
        }
        // One project after another, count then sum; no sum after a failed
        // count.
        QCOMPARE(repo.asked, (QStringList{"count a", "sum a", "count b", "count c", "sum c"}));
    }

    // The total of p1 is 100.25 + 50 = 150.25. The binned 7 and the measurement-book 1000 are left
    // out of both count and total.
    void loaderOnRealDatabase()
    {
        test::DraftsStore s;
        s.putDraft("p1", "");
        s.putDraft("p2", "");
        s.putRow("r1", "p1", 1, 100.25);
        s.putRow("r2", "p1", 2, 50);
        s.putRow("r3", "p1", 3, 7, QStringLiteral("2025-01-01T00:00:00.000")); // in the bin
        s.putRow("r4", "p1", 4, 1000, {}, true);                                 // measurement book
        const QList<ProjectListEntry> entries =
            loadProjectEntries(s.drafts(), s.service()->loadAllDrafts(), FigureFailure::keepCount);
        QCOMPARE(entries.size(), 2);
        // Looks at the id first, so the order in which the drafts are loaded does not matter.
        for (const ProjectListEntry& e : entries) {
            if (e.draft.draftId == QLatin1String("p1")) {
                QCOMPARE(e.rowCount, 2);
                QCOMPARE(e.total, 150.25);
            } else {
                QCOMPARE(e.rowCount, 0);
                // A project without rows has a total of 0, not a missing value.
                QCOMPARE(e.total, 0.0);
            }
        }
    }

    // The callback must run only once the service already works for the new user, and only as long
    // as its screen exists.
    void listsReloadAfterTheUserScopeWasRebuilt()
    {
        test::DraftsStore s;
        s.putDraft("mine", "acc-1");
        QObject screen;
        QStringList seen;
        reloadOnUserChange(s.container, &screen, [&] {
            // The reload reads the new user's projects, never the old ones.
            for (const ConfigDraft& d : s.service()->loadAllDrafts())
                seen << d.draftId;
            // Closes one reload, so that a reload finding no project still leaves a trace.
            seen << QStringLiteral("|");
        });
        s.auth->setUser(test::account(QStringLiteral("acc-1")));
        // One mark only: registering did not call the callback, the sign-in did.
        QTRY_COMPARE(seen, (QStringList{"mine", "|"}));
        s.auth->setUser(std::nullopt);
        // The project belongs to acc-1, so signing out adds a mark and no name.
        QTRY_COMPARE(seen, (QStringList{"mine", "|", "|"}));

        // Gone with its screen.
        int goneCalls = 0;
        {
            // Destroyed at the end of the block, before the next change of user.
            QObject gone;
            reloadOnUserChange(s.container, &gone, [&] { ++goneCalls; });
        }
        s.auth->setUser(test::account(QStringLiteral("acc-2")));
        // The fourth entry shows that the change has reached the living screen; only then does a
        // count of 0 for the other one mean anything.
        QTRY_COMPARE(seen.size(), 4);
        QCOMPARE(goneCalls, 0);
    }

    void actionButton()
    {
        int presses = 0;
        ProjectActionButton plain(0xE872, QStringLiteral("Delete"), [&] { ++presses; });
        // Adds 10 where the plain button adds 1, so the final 11 shows that each was pressed
        // exactly once.
        ProjectActionButton danger(0xE872, QStringLiteral("Delete"), [&] { presses += 10; }, true);
        QCOMPARE(plain.size(), QSize(40, 40));
        QCOMPARE(plain.toolTip(), QStringLiteral("Delete"));
        // The plain button takes the secondary text colour of the current theme; the dangerous one
        // takes the error red.
        QCOMPARE(plain.foreground(), ui::secondaryTextColor());
        QCOMPARE(danger.foreground().rgba(), ui::kErrorRed);
        QVERIFY(plain.isEnabled());
        QTest::mouseClick(&plain, Qt::LeftButton);
        QTest::mouseClick(&danger, Qt::LeftButton);
        QCOMPARE(presses, 11);
    }
};

QTEST_MAIN(TestProjectEntries)
#include "tst_project_entries.moc"
