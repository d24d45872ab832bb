// Undo, redo and new orders write only the rows that differ from the ones
// shown. Each history below runs twice, on two databases: once through the
// store as it is, once through a repository that rewrites everything (the
// full sync and the full order write); after every step both tables and
// both holders must be the same, field for field.

#include "rows_test_fixture.h"

#include "store/rows/computation_rows_notifier.h"

#include <QtTest>

#include <algorithm>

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

    explicit Side(bool rewriteEverything)
    {
        if (rewriteEverything) {
            // Implements only the full writes: the delta writes fall back to them.
            f.container.set<ComputationRowsRepository>(
                std::make_unique<HookedRepository>(f.container.get<AppDatabase>(), *f.clock));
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

    void run(const QString& step)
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
            n->sortByDescription();
        } else if (verb == "sortTotal") {
            n->sortByTotal();
        } else if (verb == "group") {
            n->autoGroupBySection(arg != "noSnapshot");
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
    void sameTableAsTheFullRewrite_data()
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
    void sameTableAsTheFullRewrite()
    {
        QFETCH(QStringList, steps);
        Side changes(false);
        Side everything(true);
        QCOMPARE(changes.table(), everything.table());
        bool broken = false;
        for (const QString& step : steps) {
            changes.run(step);
            everything.run(step);
            QCOMPARE(changes.n->state().error, everything.n->state().error);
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
