#pragma once

#include "store/sqlite/value.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A small RAII layer over the SQLite C interface.
//
// Rules it keeps for every caller:
// - Values only ever travel as bound parameters ("?" placeholders); no value
//   is spliced into SQL text. Table and column names given to insert(),
//   update() and tableInfo() must be plain identifiers (letters, digits,
//   underscores); anything else is refused.
// - Foreign-key enforcement is never switched on: the schema relies on its
//   absence.
// - Every failure throws SqliteError, whose text is SQLite's own message
//   followed by " (code N)" (the save-error reporter looks for those words).
// - A real that is not finite (an infinity, NaN) is never bound: binding it
//   throws StorageException naming the parameter's column. SQLite would
//   store an infinity that no amount can be read back from, and NaN as NULL.
// - One Database is used by one thread at a time. The one exception is work
//   handed to runAside(): it runs on a thread of its own, and every other
//   use of the connection waits for it to end first.
// - Every connection waits up to kBusyTimeoutMs for a lock another process
//   holds, and transactions take the write lock when they begin: a
//   transaction that read first could not wait for it later (SQLite answers
//   "database is locked" at once rather than risk a deadlock).
namespace qd::sql {

inline constexpr int kBusyTimeoutMs = 5000;

using Params = QList<Value>;

class SqliteError : public std::runtime_error {
public:
    // what() is "<message> (code <code>)".
    SqliteError(const QString& message, int code);
    int code() const { return m_code; }
    QString message() const { return m_message; }

private:
    QString m_message;
    int m_code;
};

// One row of PRAGMA table_info.
struct ColumnInfo {
    int cid = 0;
    QString name;
    QString type;
    bool notNull = false;
    Value defaultValue; // the declared default as SQL text, or null
    int primaryKey = 0; // position in the primary key, 0 when not part of it
};

enum class Conflict { None, Replace, Ignore };

class Database;

// A prepared statement. Parameters are numbered from 1.
class Statement {
public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const Value& value);
    void bindAll(const Params& params);
    // For statements run thousands of times in a row, without building a
    // Value. The text is UTF-8 and is not copied: it must stay as it is
    // until the parameter is bound again or the statement is gone.
    void bindInteger(int index, qint64 value);
    void bindReal(int index, double value); // refuses an infinity or NaN, as bind
    void bindNull(int index);
    void bindUtf8Unowned(int index, QByteArrayView utf8);

    // Runs to the next row; false when the statement is done.
    bool step();
    // Ready to step again with the same bindings (clear them with bindAll).
    void reset();
    // Every parameter back to NULL.
    void clearBindings();

    int columnCount() const;
    QString columnName(int column) const;
    Value column(int column) const;
    // The column's storage class, without reading its value.
    Value::Kind columnKind(int column) const;
    // The column's text as SQLite holds it, valid until the next step.
    QByteArrayView columnUtf8(int column) const;
    // The current row as a column map.
    Row row() const;

private:
    [[noreturn]] void fail() const;
    [[noreturn]] void refuseNonFinite(int index, double value) const;

    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    // Column names in key order with their index, read once per statement:
    // rows are built by appending in order instead of searching the map.
    mutable std::vector<std::pair<QString, int>> m_sortedColumns;
};

// An open connection. Closes itself when destroyed.
class Database {
public:
    // Opens a file read-write, creating it when missing. Throws SqliteError.
    static std::unique_ptr<Database> open(const QString& path);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    // Waits for work running aside first.
    void close();
    QString path() const { return m_path; }

    // Runs `work` with this connection on a thread of its own and answers at
    // once: a long write the window's thread need not wait for. Until the
    // work has ended, anything else that uses the connection (a statement
    // made, a kept one handed out, a script, the handle, close) waits for
    // it, so nothing reads or writes beside it or sees it half done. The
    // work must catch its own failures and must not start a transaction
    // left open. Work already running aside is waited for first.
    void runAside(std::function<void()> work);
    // Waits for the work running aside, if any; at once from that work.
    void waitAside() const;

    // Runs one statement to its end, discarding rows; answers the number of
    // rows it changed.
    int exec(const QString& sql, const Params& params = {});
    // Runs several constant statements separated by ";" (schema scripts).
    // Takes no parameters, so it must never carry a value from outside.
    void execScript(const QString& sql);

