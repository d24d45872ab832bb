#pragma once

// The figures a row of a project file gives (its quantity and total, each
// measure line's quantity), judged while the file is read: a row whose
// measurement overflows is a value out of range.

#include "documents/project_file_format.h"

#include <vector>

namespace qd {

// Where the columns a row's quantity and total are computed from are in
// the rows table; -1 for a column the table lacks.
struct RowMeasureColumns {
    int multiplier, length, width, height, manualQuantity, calcMode, calcDensity, measureLines, unitPrice;

    explicit RowMeasureColumns(const std::vector<sql::ColumnInfo>& rows);
};

// The row's figures as every screen and document computes them from the
// stored row are all finite (measuresFinite). Lines whose numbers are all
// below 1e16 are read only when a bound on what they can add up to is not
// finite: most rows are judged without reading their lines.
bool rowMeasuresFinite(const CompactCell* begin, const CompactCell* end, const RowMeasureColumns& c,
                       const CompactTexts& texts);

} // namespace qd
