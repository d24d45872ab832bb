#include "documents/project_file_repository.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/json_writer.h"
#include "core/platform/known_folders.h"
#include "store/app_database.h"
#include "store/photos/signatures.h"
#include "store/project/user_scope.h"
#include "store/records/stored_time.h"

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
#include <map>
#include <memory>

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

JsonValue jsonOf(const sql::Value& v)
{
    switch (v.kind()) {
    case sql::Value::Kind::Null:
        return {};
    case sql::Value::Kind::Integer:
        return *v.integer();
    case sql::Value::Kind::Real:
        return *v.real();
    case sql::Value::Kind::Text:
        return *v.text();
    case sql::Value::Kind::Blob:
        break;
    }
    // No table of the file holds blobs; writing one as text would change it.
    throw StorageException(QStringLiteral("A project column holds binary data"));
}

JsonValue jsonRecord(const ColumnList& record)
{
    JsonValue object = JsonValue::object();
    for (const auto& [key, v] : record)
        object.insert(key, jsonOf(v));
    return object;
}

// Text of the ordered writer moved down to a nesting level of the file (one
// blank per level). A raw line break only ever starts a line in the
// writer's output: inside strings it is escaped.
QByteArray atLevel(QByteArray json, int level)
{
    return json.replace('\n', QByteArray(1, '\n') + QByteArray(level, ' '));
}

// An array of records at a nesting level, laid out as the writer lays out a
// whole tree. Each record's value tree is written and freed in turn: a tree
// of every cell of a large project at once would cost more than the rest of
// the save.
QByteArray recordsJson(const std::vector<ColumnList>& records, int level)
{
    if (records.empty())
        return QByteArrayLiteral("[]");
    QByteArray out("[");
    const QByteArray inner = QByteArray(1, '\n') + QByteArray(level + 1, ' ');
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0)
            out += ',';
        out += inner;
        out += atLevel(jsonRecord(records[i]).toJson(1), level + 1);
    }
    out += '\n';
    out += QByteArray(level, ' ');
    out += ']';
    return out;
}

[[noreturn]] void invalidValue()
{
    throw ProjectFileFormatError(QStringLiteral("invalid_value"));
}

// SQLite's type affinity of a declared column type.
enum class Affinity { Integer, Text, Real, Numeric, Blob };

Affinity affinityOf(const QString& declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return Affinity::Blob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

// A whole JSON number as an integer, or none.
std::optional<qint64> integralNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const qint64 a = v.toInteger(0);
    if (a != v.toInteger(1))
        return std::nullopt;
    return a;
}

// The file's value as the column takes it. A text where a number is due
// would be kept as text by SQLite and break every later load of the record,
// so anything that does not fit is refused.
sql::Value columnValue(const sql::ColumnInfo& column, const QJsonValue& v)
{
    if (v.isNull()) {
        if (column.notNull)
            invalidValue();
        return {};
    }
    switch (affinityOf(column.type)) {
    case Affinity::Text:
        if (!v.isString())
            invalidValue();
        return v.toString();
    case Affinity::Integer:
        if (v.isBool())
            return v.toBool();
        if (const auto i = integralNumber(v))
            return *i;
        invalidValue();
    case Affinity::Real:
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            invalidValue();
        return v.toDouble();
    case Affinity::Numeric:
    case Affinity::Blob:
        if (v.isString())
            return v.toString();
        if (const auto i = integralNumber(v))
            return *i;
        if (v.isDouble() && std::isfinite(v.toDouble()))
            return v.toDouble();
        invalidValue();
    }
    invalidValue();
}

// The columns of each table, read once per transaction, and one prepared
// INSERT per table and column list: the records of one file or project
// nearly always share their columns.
class TableColumns {
public:
    explicit TableColumns(sql::Database& db) : m_db(db) {}

    const sql::ColumnInfo* find(const QString& table, const QString& name)
    {
        const Table& t = tableOf(table);
        const auto it = t.byName.constFind(name);
        return it == t.byName.cend() ? nullptr : &t.columns[std::size_t(*it)];
    }

    ColumnList keep(const QString& table, const ColumnList& record)
    {
        ColumnList kept;
        kept.reserve(record.size());
        for (const auto& entry : record)
            if (find(table, entry.first))
                kept.push_back(entry);
        return kept;
    }

    // The object's members that are columns of the table, typed for them.
    ColumnList typed(const QString& table, const QJsonObject& object)
    {
        ColumnList record;
        record.reserve(std::size_t(object.size()));
        for (auto it = object.begin(); it != object.end(); ++it)
            if (const sql::ColumnInfo* c = find(table, it.key()))
                record.emplace_back(c->name, columnValue(*c, it.value()));
        return record;
    }

