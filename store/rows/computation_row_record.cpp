#include "store/rows/computation_row_record.h"

#include "core/errors.h"

#include <cmath>
#include <limits>

namespace qd {

namespace {

using sql::Row;
using sql::Value;

[[noreturn]] void wrongKind(const QString& column, const Value& v, const char* expected)
{
    throw AppException(QStringLiteral("Column %1 holds %2, not %3")
                           .arg(column, v.debugText(), QLatin1String(expected)));
}

// The column's value, or nothing when it is missing or NULL.
std::optional<Value> present(const Row& map, const char* column)
{
    const auto it = map.constFind(QLatin1String(column));
    if (it == map.constEnd() || it->isNull())
        return std::nullopt;
    return *it;
}

QString requiredText(const Row& map, const char* column)
{
    const auto v = present(map, column);
    if (!v || !v->text())
        wrongKind(QLatin1String(column), v.value_or(Value()), "a text");
    return *v->text();
}

std::optional<QString> optionalText(const Row& map, const char* column)
{
    const auto v = present(map, column);
    if (!v)
        return std::nullopt;
    if (!v->text())
        wrongKind(QLatin1String(column), *v, "a text");
    return v->text();
}

QString text(const Row& map, const char* column, const QString& fallback = QString())
{
    return optionalText(map, column).value_or(fallback);
}

// Any number, integer or real.
std::optional<double> optionalReal(const Row& map, const char* column)
{
    const auto v = present(map, column);
    if (!v)
        return std::nullopt;
    if (const auto i = v->integer())
        return double(*i);
    if (const auto d = v->real())
        return *d;
    wrongKind(QLatin1String(column), *v, "a number");
}

double real(const Row& map, const char* column, double fallback)
{
    return optionalReal(map, column).value_or(fallback);
}

// Any number, cut to an integer.
int truncatedInteger(const Row& map, const char* column, int fallback)
{
    const auto v = present(map, column);
    if (!v)
        return fallback;
    if (const auto i = v->integer()) {
        if (*i > std::numeric_limits<int>::max() || *i < std::numeric_limits<int>::min())
            wrongKind(QLatin1String(column), *v, "a number in range");
        return int(*i);
    }
    if (const auto d = v->real()) {
        const double cut = std::trunc(*d);
        if (!(cut <= std::numeric_limits<int>::max() && cut >= std::numeric_limits<int>::min()))
            wrongKind(QLatin1String(column), *v, "a number in range");
        return int(cut);
    }
    wrongKind(QLatin1String(column), *v, "a number");
}

std::optional<qint64> optionalInteger(const Row& map, const char* column)
{
    const auto v = present(map, column);
    if (!v)
        return std::nullopt;
    if (!v->integer())
        wrongKind(QLatin1String(column), *v, "an integer");
    return v->integer();
}

// True only for the integer 1; a value of another kind fails.
bool flag(const Row& map, const char* column)
{
    return optionalInteger(map, column) == 1;
}

// Local time without a zone designator. QDateTime keeps milliseconds only,
// so the microsecond digits are never needed.
QString isoLocalText(const QDateTime& t)
{
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> parseIsoDateTime(const QString& text)
{
    const QDateTime t = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

} // namespace

const QStringList& ComputationRowRecord::columnNames()
{
    static const QStringList names{
        QStringLiteral("row_id"),
        QStringLiteral("project_id"),
        QStringLiteral("order_number"),
        QStringLiteral("description"),
        QStringLiteral("category"),
        QStringLiteral("custom_note"),
        QStringLiteral("multiplier"),
        QStringLiteral("length"),
        QStringLiteral("width"),
        QStringLiteral("height"),
        QStringLiteral("quantity"),
        QStringLiteral("unit_price"),
        QStringLiteral("total"),
        QStringLiteral("category_locked"),
        QStringLiteral("section_name"),
        QStringLiteral("manual_quantity"),
        QStringLiteral("row_unit_type"),
        QStringLiteral("row_zone_id"),
        QStringLiteral("row_zone_name"),
        QStringLiteral("calc_mode"),
        QStringLiteral("notes"),
        QStringLiteral("is_accounting"),
        QStringLiteral("measurement_date"),
        QStringLiteral("sal_id"),
        QStringLiteral("is_extra"),
        QStringLiteral("labor_percent"),
        QStringLiteral("material_percent"),
        QStringLiteral("equipment_percent"),
        QStringLiteral("overhead_percent"),
        QStringLiteral("rental_type"),
        QStringLiteral("is_safety"),
        QStringLiteral("price_list_item_id"),
        QStringLiteral("measure_lines"),
        QStringLiteral("line_note"),
        QStringLiteral("calc_density"),
        QStringLiteral("from_listing"),
    };
    return names;
}

ComputationRowRecord ComputationRowRecord::fromMap(const Row& map)
{
    ComputationRowRecord r;
    r.rowId = requiredText(map, "row_id");
    r.projectId = requiredText(map, "project_id");
    r.orderNumber = truncatedInteger(map, "order_number", 0);
    r.description = text(map, "description");
    r.category = text(map, "category", QStringLiteral("custom_note"));
    r.customNote = optionalText(map, "custom_note");
    r.multiplier = real(map, "multiplier", 1);
    r.length = optionalReal(map, "length");
    r.width = optionalReal(map, "width");
    r.height = optionalReal(map, "height");
    r.quantity = real(map, "quantity", 0);
    r.unitPrice = real(map, "unit_price", 0);
    r.total = real(map, "total", 0);
    r.categoryLocked = flag(map, "category_locked");
    r.sectionName = text(map, "section_name");
    r.manualQuantity = optionalReal(map, "manual_quantity");
    r.rowUnitType = text(map, "row_unit_type", QStringLiteral("m2"));
    r.rowZoneId = text(map, "row_zone_id");
    r.rowZoneName = text(map, "row_zone_name");
    r.calcMode = text(map, "calc_mode", QStringLiteral("volume"));
    r.notes = text(map, "notes");
    r.isAccounting = flag(map, "is_accounting");
    r.measurementDate = optionalText(map, "measurement_date");
    r.salId = optionalInteger(map, "sal_id");
    r.isExtra = flag(map, "is_extra");
    r.laborPercent = real(map, "labor_percent", 0);
    r.materialPercent = real(map, "material_percent", 0);
    r.equipmentPercent = real(map, "equipment_percent", 0);
    r.overheadPercent = real(map, "overhead_percent", 0);
    r.rentalType = text(map, "rental_type", QStringLiteral("none"));
    r.isSafety = flag(map, "is_safety");
    r.priceListItemId = optionalText(map, "price_list_item_id");
    r.measureLines = text(map, "measure_lines");
    r.lineNote = text(map, "line_note");
    r.calcDensity = optionalReal(map, "calc_density");
    r.fromListing = flag(map, "from_listing");
    return r;
}

ComputationRowRecord ComputationRowRecord::fromRow(const ComputationRow& row)
{
    ComputationRowRecord r;
    r.rowId = row.id;
    r.projectId = row.projectId;
    r.orderNumber = row.orderNumber;
    r.description = row.description;
    r.category = storedKey(row.category);
    r.customNote = row.customNote;
    r.multiplier = row.multiplier;
    r.length = row.length;
    r.width = row.width;
    r.height = row.height;
    r.quantity = computeRowQuantity(row);
    r.unitPrice = row.unitPrice;
    r.total = r.quantity * row.unitPrice;
    r.categoryLocked = row.categoryLocked;
    r.sectionName = row.sectionName;
    r.manualQuantity = row.manualQuantity;
    r.rowUnitType = storedKey(row.rowUnitType);
    r.rowZoneId = row.rowZoneId;
    r.rowZoneName = row.rowZoneName;
    r.calcMode = storedKey(row.calcMode);
    r.notes = row.notes;
    r.isAccounting = row.isAccounting;
    if (row.measurementDate && row.measurementDate->isValid())
        r.measurementDate = isoLocalText(*row.measurementDate);
    r.salId = row.salId;
    r.isExtra = row.isExtra;
    r.laborPercent = row.laborPercent;
    r.materialPercent = row.materialPercent;
    r.equipmentPercent = row.equipmentPercent;
    r.overheadPercent = row.overheadPercent;
    r.rentalType = storedKey(row.rentalType);
    r.isSafety = row.isSafety;
    r.priceListItemId = row.priceListItemId;
    r.measureLines = encodeMeasureLines(row.measureLines);
    r.lineNote = row.lineNote;
    r.calcDensity = row.calcDensity;
    r.fromListing = row.fromListing;
    return r;
}

ComputationRow ComputationRowRecord::toRow() const
{
    ComputationRow row;
    row.id = rowId;
    row.projectId = projectId;
    row.orderNumber = orderNumber;
    row.description = description;
    row.category = parseCategoryType(category);
    row.customNote = customNote;
    row.multiplier = multiplier;
    row.length = length;
    row.width = width;
    row.height = height;
    row.unitPrice = unitPrice;
    row.categoryLocked = categoryLocked;
    row.sectionName = sectionName;
    row.manualQuantity = manualQuantity;
    row.rowUnitType = parseUnitType(rowUnitType);
    row.rowZoneId = rowZoneId;
    row.rowZoneName = rowZoneName;
    row.calcMode = parseCalcMode(calcMode);
    row.notes = notes;
    row.isAccounting = isAccounting;
    if (measurementDate)
        row.measurementDate = parseIsoDateTime(*measurementDate);
    row.salId = salId;
    row.isExtra = isExtra;
    row.laborPercent = laborPercent;
    row.materialPercent = materialPercent;
    row.equipmentPercent = equipmentPercent;
    row.overheadPercent = overheadPercent;
    row.rentalType = parseRentalType(rentalType);
    row.isSafety = isSafety;
    row.priceListItemId = priceListItemId;
    row.measureLines = parseMeasureLinesJson(measureLines);
    row.lineNote = lineNote;
    row.calcDensity = calcDensity;
    row.fromListing = fromListing;
    return row;
}

Row ComputationRowRecord::toMap() const
{
    Row m;
    m.insert(QStringLiteral("row_id"), rowId);
    m.insert(QStringLiteral("project_id"), projectId);
    m.insert(QStringLiteral("order_number"), orderNumber);
    m.insert(QStringLiteral("description"), description);
    m.insert(QStringLiteral("category"), category);
    m.insert(QStringLiteral("custom_note"), customNote);
    m.insert(QStringLiteral("multiplier"), multiplier);
    m.insert(QStringLiteral("length"), length);
    m.insert(QStringLiteral("width"), width);
    m.insert(QStringLiteral("height"), height);
    m.insert(QStringLiteral("quantity"), quantity);
    m.insert(QStringLiteral("unit_price"), unitPrice);
    m.insert(QStringLiteral("total"), total);
    m.insert(QStringLiteral("category_locked"), categoryLocked);
    m.insert(QStringLiteral("section_name"), sectionName);
    m.insert(QStringLiteral("manual_quantity"), manualQuantity);
    m.insert(QStringLiteral("row_unit_type"), rowUnitType);
    m.insert(QStringLiteral("row_zone_id"), rowZoneId);
    m.insert(QStringLiteral("row_zone_name"), rowZoneName);
    m.insert(QStringLiteral("calc_mode"), calcMode);
    m.insert(QStringLiteral("notes"), notes);
    m.insert(QStringLiteral("is_accounting"), isAccounting);
    m.insert(QStringLiteral("measurement_date"), measurementDate);
    m.insert(QStringLiteral("sal_id"), salId);
    m.insert(QStringLiteral("is_extra"), isExtra);
    m.insert(QStringLiteral("labor_percent"), laborPercent);
    m.insert(QStringLiteral("material_percent"), materialPercent);
    m.insert(QStringLiteral("equipment_percent"), equipmentPercent);
    m.insert(QStringLiteral("overhead_percent"), overheadPercent);
    m.insert(QStringLiteral("rental_type"), rentalType);
    m.insert(QStringLiteral("is_safety"), isSafety);
    m.insert(QStringLiteral("price_list_item_id"), priceListItemId);
    m.insert(QStringLiteral("measure_lines"), measureLines);
    m.insert(QStringLiteral("line_note"), lineNote);
    m.insert(QStringLiteral("calc_density"), calcDensity);
    m.insert(QStringLiteral("from_listing"), fromListing);
    return m;
}

} // namespace qd
