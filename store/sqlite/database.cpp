/*
 * Wraps one SQLite connection and its statements, and reports errors from preparing, binding and
 * stepping as exceptions. The query and table helpers build SQL text and run it through a
 * short-lived Statement; prepared() keeps statements for reuse until the connection closes. Values
 * are bound, while table and column names are checked and written into the text. Work may run
 * aside on a second thread, and preparing a statement first waits for it to end. The guard types
 * undo an unfinished transaction or savepoint, or restore the cache size, on leaving their scope.
 */
#include "store/sqlite/database.h"

#include "core/errors.h"

#include <algorithm>
#include <cmath>

#include <sqlite3.h>

#include <QStringList>

namespace qd::sql {

namespace {

// The connection whose work runs aside on this thread, if any: that work
// passes the wait for itself.
thread_local const Database* t_asideOf = nullptr;

QString errorMessage(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace

SqliteError::SqliteError(const QString& message, int code)
    : std::runtime_error(QStringLiteral("%1 (code %2)").arg(message).arg(code).toStdString()),
      m_message(message), m_code(code) {}

// Names cannot be bound as parameters, so those put into SQL text are held to ASCII letters,
// digits and underscores, with no digit first: "row_2" passes; "2row", "a b" and an empty name do
// not.
bool isPlainIdentifier(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (digit && i > 0)))
            return false;
    }
    return true;
}

namespace {

void requireIdentifier(const QString& name)
{
    if (!isPlainIdentifier(name))
        throw SqliteError(QStringLiteral("not a plain identifier: ") + name, SQLITE_MISUSE);
}

// The column list, placeholders and values of an INSERT of the map; every
// column name checked.
struct InsertedColumns {
    // The three lists grow together, so the n-th mark stands for the n-th column and takes the
    // n-th value. A bad name throws before any SQL is run.
    explicit InsertedColumns(const Row& values)
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            requireIdentifier(it.key());
            columns << it.key();
            marks << QStringLiteral("?");
            params << it.value();
        }
    }
    QStringList columns;
    QStringList marks;
    Params params;
};

// What the column of a parameter is called, read back from the statement's
// SQL; only used to word an error. A VALUES tuple of an INSERT maps onto
// its column list; elsewhere the nearest column-like name before the
// parameter ("a = ?", "sal_id = COALESCE(sal_id, ?)") is taken.
struct SqlToken {
    enum Kind { Word, Parameter, Punctuation, Other } kind;
    QString text;
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Comments are dropped and a string literal becomes one token, or a "?" inside them would be
// counted as a parameter.
std::vector<SqlToken> tokenizeSql(const QString& sql)
{
    std::vector<SqlToken> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            QString text;
            ++i;
            while (i < n) {
                if (sql[i] == close) {
                    // A doubled quote stands for one quote: 'it''s' becomes it's. A bracketed name
                    // has no such escape and ends at the first "]".
                    if (close != u']' && i + 1 < n && sql[i + 1] == close) {
                        text += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i++];
            }
            tokens.push_back({c == u'\'' ? SqlToken::Other : SqlToken::Word, text});
        } else if (c == u'?' || ((c == u':' || c == u'@' || c == u'$') && i + 1 < n && isWordChar(sql[i + 1]))) {
            const qsizetype start = i++;
            while (i < n && isWordChar(sql[i]))
                ++i;
            tokens.push_back({SqlToken::Parameter, sql.mid(start, i - start)});
        } else if (c.isDigit()) {
            const qsizetype start = i;
            while (i < n && (isWordChar(sql[i]) || sql[i] == u'.'))
                ++i;
            tokens.push_back({SqlToken::Other, sql.mid(start, i - start)});
        } else if (isWordChar(c)) {
            const qsizetype start = i;
            while (i < n && isWordChar(sql[i]))
                ++i;
            tokens.push_back({SqlToken::Word, sql.mid(start, i - start)});
        } else {
            tokens.push_back({SqlToken::Punctuation, QString(c)});
            ++i;
        }
    }
    return tokens;
}

