#include "store/rows/computation_rows_repository.h"

#include "core/clock.h"
#include "core/errors.h"
#include "store/app_database.h"
#include "store/records/record_format.h"
#include "store/records/stored_time.h"
#include "store/rows/computation_row_record.h"
#include "store/rows/prefetch.h"
#include "store/rows/row_order.h"

#include <QByteArrayView>
#include <QHash>
#include <QPromise>
#include <QSet>

#include <sqlite3.h>

#include <optional>
#include <vector>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qd {

namespace {

const QString kRowsTable = QStringLiteral("computation_rows");

// Runs one repository operation; any failure becomes the operation's own
// StorageException with the caught error as cause.
template <typename Fn>
auto storing(const char* message, Fn fn) -> decltype(fn())
{
    try {
        return fn();
    } catch (const std::exception& e) {
        throw StorageException(QString::fromLatin1(message), errorText(e));
    }
}

QString joined(const QStringList& parts, const QString& separator)
{
    return parts.join(separator);
}

// The statements are built once from the row form's constant column names;
// every value travels as a bound parameter. A billed row stays billed: the
// billing statement stamps sal_id in the store, and a row list held in
// memory (an undo snapshot taken before the close) must not clear it.
QStringList assignments(const QStringList& columns)
{
    QStringList sets;
    for (const QString& c : columns) {
        if (c == QLatin1String("sal_id"))
            sets << QStringLiteral("sal_id = COALESCE(sal_id, ?)");
        else
            sets << c + QStringLiteral(" = ?");
    }
    return sets;
}

QString insertSql(const QStringList& columns)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO computation_rows (%1) VALUES (%2)")
        .arg(joined(columns, QStringLiteral(", ")), joined(marks, QStringLiteral(", ")));
}

QString updateSql(const QStringList& columns)
{
    return QStringLiteral("UPDATE computation_rows SET %1 WHERE row_id = ?")
        .arg(joined(assignments(columns), QStringLiteral(", ")));
}

const QStringList& syncColumns()
{
    static const QStringList columns = ComputationRowRecord::columnNames()
        + QStringList{QStringLiteral("is_deleted"), QStringLiteral("deleted_at")};
    return columns;
}

const QString& insertRowSql()
{
    static const QString sql = insertSql(ComputationRowRecord::columnNames());
    return sql;
}

const QString& updateRowSql()
{
    static const QString sql = updateSql(ComputationRowRecord::columnNames());
    return sql;
}

const QString& syncInsertSql()
{
    static const QString sql = insertSql(syncColumns());
    return sql;
}

const QString& syncUpdateSql()
{
    static const QString sql = updateSql(syncColumns());
    return sql;
}

// A sync removes only rows that are live, of its own project.
const QString kSyncRemoveSql = QStringLiteral(
    "UPDATE computation_rows SET is_deleted = 1, deleted_at = ? "
    "WHERE row_id = ? AND project_id = ? AND (is_deleted = 0 OR is_deleted IS NULL)");

const QString kKnownRowSql =
    QStringLiteral("SELECT 1 FROM computation_rows WHERE row_id = ? AND project_id = ?");

const QString kNextOrderNumberSql =
    QStringLiteral("SELECT MAX(order_number) as max_order FROM computation_rows "
                   "WHERE project_id = ? AND is_deleted = 0");

