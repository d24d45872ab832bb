// Stored measure lines (the JSON text of a row's or an article's
// "measure_lines"), read from their UTF-8 bytes with parseMeasureLinesUtf8
// as the stored rows are loaded, and as text with parseMeasureLinesJson as
// a record is: both read the same lines, and the same to the bit as through
// QJsonDocument alone (the direct reader of the usual form must never
// differ from it). What is read holds only finite
// numbers. Under every formula each line measures what is worked out here
// from its own figures and the row (measured by its lines alone) measures
// the sum of its lines; the row is let in (measuresFinite) exactly when
// those and its total are finite. Writing the lines and reading them back
// gives the same text.

#include "fuzz/fuzz_support.h"
#include "store/rows/computation_row.h"
#include "store/rows/measure_lines_reader_p.h"

#include <bit>

#include <cmath>
#include <optional>

namespace qd::fuzz {

void initialize() {}

namespace {

// A line's quantity worked out from the rules a person measures by, apart
// from the application's own formulas: a count of 0 counts once; in a
// product a missing or zero dimension is left out (counts as 1); a side of
// a perimeter or a radius that is missing counts as 0; a density counts
// only above 0. Each product is taken left to right as written, so the
// figures must agree to the bit.
double expectedQuantity(const MeasureLine& line, CalcMode rowMode, std::optional<double> rowDensity)
{
    if (!line.count && !line.length && !line.width && !line.height)
        return 0; // only a label, a formula or a density
    const double n = line.count && *line.count != 0 ? *line.count : 1.0;
    const auto factor = [](const std::optional<double>& v) { return v && *v != 0 ? *v : 1.0; };
    const double L = factor(line.length), l = factor(line.width), H = factor(line.height);
    const double radius = line.length ? *line.length : 0.0;
    const double sides = radius + (line.width ? *line.width : 0.0);
    const std::optional<double> density = line.density ? line.density : rowDensity;
    const double D = density && *density > 0 ? *density : 1.0;
    const double pi = 3.141592653589793;
    switch (line.calcMode ? *line.calcMode : rowMode) {
    case CalcMode::volume: return n * L * l * H;
    case CalcMode::area: return n * L * l;
    case CalcMode::perimeter: return n * 2 * sides;
    case CalcMode::wallArea: return n * 2 * sides * H;
    case CalcMode::triangle: return n * L * l / 2;
    case CalcMode::circular: return n * pi * radius * radius;
    case CalcMode::cylinder: return n * pi * radius * radius * H;
    case CalcMode::weight: return n * L * l * H * D;
    case CalcMode::count: return n;
    }
    check(false, "a formula is one of the known ones");
    return 0;
}

// The same lines to the bit: every figure's bits, every label's UTF-16
// units, every formula.
bool sameToTheBit(const QList<MeasureLine>& a, const QList<MeasureLine>& b)
{
    const auto bits = [](const std::optional<double>& v) {
        return v ? std::optional<quint64>(std::bit_cast<quint64>(*v)) : std::nullopt;
    };
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const MeasureLine& x = a[i];
        const MeasureLine& y = b[i];
        if (bits(x.count) != bits(y.count) || bits(x.length) != bits(y.length) || bits(x.width) != bits(y.width)
            || bits(x.height) != bits(y.height) || bits(x.density) != bits(y.density) || x.label != y.label
            || x.calcMode != y.calcMode)
            return false;
    }
    return true;
}

// The same figure: equal, or both not a number.
bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

} // namespace qd::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qd;
    using namespace qd::fuzz;
    const QByteArray bytes = bytesOf(data, size);
    const QList<MeasureLine> lines = parseMeasureLinesUtf8(bytes);
    check(parseMeasureLinesJson(QString::fromUtf8(bytes)) == lines,
          "the stored bytes and their text read as the same lines");
    check(sameToTheBit(lines, detail::parseMeasureLinesUtf8ThroughQtJson(bytes)),
          "the direct reading gives the lines QJsonDocument gives, to the bit");
    if (const auto usual = detail::readUsualMeasureLines(bytes))
        check(sameToTheBit(*usual, detail::parseMeasureLinesUtf8ThroughQtJson(bytes)),
              "a text of the usual form reads as through QJsonDocument, to the bit");
    for (const MeasureLine& line : lines) {
        for (const auto& value : {line.count, line.length, line.width, line.height, line.density})
            if (value)
                checkFinite(*value, "a measure line's value");
        line.hasAnyValue();
    }

    // A row measured by its lines alone: no own dimensions, a count of 1.
    ComputationRow row;
    row.measureLines = lines;
    row.calcDensity = 2.5;
    row.unitPrice = 1e6;
    for (const CalcMode mode : kCalcModes) {
        row.calcMode = mode;
        double sum = 0;
        bool finite = true;
        for (const MeasureLine& line : lines) {
            const double expected = expectedQuantity(line, mode, row.calcDensity);
            check(same(line.quantity(mode, row.calcDensity), expected),
                  "a measure line measures what its own figures give");
            finite = finite && std::isfinite(expected);
            sum += expected;
        }
        // Without lines the row measures itself: a count of 1 and nothing
        // else, which is a line of just that.
        const double quantity = lines.isEmpty() ? expectedQuantity(MeasureLine{.count = 1}, mode, row.calcDensity) : sum;
        check(same(computeRowQuantity(row), quantity), "a row measured by lines measures their sum");
        finite = finite && std::isfinite(quantity) && std::isfinite(quantity * row.unitPrice);
        check(measuresFinite(row) == finite,
              "a row is let in exactly when its lines' quantities, its quantity and its total are finite");
    }

    const QString written = encodeMeasureLines(lines);
    check(lines.isEmpty() == written.isEmpty(), "no lines are written as the empty text, others not");
    const QList<MeasureLine> reread = parseMeasureLinesUtf8(written.toUtf8());
    check(reread.size() == lines.size(), "written measure lines read back as many");
    check(encodeMeasureLines(reread) == written, "written measure lines read back the same");
    return 0;
}