    // The connection's own prepared statement for this SQL, prepared on
    // first use and kept until the connection closes: for statements run on
    // every edit, where preparing costs more than running. It comes reset,
    // with no bindings; the caller runs it to its end (or resets it) before
    // anything else may ask for the same SQL.
    Statement& prepared(const QString& sql);

    std::vector<Row> query(const QString& sql, const Params& params = {});
    // The first column of the first row, or null when there is no row.
    Value queryValue(const QString& sql, const Params& params = {});

    // INSERT [OR REPLACE | OR IGNORE] of the map's columns; answers the rowid
    // of the inserted row (unchanged from before when an IGNORE skipped it).
    qint64 insert(const QString& table, const Row& values, Conflict conflict = Conflict::None);
    // UPDATE table SET <values> WHERE <where>; the where text holds only "?"
    // placeholders, its values come in whereParams. Answers the changed rows.
    int update(const QString& table, const Row& values, const QString& where,
               const Params& whereParams = {});
    // INSERT of the map's columns; when a row with the same keyColumns
    // exists, it updates that row's other columns instead, except
    // insertOnlyColumns, and only when updateWhere (which, like update()'s,
    // holds only "?" placeholders and refers to the stored row) holds.
    // Answers 1 when a row was inserted or updated, 0 when the condition
    // kept the stored row as it was.
    int upsert(const QString& table, const Row& values, const QStringList& keyColumns,
               const QStringList& insertOnlyColumns = {}, const QString& updateWhere = {},
               const Params& whereParams = {});

    int userVersion();
    void setUserVersion(int version);
    // The table's columns in their stored order; empty when there is no such
    // table.
    std::vector<ColumnInfo> tableInfo(const QString& table);
    bool hasTable(const QString& table);

    // True while a transaction is open on this connection.
    bool inTransaction() const;
    qint64 lastInsertRowId() const;

    sqlite3* handle() const
    {
        waitAside();
        return m_db;
    }
    // Throws the connection's current error.
    [[noreturn]] void fail() const;

private:
    Database(sqlite3* db, QString path) : m_db(db), m_path(std::move(path)) {}

    sqlite3* m_db = nullptr;
    QString m_path;
    std::unordered_map<QString, std::unique_ptr<Statement>> m_prepared;
    // Touched only by the connection's own thread (the work aside never
    // waits for itself).
    mutable std::unique_ptr<std::thread> m_aside;
};

// A transaction that rolls back when it goes out of scope uncommitted (also
// when an exception passes through). Not nestable: use Savepoint for work
// that may run inside a transaction.
class Transaction {
public:
    enum class Mode { Deferred, Immediate, Exclusive };

    // Immediate by default: the write lock is taken (or waited for) before
    // anything is read.
    explicit Transaction(Database& db, Mode mode = Mode::Immediate);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

// An all-or-nothing group of statements that works both inside and outside
// a transaction (SAVEPOINT / RELEASE / ROLLBACK TO). Outside a transaction
// it starts as a deferred one: a group that must read before it writes
// there should be a Transaction, or another process's write lock makes its
// first write fail at once.
class Savepoint {
public:
    explicit Savepoint(Database& db);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    void release();

private:
    Database& m_db;
    bool m_done = false;
};

// A larger page cache for the length of one bulk write (an import of tens
// of thousands of rows). New rows land all over the primary key's index
// (the ids are random), and once the index outgrows the default cache of
// about 2 MB every insert reads its page again and spills others. The
// connection's own size comes back afterwards, and the memory with it.
class BulkWriteCache {
public:
    static constexpr int kKib = 16384;

    explicit BulkWriteCache(Database& db);
    ~BulkWriteCache();
    BulkWriteCache(const BulkWriteCache&) = delete;
    BulkWriteCache& operator=(const BulkWriteCache&) = delete;

private:
    Database& m_db;
    qint64 m_previous;
};

// True for a plain SQL identifier: a letter or "_", then letters, digits or
// "_".
bool isPlainIdentifier(const QString& name);

} // namespace qd::sql
