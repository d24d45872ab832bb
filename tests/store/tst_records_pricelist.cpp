/*
 * Checks how articles, catalogues and folders of the price list convert between sql::Row and their
 * domain types. Reading goes through fromMap to a record and then through toItem, toCatalog or
 * toFolder; writing goes through fromDomain and toMap. Reading is lenient about content, so an
 * unknown word or broken JSON falls back to a default, but strict about kind: a value of the wrong
 * SQL type raises RecordFormatError with its table and column. The last test runs the same
 * conversions on a seeded AppDatabase. The conversion tests need no database and share no changing
 * state.
 */
#include "core/clock.h"
#include "store/app_database.h"
#include "store/default_catalog.h"
#include "store/records/catalog.h"
#include "store/records/price_folder.h"
#include "store/records/record_format.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace qd;

// QTest stores the data columns as meta-types, so each of these types has to be declared before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(qd::sql::Value)
Q_DECLARE_METATYPE(qd::sql::Row)
Q_DECLARE_METATYPE(qd::ItemCategory)
Q_DECLARE_METATYPE(qd::UnitType)
Q_DECLARE_METATYPE(qd::CatalogItem)

namespace {

// A fixed time with 250 ms, so a loss of the fraction shows when a folder is read back.
const QDateTime kNow(QDate(2025, 6, 2), QTime(9, 30, 15, 250), Qt::LocalTime);

// Runs the full read path. Callers that expect a RecordFormatError need not know which of the two
// steps throws it.
CatalogItem readItem(const sql::Row& row)
{
    return CatalogItemRecord::fromMap(row).toItem();
}

// An argument of nullopt leaves the field unset, which is not the same as 0. Density is not a
// parameter; callers set it afterwards.
MeasureLine line(std::optional<double> n, std::optional<double> a, const QString& label = {},
                 std::optional<CalcMode> mode = std::nullopt)
{
    MeasureLine l;
    l.count = n;
    l.length = a;
    l.label = label;
    l.calcMode = mode;
    return l;
}

// Unit, category, rental type and safety flag all differ from the defaults, so a column lost on
// the way shows up in a comparison. The texts hold an apostrophe and characters outside ASCII. The
// four percents add up to 100: 40 + 35.5 + 14.5 + 10.
CatalogItem fullItem()
{
    CatalogItem item;
    item.id = QStringLiteral("9b2f6c1e-4d3a-4f5b-8c7d-0e1f2a3b4c5d");
    item.name = QStringLiteral("Point d'eau");
    item.description = QStringLiteral("Alimentation « PER » 16 mm");
    item.unitPrice = 123.45;
    item.unitType = UnitType::m3h;
    item.category = ItemCategory::plumbing;
    item.catalogId = QStringLiteral("my_catalog");
    item.laborPercent = 40;
    item.materialPercent = 35.5;
    item.equipmentPercent = 14.5;
    item.overheadPercent = 10;
    item.rentalType = RentalType::hot;
    item.isSafety = true;
    // The blanks around the label are intentional: the label must come back untrimmed.
    MeasureLine withDensity = line(2.0, 1.5, QStringLiteral(" Lot A "), CalcMode::weight);
    withDensity.density = 7850;
    // The second line has a length but no count, so the round trip has to keep an unset value
    // unset.
    item.measureLines = {withDensity, line(std::nullopt, 3.0)};
    item.itemNotes = QStringLiteral("Prix 2026");
    return item;
}

} // namespace

