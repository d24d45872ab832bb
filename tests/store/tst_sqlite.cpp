/*
 * Exercises the SQLite wrapper in qd::sql against real database files in a temporary directory:
 * value kinds, parameter binding, error texts, kept statements, transactions, savepoints, the
 * bulk-write cache and the refusal of infinities and NaN. Tests that need nothing but a database
 * take a new file from freshDatabase(), so no table or version leaks from one to another; those
 * that open one path twice, or a damaged file, name the file themselves. Most failures are
 * provoked inside a lambda whose exception text is then compared. Scoped objects such as
 * Transaction and Savepoint are checked after their block closes, since their destructors do the
 * work being tested.
 */
#include "core/errors.h"
#include "store/sqlite/database.h"

#include <QFile>
#include <sqlite3.h>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace qd::sql;

// QTest::addColumn<Value> and QFETCH find the type through Qt's metatype system. The macro has to
// stand at global scope, outside the class and any namespace, and before the first use.
Q_DECLARE_METATYPE(qd::sql::Value)

class TestSqlite : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Number of the last file handed out by freshDatabase(); it only grows, so names do not repeat
    // within a run.
    int m_n = 0;

    // The counter is raised before use, so the files are t1.db, t2.db and so on. Each row of a
    // data-driven test calls this again and gets its own file. The caller owns the connection,
    // which goes away at the end of the test function.
    std::unique_ptr<Database> freshDatabase()
    {
        return Database::open(m_tmp.filePath(QStringLiteral("t%1.db").arg(++m_n)));
    }

    // Turns a failure into a string so that a test can compare it in one line. Only SqliteError is
    // caught; any other exception leaves the helper and fails the test. When nothing is thrown the
    // marker text comes back, which matches none of the expected messages.
    template <typename Fn>
    static QString errorOf(Fn fn)
    {
        try {
            fn();
        } catch (const SqliteError& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("<no error>");
    }

private Q_SLOTS:
    // Qt Test runs this before the other tests and skips them if it fails. Without the directory
    // each later open would fail with a misleading error.
    void initTestCase() { QVERIFY(m_tmp.isValid()); }

    // Qt Test calls the _data slot first, then runs the slot of the same name once for each row.
    // The kind is stored as an int so that it needs no metatype of its own.
    void valuesKeepTheirKind_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<int>("kind");
        QTest::newRow("null") << Value() << int(Value::Kind::Null);
        // 1 << 40 is 1099511627776, too large for 32 bits, so a value cut to an int anywhere on
        // the way would show.
        QTest::newRow("integer") << Value(qint64(1) << 40) << int(Value::Kind::Integer);
        QTest::newRow("integer one, not 1.0") << Value(1) << int(Value::Kind::Integer);
        QTest::newRow("bool true is integer 1") << Value(true) << int(Value::Kind::Integer);
        QTest::newRow("real") << Value(12.5) << int(Value::Kind::Real);
        QTest::newRow("whole real stays real") << Value(2.0) << int(Value::Kind::Real);
        QTest::newRow("numeric text stays text") << Value("1") << int(Value::Kind::Text);
        QTest::newRow("empty text is not null") << Value(QString()) << int(Value::Kind::Text);
        QTest::newRow("accents") << Value("Évacuation PVC Ø100 — Point d'eau")
                                 << int(Value::Kind::Text);
        // The length is given because the constructor would otherwise stop at the leading zero
        // byte and produce an empty array.
        QTest::newRow("blob with zero bytes") << Value(QByteArray("\0\x01\xff", 3))
                                              << int(Value::Kind::Blob);
        QTest::newRow("empty blob is not null") << Value(QByteArray()) << int(Value::Kind::Blob);
        QTest::newRow("absent optional is null") << Value(std::optional<double>()) << int(Value::Kind::Null);
    }
    void valuesKeepTheirKind()
    {
        QFETCH(Value, value);
        QFETCH(int, kind);
        QCOMPARE(int(value.kind()), kind);
        auto db = freshDatabase();
        // Round trip through a bound parameter and through an untyped column.
        QCOMPARE(db->queryValue(QStringLiteral("SELECT ?"), {value}), value);
        // A column without a type has no affinity, so SQLite stores what it is given. An INTEGER
        // column would turn the text "1" into the integer 1, and 2.0 into 2, and the kinds would
        // no longer match.
        db->exec(QStringLiteral("CREATE TABLE t (v)"));
        db->exec(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {value});
        const Value back = db->queryValue(QStringLiteral("SELECT v FROM t"));
        QCOMPARE(int(back.kind()), kind);
        QCOMPARE(back, value);
    }

    void valueGettersAnswerOnlyTheirKind()
    {
        const Value one(1);
        QCOMPARE(one.integer(), std::optional<qint64>(1));
        QVERIFY(!one.real());
        QVERIFY(!one.text());
        const Value text("x");
        QVERIFY(!text.integer());
        QCOMPARE(text.text(), std::optional<QString>(QStringLiteral("x")));
        // Equality takes the kind into account, not just the number. The round-trip comparisons in
        // the other tests rely on this to tell 1 from 1.0.
        QVERIFY(Value(1) != Value(1.0));
    }

    void valuesAreBoundNeverSpliced()
    {
        auto db = freshDatabase();
        db->exec(QStringLiteral("CREATE TABLE t (name TEXT)"));
        // Pasted between quotes, this text would close the literal after x and run DROP TABLE as a
        // statement of its own. Bound, it is plain data: the table survives and the same string
        // finds the row again.
        const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
        db->insert(QStringLiteral("t"), {{QStringLiteral("name"), hostile}});
        QVERIFY(db->hasTable(QStringLiteral("t")));
        QCOMPARE(db->queryValue(QStringLiteral("SELECT name FROM t WHERE name = ?"), {hostile}),
                 Value(hostile));
    }

    void rowsAreColumnMaps()
    {
        auto db = freshDatabase();
        const auto rows = db->query(QStringLiteral("SELECT 1 AS a, 'b' AS b, NULL AS c "
                                                   "UNION ALL SELECT 2, 'c', 2.5"));
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0].value(QStringLiteral("a")), Value(1));
        QCOMPARE(rows[0].value(QStringLiteral("b")), Value("b"));
        // The column has to be present under its name even though its value is NULL. Checking the
        // value alone would not show that the key exists, because a default Value is null too.
        QVERIFY(rows[0].contains(QStringLiteral("c")));
        QVERIFY(rows[0].value(QStringLiteral("c")).isNull());
        QCOMPARE(rows[1].value(QStringLiteral("c")), Value(2.5));
        // A query without rows also gives a null Value, so a caller of queryValue() cannot tell
        // "no row" from "a row holding NULL".
        QVERIFY(db->queryValue(QStringLiteral("SELECT 1 WHERE 0")).isNull());
    }

    void errorsCarryMessageAndCode_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("syntax") << "" << "SELEC 1" << "near \"SELEC\": syntax error (code 1)";
        QTest::newRow("missing table") << "" << "SELECT * FROM nowhere"
                                       << "no such table: nowhere (code 1)";
        // A repeated TEXT primary key is reported by SQLite as a UNIQUE failure. The code expected
        // here and in the next row is the primary result code 19, not one of the extended codes
        // that tell the kinds of constraint apart.
        QTest::newRow("constraint") << "CREATE TABLE t (id TEXT PRIMARY KEY); INSERT INTO t VALUES ('a')"
                                    << "INSERT INTO t VALUES ('a')"
                                    << "UNIQUE constraint failed: t.id (code 19)";
        QTest::newRow("not null") << "CREATE TABLE t (id TEXT NOT NULL)"
                                  << "INSERT INTO t VALUES (NULL)"
                                  << "NOT NULL constraint failed: t.id (code 19)";
    }
    void errorsCarryMessageAndCode()
    {
        QFETCH(QString, setup);
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        auto db = freshDatabase();
        // The constraint row's setup holds two statements, which exec() refuses, so it goes
        // through execScript().
        if (!setup.isEmpty())
            db->execScript(setup);
        QCOMPARE(errorOf([&] { db->exec(sql); }), expected);
        // The same SQL runs a second time to check the parts separately: message() must hold the
        // bare text and code() the number, and joined they must give the same string as what().
        try {
            db->exec(sql);
        } catch (const SqliteError& e) {
            QCOMPARE(e.message() + QStringLiteral(" (code %1)").arg(e.code()), expected);
        }
    }

    void openFailuresCarryTheEngineError()
    {
        // SQLite creates a missing file but not missing directories, so this open fails with
        // SQLITE_CANTOPEN, code 14.
        QCOMPARE(errorOf([&] { Database::open(m_tmp.filePath(QStringLiteral("no/such/dir/x.db"))); }),
                 QStringLiteral("unable to open database file (code 14)"));

        const QString garbage = m_tmp.filePath(QStringLiteral("garbage.db"));
        QFile f(garbage);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The content must not be empty, since SQLite accepts a zero-length file as a new
        // database. 4096 bytes of x lack the header it looks for.
        f.write(QByteArray(4096, 'x'));
        f.close();
        // SQLite may open a file without reading it and notice the bad header only at the first
        // access. Reading the version inside the same lambda covers both moments.
        QCOMPARE(errorOf([&] { Database::open(garbage)->userVersion(); }),
                 QStringLiteral("file is not a database (code 26)"));
    }

    void misuseIsRefused()
    {
        auto db = freshDatabase();
        db->exec(QStringLiteral("CREATE TABLE t (a)"));
        // A second statement would be dropped silently by the engine.
        QVERIFY(errorOf([&] { db->exec(QStringLiteral("DELETE FROM t; DROP TABLE t")); })
                    .contains(QStringLiteral("more than one statement")));
        QVERIFY(db->hasTable(QStringLiteral("t")));
        // A trailing semicolon or comment is one statement.
        db->exec(QStringLiteral("DELETE FROM t; -- done"));
        // SQLite itself would treat the unbound second parameter as NULL and run the query, so the
        // wrapper has to compare the counts.
        QVERIFY(errorOf([&] { db->exec(QStringLiteral("SELECT ?, ?"), {1}); })
                    .contains(QStringLiteral("1 parameters given, 2 expected")));
        // Table and column names cannot be bound as parameters and have to stand in the SQL text,
        // so insert() rejects anything that is not a plain identifier, for the table here and for
        // a column below.
        QVERIFY(errorOf([&] { db->insert(QStringLiteral("t; DROP TABLE t"), {{QStringLiteral("a"), 1}}); })
                    .contains(QStringLiteral("not a plain identifier")));
        QVERIFY(errorOf([&] { db->insert(QStringLiteral("t"), {{QStringLiteral("a) VALUES (1); --"), 1}}); })
                    .contains(QStringLiteral("not a plain identifier")));
        QVERIFY(db->hasTable(QStringLiteral("t")));
        // The object outlives its connection: after close() it can still be asked isOpen(), and
        // further SQL ends in an error that says so.
        db->close();
        QVERIFY(!db->isOpen());
        QVERIFY(errorOf([&] { db->exec(QStringLiteral("SELECT 1")); }).contains(QStringLiteral("closed")));
    }

    // A kept statement comes back from the start, without the values bound
    // last time; SQL that does not prepare is not kept; closing the
    // connection drops the kept statements with it.
    void preparedStatementsAreKeptAndReset()
    {
        const QString path = m_tmp.filePath(QStringLiteral("prepared.db"));
        auto db = Database::open(path);
        db->execScript(QStringLiteral("CREATE TABLE t (a); INSERT INTO t VALUES (1); "
                                      "INSERT INTO t VALUES (2)"));
        const QString rows = QStringLiteral("SELECT a FROM t ORDER BY a");
        Statement& first = db->prepared(rows);
        QVERIFY(first.step());
        QCOMPARE(first.column(0), Value(qint64(1)));
        // Left halfway: asked again, it starts over.
        Statement& again = db->prepared(rows);
        // The same SQL text gives the same object, so asking again also rewinds whoever still
        // holds the earlier reference. Two loops over one text at the same time would disturb each
        // other.
        QCOMPARE(&again, &first);
        QVERIFY(again.step());
        QCOMPARE(again.column(0), Value(qint64(1)));

        const QString echo = QStringLiteral("SELECT ?");
        Statement& bound = db->prepared(echo);
        bound.bindAll({QStringLiteral("kept?")});
        QVERIFY(bound.step());
        QCOMPARE(bound.column(0), Value(QStringLiteral("kept?")));
        // In SQLite a reset keeps the bound values, so they have to be cleared separately. A
        // parameter with nothing bound reads as NULL, which shows that "kept?" is gone.
        Statement& unbound = db->prepared(echo);
        QVERIFY(unbound.step());
        QVERIFY(unbound.column(0).isNull());

        const QString broken = QStringLiteral("SELECT FROM nowhere");
        QVERIFY(errorOf([&] { db->prepared(broken); }).contains(QStringLiteral("syntax error")));
        // Asked twice on purpose: a failed first attempt must not leave an entry behind that the
        // second call would hand out instead of throwing.
        QVERIFY(errorOf([&] { db->prepared(broken); }).contains(QStringLiteral("syntax error")));

        // The read left open by the first statement would keep a writer out.
        db->prepared(rows).step();
        // The references taken above point to statements owned by the connection and must not be
        // used after this line.
        db->close();
        auto other = Database::open(path);
        // An exclusive lock needs every other reader gone, so it can be had only if close() really
        // ended the half-read SELECT.
        Transaction write(*other, Transaction::Mode::Exclusive);
        other->exec(QStringLiteral("INSERT INTO t VALUES (3)"));
        write.commit();
        QCOMPARE(other->queryValue(QStringLiteral("SELECT COUNT(*) FROM t")), Value(qint64(3)));
    }

    void insertConflictsAndUpdate()
    {
        auto db = freshDatabase();
        db->exec(QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, n INTEGER NOT NULL DEFAULT 0)"));
        const qint64 first = db->insert(QStringLiteral("t"), {{QStringLiteral("id"), "a"}, {QStringLiteral("n"), 1}});
        QCOMPARE(first, 1);
        QVERIFY(errorOf([&] { db->insert(QStringLiteral("t"), {{QStringLiteral("id"), "a"}}); })
                    .endsWith(QStringLiteral("(code 19)")));
        // Ignore leaves the existing row alone, so n is still 1 and not 9. Replace, below, puts a
        // new row in its place and n becomes 5.
        db->insert(QStringLiteral("t"), {{QStringLiteral("id"), "a"}, {QStringLiteral("n"), 9}}, Conflict::Ignore);
        QCOMPARE(db->queryValue(QStringLiteral("SELECT n FROM t WHERE id = 'a'")), Value(1));
        db->insert(QStringLiteral("t"), {{QStringLiteral("id"), "a"}, {QStringLiteral("n"), 5}}, Conflict::Replace);
        QCOMPARE(db->queryValue(QStringLiteral("SELECT n FROM t WHERE id = 'a'")), Value(5));
        // A column left out of the map is left out of the statement, so its default 0 applies.
        // Passing NULL for it would break the NOT NULL rule.
        db->insert(QStringLiteral("t"), {{QStringLiteral("id"), "b"}});
        QCOMPARE(db->queryValue(QStringLiteral("SELECT n FROM t WHERE id = 'b'")), Value(0));

        QCOMPARE(db->update(QStringLiteral("t"), {{QStringLiteral("n"), 7}}, QStringLiteral("id = ?"), {"b"}), 1);
        QCOMPARE(db->update(QStringLiteral("t"), {{QStringLiteral("n"), 8}}, QStringLiteral("id = ?"), {"zz"}), 0);
        // Row a holds 5 from the replace and row b holds 7 from the update, which gives 12; the
        // update for "zz" matched nothing. Both values are above 0, so the delete that follows
        // reports 2 rows.
        QCOMPARE(db->queryValue(QStringLiteral("SELECT SUM(n) FROM t")), Value(12));
        QCOMPARE(db->exec(QStringLiteral("DELETE FROM t WHERE n > ?"), {0}), 2);
    }

    void transactionRollsBackUnlessCommitted()
    {
        auto db = freshDatabase();
        db->exec(QStringLiteral("CREATE TABLE t (a INTEGER)"));
        try {
            Transaction tx(*db);
            db->exec(QStringLiteral("INSERT INTO t VALUES (1)"));
            db->exec(QStringLiteral("ALTER TABLE t ADD COLUMN b TEXT"));
            // Fails because the table does not exist. The exception skips commit(), and the
            // destructor of tx rolls back while the stack unwinds, before the catch block is
            // entered.
            db->exec(QStringLiteral("INSERT INTO nowhere VALUES (1)"));
            tx.commit();
        } catch (const SqliteError&) {
        }
        QVERIFY(!db->inTransaction());
        QCOMPARE(db->queryValue(QStringLiteral("SELECT COUNT(*) FROM t")), Value(0));
        // SQLite rolls back schema changes too: the added column b is gone and only a is left.
        QCOMPARE(db->tableInfo(QStringLiteral("t")).size(), size_t(1));

        {
            Transaction tx(*db, Transaction::Mode::Immediate);
            db->exec(QStringLiteral("INSERT INTO t VALUES (2)"));
            db->setUserVersion(7);
            QVERIFY(db->inTransaction());
            tx.commit();
        }
        QCOMPARE(db->queryValue(QStringLiteral("SELECT a FROM t")), Value(2));
        QCOMPARE(db->userVersion(), 7);
        {
            // The user version is part of the database file and follows the transaction. Without a
            // commit the 9 is undone and the committed 7 stays.
            Transaction tx(*db);
            db->setUserVersion(9);
        }
        QCOMPARE(db->userVersion(), 7);
    }

    // A bulk write's larger cache lasts as long as the write: the size the
    // connection had comes back, whether the write ends or throws, and the
    // pages held beyond it are given back.
    void bulkWriteCacheIsGivenBack_data()
    {
        QTest::addColumn<int>("ownSize"); // 0: the engine's default
        QTest::addColumn<bool>("throws");
        QTest::newRow("default size, write committed") << 0 << false;
        QTest::newRow("default size, write throws") << 0 << true;
        QTest::newRow("size of its own, in pages") << 300 << false;
        QTest::newRow("size of its own, in KiB, write throws") << -1024 << true;
    }
    void bulkWriteCacheIsGivenBack()
    {
        QFETCH(int, ownSize);
        QFETCH(bool, throws);
        auto db = freshDatabase();
        if (ownSize != 0)
            db->exec(QStringLiteral("PRAGMA cache_size = %1").arg(ownSize));
        const Value before = db->queryValue(QStringLiteral("PRAGMA cache_size"));
        // Bytes of page cache this connection holds at the moment. The setting alone would not
        // show whether memory has been given back.
        const auto cacheBytes = [&db] {
            int used = 0, highWater = 0;
            sqlite3_db_status(db->handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highWater, 0);
            return used;
        };
        db->exec(QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, body TEXT)"));
        try {
            // Declared before the transaction and the statement, so it is destroyed after them:
            // the statement is finished and the transaction has ended by the time the old cache
            // size returns.
            const BulkWriteCache cache(*db);
            QCOMPARE(db->queryValue(QStringLiteral("PRAGMA cache_size")), Value(-BulkWriteCache::kKib));
            Transaction tx(*db);
            // About 8 MB under random keys: more than any size above.
            Statement insert(*db, QStringLiteral("INSERT INTO t VALUES (randomblob(16), ?)"));
            // Parameters count from 1. The value is bound once, because reset() keeps bindings,
            // while randomblob(16) is evaluated anew at each step and gives each row its own key.
            insert.bind(1, QString(1000, QLatin1Char('x')));
            for (int i = 0; i < 4000; ++i) {
                insert.step();
                insert.reset();
            }
            // Proves that the cache really grew past 4 MiB. Otherwise the limit checked at the end
            // could hold without anything having been released.
            QVERIFY(cacheBytes() > 4 * 1024 * 1024);
            if (throws)
                db->exec(QStringLiteral("INSERT INTO nowhere VALUES (1)"));
            tx.commit();
        } catch (const SqliteError&) {
            // An error in a row that should commit is a failure and must not be swallowed here.
            QVERIFY(throws);
        }
        QCOMPARE(db->queryValue(QStringLiteral("PRAGMA cache_size")), before);
        QCOMPARE(db->queryValue(QStringLiteral("SELECT COUNT(*) FROM t")), Value(throws ? 0 : 4000));
        // SQLite's usual default is 2000 KiB, so 2200 KiB leaves a little room above the largest
        // size in the table. The number of bytes is printed if the check fails.
        QVERIFY2(cacheBytes() <= 2200 * 1024, qPrintable(QString::number(cacheBytes())));
    }

    void exclusiveTransactionLocksOutOtherConnections()
    {
        const QString path = m_tmp.filePath(QStringLiteral("exclusive.db"));
        auto db = Database::open(path);
        db->exec(QStringLiteral("CREATE TABLE t (a)"));
        auto other = Database::open(path);
        {
            // In rollback-journal mode an exclusive transaction keeps readers out as well, so even
            // a SELECT on the second connection gets SQLITE_BUSY, code 5. In WAL mode the read
            // would succeed. Once the block ends, the uncommitted transaction is rolled back and
            // the read works.
            Transaction tx(*db, Transaction::Mode::Exclusive);
            QCOMPARE(errorOf([&] { other->queryValue(QStringLiteral("SELECT COUNT(*) FROM t")); }),
                     QStringLiteral("database is locked (code 5)"));
        }
        QCOMPARE(other->queryValue(QStringLiteral("SELECT COUNT(*) FROM t")), Value(0));
    }

    void savepointIsAllOrNothingInsideATransaction()
    {
        auto db = freshDatabase();
        db->exec(QStringLiteral("CREATE TABLE t (a INTEGER PRIMARY KEY)"));
        Transaction tx(*db);
        db->exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        try {
            Savepoint group(*db);
            db->exec(QStringLiteral("INSERT INTO t VALUES (2)"));
            // The duplicate key undoes only this one INSERT; row 2 would remain. It is the
            // destructor of the unreleased savepoint that removes row 2, while row 1, written
            // before the savepoint, stays.
            db->exec(QStringLiteral("INSERT INTO t VALUES (1)"));
            group.release();
        } catch (const SqliteError&) {
        }
        // A failed group must not end the transaction around it, or the later group and the commit
        // would have nothing to belong to.
        QVERIFY(db->inTransaction());
        {
            Savepoint group(*db);
            db->exec(QStringLiteral("INSERT INTO t VALUES (3)"));
            group.release();
        }
        tx.commit();
        QCOMPARE(db->queryValue(QStringLiteral("SELECT group_concat(a) FROM (SELECT a FROM t ORDER BY a)")),
                 Value("1,3"));

        // Outside a transaction a savepoint is its own transaction.
        {
            // Never released, so row 4 has to vanish. In SQLite, rolling back to a savepoint
            // leaves the savepoint itself open, and with it the transaction it started, so the
            // destructor must end that as well. The count stays at 2, rows 1 and 3.
            Savepoint group(*db);
            db->exec(QStringLiteral("INSERT INTO t VALUES (4)"));
        }
        QVERIFY(!db->inTransaction());
        QCOMPARE(db->queryValue(QStringLiteral("SELECT COUNT(*) FROM t")), Value(2));
    }

    // An infinity would be stored and never read back as an amount, NaN
    // would become NULL: neither is bound, and the error names the column.
    void nonFiniteRealsAreRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("parameters");
        QTest::addColumn<int>("badParameter");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("insert column list") << "INSERT INTO t (id, price, total) VALUES (?, ?, ?)" << 3 << 3 << inf
                                            << "AppException: Not a finite number for column total (inf)";
        QTest::newRow("quoted names") << "INSERT INTO \"t\" (\"id\", [price], `total`) VALUES (?, ?, ?)" << 3 << 2
                                      << -inf << "AppException: Not a finite number for column price (-inf)";
        // The first tuple has only literals, so parameter 2 is the second value of the second
        // tuple and belongs to price. Counting parameters against the column list alone would not
        // do in general.
        QTest::newRow("second tuple") << "INSERT INTO t (id, price, total) VALUES ('a', 1, 2), (?, ?, 0.5)" << 2 << 2
                                      << nan << "AppException: Not a finite number for column price (nan)";
        QTest::newRow("update set") << "UPDATE t SET price = ?, total = ? WHERE id = ?" << 3 << 2 << nan
                                    << "AppException: Not a finite number for column total (nan)";
        QTest::newRow("inside a function") << "UPDATE t SET total = COALESCE(total, ?) WHERE id = ?" << 2 << 1 << inf
                                           << "AppException: Not a finite number for column total (inf)";
        // The number decides, not the order in the text: ?1 stands second but is the value for
        // total.
        QTest::newRow("numbered") << "UPDATE t SET price = ?2, total = ?1 WHERE id = ?3" << 3 << 1 << inf
                                  << "AppException: Not a finite number for column total (inf)";
        // A named parameter is reported under its own name, here amount, although the column it
        // sets is total.
        QTest::newRow("named") << "UPDATE t SET total = :amount WHERE id = :id" << 2 << 1 << inf
                               << "AppException: Not a finite number for column amount (inf)";
        // The repeated :id is one parameter, so three marks take two values and :amount is number
        // 2.
        QTest::newRow("named twice") << "UPDATE t SET price = :id, total = :amount WHERE id = :id" << 2 << 2 << nan
                                     << "AppException: Not a finite number for column amount (nan)";
        QTest::newRow("numbered, repeated") << "UPDATE t SET price = ?1, total = ?2 WHERE price = ?1" << 2 << 2
                                            << inf << "AppException: Not a finite number for column total (inf)";
        // With no column to name, the message falls back to the position of the parameter.
        QTest::newRow("no column in sight") << "SELECT ? + 1, ?" << 2 << 1 << inf
                                            << "AppException: Not a finite number for parameter 1 (inf)";
    }
    void nonFiniteRealsAreRefused()
    {
        QFETCH(QString, sql);
        QFETCH(int, parameters);
        QFETCH(int, badParameter);
        QFETCH(double, value);
        QFETCH(QString, expected);
        auto db = freshDatabase();
        db->exec(QStringLiteral("CREATE TABLE t (id TEXT, price REAL, total REAL)"));
        Statement st(*db, sql);
        Params params;
        // The other parameters get a finite 1.5, so only the one under test can cause the refusal.
        for (int i = 1; i <= parameters; ++i)
            params << (i == badParameter ? Value(value) : Value(1.5));
        try {
            st.bindAll(params);
            st.step();
            QFAIL("a non-finite real was bound");
        } catch (const qd::StorageException& e) {
            QCOMPARE(e.toString(), expected);
        }
        QCOMPARE(db->queryValue(QStringLiteral("SELECT COUNT(*) FROM t")), Value(0));
    }

    // The map-based writers go through the same binding.
    void mapWritersRefuseNonFiniteReals()
    {
        auto db = freshDatabase();
        db->exec(QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, price REAL NOT NULL DEFAULT 0.0, "
                                "total REAL NOT NULL DEFAULT 0.0)"));
        const double inf = std::numeric_limits<double>::infinity();
        // Counterpart of errorOf() for StorageException, returning toString() instead of what().
        const auto refusal = [](auto fn) {
            try {
                fn();
            } catch (const qd::StorageException& e) {
                return e.toString();
            }
            return QStringLiteral("<no error>");
        };
        const QString expected = QStringLiteral("AppException: Not a finite number for column total (inf)");
        QCOMPARE(refusal([&] {
                     db->insert(QStringLiteral("t"), {{QStringLiteral("id"), "a"}, {QStringLiteral("total"), inf}});
                 }),
                 expected);
        // This works only if the refused insert above wrote nothing; a row left behind would make
        // the key "a" a duplicate.
        db->insert(QStringLiteral("t"), {{QStringLiteral("id"), "a"}, {QStringLiteral("total"), 2.5}});
        QCOMPARE(refusal([&] {
                     db->update(QStringLiteral("t"), {{QStringLiteral("price"), 1.0}, {QStringLiteral("total"), inf}},
                                QStringLiteral("id = ?"), {"a"});
                 }),
                 expected);
        QCOMPARE(refusal([&] {
                     db->upsert(QStringLiteral("t"), {{QStringLiteral("id"), "a"}, {QStringLiteral("total"), inf}},
                                {QStringLiteral("id")});
                 }),
                 expected);
        // price still has its default 0.0, so the refused update did not write its valid 1.0
        // either, and total keeps 2.5 after both the update and the upsert.
        QCOMPARE(db->query(QStringLiteral("SELECT id, price, total FROM t")),
                 (std::vector<Row>{{{QStringLiteral("id"), "a"}, {QStringLiteral("price"), 0.0},
                                    {QStringLiteral("total"), 2.5}}}));
        // Largest and smallest finite reals are kept as they are.
        db->update(QStringLiteral("t"),
                   {{QStringLiteral("price"), std::numeric_limits<double>::denorm_min()},
                    {QStringLiteral("total"), std::numeric_limits<double>::max()}},
                   QStringLiteral("id = ?"), {"a"});
        QCOMPARE(db->queryValue(QStringLiteral("SELECT total FROM t")), Value(std::numeric_limits<double>::max()));
    }

    void tableInfoAndVersion()
    {
        auto db = freshDatabase();
        QCOMPARE(db->userVersion(), 0);
        db->exec(QStringLiteral("CREATE TABLE t (id TEXT PRIMARY KEY, n REAL NOT NULL DEFAULT 0.0, "
                                "s TEXT NOT NULL DEFAULT 'x', o INTEGER)"));
        const auto info = db->tableInfo(QStringLiteral("t"));
        QCOMPARE(info.size(), size_t(4));
        QCOMPARE(info[0].name, QStringLiteral("id"));
        QCOMPARE(info[0].primaryKey, 1);
        QCOMPARE(info[1].name, QStringLiteral("n"));
        QCOMPARE(info[1].type, QStringLiteral("REAL"));
        QVERIFY(info[1].notNull);
        // The default is reported as the SQL text of its expression, not as a value: the text 0.0
        // rather than a real, and 'x' with its quotes. A column without a default gives null.
        QCOMPARE(info[1].defaultValue, Value("0.0"));
        QCOMPARE(info[2].defaultValue, Value("'x'"));
        QVERIFY(!info[3].notNull);
        QVERIFY(info[3].defaultValue.isNull());
        // An unknown table gives an empty list instead of an error.
        QVERIFY(db->tableInfo(QStringLiteral("nowhere")).empty());
        QVERIFY(!db->hasTable(QStringLiteral("nowhere")));
        db->setUserVersion(18);
        QCOMPARE(db->userVersion(), 18);
        // Foreign keys stay off.
        QCOMPARE(db->queryValue(QStringLiteral("PRAGMA foreign_keys")), Value(0));
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSqlite)
#include "tst_sqlite.moc"
