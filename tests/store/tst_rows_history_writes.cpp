// Undo, redo and new orders write only the rows that differ from the ones
// shown. Each history below runs twice, on two databases: once through the
// store as it is, once through a repository that rewrites everything (the
// full sync and the full order write); after every step both tables and
// both holders must be the same, field for field.

#include "rows_test_fixture.h"

#include "core/errors.h"
#include "store/rows/computation_rows_notifier.h"

#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace qd;
using namespace qd::test;

namespace {

// A holder on its own database with five rows a..e (one of them executed,
// all with every field set), and names for the rows added later.
struct Side {
    RowsFixture f;
    ComputationRowsNotifier* n = nullptr;
    QHash<QString, QString> idOf;   // name -> row id
    QHash<QString, QString> nameOf; // row id -> name
    int added = 0;

    explicit Side(bool rewriteEverything, bool writesAside = false, bool ordersAside = false)
    {
        if (rewriteEverything) {
            // Implements only the full writes: the delta writes fall back to them.
            f.container.set<ComputationRowsRepository>(
                std::make_unique<HookedRepository>(f.container.get<AppDatabase>(), *f.clock));
        } else if (writesAside) {
            // Every order write, however small, goes to the worker.
            dynamic_cast<SqliteComputationRowsRepository&>(f.repository()).setWriteAsideFromRows(1);
        }
        const QStringList names{"a", "b", "c", "d", "e"};
        for (qsizetype i = 0; i < names.size(); ++i) {
            ComputationRow row = richRow(names[i], "p1", int(i + 1));
            row.isAccounting = i == 1;
            row.salId.reset();
            row.sectionName = i % 2 ? QStringLiteral("masonry") : QStringLiteral("demolition");
            row.description = QStringLiteral("Row %1").arg(names[i]);
            row.unitPrice = 10 + (5 - i);
            f.store(row);
            name(names[i], names[i]);
        }
        // A row deleted long ago, never to come back.
        f.store(makeRow("gone", "p1", 9), true, QStringLiteral("2026-01-01T08:00:00.000"));
        name("gone", "gone");
        f.project().update(QStringLiteral("p1"));
        n = &f.container.get<ComputationRowsNotifier>();
        if (ordersAside)
            n->setOrderAsideFromRows(1); // every new order worked out on the worker
        QCoreApplication::processEvents();
    }

    void name(const QString& name, const QString& id)
    {
        idOf.insert(name, id);
        nameOf.insert(id, name);
    }

    ComputationRow shown(const QString& name) const
    {
        for (const ComputationRow& row : n->state().rows) {
            if (row.id == idOf.value(name))
                return row;
        }
        return {};
    }

    // Steps joined by "&" run one right after the other, while a write
    // handed to the worker by the first may still be going on.
    void run(const QString& step)
    {
        for (const QString& part : step.split('&'))
            runOne(part);
    }

    // Lets a write on the worker end and its outcome be published.
    void settle()
    {
        QTRY_VERIFY(!n->writing());
    }

    // A new order lets its store failure reach the caller, which shows it
    // as the grid does.
    void order(const std::function<void()>& sort)
    {
        try {
            sort();
        } catch (const std::exception& e) {
            n->refreshUndoFlags(n->state().copyWith({.error = errorText(e)}));
        }
    }

