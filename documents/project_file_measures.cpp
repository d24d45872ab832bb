// The figures a row of a project file gives, worked out while the file is
// read (see project_file_measures.h).

#include "documents/project_file_measures.h"

namespace qd {

namespace {

// Finds a column by exact name and answers its index in the table's list. A name the table lacks
// gives -1, and as a cell's column is an unsigned 16-bit index, no cell can ever match that.
int columnOf(const std::vector<sql::ColumnInfo>& rows, const char* name)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == QLatin1String(name))
            return int(i);
    return -1;
}

} // namespace

RowMeasureColumns::RowMeasureColumns(const std::vector<sql::ColumnInfo>& rows)
    : multiplier(columnOf(rows, "multiplier")), length(columnOf(rows, "length")), width(columnOf(rows, "width")),
      height(columnOf(rows, "height")), manualQuantity(columnOf(rows, "manual_quantity")),
      calcMode(columnOf(rows, "calc_mode")), calcDensity(columnOf(rows, "calc_density")),
      measureLines(columnOf(rows, "measure_lines")), unitPrice(columnOf(rows, "unit_price")),
      quantity(columnOf(rows, "quantity")), total(columnOf(rows, "total"))
{
}

// Cells of the quantity and total columns fall through the chain below untouched, so the figures
// written in a file never feed the result.
std::optional<RowFigures> rowFigures(const CompactCell* begin, const CompactCell* end, const RowMeasureColumns& c,
                                     const CompactTexts& texts)
{
    ComputationRow row;
    QByteArrayView lines;
    for (const CompactCell* cell = begin; cell != end; ++cell) {
        // Stays empty for a null or text cell, so both come out alike in a number's column: an
        // absent measurement, a multiplier of 1 or a unit price of 0. An integer 3 and a real 3.0
        // give the same number.
        std::optional<double> number;
        if (cell->kind == CompactCell::Real)
            number = cell->real();
        else if (cell->kind == CompactCell::Integer)
            number = double(cell->integer());
        const int column = cell->column;
        if (column == c.multiplier)
            row.multiplier = number.value_or(1);
        else if (column == c.length)
            row.length = number;
        else if (column == c.width)
            row.width = number;
        else if (column == c.height)
            row.height = number;
        else if (column == c.manualQuantity)
            row.manualQuantity = number;
        else if (column == c.calcDensity)
            row.calcDensity = number;
        else if (column == c.unitPrice)
            row.unitPrice = number.value_or(0);
        else if (column == c.calcMode && cell->kind == CompactCell::Text)
            row.calcMode = parseCalcMode(QString::fromUtf8(texts.text(*cell)));
        else if (column == c.measureLines && cell->kind == CompactCell::Text)
            lines = texts.text(*cell);
    }
    // Without a measure_lines text the view is still empty here. It points into the texts'
    // buffers, which the caller holds until this returns.
    row.measureLines = parseMeasureLinesUtf8(lines);
    if (!measuresFinite(row))
        return std::nullopt;
    return computeRowFigures(row);
}

} // namespace qd
