/*
 * Checks what opening the application database does to the file on disk: create and seed a new
 * one, migrate an older one, repair a damaged or newer one, or fail and leave the file alone. A
 * test gets its own temporary folders and fake clock from Setup, puts a file in place where the
 * case needs one, then calls database(), which does the opening work and throws when it fails.
 * Preparation therefore has to come before that call. The resulting schema is read back as short
 * strings and compared with one shared table of expected columns, and whole-file dumps serve where
 * nothing may change.
 */
#include "core/clock.h"
#include "core/errors.h"
#include "core/platform/known_folders.h"
#include "store/app_database.h"
#include "tests/support/db_fixtures.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qd;
using qd::sql::Value;

// Lets Value be the type of a test data column, which the "filled" column of
// missingColumnIsAdded_data needs.
Q_DECLARE_METATYPE(qd::sql::Value)

namespace {

// The columns of every table of a new file, in order, as
// "name TYPE [NN] [=default] [PK]".
const QMap<QString, QStringList>& expectedTables()
{
    // Built once, on the first call. Defaults are written as SQL text, quotes included: "currency
    // TEXT NN ='EUR'" is a NOT NULL text column whose default is the literal 'EUR'. Being a QMap,
    // it is walked in order of table name, not in the order written here. A table added here must
    // be added to kAllTables too, or the tests that list table names fail.
    static const QMap<QString, QStringList> tables = {
        {"project_config",
         {"project_id TEXT PK", "user_id TEXT NN =''", "country TEXT NN =''", "city TEXT NN =''",
          "municipality TEXT NN =''", "project_date TEXT NN =''", "client_type TEXT NN ='physical'",
          "client_name TEXT NN =''", "client_surname TEXT", "company_name TEXT", "rccm_client TEXT",
          "technician_name TEXT NN =''", "technician_surname TEXT", "technician_title TEXT NN =''",
          "technician_rccm TEXT NN =''", "currency TEXT NN ='EUR'", "language TEXT NN ='fr'",
          "hourly_rate REAL NN =0.0", "k_sg REAL NN =0.0", "k_ui REAL NN =0.0",
          "created_at TEXT NN", "updated_at TEXT NN", "is_deleted INTEGER NN =0", "deleted_at TEXT",
          "project_ref TEXT NN =''", "project_address TEXT NN =''", "client_address TEXT NN =''",
          "technician_address TEXT NN =''"}},
        {"config_drafts",
         {"draft_id TEXT PK", "user_id TEXT NN =''", "status TEXT NN ='pending'",
          "last_step TEXT NN ='config'", "country TEXT NN =''", "city TEXT NN =''",
          "municipality TEXT NN =''", "project_date TEXT NN =''", "client_type TEXT NN ='physical'",
          "client_name TEXT NN =''", "client_surname TEXT", "company_name TEXT", "rccm_client TEXT",
          "technician_name TEXT NN =''", "technician_surname TEXT", "technician_title TEXT NN =''",
          "technician_rccm TEXT NN =''", "currency TEXT NN ='EUR'", "language TEXT NN ='fr'",
          "hourly_rate REAL NN =0.0", "k_sg REAL NN =0.0", "k_ui REAL NN =0.0",
          "created_at TEXT NN", "updated_at TEXT NN", "completed_at TEXT",
          "is_deleted INTEGER NN =0", "deleted_at TEXT", "project_ref TEXT NN =''",
          "project_address TEXT NN =''", "client_address TEXT NN =''",
          "technician_address TEXT NN =''"}},
        {"computation_rows",
         {"row_id TEXT PK", "project_id TEXT NN", "order_number INTEGER NN =0",
          "description TEXT NN =''", "category TEXT NN ='custom_note'", "custom_note TEXT",
          "multiplier REAL NN =1.0", "length REAL", "width REAL", "height REAL",
          "quantity REAL NN =0.0", "unit_price REAL NN =0.0", "total REAL NN =0.0",
          "category_locked INTEGER NN =0", "section_name TEXT NN =''", "manual_quantity REAL",
          "row_unit_type TEXT NN ='m2'", "row_zone_id TEXT NN =''", "row_zone_name TEXT NN =''",
          "calc_mode TEXT NN ='volume'", "notes TEXT NN =''", "is_accounting INTEGER NN =0",
          "measurement_date TEXT", "sal_id INTEGER", "is_extra INTEGER NN =0",
          "labor_percent REAL NN =0.0", "material_percent REAL NN =0.0",
          "equipment_percent REAL NN =0.0", "overhead_percent REAL NN =0.0",
          "rental_type TEXT NN ='none'", "is_safety INTEGER NN =0", "price_list_item_id TEXT",
          "measure_lines TEXT NN =''", "is_deleted INTEGER NN =0", "deleted_at TEXT",
          "line_note TEXT NN =''", "calc_density REAL", "from_listing INTEGER NN =0"}},
        {"item_catalogs",
         {"catalog_id TEXT PK", "catalog_name TEXT NN =''", "catalog_description TEXT NN =''",
          "is_preloaded INTEGER NN =0", "created_at TEXT NN", "updated_at TEXT NN"}},
        {"price_list_items",
         {"item_id TEXT PK", "catalog_id TEXT NN =''", "item_name TEXT NN =''",
          "description TEXT NN =''", "unit_price REAL NN =0.0", "unit_type TEXT NN ='m2'",
          "item_category TEXT NN ='other'", "labor_percent REAL NN =0.0",
          "material_percent REAL NN =0.0", "equipment_percent REAL NN =0.0",
          "overhead_percent REAL NN =0.0", "rental_type TEXT NN ='none'",
          "is_safety INTEGER NN =0", "measure_lines TEXT NN =''", "item_notes TEXT NN =''"}},
        {"price_folders",
         {"folder_id TEXT PK", "catalog_id TEXT NN =''", "item_category TEXT NN",
          "created_at TEXT NN =''"}},
        {"project_templates",
         {"template_id TEXT PK", "template_name TEXT NN", "template_data TEXT NN",
          "created_at TEXT NN =''"}},
        {"zones",
         {"zone_id TEXT PK", "project_id TEXT NN", "name TEXT NN =''", "floor TEXT NN =''",
          "description TEXT NN =''", "created_at TEXT NN =''"}},
        {"row_photos",
         {"photo_id TEXT PK", "row_id TEXT NN", "file_path TEXT NN =''", "caption TEXT NN =''",
          "timestamp TEXT NN =''"}},
        {"item_usage",
         {"item_id TEXT PK", "usage_count INTEGER NN =0", "last_used TEXT NN =''"}},
        {"sal_records",
         {"id INTEGER PK", "project_id TEXT NN", "sal_number INTEGER NN =0",
          "period_start TEXT NN =''", "period_end TEXT NN =''", "closed_at TEXT NN =''",
          "previous_amount REAL NN =0.0", "current_amount REAL NN =0.0",
          "total_amount REAL NN =0.0", "withholding_percent REAL NN =0.0",
          "withholding_amount REAL NN =0.0", "net_payable REAL NN =0.0",
          "discount_percent REAL NN =0.0", "row_count INTEGER NN =0", "is_signed INTEGER NN =0",
          "notes TEXT NN =''"}},
        {"variant_records",
         {"id TEXT PK", "project_id TEXT NN", "description TEXT NN =''",
          "baseline_quantity REAL NN =0.0", "approved_quantity REAL NN =0.0",
          "unit_price REAL NN =0.0", "is_new_price INTEGER NN =0",
          "justification_note TEXT NN =''", "justification_doc_path TEXT",
          "price_reference TEXT NN =''", "approved_at TEXT", "approved_by TEXT NN =''"}},
        {"project_pricing",
         {"project_id TEXT PK", "margin_percent REAL NN =0.0", "tax2_percent REAL NN =0.0"}},
    };
    return tables;
}

// Writes the columns the database reports in the notation of expectedTables(), so that a mismatch
// shows as two readable strings. The order is the one stored in the file, which differs between a
// new table and one that gained columns later.
QStringList columnsOf(sql::Database& db, const QString& table)
{
    QStringList columns;
    for (const sql::ColumnInfo& c : db.tableInfo(table)) {
        QString text = c.name + QLatin1Char(' ') + c.type;
        if (c.notNull)
            text += QStringLiteral(" NN");
        // SQLite reports a default as SQL text, so 0.0 gives "=0.0" and an empty string gives
        // "=''". A null here means the column has no default at all. A default that cannot be read
        // as text becomes "=?", which matches no expected entry and so fails the comparison.
        if (!c.defaultValue.isNull())
            text += QStringLiteral(" =") + c.defaultValue.text().value_or(QStringLiteral("?"));
        if (c.primaryKey)
            text += QStringLiteral(" PK");
        columns << text;
    }
    return columns;
}

// Lists the tables or the indexes, depending on the type given. The filter drops SQLite's own
// objects, such as the sqlite_autoindex entries it makes for TEXT primary keys, which would
// otherwise fill the index list. Sorting by name makes the result comparable with a fixed list.
QStringList namesOf(sql::Database& db, const char* type)
{
    QStringList names;
    for (const sql::Row& row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? "
                                                       "AND name NOT LIKE 'sqlite_%' ORDER BY name"),
                                        {type}))
        names << *row.value(QStringLiteral("name")).text();
    return names;
}

