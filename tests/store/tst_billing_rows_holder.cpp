// The billing, variant and article holders over the real rows holder, wired
// as the application wires them.

#include "core/app_container.h"
#include "core/errors.h"
#include "store/billing/billing_notifiers.h"
#include "store/catalog/catalog_notifiers.h"
#include "store/current_project.h"
#include "store/lists_wiring.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/rows_wiring.h"
#include "tests/store/lists_test_fixture.h"

#include <QtTest>

using namespace qd;
using namespace qd::test;

namespace {

// Runs three passes because handling one event can queue another, and a single pass could leave
// that later work undone. Each call handles what is pending and returns without waiting, so work
// that finishes after a delay is not covered.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A full application container over a temporary folder. Members are destroyed in reverse order, so
// the container, with the database it owns, goes before the folder that holds its files.
struct Workspace {
    QTemporaryDir tmp;
    AppContainer c;
    // Points into the clock owned by the container, so a test can move time forward. It is valid
    // only while the container keeps that clock.
    FakeClock* clock = nullptr;

    Workspace()
    {
        // The fixed start time makes the billing period and the row times the same on each run.
        auto fake = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::LocalTime));
        clock = fake.get();
        c.set<Clock>(std::move(fake));
        QDir().mkpath(tmp.filePath("Documents"));
        c.set<KnownFolders>(std::make_unique<FixedKnownFolders>(tmp.filePath("Documents"), tmp.filePath("Downloads"),
                                                                tmp.filePath("AppData")));
        // The database takes the folders and the clock from what was set above, so both must be in
        // the container first.
        c.set<AppDatabase>(std::make_unique<AppDatabase>(c.get<KnownFolders>(), *clock));
        registerRowsStore(c);
        registerListsAndBillingStore(c);
    }

    sql::Database& db() { return c.get<AppDatabase>().database(); }
    ComputationRowsNotifier& rows() { return c.get<ComputationRowsNotifier>(); }

    // Writes straight to the table, past the rows holder. Call it before open(), which is what
    // brings the rows into the holder's state.
    void store(const ComputationRow& row)
    {
        db().insert(QStringLiteral("computation_rows"), ComputationRowRecord::fromRow(row).toMap());
    }
    // Reads the table instead of the holder, so a test can tell a stamp that was stored from one
    // that is only shown.
    std::optional<qint64> storedSalId(const QString& rowId)
    {
        return db().queryValue(QStringLiteral("SELECT sal_id FROM computation_rows WHERE row_id = ?"), {rowId})
            .integer();
    }
    // Opens the project and waits for its rows.
    void open(const QString& projectId)
    {
        // Gets the holder before the project id changes, so that it is already there when the new
        // id arrives.
        rows();
        c.get<CurrentProjectIdProvider>().update(projectId);
        settle();
    }
    // A thirty-day period ending at the fake clock's current time. The project is fixed to p1, so
    // tests that close a period must store and open rows of p1.
    SalPeriodClosing closing() const
    {
        return {"p1", clock->now().addDays(-30), clock->now(), 10, 5, QString()};
    }
};

} // namespace

