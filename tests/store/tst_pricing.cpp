/*
 * Exercises the margin and second tax of a project, from the stored row up to the state its holder
 * publishes. The first tests convert between sql::Row, ProjectPricingRecord and ProjectPricing
 * without a database; the later ones use a fresh StoreContainer per test. Saving a config through
 * ProjectConfigNotifier switches the project that ProjectPricingNotifier follows: zeros are
 * published at once, and the stored row replaces them when settle() lets the deferred load run.
 * Updates go the other way, to the state and to the project_pricing table, and a failed write is
 * kept as saveError in the state.
 */
#include "core/errors.h"
#include "store/current_project.h"
#include "store/pricing/project_pricing.h"
#include "store/pricing/project_pricing_notifier.h"
#include "store/pricing/project_pricing_repository.h"
#include "store/project/project_config_notifier.h"
#include "store/records/record_format.h"
#include "tests/store/tst_wiring_support.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

using namespace qd;
using qd::test::project;
using qd::test::settle;
using qd::test::StoreContainer;

// The Qt meta-type system must know both types, because the data-driven tests carry them through
// addColumn and QFETCH.
Q_DECLARE_METATYPE(qd::sql::Row)
Q_DECLARE_METATYPE(qd::ProjectPricing)

namespace qd {
// QCOMPARE finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// ProjectPricing. A failed comparison then prints for example {P, 12.5, 0}. QTest takes over the
// returned buffer and frees it.
char* toString(const ProjectPricing& p)
{
    return QTest::toString(
        QStringLiteral("{%1, %2, %3}").arg(p.projectId).arg(p.marginPercent).arg(p.tax2Percent));
}
} // namespace qd

namespace {

// Records every pricing the holder publishes.
struct PricingLog {
    // The slot captures this while the connection lasts as long as the holder, so a log must not
    // be moved or copied and must still exist whenever the holder emits.
    explicit PricingLog(const ProjectPricingNotifier& holder)
    {
        QObject::connect(&holder, &StateHolderBase::changed, &holder,
                         [this, &holder] { states.push_back(holder.state()); });
    }
    // Compares the pricing part alone; saveError plays no role in the match.
    bool published(const ProjectPricing& pricing) const
    {
        for (const auto& s : states)
            if (s.pricing == pricing)
                return true;
        return false;
    }
    std::vector<ProjectPricingState> states;
};

// Seeds a row through the repository, past the notifier, so the published state does not change. A
// StorageException from the save reaches the caller, which nonFinitePercentsAreRefused relies on.
void storePricing(StoreContainer& s, const QString& id, double margin, double tax2)
{
    s.get<ProjectPricingRepository>().save({id, margin, tax2});
}

// The project opened and its first pricing load done.
ProjectPricingNotifier& openProject(StoreContainer& s, const QString& id)
{
    // Obtained before the save, so that the holder is there when the project changes.
    auto& pricing = s.get<ProjectPricingNotifier>();
    s.get<ProjectConfigNotifier>().save(project(id));
    // The load is deferred; without this the caller would still see the zeros published on
    // opening.
    settle();
    return pricing;
}

} // namespace