    std::vector<ColumnList> typedList(const QString& table, const QJsonValue& value,
                                      const std::function<void(QJsonObject&)>& adjust = {})
    {
        std::vector<ColumnList> records;
        for (QJsonObject& o : toColumnMapList(value)) {
            if (adjust)
                adjust(o);
            records.push_back(typed(table, o));
        }
        return records;
    }

    // INSERT [OR REPLACE] of the record's columns that the table has; the
    // names come from the table itself, the values are bound.
    void insert(const QString& table, const ColumnList& record, sql::Conflict conflict = sql::Conflict::None)
    {
        const ColumnList kept = keep(table, record);
        QStringList names;
        sql::Params values;
        for (const auto& [name, value] : kept) {
            if (!sql::isPlainIdentifier(name))
                throw StorageException(QStringLiteral("Unusable column name"), name);
            names << name;
            values << value;
        }
        auto it = std::find_if(m_inserts.begin(), m_inserts.end(), [&](const Insert& i) {
            return i.conflict == conflict && i.table == table && i.columns == names;
        });
        if (it == m_inserts.end()) {
            QStringList marks;
            marks.fill(QStringLiteral("?"), names.size());
            const QString verb = conflict == sql::Conflict::Replace ? QStringLiteral("INSERT OR REPLACE")
                                                                    : QStringLiteral("INSERT");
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
    std::map<QString, Table> m_tables;
    std::vector<Insert> m_inserts;
};

void insertContent(TableColumns& columns, const ProjectContent& content, const QString& targetId)
{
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
            zoneId = mapped != zoneIds.end() ? mapped->second : *old->text();
        }
        setColumn(row, QStringLiteral("row_zone_id"), zoneId);
        setColumn(row, QStringLiteral("is_deleted"), 0);
        setColumn(row, QStringLiteral("deleted_at"), sql::Value());
        setColumn(row, QStringLiteral("sal_id"), sql::Value());
        columns.insert(kRows, row);
    }
    for (const ColumnList& source : content.pricing) {
        ColumnList pricing = source;
        setColumn(pricing, QStringLiteral("project_id"), targetId);
        columns.insert(kPricing, pricing, sql::Conflict::Replace);
    }
}

} // namespace

SqliteProjectFileRepository::SqliteProjectFileRepository(AppDatabase& database, QString userId,
                                                         const KnownFolders& folders, const Clock& clock)
    : ProjectFileRepository(database, std::move(userId)), m_folders(folders), m_clock(clock)
{
}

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

QString SqliteProjectFileRepository::buildProjectFileJson(const QString& draftId)
{
    sql::Database& db = database().database();
    std::vector<ColumnList> found =
        orderedRows(db, QStringLiteral("SELECT * FROM config_drafts WHERE draft_id = ? LIMIT 1"), {draftId});
    if (found.empty())
        throw StorageException(QStringLiteral("Project not found"));
    ColumnList project = std::move(found.front());
    std::erase_if(project, [](const auto& entry) { return entry.first == QLatin1String("user_id"); });

    const ProjectContent content = readProjectContent(db, draftId);

    JsonValue signatures = JsonValue::object();
    for (const SignatureRole role : kSignatureRoles)
        if (const auto bytes = readSignatureImage(m_folders, draftId, role))
            signatures.insert(valueName(role), QString::fromLatin1(bytes->toBase64()));

    // The file's members in their order, one blank of indent per level.
    const std::pair<const char*, QByteArray> members[] = {
        {"format", JsonValue(kProjectFileFormat).toJson()},
        {"version", JsonValue(kProjectFileVersion).toJson()},
        {"app", JsonValue(kProjectFileAppVersion).toJson()},
        {"exportedAt", JsonValue(storedTimeText(m_clock.now())).toJson()},
        {"project", atLevel(jsonRecord(project).toJson(1), 1)},
        {"rows", recordsJson(content.rows, 1)},
        {"zones", recordsJson(content.zones, 1)},
        {"pricing", recordsJson(content.pricing, 1)},
        {"signatures", atLevel(signatures.toJson(1), 1)},
    };
    QByteArray out("{");
    for (const auto& [key, value] : members) {
        out += out.size() > 1 ? ",\n " : "\n ";
        out += jsonQuoted(QString::fromLatin1(key)).toUtf8();
        out += ": ";
        out += value;
    }
    out += "\n}";
    return QString::fromUtf8(out);
}

