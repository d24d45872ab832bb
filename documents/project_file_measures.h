#pragma once

// The figures a row of a project file gives (its quantity and total), worked
// out from the row's measurement while the file is read, whatever the file
// says they are: a row whose measurement overflows is a value out of range.

#include "documents/project_file_format.h"
#include "store/rows/computation_row.h"

#include <optional>
#include <vector>

namespace qd {

// Where the columns a row's quantity and total are computed from, and the
// two columns themselves, are in the rows table; -1 for a column the table
// lacks.
struct RowMeasureColumns {
    int multiplier, length, width, height, manualQuantity, calcMode, calcDensity, measureLines, unitPrice;
    int quantity, total;

    explicit RowMeasureColumns(const std::vector<sql::ColumnInfo>& rows);
};

// The row's quantity and total as the rows holder computes them from the
// same stored fields (computeRowFigures); none when a figure of its
// measurement is not finite (measuresFinite).
std::optional<RowFigures> rowFigures(const CompactCell* begin, const CompactCell* end, const RowMeasureColumns& c,
                                     const CompactTexts& texts);

} // namespace qd
