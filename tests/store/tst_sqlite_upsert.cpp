// The SQL layer's upsert: what it writes, what its condition keeps, and the
// names it refuses.

#include "store/sqlite/database.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qd::sql;

namespace {

// Each test makes its own Table, so no rows carry over from one test to the next. The member order
// matters: tmp must exist before db opens a file in it, and db is destroyed first, which closes
// the file before the folder is removed.
struct Table {
    QTemporaryDir tmp;
    std::unique_ptr<Database> db = Database::open(tmp.filePath(QStringLiteral("t.db")));

    Table()
    {
        db->execScript(QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, owner TEXT, name TEXT, deleted INTEGER DEFAULT 0)"));
    }

    // An unknown id gives an empty Row. As id is the primary key, front() is the only possible
    // match.
    Row row(const QString& id)
    {
        const auto rows = db->query(QStringLiteral("SELECT * FROM t WHERE id = ?"), {id});
        return rows.empty() ? Row() : rows.front();
    }
};

// The deleted column is left out on purpose: an insert then takes its default of 0, and an update
// has no value to write for it.
Row values(const QString& id, const QString& owner, const QString& name)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("owner"), owner}, {QStringLiteral("name"), name}};
}

} // namespace

class TestSqliteUpsert : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void insertsThenUpdatesAllButTheInsertOnlyColumns()
    {
        Table t;
        QCOMPARE(t.db->upsert("t", values("a", "me", "first"), {"id"}, {"owner"}), 1);
        // 1 differs from the column's default, so finding it after the next upsert shows that the
        // row was updated in place and not deleted and inserted again.
        t.db->exec(QStringLiteral("UPDATE t SET deleted = 1"));
        QCOMPARE(t.db->upsert("t", values("a", "someone", "second"), {"id"}, {"owner"}), 1);
        const Row a = t.row("a");
        QCOMPARE(a.value("owner"), Value(QStringLiteral("me")));
        QCOMPARE(a.value("name"), Value(QStringLiteral("second")));
        // A column the map does not carry keeps its value.
        QCOMPARE(a.value("deleted"), Value(1));
    }

    void conditionKeepsTheStoredRow()
    {
        Table t;
        t.db->upsert("t", values("a", "me", "first"), {"id"}, {"owner"});
        // The condition is tested against the stored row. Its owner is "me", so "owner = 'other'"
        // fails and 0 rows change; tested against the incoming values, which do carry "other", it
        // would have passed.
        QCOMPARE(t.db->upsert("t", values("a", "other", "taken"), {"id"}, {"owner"}, "owner = ?", {"other"}), 0);
        QCOMPARE(t.row("a").value("name"), Value(QStringLiteral("first")));
        QCOMPARE(t.db->upsert("t", values("a", "me", "mine"), {"id"}, {"owner"}, "owner = ?", {"me"}), 1);
        QCOMPARE(t.row("a").value("name"), Value(QStringLiteral("mine")));
    }

    void refusesNamesThatAreNotPlainIdentifiers_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("key");
        // Each data row spoils one name and keeps the other two plain, so a failure points to the
        // argument that got through.
        QTest::newRow("table") << "t; DROP TABLE t" << "name" << "id";
        QTest::newRow("column") << "t" << "name = 'x', owner" << "id";
        QTest::newRow("key") << "t" << "name" << "id) DO NOTHING; --";
    }
    void refusesNamesThatAreNotPlainIdentifiers()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, key);
        Table t;
        t.db->upsert("t", values("a", "me", "first"), {"id"});
        const Row row{{QStringLiteral("id"), QStringLiteral("a")}, {column, QStringLiteral("evil")}};
        QVERIFY_THROWS_EXCEPTION(SqliteError, t.db->upsert(table, row, {key}));
        // Comparing the whole row also shows that the table still exists and that deleted kept its
        // default.
        QCOMPARE(t.row("a"), (Row{{"id", QStringLiteral("a")}, {"owner", QStringLiteral("me")},
                                  {"name", QStringLiteral("first")}, {"deleted", 0}}));
    }
};

QTEST_GUILESS_MAIN(TestSqliteUpsert)
#include "tst_sqlite_upsert.moc"