// Works on a copy, so the caller's list keeps its order. Used where the same columns are expected
// but their order is not, because a column added to an existing table goes to its end.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Runs a query that gives a single value, such as a COUNT, and returns that value for a direct
// comparison.
Value scalar(sql::Database& db, const char* sql, const sql::Params& params = {})
{
    return db.queryValue(QString::fromUtf8(sql), params);
}

// A data folder of its own: the database lives in
// <tmp>/AppData/Quorel Software/Data/pavanel.db.
struct Setup {
    // Must stay the first member: members are initialised in the order of declaration, and the
    // folders and paths below are computed from it. It is also destroyed last, after the members
    // that point into it.
    QTemporaryDir tmp;
    FixedKnownFolders folders{tmp.filePath(QStringLiteral("Documents")),
                              tmp.filePath(QStringLiteral("Downloads")),
                              tmp.filePath(QStringLiteral("AppData"))};
    FakeClock clock;
    // Has to come before path, which is built from it.
    QString dataFolder = tmp.filePath(QStringLiteral("AppData/Quorel Software/Data"));
    QString path = dataFolder + QStringLiteral("/pavanel.db");

    // Makes Documents but not the data folder. The open is expected to create that one itself, and
    // the tests that put a file there first create it on their own.
    Setup() { QDir().mkpath(folders.documents()); }

