/*
 * Computes quantities from measure lines and converts lists of them to and from JSON text with
 * one-letter keys. Both parse entry points strip byte-order marks, answer an empty list for blank
 * input, try the reader for the usual form and fall back to Qt's JSON parser. Reading through Qt
 * is all or nothing: one bad element empties the whole result. A line's own calculation mode and
 * density take precedence over those of its row.
 */
#include "store/rows/measure_line.h"
#include "store/rows/measure_lines_reader_p.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace qd {

double applyCalcMode(CalcMode mode, double n, std::optional<double> length,
                     std::optional<double> width, std::optional<double> height,
                     std::optional<double> density)
{
    if (n == 0)
        n = 1;
    // In products a missing or zero dimension counts as 1, so it drops out: volume with n 2,
    // length 3, no width and height 0.5 gives 2 * 3 * 1 * 0.5 = 3.
    auto factor = [](std::optional<double> v) { return (!v || *v == 0) ? 1.0 : *v; };
    const double lp = factor(length);
    const double wp = factor(width);
    const double hp = factor(height);
    // Sums and radii need a missing side to be 0 instead: a perimeter with length 3 and no width
    // is 2 * (3 + 0) = 6, where a factor of 1 would give 8.
    const double ls = length.value_or(0);
    const double ws = width.value_or(0);
    const double s = ls + ws;
    const double d = (density && *density > 0) ? *density : 1.0;

    // Each line is evaluated left to right exactly as written.
    switch (mode) {
    case CalcMode::volume: return n * lp * wp * hp;
    case CalcMode::area: return n * lp * wp;
    case CalcMode::perimeter: return n * 2 * s;
    case CalcMode::wallArea: return n * 2 * s * hp;
    case CalcMode::triangle: return n * lp * wp / 2;
    // The length serves as the radius and the width is ignored; without a length the result is 0.
    case CalcMode::circular: return n * kPi * ls * ls;
    case CalcMode::cylinder: return n * kPi * ls * ls * hp;
    case CalcMode::weight: return n * lp * wp * hp * d;
    case CalcMode::count: return n;
    }
    // Reached only by a mode value outside the enumerators above, which is computed as a volume.
    return n * lp * wp * hp;
}

double MeasureLine::quantity(CalcMode rowMode, std::optional<double> rowDensity) const
{
    // Without this check an empty line would count as 1, since every absent factor becomes 1. A
    // label, mode or density alone does not make a quantity.
    if (!count && !length && !width && !height)
        return 0;
    // A density set on the line wins even when it is 0 or negative; applyCalcMode then uses 1, not
    // the row's density.
    return applyCalcMode(calcMode.value_or(rowMode), count.value_or(1), length, width, height,
                         density ? density : rowDensity);
}

bool MeasureLine::hasAnyValue() const
{
    return count || length || width || height || hasLabel();
}

bool MeasureLine::hasLabel() const
{
    return !label.trimmed().isEmpty();
}

JsonValue MeasureLine::toJson() const
{
    // Numbers are tested for presence, not value, so a stored 0 is written and stays distinct from
    // an absent one. A label of only spaces is left out.
    JsonValue o = JsonValue::object();
    if (count)
        o.insert(QStringLiteral("n"), *count);
    if (length)
        o.insert(QStringLiteral("a"), *length);
    if (width)
        o.insert(QStringLiteral("b"), *width);
    if (height)
        o.insert(QStringLiteral("c"), *height);
    if (hasLabel())
        o.insert(QStringLiteral("t"), label);
    if (calcMode)
        o.insert(QStringLiteral("f"), storedKey(*calcMode));
    if (density)
        o.insert(QStringLiteral("r"), *density);
    return o;
}