bool isPunctuation(const SqlToken& t, char16_t c)
{
    return t.kind == SqlToken::Punctuation && t.text.size() == 1 && t.text[0] == c;
}

bool isSqlKeyword(const QString& word)
{
    static const QStringList keywords{
        QStringLiteral("AND"),     QStringLiteral("AS"),      QStringLiteral("BETWEEN"), QStringLiteral("BY"),
        QStringLiteral("CASE"),    QStringLiteral("CONFLICT"), QStringLiteral("DO"),     QStringLiteral("ELSE"),
        QStringLiteral("END"),     QStringLiteral("FROM"),    QStringLiteral("GLOB"),    QStringLiteral("IN"),
        QStringLiteral("INSERT"),  QStringLiteral("INTO"),    QStringLiteral("IS"),      QStringLiteral("LIKE"),
        QStringLiteral("LIMIT"),   QStringLiteral("NOT"),     QStringLiteral("NULL"),    QStringLiteral("OFFSET"),
        QStringLiteral("ON"),      QStringLiteral("OR"),      QStringLiteral("SELECT"),  QStringLiteral("SET"),
        QStringLiteral("THEN"),    QStringLiteral("UPDATE"),  QStringLiteral("VALUES"),  QStringLiteral("WHEN"),
        QStringLiteral("WHERE"),   QStringLiteral("REPLACE"), QStringLiteral("IGNORE")};
    return keywords.contains(word, Qt::CaseInsensitive);
}

// The index of the "(" that opens the group the token at `at` sits in, and
// how many commas of that group come before it; -1 when it sits in none.
std::pair<qsizetype, int> enclosingGroup(const std::vector<SqlToken>& tokens, qsizetype at)
{
    int depth = 0;
    int commas = 0;
    // Going backwards, a ")" enters a nested group, whose commas do not count, and its "(" leaves
    // it. For the last parameter of (?, max(?, 1), ?) two commas count, so its position is 2, from
    // 0.
    for (qsizetype j = at - 1; j >= 0; --j) {
        if (isPunctuation(tokens[j], u')')) {
            ++depth;
        } else if (isPunctuation(tokens[j], u'(')) {
            if (depth == 0)
                return {j, commas};
            --depth;
        } else if (depth == 0 && isPunctuation(tokens[j], u',')) {
            ++commas;
        }
    }
    return {-1, 0};
}

// The "(" matching the ")" at `close`, or -1.
qsizetype matchingOpen(const std::vector<SqlToken>& tokens, qsizetype close)
{
    int depth = 0;
    for (qsizetype j = close; j >= 0; --j) {
        if (isPunctuation(tokens[j], u')'))
            ++depth;
        else if (isPunctuation(tokens[j], u'(') && --depth == 0)
            return j;
    }
    return -1;
}

// The commas before a parameter in its tuple give its index in the column list. In INSERT INTO t
// (a, b) VALUES (?, ?), (?, ?) the fourth parameter has one comma before it in its tuple; the loop
// steps back over the first tuple to VALUES, and the answer is b. Any other shape gives an empty
// name, and the caller searches differently.
QString insertedColumn(const std::vector<SqlToken>& tokens, qsizetype at)
{
    const auto [open, position] = enclosingGroup(tokens, at);
    if (open < 1)
        return {};
    // Back over earlier tuples of a multi-row VALUES to the keyword.
    qsizetype k = open - 1;
    while (k >= 1 && isPunctuation(tokens[k], u',') && isPunctuation(tokens[k - 1], u')')) {
        const qsizetype previous = matchingOpen(tokens, k - 1);
        if (previous < 1)
            return {};
        k = previous - 1;
    }
    if (tokens[k].kind != SqlToken::Word || tokens[k].text.compare(QLatin1String("VALUES"), Qt::CaseInsensitive) != 0
        || k < 1 || !isPunctuation(tokens[k - 1], u')'))
        return {};
    const qsizetype listOpen = matchingOpen(tokens, k - 1);
    if (listOpen < 0)
        return {};
    QStringList columns;
    for (qsizetype j = listOpen + 1; j < k - 1; ++j)
        if (tokens[j].kind == SqlToken::Word)
            columns << tokens[j].text;
    return position < columns.size() ? columns[position] : QString();
}