// The insert that numbers its own row with what nextOrderNumber answers:
// the project's highest live order number plus 1 (a real cut), 1 when it
// has none, read by the same statement. A highest number nextOrderNumber
// would refuse (a text, a number out of range) inserts nothing. The check is
// a subquery so that SQLite leaves it out of the MAX read: moved in there,
// it makes the read walk every row of the project.
const QString& insertNextRowSql()
{
    static const QString sql = [] {
        const QStringList& columns = ComputationRowRecord::columnNames();
        QStringList values;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            values << (columns.at(i) == QLatin1String("order_number")
                           ? QStringLiteral("COALESCE(CAST(highest.n AS INTEGER) + 1, 1)")
                           : QStringLiteral("?%1").arg(i + 1));
        }
        const qsizetype project = columns.indexOf(QStringLiteral("project_id")) + 1;
        return QStringLiteral("INSERT INTO computation_rows (%1) SELECT %2 FROM ("
                              "SELECT MAX(order_number) AS n FROM computation_rows "
                              "WHERE project_id = ?%3 AND is_deleted = 0) AS highest "
                              "WHERE (SELECT highest.n IS NULL OR (typeof(highest.n) IN ('integer', 'real') "
                              "AND highest.n >= -2147483648 AND highest.n < 2147483647)) "
                              "RETURNING order_number")
            .arg(joined(columns, QStringLiteral(", ")), joined(values, QStringLiteral(", ")))
            .arg(project);
    }();
    return sql;
}

const QString kRowCountBoundSql =
    QStringLiteral("SELECT count(*) FROM computation_rows WHERE project_id = ?");

const QString kOrderNumberSql =
    QStringLiteral("UPDATE computation_rows SET order_number = ? WHERE row_id = ?");

// The row id check keeps a stale rowid from writing another row.
const QString kOrderNumberAtSql = QStringLiteral(
    "UPDATE computation_rows SET order_number = ? WHERE rowid = ? AND row_id = ?");

const QString kSoftDeleteSql =
    QStringLiteral("UPDATE computation_rows SET is_deleted = 1, deleted_at = ? WHERE row_id = ?");

// The row form's 36 values in column order.
sql::Params columnValues(const ComputationRow& row)
{
    sql::Params values = ComputationRowRecord::fromRow(row).toValues();
    values.reserve(values.size() + 3);
    return values;
}

// Runs a prepared statement once with its current bindings, ready for the next.
void runBound(sql::Statement& statement)
{
    while (statement.step()) {
    }
    statement.reset();
}

// Runs a prepared statement once with these parameters, ready for the next.
void run(sql::Statement& statement, const sql::Params& params)
{
    statement.bindAll(params);
    runBound(statement);
}

// A live row has is_deleted 0; NULL counts as 0.
bool isLive(const sql::Value& isDeleted)
{
    if (isDeleted.isNull())
        return true;
    if (const auto i = isDeleted.integer())
        return *i == 0;
    if (const auto d = isDeleted.real())
        return *d == 0;
    return false;
}

// Equal texts of one load share one buffer. A project's id, its section and
// zone names, price list ids, measure labels and the enumeration keys repeat
// on thousands of rows; kept once they cost one allocation, not one a row.
// Texts are looked up by the bytes SQLite holds, so a repeated one is
// neither converted nor allocated. Sharing is safe: a QString copies its
// buffer before it changes it.
class SharedTexts {
public:
    // The text of these UTF-8 bytes, as QString::fromUtf8 gives it.
    QString text(QByteArrayView utf8, qsizetype& slot)
    {
        if (utf8.isEmpty())
            return QString::fromUtf8(utf8);
        // Neighbouring rows mostly repeat the text of the row above.
        if (slot >= 0) {
            const Entry& last = m_entries[std::size_t(slot)];
            if (QByteArrayView(last.utf8) == utf8)
                return last.text;
        }
        const auto found = m_index.constFind(QByteArray::fromRawData(utf8.data(), utf8.size()));
        if (found != m_index.constEnd()) {
            slot = *found;
            return m_entries[std::size_t(slot)].text;
        }
        slot = qsizetype(m_entries.size());
        m_entries.push_back({utf8.toByteArray(), QString::fromUtf8(utf8)});
        m_index.insert(m_entries.back().utf8, slot);
        return m_entries.back().text;
    }

    // The same text, shared with an equal one met before.
    void share(QString& text)
    {
        if (text.isEmpty())
            return;
        const auto found = m_labels.constFind(text);
        if (found != m_labels.constEnd())
            text = *found;
        else
            m_labels.insert(text);
    }

private:
    struct Entry {
        QByteArray utf8;
        QString text;
    };
    std::vector<Entry> m_entries;
    QHash<QByteArray, qsizetype> m_index;
    QSet<QString> m_labels;
};

