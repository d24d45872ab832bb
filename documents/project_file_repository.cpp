/*
 * Stores projects read from project files, copies one project's content into another and gathers a
 * project's records for writing as a file. An import goes from bytes to a ParsedProjectFile, whose
 * column indices refer to the ProjectFileSchema it was parsed with, so the same schema must go on
 * to the store. Storing runs either in a single transaction (storeProjectFile) or in time-limited
 * slices (StoreJob). Gathering is sliced too (SnapshotJob), and snapshotForFile runs those slices
 * to the end. Both jobs are stepped until step answers true. Signature images live outside the
 * database, so writing them is ordered around the commit.
 */
#include "documents/project_file_repository.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "documents/capped_read.h"
#include "store/app_database.h"
#include "store/photos/signatures.h"
#include "store/project/user_scope.h"
#include "store/records/stored_time.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace qd {

namespace {

const QString kConfigDrafts = QStringLiteral("config_drafts");
const QString kRows = QStringLiteral("computation_rows");
const QString kZones = QStringLiteral("zones");
const QString kPricing = QStringLiteral("project_pricing");

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Sets the column's value in place, or appends it when the record lacks it.
void setColumn(ColumnList& record, const QString& name, sql::Value value)
{
    for (auto& [key, v] : record)
        if (key == name) {
            v = std::move(value);
            return;
        }
    record.emplace_back(name, std::move(value));
}

// Answers a pointer into the record, good only until the record changes. nullptr means the column
// is absent, which differs from a column that holds null.
const sql::Value* findColumn(const ColumnList& record, const QString& name)
{
    for (const auto& [key, v] : record)
        if (key == name)
            return &v;
    return nullptr;
}

// Every row of the query, its columns in the order SQLite gives them.
std::vector<ColumnList> orderedRows(sql::Database& db, const QString& sql, const sql::Params& params)
{
    sql::Statement st(db, sql);
    st.bindAll(params);
    std::vector<ColumnList> rows;
    const int columns = st.columnCount();
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << st.columnName(c);
    while (st.step()) {
        ColumnList record;
        record.reserve(std::size_t(columns));
        for (int c = 0; c < columns; ++c)
            record.emplace_back(names[c], st.column(c));
        rows.push_back(std::move(record));
    }
    return rows;
}

// The columns of each table, read once per transaction, and one prepared
// INSERT per table and column list: the records of one file or project
// nearly always share their columns.
class TableColumns {
public:
    explicit TableColumns(sql::Database& db) : m_db(db) {}

    // The pointer leads into the cached table and stays good as long as this object lives: tables
    // read later go into a std::map, which does not move its entries.
    const sql::ColumnInfo* find(const QString& table, const QString& name)
    {
        const Table& t = tableOf(table);
        const auto it = t.byName.constFind(name);
        return it == t.byName.cend() ? nullptr : &t.columns[std::size_t(*it)];
    }

    // Columns the table lacks are dropped without an error and the rest keep their order. insert
    // relies on that order, as it finds its statements by the ordered list of names.
    ColumnList keep(const QString& table, const ColumnList& record)
    {
        ColumnList kept;
        kept.reserve(record.size());
        for (const auto& entry : record)
            if (find(table, entry.first))
                kept.push_back(entry);
        return kept;
    }