    void runOne(const QString& step)
    {
        const QString verb = step.section(':', 0, 0);
        const QString arg = step.section(':', 1);
        if (verb == "edit") {
            ComputationRow row = shown(arg);
            row.description += QStringLiteral(" *");
            row.unitPrice += 1;
            row.measureLines.append(MeasureLine{.count = 2, .length = 1.5});
            n->updateRow(row);
        } else if (verb == "section") {
            n->updateRow(shown(arg).copyWith({.sectionName = QStringLiteral("painting")}));
        } else if (verb == "add") {
            const qsizetype before = n->state().rows.size();
            n->addRow({.basic = {.description = QStringLiteral("New")},
                       .sectionName = QStringLiteral("masonry")});
            if (n->state().rows.size() > before)
                name(QStringLiteral("n%1").arg(++added), n->state().rows.last().id);
        } else if (verb == "delete") {
            n->deleteRow(idOf.value(arg));
        } else if (verb == "deleteRows") {
            QStringList ids;
            for (const QString& name : arg.split(','))
                ids << idOf.value(name);
            n->deleteRows(ids);
        } else if (verb == "reverse") {
            QList<ComputationRow> rows = n->state().rows;
            std::reverse(rows.begin(), rows.end());
            n->setRows(renumberRows(rows));
        } else if (verb == "sortDescription") {
            order([this] { n->sortByDescription(); });
        } else if (verb == "sortTotal") {
            order([this] { n->sortByTotal(); });
        } else if (verb == "group") {
            order([&] { n->autoGroupBySection(arg != "noSnapshot"); });
        } else if (verb == "clear") {
            n->clearEstimateRows();
        } else if (verb == "undo") {
            n->undo();
        } else if (verb == "redo") {
            n->redo();
        } else if (verb == "wait") {
            f.clock->advanceSecs(3);
        } else if (verb == "break") {
            f.breakTable();
        } else if (verb == "repair") {
            f.repairTable();
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }

    // Every row of the table, live or deleted, with the names for the ids.
    QList<sql::Row> table()
    {
        QList<sql::Row> rows;
        for (sql::Row row : f.db().query(QStringLiteral("SELECT * FROM computation_rows"))) {
            row.insert(QStringLiteral("row_id"), nameOf.value(*row.value("row_id").text(), "?"));
            rows << row;
        }
        std::sort(rows.begin(), rows.end(), [](const sql::Row& a, const sql::Row& b) {
            return *a.value("row_id").text() < *b.value("row_id").text();
        });
        return rows;
    }

    QList<ComputationRow> rows() const
    {
        QList<ComputationRow> rows = n->state().rows;
        for (ComputationRow& row : rows)
            row.id = nameOf.value(row.id, "?");
        return rows;
    }
};

} // namespace

class TestRowsHistoryWrites : public QObject {
    Q_OBJECT

private slots:
    void sameTableAsTheFullRewrite_data() { historyCases(); }
    void sameTableAsTheFullRewrite() { compareWithTheFullRewrite(false); }

    // The same histories with every order write on the worker: the holder,
    // the table and the errors end the same, also when the next step comes
    // before that write has ended, and when it fails.
    void writesOnTheWorkerEndTheSame_data()
    {
        historyCases();
        QTest::newRow("edit right after a sort") << QStringList{"sortDescription&edit:a", "undo", "undo", "redo"};
        QTest::newRow("delete right after a grouping")
            << QStringList{"sortTotal", "group&delete:c", "undo&undo", "redo&redo"};
        QTest::newRow("undo and redo of sorts in a row")
            << QStringList{"sortDescription&sortTotal&group", "undo&undo&undo", "redo&redo", "undo&edit:b"};
        QTest::newRow("add and bulk delete right after undoing a sort")
            << QStringList{"sortTotal", "undo&add", "sortDescription&deleteRows:a,b", "undo", "undo"};
        QTest::newRow("failed sort, then a sort that writes everything")
            << QStringList{"edit:b", "break", "sortDescription", "repair", "sortTotal", "undo", "redo"};
        QTest::newRow("failed undo of a sort")
            << QStringList{"sortTotal", "break", "undo", "repair", "redo", "undo"};
        QTest::newRow("failed grouping, edit before it is told")
            << QStringList{"sortDescription", "break", "group&edit:c", "repair", "undo", "redo"};
    }
    void writesOnTheWorkerEndTheSame() { compareWithTheFullRewrite(true); }

    // The same again with every new order also worked out on the worker and
    // shown when it is ready: whatever comes before that (an edit of a row
    // as it was shown, an add, a delete, another order, an undo) comes after
    // it, as after a sort done at once.
    void ordersOnTheWorkerEndTheSame_data()
    {
        writesOnTheWorkerEndTheSame_data();
        QTest::newRow("add, delete and clear right after an order")
            << QStringList{"sortDescription&add", "group&delete:a", "sortTotal&clear", "undo", "undo", "undo"};
        QTest::newRow("a section edit right after a sort, then the grouping")
            << QStringList{"sortDescription&section:c&group:noSnapshot", "undo", "redo"};
    }
    void ordersOnTheWorkerEndTheSame() { compareWithTheFullRewrite(true, true); }