// Reads the rows of "SELECT *" by column position, straight into the row
// form. A value of a kind the row form does not take gives nothing: that row
// is then read by name (ComputationRowRecord::fromMap), which fails with
// the column named.
class RecordDecoder {
public:
    explicit RecordDecoder(const sql::Statement& statement)
    {
        QHash<QString, int> at;
        for (int i = 0; i < statement.columnCount(); ++i)
            at.insert(statement.columnName(i), i);
        const QStringList& names = ComputationRowRecord::columnNames();
        m_columns.reserve(std::size_t(names.size()));
        for (const QString& name : names) {
            const int i = at.value(name, -1);
            if (i < 0)
                m_complete = false;
            m_columns.push_back(i);
        }
        m_slots.assign(m_columns.size(), -1);
    }

    // False when a column is missing: every row goes by name.
    bool complete() const { return m_complete; }

    // The row, its measure lines read from the stored bytes (the record's
    // text of them stays empty).
    std::optional<ComputationRow> read(const sql::Statement& statement, SharedTexts& texts)
    {
        bool ok = true;
        std::size_t c = 0;
        const auto next = [&]() { return statement.column(m_columns[c++]); };
        // A text column whose values repeat across rows.
        const auto sharedText = [&]() -> std::optional<QString> {
            const std::size_t at = c++;
            const int column = m_columns[at];
            switch (statement.columnKind(column)) {
            case sql::Value::Kind::Null: return std::nullopt;
            case sql::Value::Kind::Text: return texts.text(statement.columnUtf8(column), m_slots[at]);
            default: ok = false; return std::nullopt;
            }
        };
        const auto shared = [&](const QString& fallback = {}) {
            return sharedText().value_or(fallback);
        };
        const auto optionalText = [&]() -> std::optional<QString> {
            const sql::Value v = next();
            if (v.isNull())
                return std::nullopt;
            auto t = v.text();
            ok = ok && t.has_value();
            return t;
        };
        const auto text = [&](const QString& fallback = {}) {
            return optionalText().value_or(fallback);
        };
        const auto required = [&](std::optional<QString> t) {
            ok = ok && t.has_value();
            return t.value_or(QString());
        };
        const auto optionalReal = [&]() -> std::optional<double> {
            const sql::Value v = next();
            if (v.isNull())
                return std::nullopt;
            if (const auto n = v.number())
                return n;
            ok = false;
            return std::nullopt;
        };
        const auto real = [&](double fallback) { return optionalReal().value_or(fallback); };
        const auto flag = [&]() {
            const sql::Value v = next();
            if (v.isNull())
                return false;
            const auto i = v.integer();
            ok = ok && i.has_value();
            return i == 1;
        };

        ComputationRowRecord r;
        r.rowId = required(optionalText());
        r.projectId = required(sharedText());
        // Any number, cut; a value out of range goes by name, to fail there.
        const double order = std::trunc(real(0));
        ok = ok && order <= std::numeric_limits<int>::max()
            && order >= std::numeric_limits<int>::min();
        r.orderNumber = ok ? int(order) : 0;
        r.description = text();
        r.category = shared(QStringLiteral("custom_note"));
        r.customNote = optionalText();
        r.multiplier = real(1);
        r.length = optionalReal();
        r.width = optionalReal();
        r.height = optionalReal();
        r.quantity = real(0);
        r.unitPrice = real(0);
        r.total = real(0);
        r.categoryLocked = flag();
        r.sectionName = shared();
        r.manualQuantity = optionalReal();
        r.rowUnitType = shared(QStringLiteral("m2"));
        r.rowZoneId = shared();
        r.rowZoneName = shared();
        r.calcMode = shared(QStringLiteral("volume"));
        r.notes = text();
        r.isAccounting = flag();
        r.measurementDate = optionalText();
        if (const sql::Value salId = next(); !salId.isNull()) {
            r.salId = salId.integer();
            ok = ok && r.salId.has_value();
        }
        r.isExtra = flag();
        r.laborPercent = real(0);
        r.materialPercent = real(0);
        r.equipmentPercent = real(0);
        r.overheadPercent = real(0);
        r.rentalType = shared(QStringLiteral("none"));
        r.isSafety = flag();
        r.priceListItemId = sharedText();
        const int linesColumn = m_columns[c++];
        const sql::Value::Kind linesKind = statement.columnKind(linesColumn);
        ok = ok && (linesKind == sql::Value::Kind::Text || linesKind == sql::Value::Kind::Null);
        r.lineNote = text();
        r.calcDensity = optionalReal();
        r.fromListing = flag();
        if (!ok)
            return std::nullopt;
        ComputationRow row = r.toRow();
        if (linesKind == sql::Value::Kind::Text) {
            row.measureLines = parseMeasureLinesUtf8(statement.columnUtf8(linesColumn));
            for (MeasureLine& line : row.measureLines)
                texts.share(line.label);
        }
        return row;
    }

private:
    std::vector<int> m_columns; // in the order of ComputationRowRecord::columnNames()
    std::vector<qsizetype> m_slots; // by column: the shared text it gave last
    bool m_complete = true;
};

} // namespace

