#include "store/records/stored_time.h"

#include "store/records/record_format.h"

#include <QRegularExpression>

namespace qd {

QString storedTimeText(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> parseStoredTime(const QString& text)
{
    // Separators must be used consistently within the date and within the
    // time (back-references), as ISO-8601 asks.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})(-?)(\d\d)\2(\d\d))"                       // date
        R"((?:[Tt ](\d\d)(?:(:?)(\d\d)(?:\6(\d\d)(?:[.,](\d+))?)?)?)"  // time
        R"((?: ?(Z|z|([+-])(\d\d)(?::?(\d\d))?))?)?$)"));        // zone
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    auto number = [&m](int group) { return m.captured(group).toInt(); };
    QDate date(number(1), number(3), number(4));
    if (!date.isValid())
        return std::nullopt;

    const int hour = number(5);
    const int minute = number(7);
    const int second = number(8);
    // Milliseconds: the first three digits of the fraction, finer ones cut.
    const QString fraction = m.captured(9);
    const int msec = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, QLatin1Char('0')).toInt();

    QTime time;
    if (hour == 24) {
        if (minute != 0 || second != 0 || fraction.count(QLatin1Char('0')) != fraction.size())
            return std::nullopt;
        date = date.addDays(1);
        time = QTime(0, 0);
    } else {
        time = QTime(hour, minute, second, msec);
        if (!time.isValid())
            return std::nullopt;
    }

    QDateTime result;
    const QString zone = m.captured(10);
    if (zone.isEmpty()) {
        result = QDateTime(date, time, Qt::LocalTime);
        if (!result.isValid()) {
            // A wall time skipped by a daylight-saving change (written in
            // another zone): take it with the offset in force before the
            // change, i.e. moved forward by the gap, rather than losing it.
            const QDateTime asUtc(date, time, Qt::UTC);
            const int before = asUtc.addDays(-1).toLocalTime().offsetFromUtc();
            result = asUtc.addSecs(-before).toLocalTime();
        }
    } else if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) == 0) {
        result = QDateTime(date, time, Qt::UTC).toLocalTime();
    } else {
        const int zoneHours = number(12);
        const int zoneMinutes = number(13);
        if (zoneHours > 23 || zoneMinutes > 59)
            return std::nullopt;
        int offset = (zoneHours * 60 + zoneMinutes) * 60;
        if (m.captured(11) == QLatin1String("-"))
            offset = -offset;
        result = QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
    }
    if (!result.isValid())
        return std::nullopt;
    // The stored form has four year digits: a time whose local date leaves
    // the years 1 to 9999 (a zone or 24:00 at either end) could be written
    // but never read back.
    const int year = result.date().year();
    if (year < 1 || year > 9999)
        return std::nullopt;
    return result;
}

QDateTime parseStoredTimeStrict(const QString& text, const QString& table, const QString& column)
{
    if (auto time = parseStoredTime(text))
        return *time;
    throw RecordFormatError(table, column,
                            QStringLiteral("not an ISO-8601 date-time: \"%1\"").arg(text));
}

} // namespace qd