    // INSERT [OR REPLACE] of the record's columns that the table has; the
    // names come from the table itself, the values are bound.
    void insert(const QString& table, const ColumnList& record, sql::Conflict conflict = sql::Conflict::None)
    {
        const ColumnList kept = keep(table, record);
        QStringList names;
        sql::Params values;
        for (const auto& [name, value] : kept) {
            // A column name becomes part of the SQL text and cannot be bound like a value, so one
            // that is not a plain identifier ends the insert.
            if (!sql::isPlainIdentifier(name))
                throw StorageException(QStringLiteral("Unusable column name"), name);
            names << name;
            values << value;
        }
        // The order of the names counts, because values are bound by position: a, b and b, a get a
        // statement each. The conflict mode counts because it is part of the SQL.
        auto it = std::find_if(m_inserts.begin(), m_inserts.end(), [&](const Insert& i) {
            return i.conflict == conflict && i.table == table && i.columns == names;
        });
        if (it == m_inserts.end()) {
            QStringList marks;
            marks.fill(QStringLiteral("?"), names.size());
            const QString verb = conflict == sql::Conflict::Replace ? QStringLiteral("INSERT OR REPLACE")
                                                                    : QStringLiteral("INSERT");
            // SQLite does not accept an empty column list, so a record with no known column takes
            // the DEFAULT VALUES form. Columns a and b of a table t give INSERT INTO t (a, b)
            // VALUES (?, ?).
            const QString sql = names.isEmpty()
                ? QStringLiteral("%1 INTO %2 DEFAULT VALUES").arg(verb, table)
                : QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
                      .arg(verb, table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            m_inserts.push_back({table, conflict, names, std::make_unique<sql::Statement>(m_db, sql)});
            it = std::prev(m_inserts.end());
        }
        sql::Statement& st = *it->statement;
        st.bindAll(values);
        st.step();
        st.reset();
    }

private:
    struct Table {
        std::vector<sql::ColumnInfo> columns;
        QHash<QString, int> byName;
    };

    const Table& tableOf(const QString& table)
    {
        auto it = m_tables.find(table);
        if (it == m_tables.end()) {
            Table t;
            t.columns = m_db.tableInfo(table);
            for (std::size_t i = 0; i < t.columns.size(); ++i)
                t.byName.insert(t.columns[i].name, int(i));
            it = m_tables.emplace(table, std::move(t)).first;
        }
        return it->second;
    }

    struct Insert {
        QString table;
        sql::Conflict conflict;
        QStringList columns;
        std::unique_ptr<sql::Statement> statement;
    };

    sql::Database& m_db;
    // Filled on first use and kept for the object's life, so a column added to a table meanwhile
    // would not be seen.
    std::map<QString, Table> m_tables;
    std::vector<Insert> m_inserts;
};

// Works on copies of the records, so the content passed in stays as it was. It opens no
// transaction: a caller that wants all or nothing has to hold one, as copyProjectContent does.
void insertContent(TableColumns& columns, const ProjectContent& content, const QString& targetId)
{
    // Leads from old zone ids to new ones, which is why the zones go before the rows: if zone Z1
    // is stored under the new id N1, a row whose row_zone_id is Z1 is written with N1.
    std::map<QString, QString> zoneIds;
    for (const ColumnList& source : content.zones) {
        ColumnList zone = source;
        const QString id = newId();
        if (const sql::Value* old = findColumn(source, QStringLiteral("zone_id")); old && old->text())
            zoneIds[*old->text()] = id;
        setColumn(zone, QStringLiteral("zone_id"), id);
        setColumn(zone, QStringLiteral("project_id"), targetId);
        columns.insert(kZones, zone);
    }
    for (const ColumnList& source : content.rows) {
        ColumnList row = source;
        setColumn(row, QStringLiteral("row_id"), newId());
        setColumn(row, QStringLiteral("project_id"), targetId);
        QString zoneId;
        if (const sql::Value* old = findColumn(source, QStringLiteral("row_zone_id")); old && old->text()) {
            const auto mapped = zoneIds.find(*old->text());
            // A zone id that none of the copied zones had is carried over unchanged.
            zoneId = mapped != zoneIds.end() ? mapped->second : *old->text();
        }
        setColumn(row, QStringLiteral("row_zone_id"), zoneId);
        // The copy is stored as not deleted and without a sal_id, whatever the source row held.
        // setColumn adds these columns when the source lacks them, and insert drops them again
        // when the table does.
        setColumn(row, QStringLiteral("is_deleted"), 0);
        setColumn(row, QStringLiteral("deleted_at"), sql::Value());
        setColumn(row, QStringLiteral("sal_id"), sql::Value());
        columns.insert(kRows, row);
    }
    for (const ColumnList& source : content.pricing) {
        ColumnList pricing = source;
        setColumn(pricing, QStringLiteral("project_id"), targetId);
        // The target may already have a pricing record; where a unique key clashes, the copied one
        // takes its place. Zones and rows come with fresh ids and use a plain INSERT.
        columns.insert(kPricing, pricing, sql::Conflict::Replace);
    }
}

} // namespace

SqliteProjectFileRepository::SqliteProjectFileRepository(AppDatabase& database, QString userId,
                                                         const KnownFolders& folders, const Clock& clock)
    : ProjectFileRepository(database, std::move(userId)), m_folders(folders), m_clock(clock)
{
}

// Soft-deleted rows are left out. These are three separate queries, so they are sure to show one
// state of the project only inside a transaction.
ProjectContent SqliteProjectFileRepository::readProjectContent(sql::Database& db, const QString& projectId)
{
    ProjectContent content;
    content.rows = orderedRows(
        db, QStringLiteral("SELECT * FROM computation_rows WHERE project_id = ? AND is_deleted = 0 ORDER BY order_number"),
        {projectId});
    content.zones = orderedRows(db, QStringLiteral("SELECT * FROM zones WHERE project_id = ?"), {projectId});
    content.pricing = orderedRows(db, QStringLiteral("SELECT * FROM project_pricing WHERE project_id = ?"), {projectId});
    return content;
}

void SqliteProjectFileRepository::insertProjectContent(sql::Database& db, const ProjectContent& content,
                                                       const QString& targetId)
{
    TableColumns columns(db);
    insertContent(columns, content, targetId);
}

ColumnList SqliteProjectFileRepository::keepTableColumns(sql::Database& db, const QString& table,
                                                         const ColumnList& record)
{
    return TableColumns(db).keep(table, record);
}

ProjectFileSnapshot SqliteProjectFileRepository::snapshotForFile(const QString& draftId)
{
    const std::unique_ptr<SnapshotJob> job = startSnapshot(draftId);
    // With the largest int as its budget, a slice does not stop for time, so the first step reads
    // through to the last row.
    while (!job->step(std::numeric_limits<int>::max())) {
    }
    return job->take();
}

QString SqliteProjectFileRepository::buildProjectFileJson(const QString& draftId)
{
    return QString::fromUtf8(projectFileJson(snapshotForFile(draftId)));
}

ProjectFileSchema SqliteProjectFileRepository::projectFileSchema()
{
    return readProjectFileSchema(database().database());
}

// Fixes the new project's id, its owner and the time before parsing, so that parseProjectFile
// needs neither the database nor the clock.
ProjectFileStamp SqliteProjectFileRepository::newImportStamp() const
{
    return {newId(), userId(), storedTimeText(m_clock.now())};
}

namespace {

// One prepared INSERT per table and column list: the records of one file
// nearly always share their columns, so the last one is tried first.
class RecordInserter {
public:
    // Keeps a reference to the column list, so the schema must outlive the inserter. The cells'
    // column numbers index that list.
    RecordInserter(sql::Database& db, QString table, const std::vector<sql::ColumnInfo>& columns,
                   sql::Conflict conflict = sql::Conflict::None)
        : m_db(db), m_table(std::move(table)), m_columns(columns), m_conflict(conflict)
    {
    }

