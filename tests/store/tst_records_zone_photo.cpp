/*
 * Checks how zones and row photos are converted between database rows and the program's own
 * values. A row goes through fromMap to a record and from there through toZone or toPhoto, which
 * take a clock because a time that is missing or unreadable is replaced by the current one. Photos
 * are also followed the other way, through fromPhoto and toMap, and both kinds are finally read
 * from a real database file. The clock is a fake one fixed at kNow, so a replaced time can be
 * compared exactly.
 */
#include "core/clock.h"
#include "store/app_database.h"
#include "store/records/record_format.h"
#include "store/records/row_photo.h"
#include "store/records/zone.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qd;

// Qt Test keeps data columns as QVariant values, so each of these types must be declared before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(qd::sql::Row)
Q_DECLARE_METATYPE(qd::Zone)
Q_DECLARE_METATYPE(qd::RowPhoto)

namespace {

// Lies in 2025 while the sample times lie in 2026 and 2024, so a result shows at once whether the
// stored time or the clock was used.
const QDateTime kNow(QDate(2025, 6, 2), QTime(9, 30, 15, 250), Qt::LocalTime);

QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

// Each call builds an equal value, so tests can change one copy and compare it with another. The
// time carries milliseconds, which makes a loss of precision visible in the round trips.
RowPhoto photo()
{
    return {QStringLiteral("ph-1"), QStringLiteral("row-7"),
            QStringLiteral("/home/u/.local/share/Quorel Software/Data/row_photos/ph-1.jpg"),
            QStringLiteral("Façade nord"), local(2026, 3, 1, 14, 5, 9, 123)};
}

} // namespace