    // A write still going on on the worker when the connection closes or
    // the application's objects go is finished first: nothing is lost.
    void closingWaitsForTheWriteOnTheWorker_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("connection closed") << "close";
        QTest::newRow("container destroyed") << "destroy";
    }
    void closingWaitsForTheWriteOnTheWorker()
    {
        QFETCH(QString, ending);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pavanel.db"));
        QStringList shown;
        {
            auto f = std::make_unique<AppContainer>();
            f->set<Clock>(std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 1), QTime(9, 0))));
            f->set<AppDatabase>(std::make_unique<AppDatabase>([path] { return path; }, f->get<Clock>()));
            registerRowsStore(*f);
            auto& repository = dynamic_cast<SqliteComputationRowsRepository&>(f->get<ComputationRowsRepository>());
            repository.setWriteAsideFromRows(1);
            // Shown by section, described in the reverse order: each order
            // below renumbers most rows.
            QList<ComputationRow> rows;
            for (int i = 0; i < 300; ++i) {
                rows << makeRow(QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')), "p1", i + 1,
                                i % 2 ? QStringLiteral("masonry") : QStringLiteral("demolition"));
                rows.last().description = QStringLiteral("Row %1").arg(299 - i, 3, 10, QLatin1Char('0'));
            }
            repository.syncRows(rows, "p1");
            f->get<CurrentProjectIdProvider>().update(QStringLiteral("p1"));
            auto& n = f->get<ComputationRowsNotifier>();
            QCoreApplication::processEvents();
            QCOMPARE(n.state().rows.size(), 300);
            n.sortByDescription();
            n.autoGroupBySection();
            QVERIFY(n.writing());
            shown = idsOf(n.state().rows);
            if (ending == "close")
                f->get<AppDatabase>().database().close();
            else
                f.reset();
        }
        const auto db = sql::Database::open(path);
        QStringList stored;
        for (const sql::Row& r : db->query(QStringLiteral("SELECT row_id FROM computation_rows WHERE project_id = ? "
                                                          "AND is_deleted = 0 ORDER BY order_number"),
                                           {QStringLiteral("p1")}))
            stored << *r.value("row_id").text();
        QCOMPARE(stored, shown);
    }

    // A worker's own connection (an import, a project file read or saved)
    // opened right after a new order reads that order, never the old one.
    void secondConnectionReadsTheNewOrder()
    {
        Side side(false, true);
        side.run("reverse");
        side.run("sortDescription");
        QVERIFY(side.n->writing());
        const std::optional<QString> file = side.f.container.get<AppDatabase>().sharedFilePath();
        QVERIFY(file);
        const auto other = sql::Database::open(*file);
        QStringList stored;
        for (const sql::Row& r : other->query(QStringLiteral("SELECT row_id FROM computation_rows WHERE project_id = "
                                                             "'p1' AND is_deleted = 0 ORDER BY order_number")))
            stored << *r.value("row_id").text();
        QCOMPARE(stored, idsOf(side.n->state().rows));
    }

