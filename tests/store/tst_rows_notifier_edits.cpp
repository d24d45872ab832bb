// The rows holder's list operations: deletions, duplicate, insertion,
// reordering, clearing the estimate and article changes, checked in memory
// and in the table.

#include "rows_test_fixture.h"

#include "core/errors.h"
#include "store/rows/computation_rows_notifier.h"

#include <QSignalSpy>
#include <QtTest>

// The overflow test at the end carries lists of measure lines in a data column, and Qt Test stores
// and fetches columns through the meta-type system.
Q_DECLARE_METATYPE(QList<qd::MeasureLine>)

using namespace qd;
using namespace qd::test;

namespace {

// Falls back to a fixed text when no error is set, so a comparison with an expected message fails
// with something readable instead of touching an empty optional.
QString errorOf(const ComputationRowsNotifier& n)
{
    return n.state().error.value_or(QStringLiteral("<no error>"));
}

// Selects project p1 before asking the container for the holder, then lets pending events run so
// that the rows are loaded when the caller reads the state. Rows a test wants loaded must
// therefore be stored before this call. The reference comes from the fixture's container and is
// used only while the fixture lives.
ComputationRowsNotifier& openHolder(RowsFixture& f)
{
    f.project().update(QStringLiteral("p1"));
    ComputationRowsNotifier& n = f.container.get<ComputationRowsNotifier>();
    QCoreApplication::processEvents();
    return n;
}

// Five rows r1..r5 without a section, numbered 1..5.
void storeFive(RowsFixture& f)
{
    for (int i = 1; i <= 5; ++i)
        f.store(makeRow(QStringLiteral("r%1").arg(i), "p1", i));
}

// The table holds the state's rows as the live rows, with the same numbers.
void expectTableMatches(RowsFixture& f, const ComputationRowsNotifier& n)
{
    // A comparison that fails in this helper returns from the helper only. The calling test is
    // marked as failed but runs on to its next check.
    QList<ComputationRow> stored;
    for (const QString& id : f.liveIds("p1"))
        stored << f.storedRow(id);
    QList<ComputationRow> inMemory = n.state().rows;
    // The state may list rows by section while their numbers run differently, and QCOMPARE
    // compares lists position by position. Sorting the copy by number, with the id to settle equal
    // numbers, makes the check independent of the order shown.
    std::sort(inMemory.begin(), inMemory.end(), [](const auto& a, const auto& b) {
        return std::pair(a.orderNumber, a.id) < std::pair(b.orderNumber, b.id);
    });
    QCOMPARE(stored, inMemory);
}

} // namespace

// Each test fills a fresh fixture, opens the holder, runs an operation and checks first the
// published state, then the table. Where a test also covers a failing store, it breaks the table
// after the successful checks, because the later reads of stored rows need it intact. The failures
// fall into two groups: some operations publish an error text in the state, others throw
// StorageException to the caller.
class TestRowsNotifierEdits : public QObject {
    Q_OBJECT

private slots:
    // A single deletion leaves a gap: r2 goes and the others stay 1, 3, 4, 5. The batch deletion
    // in the next test closes its gaps.
    void deleteRowKeepsTheOtherNumbers()
    {
        RowsFixture f;
        storeFive(f);
        ComputationRowsNotifier& n = openHolder(f);
        n.deleteRow("r2");
        QCOMPARE(idsOf(n.state().rows), (QStringList{"r1", "r3", "r4", "r5"}));
        QCOMPARE(orderNumbersOf(n.state().rows), (QList<int>{1, 3, 4, 5}));
        expectTableMatches(f, n);
        QVERIFY(n.state().canUndo);
    }

    // With r2 and r3 gone, r4 moves from number 4 to 2 and r5 from 5 to 3, in memory and in the
    // table alike.
    void deleteRowsRenumbersTheRest()
    {
        RowsFixture f;
        storeFive(f);
        ComputationRowsNotifier& n = openHolder(f);
        n.deleteRows({"r2", "r3"});
        QCOMPARE(idsOf(n.state().rows), (QStringList{"r1", "r4", "r5"}));
        QCOMPARE(orderNumbersOf(n.state().rows), (QList<int>{1, 2, 3}));
        expectTableMatches(f, n);
        // Deletion is soft: the record stays in the table with its flag set to 1, and only the
        // list of live ids drops it. Undo can bring such a row back.
        QCOMPARE(f.stored("r2").value("is_deleted"), sql::Value(1));
        QCOMPARE(f.stored("r3").value("is_deleted"), sql::Value(1));
    }