void ComputationRowsRepository::syncChangedRows(const RowsDelta& delta, const QString& projectId)
{
    syncRows(delta.target.rows(), projectId);
}

int ComputationRowsRepository::insertNext(const ComputationRow& row)
{
    ComputationRow numbered = row;
    numbered.orderNumber = nextOrderNumber(row.projectId);
    insert(numbered);
    return numbered.orderNumber;
}

void ComputationRowsRepository::storeOrderChanges(const OrderDelta& delta)
{
    batchUpdate(delta.target.rows());
}

QHash<QString, qint64> ComputationRowsRepository::billingStamps(const QString& projectId)
{
    QHash<QString, qint64> stamps;
    for (const ComputationRow& row : loadByProject(projectId)) {
        if (row.salId)
            stamps.insert(row.id, *row.salId);
    }
    return stamps;
}

SqliteComputationRowsRepository::SqliteComputationRowsRepository(AppDatabase& database,
                                                                 const Clock& clock)
    : m_database(database), m_clock(clock) {}

QList<ComputationRow> SqliteComputationRowsRepository::loadByProject(const QString& projectId)
{
    return storing("Failed to load computation rows", [&] {
        sql::Statement statement(
            m_database.database(),
            QStringLiteral("SELECT *, rowid FROM computation_rows WHERE project_id = ? "
                           "AND is_deleted = 0 ORDER BY order_number ASC"));
        statement.bindAll({projectId});
        RecordDecoder decoder(statement);
        SharedTexts texts;
        const int rowIdColumn = statement.columnCount() - 1;
        int idColumn = -1;
        for (int i = 0; i < rowIdColumn && idColumn < 0; ++i) {
            if (statement.columnName(i) == QLatin1String("row_id"))
                idColumn = i;
        }
        QList<ComputationRow> rows;
        // Grown a row at a time, a large project's list would be copied
        // whole several times over. The index counts the project's rows,
        // deleted ones too: a bound, cheap to read. The list is the one
        // shown, so it gets the room a shown list keeps from the start.
        {
            sql::Statement& count = m_database.database().prepared(kRowCountBoundSql);
            count.bindAll({projectId});
            if (count.step())
                rows.reserve(shownRowsRoom(qsizetype(count.column(0).integer().value_or(0))));
            count.reset();
        }
        // The id texts are kept in the order read, while each row is at
        // hand; the places are then sorted by rowid with their keys.
        struct Loaded {
            PlacedRow place;
            const QChar* key;
        };
        std::vector<Loaded> loaded;
        loaded.reserve(std::size_t(rows.capacity()));
        // A load that fails midway leaves no places: every row is then
        // written by its id.
        m_placed.clear();
        m_placedAt.clear();
        m_placedIds.clear();
        m_placedIdTexts.clear();
        m_placedIdTexts.reserve(rows.capacity());
        while (statement.step()) {
            std::optional<ComputationRow> row;
            if (decoder.complete())
                row = decoder.read(statement, texts);
            rows.append(row ? std::move(*row)
                            : ComputationRowRecord::fromMap(statement.row()).toRow());
            const auto at = statement.column(rowIdColumn).integer();
            // An empty id has no text of its own to be known by.
            if (at && idColumn >= 0 && !rows.last().id.isEmpty()) {
                const QByteArrayView id = statement.columnUtf8(idColumn);
                loaded.push_back({{*at, m_placedIds.size(), id.size()}, rows.last().id.constData()});
                m_placedIds.append(id);
                m_placedIdTexts.append(rows.last().id);
            }
        }
        // Rows added in their order come out in rowid order already.
        const auto byRowid = [](const Loaded& a, const Loaded& b) { return a.place.rowid < b.place.rowid; };
        if (!std::is_sorted(loaded.begin(), loaded.end(), byRowid))
            std::sort(loaded.begin(), loaded.end(), byRowid);
        m_placed.reserve(loaded.size());
        m_placedAt.reserve(qsizetype(loaded.size()));
        for (const Loaded& row : loaded) {
            m_placedAt.insert(row.key, qsizetype(m_placed.size()));
            m_placed.push_back(row.place);
        }
        return rows;
    });
}

