// Stored measure lines (the JSON text of a row's or an article's
// "measure_lines"), read with parseMeasureLinesJson. What it reads holds
// only finite numbers; a row measured by them under any formula is let in
// (measuresFinite) exactly when each line's quantity, the row's quantity
// and its total are finite; and writing the lines and reading them back
// gives the same text.

#include "fuzz/fuzz_support.h"
#include "store/rows/computation_row.h"

#include <cmath>

namespace qd::fuzz {
void initialize() {}
} // namespace qd::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qd;
    using namespace qd::fuzz;
    const QList<MeasureLine> lines = parseMeasureLinesJson(QString::fromUtf8(bytesOf(data, size)));
    for (const MeasureLine& line : lines) {
        for (const auto& value : {line.count, line.length, line.width, line.height, line.density})
            if (value)
                checkFinite(*value, "a measure line's value");
        line.hasAnyValue();
    }
    ComputationRow row;
    row.measureLines = lines;
    row.calcDensity = 2.5;
    row.unitPrice = 1e6;
    for (const CalcMode mode : kCalcModes) {
        row.calcMode = mode;
        bool finite = std::isfinite(row.ownQuantity());
        for (const MeasureLine& line : lines)
            finite = finite && std::isfinite(line.quantity(mode, row.calcDensity));
        const double quantity = computeRowQuantity(row);
        finite = finite && std::isfinite(quantity) && std::isfinite(quantity * row.unitPrice);
        check(measuresFinite(row) == finite,
              "a row is let in exactly when its lines' quantities, its quantity and its total are finite");
    }
    const QString written = encodeMeasureLines(lines);
    check(lines.isEmpty() == written.isEmpty(), "no lines are written as the empty text, others not");
    const QList<MeasureLine> reread = parseMeasureLinesJson(written);
    check(reread.size() == lines.size(), "written measure lines read back as many");
    check(encodeMeasureLines(reread) == written, "written measure lines read back the same");
    return 0;
}