    // When no row survives there are no numbers to close up, so the renumbering that normally
    // follows a batch deletion must not write anything.
    void deletingEveryRowStoresNoOrder()
    {
        RowsFixture f;
        storeFive(f);
        ComputationRowsNotifier& n = openHolder(f);
        // Started after the holder has opened, so the statements of the load are not counted.
        StatementLog log(f.db());
        n.deleteRows({"r1", "r2", "r3", "r4", "r5"});
        QVERIFY(n.state().rows.isEmpty());
        // Five soft deletions in one transaction, nothing else.
        QCOMPARE(log.starting("UPDATE").size(), 5);
        QCOMPARE(log.starting("SAVEPOINT").size(), 1);
        QVERIFY(f.liveIds("p1").isEmpty());
    }

    void failedDeleteKeepsTheRows()
    {
        RowsFixture f;
        storeFive(f);
        ComputationRowsNotifier& n = openHolder(f);
        // Both deletion paths run against the same broken table. Their messages differ, so the
        // second check also proves that the later error replaced the earlier one.
        f.breakTable();
        n.deleteRows({"r1"});
        // A row leaves the published list only if its deletion was stored. setRows behaves
        // differently: there the new list stays even when the write fails.
        QCOMPARE(n.state().rows.size(), 5);
        QCOMPARE(errorOf(n), noTableError("Failed to batch delete rows"));
        n.deleteRow("r1");
        QCOMPARE(n.state().rows.size(), 5);
        QCOMPARE(errorOf(n), noTableError("Failed to delete computation row"));
    }

    // The copy lands right after its source even where the section order
    // would put it elsewhere, and is always an estimate row.
    void duplicateOfAnExecutedRow()
    {
        RowsFixture f;
        f.store(makeRow("demo", "p1", 1, "demolition"));
        ComputationRow source = richRow("src", "p1", 2); // masonry, renovation, executed
        f.store(source);
        f.store(makeRow("m1", "p1", 5, "masonry", CategoryType::renovation));
        f.store(makeRow("m2", "p1", 3, "masonry", CategoryType::newConstruction));
        f.store(makeRow("none", "p1", 4));
        ComputationRowsNotifier& n = openHolder(f);
        // Rows load by section, then work type, then number. Both m1 and m2 are masonry, and m1
        // comes first although its number 5 is above 3, because renovation goes before new
        // construction.
        QCOMPARE(idsOf(n.state().rows), (QStringList{"demo", "src", "m1", "m2", "none"}));

        n.duplicateRow(source);
        QVERIFY(!n.state().error);
        const QList<ComputationRow> rows = n.state().rows;
        QCOMPARE(rows.size(), 6);
        // The copy gets an id of its own that the test can't know beforehand, so it is read from
        // the place right behind the source, index 2.
        const ComputationRow copy = rows.at(2);
        QCOMPARE(idsOf(rows), (QStringList{"demo", "src", copy.id, "m1", "m2", "none"}));
        // The whole list is renumbered as shown, not just the rows behind the copy's old number:
        // m1 goes from 5 to 4, m2 from 3 to 5 and "none" from 4 to 6.
        QCOMPARE(orderNumbersOf(rows), (QList<int>{1, 2, 3, 4, 5, 6}));

        // Starting from the full source and changing only the listed fields means that any other
        // field lost or altered by the copying fails the comparison.
        ComputationRow expected = source;
        expected.id = copy.id;
        expected.orderNumber = 3;
        expected.isAccounting = false;
        expected.isExtra = false;
        expected.measurementDate.reset();
        expected.salId.reset();
        QCOMPARE(copy, expected);
        expectTableMatches(f, n);
        QVERIFY(n.state().canUndo);

        // One undo takes the copy away again.
        n.undo();
        QCOMPARE(f.stored(copy.id).value("is_deleted"), sql::Value(1));
    }