class TestRecordsPricelist : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void itemRoundTrip_data()
    {
        QTest::addColumn<CatalogItem>("item");
        QTest::newRow("every field set") << fullItem();
        CatalogItem plain;
        plain.id = QStringLiteral("seed_001");
        QTest::newRow("defaults") << plain;
        // Starts from the full article and changes the enums and the flag, so that a second value
        // of each makes the trip.
        CatalogItem legacy = fullItem();
        legacy.category = ItemCategory::finishing; // a key that old rows still carry
        legacy.unitType = UnitType::ml;
        legacy.rentalType = RentalType::cold;
        legacy.isSafety = false;
        // An empty list is stored as empty text and has to read back as an empty list.
        legacy.measureLines.clear();
        QTest::newRow("other values") << legacy;
    }
    // Goes from domain to row and back without a database, so a difference comes from the
    // conversions themselves.
    void itemRoundTrip()
    {
        QFETCH(CatalogItem, item);
        QCOMPARE(readItem(CatalogItemRecord::fromDomain(item).toMap()), item);
    }

    void itemWrittenColumns()
    {
        const QStringList columns{"item_id", "catalog_id", "item_name", "description", "unit_price",
                                  "unit_type", "item_category", "labor_percent", "material_percent",
                                  "equipment_percent", "overhead_percent", "rental_type", "is_safety",
                                  "measure_lines", "item_notes"};
        // columns() keeps its own order, with item_id first, and itemDefaults depends on that. The
        // row gives its keys sorted, hence the sorted copy for the second comparison.
        QCOMPARE(CatalogItemRecord::columns(), columns);
        const sql::Row map = CatalogItemRecord::fromDomain(fullItem()).toMap();
        QStringList sortedColumns = columns;
        sortedColumns.sort();
        QCOMPARE(QStringList(map.keys()), sortedColumns);
        QCOMPARE(map.value("unit_type"), sql::Value("m3h"));
        QCOMPARE(map.value("item_category"), sql::Value("plumbing"));
        QCOMPARE(map.value("rental_type"), sql::Value("hot"));
        // The flag is written as the integer 1. A real or a text in this column would be refused
        // on reading, see wrongKindFails_data.
        QCOMPARE(map.value("is_safety"), sql::Value(1));
        QCOMPARE(map.value("unit_price"), sql::Value(123.45));
        QCOMPARE(map.value("measure_lines").kind(), sql::Value::Kind::Text);
        // Numbers keep their decimal point, 2.0 and not 2, and the blanks of the label survive.
        // Just the beginning of the JSON is compared; itemRoundTrip covers the rest.
        QVERIFY(map.value("measure_lines").text()->startsWith(QLatin1String("[{\"n\":2.0,\"a\":1.5,\"t\":\" Lot A \"")));

        CatalogItem plain;
        plain.id = QStringLiteral("x");
        const sql::Row plainMap = CatalogItemRecord::fromDomain(plain).toMap();
        QCOMPARE(plainMap.value("unit_type"), sql::Value("m2")); // the name, never "m²"
        QCOMPARE(plainMap.value("is_safety"), sql::Value(0));
        QCOMPARE(plainMap.value("measure_lines"), sql::Value("")); // not "[]"
        // The default category is written under its own key, although an absent column is held by
        // the record as "other".
        QCOMPARE(plainMap.value("item_category"), sql::Value("elenco_prezzi"));
    }

    void itemDefaults()
    {
        CatalogItem expected;
        expected.id = QStringLiteral("a1");
        // The id is the one required column; the others fall back to the defaults of CatalogItem.
        QCOMPARE(readItem({{"item_id", "a1"}}), expected);
        QCOMPARE(expected.category, ItemCategory::elencoPrezzi); // "other" reads so
        sql::Row nulls{{"item_id", "a1"}};
        // mid(1) skips item_id, the first column, because an article without an id does not read.
        // The other columns are set to NULL, which must act like a missing column.
        for (const QString& column : CatalogItemRecord::columns().mid(1))
            nulls.insert(column, sql::Value());
        QCOMPARE(readItem(nulls), expected);
        // The record keeps the plain text of the defaults. "other" turns into elencoPrezzi later,
        // in toItem(), so the two checks look at different stages.
        const CatalogItemRecord rec = CatalogItemRecord::fromMap({{"item_id", "a1"}});
        QCOMPARE(rec.itemCategory, QStringLiteral("other"));
        QCOMPARE(rec.unitType, QStringLiteral("m2"));
        QCOMPARE(rec.rentalType, QStringLiteral("none"));
    }

    void itemColumnReading_data()
    {
        // Each row names one column, the value stored in it and the text form of what the article
        // should hold.
        QTest::addColumn<QString>("column");
        QTest::addColumn<sql::Value>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("category other") << "item_category" << sql::Value("other") << "ItemCategory.elencoPrezzi";
        QTest::newRow("category empty") << "item_category" << sql::Value("") << "ItemCategory.elencoPrezzi";
        // Letter case and surrounding blanks do not matter for a category: "Plumbing " still gives
        // plumbing.
        QTest::newRow("category Plumbing with blank") << "item_category" << sql::Value("Plumbing ")
                                                      << "ItemCategory.plumbing";
        // The stored key uses underscores where the enumerator uses capitals: floor_slab reads as
        // floorSlab.
        QTest::newRow("category key with underscore") << "item_category" << sql::Value("floor_slab")
                                                      << "ItemCategory.floorSlab";
        QTest::newRow("unit symbol") << "unit_type" << sql::Value("m²") << "UnitType.m2";
        QTest::newRow("unit M3") << "unit_type" << sql::Value("M3") << "UnitType.m3";
        QTest::newRow("unit ml") << "unit_type" << sql::Value("ml") << "UnitType.ml";
        // An unknown unit does not fail; it falls back to m2, just as an unknown rental type falls
        // back to none.
        QTest::newRow("unit unknown") << "unit_type" << sql::Value("pièce") << "UnitType.m2";
        QTest::newRow("rental HOT") << "rental_type" << sql::Value("HOT") << "RentalType.hot";
        QTest::newRow("rental unknown") << "rental_type" << sql::Value("warm") << "RentalType.none";
        QTest::newRow("safety 1") << "is_safety" << sql::Value(1) << "true";
        // The flag is true for exactly 1. Other integers such as 2 and -1 read as false, contrary
        // to the usual rule that nonzero means true.
        QTest::newRow("safety 2") << "is_safety" << sql::Value(2) << "false";
        QTest::newRow("safety 0") << "is_safety" << sql::Value(0) << "false";
        QTest::newRow("safety -1") << "is_safety" << sql::Value(-1) << "false";
        // An integer price is accepted and widened, unlike the text "85" in wrongKindFails_data.
        QTest::newRow("integer price") << "unit_price" << sql::Value(85) << "85";
        QTest::newRow("real price") << "unit_price" << sql::Value(85.25) << "85.25";
        QTest::newRow("two lines")
            << "measure_lines" << sql::Value(R"([{"n":2,"a":1.5,"f":"area"},{"t":"B","r":2.5}])") << "2";
        // Text that holds no usable lines gives an empty list instead of an error: broken JSON, an
        // object where a list is due, blanks, or a list whose elements are not objects, such as
        // [1,2].
        QTest::newRow("lines not JSON") << "measure_lines" << sql::Value("n=2") << "0";
        QTest::newRow("lines as object") << "measure_lines" << sql::Value(R"({"n":2})") << "0";
        QTest::newRow("lines of numbers") << "measure_lines" << sql::Value("[1,2]") << "0";
        QTest::newRow("lines blank") << "measure_lines" << sql::Value("  ") << "0";
    }
    void itemColumnReading()
    {
        QFETCH(QString, column);
        QFETCH(sql::Value, stored);
        QFETCH(QString, expected);
        // Only the id and the column under test are present, so a failure cannot come from another
        // column.
        const CatalogItem item = readItem({{"item_id", "a1"}, {column, stored}});
        // The result is turned into text so that one expected column can serve enums, the flag,
        // the price and the number of lines. The last branch stands for measure_lines.
        QString shown;
        if (column == QLatin1String("item_category"))
            shown = textForm(item.category);
        else if (column == QLatin1String("unit_type"))
            shown = textForm(item.unitType);
        else if (column == QLatin1String("rental_type"))
            shown = textForm(item.rentalType);
        else if (column == QLatin1String("is_safety"))
            shown = item.isSafety ? QStringLiteral("true") : QStringLiteral("false");
        else if (column == QLatin1String("unit_price"))
            shown = QString::number(item.unitPrice);
        else
            shown = QString::number(item.measureLines.size());
        QCOMPARE(shown, expected);
    }

    void itemLinesKeepTheirValues()
    {
        // The short JSON keys map to the fields: n to count, a to length, f to the calculation
        // mode and t to the label. The second object lacks n and a, so these must be unset and not
        // 0, and " B " keeps its blanks.
        const CatalogItem item =
            readItem({{"item_id", "a1"}, {"measure_lines", R"([{"n":2,"a":1.5,"f":"wall_area"},{"t":" B "}])"}});
        QCOMPARE(item.measureLines.size(), qsizetype(2));
        QCOMPARE(item.measureLines[0], line(2.0, 1.5, QString(), CalcMode::wallArea));
        QCOMPARE(item.measureLines[1], line(std::nullopt, std::nullopt, QStringLiteral(" B ")));
    }

    void itemCopyWith()
    {
        const CatalogItem base = fullItem();
        QCOMPARE(base.copyWith({}), base);
        // An empty text and a price of 0.0 are values that were given, so they must replace the
        // old ones. Treating them as "not given" would make it impossible to clear a field.
        const CatalogItem copy = base.copyWith({.name = QStringLiteral("Robinet"), .description = QString(),
                                                .unitPrice = 0.0, .unitType = UnitType::unit,
                                                .category = ItemCategory::painting,
                                                .catalogId = QStringLiteral("c2"), .itemNotes = QString()});
        // Built from the base, so fields that were not passed, such as the percents and the
        // measure lines, are checked for staying as they were.
        CatalogItem expected = base;
        expected.name = QStringLiteral("Robinet");
        expected.description.clear();
        expected.unitPrice = 0;
        expected.unitType = UnitType::unit;
        expected.category = ItemCategory::painting;
        expected.catalogId = QStringLiteral("c2");
        expected.itemNotes.clear();
        QCOMPARE(copy, expected);
    }

    void catalogRecord()
    {
        const sql::Row row{{"catalog_id", "default_catalog"}, {"catalog_name", "Catalogue Standard BTP"},
                           {"catalog_description", "desc"}, {"is_preloaded", 1},
                           {"created_at", "2025-01-01T00:00:00.000"}, {"updated_at", ""}};
        // The record holds all six columns, while the domain Catalog takes over just id and name.
        const CatalogRecord rec = CatalogRecord::fromMap(row);
        QCOMPARE(rec.isPreloaded, qint64(1));
        QCOMPARE(rec.catalogDescription, QStringLiteral("desc"));
        QCOMPARE(rec.toCatalog(), (Catalog{"default_catalog", "Catalogue Standard BTP"}));
        // With nothing but the id, absent texts read as empty and the absent flag as 0.
        const CatalogRecord bare = CatalogRecord::fromMap({{"catalog_id", "c"}});
        QCOMPARE(bare, (CatalogRecord{"c", "", "", 0, "", ""}));
    }

    void folderRecord()
    {
        PriceFolder folder{QStringLiteral("f1"), QStringLiteral("default_catalog"), ItemCategory::fitOut,
                           QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9, 123), Qt::LocalTime)};
        const sql::Row map = PriceFolderRecord::fromDomain(folder).toMap();
        QCOMPARE(PriceFolderRecord::columns(),
                 (QStringList{"folder_id", "catalog_id", "item_category", "created_at"}));
        // The time is stored as local time with milliseconds and without an offset: 14:05:09.123
        // on 1 March 2026 becomes 2026-03-01T14:05:09.123. The category fitOut becomes fit_out.
        QCOMPARE(map, (sql::Row{{"folder_id", "f1"}, {"catalog_id", "default_catalog"},
                                {"item_category", "fit_out"}, {"created_at", "2026-03-01T14:05:09.123"}}));
        QCOMPARE(PriceFolderRecord::fromMap(map).toFolder(), folder);
    }

    void folderReading_data()
    {
        QTest::addColumn<sql::Row>("row");
        QTest::addColumn<ItemCategory>("category");
        QTest::addColumn<QDateTime>("createdAt");
        // The epoch is the fallback when created_at is missing, empty or unreadable, so such a
        // folder still loads.
        const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0);
        QTest::newRow("only the id") << sql::Row{{"folder_id", "f"}} << ItemCategory::elencoPrezzi << epoch;
        QTest::newRow("empty time") << sql::Row{{"folder_id", "f"}, {"item_category", "Roofing"}, {"created_at", ""}}
                                    << ItemCategory::roofing << epoch;
        // A date with slashes is not interpreted; it counts as unreadable and gives the epoch.
        QTest::newRow("unreadable time") << sql::Row{{"folder_id", "f"}, {"created_at", "01/03/2026"}}
                                         << ItemCategory::elencoPrezzi << epoch;
        // A blank in place of the T and six decimals are accepted. The time keeps milliseconds, so
        // .123456 becomes .123.
        QTest::newRow("time of another installation")
            << sql::Row{{"folder_id", "f"}, {"created_at", "2026-03-01 14:05:09.123456"}}
            << ItemCategory::elencoPrezzi << QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9, 123), Qt::LocalTime);
    }
    void folderReading()
    {
        QFETCH(sql::Row, row);
        QFETCH(ItemCategory, category);
        QFETCH(QDateTime, createdAt);
        const PriceFolder folder = PriceFolderRecord::fromMap(row).toFolder();
        QCOMPARE(folder.category, category);
        QCOMPARE(folder.createdAt, createdAt);
        // Checked separately, because QDateTime compares points in time and a UTC value for the
        // same moment would pass the comparison above.
        QCOMPARE(folder.createdAt.timeSpec(), Qt::LocalTime);
    }

    void wrongKindFails_data()
    {
        // The table column does double duty: it picks the reader in wrongKindFails and is the name
        // that the error must report.
        QTest::addColumn<QString>("table");
        QTest::addColumn<sql::Row>("row");
        QTest::addColumn<QString>("column");
        QTest::newRow("item: no id") << "price_list_items" << sql::Row{{"item_name", "x"}} << "item_id";
        QTest::newRow("item: integer id") << "price_list_items" << sql::Row{{"item_id", 14}} << "item_id";
        // 1.0 equals 1 but has the wrong kind, so it is refused. The strictness goes one way: an
        // integer is accepted in a real column such as unit_price.
        QTest::newRow("item: real in is_safety")
            << "price_list_items" << sql::Row{{"item_id", "a"}, {"is_safety", 1.0}} << "is_safety";
        QTest::newRow("item: text in is_safety")
            << "price_list_items" << sql::Row{{"item_id", "a"}, {"is_safety", "1"}} << "is_safety";
        QTest::newRow("item: text price")
            << "price_list_items" << sql::Row{{"item_id", "a"}, {"unit_price", "85"}} << "unit_price";
        QTest::newRow("item: number in name")
            << "price_list_items" << sql::Row{{"item_id", "a"}, {"item_name", 12}} << "item_name";
        // A number here is an error, whereas unreadable text in the same column simply gives no
        // lines.
        QTest::newRow("item: number in measure_lines")
            << "price_list_items" << sql::Row{{"item_id", "a"}, {"measure_lines", 0}} << "measure_lines";
        QTest::newRow("item: blob in notes")
            << "price_list_items" << sql::Row{{"item_id", "a"}, {"item_notes", QByteArray("n")}} << "item_notes";
        QTest::newRow("item: text percent")
            << "price_list_items" << sql::Row{{"item_id", "a"}, {"overhead_percent", "10%"}} << "overhead_percent";
        QTest::newRow("catalog: no id") << "item_catalogs" << sql::Row{{"catalog_name", "x"}} << "catalog_id";
        QTest::newRow("catalog: real is_preloaded")
            << "item_catalogs" << sql::Row{{"catalog_id", "c"}, {"is_preloaded", 1.0}} << "is_preloaded";
        QTest::newRow("catalog: text is_preloaded")
            << "item_catalogs" << sql::Row{{"catalog_id", "c"}, {"is_preloaded", "1"}} << "is_preloaded";
        QTest::newRow("catalog: number in name")
            << "item_catalogs" << sql::Row{{"catalog_id", "c"}, {"catalog_name", 3}} << "catalog_name";
        // NULL means "use the default" in other columns, but an id has no default, so NULL fails
        // like a missing id.
        QTest::newRow("folder: NULL id") << "price_folders" << sql::Row{{"folder_id", sql::Value()}} << "folder_id";
        QTest::newRow("folder: number in category")
            << "price_folders" << sql::Row{{"folder_id", "f"}, {"item_category", 4}} << "item_category";
        // Text that is not a time falls back to the epoch, but a number is the wrong kind and
        // fails.
        QTest::newRow("folder: number in created_at")
            << "price_folders" << sql::Row{{"folder_id", "f"}, {"created_at", 0}} << "created_at";
    }
    void wrongKindFails()
    {
        QFETCH(QString, table);
        QFETCH(sql::Row, row);
        QFETCH(QString, column);
        // Each reader runs both conversion steps and drops the result, since the exception is what
        // counts. A table name without an entry would yield an empty function, whose call throws
        // std::bad_function_call and so fails the test instead of passing unnoticed.
        static const QMap<QString, std::function<void(const sql::Row&)>> readers{
            {"price_list_items", [](const sql::Row& r) { readItem(r); }},
            {"item_catalogs", [](const sql::Row& r) { CatalogRecord::fromMap(r).toCatalog(); }},
            {"price_folders", [](const sql::Row& r) { PriceFolderRecord::fromMap(r).toFolder(); }},
        };
        try {
            readers.value(table)(row);
            QFAIL("the conversion accepted the row");
        } catch (const RecordFormatError& e) {
            QCOMPARE(e.table(), table);
            QCOMPARE(e.column(), column);
        }
    }

    // The preset articles as the database seeds them.
    void presetArticles()
    {
        // Declared before the database, so the directory is removed after the database object is
        // gone.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const FakeClock clock(kNow);
        AppDatabase app([&dir] { return dir.filePath("pavanel.db"); }, clock);
        sql::Database& db = app.database();

        // One article is compared in full as a sample. Fields that are not set in expected, such
        // as percents and notes, have to be at their defaults in the seeded row.
        const auto rows = db.query("SELECT * FROM price_list_items WHERE item_id = ?", {"seed_014"});
        QCOMPARE(rows.size(), std::size_t(1));
        CatalogItem expected;
        expected.id = QStringLiteral("seed_014");
        expected.name = QStringLiteral("Semelle filante BA");
        expected.description = QStringLiteral("Semelle filante en BA");
        expected.unitPrice = 85;
        expected.unitType = UnitType::ml;
        expected.category = ItemCategory::structure;
        expected.catalogId = QString::fromLatin1(kDefaultCatalogId);
        QCOMPARE(readItem(rows[0]), expected);

        // Every seeded article and the catalogue read without failing.
        const auto all = db.query("SELECT * FROM price_list_items");
        // The count is tied to the seed list, so adding or removing a preset article means
        // changing it here. It is taken before the insert below, which adds one more row.
        QCOMPARE(all.size(), std::size_t(44));
        for (const sql::Row& row : all)
            QVERIFY(!readItem(row).name.isEmpty());
        const auto catalogs = db.query("SELECT * FROM item_catalogs");
        QCOMPARE(catalogs.size(), std::size_t(1));
        QCOMPARE(CatalogRecord::fromMap(catalogs[0]).toCatalog(),
                 (Catalog{kDefaultCatalogId, kDefaultCatalogName}));

        // An article and a folder written through their maps read back equal.
        const CatalogItem item = fullItem();
        // Unlike itemRoundTrip, this passes through real columns, so a value that the database
        // stores as another kind would show up.
        db.insert("price_list_items", CatalogItemRecord::fromDomain(item).toMap());
        const auto stored = db.query("SELECT * FROM price_list_items WHERE item_id = ?", {item.id});
        QCOMPARE(readItem(stored.at(0)), item);
        const PriceFolder folder{"f1", kDefaultCatalogId, ItemCategory::roofing, kNow};
        // With Ignore a conflicting row is skipped without an error, so reading the folder back is
        // what shows that it was stored.
        db.insert("price_folders", PriceFolderRecord::fromDomain(folder).toMap(), sql::Conflict::Ignore);
        const auto folders = db.query("SELECT * FROM price_folders");
        QCOMPARE(PriceFolderRecord::fromMap(folders.at(0)).toFolder(), folder);
    }
};

// The guiless variant starts a QCoreApplication, which is enough because nothing here needs a
// display. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestRecordsPricelist)
#include "tst_records_pricelist.moc"