class TestRecordsZonePhoto : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Reading is lenient about content: an absent or NULL text becomes empty, and a time that
    // cannot be read becomes the clock's. It is strict about the kind of value, which
    // wrongKindFails covers.
    void zoneReading_data()
    {
        QTest::addColumn<sql::Row>("row");
        QTest::addColumn<Zone>("expected");
        QTest::newRow("every column")
            << sql::Row{{"zone_id", "z1"}, {"project_id", "p1"}, {"name", "Bloc A"}, {"floor", "R+1"},
                        {"description", "Aile est"}, {"created_at", "2026-03-01T14:05:09.123"}}
            << Zone{"z1", "p1", "Bloc A", "R+1", "Aile est", local(2026, 3, 1, 14, 5, 9, 123)};
        QTest::newRow("without name, time empty")
            << sql::Row{{"zone_id", "z1"}, {"project_id", "p1"}, {"created_at", ""}}
            << Zone{"z1", "p1", "", "", "", kNow};
        QTest::newRow("NULL texts, time unreadable")
            << sql::Row{{"zone_id", "z1"}, {"project_id", "p1"}, {"name", sql::Value()},
                        {"floor", sql::Value()}, {"created_at", "yesterday"}}
            << Zone{"z1", "p1", "", "", "", kNow};
        // Six fraction digits are cut to three: .999999 gives 999 ms and the second stays 9.
        QTest::newRow("time of another installation")
            << sql::Row{{"zone_id", "z1"}, {"project_id", "p1"}, {"created_at", "2026-03-01 14:05:09.999999"}}
            << Zone{"z1", "p1", "", "", "", local(2026, 3, 1, 14, 5, 9, 999)};
    }
    void zoneReading()
    {
        QFETCH(sql::Row, row);
        QFETCH(Zone, expected);
        const FakeClock clock(kNow);
        QCOMPARE(ZoneRecord::fromMap(row).toZone(clock), expected);
    }

    void photoRoundTrip()
    {
        const FakeClock clock(kNow);
        const sql::Row map = RowPhotoRecord::fromPhoto(photo()).toMap();
        // A list comparison, so the order of the columns is checked as well as their names.
        QCOMPARE(RowPhotoRecord::columns(), (QStringList{"photo_id", "row_id", "file_path", "caption", "timestamp"}));
        QCOMPARE(map, (sql::Row{{"photo_id", "ph-1"}, {"row_id", "row-7"}, {"file_path", photo().filePath},
                                {"caption", "Façade nord"}, {"timestamp", "2026-03-01T14:05:09.123"}}));
        // The clock must not show through here: the stored timestamp is readable, so the photo
        // keeps its own time.
        QCOMPARE(RowPhotoRecord::fromMap(map).toPhoto(clock), photo());
    }

    void photoReading_data()
    {
        QTest::addColumn<sql::Row>("row");
        QTest::addColumn<RowPhoto>("expected");
        QTest::newRow("empty timestamp") << sql::Row{{"photo_id", "a"}, {"row_id", "r"}, {"timestamp", ""}}
                                         << RowPhoto{"a", "r", "", "", kNow};
        QTest::newRow("only ids") << sql::Row{{"photo_id", "a"}, {"row_id", "r"}} << RowPhoto{"a", "r", "", "", kNow};
        // .000500 is half a millisecond and is cut to zero. The blank caption is kept as it is;
        // trimming is left to displayName.
        QTest::newRow("microseconds, blank")
            << sql::Row{{"photo_id", "a"}, {"row_id", "r"}, {"caption", " "}, {"timestamp", "2024-02-29 08:00:00.000500"}}
            << RowPhoto{"a", "r", "", " ", local(2024, 2, 29, 8)};
    }
    void photoReading()
    {
        QFETCH(sql::Row, row);
        QFETCH(RowPhoto, expected);
        const FakeClock clock(kNow);
        QCOMPARE(RowPhotoRecord::fromMap(row).toPhoto(clock), expected);
    }

    void wrongKindFails_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<sql::Row>("row");
        QTest::addColumn<QString>("column");
        // Each row has one defect, so the column named in the error is unambiguous. The ids must
        // be present and not NULL; the other columns may be missing, but a number or blob in place
        // of a text is refused.
        QTest::newRow("zone: no id") << "zones" << sql::Row{{"project_id", "p"}} << "zone_id";
        QTest::newRow("zone: no project") << "zones" << sql::Row{{"zone_id", "z"}} << "project_id";
        QTest::newRow("zone: integer project")
            << "zones" << sql::Row{{"zone_id", "z"}, {"project_id", 1}} << "project_id";
        QTest::newRow("zone: number in floor")
            << "zones" << sql::Row{{"zone_id", "z"}, {"project_id", "p"}, {"floor", 1}} << "floor";
        QTest::newRow("photo: no row") << "row_photos" << sql::Row{{"photo_id", "a"}} << "row_id";
        QTest::newRow("photo: NULL id")
            << "row_photos" << sql::Row{{"photo_id", sql::Value()}, {"row_id", "r"}} << "photo_id";
        QTest::newRow("photo: blob path")
            << "row_photos" << sql::Row{{"photo_id", "a"}, {"row_id", "r"}, {"file_path", QByteArray("p")}}
            << "file_path";
        QTest::newRow("photo: number timestamp")
            << "row_photos" << sql::Row{{"photo_id", "a"}, {"row_id", "r"}, {"timestamp", 1.5}} << "timestamp";
    }
    void wrongKindFails()
    {
        QFETCH(QString, table);
        QFETCH(sql::Row, row);
        QFETCH(QString, column);
        const FakeClock clock(kNow);
        // Both steps of the conversion stand inside the try, so the test does not depend on which
        // of them finds the defect.
        try {
            if (table == QLatin1String("zones"))
                ZoneRecord::fromMap(row).toZone(clock);
            else
                RowPhotoRecord::fromMap(row).toPhoto(clock);
            QFAIL("the conversion accepted the row");
        } catch (const RecordFormatError& e) {
            QCOMPARE(e.table(), table);
            QCOMPARE(e.column(), column);
        }
    }

    // A caption is shown trimmed and the position is then ignored. With nothing left after
    // trimming, the name comes from the position, which counts from zero: 2 gives "Photo 3".
    void displayName_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("expected");
        QTest::newRow("caption") << "Façade nord" << 0 << "Façade nord";
        QTest::newRow("caption trimmed") << "  Toiture  " << 3 << "Toiture";
        QTest::newRow("empty, first") << "" << 0 << "Photo 1";
        QTest::newRow("blank, third") << " \t" << 2 << "Photo 3";
    }
    void displayName()
    {
        QFETCH(QString, caption);
        QFETCH(int, position);
        QFETCH(QString, expected);
        QCOMPARE(photo().withCaption(caption).displayName(position), expected);
    }

    void withCaptionKeepsTheRest()
    {
        // The whole value is compared, so a field that withCaption failed to carry over would
        // show.
        RowPhoto expected = photo();
        expected.caption = QStringLiteral("Nouveau");
        QCOMPARE(photo().withCaption(QStringLiteral("Nouveau")), expected);
    }

    void throughTheDatabase()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const FakeClock clock(kNow);
        // The path callback refers to dir, which is declared first and so outlives the database;
        // the folder is removed after the database object is destroyed.
        AppDatabase app([&dir] { return dir.filePath("pavanel.db"); }, clock);
        sql::Database& db = app.database();

        db.insert("row_photos", RowPhotoRecord::fromPhoto(photo()).toMap(), sql::Conflict::Replace);
        const auto photos = db.query("SELECT * FROM row_photos");
        QCOMPARE(photos.size(), std::size_t(1));
        QCOMPARE(RowPhotoRecord::fromMap(photos[0]).toPhoto(clock), photo());

        // A zone as the table defaults it: only the two required columns.
        db.exec("INSERT INTO zones (zone_id, project_id) VALUES (?, ?)", {"z1", "p1"});
        // The insert gave no created_at, and what the table holds in its place still has to read
        // as a zone, with the clock's time.
        const auto zones = db.query("SELECT * FROM zones");
        QCOMPARE(ZoneRecord::fromMap(zones.at(0)).toZone(clock), (Zone{"z1", "p1", "", "", "", kNow}));
    }
};

QTEST_GUILESS_MAIN(TestRecordsZonePhoto)
#include "tst_records_zone_photo.moc"