private:
    static void historyCases()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("edit") << QStringList{"edit:c", "undo", "redo", "undo", "redo"};
        QTest::newRow("edit burst") << QStringList{"edit:c", "edit:c", "wait", "edit:c", "undo",
                                                   "undo", "redo", "redo"};
        QTest::newRow("add") << QStringList{"add", "edit:n1", "undo", "undo", "redo", "redo"};
        QTest::newRow("delete") << QStringList{"delete:d", "undo", "redo", "undo"};
        QTest::newRow("bulk delete") << QStringList{"deleteRows:a,c", "undo", "redo", "undo"};
        QTest::newRow("reorder") << QStringList{"reverse", "edit:a", "undo", "undo", "redo", "redo"};
        QTest::newRow("sorts") << QStringList{"sortDescription", "sortTotal", "group", "undo",
                                              "undo", "redo", "undo", "undo", "redo"};
        QTest::newRow("regroup after an edit")
            << QStringList{"section:a", "group:noSnapshot", "undo", "redo"};
        QTest::newRow("revived row") << QStringList{"delete:c", "edit:b", "add", "undo", "undo",
                                                    "undo", "redo", "redo", "redo", "undo"};
        QTest::newRow("clear estimate") << QStringList{"clear", "undo", "redo", "undo"};
        QTest::newRow("mixed") << QStringList{"add", "edit:a", "delete:e", "sortTotal", "add",
                                              "reverse", "undo", "undo", "undo", "edit:n1", "undo",
                                              "redo", "undo", "undo", "undo", "redo", "redo"};
        QTest::newRow("after a failed write")
            << QStringList{"edit:b", "break", "edit:c", "add", "repair", "undo", "undo", "redo"};
        QTest::newRow("after a failed write, a row left as it was")
            << QStringList{"edit:b", "break", "edit:c", "repair", "edit:d", "undo", "redo"};
        QTest::newRow("after a failed order write")
            << QStringList{"edit:b", "break", "reverse", "repair", "sortTotal", "undo", "undo",
                           "redo"};
    }
    static void compareWithTheFullRewrite(bool writesAside, bool ordersAside = false)
    {
        QFETCH(QStringList, steps);
        Side changes(false, writesAside, ordersAside);
        Side everything(true);
        QCOMPARE(changes.table(), everything.table());
        bool broken = false;
        for (const QString& step : steps) {
            changes.run(step);
            everything.run(step);
            // A new order worked out on the worker is shown once it is ready.
            if (!ordersAside)
                QCOMPARE(changes.rows(), everything.rows());
            changes.settle();
            QCOMPARE(changes.n->state().error.value_or("none"), everything.n->state().error.value_or("none"));
            QCOMPARE(changes.rows(), everything.rows());
            broken = (broken || step == "break") && step != "repair";
            if (!broken)
                QCOMPARE(changes.table(), everything.table());
        }
        // The table holds what the holder shows.
        const auto byNumber = [](QList<ComputationRow> rows) {
            std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
                return std::pair(a.orderNumber, a.id) < std::pair(b.orderNumber, b.id);
            });
            return rows;
        };
        const QList<ComputationRow> shown = byNumber(changes.rows());
        changes.n->loadRows();
        QCOMPARE(byNumber(changes.rows()), shown);
    }

private slots:
    // An undo of one edit writes that one row; after a failed write it
    // writes every row again.
    void undoWritesOnlyTheRowsThatDiffer()
    {
        Side side(false);
        side.run("edit:c");
        StatementLog log(side.f.db());
        side.run("undo");
        QCOMPARE(log.starting("UPDATE").size(), 1);
        QVERIFY(log.starting("UPDATE").first().contains("row_id"));
        QCOMPARE(log.starting("INSERT").size(), 0);
        log.clear();
        side.run("redo");
        QCOMPARE(log.starting("UPDATE").size(), 1);

        side.run("edit:d");
        side.f.breakTable();
        side.run("edit:a");
        QVERIFY(side.n->state().error);
        side.f.repairTable();
        log.clear();
        side.run("undo");
        QVERIFY(!side.n->state().error);
        QCOMPARE(log.starting("UPDATE").size(), side.n->state().rows.size());
    }

    // A new order rewrites the order numbers that changed, in one
    // transaction, and nothing else.
    void newOrderWritesOnlyChangedNumbers()
    {
        Side side(false);
        side.run("reverse");
        const QList<ComputationRow> before = side.n->state().rows;
        StatementLog log(side.f.db());
        side.run("sortDescription");
        int changed = 0;
        for (const ComputationRow& row : side.n->state().rows) {
            const auto was = std::find_if(before.cbegin(), before.cend(),
                                          [&](const ComputationRow& r) { return r.id == row.id; });
            changed += was->orderNumber != row.orderNumber;
        }
        QVERIFY(changed > 0);
        const QStringList updates = log.starting("UPDATE");
        QCOMPARE(updates.size(), changed);
        for (const QString& update : updates)
            QVERIFY(update.startsWith("UPDATE computation_rows SET order_number = "));
        QCOMPARE(log.starting("SAVEPOINT").size(), 1);
        QCOMPARE(log.starting("RELEASE").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestRowsHistoryWrites)
#include "tst_rows_history_writes.moc"