    // An index is clamped to the range from 0 to the list size, so -3 becomes 0 and 1000 becomes
    // 5. In the first case the index column is only a filler, since hasIndex is false.
    void insertRowPosition_data()
    {
        QTest::addColumn<bool>("hasIndex");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("position");
        QTest::newRow("no index: appended") << false << 0 << 5;
        QTest::newRow("1000 in five rows: last") << true << 1000 << 5;
        QTest::newRow("-3: first") << true << -3 << 0;
        QTest::newRow("2") << true << 2 << 2;
    }
    void insertRowPosition()
    {
        QFETCH(bool, hasIndex);
        QFETCH(int, index);
        QFETCH(int, position);
        RowsFixture f;
        storeFive(f);
        ComputationRowsNotifier& n = openHolder(f);

        // An article as the price list hands it over; zone, manual quantity,
        // locking and executed-row fields are not taken over.
        ComputationRow given = richRow("given", "other-project", 77);
        // An empty optional stands for "no index given", which is different from index 0: it
        // appends, while 0 would put the row first.
        n.insertRow(given, hasIndex ? std::optional<qsizetype>(index) : std::nullopt);
        QVERIFY(!n.state().error);

        const QList<ComputationRow> rows = n.state().rows;
        QCOMPARE(rows.size(), 6);
        const ComputationRow added = rows.at(position);
        // The id handed in is replaced, so one article can be inserted several times without its
        // rows clashing.
        QVERIFY(added.id != "given");
        QStringList expectedIds{"r1", "r2", "r3", "r4", "r5"};
        expectedIds.insert(position, added.id);
        QCOMPARE(idsOf(rows), expectedIds);
        QCOMPARE(orderNumbersOf(rows), (QList<int>{1, 2, 3, 4, 5, 6}));

        // What remains from the given row is compared in full. Its project and its number 77 give
        // way to p1 and to the place in the list: index 2, for example, yields number 3.
        ComputationRow expected = given;
        expected.id = added.id;
        expected.projectId = "p1";
        expected.orderNumber = position + 1;
        expected.categoryLocked = false;
        expected.manualQuantity.reset();
        expected.rowZoneId.clear();
        expected.rowZoneName.clear();
        expected.isAccounting = false;
        expected.isExtra = false;
        expected.measurementDate.reset();
        expected.salId.reset();
        expected.fromListing = true;
        QCOMPARE(added, expected);
        expectTableMatches(f, n);
        QVERIFY(n.state().canUndo);
    }

    // The last row goes to the front, giving r5, r1, r2, r3, r4. The caller does the renumbering
    // here, and the holder has to publish exactly the list it was given.
    void setRowsStoresTheGivenOrder()
    {
        RowsFixture f;
        storeFive(f);
        ComputationRowsNotifier& n = openHolder(f);
        QList<ComputationRow> rows = n.state().rows;
        rows.move(4, 0);
        rows = renumberRows(rows);
        n.setRows(rows);
        QCOMPARE(n.state().rows, rows);
        expectTableMatches(f, n);
        QVERIFY(n.state().canUndo);

        // With the table gone, the move back to r1 to r5 can't be stored. The state still shows
        // the new list, together with the error, so at this point memory and table differ.
        f.breakTable();
        rows.move(0, 4);
        n.setRows(renumberRows(rows));
        QCOMPARE(n.state().rows, renumberRows(rows));
        QCOMPARE(errorOf(n), noTableError("Failed to batch-update computation rows"));
    }