    // Gives a new object on the same folders and clock, so a second call plays the part of a
    // restarted program that finds the file the first one left. The object keeps using this
    // Setup's folders, so the Setup has to outlive it; declaring it first in a test ensures that.
    std::unique_ptr<AppDatabase> appDatabase()
    {
        return std::make_unique<AppDatabase>(folders, clock);
    }
    // Puts an older file in place. It has to run before database() is called, since that call
    // would otherwise find no file and create a new one.
    void fromFixture(const QString& name)
    {
        QDir().mkpath(dataFolder);
        test::createDatabaseFromFixture(path, name);
    }
    // Runs SQL on the file with a connection of its own.
    void alter(const QString& script)
    {
        auto db = sql::Database::open(path);
        db->execScript(script);
    }
};

// Turns a failed open into its text, so that tests can compare the exact message. An open that
// succeeds gives "<opened>", which then shows up in the comparison instead of passing unnoticed.
// Exceptions of other types are not caught and fail the test.
QString initFailure(AppDatabase& app)
{
    try {
        app.database();
    } catch (const StorageException& e) {
        return e.toString();
    }
    return QStringLiteral("<opened>");
}

// In alphabetical order, because namesOf() sorts by name and the tests compare the joined text. A
// table put out of order here would fail the comparison even if the schema is right.
const QString kAllTables = QStringLiteral(
    "computation_rows,config_drafts,item_catalogs,item_usage,price_folders,price_list_items,"
    "project_config,project_pricing,project_templates,row_photos,sal_records,variant_records,zones");

} // namespace