QString SqliteProjectFileRepository::importProjectFile(const QString& text)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw ProjectFileFormatError(QStringLiteral("invalid_json"));
    const QJsonObject file = document.object();
    if (!document.isObject() || file.value(QLatin1String("format")) != QLatin1String(kProjectFileFormat) ||
        !file.value(QLatin1String("project")).isObject())
        throw ProjectFileFormatError(QStringLiteral("not_a_project_file"));

    const QString draftId = newId();
    const QString now = storedTimeText(m_clock.now());

    QJsonObject project = file.value(QLatin1String("project")).toObject();
    project.insert(QStringLiteral("draft_id"), draftId);
    project.insert(QStringLiteral("user_id"), userId());
    project.insert(QStringLiteral("status"), QStringLiteral("pending"));
    project.insert(QStringLiteral("is_deleted"), 0);
    project.insert(QStringLiteral("deleted_at"), QJsonValue::Null);
    project.insert(QStringLiteral("completed_at"), QJsonValue::Null);
    project.insert(QStringLiteral("created_at"), now);
    project.insert(QStringLiteral("updated_at"), now);

    // A role whose text is not Base64 is left out; the others come in with
    // the project.
    std::vector<std::pair<SignatureRole, QByteArray>> signatureImages;
    const QJsonObject signatures = file.value(QLatin1String("signatures")).toObject();
    for (const SignatureRole role : kSignatureRoles) {
        const QJsonValue member = signatures.value(valueName(role));
        if (!member.isString())
            continue;
        auto decoded = QByteArray::fromBase64Encoding(member.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && !decoded.decoded.isEmpty())
            signatureImages.emplace_back(role, std::move(decoded.decoded));
    }

    // The records and the signature files come in together or not at all:
    // the files are on disk before the commit and go again when it does not
    // happen. A crash in between leaves files that no project names.
    sql::Database& db = database().database();
    QStringList written;
    try {
        sql::Transaction transaction(db);
        TableColumns columns(db);
        columns.insert(kConfigDrafts, columns.typed(kConfigDrafts, project));
        ProjectContent content;
        content.zones = columns.typedList(kZones, file.value(QLatin1String("zones")));
        // A row without zone may say so with null: it gets the empty text.
        content.rows = columns.typedList(kRows, file.value(QLatin1String("rows")), [](QJsonObject& row) {
            if (row.value(QLatin1String("row_zone_id")).isNull())
                row.insert(QStringLiteral("row_zone_id"), QString());
        });
        content.pricing = columns.typedList(kPricing, file.value(QLatin1String("pricing")));
        insertContent(columns, content, draftId);
        for (const auto& [role, bytes] : signatureImages) {
            writeSignatureImage(m_folders, draftId, role, bytes);
            written << signatureImageFile(m_folders, draftId, role);
        }
        transaction.commit();
    } catch (...) {
        for (const QString& path : std::as_const(written))
            QFile::remove(path);
        throw;
    }
    return draftId;
}

void SqliteProjectFileRepository::copyProjectContent(const QString& sourceProjectId, const QString& targetProjectId)
{
    try {
        sql::Database& db = database().database();
        sql::Transaction transaction(db);
        insertProjectContent(db, readProjectContent(db, sourceProjectId), targetProjectId);
        transaction.commit();
    } catch (const std::exception& e) {
        throw StorageException(QStringLiteral("Failed to copy project content"), errorText(e));
    }
}

QString readProjectFileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StorageException(QStringLiteral("Cannot read the project file"), file.errorString());
    const qint64 size = file.size();
    if (size > kProjectFileMaxBytes)
        throw ProjectFileFormatError(QStringLiteral("too_large"));
    // Read up to one byte past the limit, since the file may have grown;
    // a buffer of the whole limit for every small file would cost 50 MB.
    QByteArray bytes;
    bytes.reserve(size + 1);
    while (bytes.size() <= kProjectFileMaxBytes) {
        const QByteArray chunk = file.read(std::min<qint64>(kProjectFileMaxBytes + 1 - bytes.size(), 1 << 20));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (bytes.size() > kProjectFileMaxBytes)
        throw ProjectFileFormatError(QStringLiteral("too_large"));
    if (file.error() != QFileDevice::NoError)
        throw StorageException(QStringLiteral("Cannot read the project file"), file.errorString());
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw ProjectFileFormatError(QStringLiteral("not_a_project_file"));
    return text;
}

std::vector<QJsonObject> toColumnMapList(const QJsonValue& value)
{
    std::vector<QJsonObject> list;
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
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

void registerProjectFileRepository(AppContainer& container)
{
    registerUserScoped<ProjectFileRepository>(container, [](AppContainer& c, const QString& userId) {
        return std::make_shared<SqliteProjectFileRepository>(c.get<AppDatabase>(), userId, c.get<KnownFolders>(),
                                                             c.get<Clock>());
    });
}

} // namespace qd