QHash<QString, qint64> SqliteComputationRowsRepository::billingStamps(const QString& projectId)
{
    return storing("Failed to load billing stamps", [&] {
        QHash<QString, qint64> stamps;
        for (const sql::Row& row : m_database.database().query(
                 QStringLiteral("SELECT row_id, sal_id FROM computation_rows "
                                "WHERE project_id = ? AND is_deleted = 0 AND sal_id IS NOT NULL"),
                 {projectId})) {
            const std::optional<QString> id = row.value(QStringLiteral("row_id")).text();
            const std::optional<qint64> salId = row.value(QStringLiteral("sal_id")).integer();
            if (id && salId)
                stamps.insert(*id, *salId);
        }
        return stamps;
    });
}

int SqliteComputationRowsRepository::nextOrderNumber(const QString& projectId)
{
    return storing("Failed to get next order number", [&] {
        // Read straight from the statement: this runs on every add.
        sql::Statement& statement = m_database.database().prepared(kNextOrderNumberSql);
        statement.bindAll({projectId});
        sql::Row row;
        if (statement.step())
            row.insert(QStringLiteral("max_order"), statement.column(0));
        statement.reset();
        const ColumnReader read(row, kRowsTable);
        if (row.value(QStringLiteral("max_order")).isNull())
            return 1;
        // Older files may hold reals here; they are read cut, as the row form does.
        const double highest = std::trunc(read.real(QStringLiteral("max_order")));
        if (!(highest < std::numeric_limits<int>::max() && highest >= std::numeric_limits<int>::min()))
            read.fail(QStringLiteral("max_order"), QStringLiteral("number out of range"));
        return int(highest) + 1;
    });
}

void SqliteComputationRowsRepository::insert(const ComputationRow& row)
{
    storing("Failed to insert computation row", [&] {
        run(m_database.database().prepared(insertRowSql()), columnValues(row));
    });
}

int SqliteComputationRowsRepository::insertNext(const ComputationRow& row)
{
    qint64 number = 0;
    bool stored = false;
    try {
        sql::Statement& statement = m_database.database().prepared(insertNextRowSql());
        statement.bindAll(columnValues(row));
        if (statement.step()) {
            if (const std::optional<qint64> n = statement.column(0).integer()) {
                number = *n;
                stored = true;
            }
        }
        runBound(statement);
    } catch (const std::exception&) {
        // A failed statement stores nothing. The two steps below fail again,
        // each with its own message.
        stored = false;
    }
    // Also when the number found is one nextOrderNumber refuses.
    if (!stored)
        return ComputationRowsRepository::insertNext(row);
    return int(number);
}

void SqliteComputationRowsRepository::update(const ComputationRow& row)
{
    storing("Failed to update computation row", [&] {
        run(m_database.database().prepared(updateRowSql()), columnValues(row) << row.id);
    });
}