// Qt Test runs each private slot as a test, and feeds it from the slot of the same name ending in
// _data where there is one. There is no shared setup: a test makes its own Setup, so none depends
// on the order in which they run.
class TestAppDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newFileGetsTheWholeSchema()
    {
        Setup s;
        auto app = s.appDatabase();
        sql::Database& db = app->database();
        QVERIFY(QFileInfo::exists(s.path));
        QCOMPARE(db.userVersion(), 18);
        QCOMPARE(namesOf(db, "table").join(QLatin1Char(',')), kAllTables);
        // A new file has three indexes. A migrated one has two, as olderVersionsMigrateTo18
        // checks, so the two lists have to be kept apart.
        QCOMPARE(namesOf(db, "index"),
                 QStringList({"idx_computation_project", "idx_computation_project_order",
                              "idx_price_list_catalog"}));
        // Here the order of the columns counts as well, so the lists are compared unsorted. The
        // tests on migrated and repaired files sort both sides first.
        for (auto it = expectedTables().cbegin(); it != expectedTables().cend(); ++it)
            QCOMPARE(columnsOf(db, it.key()), it.value());
        // Enforcement of foreign keys is off on this connection. rowsWithoutParentsAreAccepted
        // depends on that when it stores rows whose project or catalogue does not exist.
        QCOMPARE(scalar(db, "PRAGMA foreign_keys"), Value(0));
    }

    void newFileIsSeededWithTheStandardCatalogue()
    {
        Setup s;
        auto app = s.appDatabase();
        sql::Database& db = app->database();
        const auto catalogs = db.query(QStringLiteral("SELECT * FROM item_catalogs"));
        QCOMPARE(catalogs.size(), size_t(1));
        const sql::Row& c = catalogs.front();
        QCOMPARE(c.value("catalog_id"), Value("default_catalog"));
        QCOMPARE(c.value("catalog_name"), Value("Catalogue Standard BTP"));
        QCOMPARE(c.value("catalog_description"),
                 Value("Catalogue par défaut avec les articles courants de construction."));
        QCOMPARE(c.value("is_preloaded"), Value(1));
        // An exact time can be expected because the database takes its time from the Setup's fake
        // clock, which this test does not move.
        QCOMPARE(c.value("created_at"), Value("2024-01-15T10:00:00.000"));
        QCOMPARE(c.value("updated_at"), Value("2024-01-15T10:00:00.000"));

        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM price_list_items"), Value(44));
        // The sum acts as a check on the whole price list: a single price changed by accident
        // alters it, without the 44 articles being listed here. A deliberate change of price or a
        // new article means updating this figure and the counts around it.
        QCOMPARE(scalar(db, "SELECT SUM(unit_price) FROM price_list_items"), Value(3708.0));
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM price_list_items WHERE catalog_id = 'default_catalog'"),
                 Value(44));
        // The inner query sorts the groups so that group_concat joins them in a fixed order. The
        // counts add up to the whole seed: 2 + 20 + 6 + 4 + 12 = 44.
        QCOMPARE(scalar(db, "SELECT group_concat(unit_type || ':' || n) FROM (SELECT unit_type, "
                            "COUNT(*) AS n FROM price_list_items GROUP BY unit_type ORDER BY unit_type)"),
                 Value("forfait:2,m2:20,m3:6,ml:4,unit:12"));
        QCOMPARE(scalar(db, "SELECT COUNT(DISTINCT item_category) FROM price_list_items"), Value(20));
        // Every other column keeps its default.
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM price_list_items WHERE labor_percent = 0.0 AND "
                            "material_percent = 0.0 AND equipment_percent = 0.0 AND "
                            "overhead_percent = 0.0 AND rental_type = 'none' AND is_safety = 0 AND "
                            "measure_lines = '' AND item_notes = ''"),
                 Value(44));

        // Fetches one article by its id. The id has to be stored, since the first row of the
        // result is taken as it comes.
        const auto article = [&](const char* id) {
            return db.query(QStringLiteral("SELECT * FROM price_list_items WHERE item_id = ?"), {id})
                .front();
        };
        const sql::Row first = article("seed_001");
        QCOMPARE(first.value("item_name"), Value("Démolition mur briques"));
        QCOMPARE(first.value("unit_price"), Value(12.5));
        // The next few articles are chosen for their text. An apostrophe would end an SQL literal
        // if it were neither doubled nor bound, and letters such as É and Ø take two bytes in
        // UTF-8, so a wrong encoding would show here.
        const sql::Row water = article("seed_070");
        QCOMPARE(water.value("item_name"), Value("Point d'eau"));
        QCOMPARE(water.value("description"), Value("Point d'eau (fourniture + pose)"));
        const sql::Row drain = article("seed_071");
        QCOMPARE(drain.value("item_name"), Value("Évacuation PVC Ø100"));
        QCOMPARE(drain.value("unit_type"), Value("ml"));
        const sql::Row septic = article("seed_072");
        QCOMPARE(septic.value("unit_price"), Value(800.0));
        QCOMPARE(septic.value("unit_type"), Value("forfait"));
        QCOMPARE(septic.value("item_category"), Value("plumbing"));
        QCOMPARE(article("seed_083").value("item_name"), Value("Mise à la terre"));
    }

    // Rows may refer to a project or catalogue that is not stored, and a catalogue may go while
    // its articles stay.
    void rowsWithoutParentsAreAccepted()
    {
        Setup s;
        auto app = s.appDatabase();
        sql::Database& db = app->database();
        db.insert(QStringLiteral("computation_rows"),
                  {{"row_id", "r1"}, {"project_id", "no-such-project"}});
        db.insert(QStringLiteral("price_list_items"),
                  {{"item_id", "a1"}, {"catalog_id", "no-such-catalog"}});
        // Takes away the parent of the 44 seeded articles. Neither a refusal nor a cascade may
        // follow: the count below is 44 + 1 for the article just added, so 45.
        db.exec(QStringLiteral("DELETE FROM item_catalogs"));
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM computation_rows"), Value(1));
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM price_list_items"), Value(45));
    }

    void reopeningChangesNothingButDraftStatuses()
    {
        Setup s;
        // The temporary AppDatabase lives until the end of this statement. The script therefore
        // runs on its open database, and the object is gone before the dump is taken and the file
        // is opened again.
        s.appDatabase()->database().execScript(QStringLiteral(
            "INSERT INTO config_drafts (draft_id, status, created_at, updated_at) VALUES "
            "('d1', 'draft', '', ''), ('d2', 'completed', '', ''), ('d3', 'Draft', '', '')"));
        const QString before = test::databaseDump(s.path);

        auto app = s.appDatabase();
        // Moves the clock an hour on before the open, so that any time the open stamped again
        // would differ from the one in the first dump.
        s.clock.advanceSecs(3600);
        sql::Database& db = app->database();
        // The status 'draft' becomes 'pending', while 'Draft' stays: the match is case-sensitive.
        // The inner query sorts by id, so the joined text reads d1, d2, d3.
        QCOMPARE(scalar(db, "SELECT group_concat(status) FROM (SELECT status FROM config_drafts ORDER BY draft_id)"),
                 Value("pending,completed,Draft"));
        // Puts back the one change that is expected. The whole dump can then be compared with the
        // earlier one, which would show a change to anything else.
        db.exec(QStringLiteral("UPDATE config_drafts SET status = 'draft' WHERE draft_id = 'd1'"));
        QCOMPARE(test::databaseDump(s.path), before);
    }

    // A row's quantity and total are what its fields give. Rows stored with
    // other figures (an earlier open of a project file kept the file's) are
    // put right at the next open, those in the bin too; a row the rows
    // holder could not read stays as it is, and an open that finds every
    // row right writes nothing.
    void storedRowFiguresArePutRightOnce()
    {
        Setup s;
        // Columns not named here take their defaults. The rows differ in which field decides the
        // quantity: the dimensions, the measure lines or the manual quantity.
        s.appDatabase()->database().execScript(QStringLiteral(
            "INSERT INTO computation_rows (row_id, project_id, multiplier, length, width, quantity, unit_price, "
            "total, measure_lines, manual_quantity, calc_mode, is_deleted) VALUES "
            // 0 x 0 stored with a total of 3: a plain volume row measures 1.
            "('plain', 'p', 1.0, NULL, NULL, 0.0, 0.0, 3.0, '', NULL, 'volume', 0), "
            // In the bin: 2 x 1.5 x 2 under area, at 10.
            "('binned', 'p', 2.0, 1.5, 2.0, 0.0, 10.0, 1.5, '', NULL, 'area', 1), "
            // Its lines count, not the manual quantity: 3 at 1.005.
            "('lined', 'p', 1.0, NULL, NULL, 9.0, 1.005, 9.0, '[{\"n\":3.0}]', 7.0, 'volume', 0), "
            // Without lines the manual quantity counts: 2.5 at 4.
            "('manual', 'p', 1.0, NULL, NULL, 0.0, 4.0, 0.0, '', 2.5, 'volume', 0), "
            // Right already.
            "('right', 'p', 1.0, 2.0, 3.0, 6.0, 0.5, 3.0, '', NULL, 'area', 0), "
            // Unreadable to the rows holder: left alone.
            "('unreadable', 'p', 'x', NULL, NULL, 5.0, 1.0, 5.0, '', NULL, 'volume', 0)"));

        auto app = s.appDatabase();
        sql::Database& db = app->database();
        const auto figures = [&](const char* id) {
            const auto found = db.query(QStringLiteral("SELECT quantity, total FROM computation_rows WHERE row_id = ?"),
                                        {id});
            return std::pair(found.front().value(QStringLiteral("quantity")), found.front().value(QStringLiteral("total")));
        };
        // The quantity goes from 0 to 1, and the total from 3 to 1 x 0 = 0 because the unit price
        // is 0.
        QCOMPARE(figures("plain"), std::pair(Value(1.0), Value(0.0)));
        // 2 x 1.5 x 2 = 6, and 6 x 10 = 60. The height plays no part under area, and being in the
        // bin does not exempt the row.
        QCOMPARE(figures("binned"), std::pair(Value(6.0), Value(60.0)));
        // The total is written as a product, not as 3.015, because 1.005 has no exact binary form
        // and the expected figure should carry the same rounding as the computed one.
        QCOMPARE(figures("lined"), std::pair(Value(3.0), Value(3 * 1.005)));
        QCOMPARE(figures("manual"), std::pair(Value(2.5), Value(10.0)));
        QCOMPARE(figures("right"), std::pair(Value(6.0), Value(3.0)));
        // The multiplier holds the text 'x'. SQLite keeps text that is not a number as text even
        // in a REAL column, so such a row can exist in a file, and both its figures have to
        // survive the open.
        QCOMPARE(figures("unreadable"), std::pair(Value(5.0), Value(5.0)));
        // Ends the first open before the file is dumped, so that what follows is a separate open
        // with a connection of its own.
        app.reset();

        // A second open writes nothing: not even the same figures again,
        // which leave the file as it is (SQLite skips a cell written with
        // its own bytes), so the open's connection counts what it changed.
        const QString settled = test::databaseDump(s.path);
        auto again = s.appDatabase();
        // total_changes() counts the rows inserted, updated or deleted since the connection was
        // opened, even where the new value equals the old. There are no drafts in this file, so
        // the status update that runs at every open adds nothing to the count.
        QCOMPARE(scalar(again->database(), "SELECT total_changes()"), Value(0));
        QCOMPARE(test::databaseDump(s.path), settled);
    }

    void heldConnectionIsReusedAndReopenedWhenClosed()
    {
        Setup s;
        auto app = s.appDatabase();
        sql::Database* first = &app->database();
        // Compares addresses: a second call has to hand back the same object, not another
        // connection to the same file.
        QCOMPARE(&app->database(), first);
        first->exec(QStringLiteral("INSERT INTO zones (zone_id, project_id) VALUES ('z', 'p')"));
        // Closes the connection behind the AppDatabase's back. The next call has to notice that
        // and open the file again; the test uses the reference it returns and leaves the old
        // pointer alone.
        first->close();
        sql::Database& again = app->database();
        QVERIFY(again.isOpen());
        QCOMPARE(scalar(again, "SELECT COUNT(*) FROM zones"), Value(1));
        // Still 44, so opening an existing file again does not seed it a second time.
        QCOMPARE(scalar(again, "SELECT COUNT(*) FROM price_list_items"), Value(44));
    }

    // The expected counts depend on what the file held before. The v3 file ends with 46 articles,
    // the 44 seeded ones and two of its own, while the v15 file ends with 3 and so gets no seed.
    // An empty status text means that the drafts are not checked for that file.
    void olderVersionsMigrateTo18_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("articles");
        QTest::addColumn<int>("catalogs");
        QTest::addColumn<QString>("statuses");
        QTest::newRow("v1") << "db/v1.sql" << 46 << 1 << "";
        QTest::newRow("v3") << "db/v3.sql" << 46 << 1 << "pending,pending";
        QTest::newRow("v15") << "db/v15.sql" << 3 << 2 << "completed,pending";
    }
    // Takes files of three older schema versions through the open and checks the result on three
    // levels: the schema, one known project and row, and the counts.
    void olderVersionsMigrateTo18()
    {
        QFETCH(QString, fixture);
        QFETCH(int, articles);
        QFETCH(int, catalogs);
        QFETCH(QString, statuses);
        Setup s;
        s.fromFixture(fixture);
        auto app = s.appDatabase();
        sql::Database& db = app->database();

        QCOMPARE(db.userVersion(), 18);
        QCOMPARE(namesOf(db, "table").join(QLatin1Char(',')), kAllTables);
        // Migrations never make the plain project index.
        QCOMPARE(namesOf(db, "index"),
                 QStringList({"idx_computation_project_order", "idx_price_list_catalog"}));
        // Same columns as a new file (the order differs); catalogues made by
        // a migration default their times to ''.
        for (auto it = expectedTables().cbegin(); it != expectedTables().cend(); ++it) {
            // Changes a copy of the expected list, since the shared table also serves the other
            // tests. For item_catalogs, "created_at TEXT NN" becomes "created_at TEXT NN =''", and
            // updated_at likewise.
            QStringList expected = it.value();
            if (it.key() == QLatin1String("item_catalogs"))
                expected.replaceInStrings(QStringLiteral("_at TEXT NN"), QStringLiteral("_at TEXT NN =''"));
            QCOMPARE(sorted(columnsOf(db, it.key())), sorted(expected));
        }

        // Stored data kept, new columns at their defaults.
        const sql::Row project = db.query(QStringLiteral("SELECT * FROM project_config WHERE project_id = 'p1'")).front();
        QCOMPARE(project.value("client_name"), Value("Martin"));
        QCOMPARE(project.value("city"), Value("Lyon"));
        // Compares the count of projects with the new columns at their defaults with the count of
        // all projects, so the check holds however many the fixture has.
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM project_config WHERE project_ref = '' AND "
                            "project_address = '' AND is_deleted = 0 AND deleted_at IS NULL"),
                 scalar(db, "SELECT COUNT(*) FROM project_config"));
        const sql::Row row = db.query(QStringLiteral("SELECT * FROM computation_rows WHERE row_id = 'r1'")).front();
        // Its figures are what its fields give, as the rows holder computes
        // them: 6 x 4 x 0.15 at 120 (432 in decimal, 431.99999999999994 in
        // binary, where the file stored 432.0).
        QCOMPARE(row.value("quantity"), Value(6.0 * 4.0 * 0.15));
        // Multiplied in the same order as the quantity above and then by the price, so that the
        // rounding of the expected figure agrees with the stored one.
        QCOMPARE(row.value("total"), Value(6.0 * 4.0 * 0.15 * 120.0));
        QCOMPARE(row.value("multiplier"), Value(1.0));
        QCOMPARE(row.value("measure_lines"), Value(""));
        QVERIFY(row.value("price_list_item_id").isNull());
        QCOMPARE(row.value("from_listing"), Value(0));

        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM price_list_items"), Value(articles));
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM item_catalogs"), Value(catalogs));
        // No article is left outside every catalogue.
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM price_list_items WHERE catalog_id = '' OR catalog_id IS NULL"),
                 Value(0));
        // Skipped for v1, whose expected text is empty.
        if (!statuses.isEmpty())
            QCOMPARE(scalar(db, "SELECT group_concat(status) FROM (SELECT status FROM config_drafts ORDER BY draft_id)"),
                     Value(statuses));
    }

    // An article stored before catalogues existed has to end up in one, or it would belong to
    // none. It joins the default catalogue next to the seeded articles and keeps its own
    // description and price.
    void articlesFromBeforeCataloguesJoinTheStandardCatalogue()
    {
        Setup s;
        s.fromFixture(QStringLiteral("db/v3.sql"));
        auto app = s.appDatabase();
        sql::Database& db = app->database();
        const sql::Row old = db.query(QStringLiteral("SELECT * FROM price_list_items WHERE item_id = 'old_1'")).front();
        QCOMPARE(old.value("catalog_id"), Value("default_catalog"));
        QCOMPARE(old.value("description"), Value("Chape ciment"));
        QCOMPARE(old.value("unit_price"), Value(14.5));
        // The name is a new column and stays empty; it is not filled from the description,
        // although that holds the article's text.
        QCOMPARE(old.value("item_name"), Value(""));
        QCOMPARE(old.value("item_category"), Value("other"));
        // The 44 preset articles are added beside the old ones, not in their place.
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM price_list_items WHERE item_id LIKE 'seed_%'"), Value(44));
        QCOMPARE(scalar(db, "SELECT is_preloaded FROM item_catalogs WHERE catalog_id = 'default_catalog'"),
                 Value(1));
    }

    // A file with a higher schema version is opened all the same: nothing is migrated down, and
    // what this program needs is put back.
    void newerVersionIsKeptAndRepaired()
    {
        Setup s;
        s.appDatabase()->database().exec(QStringLiteral(
            "INSERT INTO config_drafts (draft_id, status, created_at, updated_at) "
            "VALUES ('d1', 'draft', '', '')"));
        // What a later version might have made of it: a table of its own,
        // and (for the test) a table and a column gone.
        s.alter(QStringLiteral("CREATE TABLE future_things (id TEXT PRIMARY KEY);"
                               "INSERT INTO future_things VALUES ('kept');"
                               "DROP TABLE zones;"
                               "ALTER TABLE project_config DROP COLUMN project_ref;"
                               "PRAGMA user_version = 20;"));
        auto app = s.appDatabase();
        sql::Database& db = app->database();
        // The number has to stay at 20. Writing 18 would make the later program run its migrations
        // again on a file that already has them.
        QCOMPARE(db.userVersion(), 20);
        QCOMPARE(namesOf(db, "table"),
                 sorted((kAllTables + QStringLiteral(",future_things")).split(QLatin1Char(','))));
        // Sorted on both sides because project_ref, dropped and added again, now stands at the end
        // of its table.
        for (auto it = expectedTables().cbegin(); it != expectedTables().cend(); ++it)
            QCOMPARE(sorted(columnsOf(db, it.key())), sorted(it.value()));
        QCOMPARE(scalar(db, "SELECT id FROM future_things"), Value("kept"));
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM price_list_items"), Value(44));
        // The repair's status update runs on every open.
        QCOMPARE(scalar(db, "SELECT status FROM config_drafts WHERE draft_id = 'd1'"), Value("pending"));
    }

    void droppedTableIsRestored_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("zones") << "zones";
        QTest::newRow("project_pricing") << "project_pricing";
        QTest::newRow("price_folders") << "price_folders";
        QTest::newRow("config_drafts") << "config_drafts";
    }
    void droppedTableIsRestored()
    {
        QFETCH(QString, table);
        Setup s;
        // A second catalogue marks the file as in use. If the repair seeded again or rebuilt the
        // catalogues, the count of 2 below would be off.
        s.appDatabase()->database().exec(QStringLiteral("INSERT INTO item_catalogs (catalog_id, "
            "catalog_name, created_at, updated_at) VALUES ('mine', 'Mes prix', '', '')"));
        // The name is put into the text because SQL parameters can stand for values but not for
        // table names.
        s.alter(QStringLiteral("DROP TABLE %1").arg(table));
        auto app = s.appDatabase();
        sql::Database& db = app->database();
        // Compared unsorted: a table that is created afresh has its columns in the standard order,
        // unlike one that gets a single column back.
        QCOMPARE(columnsOf(db, table), expectedTables().value(table));
        // The file was at version 18 before the table was dropped and stays there, so the repair
        // does not depend on a migration being due.
        QCOMPARE(db.userVersion(), 18);
        // No second seed: the catalogues are there.
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM item_catalogs"), Value(2));
        QCOMPARE(scalar(db, "SELECT COUNT(*) FROM price_list_items"), Value(44));
    }

    // The last column is what existing rows must hold once the column is back. Value() stands for
    // NULL, expected where the column is nullable and has no default, such as calc_density. When
    // adding a case, note that SQLite refuses to drop a column that is a primary key or is used by
    // an index.
    void missingColumnIsAdded_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<Value>("filled");
        QTest::newRow("project_config.project_ref") << "project_config" << "project_ref" << Value("");
        QTest::newRow("config_drafts.technician_address") << "config_drafts" << "technician_address" << Value("");
        QTest::newRow("computation_rows.from_listing") << "computation_rows" << "from_listing" << Value(0);
        QTest::newRow("computation_rows.calc_density") << "computation_rows" << "calc_density" << Value();
        QTest::newRow("computation_rows.price_list_item_id") << "computation_rows" << "price_list_item_id" << Value();
        QTest::newRow("computation_rows.multiplier") << "computation_rows" << "multiplier" << Value(1.0);
        QTest::newRow("price_list_items.item_notes") << "price_list_items" << "item_notes" << Value("");
        QTest::newRow("project_config.user_id") << "project_config" << "user_id" << Value("");
    }
    void missingColumnIsAdded()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(Value, filled);
        Setup s;
        // Rows have to exist before the column goes, as the test is about what they hold
        // afterwards. Nothing is added for price_list_items, which already has its seeded
        // articles.
        s.appDatabase()->database().execScript(QStringLiteral(
            "INSERT INTO project_config (project_id, created_at, updated_at) VALUES ('p1', '', ''), ('p2', '', '');"
            "INSERT INTO config_drafts (draft_id, created_at, updated_at) VALUES ('p1', '', '');"
            "INSERT INTO computation_rows (row_id, project_id) VALUES ('r1', 'p1'), ('r2', 'p1');"));
        s.alter(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, column));

        auto app = s.appDatabase();
        sql::Database& db = app->database();
        const QStringList columns = columnsOf(db, table);
        // SQLite adds a column at the end of the table, so that is where it has to be. The space
        // after the name keeps a longer name with the same beginning from matching.
        QVERIFY(columns.last().startsWith(column + QLatin1Char(' ')));
        QCOMPARE(sorted(columns), sorted(expectedTables().value(table)));
        const auto rows = db.query(QStringLiteral("SELECT %1 AS v FROM %2").arg(column, table));
        // Without this the loop below would pass on an empty table having checked nothing.
        QVERIFY(!rows.empty());
        for (const sql::Row& row : rows)
            QCOMPARE(row.value("v"), filled);
    }

    void garbageFileFailsAndTheNextCallRetries()
    {
        Setup s;
        QDir().mkpath(s.dataFolder);
        // 39 bytes repeated 200 times give 7800, well beyond the 100-byte header of a database
        // file. An empty file would not do, as SQLite takes one for a new database.
        const QByteArray text = QByteArray("this is not a database, just some text\n").repeated(200);
        QFile garbage(s.path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(text);
        // Flushes the text to disk before the database opens the file.
        garbage.close();

        auto app = s.appDatabase();
        QCOMPARE(initFailure(*app),
                 QStringLiteral("AppException: Failed to initialize database "
                                "(file is not a database (code 26))"));
        // The same failure a second time shows that the first call left nothing half open behind:
        // the next one tries again from the start.
        QCOMPARE(initFailure(*app),
                 QStringLiteral("AppException: Failed to initialize database "
                                "(file is not a database (code 26))"));
        // The bytes must be the ones written. A failed open may not replace or empty a file that
        // could be the user's.
        QVERIFY(garbage.open(QIODevice::ReadOnly));
        QCOMPARE(garbage.readAll(), text);
        garbage.close();

        // On Windows a file that is still open cannot be removed, so this also shows that the
        // failed open let go of it. The same object then creates a new database without being
        // built again.
        QVERIFY(QFile::remove(s.path));
        QCOMPARE(app->database().userVersion(), 18);
    }

    void missingDocumentsFolderFailsTheOpen()
    {
        Setup s;
        const QString documents = s.folders.documents();
        // An empty path is how the fake folders say that Documents cannot be found. The open fails
        // although the database itself lives under AppData.
        s.folders.setDocuments(QString());
        auto app = s.appDatabase();
        QCOMPARE(initFailure(*app),
                 QStringLiteral("AppException: Failed to initialize database "
                                "(Documents folder is not available)"));
        // The change reaches the object that already exists, so the folder is asked for again at
        // the next call and the failure is not remembered.
        s.folders.setDocuments(documents);
        QCOMPARE(app->database().userVersion(), 18);
    }

    void failureInsideTheVersionTransactionLeavesTheFileUnchanged()
    {
        Setup s;
        s.fromFixture(QStringLiteral("db/v3.sql"));
        // An article that already holds a preset id makes the seed of step 4
        // fail, after several steps have changed the schema.
        s.alter(QStringLiteral("INSERT INTO price_list_items (item_id, description, unit_price) "
                               "VALUES ('seed_001', 'mine', 1.0)"));
        // Taken after the article was added, so that it shows the file exactly as the failing open
        // finds it.
        const QString before = test::databaseDump(s.path);

        auto app = s.appDatabase();
        QCOMPARE(initFailure(*app),
                 QStringLiteral("AppException: Failed to initialize database "
                                "(UNIQUE constraint failed: price_list_items.item_id (code 19))"));
        // The dump has to match even though tables had already been altered when the seed failed:
        // in SQLite, schema changes are part of the transaction and are rolled back with the rows.
        QCOMPARE(test::databaseDump(s.path), before);
        // A journal left behind would mean a transaction that was never finished, which SQLite
        // would have to roll back at the next open.
        QVERIFY(!QFileInfo::exists(s.path + QStringLiteral("-journal")));
    }

    void documentsCopyIsMovedThenMigrated()
    {
        Setup s;
        // The old file lies in Documents alone, and the data folder does not exist yet. The open
        // has to create the folder, move the file there and then migrate it.
        test::createDatabaseFromFixture(s.folders.documents() + QStringLiteral("/pavanel.db"),
                                        QStringLiteral("db/v1.sql"));
        auto app = s.appDatabase();
        sql::Database& db = app->database();
        QCOMPARE(db.path(), s.path);
        QCOMPARE(db.userVersion(), 18);
        QCOMPARE(scalar(db, "SELECT client_name FROM project_config WHERE project_id = 'p1'"), Value("Martin"));
        // The file was moved, not copied. A copy left here would be a second, outdated database.
        QVERIFY(!QFileInfo::exists(s.folders.documents() + QStringLiteral("/pavanel.db")));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The include below brings in the
// meta-object code for the class, which is needed because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestAppDatabase)
#include "tst_app_database.moc"
