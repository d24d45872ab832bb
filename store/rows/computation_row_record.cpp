/*
 * Carries a stored row between the column map, a flat record and the ComputationRow the program
 * works with. The record holds enumerations, the date and the measure lines as stored text;
 * fromMap leaves that text as it is and toRow parses it. Quantity and total run one way: fromRow
 * computes them and toRow leaves them out. Names and values are paired by position alone, so a new
 * column needs the same place in columnNames() and toValues(), and a line in fromMap, fromRow and
 * toRow.
 */
#include "store/rows/computation_row_record.h"

#include "store/records/record_format.h"
#include "store/records/stored_time.h"

#include <cmath>
#include <limits>

namespace qd {

namespace {

using sql::Row;

const QString kRowRecordTable = QStringLiteral("computation_rows");

// The column is there and not NULL.
bool present(const Row& map, const QString& column)
{
    const auto it = map.constFind(column);
    return it != map.constEnd() && !it->isNull();
}

// An absent value stays distinct from a stored 0: the first gives nullopt, the second 0.0. Only a
// present value reaches the reader.
std::optional<double> optionalReal(const ColumnReader& read, const Row& map, const QString& column)
{
    if (!present(map, column))
        return std::nullopt;
    return read.real(column);
}

std::optional<qint64> optionalInteger(const ColumnReader& read, const Row& map,
                                      const QString& column)
{
    // A present value is read strictly as an integer, without the truncation used for
    // order_number, so a real is refused instead of being cut to a different id.
    if (!present(map, column))
        return std::nullopt;
    return read.integer(column);
}

// Any number, cut to an integer (older files hold reals in order_number).
int truncatedInteger(const ColumnReader& read, const Row& map, const QString& column, int fallback)
{
    if (!present(map, column))
        return fallback;
    // Cuts toward zero, so 3.9 gives 3 and -3.9 gives -3. Cutting before the range test lets
    // 2147483647.5 through as 2147483647.
    const double cut = std::trunc(read.real(column));
    // A negated range test, so that NaN, for which both comparisons are false, also counts as out
    // of range. The cast below is undefined for such values, so it must not be reached after
    // read.fail.
    if (!(cut <= std::numeric_limits<int>::max() && cut >= std::numeric_limits<int>::min()))
        read.fail(column, QStringLiteral("number out of range, found %1").arg(map.value(column).debugText()));
    return int(cut);
}

} // namespace

const QStringList& ComputationRowRecord::columnNames()
{
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // reference.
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
    const ColumnReader read(map, kRowRecordTable);
    const auto optReal = [&](const char* column) {
        return optionalReal(read, map, QLatin1String(column));
    };
    ComputationRowRecord r;
    r.rowId = read.requiredText(QStringLiteral("row_id"));
    r.projectId = read.requiredText(QStringLiteral("project_id"));
    r.orderNumber = truncatedInteger(read, map, QStringLiteral("order_number"), 0);
    r.description = read.text(QStringLiteral("description"));
    // This default and those of multiplier, row_unit_type, calc_mode and rental_type repeat the
    // member initializers in the header. Change both together, or a record read from a map lacking
    // the column differs from a freshly made one.
    r.category = read.text(QStringLiteral("category"), QStringLiteral("custom_note"));
    r.customNote = read.optionalText(QStringLiteral("custom_note"));
    r.multiplier = read.real(QStringLiteral("multiplier"), 1);
    r.length = optReal("length");
    r.width = optReal("width");
    r.height = optReal("height");
    // Read so that toMap gives back the stored figures and the record's comparison sees them,
    // although no ComputationRow receives them.
    r.quantity = read.real(QStringLiteral("quantity"), 0);
    r.unitPrice = read.real(QStringLiteral("unit_price"), 0);
    r.total = read.real(QStringLiteral("total"), 0);
    r.categoryLocked = read.flag(QStringLiteral("category_locked"));
    r.sectionName = read.text(QStringLiteral("section_name"));
    r.manualQuantity = optReal("manual_quantity");
    r.rowUnitType = read.text(QStringLiteral("row_unit_type"), QStringLiteral("m2"));
    r.rowZoneId = read.text(QStringLiteral("row_zone_id"));
    r.rowZoneName = read.text(QStringLiteral("row_zone_name"));
    r.calcMode = read.text(QStringLiteral("calc_mode"), QStringLiteral("volume"));
    r.notes = read.text(QStringLiteral("notes"));
    r.isAccounting = read.flag(QStringLiteral("is_accounting"));
    // Taken as plain text without parsing: a malformed date does not stop the load here and goes
    // back unchanged through toMap.
    r.measurementDate = read.optionalText(QStringLiteral("measurement_date"));
    r.salId = optionalInteger(read, map, QStringLiteral("sal_id"));
    r.isExtra = read.flag(QStringLiteral("is_extra"));
    r.laborPercent = read.real(QStringLiteral("labor_percent"), 0);
    r.materialPercent = read.real(QStringLiteral("material_percent"), 0);
    r.equipmentPercent = read.real(QStringLiteral("equipment_percent"), 0);
    r.overheadPercent = read.real(QStringLiteral("overhead_percent"), 0);
    r.rentalType = read.text(QStringLiteral("rental_type"), QStringLiteral("none"));
    r.isSafety = read.flag(QStringLiteral("is_safety"));
    r.priceListItemId = read.optionalText(QStringLiteral("price_list_item_id"));
    r.measureLines = read.text(QStringLiteral("measure_lines"));
    r.lineNote = read.text(QStringLiteral("line_note"));
    r.calcDensity = optReal("calc_density");
    r.fromListing = read.flag(QStringLiteral("from_listing"));
    return r;
}

ComputationRowRecord ComputationRowRecord::fromRow(const ComputationRow& row)
{
    ComputationRowRecord r;
    r.rowId = row.id;
    r.projectId = row.projectId;
    r.orderNumber = row.orderNumber;
    r.description = row.description;
    // storedKey gives the text form that parseCategoryType reads in toRow; the unit type,
    // calculation mode and rental type are paired with their parsers in the same way.
    r.category = storedKey(row.category);
    r.customNote = row.customNote;
    r.multiplier = row.multiplier;
    r.length = row.length;
    r.width = row.width;
    r.height = row.height;
    // Worked out anew at each conversion, so the stored quantity and total follow the row's
    // current fields. One result feeds both, which keeps them in step with each other.
    const RowFigures figures = computeRowFigures(row);
    r.quantity = figures.quantity;
    r.unitPrice = row.unitPrice;
    r.total = figures.total;
    r.categoryLocked = row.categoryLocked;
    r.sectionName = row.sectionName;
    r.manualQuantity = row.manualQuantity;
    r.rowUnitType = storedKey(row.rowUnitType);
    r.rowZoneId = row.rowZoneId;
    r.rowZoneName = row.rowZoneName;
    r.calcMode = storedKey(row.calcMode);
    r.notes = row.notes;
    r.isAccounting = row.isAccounting;
    // An optional holding an invalid QDateTime counts as no date: the member stays empty and toMap
    // stores NULL in place of unusable text.
    if (row.measurementDate && row.measurementDate->isValid())
        r.measurementDate = storedTimeText(*row.measurementDate);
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
    // Text that cannot be parsed leaves the row without a date, so a record made again from that
    // row has none either.
    if (measurementDate)
        row.measurementDate = parseStoredTime(*measurementDate);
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

// Each entry becomes a value through implicit conversion, so the compiler cannot notice a wrong
// order: swapping laborPercent and materialPercent would still build, and each would be stored
// under the other's column.
QList<sql::Value> ComputationRowRecord::toValues() const
{
    // In the order of columnNames().
    return {
        rowId,
        projectId,
        orderNumber,
        description,
        category,
        customNote,
        multiplier,
        length,
        width,
        height,
        quantity,
        unitPrice,
        total,
        categoryLocked,
        sectionName,
        manualQuantity,
        rowUnitType,
        rowZoneId,
        rowZoneName,
        calcMode,
        notes,
        isAccounting,
        measurementDate,
        salId,
        isExtra,
        laborPercent,
        materialPercent,
        equipmentPercent,
        overheadPercent,
        rentalType,
        isSafety,
        priceListItemId,
        measureLines,
        lineNote,
        calcDensity,
        fromListing,
    };
}

Row ComputationRowRecord::toMap() const
{
    Row m;
    const QList<sql::Value> values = toValues();
    const QStringList& names = columnNames();
    // Pairs by index, for example names[2], order_number, with orderNumber. The bound is the
    // number of names, so a shorter value list would be read past its end, and surplus values
    // would be dropped silently.
    for (qsizetype i = 0; i < names.size(); ++i)
        m.insert(names[i], values[i]);
    return m;
}

} // namespace qd
