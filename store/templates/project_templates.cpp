/*
 * Stores computation rows as reusable templates: a template is one record whose template_data is a
 * JSON list with one map per row. Saving turns rows into maps and inserts the list under a new id;
 * applying loads the list by id, checks that its items are objects and builds rows from them. On
 * the way back a missing or null key falls back to a default, while a value of the wrong JSON kind
 * throws StorageException. The writing and reading functions share nothing but the key names, so a
 * key changed in one must change in the other, and templates already stored keep the old one.
 */
#include "store/templates/project_templates.h"

#include "core/clock.h"
#include "core/errors.h"
#include "store/app_database.h"
#include "store/records/stored_time.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUuid>

namespace qd {

namespace {

// Flags are written as the numbers 1 and 0 because flagAt reads them through numberAt, which
// refuses a JSON true or false.
int flag(bool on) { return on ? 1 : 0; }

// Hands the optionals on as they are, so a length that was never entered stays distinct from a
// length of 0.
JsonValue dimensionsOf(const ComputationRow& row)
{
    JsonValue d = JsonValue::object();
    d.insert(QStringLiteral("length"), JsonValue(row.length));
    d.insert(QStringLiteral("width"), JsonValue(row.width));
    d.insert(QStringLiteral("height"), JsonValue(row.height));
    return d;
}

// Never returns, so callers can go on to use the value after their kind check without an else
// branch. For unitPrice the detail reads: "unitPrice" is not a number.
[[noreturn]] void wrongKind(const QString& key, const char* expected)
{
    throw StorageException(QStringLiteral("Failed to read template row"),
                           QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(expected)));
}

// The value under key, or nothing when it is missing or null.
std::optional<QJsonValue> present(const QJsonObject& map, const QString& key)
{
    const QJsonValue v = map.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

// Three outcomes: nothing for a missing or null key, the text (which may be empty) for a string,
// and an exception for any other kind.
std::optional<QString> textAt(const QJsonObject& map, const QString& key)
{
    const auto v = present(map, key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        wrongKind(key, "a text");
    return v->toString();
}

// No conversion from text: a price stored as "12" in quotes throws instead of reading as 12.
std::optional<double> numberAt(const QJsonObject& map, const QString& key)
{
    const auto v = present(map, key);
    if (!v)
        return std::nullopt;
    if (!v->isDouble())
        wrongKind(key, "a number");
    return v->toDouble();
}

// 1 is on; any other number is off.
std::optional<bool> flagAt(const QJsonObject& map, const QString& key)
{
    const auto n = numberAt(map, key);
    if (!n)
        return std::nullopt;
    return *n == 1;
}

// Ignores case, and any text it does not know, an empty one included, becomes renovation. A
// missing category never gets that far: templateRowFromMap puts new_construction in its place
// first.
CategoryType categoryOf(const QString& text)
{
    const QString key = text.toLower();
    if (key == QLatin1String("demolition"))
        return CategoryType::demolition;
    if (key == QLatin1String("new_construction"))
        return CategoryType::newConstruction;
    return CategoryType::renovation;
}

// A column that is NULL or not text is read as empty text, which is no valid JSON, so it throws
// like damaged data does. An empty list "[]" is valid and answers no items.
QJsonArray decodeList(const sql::Value& data)
{
    const QString text = data.text().value_or(QString());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // The isArray test is needed besides the parse error: an object such as {} parses without
    // error but holds no list of rows.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw StorageException(QStringLiteral("Failed to read template"),
                               QStringLiteral("template_data is not a JSON list"));
    return doc.array();
}

} // namespace

// Writes each row in two layers. The keys down to sectionName flatten absent values (a missing
// width becomes 0, a missing note an empty text); the later ones carry what that loses, so
// templateRowFromMap can restore it.
JsonValue templateRowToMap(const ComputationRow& row)
{
    JsonValue map = JsonValue::object();
    map.insert(QStringLiteral("description"), row.description);
    map.insert(QStringLiteral("category"), storedKey(row.category));
    map.insert(QStringLiteral("unitPrice"), row.unitPrice);
    map.insert(QStringLiteral("customNote"), row.customNote.value_or(QString()));
    map.insert(QStringLiteral("length"), row.length.value_or(0.0));
    map.insert(QStringLiteral("width"), row.width.value_or(0.0));
    map.insert(QStringLiteral("height"), row.height.value_or(0.0));
    map.insert(QStringLiteral("categoryLocked"), flag(row.categoryLocked));
    // An empty section name is written as null, which textAt reads as absent and the reader turns
    // back into an empty name.
    map.insert(QStringLiteral("sectionName"),
               row.sectionName.isEmpty() ? JsonValue() : JsonValue(row.sectionName));
    // What the keys above leave out; readers that know only those skip it.
    map.insert(QStringLiteral("unit"), storedKey(row.rowUnitType));
    map.insert(QStringLiteral("calcMode"), storedKey(row.calcMode));
    map.insert(QStringLiteral("multiplier"), row.multiplier);
    map.insert(QStringLiteral("dimensions"), dimensionsOf(row));
    map.insert(QStringLiteral("manualQuantity"), JsonValue(row.manualQuantity));
    map.insert(QStringLiteral("calcDensity"), JsonValue(row.calcDensity));
    JsonValue lines = JsonValue::array();
    for (const MeasureLine& line : row.measureLines)
        lines.append(line.toJson());
    map.insert(QStringLiteral("measureLines"), std::move(lines));
    map.insert(QStringLiteral("lineNote"), row.lineNote);
    map.insert(QStringLiteral("laborPercent"), row.laborPercent);
    map.insert(QStringLiteral("materialPercent"), row.materialPercent);
    map.insert(QStringLiteral("equipmentPercent"), row.equipmentPercent);
    map.insert(QStringLiteral("overheadPercent"), row.overheadPercent);
    map.insert(QStringLiteral("rentalType"), storedKey(row.rentalType));
    map.insert(QStringLiteral("isSafety"), flag(row.isSafety));
    map.insert(QStringLiteral("priceListItemId"), JsonValue(row.priceListItemId));
    map.insert(QStringLiteral("fromListing"), flag(row.fromListing));
    return map;
}

// Starts from a default row and overwrites what the map provides, so a map with only the older,
// flat keys still gives a complete row. Any value of the wrong kind abandons the whole row.
ComputationRow templateRowFromMap(const QJsonObject& map)
{
    ComputationRow row; // a new row's defaults: m2, volume, count 1, no lines
    row.description = textAt(map, QStringLiteral("description")).value_or(QString());
    row.category = categoryOf(textAt(map, QStringLiteral("category")).value_or(QStringLiteral("new_construction")));
    row.unitPrice = numberAt(map, QStringLiteral("unitPrice")).value_or(0);
    // An absent note was written as empty text, so empty text is read as no note; a note that was
    // present but empty therefore comes back absent.
    const QString note = textAt(map, QStringLiteral("customNote")).value_or(QString());
    if (!note.isEmpty())
        row.customNote = note;
    // Kept in locals because the dimensions object below may replace them, and withDimensions
    // takes them together at the end.
    std::optional<double> length = numberAt(map, QStringLiteral("length"));
    std::optional<double> width = numberAt(map, QStringLiteral("width"));
    std::optional<double> height = numberAt(map, QStringLiteral("height"));
    row.categoryLocked = flagAt(map, QStringLiteral("categoryLocked")).value_or(false);
    row.sectionName = textAt(map, QStringLiteral("sectionName")).value_or(QString());

    // Without the key the default unit stays; calcMode and rentalType below work the same way.
    if (const auto unit = textAt(map, QStringLiteral("unit")))
        row.rowUnitType = parseUnitType(*unit);
    if (const auto mode = textAt(map, QStringLiteral("calcMode")))
        row.calcMode = parseCalcMode(*mode);
    const double multiplier = numberAt(map, QStringLiteral("multiplier")).value_or(1);
    // When the object is there it replaces all three values, even with nothing. A row with length
    // 4 and no width was written as width 0 above; here length stays 4 and width becomes absent
    // again. Without the object the flat values stand, zeros included.
    if (const auto dims = present(map, QStringLiteral("dimensions"))) {
        // Exact, absent ones included: the three keys above write 0 for both.
        if (!dims->isObject())
            wrongKind(QStringLiteral("dimensions"), "an object");
        const QJsonObject d = dims->toObject();
        length = numberAt(d, QStringLiteral("length"));
        width = numberAt(d, QStringLiteral("width"));
        height = numberAt(d, QStringLiteral("height"));
    }
    const std::optional<double> manual = numberAt(map, QStringLiteral("manualQuantity"));
    row.calcDensity = numberAt(map, QStringLiteral("calcDensity"));
    QList<MeasureLine> lines;
    if (const auto list = present(map, QStringLiteral("measureLines"))) {
        if (!list->isArray())
            wrongKind(QStringLiteral("measureLines"), "a list");
        // The lines keep their stored order. One item that is no object, or that
        // MeasureLine::fromJson does not accept, refuses the row instead of being dropped, since a
        // missing line would go unnoticed in the quantity.
        for (const QJsonValue& item : list->toArray()) {
            const std::optional<MeasureLine> line =
                item.isObject() ? MeasureLine::fromJson(item.toObject()) : std::nullopt;
            if (!line)
                wrongKind(QStringLiteral("measureLines"), "a list of measure lines");
            lines << *line;
        }
    }
    row.lineNote = textAt(map, QStringLiteral("lineNote")).value_or(QString());
    row.laborPercent = numberAt(map, QStringLiteral("laborPercent")).value_or(0);
    row.materialPercent = numberAt(map, QStringLiteral("materialPercent")).value_or(0);
    row.equipmentPercent = numberAt(map, QStringLiteral("equipmentPercent")).value_or(0);
    row.overheadPercent = numberAt(map, QStringLiteral("overheadPercent")).value_or(0);
    if (const auto rental = textAt(map, QStringLiteral("rentalType")))
        row.rentalType = parseRentalType(*rental);
    row.isSafety = flagAt(map, QStringLiteral("isSafety")).value_or(false);
    row.priceListItemId = textAt(map, QStringLiteral("priceListItemId"));
    row.fromListing = flagAt(map, QStringLiteral("fromListing")).value_or(false);
    // Comes last because the row it returns is the answer: every other field, unit and calculation
    // mode included, has to be set on row before this call.
    return row.withDimensions(std::move(lines), multiplier, length, width, height, manual);
}

// Each call makes a new record under a fresh id and does not look for an existing template of the
// same name. A failed insert throws SqliteError to the caller.
void ProjectTemplateRepository::insertTemplate(const QString& name, const JsonValue& rows)
{
    m_database.database().insert(
        QStringLiteral("project_templates"),
        sql::Row{{QStringLiteral("template_id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                 {QStringLiteral("template_name"), name},
                 {QStringLiteral("template_data"), QString::fromUtf8(rows.toJson())},
                 {QStringLiteral("created_at"), storedTimeText(m_clock.now())}});
}

// Sorting compares the stored created_at values, so newest first holds as long as storedTimeText
// writes texts that sort in time order.
QList<ProjectTemplate> ProjectTemplateRepository::listTemplates()
{
    QList<ProjectTemplate> templates;
    for (const sql::Row& row : m_database.database().query(
             QStringLiteral("SELECT template_id, template_name, template_data FROM project_templates "
                            "ORDER BY created_at DESC"))) {
        // A template whose data cannot be read lists with no items, so one bad
        // entry neither hides the others nor keeps itself from being deleted;
        // applying it reports the reading error.
        int count = 0;
        // Only the decoding is guarded: a failure of the query itself still reaches the caller.
        // The count is the length of the list without a look at the items, so a list holding a
        // non-object is counted here and refused by loadTemplateRows.
        try {
            count = int(decodeList(row.value(QStringLiteral("template_data"))).size());
        } catch (const StorageException&) {
        }
        templates << ProjectTemplate{row.value(QStringLiteral("template_id")).text().value_or(QString()),
                                     row.value(QStringLiteral("template_name")).text().value_or(QString()), count};
    }
    return templates;
}

// An unknown id answers an empty list, the same as a template saved without rows; callers cannot
// tell the two apart.
QList<QJsonObject> ProjectTemplateRepository::loadTemplateRows(const QString& templateId)
{
    const auto found = m_database.database().query(
        QStringLiteral("SELECT template_data FROM project_templates WHERE template_id = ? LIMIT 1"), {templateId});
    if (found.empty())
        return {};
    QList<QJsonObject> objects;
    for (const QJsonValue& item : decodeList(found.front().value(QStringLiteral("template_data")))) {
        // One item that is not an object fails the whole load, so a template is never applied with
        // rows silently missing.
        if (!item.isObject())
            throw StorageException(QStringLiteral("Failed to read template"),
                                   QStringLiteral("template_data holds a value that is not a row"));
        objects << item.toObject();
    }
    return objects;
}

// An id that matches nothing is no error: the number of deleted rows is not passed on.
void ProjectTemplateRepository::deleteTemplate(const QString& templateId)
{
    m_database.database().exec(QStringLiteral("DELETE FROM project_templates WHERE template_id = ?"), {templateId});
}

void ProjectTemplateService::saveTemplate(const QString& name, const QList<ComputationRow>& rows)
{
    JsonValue list = JsonValue::array();
    for (const ComputationRow& row : rows) {
        // Accounting rows are left out, and the map has no key that would mark one on reading.
        // Five rows with two of them accounting store a list of three; if all are accounting, an
        // empty list is still saved as a template.
        if (!row.isAccounting)
            list.append(templateRowToMap(row));
    }
    m_repository.insertTemplate(name, list);
}

// All or nothing: the first map that cannot be read throws, and the rows built before it are
// discarded.
QList<ComputationRow> ProjectTemplateService::templateRows(const QString& templateId)
{
    QList<ComputationRow> rows;
    for (const QJsonObject& map : m_repository.loadTemplateRows(templateId))
        rows << templateRowFromMap(map);
    return rows;
}

} // namespace qd