    void insert(const CompactTexts& texts, const CompactCell* begin, const CompactCell* end)
    {
        // The record's column indices, in order, are the key to its statement. Records with
        // columns 0, 2, 5 share one statement; a record that leaves out 2 has the key 0, 5 and
        // gets another.
        m_key.clear();
        for (const CompactCell* c = begin; c != end; ++c)
            m_key.push_back(c->column);
        if (m_last < 0 || m_statements[std::size_t(m_last)].first != m_key) {
            const auto found = std::find_if(m_statements.begin(), m_statements.end(),
                                            [this](const auto& s) { return s.first == m_key; });
            m_last = found != m_statements.end() ? int(found - m_statements.begin()) : prepare();
        }
        sql::Statement& st = *m_statements[std::size_t(m_last)].second;
        // SQLite numbers parameters from 1. prepare lists the columns in the order of the key,
        // which is the order of the cells, so the position alone ties a value to its column.
        int index = 1;
        for (const CompactCell* c = begin; c != end; ++c, ++index) {
            switch (c->kind) {
            case CompactCell::Null: st.bind(index, sql::Value()); break;
            case CompactCell::Integer: st.bindInteger(index, c->integer()); break;
            case CompactCell::Real: st.bind(index, sql::Value(c->real())); break;
            // The view points into the texts' buffers. The caller holds them through the step and
            // reset below, so the bytes stay in place while the statement uses them.
            case CompactCell::Text: st.bindUtf8Unowned(index, texts.text(*c)); break;
            }
        }
        st.step();
        st.reset();
    }

private:
    int prepare()
    {
        QStringList names, marks;
        for (const quint16 column : m_key) {
            const QString& name = m_columns[column].name;
            if (!sql::isPlainIdentifier(name))
                throw StorageException(QStringLiteral("Unusable column name"), name);
            names << name;
            marks << QStringLiteral("?");
        }
        const QString verb =
            m_conflict == sql::Conflict::Replace ? QStringLiteral("INSERT OR REPLACE") : QStringLiteral("INSERT");
        const QString sql = names.isEmpty()
            ? QStringLiteral("%1 INTO %2 DEFAULT VALUES").arg(verb, m_table)
            : QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
                  .arg(verb, m_table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        m_statements.emplace_back(m_key, std::make_unique<sql::Statement>(m_db, sql));
        // An index rather than a reference, since adding a further statement may move the vector's
        // elements.
        return int(m_statements.size() - 1);
    }

    sql::Database& m_db;
    QString m_table;
    const std::vector<sql::ColumnInfo>& m_columns;
    sql::Conflict m_conflict;
    std::vector<std::pair<std::vector<quint16>, std::unique_ptr<sql::Statement>>> m_statements;
    std::vector<quint16> m_key;
    // The statement used last, as an index into m_statements; -1 until the first record.
    int m_last = -1;
};

void insertRecords(RecordInserter& inserter, const CompactTexts& texts, const CompactRecords& records)
{
    for (std::size_t i = 0; i < records.size(); ++i)
        inserter.insert(texts, records.begin(i), records.end(i));
}

} // namespace

QString SqliteProjectFileRepository::storeProjectFile(const ProjectFileSchema& schema, const ParsedProjectFile& file)
{
    return storeProjectFile(database().database(), signaturesFolder(), schema, file);
}

QString SqliteProjectFileRepository::signaturesFolder() const
{
    return qd::signaturesFolder(m_folders);
}

QString SqliteProjectFileRepository::storeProjectFile(sql::Database& db, const QString& signaturesFolder,
                                                      const ProjectFileSchema& schema, const ParsedProjectFile& file,
                                                      const std::function<void(int)>& progress)
{
    // The records and the signature files come in together or not at all:
    // the files are on disk, under a pending name, before the commit, take
    // their own name after it and go again when it does not happen.
    PendingSignatures signatures(signaturesFolder);
    const sql::BulkWriteCache cache(db);
    // Locals are destroyed in reverse order. When an insert throws, the statements end first, then
    // the transaction, and the pending signatures last, when the records' fate is already settled.
    sql::Transaction transaction(db);
    RecordInserter drafts(db, kConfigDrafts, schema.drafts);
    RecordInserter zones(db, kZones, schema.zones);
    RecordInserter rows(db, kRows, schema.rows);
    RecordInserter pricing(db, kPricing, schema.pricing, sql::Conflict::Replace);
    insertRecords(drafts, file.texts, file.project);
    insertRecords(zones, file.texts, file.zones);
    const std::size_t count = file.rows.size();
    for (std::size_t i = 0; i < count; ++i) {
        rows.insert(file.texts, file.rows.begin(i), file.rows.end(i));
        // Reported every 1024 rows in thousandths of the rows. With 5000 rows the calls give 204,
        // 409, 614 and 819; 1000 comes only when the count is a multiple of 1024, so a caller must
        // take the return, not the figure, as the end.
        if (progress && (i + 1) % 1024 == 0)
            progress(int((i + 1) * 1000 / count));
    }
    insertRecords(pricing, file.texts, file.pricing);
    for (const auto& [role, bytes] : file.signatures)
        signatures.write(file.draftId, role, bytes);
    transaction.commit();
    signatures.keep(); // after the commit: what it throws leaves the project stored
    return file.draftId;
}

QString SqliteProjectFileRepository::storeProjectFileTo(const QString& databasePath, const QString& signaturesFolder,
                                                        const ProjectFileSchema& schema, const ParsedProjectFile& file,
                                                        const std::function<void(int)>& progress)
{
    // A connection of its own, closed on return. The repository's connection is not touched, so
    // this can run on another thread than that one's.
    const std::unique_ptr<sql::Database> db = sql::Database::open(databasePath);
    return storeProjectFile(*db, signaturesFolder, schema, file, progress);
}

std::unique_ptr<SqliteProjectFileRepository::SnapshotJob>
SqliteProjectFileRepository::startSnapshot(const QString& draftId)
{
    return std::make_unique<SnapshotJob>(database().database(), m_folders, m_clock, draftId);
}

SqliteProjectFileRepository::SnapshotJob::SnapshotJob(sql::Database& db, const KnownFolders& folders,
                                                      const Clock& clock, QString draftId)
    : m_db(db), m_folders(folders), m_clock(clock), m_draftId(std::move(draftId))
{
    // Reading the head here makes a missing project throw from startSnapshot already, and lets the
    // first step go straight to the rows.
    readHead();
}

SqliteProjectFileRepository::SnapshotJob::ChangeMark SqliteProjectFileRepository::SnapshotJob::changeMark()
{
    // handle() first waits for work running aside, so its writes are in.
    ChangeMark mark;
    // Two counters are needed: this one grows with rows changed through this connection, while
    // data_version changes when another connection commits. If either moves, the marks differ.
    mark.own = sqlite3_total_changes64(m_db.handle());
    sql::Statement& st = m_db.prepared(QStringLiteral("PRAGMA data_version"));
    mark.others = st.step() ? st.column(0).integer().value_or(0) : 0;
    st.reset();
    return mark;
}

// Reads everything but the rows and puts the reading back to its beginning. The constructor runs
// it once, and step runs it again after a write.
void SqliteProjectFileRepository::SnapshotJob::readHead()
{
    // Taken before the first read, so that a write arriving during the reading shows as a
    // difference at the next step. A mark taken at the end would hide it.
    m_mark = changeMark();
    ProjectFileSnapshot& s = m_snapshot;
    for (CompactRecords* records : {&s.project, &s.rows, &s.zones, &s.pricing}) {
        records->cells.clear();
        // The leading 0 has to stay: size() is one less than the number of starts.
        records->starts.resize(1);
    }
    s.texts.own.resize(0);
    // step appends to this list, whereas the other three are assigned whole below. Without the
    // clearing, a restart would list the row columns twice.
    s.rowColumns.clear();
    s.signatures.clear();
    m_started = false;
    m_done = false;
    m_lastOrder = m_lastRowId = 0;
    {
        sql::Statement st(m_db, QStringLiteral("SELECT * FROM config_drafts WHERE draft_id = ? LIMIT 1"));
        st.bind(1, m_draftId);
        s.projectColumns = readCompactRecords(st, s.project, s.texts);
    }
    // This also ends a job whose project was deleted between two slices, since the restart reads
    // the head again.
    if (s.project.empty())
        throw StorageException(QStringLiteral("Project not found"));
    // The owner does not go into the file. Only the cell is removed and the name stays in
    // projectColumns, because cells refer to columns by index and taking the name out would shift
    // the later ones.
    if (const qsizetype owner = s.projectColumns.indexOf(QStringLiteral("user_id")); owner >= 0)
        std::erase_if(s.project.cells, [owner](const CompactCell& c) { return c.column == owner; });
    // LIMIT 1 allows a single record, so moving its end is enough: if one of 30 cells was user_id,
    // starts goes from 0, 30 to 0, 29.
    s.project.starts.back() = quint32(s.project.cells.size());
    auto read = [&](const QString& sql, CompactRecords& records) {
        sql::Statement st(m_db, sql);
        st.bind(1, m_draftId);
        return readCompactRecords(st, records, s.texts);
    };
    s.zoneColumns = read(QStringLiteral("SELECT * FROM zones WHERE project_id = ?"), s.zones);
    s.pricingColumns = read(QStringLiteral("SELECT * FROM project_pricing WHERE project_id = ?"), s.pricing);
    // A role without an image gets no entry, so the list may be shorter than the roles; its order
    // is theirs.
    for (const SignatureRole role : kSignatureRoles)
        if (auto bytes = readSignatureImage(m_folders, m_draftId, role))
            s.signatures.emplace_back(valueName(role), std::move(*bytes));
    s.exportedAt = storedTimeText(m_clock.now());
}

SqliteProjectFileRepository::SnapshotJob::~SnapshotJob() = default;

void SqliteProjectFileRepository::SnapshotJob::reserveForRows(int columns)
{
    // Grown a row at a time, the buffers of a large project would be copied
    // whole inside a slice (tens of milliseconds at 50 000 rows). The index
    // counts the rows, soft-deleted ones too: a bound, not the number.
    sql::Statement& st = m_db.prepared(
        QStringLiteral("SELECT count(*) FROM computation_rows WHERE project_id = ?"));
    st.bind(1, m_draftId);
    const qint64 bound = st.step() ? st.column(0).integer().value_or(0) : 0;
    st.reset();
    CompactRecords& rows = m_snapshot.rows;
    const std::size_t read = rows.size();
    // With no row read there is no average to divide out below, and with a bound no larger than
    // what is read there is nothing left to make room for.
    if (read == 0 || bound <= qint64(read))
        return;
    rows.cells.reserve(std::size_t(bound) * std::size_t(columns));
    rows.starts.reserve(std::size_t(bound) + 1);
    // The texts of the rows read so far tell the size of the others'.
    const double bytesPerRow = double(m_snapshot.texts.own.size()) / double(read);
    // An estimate with a quarter to spare; a wrong one costs only memory or a later growth. If 256
    // rows have brought 64 000 bytes, that is 250 a row, and a bound of 50 000 rows reserves 15
    // 625 000 + 4096 bytes. The head's texts are in the same buffer and push the average up a
    // little.
    m_snapshot.texts.own.reserve(qsizetype(bytesPerRow * 1.25 * double(bound)) + 4096);
}

bool SqliteProjectFileRepository::SnapshotJob::step(int budgetMs)
{
    // A finished snapshot no longer looks for writes: it stays as it was when the last batch came
    // in.
    if (m_done)
        return true;
    QElapsedTimer timer;
    timer.start();
    // Paging by order number is only sound while nothing is written: a
    // write since the last slice starts the reading over, and once it has
    // started over often enough the rest is read here, whatever it costs.
    bool wholeRest = false;
    if (changeMark() != m_mark) {
        // Drops the rows read so far and takes a new mark, so the slice goes on from the first
        // row. It throws if the project is gone.
        readHead();
        wholeRest = ++m_restarts >= kMaxRestarts;
    }
    // Rows in order_number order, rowid breaking ties as the index does;
    // each slice starts after the last row read.
    const QString first = QStringLiteral(
        "SELECT *, rowid FROM computation_rows WHERE project_id = ?1 AND is_deleted = 0 "
        "ORDER BY order_number, rowid LIMIT ?4");
    // Continues after the last row instead of using OFFSET, which would walk the earlier rows
    // again. After order number 7 with rowid 120 come the rows of order 7 with a higher rowid,
    // then those of order 8, so equal order numbers may be split between batches without loss or
    // repeat.
    const QString next = QStringLiteral(
        "SELECT *, rowid FROM computation_rows WHERE project_id = ?1 AND is_deleted = 0 "
        "AND (order_number > ?2 OR (order_number = ?2 AND rowid > ?3)) ORDER BY order_number, rowid LIMIT ?4");
    constexpr int kBatch = 256;
    // A batch at least, however small the budget.
    do {
        sql::Statement& st = m_db.prepared(m_started ? next : first);
        st.bind(1, m_draftId);
        if (m_started) {
            st.bindInteger(2, m_lastOrder);
            st.bindInteger(3, m_lastRowId);
        }
        st.bindInteger(4, kBatch);
        // The last column is the added rowid. It serves the paging alone and must stay out of the
        // records.
        const int columns = st.columnCount() - 1;
        int orderColumn = -1;
        if (!m_started) {
            for (int c = 0; c < columns; ++c) {
                // The names are taken before any row is stepped, so a project without rows still
                // gets its column list.
                m_snapshot.rowColumns << st.columnName(c);
                if (m_snapshot.rowColumns.last() == QLatin1String("order_number"))
                    orderColumn = c;
            }
        } else {
            orderColumn = int(m_snapshot.rowColumns.indexOf(QStringLiteral("order_number")));
        }
        int count = 0;
        try {
            while (st.step()) {
                ++count;
                readCompactRecord(st, columns, m_snapshot.rows, m_snapshot.texts);
                m_lastOrder = st.column(orderColumn).integer().value_or(0);
                m_lastRowId = *st.column(columns).integer();
            }
        } catch (...) {
            // The connection keeps this statement for later use. Left without a reset after an
            // error, it could stay active and hold its read open.
            st.reset();
            throw;
        }
        st.reset();
        // Only a full first batch suggests that many rows follow; a smaller project never pays for
        // the count.
        if (!m_reserved && count == kBatch) {
            reserveForRows(columns);
            // Once is enough, even after a restart: emptying the row vectors keeps their capacity.
            m_reserved = true;
        }
        m_started = true;
        // A short batch is the last one. 600 rows come as 256, 256 and 88, while 512 rows need a
        // third, empty batch to find the end.
        m_done = count < kBatch;
    } while (!m_done && (wholeRest || timer.elapsed() < budgetMs));
    return m_done;
}

SqliteProjectFileRepository::StoreJob::StoreJob(SqliteProjectFileRepository& repository, ProjectFileSchema schema,
                                                 std::shared_ptr<const ParsedProjectFile> file)
    : m_repository(repository), m_schema(std::move(schema)), m_file(std::move(file))
{
}

SqliteProjectFileRepository::StoreJob::~StoreJob() = default;

std::unique_ptr<SqliteProjectFileRepository::StoreJob>
SqliteProjectFileRepository::startStore(ProjectFileSchema schema, std::shared_ptr<const ParsedProjectFile> file)
{
    return std::make_unique<StoreJob>(*this, std::move(schema), std::move(file));
}

// Each call commits a transaction of its own, so the connection is free between slices. Zones go
// in first, then the rows from m_nextRow on, and the slice that reaches the last row also stores
// the pricing, the project record and the signatures.
bool SqliteProjectFileRepository::StoreJob::step(int budgetMs)
{
    if (m_done)
        return true;
    sql::Database& db = m_repository.database().database();
    const ParsedProjectFile& file = *m_file;
    QElapsedTimer timer;
    timer.start();
    std::optional<PendingSignatures> signatures;
    try {
        sql::Transaction transaction(db);
        if (!m_zonesDone) {
            RecordInserter zones(db, kZones, m_schema.zones);
            insertRecords(zones, file.texts, file.zones);
            m_zonesDone = true;
        }
        RecordInserter rows(db, kRows, m_schema.rows);
        while (m_nextRow < file.rows.size()) {
            rows.insert(file.texts, file.rows.begin(m_nextRow), file.rows.end(m_nextRow));
            ++m_nextRow;
            // The clock is looked at every 16 rows, so even a budget of 0 moves the job forward by
            // up to 16 rows.
            if (m_nextRow % 16 == 0 && timer.elapsed() >= budgetMs)
                break;
        }
        // Tested on the count and not on how the loop ended: if time runs out exactly on the last
        // row, this same slice still finishes the job. A file without rows is done in one call.
        if (m_nextRow == file.rows.size()) {
            RecordInserter pricing(db, kPricing, m_schema.pricing, sql::Conflict::Replace);
            insertRecords(pricing, file.texts, file.pricing);
            // The project record goes last. Until this commit the zones and rows of earlier slices
            // belong to a draft_id that config_drafts does not have.
            RecordInserter drafts(db, kConfigDrafts, m_schema.drafts);
            insertRecords(drafts, file.texts, file.project);
            // The signature files are on disk, pending, before the project
            // shows, and go again with everything else when it cannot be
            // stored.
            signatures.emplace(m_repository.signaturesFolder());
            for (const auto& [role, bytes] : file.signatures)
                signatures->write(file.draftId, role, bytes);
            m_done = true;
        }
        transaction.commit();
    } catch (...) {
        // A failed job is over: a later step answers true and does nothing, so the exception is
        // the only sign of the failure.
        m_done = true;
        signatures.reset();
        try {
            // The failed slice's transaction has already ended with the try block, so removeStored
            // can open its own. An error from the removal is dropped in favour of the first one,
            // which is what the caller needs to see.
            removeStored();
        } catch (...) {
        }
        throw;
    }
    // Stored: a signature that cannot take its name is reported, the
    // project stays.
    if (signatures)
        signatures->keep();
    return m_done;
}

// Rolling back the last slice is not enough, as earlier slices have committed their zones and
// rows. All four tables are cleared of the new project's id in one transaction.
void SqliteProjectFileRepository::StoreJob::removeStored()
{
    sql::Database& db = m_repository.database().database();
    sql::Transaction transaction(db);
    for (const QString& table : {kZones, kRows, kPricing, kConfigDrafts})
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                    .arg(table, table == kConfigDrafts ? QStringLiteral("draft_id") : QStringLiteral("project_id")),
                {m_file->draftId});
    transaction.commit();
}

QString SqliteProjectFileRepository::importProjectFile(const QString& text)
{
    const ProjectFileSchema schema = projectFileSchema();
    return storeProjectFile(schema, parseProjectFile(text.toUtf8(), schema, newImportStamp()));
}

void SqliteProjectFileRepository::copyProjectContent(const QString& sourceProjectId, const QString& targetProjectId)
{
    try {
        sql::Database& db = database().database();
        sql::Transaction transaction(db);
        // The reading is inside the transaction as well, so what is copied is one state of the
        // source project.
        insertProjectContent(db, readProjectContent(db, sourceProjectId), targetProjectId);
        transaction.commit();
    } catch (const std::exception& e) {
        throw StorageException(QStringLiteral("Failed to copy project content"), errorText(e));
    }
}

QByteArray readProjectFileBytes(const QString& path)
{
    // The cap is applied during the reading. Too large a file is a format error of its own, kept
    // apart from one that cannot be opened or read, which carries the system's text.
    CappedRead read = readFileCapped(path, kProjectFileMaxBytes);
    switch (read.outcome) {
    case CappedRead::Outcome::read:
        break;
    case CappedRead::Outcome::tooLarge:
        throw ProjectFileFormatError(QStringLiteral("too_large"));
    case CappedRead::Outcome::cannotOpen:
    case CappedRead::Outcome::failed:
        throw StorageException(QStringLiteral("Cannot read the project file"), read.errorText);
    }
    return std::move(read.bytes);
}

QString readProjectFileText(const QString& path)
{
    const QByteArray bytes = readProjectFileBytes(path);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // Means something only after the decoding above has run. Bytes that are not UTF-8 are refused
    // here instead of going on as replacement characters.
    if (decoder.hasError())
        throw ProjectFileFormatError(QStringLiteral("not_a_project_file"));
    return text;
}

std::vector<QJsonObject> toColumnMapList(const QJsonValue& value)
{
    std::vector<QJsonObject> list;
    // A value that is not an array counts as an empty one, and items that are not objects are
    // skipped: an object, a 3 and another object give two entries.
    for (const QJsonValue& item : value.toArray())
        if (item.isObject())
            list.push_back(item.toObject());
    return list;
}

QString suggestedProjectFileName(const QString& clientDisplayName)
{
    static const QRegularExpression removed(QStringLiteral("[^A-Za-z0-9_\\s-]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString name = clientDisplayName;
    // Removal comes first, as it can leave blanks at the ends or side by side for the next steps
    // to tidy. "Atelier & Co (Nord)" becomes "Atelier  Co Nord" and then "Atelier_Co_Nord".
    // Accented letters go too, so "Société" gives "Socit", and a name with nothing left falls back
    // to "projet".
    name.remove(removed);
    name = name.trimmed();
    name.replace(blanks, QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("projet");
    return name + QLatin1Char('.') + QLatin1String(kProjectFileExtension);
}

QString withProjectFileExtension(const QString& path)
{
    const QString suffix = QLatin1Char('.') + QLatin1String(kProjectFileExtension);
    // An extension in other letter case is accepted as it stands, so it is not added a second
    // time.
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

void registerProjectFileRepository(AppContainer& container)
{
    registerUserScoped<ProjectFileRepository>(container, [](AppContainer& c, const QString& userId) {
        return std::make_shared<SqliteProjectFileRepository>(c.get<AppDatabase>(), userId, c.get<KnownFolders>(),
                                                             c.get<Clock>());
    });
}

void settleInterruptedImports(AppContainer& container)
{
    AppContainer* c = &container;
    // The database is opened only when some file is pending.
    settlePendingSignatures(signaturesFolder(container.get<KnownFolders>()), [c](const QString& projectId) {
        // The project record tells whether an import was committed: both ways of storing write it
        // in the same transaction that the pending files wait for.
        return !c->get<AppDatabase>()
                    .database()
                    .query(QStringLiteral("SELECT 1 FROM config_drafts WHERE draft_id = ?"), {projectId})
                    .empty();
    });
}

} // namespace qd