    // The ids expected here assume the reversed start d, c, b, a with numbers 1 to 4, not the
    // order in which the rows are loaded. Rows with equal keys follow those numbers, which is why
    // c precedes b in "category" and "group".
    void sortsStoreTheNewOrder_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("total") << "total" << QStringList{"c", "a", "d", "b"};
        QTest::newRow("description") << "description" << QStringList{"d", "b", "a", "c"};
        QTest::newRow("category") << "category" << QStringList{"d", "c", "b", "a"};
        // Within Nord, d comes before b because an empty section sorts first in the zone order,
        // whereas grouping by section puts rows without a section last. Row a has no zone and ends
        // the list.
        QTest::newRow("zone") << "zone" << QStringList{"c", "d", "b", "a"};
        QTest::newRow("group") << "group" << QStringList{"a", "c", "b", "d"};
    }
    void sortsStoreTheNewOrder()
    {
        QFETCH(QString, sort);
        QFETCH(QStringList, ids);
        RowsFixture f;
        auto row = [](const char* id, int order, const char* description, double price,
                      CategoryType category, const char* zone, const char* section) {
            ComputationRow r = makeRow(id, "p1", order, section, category);
            r.description = description;
            r.unitPrice = price;
            r.rowZoneName = zone;
            return r;
        };
        f.store(row("a", 1, "Mur", 5, CategoryType::newConstruction, "", "demolition"));
        f.store(row("b", 2, "dalle", 1, CategoryType::renovation, "Nord", "masonry"));
        f.store(row("c", 3, "Peinture", 9, CategoryType::renovation, "Est", "masonry"));
        f.store(row("d", 4, "Cloison", 2, CategoryType::demolition, "Nord", ""));
        ComputationRowsNotifier& n = openHolder(f);
        QCOMPARE(idsOf(n.state().rows), (QStringList{"a", "b", "c", "d"}));

        // Kept in a lambda because the same sort runs twice: once on the working table and once on
        // the broken one, where it must throw.
        auto run = [&] {
            if (sort == "total")
                n.sortByTotal();
            else if (sort == "description")
                n.sortByDescription();
            else if (sort == "category")
                n.sortByCategory();
            else if (sort == "zone")
                n.sortByZone();
            else
                n.autoGroupBySection();
        };
        // Start from the reversed order (d, c, b, a numbered 1..4).
        const QList<ComputationRow> loaded = n.state().rows;
        // Reversing gives the sorts something to do and swaps the numbers of b and c, so a result
        // that relied on the loaded numbers would show.
        const QList<ComputationRow> reversed =
            renumberRows({loaded.at(3), loaded.at(2), loaded.at(1), loaded.at(0)});
        n.setRows(reversed);
        const QList<ComputationRow> keptByCaller = n.state().rows;
        run();
        QCOMPARE(idsOf(n.state().rows), ids);
        QCOMPARE(orderNumbersOf(n.state().rows), (QList<int>{1, 2, 3, 4}));
        expectTableMatches(f, n);
        // The rows move within the holder's own list: a copy taken before
        // stays as it was.
        QCOMPARE(keptByCaller, reversed);

        // A failing store reaches the caller; the published order stays.
        f.breakTable();
        // This write fails too, but setRows publishes its list regardless and doesn't throw. The
        // holder is thus back in the reversed order before the sort runs again.
        n.setRows(reversed);
        QVERIFY_THROWS_EXCEPTION(StorageException, run());
        // The sorted order is already published when the exception arrives. A caller that catches
        // it must expect the state to be ahead of the table.
        QCOMPARE(idsOf(n.state().rows), ids);
    }

    // Passing false moves the rows without taking an undo step, so canUndo stays false although
    // the order changed from a, b to b, a. The sort that follows takes its snapshot as usual.
    void groupingWithoutASnapshot()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        f.store(makeRow("b", "p1", 2, "masonry"));
        ComputationRowsNotifier& n = openHolder(f);
        n.autoGroupBySection(false);
        QCOMPARE(idsOf(n.state().rows), (QStringList{"b", "a"}));
        QVERIFY(!n.state().canUndo);
        n.sortByDescription();
        QVERIFY(n.state().canUndo);
    }

    // The isAccounting flag decides which rows survive. They keep their numbers 2 and 4, so
    // clearing leaves gaps just as a single deletion does.
    void clearEstimateKeepsExecutedRows()
    {
        RowsFixture f;
        ComputationRow x1 = makeRow("x1", "p1", 2);
        x1.isAccounting = true;
        ComputationRow x2 = makeRow("x2", "p1", 4);
        x2.isAccounting = true;
        f.store(makeRow("e1", "p1", 1));
        f.store(x1);
        f.store(makeRow("e2", "p1", 3));
        f.store(x2);
        ComputationRowsNotifier& n = openHolder(f);

        n.clearEstimateRows();
        QCOMPARE(idsOf(n.state().rows), (QStringList{"x1", "x2"}));
        QCOMPARE(orderNumbersOf(n.state().rows), (QList<int>{2, 4}));
        expectTableMatches(f, n);

        // Nothing left to clear: nothing is written, but a snapshot is taken.
        StatementLog log(f.db());
        n.clearEstimateRows();
        QCOMPARE(log.statements(), QStringList());
        QCOMPARE(idsOf(n.state().rows), (QStringList{"x1", "x2"}));

        // Two steps are needed: the first reverts the clearing that changed nothing, the second
        // brings e1 and e2 back between the executed rows, at their old numbers 1 and 3.
        n.undo();
        n.undo();
        QCOMPARE(f.liveIds("p1"), (QStringList{"e1", "x1", "e2", "x2"}));
    }

    // Rows are matched by their priceListItemId. Row b sits between the two linked rows and has no
    // link to "art", so it must come through untouched.
    void articleChangesRewriteLinkedRows()
    {
        RowsFixture f;
        ComputationRow a = makeRow("a", "p1", 1);
        a.priceListItemId = "art";
        ComputationRow c = makeRow("c", "p1", 3);
        c.priceListItemId = "art";
        f.store(a);
        f.store(makeRow("b", "p1", 2));
        f.store(c);
        ComputationRowsNotifier& n = openHolder(f);

        const ArticleRowChanges article{.articleId = "art",
                                        .displayText = "Enduit neuf",
                                        .laborPercent = 40,
                                        .materialPercent = 30,
                                        .equipmentPercent = 20,
                                        .overheadPercent = 10,
                                        .unitPrice = 18.5};
        {
            // The inner scope ends the spy and the first log before the second log starts. An
            // article no row refers to must cause no signal, no statement and no undo step.
            QSignalSpy changes(&n, &StateHolderBase::changed);
            StatementLog log(f.db());
            n.applyArticleChanges({.articleId = "unused", .displayText = "x"});
            QCOMPARE(changes.count(), 0);
            QCOMPARE(log.statements(), QStringList());
            QVERIFY(!n.state().canUndo);
        }

        StatementLog log(f.db());
        n.applyArticleChanges(article);
        // One update for each linked row; b isn't written at all.
        QCOMPARE(log.starting("UPDATE").size(), 2);
        for (const QString& id : {QStringLiteral("a"), QStringLiteral("c")}) {
            const ComputationRow stored = f.storedRow(id);
            QCOMPARE(stored.description, QStringLiteral("Enduit neuf"));
            QCOMPARE(stored.unitPrice, 18.5);
            QCOMPARE(stored.laborPercent, 40.0);
            QCOMPARE(stored.overheadPercent, 10.0);
        }
        QCOMPARE(f.storedRow("b").description, QStringLiteral("Row b"));
        expectTableMatches(f, n);
        QVERIFY(n.state().canUndo);

        f.breakTable();
        // The linked rows already carry these values, yet the call still goes to the table. Its
        // failure is thrown, not published as setRows does.
        QVERIFY_THROWS_EXCEPTION(StorageException, n.applyArticleChanges(article));
    }

    // Each figure finite, together too large: the rows holder lets no such
    // row in, whether typed or pasted into the editor, taken from an
    // article of the catalogue or from a template; nothing is stored, no
    // undo step is taken, and the reason is published.
    void measurementsThatOverflowAreRefused_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<QList<MeasureLine>>("lines");
        QTest::addColumn<double>("unitPrice");
        // The volume would be 1e900, far beyond the largest double of about 1.8e308, so it becomes
        // infinite.
        const QList<MeasureLine> cube{{.length = 1e300, .width = 1e300, .height = 1e300}};
        // Each count fits into a double, but their sum of 2e308 doesn't.
        const QList<MeasureLine> countOverZero{{.count = 1e308, .length = 0.0}, {.count = 1e308, .length = 0.0}};
        // The quantity of 1e200 is fine by itself. Only the price of 1e200 pushes the total to
        // 1e400, so checking quantities alone would let this row through.
        const QList<MeasureLine> big{{.count = 1e200}};
        for (const char* door : {"edit", "insert", "append"}) {
            QTest::addRow("%s: 1e300 x 1e300 x 1e300", door) << QString(door) << cube << 10.0;
            QTest::addRow("%s: two counts of 1e308", door) << QString(door) << countOverZero << 10.0;
            QTest::addRow("%s: a total past the largest", door) << QString(door) << big << 1e200;
        }
    }
    void measurementsThatOverflowAreRefused()
    {
        QFETCH(QString, door);
        QFETCH(QList<MeasureLine>, lines);
        QFETCH(double, unitPrice);
        RowsFixture f;
        storeFive(f);
        ComputationRowsNotifier& n = openHolder(f);
        const QList<ComputationRow> before = n.state().rows;
        // Built from the loaded row r2, so the "edit" case addresses an id the holder knows.
        ComputationRow row = before.at(1).copyWith({.unitPrice = unitPrice});
        row.measureLines = lines;
        // Makes sure the data really overflows; otherwise the refusals below would prove nothing.
        QVERIFY(!measuresFinite(row));

        StatementLog log(f.db());
        // Each door reaches the holder by a different method. Only appendRows reports the refusal
        // through its return value as well, as 0 rows added.
        if (door == "edit")
            n.updateRow(row);
        else if (door == "insert")
            n.insertRow(row.copyWith({.priceListItemId = QStringLiteral("art")}), 1);
        else
            QCOMPARE(n.appendRows({row}), 0);
        QCOMPARE(refusalReasonKey(errorOf(n)), QStringLiteral("measureOverflow"));
        QCOMPARE(n.state().rows, before);
        QCOMPARE(log.statements(), QStringList());
        QVERIFY(!n.state().canUndo);

        // The same row measured within range goes in.
        row.measureLines = {{.count = 2, .length = 3.0}};
        // Two pieces of 3.0 give a quantity of 6, which stays finite even with the price of 1e200
        // from the third case. Acceptance also has to clear the refusal published before.
        n.updateRow(row);
        QCOMPARE(n.state().error, std::nullopt);
        QCOMPARE(computeRowQuantity(f.storedRow(row.id)), 6.0);
    }
};

// Runs with a QCoreApplication and without a GUI; openHolder needs that application object to
// process events.
QTEST_GUILESS_MAIN(TestRowsNotifierEdits)
#include "tst_rows_notifier_edits.moc"
