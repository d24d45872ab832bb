// The rows repository, the row use cases, the gateway and the orderer,
// against a real database file.

#include "rows_test_fixture.h"

#include "core/errors.h"
#include "store/records/stored_time.h"
#include "store/rows/computation_rows_gateway.h"
#include "store/rows/computation_rows_use_cases.h"
#include "store/rows/rows_delta.h"

#include <QRegularExpression>
#include <QtTest>

#include <limits>

// Runs the storage of computation rows against a database and checks three things: what a call
// answers, what the table then holds, and what error comes out when a write is refused. A test
// seeds the table through RowsFixture, acts through the repository, a use case, the gateway or the
// orderer, and reads the columns back. Failures are provoked with triggers, a broken table or
// unusable figures, followed by a check that no half-done write or open transaction remains.
// Statement logs are started after the seeding, so they hold just the statements of the call under
// test. The metatype declaration lets NewRowFields travel through a QTest data column.
Q_DECLARE_METATYPE(qd::NewRowFields)

using namespace qd;
using namespace qd::test;

namespace {

// Makes any UPDATE or INSERT of the given row id fail, to show what a
// failure half-way through a multi-row write leaves behind.
void failWritesOf(sql::Database& db, const QString& rowId)
{
    // The id is a test constant made of letters and digits only.
    QVERIFY(sql::isPlainIdentifier(rowId));
    // The id is spliced into the text because SQLite allows no bound parameters inside a trigger.
    // RAISE(ABORT) undoes just the refused statement and leaves an enclosing transaction open with
    // its earlier writes, so a clean table afterwards proves that the repository itself rolled
    // back.
    db.execScript(QStringLiteral(
        "CREATE TRIGGER fail_update BEFORE UPDATE ON computation_rows WHEN OLD.row_id = '%1' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
        "CREATE TRIGGER fail_insert BEFORE INSERT ON computation_rows WHEN NEW.row_id = '%1' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;").arg(rowId));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named with the suffix _data fills the table
// for the slot it is named after. The database tests build their own fixture, so no rows carry
// over from one test or data row to the next.
class TestRowsRepository : public QObject {
    Q_OBJECT

private slots:
    // The expected number is the highest live number plus one, or 1 without live rows. With live 1
    // and 2 and a deleted 7 the answer is 3, not 8; with live 1 and 5 it is 6, so gaps are not
    // filled.
    void nextOrderNumberCountsLiveRowsOnly_data()
    {
        QTest::addColumn<QList<int>>("live");
        QTest::addColumn<QList<int>>("deleted");
        QTest::addColumn<int>("expected");
        QTest::newRow("no rows") << QList<int>{} << QList<int>{} << 1;
        QTest::newRow("only deleted rows, higher numbers") << QList<int>{} << QList<int>{9, 12} << 1;
        QTest::newRow("live and higher deleted") << QList<int>{1, 2} << QList<int>{7} << 3;
        QTest::newRow("gap in the numbers") << QList<int>{1, 5} << QList<int>{} << 6;
    }
    void nextOrderNumberCountsLiveRowsOnly()
    {
        QFETCH(QList<int>, live);
        QFETCH(QList<int>, deleted);
        QFETCH(int, expected);
        RowsFixture f;
        // One counter runs through both loops, so ids stay unique: live 1, 2 and deleted 7 become
        // l1, l2 and d3.
        int n = 0;
        for (int order : live)
            f.store(makeRow(QStringLiteral("l%1").arg(++n), "p1", order));
        for (int order : deleted)
            f.store(makeRow(QStringLiteral("d%1").arg(++n), "p1", order), true, "2026-01-01T00:00:00.000");
        // Another project's rows never count.
        f.store(makeRow("other", "p2", 40));
        QCOMPARE(f.repository().nextOrderNumber("p1"), expected);
    }

    void nextOrderNumberReadsARealCut()
    {
        // The row goes in by plain SQL to get a fraction into the column. 3.9 is cut to 3 and one
        // is added, giving 4; rounding would give 5.
        RowsFixture f;
        f.db().exec("INSERT INTO computation_rows (row_id, project_id, order_number) VALUES ('a', 'p1', 3.9)");
        QCOMPARE(f.repository().nextOrderNumber("p1"), 4);
    }

    // The add's own insert reads the number in the same statement; it must
    // store what nextOrderNumber answers, and nothing when that fails. Live
    // numbers are stored as given (whole numbers as integers, others as
    // reals, texts as texts); every case also holds a higher deleted row of
    // p1 and rows of another project.
    void insertNextStoresTheNextOrderNumber_data()
    {
        // A variant list, because one case may mix whole numbers, reals and texts, and the kind
        // decides how the value is stored.
        QTest::addColumn<QVariantList>("live");
        // Since 0 stands for a refusal, a case whose true answer is 0, such as a single live -1,
        // cannot be written in this table.
        QTest::addColumn<int>("expected"); // 0: refused
        QTest::newRow("first row of an empty project") << QVariantList{} << 1;
        QTest::newRow("numbers in a row") << QVariantList{1, 2, 3} << 4;
        QTest::newRow("gap in the numbers") << QVariantList{5, 1} << 6;
        QTest::newRow("real cut") << QVariantList{1, 3.9} << 4;
        // -2.5 is cut to -2 and one is added, giving -1. Rounding down to -3 would give -2
        // instead.
        QTest::newRow("negative real cut toward zero") << QVariantList{-2.5} << -1;
        QTest::newRow("negative numbers") << QVariantList{-7, -3} << -2;
        // 2147483647 is the largest 32-bit signed integer, so 2147483646 is the last live number
        // that still has a successor.
        QTest::newRow("highest that fits") << QVariantList{2147483646} << 2147483647;
        // The fraction is cut before one is added: 2147483646.5 becomes 2147483646, then
        // 2147483647. Adding to the uncut value would pass the limit.
        QTest::newRow("real just below the limit") << QVariantList{2147483646.5} << 2147483647;
        // 2147483647 plus one no longer fits an int. The add must fail here rather than wrap round
        // to a negative number.
        QTest::newRow("too high") << QVariantList{1, 2147483647} << 0;
        QTest::newRow("far too high") << QVariantList{9007199254740993.0} << 0;
        // A single text among the live numbers is enough to refuse the add, even though the 1
        // beside it could be counted on.
        QTest::newRow("a text") << QVariantList{1, QStringLiteral("x")} << 0;
    }
    void insertNextStoresTheNextOrderNumber()
    {
        QFETCH(QVariantList, live);
        QFETCH(int, expected);
        RowsFixture f;
        int n = 0;
        for (const QVariant& order : live) {
            // The variant's own type picks the SQL type. Sending everything through toLongLong
            // would lose the fraction of 3.9 and turn the text into a number, and those cases
            // would no longer test what they name.
            const sql::Value value = order.typeId() == QMetaType::QString ? sql::Value(order.toString())
                : order.typeId() == QMetaType::Double                 ? sql::Value(order.toDouble())
                                                                       : sql::Value(order.toLongLong());
            f.db().exec("INSERT INTO computation_rows (row_id, project_id, order_number) VALUES (?, 'p1', ?)",
                        {QStringLiteral("l%1").arg(++n), value});
        }
        // If deleted rows counted, this one would push the answer of the small cases to
        // 2147483601.
        f.store(makeRow("gone", "p1", 2147483600), true, "2026-01-01T00:00:00.000");
        f.store(makeRow("other", "p2", 40));
        const QStringList before = f.liveIds("p1");
        // The row carries order number 0, which insertNext must replace with the number it works
        // out.
        ComputationRow row = richRow("new", "p1", 0);

        if (!expected) {
            for (int attempt = 0; attempt < 2; ++attempt) { // the kept statement, then again
                // The second attempt shows that a failed statement can be run again and fails in
                // the same way. A failure of another exception type is not caught here and so
                // fails the test too.
                try {
                    f.repository().insertNext(row);
                    QFAIL("no failure");
                } catch (const StorageException& e) {
                    QCOMPARE(e.message(), QStringLiteral("Failed to get next order number"));
                }
            }
            // A refused add may neither store the new row nor disturb the live ones.
            QCOMPARE(f.liveIds("p1"), before);
            QVERIFY(f.stored("new").isEmpty());
            return;
        }
        // This has to be asked before insertNext runs, because the stored row raises the next
        // answer by one.
        QCOMPARE(f.repository().nextOrderNumber("p1"), expected);
        QCOMPARE(f.repository().insertNext(row), expected);
        // The row read back should equal the one handed in, apart from the order number that
        // insertNext chose, so that number is set before comparing.
        row.orderNumber = expected;
        QCOMPARE(f.storedRow("new"), row);
        QCOMPARE(f.stored("new").value("order_number"), sql::Value(expected));
        QCOMPARE(f.liveIds("p1").size(), before.size() + 1);
        QCOMPARE(f.liveIds("p2"), QStringList{"other"});
        QVERIFY(!f.db().inTransaction());
    }

    // Which step failed decides the message, as when the number is read
    // first and the row inserted next; a refused row is not stored.
    void insertNextFailures_data()
    {
        // The three columns are the fault to set up, the message of the step that should fail, and
        // a piece of SQLite's own text expected in the cause.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("causeHas");
        QTest::newRow("no table") << "no table" << "Failed to get next order number" << "no such table";
        QTest::newRow("existing id") << "existing id" << "Failed to insert computation row" << "UNIQUE";
        QTest::newRow("refused row") << "refused row" << "Failed to insert computation row" << "refused";
    }
    void insertNextFailures()
    {
        QFETCH(QString, cause);
        QFETCH(QString, message);
        QFETCH(QString, causeHas);
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        // For "existing id" the new row collides with the stored a. The other causes use the free
        // id b, which is also the id the trigger refuses.
        const ComputationRow row = makeRow(cause == "existing id" ? "a" : "b", "p1", 0);
        // The kept statement is made before the table changes under it.
        f.repository().insertNext(makeRow("first", "p1", 0));
        // A copy of the raw columns of a, compared at the end, shows that the collision did not
        // overwrite the stored row.
        const sql::Row first = f.stored("a");
        if (cause == "no table")
            f.breakTable();
        else if (cause == "refused row")
            failWritesOf(f.db(), "b");
        try {
            f.repository().insertNext(row);
            QFAIL("no failure");
        } catch (const StorageException& e) {
            QCOMPARE(e.message(), message);
            QVERIFY2(e.cause()->contains(causeHas), qPrintable(*e.cause()));
        }
        QVERIFY(!f.db().inTransaction());
        // The table has to be back before the checks below can read it.
        if (cause == "no table")
            f.repairTable();
        // The row named first received number 2 from insertNext, so it follows a; the refused row
        // is absent.
        QCOMPARE(f.liveIds("p1"), (QStringList{"a", "first"}));
        QCOMPARE(f.stored("a"), first);
    }

    // Sections masonry, demolition, a free text and none; demolition rows
    // before renovation before new construction inside a section.
    void loadGivesTheDisplayOrder()
    {
        // Order numbers are chosen to clash with the display order. In masonry the demolition row
        // has 9, the renovation row 5 and the new construction row 3, yet they must come out in
        // that sequence. "Masonry " with a capital and a trailing space must land in the same
        // section as "masonry".
        RowsFixture f;
        f.store(makeRow("none1", "p1", 1));
        f.store(makeRow("zoneB", "p1", 2, "Zone B"));
        f.store(makeRow("mas-new", "p1", 3, "masonry", CategoryType::newConstruction));
        f.store(makeRow("mas-demo", "p1", 9, "Masonry ", CategoryType::demolition));
        f.store(makeRow("mas-reno", "p1", 5, "masonry", CategoryType::renovation));
        f.store(makeRow("demo2", "p1", 8, "demolition"));
        f.store(makeRow("demo1", "p1", 7, "demolition"));
        f.store(makeRow("none0", "p1", 0));
        f.store(makeRow("gone", "p1", 4, "demolition"), true, "2026-01-01T00:00:00.000");
        f.store(makeRow("other", "p2", 1, "demolition"));

        // The use case does the display sorting on top of what the repository loads, which is why
        // the two answers are compared separately.
        const QList<ComputationRow> loaded = f.container.get<LoadComputationRows>().call("p1");
        // Demolition comes first although its numbers 7 and 8 are higher than most, then masonry,
        // then the free text, then the rows without a section. The order number decides just
        // between rows equal in section and category, as with demo1 and demo2.
        QCOMPARE(idsOf(loaded), (QStringList{"demo1", "demo2", "mas-demo", "mas-reno", "mas-new",
                                             "zoneB", "none0", "none1"}));
        // The repository itself answers order_number order.
        QCOMPARE(idsOf(f.repository().loadByProject("p1")),
                 (QStringList{"none0", "none1", "zoneB", "mas-new", "mas-reno", "demo1", "demo2", "mas-demo"}));
    }

    void rowsRoundTripThroughTheTable()
    {
        RowsFixture f;
        // The row passes through the write mapping and then the read mapping, so a column
        // mishandled by one of them shows up as a difference.
        const ComputationRow row = richRow("r1", "p1", 1);
        f.repository().insert(row);
        QCOMPARE(f.repository().loadByProject("p1"), QList<ComputationRow>{row});
        const sql::Row stored = f.stored("r1");
        QCOMPARE(stored.value("is_deleted"), sql::Value(0));
        QVERIFY(stored.value("deleted_at").isNull());
    }

    // Measure lines stored behind byte-order marks: the load (from the
    // stored bytes) and the row form (from the text, one mark dropped on
    // the way) read the same lines, so the grid's figures and the editor's
    // agree.
    void storedLinesBehindByteOrderMarksReadAlike_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("quantity");
        // U+FEFF takes three bytes in UTF-8, which is the count the test body cuts off.
        const QString mark(QChar(0xFEFF));
        const QString lines = QStringLiteral("[{\"n\":2.0},{\"n\":1.0}]");
        QTest::newRow("one mark") << mark + lines << 3.0;
        QTest::newRow("two marks") << mark + mark + lines << 3.0;
        QTest::newRow("two marks, a label of one")
            << mark + mark + QStringLiteral("[{\"n\":2.0,\"t\":\"") + mark + QStringLiteral("Mur\"}]") << 2.0;
    }
    void storedLinesBehindByteOrderMarksReadAlike()
    {
        QFETCH(QString, stored);
        QFETCH(double, quantity);
        RowsFixture f;
        f.repository().insert(makeRow("r1", "p1", 1));
        // Written by plain SQL so the marks reach the column exactly as given, instead of passing
        // through the repository's own writing of measure lines.
        f.db().exec(QStringLiteral("UPDATE computation_rows SET measure_lines = ? WHERE row_id = 'r1'"), {stored});
        // Pins the premise of the test: reading the column as text loses exactly one mark, three
        // bytes. With two stored marks one is therefore still in front of the text that the row
        // form parses.
        QCOMPARE(f.stored("r1").value("measure_lines").text()->toUtf8(), stored.toUtf8().mid(3));
        const QList<ComputationRow> loaded = f.repository().loadByProject("p1");
        QCOMPARE(loaded.size(), 1);
        // Compares the two read paths with each other, labels included; the quantity check after
        // it shows that they did not merely agree on an empty list.
        QCOMPARE(loaded.front().measureLines, f.storedRow("r1").measureLines);
        QCOMPARE(computeRowQuantity(loaded.front()), quantity);
    }

    void storedTotalIsQuantityTimesPrice()
    {
        // The quantity and total columns are derived at the write: the manual quantity 2.5 is
        // stored as the quantity, and 2.5 times the price 4 gives the total 10.
        RowsFixture f;
        ComputationRow row = makeRow("r1", "p1", 1);
        row.manualQuantity = 2.5;
        row.unitPrice = 4;
        f.repository().insert(row);
        QCOMPARE(f.stored("r1").value("quantity"), sql::Value(2.5));
        QCOMPARE(f.stored("r1").value("total"), sql::Value(10.0));
    }

    void insertOfAnExistingIdFails()
    {
        // The second insert carries order number 2, so finding 1 afterwards proves that insert
        // neither replaces nor updates an existing row.
        RowsFixture f;
        f.repository().insert(makeRow("r1", "p1", 1));
        try {
            f.repository().insert(makeRow("r1", "p1", 2));
            QFAIL("no failure");
        } catch (const StorageException& e) {
            QCOMPARE(e.message(), QStringLiteral("Failed to insert computation row"));
            QVERIFY(e.cause()->contains("UNIQUE constraint failed"));
        }
        QCOMPARE(f.storedRow("r1").orderNumber, 1);
    }

    void updateOfADeletedRowKeepsItDeleted()
    {
        // An update writes the row's content columns but leaves is_deleted and deleted_at alone,
        // so editing a deleted row does not bring it back. Reviving is done by syncRows.
        RowsFixture f;
        f.store(makeRow("r1", "p1", 1), true, "2026-01-01T10:00:00.000");
        ComputationRow changed = makeRow("r1", "p1", 3);
        changed.description = "changed";
        changed.unitPrice = 8;
        f.repository().update(changed);
        const sql::Row stored = f.stored("r1");
        QCOMPARE(stored.value("description"), sql::Value("changed"));
        QCOMPARE(stored.value("order_number"), sql::Value(3));
        QCOMPARE(stored.value("is_deleted"), sql::Value(1));
        QCOMPARE(stored.value("deleted_at"), sql::Value("2026-01-01T10:00:00.000"));
        // An unknown id changes nothing and does not fail.
        f.repository().update(makeRow("nobody", "p1", 1));
        // The count is still 1, so update did not turn into an insert for the unknown id.
        QCOMPARE(f.db().queryValue("SELECT COUNT(*) FROM computation_rows"), sql::Value(1));
    }

    void softDeleteStampsTheClockTime()
    {
        RowsFixture f;
        f.store(makeRow("r1", "p1", 1));
        // The time has single-digit parts and milliseconds, so the expected text also checks the
        // zero padding and the three decimals.
        f.clock->set(QDateTime(QDate(2026, 3, 2), QTime(14, 5, 9, 123)));
        f.repository().softDelete("r1");
        QCOMPARE(f.stored("r1").value("is_deleted"), sql::Value(1));
        QCOMPARE(f.stored("r1").value("deleted_at"), sql::Value("2026-03-02T14:05:09.123"));
        QVERIFY(f.repository().loadByProject("p1").isEmpty());
    }

    void syncMakesTheListTheLiveRows()
    {
        // The seed covers the possible fates of a row: a stays and is changed, b and c are missing
        // from the list and get deleted, e is deleted and comes back, old is deleted and stays so,
        // and x belongs to another project. The row f exists only in the list.
        RowsFixture f;
        f.store(richRow("a", "p1", 1));
        f.store(makeRow("b", "p1", 2));
        f.store(makeRow("c", "p1", 3));
        f.store(richRow("e", "p1", 4), true, "2026-01-01T10:00:00.000");
        f.store(makeRow("old", "p1", 5), true, "2026-01-01T10:00:00.000");
        f.store(makeRow("x", "p2", 1));

        // Every "now" differs, so one shared stamp shows it was taken once.
        TickingClock ticking(QDateTime(QDate(2026, 3, 5), QTime(11, 0)));
        // A second repository on the fixture's database, differing from the fixture's own in the
        // clock it reads.
        SqliteComputationRowsRepository repository(f.container.get<AppDatabase>(), ticking);

        // Its number moves from 1 to 2 to make room for e, so the sync has to store a changed
        // order as well as changed text.
        ComputationRow a = richRow("a", "p1", 2);
        a.description = "a changed";
        ComputationRow e = makeRow("e", "p1", 1); // revived with exactly these columns
        ComputationRow fresh = richRow("f", "p1", 3);
        repository.syncRows({e, a, fresh}, "p1");

        QCOMPARE(f.stored("b").value("is_deleted"), sql::Value(1));
        QCOMPARE(f.stored("c").value("is_deleted"), sql::Value(1));
        // Equal stamps under a ticking clock mean that the sync read the time once for both
        // deletions. batchSoftDelete behaves differently and reads it per row.
        QCOMPARE(f.stored("b").value("deleted_at"), f.stored("c").value("deleted_at"));
        QVERIFY(parseStoredTime(*f.stored("b").value("deleted_at").text()).has_value());
        QCOMPARE(f.stored("e").value("is_deleted"), sql::Value(0));
        QVERIFY(f.stored("e").value("deleted_at").isNull());
        // Every column as given, but the billing stamp of e stays: only a
        // billing statement sets sal_id.
        QCOMPARE(f.storedRow("e"), e.copyWith({.salId = 4}));
        QCOMPARE(f.storedRow("a"), a);
        QCOMPARE(f.storedRow("f"), fresh);
        // A row deleted before stays as it was; other projects are untouched.
        QCOMPARE(f.stored("old").value("deleted_at"), sql::Value("2026-01-01T10:00:00.000"));
        QCOMPARE(f.stored("x").value("is_deleted"), sql::Value(0));
        // The live rows follow the numbers in the list, 1 for e, 2 for a and 3 for f, not the
        // order in which they were first stored.
        QCOMPARE(f.liveIds("p1"), (QStringList{"e", "a", "f"}));
    }

    void failedSyncStoresNothing()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        f.store(makeRow("b", "p1", 2));
        // The refusal hits the insert of the new row, while the list also changes a and drops b.
        // All three effects must vanish together.
        failWritesOf(f.db(), "fresh");
        try {
            f.repository().syncRows({makeRow("a", "p1", 1, "masonry"), makeRow("fresh", "p1", 2)}, "p1");
            QFAIL("no failure");
        } catch (const StorageException& e) {
            // The full text shows how errors nest: the repository's message, then the database's
            // message and code in brackets. Code 19 is SQLite's constraint failure, which
            // RAISE(ABORT) reports.
            QCOMPARE(e.toString(), QStringLiteral("AppException: Failed to sync computation rows (refused (code 19))"));
        }
        QCOMPARE(f.liveIds("p1"), (QStringList{"a", "b"}));
        // The list gave a the section masonry, so an empty section shows that its update was
        // undone or never made.
        QCOMPARE(f.storedRow("a").sectionName, QString());
        QVERIFY(!f.db().inTransaction());
    }

