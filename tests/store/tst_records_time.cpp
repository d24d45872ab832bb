/*
 * Table-driven checks of how stored times are read and written. Texts go through parseStoredTime
 * and its strict twin, which must agree on what is accepted; the first answers nullopt for a bad
 * text, the second throws RecordFormatError. Times go the other way through storedTimeText, and
 * the later tests join both directions to show that a written text reads back as the same instant.
 * One test switches the process to another time zone and has to put it back before it checks
 * anything.
 */
#include "store/records/record_format.h"
#include "store/records/stored_time.h"

#include <QtTest>

#include <ctime>

using namespace qd;

namespace {

// Parts left out are zero, so local(2026, 3, 1) is midnight at the start of that day in whatever
// zone the process runs in.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

class TestRecordsTime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Texts as this and other installations write them. QDateTime compares
    // instants, so a zoned text is checked against its UTC instant whatever
    // the local zone is.
    void readsIsoTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("our own writing") << "2026-03-01T14:05:09.000" << local(2026, 3, 1, 14, 5, 9);
        QTest::newRow("milliseconds") << "2026-03-01T14:05:09.007" << local(2026, 3, 1, 14, 5, 9, 7);
        QTest::newRow("microseconds") << "2026-03-01T14:05:09.123456" << local(2026, 3, 1, 14, 5, 9, 123);
        QTest::newRow("blank for T") << "2026-03-01 14:05:09.123456" << local(2026, 3, 1, 14, 5, 9, 123);
        QTest::newRow("lower-case t") << "2026-03-01t14:05:09" << local(2026, 3, 1, 14, 5, 9);
        // Cut, not rounded: .9999999 must not roll over into the next day.
        QTest::newRow("long fraction is cut")
            << "2026-03-01T23:59:59.9999999" << local(2026, 3, 1, 23, 59, 59, 999);
        QTest::newRow("one fraction digit") << "2026-03-01T14:05:09.5" << local(2026, 3, 1, 14, 5, 9, 500);
        QTest::newRow("comma fraction") << "2026-03-01T14:05:09,25" << local(2026, 3, 1, 14, 5, 9, 250);
        QTest::newRow("no seconds") << "2026-03-01T14:05" << local(2026, 3, 1, 14, 5);
        QTest::newRow("hour only") << "2026-03-01T14" << local(2026, 3, 1, 14);
        QTest::newRow("date only") << "2026-03-01" << local(2026, 3, 1);
        QTest::newRow("basic form") << "20260301T140509" << local(2026, 3, 1, 14, 5, 9);
        QTest::newRow("basic date only") << "20260301" << local(2026, 3, 1);
        // 24:00 is midnight at the end of the named day, so 28 February 2026 gives 1 March, since
        // 2026 is not a leap year.
        QTest::newRow("end of day") << "2026-02-28T24:00:00" << local(2026, 3, 1);
        QTest::newRow("leap day") << "2024-02-29T08:00:00.000" << local(2024, 2, 29, 8);
        QTest::newRow("Z") << "2026-03-01T14:05:09.123Z" << utc(2026, 3, 1, 14, 5, 9, 123);
        QTest::newRow("z after a blank") << "2026-03-01 14:05:09 z" << utc(2026, 3, 1, 14, 5, 9);
        QTest::newRow("positive offset") << "2026-03-01T14:05:09.5+01:00" << utc(2026, 3, 1, 13, 5, 9, 500);
        // An offset is subtracted to reach UTC: 14:05:09 at -02:30 is 16:35:09. In the next row
        // 00:30 at +02 falls back over midnight to 22:30 on 28 February.
        QTest::newRow("negative offset, basic") << "2026-03-01T14:05:09-0230" << utc(2026, 3, 1, 16, 35, 9);
        QTest::newRow("offset hours only") << "2026-03-01T00:30:00+02" << utc(2026, 2, 28, 22, 30);
    }
    void readsIsoTexts()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = parseStoredTime(text);
        QVERIFY2(parsed.has_value(), qPrintable(text));
        QCOMPARE(*parsed, expected);
        // Whatever was read is handed out in local time, as the writer expects.
        QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
        // The strict reader must give the same value. The table and column names play no part in a
        // successful read, so any text will do here.
        QCOMPARE(parseStoredTimeStrict(text, "t", "c"), expected);
    }

    void refusesOtherTexts_data()
    {
        QTest::addColumn<QString>("text");
        // The list holds impossible dates and clock values, basic and extended forms mixed in one
        // text, stray blanks, and a dot with no digits after it. Hour 24 is refused as soon as
        // anything follows it, even half a second. The last rows are well formed but leave the
        // years 1 to 9999 once converted: 23:00 at -01:00 on the last day is already year 10000 in
        // UTC.
        for (const char* text : {"", "yesterday", "01/03/2026", "2026-02-30", "2026-13-01", "2023-02-29",
                                 "2026-3-1", "2026-03-01T25:00", "2026-03-01T14:60", "2026-03-01T14:05:60",
                                 "2026-03-01T24:00:01", "2026-03-01T24:00:00.5", "2026-03-01T14:05:09+25:00",
                                 "2026-03-01T14:05:09+01:60", "2026-0301", "2026-03-01T1405:09", "2026-03-01T",
                                 " 2026-03-01", "2026-03-01 ", "2026-03-01T14:05:09.", "2026-03-01T14:05:09.000000x",
                                 "2026-03-01T14:05:09 +01:00x", "0000-01-01",
                                 // Local dates beyond the four-digit years (the tests run in UTC).
                                 "9999-12-31T23:59:59.999-05:00", "9999-12-31T24:00:00", "9999-12-31T23:00:00-01:00",
                                 "0001-01-01T00:00:00+01:00", "0001-01-01T00:59:59.999+01:00"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void refusesOtherTexts()
    {
        QFETCH(QString, text);
        QCOMPARE(parseStoredTime(text), std::nullopt);
        try {
            parseStoredTimeStrict(text, "config_drafts", "created_at");
            // QFAIL records the failure and returns from the test, so a text that was wrongly
            // accepted does not reach the checks in the handler.
            QFAIL("strict reading accepted the text");
        } catch (const RecordFormatError& e) {
            QCOMPARE(e.table(), QStringLiteral("config_drafts"));
            QCOMPARE(e.column(), QStringLiteral("created_at"));
            QVERIFY(e.message().startsWith(QLatin1String("Failed to ")));
        }
    }

    void writesLocalTimeWithMilliseconds_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole second") << local(2026, 3, 1, 14, 5, 9) << "2026-03-01T14:05:09.000";
        QTest::newRow("milliseconds") << local(2026, 3, 1, 4, 5, 9, 7) << "2026-03-01T04:05:09.007";
        // The year is padded to four digits. Unpadded parts such as "2026-3-1" are refused by the
        // reader.
        QTest::newRow("small year") << local(987, 1, 2) << "0987-01-02T00:00:00.000";
        // An invalid time becomes an empty text, which the reader refuses, so this is the one case
        // here that does not read back.
        QTest::newRow("invalid") << QDateTime() << "";
    }
    void writesLocalTimeWithMilliseconds()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        QCOMPARE(storedTimeText(time), expected);
    }

    // A wall time that the local zone skips (another installation's zone had
    // no change that night) must still read, moved forward by the gap: a
    // draft whose time did not read would fail the whole drafts load.
    void skippedLocalTimeMovesForward()
    {
        const QByteArray savedTz = qgetenv("TZ");
        // qgetenv gives an empty array both for an unset and for an empty TZ, so this flag is
        // needed to restore the right one of the two.
        const bool hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Paris");
        // Makes the C library take up the changed TZ; it is called again after the variable is put
        // back.
        tzset();
        // Local times are taken as instants while the zone is in force.
        auto instant = [](const char* text) {
            const std::optional<QDateTime> t = parseStoredTime(QString::fromLatin1(text));
            return t ? std::optional<QDateTime>(t->toUTC()) : std::nullopt;
        };
        const std::optional<QDateTime> parsed = instant("2026-03-29T02:30:00.000");
        const std::optional<QDateTime> normal = instant("2026-03-29T01:30:00.000");
        const std::optional<QDateTime> autumn = instant("2026-10-25T03:30:00.000");
        // A July noon in Paris is two hours ahead of UTC, 7200 seconds. Another value means that
        // the zone was not found and the results above prove nothing.
        const int summerOffset = QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::LocalTime).offsetFromUtc();
        // The zone is restored before the first check because a failing QVERIFY or QCOMPARE
        // returns at once and would leave Paris in force for the tests that follow.
        if (hadTz)
            qputenv("TZ", savedTz);
        else
            qunsetenv("TZ");
        tzset();
        QVERIFY2(summerOffset == 7200, "the zone Europe/Paris is unknown here (package tzdata)");
        QVERIFY(parsed.has_value());
        // 01:00 UTC is 03:00 summer time: 02:30 becomes 03:30.
        QCOMPARE(*parsed, utc(2026, 3, 29, 1, 30));
        // An hour before the gap winter time still holds, one hour ahead of UTC: 01:30 is 00:30.
        QCOMPARE(normal, std::optional<QDateTime>(utc(2026, 3, 29, 0, 30)));
        // The clocks go back from 03:00 to 02:00 that night, so 03:30 is past the repeated hour
        // and one hour ahead of UTC again.
        QCOMPARE(autumn, std::optional<QDateTime>(utc(2026, 10, 25, 2, 30)));
    }

    // Whatever is read is written back in a form that reads again as the
    // same time, up to the ends of the four-digit years.
    void readTimesWriteBackReadably_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("last millisecond") << "9999-12-31T23:59:59.999" << "9999-12-31T23:59:59.999";
        // The zoned rows expect the UTC wall time as the written text, so they hold only where the
        // local zone is UTC.
        QTest::newRow("last millisecond, zoned") << "9999-12-31T23:59:59.999Z" << "9999-12-31T23:59:59.999";
        QTest::newRow("west zone, same day") << "9999-12-31T18:59:59.999-05:00" << "9999-12-31T23:59:59.999";
        QTest::newRow("first instant") << "0001-01-01T00:00:00.000" << "0001-01-01T00:00:00.000";
        QTest::newRow("east zone, first hour") << "0001-01-01T01:00:00+01:00" << "0001-01-01T00:00:00.000";
        QTest::newRow("end of a day") << "2026-12-31T24:00" << "2027-01-01T00:00:00.000";
    }
    void readTimesWriteBackReadably()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        const std::optional<QDateTime> read = parseStoredTime(text);
        QVERIFY(read.has_value());
        QCOMPARE(storedTimeText(*read), written);
        QCOMPARE(parseStoredTime(written), read);
    }

    void writtenTimesReadBack()
    {
        // A UTC instant is written as local wall time without a zone and
        // reads back as the same instant.
        for (const QDateTime& t : {utc(2026, 3, 1, 14, 5, 9, 123), local(1999, 12, 31, 23, 59, 59, 999),
                                   QDateTime::fromMSecsSinceEpoch(0)}) {
            const QString text = storedTimeText(t);
            // A minus sign cannot be looked for in the same way, because the date itself contains
            // it.
            QVERIFY(!text.contains(QLatin1Char('Z')) && !text.contains(QLatin1Char('+')));
            QCOMPARE(parseStoredTime(text), std::optional<QDateTime>(t));
        }
    }
};

QTEST_APPLESS_MAIN(TestRecordsTime)
#include "tst_records_time.moc"
