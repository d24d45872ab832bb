// The figures a row of a project file gives, judged while the file is
// read (see project_file_measures.h).

#include "documents/project_file_measures.h"

#include "store/rows/computation_row.h"

#include <algorithm>
#include <cmath>

namespace qd {

namespace {

int columnOf(const std::vector<sql::ColumnInfo>& rows, const char* name)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == QLatin1String(name))
            return int(i);
    return -1;
}

// Whether a measure-lines text may hold a number of 1e16 or more: a run of
// 16 digits, or a digit or point before an exponent's "e".
bool mayHoldLargeNumbers(QByteArrayView text)
{
    int digits = 0;
    char previous = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (++digits >= 16)
                return true;
        } else {
            if ((c == 'e' || c == 'E') && ((previous >= '0' && previous <= '9') || previous == '.'))
                return true;
            digits = 0;
        }
        previous = c;
    }
    return false;
}

} // namespace

RowMeasureColumns::RowMeasureColumns(const std::vector<sql::ColumnInfo>& rows)
    : multiplier(columnOf(rows, "multiplier")), length(columnOf(rows, "length")), width(columnOf(rows, "width")),
      height(columnOf(rows, "height")), manualQuantity(columnOf(rows, "manual_quantity")),
      calcMode(columnOf(rows, "calc_mode")), calcDensity(columnOf(rows, "calc_density")),
      measureLines(columnOf(rows, "measure_lines")), unitPrice(columnOf(rows, "unit_price"))
{
}

bool rowMeasuresFinite(const CompactCell* begin, const CompactCell* end, const RowMeasureColumns& c,
                       const CompactTexts& texts)
{
    ComputationRow row;
    QByteArrayView lines;
    for (const CompactCell* cell = begin; cell != end; ++cell) {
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
    if (!lines.trimmed().isEmpty() && !mayHoldLargeNumbers(lines)) {
        // Each line at most n x L x l x H x density x 2π, with every value
        // below 1e16 but the row's density; there are fewer lines than bytes.
        constexpr double kBelow = 1e16;
        const double density = std::max(kBelow, std::abs(row.calcDensity.value_or(0)));
        const double eachLine = 7 * kBelow * kBelow * kBelow * kBelow * density;
        const double quantity = std::abs(row.ownQuantity()) + std::abs(row.manualQuantity.value_or(0))
            + double(lines.size()) * eachLine;
        if (std::isfinite(quantity * std::max(1.0, std::abs(row.unitPrice))))
            return true;
    }
    row.measureLines = parseMeasureLinesUtf8(lines);
    return measuresFinite(row);
}

} // namespace qd