void SqliteComputationRowsRepository::softDelete(const QString& rowId)
{
    storing("Failed to delete computation row", [&] {
        m_database.database().exec(kSoftDeleteSql, {storedTimeText(m_clock.now()), rowId});
    });
}

void SqliteComputationRowsRepository::batchUpdate(const QList<ComputationRow>& rows)
{
    storing("Failed to batch-update computation rows", [&] {
        sql::Database& db = m_database.database();
        sql::Savepoint transaction(db);
        {
            sql::Statement statement(db, updateRowSql());
            for (const ComputationRow& row : rows)
                run(statement, columnValues(row) << row.id);
        }
        transaction.release();
    });
}

void SqliteComputationRowsRepository::syncRows(const QList<ComputationRow>& rows,
                                               const QString& projectId)
{
    storing("Failed to sync computation rows", [&] {
        sql::Database& db = m_database.database();
        sql::Savepoint transaction(db);
        {
            QSet<QString> known;
            QStringList live;
            for (const sql::Row& stored :
                 db.query(QStringLiteral("SELECT row_id, is_deleted FROM computation_rows "
                                         "WHERE project_id = ?"),
                          {projectId})) {
                const QString id = stored.value(QStringLiteral("row_id")).text().value_or(QString());
                known.insert(id);
                if (isLive(stored.value(QStringLiteral("is_deleted"))))
                    live << id;
            }
            QSet<QString> given;
            for (const ComputationRow& row : rows)
                given.insert(row.id);

            // One stamp for everything this sync removes.
            const QString now = storedTimeText(m_clock.now());
            sql::Statement remove(db, kSoftDeleteSql);
            for (const QString& id : std::as_const(live)) {
                if (!given.contains(id))
                    run(remove, {now, id});
            }

            sql::Statement insert(db, syncInsertSql());
            sql::Statement update(db, syncUpdateSql());
            for (const ComputationRow& row : rows) {
                sql::Params values = columnValues(row);
                values << 0 << sql::Value();
                if (known.contains(row.id))
                    run(update, values << row.id);
                else
                    run(insert, values);
            }
        }
        transaction.release();
    });
}

void SqliteComputationRowsRepository::batchSoftDelete(const QStringList& rowIds)
{
    if (rowIds.isEmpty())
        return;
    storing("Failed to batch delete rows", [&] {
        sql::Database& db = m_database.database();
        sql::Savepoint transaction(db);
        {
            sql::Statement remove(db, kSoftDeleteSql);
            for (const QString& id : rowIds)
                run(remove, {storedTimeText(m_clock.now()), id});
        }
        transaction.release();
    });
}

// Where the rows of the last load sit (see PlacedRow).
struct SqliteComputationRowsRepository::Placement {
    const std::vector<PlacedRow>& placed;
    const QHash<const QChar*, qsizetype>& at;
    const QByteArray& ids;
};

// The same, copied for a write on the worker: a load on the window's thread
// may replace the repository's own meanwhile. The id texts keep the keys'
// buffers alive, so no other text can come to sit at one of them.
struct SqliteComputationRowsRepository::PlacementCopy {
    std::vector<PlacedRow> placed;
    QHash<const QChar*, qsizetype> at;
    QStringList idTexts;
    QByteArray ids;

    Placement view() const { return {placed, at, ids}; }
};

SqliteComputationRowsRepository::Placement SqliteComputationRowsRepository::placement() const
{
    return {m_placed, m_placedAt, m_placedIds};
}

template <typename Data, typename Write>
WriteInProgress SqliteComputationRowsRepository::writeAside(sql::Database& db, std::shared_ptr<const Data> data,
                                                            Write write)
{
    auto promise = std::make_shared<QPromise<void>>();
    WriteInProgress progress{promise->future(), std::make_shared<std::exception_ptr>(), data};
    promise->start();
    db.runAside([&db, data = std::move(data), write = std::move(write), promise,
                 failure = progress.failure]() mutable {
        try {
            write(db, *data);
        } catch (...) {
            *failure = std::current_exception();
        }
        // The rows go with the caller's copy, on its own thread.
        data.reset();
        promise->finish();
    });
    return progress;
}

