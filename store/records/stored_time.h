#pragma once

// Times as the database keeps them: local time as ISO-8601 text without a
// zone, "yyyy-MM-ddTHH:mm:ss.zzz". Other installations may have written
// microseconds, a blank in place of "T", a date alone or a zone; the readers
// take any of those.

#include <QDateTime>
#include <QString>
#include <optional>

namespace qd {

// "2026-03-01T14:05:09.000" in local time; '' for an invalid time. Our times
// hold milliseconds, so the three extra microsecond digits that a finer
// writer adds when they are not zero never occur.
QString storedTimeText(const QDateTime& time);

// Reads an ISO-8601 date or date-time, basic or extended form:
//   date       YYYY-MM-DD or YYYYMMDD
//   time       "T", "t" or a blank, then HH, HH:MM or HH:MM:SS (colons
//              optional), with a fraction after "." or "," of any length
//              (cut to milliseconds)
//   zone       "Z" or +HH, +HH:MM, +HHMM (or "-"), optionally after a blank
// A date alone is local midnight. A text without a zone is local time; a
// text with one is that instant, given back in local time. 24:00 (with zero
// minutes, seconds and fraction) is midnight of the next day; a local time
// that a daylight-saving change skips is moved forward by the gap. Answers none
// for anything else, out-of-range fields included, and for a time whose local
// date falls outside the years 1 to 9999 (storedTimeText could not write it
// in a form that reads back).
std::optional<QDateTime> parseStoredTime(const QString& text);

// Like parseStoredTime, but an unreadable text fails with RecordFormatError
// naming the table and column.
QDateTime parseStoredTimeStrict(const QString& text, const QString& table, const QString& column);

} // namespace qd