    void batchUpdateIsOneTransaction()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        f.store(makeRow("b", "p1", 2));
        // The update of a, listed first, is acceptable on its own; the refusal of b must take it
        // back.
        failWritesOf(f.db(), "b");
        try {
            f.repository().batchUpdate({makeRow("a", "p1", 5, "masonry"), makeRow("b", "p1", 6)});
            QFAIL("no failure");
        } catch (const StorageException& e) {
            QCOMPARE(e.message(), QStringLiteral("Failed to batch-update computation rows"));
        }
        // Number 1 and an empty section are the values from before the batch, not the 5 and
        // masonry it tried to write.
        QCOMPARE(f.storedRow("a").orderNumber, 1);
        QCOMPARE(f.storedRow("a").sectionName, QString());
        QVERIFY(!f.db().inTransaction());
    }

    void emptyBatchUpdateCommitsAnEmptyTransaction()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        // Started after the row is stored, so the count of two below covers the batch alone.
        StatementLog log(f.db());
        f.repository().batchUpdate({});
        QCOMPARE(log.starting("UPDATE"), QStringList());
        // An empty list still opens and closes its savepoint, giving two statements with no UPDATE
        // between them. An empty batchSoftDelete, in contrast, runs no statement at all.
        QCOMPARE(log.statements().size(), 2);
        QVERIFY(log.statements().first().startsWith("SAVEPOINT"));
        QVERIFY(log.statements().last().startsWith("RELEASE"));
        QVERIFY(!f.db().inTransaction());
    }

    void batchSoftDeleteStampsEachRow()
    {
        RowsFixture f;
        for (const char* id : {"a", "b", "c", "d"})
            f.store(makeRow(id, "p1", 1));
        TickingClock ticking(QDateTime(QDate(2026, 3, 5), QTime(11, 0)));
        SqliteComputationRowsRepository repository(f.container.get<AppDatabase>(), ticking);
        // The list order c, a, b differs from both the id order and the order of storing, so the
        // stamps reveal which order the deletes followed.
        repository.batchSoftDelete({"c", "a", "b"});
        QCOMPARE(f.liveIds("p1"), QStringList{"d"});
        // In list order, each with its own time.
        QCOMPARE(f.stored("c").value("deleted_at"), sql::Value("2026-03-05T11:00:00.000"));
        // The ticking clock moves on by one millisecond per reading, so .000, .001 and .002 mean
        // one reading per row.
        QCOMPARE(f.stored("a").value("deleted_at"), sql::Value("2026-03-05T11:00:00.001"));
        QCOMPARE(f.stored("b").value("deleted_at"), sql::Value("2026-03-05T11:00:00.002"));
    }

    void emptyBatchSoftDeleteRunsNothing()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        StatementLog log(f.db());
        // With no ids the call returns without even opening a savepoint.
        f.repository().batchSoftDelete({});
        QCOMPARE(log.statements(), QStringList());
    }

    void failedBatchSoftDeleteStoresNothing()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        f.store(makeRow("b", "p1", 2));
        // The delete of a comes first in the list and would succeed alone, so a still being live
        // at the end shows that the batch is undone as a whole.
        failWritesOf(f.db(), "b");
        try {
            f.repository().batchSoftDelete({"a", "b"});
            QFAIL("no failure");
        } catch (const StorageException& e) {
            QCOMPARE(e.toString(), QStringLiteral("AppException: Failed to batch delete rows (refused (code 19))"));
        }
        QCOMPARE(f.liveIds("p1"), (QStringList{"a", "b"}));
    }

    // A row whose stored figures are not all finite is refused by every
    // write, and the error names the column; what was stored stays.
    void nonFiniteFiguresAreRefused_data()
    {
        // The field names are keys for the if chain in the test body, while column is the database
        // name that the error must mention. A new case needs a branch there as well.
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("column");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("price") << "unitPrice" << inf << "unit_price";
        QTest::newRow("multiplier") << "multiplier" << nan << "multiplier";
        QTest::newRow("length") << "length" << -inf << "length";
        QTest::newRow("height") << "height" << nan << "height";
        QTest::newRow("manual quantity") << "manualQuantity" << inf << "manual_quantity";
        QTest::newRow("labour share") << "laborPercent" << inf << "labor_percent";
        QTest::newRow("overhead share") << "overheadPercent" << nan << "overhead_percent";
        QTest::newRow("density") << "calcDensity" << nan << "calc_density";
        // Finite fields whose product is not.
        QTest::newRow("quantity overflows") << "hugeDimensions" << 1e200 << "quantity";
        // Here 1e200 is both the manual quantity and the price. Their product 1e400 is beyond the
        // range of a double, about 1.8e308, and becomes infinity although both inputs are finite.
        QTest::newRow("total overflows") << "hugeQuantityAndPrice" << 1e200 << "total";
    }
    void nonFiniteFiguresAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(QString, column);
        RowsFixture f;
        // A good row is stored first, so there is something that a refused write could damage.
        const ComputationRow good = richRow("r1", "p1", 1);
        f.repository().insert(good);
        ComputationRow bad = good;
        // A fresh id, so that the insert is refused for its figures and not for a duplicate key.
        bad.id = QStringLiteral("r2");
        if (field == "unitPrice")
            bad.unitPrice = value;
        else if (field == "multiplier")
            bad.multiplier = value;
        else if (field == "length")
            bad.length = value;
        else if (field == "height")
            bad.height = value;
        else if (field == "manualQuantity")
            bad.manualQuantity = value;
        else if (field == "laborPercent")
            bad.laborPercent = value;
        else if (field == "overheadPercent")
            bad.overheadPercent = value;
        else if (field == "calcDensity")
            bad.calcDensity = value;
        else if (field == "hugeDimensions")
            bad = bad.copyWith({.calcMode = CalcMode::volume})
                      .withDimensions({}, 1, value, value, std::nullopt, std::nullopt);
        else if (field == "hugeQuantityAndPrice")
            bad = bad.copyWith({.unitPrice = value}).withDimensions({}, 1, std::nullopt, std::nullopt, std::nullopt,
                                                                    value);
        // The same bad figures under the stored row's id, for the writes that need an existing row
        // to aim at.
        ComputationRow badUpdate = bad;
        badUpdate.id = good.id;

        // The pattern stops at the opening bracket after the column name, which leaves out how the
        // offending value is printed.
        const QString named = QStringLiteral("(AppException: Not a finite number for column %1 (").arg(column);
        // Expects the write to throw and returns from the catch block; reaching QFAIL means that
        // the write went through. The QtTest macros return from this lambda only, so the test
        // carries on with the next write after a failed check.
        const auto refused = [&](const char* message, auto write) {
            try {
                write();
            } catch (const StorageException& e) {
                QVERIFY2(e.message() == QLatin1String(message), qPrintable(e.toString()));
                QVERIFY2(e.toString().contains(named), qPrintable(e.toString()));
                return;
            }
            QFAIL(qPrintable(QStringLiteral("stored by %1").arg(QLatin1String(message))));
        };
        ComputationRowsRepository& r = f.repository();
        refused("Failed to insert computation row", [&] { r.insert(bad); });
        refused("Failed to update computation row", [&] { r.update(badUpdate); });
        // The good row comes first here and in the sync below, so a check made row by row would
        // already have written something that has to be undone.
        refused("Failed to batch-update computation rows", [&] { r.batchUpdate({good, badUpdate}); });
        refused("Failed to sync computation rows", [&] { r.syncRows({good, bad}, "p1"); });
        QVERIFY(!f.db().inTransaction());
        QCOMPARE(f.liveIds("p1"), QStringList{"r1"});
        // Comparing the whole row shows that r1 kept its figures through all four attempts.
        QCOMPARE(r.loadByProject("p1"), QList<ComputationRow>{good});
    }

    void failureMessages_data()
    {
        // The operation text selects the call in the test body, and the message is the one that
        // call must wrap around the database error.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("load") << "loadByProject" << "Failed to load computation rows";
        QTest::newRow("next") << "nextOrderNumber" << "Failed to get next order number";
        QTest::newRow("insert") << "insert" << "Failed to insert computation row";
        QTest::newRow("update") << "update" << "Failed to update computation row";
        QTest::newRow("delete") << "softDelete" << "Failed to delete computation row";
        QTest::newRow("batch update") << "batchUpdate" << "Failed to batch-update computation rows";
        QTest::newRow("sync") << "syncRows" << "Failed to sync computation rows";
        QTest::newRow("batch delete") << "batchSoftDelete" << "Failed to batch delete rows";
    }
    void failureMessages()
    {
        QFETCH(QString, operation);
        QFETCH(QString, message);
        RowsFixture f;
        f.breakTable();
        ComputationRowsRepository& r = f.repository();
        const ComputationRow row = makeRow("a", "p1", 1);
        try {
            // A name that matches no branch calls nothing and ends in QFAIL, so a misspelt data
            // row cannot pass unnoticed.
            if (operation == "loadByProject")
                r.loadByProject("p1");
            else if (operation == "nextOrderNumber")
                r.nextOrderNumber("p1");
            else if (operation == "insert")
                r.insert(row);
            else if (operation == "update")
                r.update(row);
            else if (operation == "softDelete")
                r.softDelete("a");
            else if (operation == "batchUpdate")
                r.batchUpdate({row});
            else if (operation == "syncRows")
                r.syncRows({row}, "p1");
            else if (operation == "batchSoftDelete")
                r.batchSoftDelete({"a"});
            QFAIL("no failure");
        } catch (const StorageException& e) {
            // Compares the complete text, so the wrapped cause is checked along with the
            // operation's message.
            QCOMPARE(e.toString(), noTableError(message));
        }
        // The operations that open a savepoint must close it even when their first statement
        // fails.
        QVERIFY(!f.db().inTransaction());
    }

    void unopenableDatabaseIsAStorageFailure()
    {
        QTemporaryDir dir;
        FakeClock clock;
        // The folders in this path do not exist, so SQLite cannot create the file.
        const QString path = dir.filePath("missing/folder/pavanel.db");
        AppDatabase database([path] { return path; }, clock);
        // Building the database and the repository stands outside the try block: opening waits
        // until the first use, and the failure is expected from the load.
        SqliteComputationRowsRepository repository(database, clock);
        try {
            repository.loadByProject("p1");
            QFAIL("no failure");
        } catch (const StorageException& e) {
            // Two layers are visible here: the load's own message outside, the failed
            // initialisation as its cause. Code 14 is SQLite's "cannot open" result.
            QCOMPARE(e.message(), QStringLiteral("Failed to load computation rows"));
            QVERIFY(e.cause()->startsWith("AppException: Failed to initialize database ("));
            QVERIFY(e.cause()->contains("(code 14)"));
        }
    }

    void unreadableRowFailsTheLoad()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        // SQLite keeps the text 'two' in a numeric column because it cannot be converted, which
        // yields a row that the reader cannot turn into a number.
        f.db().exec("UPDATE computation_rows SET multiplier = 'two' WHERE row_id = 'a'");
        try {
            // One unreadable row fails the whole load instead of being left out, and the cause
            // names the column.
            f.repository().loadByProject("p1");
            QFAIL("no failure");
        } catch (const StorageException& e) {
            QCOMPARE(e.message(), QStringLiteral("Failed to load computation rows"));
            QVERIFY(e.cause()->contains("multiplier"));
        }
    }

    // The gateway -------------------------------------------------------

    void addRowStoresANewRowForTheOpenProject()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 4));
        f.store(makeRow("gone", "p1", 9), true, "2026-01-01T00:00:00.000");
        // The gateway takes the project from here, not from a parameter, so it has to be set
        // before addRow.
        f.project().update("p1");
        ComputationRowsUseCases gateway(f.container);
        const ComputationRow added = gateway.addRow(
            {.basic = {.category = CategoryType::demolition,
                       .description = "Dépose",
                       .unitPrice = 12,
                       .customNote = "note",
                       .length = 2,
                       .categoryLocked = true,
                       .unit = UnitType::ml}});
        // The id must be a random UUID in lower case without braces: the fixed 4 marks the
        // version, and one of 8, 9, a or b the variant.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(added.id).hasMatch());
        // Starts from a default row and sets just what was passed in, so the comparisons also
        // prove that the other fields keep their defaults.
        ComputationRow expected;
        expected.id = added.id;
        expected.projectId = "p1";
        // The live row has 4 and the deleted one 9, so the new row gets 5.
        expected.orderNumber = 5;
        expected.description = "Dépose";
        expected.category = CategoryType::demolition;
        expected.unitPrice = 12;
        expected.customNote = "note";
        expected.length = 2;
        expected.categoryLocked = true;
        // The unit given among the basic fields ends up in rowUnitType.
        expected.rowUnitType = UnitType::ml;
        QCOMPARE(added, expected);
        QCOMPARE(f.storedRow(added.id), expected);

        // The open project is read at each call.
        f.project().update("p2");
        // The same gateway object serves the new project, and an add with no fields at all is
        // accepted.
        QCOMPARE(gateway.addRow({}).projectId, QStringLiteral("p2"));
        QCOMPARE(f.liveIds("p2").size(), 1);
    }

    void addRowWritesExtrasInASecondStatement_data()
    {
        // The updates column says how many UPDATE statements must follow the insert: 0 when the
        // basic fields suffice, 1 when an extra field is set.
        QTest::addColumn<NewRowFields>("fields");
        QTest::addColumn<int>("updates");
        const BasicRowFields basic{.description = "Enduit", .unitPrice = 9.5};
        QTest::newRow("description and price") << NewRowFields{.basic = basic} << 0;
        QTest::newRow("section") << NewRowFields{.basic = basic, .sectionName = "masonry"} << 1;
        QTest::newRow("labour 10") << NewRowFields{.basic = basic, .laborPercent = 10} << 1;
        // A negative share counts as not given: it is stored as 0 and causes no second statement,
        // whereas 10 causes one.
        QTest::newRow("negative labour dropped") << NewRowFields{.basic = basic, .laborPercent = -10} << 0;
        QTest::newRow("overhead") << NewRowFields{.basic = basic, .overheadPercent = 0.5} << 1;
        QTest::newRow("rental") << NewRowFields{.basic = basic, .rentalType = RentalType::cold} << 1;
        QTest::newRow("safety") << NewRowFields{.basic = basic, .isSafety = true} << 1;
        QTest::newRow("article") << NewRowFields{.basic = basic, .priceListItemId = "art"} << 1;
    }
    void addRowWritesExtrasInASecondStatement()
    {
        QFETCH(NewRowFields, fields);
        QFETCH(int, updates);
        RowsFixture f;
        f.project().update("p1");
        sql::Database& db = f.db();
        StatementLog log(db);
        const ComputationRow added = ComputationRowsUseCases(f.container).addRow(fields);

        QCOMPARE(log.starting("INSERT").size(), 1);
        QCOMPARE(log.starting("UPDATE").size(), updates);
        // The update needs the row to exist already, so it must come later in the log.
        if (updates)
            QVERIFY(log.statements().indexOf(log.starting("UPDATE").first())
                    > log.statements().indexOf(log.starting("INSERT").first()));
        // With the total fixed at one or two, there is no room for a separate read of the number,
        // nor for a savepoint around the two writes.
        QCOMPARE(log.statements().size(), 1 + updates); // the insert reads the order number itself

        const ComputationRow stored = f.storedRow(added.id);
        // The answer must already include the extras written by the second statement, not just
        // what the insert stored.
        QCOMPARE(stored, added);
        QCOMPARE(stored.sectionName, fields.sectionName);
        QCOMPARE(stored.laborPercent, std::max(0.0, fields.laborPercent));
        QCOMPARE(stored.overheadPercent, fields.overheadPercent);
        QCOMPARE(stored.rentalType, fields.rentalType);
        QCOMPARE(stored.isSafety, fields.isSafety);
        QCOMPARE(stored.priceListItemId, fields.priceListItemId);
        QCOMPARE(db.queryValue("SELECT COUNT(*) FROM computation_rows"), sql::Value(1));
    }

    void addRowFailsBeforeInsertingWithoutAnOrderNumber()
    {
        RowsFixture f;
        f.project().update("p1");
        f.breakTable();
        // Started after the table is broken, so the log shows just what the add tried to run.
        StatementLog log(f.db());
        try {
            ComputationRowsUseCases(f.container).addRow({});
            QFAIL("no failure");
        } catch (const StorageException& e) {
            QCOMPARE(e.message(), QStringLiteral("Failed to get next order number"));
        }
        QCOMPARE(log.starting("INSERT"), QStringList());
    }

    void deleteRowsSoftDeletesInListOrder()
    {
        RowsFixture f;
        for (int i = 1; i <= 4; ++i)
            f.store(makeRow(QStringLiteral("r%1").arg(i), "p1", i));
        TickingClock ticking(QDateTime(QDate(2026, 3, 5), QTime(11, 0)));
        // The container's repository is replaced before the gateway is built, so the gateway finds
        // the ticking one whether it looks it up at once or at each call.
        f.container.set<ComputationRowsRepository>(
            std::make_unique<SqliteComputationRowsRepository>(f.container.get<AppDatabase>(), ticking));
        ComputationRowsUseCases gateway(f.container);
        gateway.deleteRows({makeRow("r3", "p1", 3), makeRow("r1", "p1", 1)});
        QCOMPARE(f.liveIds("p1"), (QStringList{"r2", "r4"}));
        // The stamps are fixed-width text with the largest unit first, so comparing them as
        // strings compares the times. r3 is earlier because it comes first in the list, despite
        // its higher order number.
        QVERIFY(*f.stored("r3").value("deleted_at").text() < *f.stored("r1").value("deleted_at").text());
        // Deleting by ids and by a single id must reach the same soft delete as deleting by rows.
        gateway.deleteRowIds({"r4"});
        gateway.deleteRow("r2");
        QCOMPARE(f.liveIds("p1"), QStringList());
    }

    void persistOrderRenumbersAndWritesEveryColumn()
    {
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        f.store(makeRow("b", "p1", 2));
        f.store(makeRow("c", "p1", 3));
        // The number 70 is a decoy: the position in the list decides, and b must end up with 2.
        // The changed description shows that the write covers more than the order.
        ComputationRow b = makeRow("b", "p1", 70);
        b.description = "moved";
        StatementLog log(f.db());
        RowOrderer(f.container).persistOrder({makeRow("c", "p1", 3), b, makeRow("a", "p1", 1)});
        const QStringList statements = log.statements();
        // One savepoint, three updates and one release make five, so the renumbering succeeds or
        // fails as a whole.
        QCOMPARE(statements.size(), 5);
        QVERIFY(statements.first().startsWith("SAVEPOINT"));
        QCOMPARE(log.starting("UPDATE").size(), 3);
        QVERIFY(statements.last().startsWith("RELEASE"));
        QCOMPARE(f.liveIds("p1"), (QStringList{"c", "b", "a"}));
        QCOMPARE(f.storedRow("b").orderNumber, 2);
        QCOMPARE(f.storedRow("b").description, QStringLiteral("moved"));

        const QList<ComputationRow> copies =
            f.container.get<BatchUpdateComputationRows>().call({makeRow("a", "p1", 9), makeRow("c", "p1", 9)});
        // Both rows came in with 9, and the returned copies carry 1 and 2 from their positions.
        QCOMPARE(orderNumbersOf(copies), (QList<int>{1, 2}));
    }

    // A new order is written by where the load found each row; a row that
    // has since moved in the table (or whose place another row took) must
    // still get its number, and no other row may.
    void newOrderFollowsRowsThatMoved_data()
    {
        // SQL run between the load and the write of the new order. The scripts count on a, b and c
        // having rowids 1, 2 and 3 from the order in which they were stored.
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing moved") << QString();
        QTest::newRow("every row moved") << QStringLiteral("UPDATE computation_rows SET rowid = rowid + 100");
        // Rowids are unique, so the swap parks a at 50 while c moves to 1, then puts a at 3. Both
        // places remain occupied, but by the wrong rows.
        QTest::newRow("two rows swapped places")
            << QStringLiteral("UPDATE computation_rows SET rowid = 50 WHERE row_id = 'a';"
                              "UPDATE computation_rows SET rowid = 1 WHERE row_id = 'c';"
                              "UPDATE computation_rows SET rowid = 3 WHERE row_id = 'a'");
        // The row b goes to 60 and x moves into its old place 2. A write that trusted the place
        // alone would give b's number to x.
        QTest::newRow("another project's row took a place")
            << QStringLiteral("UPDATE computation_rows SET rowid = 60 WHERE row_id = 'b';"
                              "UPDATE computation_rows SET rowid = 2 WHERE row_id = 'x'");
        // The row a keeps its id but gets a new rowid, so its remembered place 1 is empty when the
        // order is written.
        QTest::newRow("a row deleted and stored again")
            << QStringLiteral("DELETE FROM computation_rows WHERE row_id = 'a';"
                              "INSERT INTO computation_rows (row_id, project_id, order_number) "
                              "VALUES ('a', 'p1', 1)");
    }
    void newOrderFollowsRowsThatMoved()
    {
        QFETCH(QString, change);
        RowsFixture f;
        f.store(makeRow("a", "p1", 1));
        f.store(makeRow("b", "p1", 2));
        f.store(makeRow("c", "p1", 3));
        f.store(makeRow("x", "p2", 7));
        // Sets x well apart from the places of p1, so it gets into one of them only where a script
        // moves it there.
        f.db().exec(QStringLiteral("UPDATE computation_rows SET rowid = 40 WHERE row_id = 'x'"));
        // The load has to come before the change, because it is what records the places that the
        // change then makes out of date.
        const QList<ComputationRow> loaded = f.repository().loadByProject("p1");
        QCOMPARE(loaded.size(), 3);
        if (!change.isEmpty())
            f.db().execScript(change);

        // Puts the loaded a, b, c in the order c, a, b, so the numbers to write are 1, 2 and 3 in
        // that sequence and all three rows change.
        f.repository().storeOrderChanges(renumberedOrder(
            {makeRowRef(loaded.at(2)), makeRowRef(loaded.at(0)), makeRowRef(loaded.at(1))}));
        QCOMPARE(f.liveIds("p1"), (QStringList{"c", "a", "b"}));
        QCOMPARE(f.storedRow("c").orderNumber, 1);
        QCOMPARE(f.storedRow("a").orderNumber, 2);
        QCOMPARE(f.storedRow("b").orderNumber, 3);
        // The 7 of the other project's row must survive, also in the case where x sits at the
        // place b was loaded from.
        QCOMPARE(f.storedRow("x").orderNumber, 7);
    }

    // The ids the load kept are compared with the rows' own: a row stored
    // after the load, or one whose id is not plain ASCII, gets its own
    // number and gives it to no other row.
    void newOrderWritesRowsTheLoadDidNotSee()
    {
        RowsFixture f;
        // The id holds two characters outside ASCII, which take more bytes in UTF-8 than they have
        // characters, so a comparison by the wrong length or encoding would miss it.
        const QString accented = QStringLiteral("\u00e9tage-\u0130");
        f.store(makeRow("a", "p1", 1));
        f.store(makeRow(accented, "p1", 2));
        f.store(makeRow("x", "p2", 7));
        const QList<ComputationRow> loaded = f.repository().loadByProject("p1");
        QCOMPARE(loaded.size(), 2);
        // This row is stored after the load, so the repository has no remembered place for it and
        // must find it by its id.
        const ComputationRow later = makeRow("d", "p1", 3);
        f.store(later);

        // The unseen row goes first and the loaded pair is reversed, so the numbers become 1 for
        // d, 2 for the accented id and 3 for a.
        f.repository().storeOrderChanges(renumberedOrder(
            {makeRowRef(later), makeRowRef(loaded.at(1)), makeRowRef(loaded.at(0))}));
        QCOMPARE(f.liveIds("p1"), (QStringList{"d", accented, "a"}));
        QCOMPARE(f.storedRow("d").orderNumber, 1);
        QCOMPARE(f.storedRow(accented).orderNumber, 2);
        QCOMPARE(f.storedRow("a").orderNumber, 3);
        QCOMPARE(f.storedRow("x").orderNumber, 7);
    }
};

// Supplies a main with a QCoreApplication, so the tests need no display. The moc include after it
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRowsRepository)
#include "tst_rows_repository.moc"