std::optional<WriteInProgress> ComputationRowsRepository::startOrderChanges(OrderDelta delta)
{
    storeOrderChanges(delta);
    return std::nullopt;
}

std::optional<WriteInProgress> ComputationRowsRepository::startChangedRowsSync(const SharedRows& shown,
                                                                              const SharedRows& target,
                                                                              const QString& projectId)
{
    syncChangedRows(rowsDelta(shown, target), projectId);
    return std::nullopt;
}

void SqliteComputationRowsRepository::syncChangedRows(const RowsDelta& given,
                                                      const QString& projectId)
{
    const bool unchanged = given.removed.isEmpty() && given.written.empty() && given.renumbered.empty();
    if (unchanged && given.target.isEmpty()) {
        syncRows({}, projectId);
        return;
    }
    // Read once, as the full sync does, whether or not a row goes.
    const QString now = storedTimeText(m_clock.now());
    storing("Failed to sync computation rows",
            [&] { syncChangedRowsOn(m_database.database(), given, projectId, now, placement()); });
}

std::optional<WriteInProgress> SqliteComputationRowsRepository::startChangedRowsSync(const SharedRows& shown,
                                                                                    const SharedRows& target,
                                                                                    const QString& projectId)
{
    // The rows between the lists' common ends are the most it may write.
    const CommonEnds ends = commonEnds(shown, target);
    const auto span = std::size_t(std::max(shown.size(), target.size()) - ends.head - ends.tail);
    if (span == 0 || span < m_asideFrom) {
        syncChangedRows(rowsDelta(shown, target), projectId);
        return std::nullopt;
    }
    struct Data {
        SharedRows shown;
        SharedRows target;
        QString projectId;
        QString now;
        PlacementCopy placement;
    };
    sql::Database& db = storing("Failed to sync computation rows", [&]() -> sql::Database& {
        return m_database.database();
    });
    auto data = std::make_shared<const Data>(
        Data{shown, target, projectId, storedTimeText(m_clock.now()),
             PlacementCopy{m_placed, m_placedAt, m_placedIdTexts, m_placedIds}});
    return writeAside(db, std::move(data), [](sql::Database& on, const Data& d) {
        storing("Failed to sync computation rows", [&] {
            syncChangedRowsOn(on, rowsDelta(d.shown, d.target), d.projectId, d.now, d.placement.view());
        });
    });
}

void SqliteComputationRowsRepository::syncChangedRowsOn(sql::Database& db, const RowsDelta& given,
                                                        const QString& projectId, const QString& now,
                                                        const Placement& placement)
{
    // With nothing to change one row is still written, so that a store that
    // cannot be written fails as the full sync would.
    RowsDelta touched;
    const bool unchanged = given.removed.isEmpty() && given.written.empty() && given.renumbered.empty();
    if (unchanged && !given.target.isEmpty())
        touched.written.push_back({numberedRow(given.target.at(0)), true});
    const RowsDelta& delta = unchanged ? touched : given;
    sql::Savepoint transaction(db);
    {
        // An undo or redo of one edit writes a row or two: the statements
        // are the connection's kept ones.
        if (!delta.removed.isEmpty()) {
            sql::Statement& remove = db.prepared(kSyncRemoveSql);
            for (const QString& id : delta.removed)
                run(remove, {now, id, projectId});
        }
        for (const RowsDelta::Written& written : delta.written) {
            const ComputationRow& row = *written.row;
            bool stored = written.live;
            if (!stored) {
                sql::Statement& known = db.prepared(kKnownRowSql);
                known.bindAll({row.id, projectId});
                stored = known.step();
                known.reset();
            }
            sql::Params values = columnValues(row);
            values << 0 << sql::Value();
            if (stored)
                run(db.prepared(syncUpdateSql()), values << row.id);
            else
                run(db.prepared(syncInsertSql()), values);
        }
        renumber(db, delta.renumbered, placement);
    }
    transaction.release();
}

