#pragma once

// The measurement formulas and one measure line. Quantities are plain
// doubles multiplied left to right in a fixed order, so the same inputs give
// the same bits everywhere (grid, documents, stored totals); nothing is
// rounded before it becomes text.

#include "core/enums.h"
#include "core/json_writer.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace qd {

inline constexpr double kPi = 3.141592653589793;

// The formula of a mode over a count n and dimensions L, l, H:
// - n = 0 counts as 1 (negative counts are kept, so they subtract);
// - in products an absent or zero dimension counts as 1;
// - in the sums (perimeter, wall area) and the circle forms an absent L or l
//   counts as 0, so it contributes nothing; H is always a product factor;
// - the density counts only when above 0, else as 1.
double applyCalcMode(CalcMode mode, double n, std::optional<double> length,
                     std::optional<double> width, std::optional<double> height,
                     std::optional<double> density);

// One measurement line of a row or an article. Absent values mean "not
// typed": a missing count counts as 1, a missing formula or density is the
// owner's.
struct MeasureLine {
    std::optional<double> count{};          // "n"
    std::optional<double> length{};         // "a": L, or the radius R
    std::optional<double> width{};          // "b": l
    std::optional<double> height{};         // "c": H
    QString label{};                        // "t"
    std::optional<CalcMode> calcMode{};     // "f"
    std::optional<double> density{};        // "r"

    // 0 when count and the three dimensions are all absent (a line holding
    // only a label, formula or density measures nothing); otherwise the
    // line's formula (or rowMode) over its values, with its density (or
    // rowDensity).
    double quantity(CalcMode rowMode, std::optional<double> rowDensity) const;

    // A count or a dimension is present, or the label is not blank.
    bool hasAnyValue() const;
    // The label is not blank.
    bool hasLabel() const;

    // {"n":..,"a":..,"b":..,"c":..,"t":..,"f":..,"r":..} in that order, each
    // only when set; "t" only when hasLabel() and then untrimmed; numbers
    // always as reals.
    JsonValue toJson() const;
    // Numbers (integers too) for "n", "a", "b", "c", "r", a text for "t" and
    // "f"; a missing or null key is absent. A value of another kind gives
    // nothing: the caller decides what a bad line means. Other keys are
    // ignored.
    static std::optional<MeasureLine> fromJson(const QJsonObject& object);

    friend bool operator==(const MeasureLine&, const MeasureLine&) = default;
};

// '' for no lines (not "[]"), else the compact JSON array of the lines.
QString encodeMeasureLines(const QList<MeasureLine>& lines);

// The lines of a stored text. All or nothing: blank text, text that is not
// JSON, a top level that is not an array, an element that is not an object
// or a value of the wrong kind all give no lines. Byte-order marks ahead of
// the text, however many, are no part of it. Never throws.
QList<MeasureLine> parseMeasureLinesJson(const QString& text);
// The same from the text's UTF-8 bytes, as the database holds them: no
// conversion on the way, and the same lines as parseMeasureLinesJson of
// QString::fromUtf8 of the bytes (which drops one mark).
QList<MeasureLine> parseMeasureLinesUtf8(QByteArrayView utf8);

} // namespace qd