class TestPricing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordReading_data()
    {
        QTest::addColumn<sql::Row>("row");
        QTest::addColumn<ProjectPricing>("expected");

        QTest::newRow("reals")
            << sql::Row{{"project_id", "p"}, {"margin_percent", 12.5}, {"tax2_percent", 18.0}}
            << ProjectPricing{"p", 12.5, 18};
        // Integer values are accepted as percents, 10 becoming 10.0, unlike the text refused in
        // recordRefusesTextPercent.
        QTest::newRow("integers turned real")
            << sql::Row{{"project_id", "p"}, {"margin_percent", 10}, {"tax2_percent", 3}}
            << ProjectPricing{"p", 10, 3};
        // NULL and an absent column give the same result, 0, so a row without percents still
        // reads.
        QTest::newRow("NULL percents")
            << sql::Row{{"project_id", "p"}, {"margin_percent", nullptr}, {"tax2_percent", nullptr}}
            << ProjectPricing{"p", 0, 0};
        QTest::newRow("missing percents") << sql::Row{{"project_id", "p"}} << ProjectPricing{"p", 0, 0};
    }
    void recordReading()
    {
        QFETCH(sql::Row, row);
        QFETCH(ProjectPricing, expected);
        QCOMPARE(ProjectPricingRecord::fromMap(row).toPricing(), expected);
    }

    // Text is not converted even when it looks like a number: "12" throws. The absent tax2_percent
    // cannot be the cause, since a missing percent reads as 0.
    void recordRefusesTextPercent()
    {
        const sql::Row row{{"project_id", "p"}, {"margin_percent", "12"}};
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, ProjectPricingRecord::fromMap(row));
    }

    // Whole percents such as 10 and 0 must still be written as Real, not as Integer. The keys come
    // back in alphabetical order, which is why margin_percent stands before project_id.
    void recordWritesThreeColumnsWithRealPercents()
    {
        const sql::Row map = ProjectPricingRecord::fromDomain({"p", 10, 0}).toMap();
        QCOMPARE(map.keys(), (QStringList{"margin_percent", "project_id", "tax2_percent"}));
        QCOMPARE(map.value("project_id"), sql::Value("p"));
        QCOMPARE(map.value("margin_percent").kind(), sql::Value::Kind::Real);
        QCOMPARE(map.value("tax2_percent").kind(), sql::Value::Kind::Real);
        QCOMPARE(map.value("margin_percent").real(), std::optional(10.0));
    }

    // Fields left out of the argument keep their value: {p, 10, 20} with a margin of 5 gives {p,
    // 5, 20}, and an empty argument gives an equal copy.
    void copyWithKeepsProjectId()
    {
        const ProjectPricing base{"p", 10, 20};
        QCOMPARE(base.copyWith({.marginPercent = 5}), (ProjectPricing{"p", 5, 20}));
        QCOMPARE(base.copyWith({.tax2Percent = 7}), (ProjectPricing{"p", 10, 7}));
        QCOMPARE(base.copyWith({}), base);
    }

    void unpricedProjectShowsZeroUntilFirstUpdate()
    {
        StoreContainer s;
        auto& pricing = openProject(s, "P");
        auto& margin = s.get<MarginPercentNotifier>();
        auto& tax2 = s.get<SecondTaxPercentNotifier>();

        QCOMPARE(pricing.state().pricing, (ProjectPricing{"P", 0, 0}));
        // Opening a project must not create a row; the first update does.
        QCOMPARE(s.count("project_pricing"), 0);

        margin.setMarginPercent(12.5);
        QCOMPARE(pricing.state().pricing, (ProjectPricing{"P", 12.5, 0}));
        QCOMPARE(margin.value(), 12.5);
        QCOMPARE(tax2.value(), 0.0);
        // Reads through the use case rather than from the holder, which shows that the value
        // reached the table.
        QCOMPARE(s.get<LoadProjectPricing>().call("P"), (ProjectPricing{"P", 12.5, 0}));

        // Setting one percent carries the other along: the row goes from {P, 12.5, 0} to {P, 12.5,
        // 18}, and it stays a single row.
        tax2.setSecondTaxPercent(18);
        QCOMPARE(s.get<LoadProjectPricing>().call("P"), (ProjectPricing{"P", 12.5, 18}));
        QCOMPARE(s.count("project_pricing"), 1);
        QVERIFY(!pricing.state().saveError);
    }

    void storedPricingArrivesAfterZero()
    {
        StoreContainer s;
        storePricing(s, "P", 10, 20);
        auto& pricing = s.get<ProjectPricingNotifier>();
        auto& margin = s.get<MarginPercentNotifier>();
        auto& tax2 = s.get<SecondTaxPercentNotifier>();
        // Lets work scheduled while the holders were built run first, so the later settle() is
        // left with what the save scheduled.
        settle();
        s.get<ProjectConfigNotifier>().save(project("P"));

        QCOMPARE(pricing.state().pricing, (ProjectPricing{"P", 0, 0}));
        // Created after the save, so it counts just the step of the margin from 0 to 10.
        QSignalSpy marginSpy(&margin, &StateHolderBase::changed);
        settle();
        QCOMPARE(pricing.state().pricing, (ProjectPricing{"P", 10, 20}));
        QCOMPARE(margin.value(), 10.0);
        QCOMPARE(tax2.value(), 20.0);
        QCOMPARE(marginSpy.count(), 1);
    }

    void updateWithEmptyIdPublishesButWritesNothing()
    {
        StoreContainer s;
        auto& pricing = s.get<ProjectPricingNotifier>();
        QCOMPARE(pricing.state().pricing.projectId, QString());
        QSignalSpy spy(&pricing, &StateHolderBase::changed);

        // The empty id means that no project is open. The values are still published for the
        // watchers, but there is no row they could belong to, so nothing is written and no error
        // is raised.
        pricing.update({"", 5, 7});

        QCOMPARE(spy.count(), 1);
        QCOMPARE(pricing.state().pricing, (ProjectPricing{"", 5, 7}));
        QCOMPARE(s.get<MarginPercentNotifier>().value(), 5.0);
        QCOMPARE(s.count("project_pricing"), 0);
        QVERIFY(!pricing.state().saveError);
    }

    void lateResultForPreviousProjectIsDropped()
    {
        StoreContainer s;
        storePricing(s, "A", 10, 20);
        storePricing(s, "B", 3, 4);
        auto& pricing = s.get<ProjectPricingNotifier>();
        auto& config = s.get<ProjectConfigNotifier>();
        settle();
        PricingLog log(pricing);

        config.save(project("A")); // A's load is now scheduled
        config.save(project("B")); // and B opens before it ran
        // The zeros of B are published within save(), before any load has run.
        QCOMPARE(pricing.state().pricing, (ProjectPricing{"B", 0, 0}));
        settle();

        // The end state alone would not show A's pricing appearing for a moment, so the whole log
        // is searched.
        QVERIFY(!log.published({"A", 10, 20}));
        QCOMPARE(pricing.state().pricing, (ProjectPricing{"B", 3, 4}));
    }

    void loadForAnotherProjectIsDroppedWhenCalledDirectly()
    {
        StoreContainer s;
        storePricing(s, "A", 10, 20);
        auto& pricing = openProject(s, "B");
        // A has the row {A, 10, 20}, but B is open, so the result must not reach the state, even
        // without a project change in between.
        pricing.load("A");
        QCOMPARE(pricing.state().pricing, (ProjectPricing{"B", 0, 0}));
    }

    void failedLoadKeepsZero()
    {
        StoreContainer s;
        // SQLite keeps text that is not a number as text, so the insert succeeds and the failure
        // comes when the row is read. saveError stays empty because it reports writes, not loads.
        s.db().exec("INSERT INTO project_pricing (project_id, margin_percent) VALUES ('P', 'lots')");
        auto& pricing = openProject(s, "P");
        QCOMPARE(pricing.state().pricing, (ProjectPricing{"P", 0, 0}));
        QVERIFY(!pricing.state().saveError);
    }

    // A lost write must not look saved: the values stay on screen and the
    // failure is in the state for the screen to report.
    void failedWriteKeepsValuesAndReportsIt()
    {
        StoreContainer s;
        auto& pricing = openProject(s, "P");
        auto& margin = s.get<MarginPercentNotifier>();
        // Switched on after opening, so the update below is the first pricing write to meet it.
        s.failWritesTo("project_pricing");

        margin.setMarginPercent(15);

        QCOMPARE(pricing.state().pricing, (ProjectPricing{"P", 15, 0}));
        QCOMPARE(margin.value(), 15.0);
        QVERIFY(pricing.state().saveError);
        const QString error = *pricing.state().saveError;
        QVERIFY2(error.startsWith("AppException: Failed to save project pricing (")
                     && error.contains("(code 19)"),
                 qPrintable(error));
        QCOMPARE(s.count("project_pricing"), 0);

        // The next write that succeeds clears it.
        s.allowWritesTo("project_pricing");
        // An update writes the whole pricing, so this one also stores the margin of 15 whose own
        // write failed: the row becomes {P, 15, 5}.
        s.get<SecondTaxPercentNotifier>().setSecondTaxPercent(5);
        QVERIFY(!pricing.state().saveError);
        QCOMPARE(s.get<LoadProjectPricing>().call("P"), (ProjectPricing{"P", 15, 5}));
    }

    // A margin or second tax that is not finite is not written; the stored
    // pricing stays and the error names the column.
    void nonFinitePercentsAreRefused_data()
    {
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("tax2");
        QTest::addColumn<QString>("column");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // One value per row is not finite, so the column named in the error is unambiguous.
        QTest::newRow("margin") << inf << 5.0 << "margin_percent";
        QTest::newRow("second tax") << 10.0 << nan << "tax2_percent";
        QTest::newRow("negative infinity") << -inf << 5.0 << "margin_percent";
    }
    void nonFinitePercentsAreRefused()
    {
        QFETCH(double, margin);
        QFETCH(double, tax2);
        QFETCH(QString, column);
        StoreContainer s;
        storePricing(s, "P", 12, 3);
        try {
            storePricing(s, "P", margin, tax2);
            QFAIL("stored");
        } catch (const StorageException& e) {
            // The refusal arrives wrapped in the save error. The expected text ends with the
            // offending value as QString::number prints it, for example inf for the first row.
            QCOMPARE(e.toString(), QStringLiteral("AppException: Failed to save project pricing "
                                                  "(AppException: Not a finite number for column %1 (%2))")
                                       .arg(column, QString::number(column == "tax2_percent" ? tax2 : margin)));
        }
        QCOMPARE(s.get<LoadProjectPricing>().call("P"), (ProjectPricing{"P", 12, 3}));
    }

    void projectChangeStartsAgainAndClearsError()
    {
        StoreContainer s;
        storePricing(s, "B", 1, 2);
        auto& pricing = openProject(s, "A");
        s.failWritesTo("project_pricing");
        // Leaves an error in the state of A, which the change to B has to clear.
        pricing.update({"A", 9, 9});
        QVERIFY(pricing.state().saveError);

        s.get<ProjectConfigNotifier>().save(project("B"));
        // Compares the whole state before settle(): zeros for B and no error, while B's stored {B,
        // 1, 2} is not yet loaded. The blocked writes concern project_pricing, so saving the
        // config still works.
        QCOMPARE(pricing.state(), (ProjectPricingState{{"B", 0, 0}, std::nullopt}));
        settle();
        QCOMPARE(pricing.state().pricing, (ProjectPricing{"B", 1, 2}));
    }

    void sameProjectSavedAgainKeepsPricing()
    {
        StoreContainer s;
        auto& pricing = openProject(s, "P");
        pricing.update({"P", 8, 0});
        QSignalSpy spy(&pricing, &StateHolderBase::changed);

        // The config differs but its id does not. A restart on each config save would publish
        // zeros and then reload, and the spy would count that.
        ProjectConfig again = project("P");
        again.hourlyRate = 30;
        s.get<ProjectConfigNotifier>().save(again);
        settle();

        QCOMPARE(spy.count(), 0);
        QCOMPARE(pricing.state().pricing, (ProjectPricing{"P", 8, 0}));
    }
};

QTEST_MAIN(TestPricing)
#include "tst_pricing.moc"