void SqliteComputationRowsRepository::renumber(sql::Database& db, const std::vector<RowSlot>& rows,
                                               const Placement& placement)
{
    if (rows.empty())
        return;
    // A new order touches rows all over the table: in rowid order each page
    // of the table is visited once, and a known rowid skips the search by
    // row id. Each row found goes to its place's slot, and the slots are in
    // rowid order.
    std::vector<const RowSlot*> inTableOrder(placement.placed.size());
    std::vector<const RowSlot*> byId;
    const std::size_t count = rows.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 8 < count)
            prefetch(rows[i + 8].row.get());
        const RowSlot* row = &rows[i];
        const auto at = placement.at.constFind(row->row->id.constData());
        if (at != placement.at.constEnd() && !inTableOrder[std::size_t(*at)])
            inTableOrder[std::size_t(*at)] = row;
        else
            byId.push_back(row);
    }
    std::optional<sql::Statement> renumber;
    for (std::size_t at = 0; at < inTableOrder.size(); ++at) {
        const RowSlot* row = inTableOrder[at];
        if (!row)
            continue;
        if (!renumber)
            renumber.emplace(db, kOrderNumberAtSql);
        const PlacedRow& placed = placement.placed[at];
        renumber->bindInteger(1, row->number);
        renumber->bindInteger(2, placed.rowid);
        renumber->bindUtf8Unowned(3, QByteArrayView(placement.ids).sliced(placed.idStart, placed.idSize));
        runBound(*renumber);
        if (sqlite3_changes(db.handle()) == 0)
            byId.push_back(row);
    }
    if (!byId.empty()) {
        // In key order, each page of the row id index is visited once.
        std::sort(byId.begin(), byId.end(),
                  [](const RowSlot* a, const RowSlot* b) { return a->row->id < b->row->id; });
        sql::Statement renumber(db, kOrderNumberSql);
        for (const RowSlot* row : byId) {
            renumber.bind(1, row->number);
            renumber.bind(2, row->row->id);
            runBound(renumber);
        }
    }
}

void SqliteComputationRowsRepository::storeOrderChangesOn(sql::Database& db, const OrderDelta& delta,
                                                          const Placement& placement)
{
    sql::Savepoint transaction(db);
    {
        renumber(db, delta.renumbered, placement);
        if (!delta.rewritten.empty()) {
            sql::Statement statement(db, updateRowSql());
            for (const RowRef& row : delta.rewritten)
                run(statement, columnValues(*row) << row->id);
        }
    }
    transaction.release();
}

void SqliteComputationRowsRepository::storeOrderChanges(const OrderDelta& given)
{
    // As above: an unchanged order still writes one order number.
    OrderDelta touched;
    const bool unchanged =
        given.renumbered.empty() && given.rewritten.empty() && !given.target.isEmpty();
    if (unchanged)
        touched.renumbered.push_back(given.target.at(0));
    const OrderDelta& delta = unchanged ? touched : given;
    storing("Failed to batch-update computation rows",
            [&] { storeOrderChangesOn(m_database.database(), delta, placement()); });
}

std::optional<WriteInProgress> SqliteComputationRowsRepository::startOrderChanges(OrderDelta delta)
{
    const std::size_t rows = delta.renumbered.size() + delta.rewritten.size();
    if (rows == 0 || rows < m_asideFrom) {
        storeOrderChanges(delta);
        return std::nullopt;
    }
    struct Data {
        OrderDelta delta;
        PlacementCopy placement;
    };
    sql::Database& db = storing("Failed to batch-update computation rows", [&]() -> sql::Database& {
        return m_database.database();
    });
    auto data = std::make_shared<const Data>(
        Data{std::move(delta), PlacementCopy{m_placed, m_placedAt, m_placedIdTexts, m_placedIds}});
    return writeAside(db, std::move(data), [](sql::Database& on, const Data& d) {
        storing("Failed to batch-update computation rows",
                [&] { storeOrderChangesOn(on, d.delta, d.placement.view()); });
    });
}

} // namespace qd