std::optional<MeasureLine> MeasureLine::fromJson(const QJsonObject& object)
{
    // Shared by both lambdas: a missing or null key is merely absent, but a wrong type clears it
    // and rejects the whole line, as in {"n":2,"a":"3"}.
    bool ok = true;
    auto number = [&](const char* key) -> std::optional<double> {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isDouble()) {
            ok = false;
            return std::nullopt;
        }
        return v.toDouble();
    };
    auto text = [&](const char* key) -> std::optional<QString> {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isString()) {
            ok = false;
            return std::nullopt;
        }
        return v.toString();
    };

    MeasureLine line;
    line.count = number("n");
    line.length = number("a");
    line.width = number("b");
    line.height = number("c");
    line.label = text("t").value_or(QString());
    if (const auto f = text("f"))
        line.calcMode = parseCalcMode(*f);
    line.density = number("r");
    if (!ok)
        return std::nullopt;
    return line;
}

QString encodeMeasureLines(const QList<MeasureLine>& lines)
{
    // No lines give a null string, not "[]"; linesOfText reads that back as an empty list.
    if (lines.isEmpty())
        return QString();
    JsonValue array = JsonValue::array();
    for (const MeasureLine& line : lines)
        array.append(line.toJson());
    return QString::fromUtf8(array.toJson());
}

namespace {

QList<MeasureLine> linesOfQtJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    QList<MeasureLine> lines;
    const QJsonArray array = doc.array();
    lines.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return {};
        const auto line = MeasureLine::fromJson(element.toObject());
        if (!line)
            return {};
        lines.append(*line);
    }
    return lines;
}

enum class Reading { usualFirst, qtJsonOnly };

QList<MeasureLine> linesOfJson(QByteArrayView json, Reading reading)
{
    if (reading == Reading::usualFirst) {
        if (auto lines = detail::readUsualMeasureLines(json))
            return std::move(*lines);
    }
    // fromRawData does not copy, so the caller's bytes must stay alive until parsing ends.
    return linesOfQtJson(QByteArray::fromRawData(json.data(), json.size()));
}

// Byte-order marks ahead of the text are no part of it, however many: the
// text of a record has lost one on its way out of the database
// (QString::fromUtf8 drops it), the stored bytes still hold it, and
// QJsonDocument skips one more. Both must read the same lines.
QStringView withoutByteOrderMarks(QStringView text)
{
    while (text.startsWith(QChar(0xFEFF)))
        text = text.sliced(1);
    return text;
}

QByteArrayView withoutByteOrderMarks(QByteArrayView utf8)
{
    while (utf8.startsWith("\xEF\xBB\xBF"))
        utf8 = utf8.sliced(3);
    return utf8;
}

QList<MeasureLine> linesOfText(const QString& whole, Reading reading)
{
    const QStringView text = withoutByteOrderMarks(whole);
    if (text.trimmed().isEmpty())
        return {};
    // The temporary UTF-8 array lives until the end of this full expression, long enough for the
    // view passed on.
    return linesOfJson(text.toUtf8(), reading);
}

QList<MeasureLine> linesOfUtf8(QByteArrayView utf8, Reading reading)
{
    // Bytes that are not UTF-8 read as the text they stand for (with
    // replacement characters), as through a QString.
    if (!utf8.isValidUtf8())
        return linesOfText(QString::fromUtf8(utf8), reading);
    // Marks go before the blank test, so input holding only marks and spaces yields no lines.
    utf8 = withoutByteOrderMarks(utf8);
    if (utf8.trimmed().isEmpty())
        return {};
    return linesOfJson(utf8, reading);
}

} // namespace

QList<MeasureLine> parseMeasureLinesJson(const QString& text)
{
    return linesOfText(text, Reading::usualFirst);
}

QList<MeasureLine> parseMeasureLinesUtf8(QByteArrayView utf8)
{
    return linesOfUtf8(utf8, Reading::usualFirst);
}

QList<MeasureLine> detail::parseMeasureLinesUtf8ThroughQtJson(QByteArrayView utf8)
{
    // Skips the usual-form reader but keeps the same handling of marks, blanks and invalid bytes.
    return linesOfUtf8(utf8, Reading::qtJsonOnly);
}

} // namespace qd