// `name` is SQLite's name of the parameter: ":x", "?3", or empty for "?".
QString parameterColumn(const QString& sql, int index, const QString& name)
{
    if (!name.isEmpty() && name[0] != u'?')
        return name.mid(1); // a named parameter names its column
    const std::vector<SqlToken> tokens = tokenizeSql(sql);
    qsizetype at = -1;
    if (!name.isEmpty()) {
        for (qsizetype i = 0; i < qsizetype(tokens.size()) && at < 0; ++i)
            if (tokens[i].kind == SqlToken::Parameter && tokens[i].text == name)
                at = i;
    } else {
        // A plain "?" takes the number after the largest one so far.
        int counter = 0;
        // In "a = ?5 AND b = ?" the first parameter sets the counter to 5 and the second takes 6,
        // so index 6 leads to the second.
        for (qsizetype i = 0; i < qsizetype(tokens.size()) && at < 0; ++i) {
            if (tokens[i].kind != SqlToken::Parameter)
                continue;
            const QString& text = tokens[i].text;
            if (text == u"?")
                ++counter;
            else if (text[0] == u'?')
                counter = std::max(counter, text.mid(1).toInt());
            else
                ++counter; // named: close enough for a message
            if (text == u"?" && counter == index)
                at = i;
        }
    }
    if (at < 0)
        return {};
    const QString inserted = insertedColumn(tokens, at);
    if (!inserted.isEmpty())
        return inserted;
    // Function names and keywords can stand between a parameter and its column: in "x BETWEEN ?
    // AND ?" the second parameter leads back past AND and BETWEEN to x.
    for (qsizetype j = at - 1; j >= 0; --j) {
        const bool call = j + 1 < qsizetype(tokens.size()) && isPunctuation(tokens[j + 1], u'(');
        if (tokens[j].kind == SqlToken::Word && !call && !isSqlKeyword(tokens[j].text))
            return tokens[j].text;
    }
    return {};
}

} // namespace

// Statement ----------------------------------------------------------------