// Each test builds its own Workspace, so no rows, statements or undo steps pass from one to the
// next. The usual path is to store rows, open the project, act through a holder, then compare the
// holder's state with the table, since either could be right while the other is wrong.
class TestBillingRowsHolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void undoAfterACloseKeepsTheBilledRowsAsBilled()
    {
        Workspace w;
        w.store(makeRow("r1", "p1", 1, 10, 100, true, "Maçonnerie"));
        w.store(makeRow("r2", "p1", 2, 5, 100, true, "Enduit"));
        w.open("p1");
        QCOMPARE(w.rows().state().rows.size(), 2);

        // One edit before the close: the only undo step there is.
        w.rows().updateRow(w.rows().state().rows.at(0).copyWith({.description = QStringLiteral("Maçonnerie R+1")}));
        QVERIFY(w.rows().state().canUndo);

        const std::optional<SalStatement> s = w.c.get<SalNotifier>().closePeriod(w.closing());
        QVERIFY(s);
        // Both rows are executed: 10 × 100 + 5 × 100 = 1500.
        QCOMPARE(s->currentAmount, 1500.0);
        // The closing's 10 and 5 percent are taken one after the other: 1500 less 10% is 1350, and
        // less 5% of that is 1282.5. Taking 15% at once would give 1275.
        QCOMPARE(s->netPayable, 1282.5);
        // The holder shows the stamps without an undo step of its own.
        QCOMPARE(w.rows().state().rows.at(0).salId, s->id);
        QCOMPARE(w.rows().state().rows.at(1).salId, s->id);

        // The undo step goes, but the row stays as its statement billed it.
        w.rows().undo();
        QVERIFY(!w.rows().state().canUndo); // the close added no undo step
        QCOMPARE(w.rows().state().rows.at(0).description, QStringLiteral("Maçonnerie R+1"));
        QCOMPARE(w.storedSalId("r1"), s->id);
        QCOMPARE(w.storedSalId("r2"), s->id);
        QCOMPARE(w.db().queryValue("SELECT description FROM computation_rows WHERE row_id = 'r1'"),
                 sql::Value("Maçonnerie R+1"));

        // Both executed rows already carry a statement id, so a second close has nothing to bill.
        // It returns no statement and adds no record.
        QVERIFY(!w.c.get<SalNotifier>().closePeriod(w.closing()));
        QCOMPARE(w.db().queryValue("SELECT COUNT(*) FROM sal_records"), sql::Value(1));
    }

    // After SAL 1 billed the executed row of 2,2, nothing changes that row:
    // the statement and the book keep agreeing, and more work is recorded
    // as a new executed row. A refusal says why, stores nothing and takes
    // no undo step; an article change passes the billed row by.
    void aBilledRowRefusesEveryChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("refused");
        QTest::newRow("quantity edited") << "edit" << true;
        QTest::newRow("deleted") << "delete" << true;
        // One billed row in the list refuses the whole call, so the unbilled row must survive too.
        QTest::newRow("deleted with an unbilled row") << "deleteRows" << true;
        QTest::newRow("moved into another section") << "setRows" << true;
        // Not an error: the article change is accepted, yet the billed row linked to it keeps its
        // values.
        QTest::newRow("its article changed") << "article" << false;
    }
    void aBilledRowRefusesEveryChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, refused);
        Workspace w;
        ComputationRow executed = makeRow("x1", "p1", 2, 2.2, 100, true, "Mur");
        // The link matters to the article case. Without it the row would stay unchanged simply
        // because the article did not concern it.
        executed.priceListItemId = QStringLiteral("seed_014");
        w.store(makeRow("e1", "p1", 1, 2, 100, false, "Mur"));
        w.store(executed);
        w.open("p1");
        const std::optional<SalStatement> sal = w.c.get<SalNotifier>().closePeriod(w.closing());
        QVERIFY(sal);
        // Only the executed row counts: 2.2 × 100 = 220. With the estimate row e1 it would be 420.
        QCOMPARE(sal->currentAmount, 220.0);
        // Work recorded after the statement, not billed yet.
        w.c.get<ComputationRowsNotifier>().addExecutedRow(NewRowFields{.basic = {.description = "Mur", .unitPrice = 100}},
                                                          w.clock->now());
        QCOMPARE(w.rows().state().rows.size(), 3);
        // Copied before the attempt, so the later comparisons cover whole rows and their order.
        const QList<ComputationRow> before = w.rows().state().rows;
        const ComputationRow billed = before.at(1);
        QCOMPARE(billed.salId, sal->id);
        const QString unbilled = before.at(2).id;
        w.clock->advanceSecs(10);

        if (change == "edit") {
            ComputationRow edited = billed;
            edited.manualQuantity = 3.0;
            w.rows().updateRow(edited);
        } else if (change == "delete") {
            w.rows().deleteRow(billed.id);
        } else if (change == "deleteRows") {
            w.rows().deleteRows({unbilled, billed.id});
        } else if (change == "setRows") {
            QList<ComputationRow> moved = before;
            // Only the row at index 1, the billed one, differs from the current list, so a refusal
            // can come only from it.
            moved[1] = moved[1].copyWith({.sectionName = QStringLiteral("demolizioni")});
            w.rows().setRows(moved);
        } else {
            w.rows().applyArticleChanges({QStringLiteral("seed_014"), QStringLiteral("Mur crépi"), 0, 0, 0, 0, 140});
        }

        const std::optional<QString> error = w.rows().state().error;
        QCOMPARE(error.has_value(), refused);
        if (refused) {
            QCOMPARE(refusalReasonKey(*error), QStringLiteral("billedRowLocked"));
            QCOMPARE(w.rows().state().rows, before);
        }
        QCOMPARE(w.rows().state().rows.at(1), billed);
        const ComputationRow stored = ComputationRowRecord::fromMap(
            w.db().query("SELECT * FROM computation_rows WHERE row_id = ?", {billed.id}).front()).toRow();
        // Reading the row back from the table shows that the refused change did not reach storage,
        // for example the edit from 2.2 to 3.
        QCOMPARE(computeRowQuantity(stored), 2.2);
        QCOMPARE(stored.unitPrice, 100.0);
        QCOMPARE(stored.sectionName, billed.sectionName);
        // Deletion sets a flag and keeps the record, so the flag has to be checked as well as the
        // row's values.
        QCOMPARE(w.db().queryValue("SELECT is_deleted FROM computation_rows WHERE row_id = ?", {billed.id}),
                 sql::Value(0));
        QCOMPARE(w.db().queryValue("SELECT COUNT(*) FROM computation_rows WHERE is_deleted = 0"), sql::Value(3));
        // An undo goes back past the added row, never past the statement.
        w.rows().undo();
        QCOMPARE(w.rows().state().rows.size(), 2);
        QCOMPARE(w.rows().state().rows.at(1), billed);
    }

    // Undoing the add of an executed row that a statement billed since
    // keeps the row: the statement bills it.
    void undoingTheAddOfABilledRowKeepsIt()
    {
        Workspace w;
        w.store(makeRow("e1", "p1", 1, 2, 100, false, "Mur"));
        w.open("p1");
        const std::optional<ComputationRow> added = w.rows().addExecutedRow(
            NewRowFields{.basic = {.description = "Mur", .unitPrice = 100}}, w.clock->now(), 2.2);
        QVERIFY(added);
        const std::optional<SalStatement> sal = w.c.get<SalNotifier>().closePeriod(w.closing());
        QVERIFY(sal);
        // Closing the period leaves the earlier add on the undo stack, so the undo below really
        // meets a row that was billed in the meantime.
        QVERIFY(w.rows().state().canUndo);
        w.rows().undo();
        QCOMPARE(w.rows().state().rows.size(), 2);
        QCOMPARE(w.rows().state().rows.at(1).id, added->id);
        QCOMPARE(w.rows().state().rows.at(1).salId, sal->id);
        QCOMPARE(w.db().queryValue("SELECT is_deleted FROM computation_rows WHERE row_id = ?", {added->id}),
                 sql::Value(0));
        // Since the undo kept the row, the redo must not add it a second time or put back the copy
        // from before the stamp.
        w.rows().redo();
        QCOMPARE(w.rows().state().rows.size(), 2);
        QCOMPARE(w.rows().state().rows.at(1).salId, sal->id);
    }

    void baselineFromTheOpenProjectsEstimateRows()
    {
        Workspace w;
        w.store(makeRow("r1", "p1", 1, 2, 10, false, "Mur"));
        w.store(makeRow("r2", "p1", 2, 3, 12, false, "Mur"));
        w.store(makeRow("r3", "p1", 3, 9, 50, true, "Mur"));
        w.open("p1");
        VariantsNotifier& variants = w.c.get<VariantsNotifier>();
        variants.snapshotBaseline("p1");
        QCOMPARE(variants.state().items.size(), 1);
        // Only the two estimate rows are summed: 2 + 3 = 5. The executed row r3 has the same
        // description and would make it 14.
        QCOMPARE(variants.state().items.first().baselineQuantity, 5.0);
        // The price is that of the first row, 10, not the weighted average, which would be 56 / 5
        // = 11.2.
        QCOMPARE(variants.state().items.first().unitPrice, 10.0);
    }

    void articleUpdateReachesTheLinkedRows()
    {
        Workspace w;
        ComputationRow linked = makeRow("r1", "p1", 1, 2, 10, false, "Ancien texte");
        linked.priceListItemId = QStringLiteral("seed_014");
        w.store(linked);
        // Same quantity and price as the linked row but no article id, so it shows that the update
        // follows the link and not matching values.
        w.store(makeRow("r2", "p1", 2, 2, 10, false, "Libre"));
        w.open("p1");
        CatalogItemsNotifier& items = w.c.get<CatalogItemsNotifier>();
        settle();
        // Starts from the first item, so the catalog must not be empty. The check after the loop
        // fails if the wanted article was not found.
        CatalogItem article = items.state().items.at(0);
        for (const CatalogItem& item : items.state().items) {
            if (item.id == QLatin1String("seed_014"))
                article = item;
        }
        QCOMPARE(article.id, QStringLiteral("seed_014"));
        // With the name empty, the linked row must take its text from the article's description.
        article.name.clear();
        article.description = QStringLiteral("Semelle filante en béton armé");
        article.unitPrice = 91;
        // The four shares add up to 100: 30 + 50 + 15 + 5. They all differ, so two swapped fields
        // would show in the checks below.
        article.laborPercent = 30;
        article.materialPercent = 50;
        article.equipmentPercent = 15;
        article.overheadPercent = 5;
        items.saveArticle(article, false);
        QCOMPARE(items.state().error, std::nullopt);

        const ComputationRow stored = ComputationRowRecord::fromMap(
            w.db().query("SELECT * FROM computation_rows WHERE row_id = 'r1'").front()).toRow();
        QCOMPARE(stored.description, article.description);
        QCOMPARE(stored.unitPrice, 91.0);
        QCOMPARE(stored.laborPercent, 30.0);
        QCOMPARE(stored.materialPercent, 50.0);
        QCOMPARE(stored.equipmentPercent, 15.0);
        QCOMPARE(stored.overheadPercent, 5.0);
        QCOMPARE(w.db().queryValue("SELECT description FROM computation_rows WHERE row_id = 'r2'"),
                 sql::Value("Libre"));
        // The open holder must show the new text without the project being opened again.
        QCOMPARE(w.rows().state().rows.at(0).description, article.description);
    }
};

// Runs without a GUI application, but still with the event loop that settle() needs. The moc
// include that follows is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestBillingRowsHolder)
#include "tst_billing_rows_holder.moc"
