#pragma once

// Inside the measure-line parsing: the direct reader of the usual stored form
// and the QJsonDocument reading it must always agree with. Not for callers:
// they use parseMeasureLinesUtf8 / parseMeasureLinesJson.

#include "store/rows/measure_line.h"

#include <QByteArrayView>
#include <QList>

#include <optional>

namespace qd::detail {

// The lines of a text of the usual form: an array of flat objects whose keys
// are among "n", "a", "b", "c", "t", "f", "r", each at most once, with
// numbers, texts without escapes or null as values, JSON blanks between.
// Nothing for any other text (whatever it holds, valid or not): reading it is
// then QJsonDocument's.
std::optional<QList<MeasureLine>> readUsualMeasureLines(QByteArrayView json);

// parseMeasureLinesUtf8 with every text read through QJsonDocument.
QList<MeasureLine> parseMeasureLinesUtf8ThroughQtJson(QByteArrayView utf8);

} // namespace qd::detail