Statement::Statement(Database& db, const QString& sql) : m_db(db)
{
    db.waitAside();
    if (!db.isOpen())
        throw SqliteError(QStringLiteral("database is closed"), SQLITE_MISUSE);
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    // Text with nothing but blanks or comments prepares to a null statement without an error,
    // which is why binding and stepping check m_stmt.
    if (sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &m_stmt, &tail)
        != SQLITE_OK)
        db.fail();
    // A second statement in the text would be ignored silently; refuse it.
    if (tail && *tail) {
        sqlite3_stmt* rest = nullptr;
        // Preparing the rest tells trailing blanks and comments, which give no statement, from
        // more SQL: "SELECT 1; " passes, "SELECT 1; SELECT 2" does not.
        const int rc = sqlite3_prepare_v2(db.handle(), tail, -1, &rest, nullptr);
        const bool more = rc != SQLITE_OK || rest != nullptr;
        sqlite3_finalize(rest);
        if (more) {
            // The destructor does not run when a constructor throws, so the statement is finalised
            // here.
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw SqliteError(QStringLiteral("more than one statement given"), SQLITE_MISUSE);
        }
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::fail() const
{
    m_db.fail();
}

// Indexes count from 1. Text and blobs are bound as SQLITE_TRANSIENT because their bytes are local
// to this call, so SQLite has to copy them. Reals go through bindReal() for its finite check.
void Statement::bind(int index, const Value& value)
{
    if (!m_stmt)
        throw SqliteError(QStringLiteral("column index out of range"), SQLITE_RANGE);
    int rc = SQLITE_OK;
    switch (value.kind()) {
    case Value::Kind::Null:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case Value::Kind::Integer:
        rc = sqlite3_bind_int64(m_stmt, index, *value.integer());
        break;
    case Value::Kind::Real:
        bindReal(index, *value.real());
        return;
    case Value::Kind::Text: {
        const QByteArray utf8 = value.text()->toUtf8();
        rc = sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case Value::Kind::Blob: {
        const QByteArray bytes = *value.blob();
        // A null pointer would bind NULL; an empty blob must stay a blob.
        static const char empty = 0;
        rc = sqlite3_bind_blob64(m_stmt, index, bytes.isEmpty() ? &empty : bytes.constData(),
                                 sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        fail();
}

void Statement::refuseNonFinite(int index, double value) const
{
    // The SQL is taken apart only on this failing path, so ordinary binding pays nothing for the
    // column name. When no name is found, the message gives the parameter's number.
    const QString column = parameterColumn(QString::fromUtf8(sqlite3_sql(m_stmt)), index,
                                           QString::fromUtf8(sqlite3_bind_parameter_name(m_stmt, index)));
    const QString where = column.isEmpty() ? QStringLiteral("parameter %1").arg(index)
                                           : QStringLiteral("column %1").arg(column);
    throw StorageException(QStringLiteral("Not a finite number for %1").arg(where), QString::number(value));
}

void Statement::bindReal(int index, double value)
{
    if (!m_stmt)
        throw SqliteError(QStringLiteral("column index out of range"), SQLITE_RANGE);
    // SQLite would keep an infinity, which nothing can read back as an
    // amount, and would turn NaN into NULL.
    if (!std::isfinite(value))
        refuseNonFinite(index, value);
    if (sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK)
        fail();
}

void Statement::bindNull(int index)
{
    if (!m_stmt)
        throw SqliteError(QStringLiteral("column index out of range"), SQLITE_RANGE);
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        fail();
}

void Statement::bindInteger(int index, qint64 value)
{
    if (!m_stmt)
        throw SqliteError(QStringLiteral("column index out of range"), SQLITE_RANGE);
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        fail();
}

// Saves the copy that bind() makes: SQLite keeps the pointer, so the bytes must stay in place and
// unchanged until the parameter is bound anew or cleared, or the statement is finalised.
void Statement::bindUtf8Unowned(int index, QByteArrayView utf8)
{
    if (!m_stmt)
        throw SqliteError(QStringLiteral("column index out of range"), SQLITE_RANGE);
    // A null pointer would bind NULL; empty text must stay text.
    static const char empty = 0;
    if (sqlite3_bind_text64(m_stmt, index, utf8.isEmpty() ? &empty : utf8.data(),
                            sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8)
        != SQLITE_OK)
        fail();
}

void Statement::bindAll(const Params& params)
{
    // The counts must match, because SQLite would take a missing parameter as NULL without an
    // error. The expected count is the highest parameter number, so a lone ?3 asks for three
    // values. A statement that is halfway through its rows must be reset before this, as SQLite
    // refuses to bind then.
    const int expected = m_stmt ? sqlite3_bind_parameter_count(m_stmt) : 0;
    if (params.size() != expected)
        throw SqliteError(QStringLiteral("%1 parameters given, %2 expected")
                              .arg(params.size()).arg(expected),
                          SQLITE_RANGE);
    clearBindings();
    for (int i = 0; i < params.size(); ++i)
        bind(i + 1, params.at(i));
}

bool Statement::step()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // sqlite3_step's own code can be more precise than the connection's.
    const QString message = errorMessage(m_db.handle());
    // The message is copied before the reset can disturb it. The low byte of the code is the
    // primary one: the extended code 517 becomes 5, SQLITE_BUSY.
    sqlite3_reset(m_stmt);
    throw SqliteError(message, rc & 0xff);
}

// Keeps the bindings, so a loop that reuses the statement binds again whatever changes. The result
// of sqlite3_reset is ignored because it repeats an error that step() has already thrown.
void Statement::reset()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
}

void Statement::clearBindings()
{
    if (m_stmt)
        sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

Value::Kind Statement::columnKind(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return Value::Kind::Integer;
    case SQLITE_FLOAT: return Value::Kind::Real;
    case SQLITE_TEXT: return Value::Kind::Text;
    case SQLITE_BLOB: return Value::Kind::Blob;
    default: return Value::Kind::Null;
    }
}

// The view points into SQLite's memory and ends with the next step or reset. Check columnKind()
// first: NULL gives an empty view just as empty text does, and reading a number as text converts
// it. The size is asked after the text, so that it counts the UTF-8 bytes.
QByteArrayView Statement::columnUtf8(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(text, sqlite3_column_bytes(m_stmt, column));
}

// The kind is that of this row's value, not the column's declared type, so it can change from row
// to row. Text and bytes are copied and outlive the next step.
Value Statement::column(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return Value(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return Value(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        return Value(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
    }
    default:
        return Value();
    }
}

Row Statement::row() const
{
    if (m_sortedColumns.size() != size_t(columnCount())) {
        // A statement is re-prepared by SQLite when the schema changes.
        m_sortedColumns.clear();
        for (int i = 0; i < columnCount(); ++i)
            m_sortedColumns.emplace_back(columnName(i), i);
        // Of two columns with one name the last wins, as a plain insert does.
        std::stable_sort(m_sortedColumns.begin(), m_sortedColumns.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    // Names come in sorted order, so each insertion goes at the end, and an equal name replaces
    // the one before it: SELECT 1 AS a, 2 AS a gives a = 2.
    Row row;
    for (const auto& [name, index] : m_sortedColumns)
        row.insert(row.cend(), name, column(index));
    return row;
}

// Database -----------------------------------------------------------------

std::unique_ptr<Database> Database::open(const QString& path)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can give a handle even when opening fails; it holds the message and still has to
        // be closed.
        const QString message = db ? errorMessage(db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw SqliteError(message, rc & 0xff);
    }
    // Another process may hold the file (a project file opened while the
    // application runs): wait for its lock instead of failing at once.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return std::unique_ptr<Database>(new Database(db, path));
}

Database::~Database()
{
    close();
}

// The same text gives the same object, so finish one use before asking for that text again: the
// second call resets the first one's run and clears its bindings. The reference must not be used
// after close().
Statement& Database::prepared(const QString& sql)
{
    waitAside();
    std::unique_ptr<Statement>& statement = m_prepared[sql];
    if (!statement) {
        try {
            statement = std::make_unique<Statement>(*this, sql);
        } catch (...) {
            m_prepared.erase(sql);
            throw;
        }
    }
    // A failed step resets its statement; one abandoned halfway is reset here.
    statement->reset();
    statement->clearBindings();
    return *statement;
}

// One piece of work runs at a time; a new one waits for the last. The mark on the thread lets the
// work use this connection without waiting for itself. The work must catch its own exceptions,
// since one that leaves a thread's function ends the program.
void Database::runAside(std::function<void()> work)
{
    waitAside();
    m_aside = std::make_unique<std::thread>([this, work = std::move(work)] {
        t_asideOf = this;
        work();
        t_asideOf = nullptr;
    });
}

void Database::waitAside() const
{
    // The work's own thread never looks at m_aside, which is set after the
    // work has started.
    if (t_asideOf == this || !m_aside)
        return;
    m_aside->join();
    m_aside.reset();
}

// The order matters: work running aside may still use the connection, and the kept statements
// belong to it, so both are finished first. A second call finds nothing left to do, so the
// destructor can follow an explicit close.
void Database::close()
{
    waitAside();
    m_prepared.clear();
    if (m_db) {
        // The kept statements are finalised above, the others by their
        // owners; close_v2 waits for any left rather than failing.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

// Throws in every case. It reads the connection's last error, so it has to come right after the
// failing call.
void Database::fail() const
{
    if (!m_db)
        throw SqliteError(QStringLiteral("database is closed"), SQLITE_MISUSE);
    throw SqliteError(errorMessage(m_db), sqlite3_errcode(m_db));
}

int Database::exec(const QString& sql, const Params& params)
{
    Statement st(*this, sql);
    st.bindAll(params);
    while (st.step()) {
    }
    return sqlite3_changes(m_db);
}

// Runs several statements in turn and stops at the first error; what the earlier ones did stays
// unless the caller rolls back a transaction around the script.
void Database::execScript(const QString& sql)
{
    waitAside();
    if (!m_db)
        throw SqliteError(QStringLiteral("database is closed"), SQLITE_MISUSE);
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : errorMessage(m_db);
        sqlite3_free(error);
        throw SqliteError(message, rc & 0xff);
    }
}

std::vector<Row> Database::query(const QString& sql, const Params& params)
{
    Statement st(*this, sql);
    st.bindAll(params);
    std::vector<Row> rows;
    while (st.step())
        rows.push_back(st.row());
    return rows;
}

Value Database::queryValue(const QString& sql, const Params& params)
{
    Statement st(*this, sql);
    st.bindAll(params);
    // No row and a stored NULL both give a null value. A caller that must tell them apart selects
    // something that cannot be NULL, as hasTable() does with 1.
    if (st.step() && st.columnCount() > 0)
        return st.column(0);
    return Value();
}

// An empty map inserts a row of default values. When Conflict::Ignore skips the row, the answer is
// the rowid of an earlier insert, not of the row in the way.
qint64 Database::insert(const QString& table, const Row& values, Conflict conflict)
{
    requireIdentifier(table);
    const InsertedColumns inserted(values);
    const QStringList& columns = inserted.columns;
    QString verb = QStringLiteral("INSERT");
    if (conflict == Conflict::Replace)
        verb = QStringLiteral("INSERT OR REPLACE");
    else if (conflict == Conflict::Ignore)
        verb = QStringLiteral("INSERT OR IGNORE");
    const QString sql = columns.isEmpty()
        ? QStringLiteral("%1 INTO %2 DEFAULT VALUES").arg(verb, table)
        : QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
              .arg(verb, table, columns.join(QStringLiteral(", ")), inserted.marks.join(QStringLiteral(", ")));
    exec(sql, inserted.params);
    return lastInsertRowId();
}

// Values id and name with key id give INSERT INTO t (id, name) VALUES (?, ?) ON CONFLICT(id) DO
// UPDATE SET name = excluded.name, where "excluded" is the row that could not be inserted. SQLite
// needs a primary key or unique index on the key columns.
int Database::upsert(const QString& table, const Row& values, const QStringList& keyColumns,
                     const QStringList& insertOnlyColumns, const QString& updateWhere,
                     const Params& whereParams)
{
    requireIdentifier(table);
    if (values.isEmpty() || keyColumns.isEmpty())
        throw SqliteError(QStringLiteral("nothing to upsert"), SQLITE_MISUSE);
    for (const QString& key : keyColumns)
        requireIdentifier(key);
    const InsertedColumns inserted(values);
    QStringList sets;
    for (const QString& column : inserted.columns) {
        if (!keyColumns.contains(column) && !insertOnlyColumns.contains(column))
            sets << column + QStringLiteral(" = excluded.") + column;
    }
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT(%4) ")
                      .arg(table, inserted.columns.join(QStringLiteral(", ")),
                           inserted.marks.join(QStringLiteral(", ")), keyColumns.join(QStringLiteral(", ")));
    // With nothing left to set, an existing row stays untouched. No condition is added then, so
    // whereParams must be empty or bindAll() refuses the count.
    if (sets.isEmpty()) {
        sql += QStringLiteral("DO NOTHING");
    } else {
        sql += QStringLiteral("DO UPDATE SET ") + sets.join(QStringLiteral(", "));
        if (!updateWhere.trimmed().isEmpty())
            sql += QStringLiteral(" WHERE ") + updateWhere;
    }
    return exec(sql, inserted.params + whereParams);
}

// A blank condition updates every row. The condition enters the SQL as it stands, so values belong
// in whereParams, which follow the SET values: a = 1, b = 2 and "id = ?" with 7 bind 1, 2, 7.
int Database::update(const QString& table, const Row& values, const QString& where,
                     const Params& whereParams)
{
    requireIdentifier(table);
    if (values.isEmpty())
        throw SqliteError(QStringLiteral("nothing to update"), SQLITE_MISUSE);
    QStringList sets;
    Params params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        requireIdentifier(it.key());
        sets << it.key() + QStringLiteral(" = ?");
        params << it.value();
    }
    QString sql = QStringLiteral("UPDATE %1 SET %2").arg(table, sets.join(QStringLiteral(", ")));
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return exec(sql, params + whereParams);
}

int Database::userVersion()
{
    return int(queryValue(QStringLiteral("PRAGMA user_version")).integer().value_or(0));
}

void Database::setUserVersion(int version)
{
    // PRAGMA takes no parameters; the value is an int, never outside text.
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

std::vector<ColumnInfo> Database::tableInfo(const QString& table)
{
    std::vector<ColumnInfo> columns;
    for (const Row& row : query(QStringLiteral("SELECT cid, name, type, \"notnull\", dflt_value, pk "
                                               "FROM pragma_table_info(?) ORDER BY cid"),
                                {table})) {
        ColumnInfo info;
        info.cid = int(row.value(QStringLiteral("cid")).integer().value_or(0));
        info.name = row.value(QStringLiteral("name")).text().value_or(QString());
        info.type = row.value(QStringLiteral("type")).text().value_or(QString());
        info.notNull = row.value(QStringLiteral("notnull")).integer().value_or(0) != 0;
        info.defaultValue = row.value(QStringLiteral("dflt_value"));
        info.primaryKey = int(row.value(QStringLiteral("pk")).integer().value_or(0));
        columns.push_back(std::move(info));
    }
    return columns;
}

bool Database::hasTable(const QString& table)
{
    return !queryValue(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                       {table})
                .isNull();
}

// Waiting first keeps a transaction of the work running aside from being taken for the caller's.
bool Database::inTransaction() const
{
    waitAside();
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

qint64 Database::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

// Transaction --------------------------------------------------------------

Transaction::Transaction(Database& db, Mode mode) : m_db(db)
{
    // Deferred takes no lock until the first read or write; Immediate takes the write lock now, so
    // waiting for another writer happens here and not halfway through. BEGIN fails inside an open
    // transaction; a nested group uses Savepoint instead.
    switch (mode) {
    case Mode::Deferred:
        db.exec(QStringLiteral("BEGIN"));
        break;
    case Mode::Immediate:
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        break;
    case Mode::Exclusive:
        db.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        break;
    }
}

// Calls sqlite3_exec directly, because exec() can throw and a destructor must not.
Transaction::~Transaction()
{
    // SQLite may already have rolled back on its own after some errors.
    if (!m_done && m_db.inTransaction())
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    // m_done is set only after COMMIT has succeeded: if it throws, say on a lock, the destructor
    // still rolls back.
    m_db.exec(QStringLiteral("COMMIT"));
    m_done = true;
}

// BulkWriteCache -----------------------------------------------------------

// PRAGMA takes no parameters: the sizes are ints, never outside text.
BulkWriteCache::BulkWriteCache(Database& db)
    : m_db(db), m_previous(db.queryValue(QStringLiteral("PRAGMA cache_size")).integer().value_or(-2000))
{
    // SQLite reads a negative cache size as KiB and a positive one as pages, so the old value is
    // kept and put back with its sign.
    m_db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(-kKib));
}

BulkWriteCache::~BulkWriteCache()
{
    try {
        if (m_db.isOpen())
            m_db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(m_previous));
    } catch (...) {
        // A connection that cannot even set its cache keeps the larger one.
    }
}

// Savepoint ----------------------------------------------------------------

Savepoint::Savepoint(Database& db) : m_db(db)
{
    // Nested savepoints share this name, and SQLite takes the latest one, so the inner must end
    // before the outer. Outside a transaction this starts one, and releasing it commits.
    db.exec(QStringLiteral("SAVEPOINT qd_group"));
}

Savepoint::~Savepoint()
{
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE has to follow.
    if (!m_done && m_db.inTransaction())
        sqlite3_exec(m_db.handle(), "ROLLBACK TO qd_group; RELEASE qd_group", nullptr, nullptr,
                     nullptr);
}

void Savepoint::release()
{
    m_db.exec(QStringLiteral("RELEASE qd_group"));
    m_done = true;
}

} // namespace qd::sql
