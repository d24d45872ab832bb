// The measure-line JSON and the computation row's row form, on their own and
// through a real computation_rows table.

#include "core/clock.h"
#include "core/errors.h"
#include "store/app_database.h"
#include "store/rows/computation_row_record.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qd;
using sql::Value;

// Needed so that QFETCH and addColumn can hold these types. Columns of QList<MeasureLine> build on
// the declaration of the element type.
Q_DECLARE_METATYPE(qd::MeasureLine)
Q_DECLARE_METATYPE(qd::sql::Value)

namespace {

// Label, formula and density stay unset, so the encoder has no "t", "f" or "r" key to write for
// such a line.
MeasureLine line(std::optional<double> n, std::optional<double> a = {}, std::optional<double> b = {},
                 std::optional<double> c = {})
{
    MeasureLine l;
    l.count = n;
    l.length = a;
    l.width = b;
    l.height = c;
    return l;
}

// fullLine() as stored, then %1. (Plain literal: moc misreads \" inside raw strings.)
const QString kFullLineJson = QStringLiteral(
    "[{\"n\":2.0,\"a\":1.5,\"b\":3.0,\"c\":0.25,\"t\":\" Mur \\\"nord\\\" \",\"f\":\"wall_area\",\"r\":7850.0}%1]");

// The label has outer blanks and quotation marks, so it shows both that the text is stored
// untrimmed and that quotes are escaped. A change here has to be repeated in kFullLineJson, which
// spells out the same line.
MeasureLine fullLine()
{
    MeasureLine l = line(2, 1.5, 3, 0.25);
    l.label = QStringLiteral(" Mur \"nord\" ");
    l.calcMode = CalcMode::wallArea;
    l.density = 7850;
    return l;
}

// Values differ from the defaults so that a column lost on the way to the map or the table breaks
// the equality check. The milliseconds in the date matter too, because the stored text has three
// decimals.
ComputationRow fullRow()
{
    ComputationRow r;
    r.id = QStringLiteral("0b0c8a1e-4f4e-4a43-9a52-1d0f5e8e6a11");
    r.projectId = QStringLiteral("proj-1");
    r.orderNumber = 7;
    r.description = QStringLiteral("Béton armé");
    r.category = CategoryType::newConstruction;
    r.customNote = QStringLiteral("note");
    r.multiplier = 2;
    r.length = 1.5;
    r.width = 2.5;
    r.height = 3.5;
    r.unitPrice = 12.5;
    r.categoryLocked = true;
    r.sectionName = QStringLiteral("masonry");
    r.manualQuantity = 9;
    r.rowUnitType = UnitType::m3;
    r.rowZoneId = QStringLiteral("z1");
    r.rowZoneName = QStringLiteral("Zone A");
    r.calcMode = CalcMode::wallArea;
    r.notes = QStringLiteral("notes");
    r.isAccounting = true;
    r.measurementDate = QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9, 123));
    r.salId = 3;
    r.isExtra = true;
    r.laborPercent = 10;
    r.materialPercent = 20;
    r.equipmentPercent = 30;
    r.overheadPercent = 5;
    r.rentalType = RentalType::cold;
    r.isSafety = true;
    r.priceListItemId = QStringLiteral("seed_001");
    // One line with all seven keys and one with only a count, so the stored text shows that unset
    // fields are left out within the same list.
    r.measureLines = {fullLine(), line(1)};
    r.lineNote = QStringLiteral("own");
    r.calcDensity = 2400;
    r.fromListing = true;
    return r;
}

// Only the two columns without a default.
sql::Row minimalMap()
{
    return {{QStringLiteral("row_id"), QStringLiteral("r1")},
            {QStringLiteral("project_id"), QStringLiteral("p1")}};
}

// Reading takes two steps. fromMap checks that the columns have the right kind of value and throws
// if not; toRow then turns texts such as the formula name into enum values and is lenient about
// unknown ones.
ComputationRow readRow(const sql::Row& map)
{
    return ComputationRowRecord::fromMap(map).toRow();
}

QString exact(double v)
{
    // Gives 2.0 as "2", which is the form the table of stored texts expects for the multiplier.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// The tests follow the data outwards: first the JSON text of the lines, then the column map of a
// row, and last a real database file. Strictness differs by level: odd texts fall back to a
// default, while a value of the wrong SQL kind raises an AppException.
class TestRowsRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- measure-line JSON ----------------------------------------------------

    void encode_data()
    {
        QTest::addColumn<QList<MeasureLine>>("lines");
        QTest::addColumn<QString>("expected");

        MeasureLine blankLabel = line(2);
        blankLabel.label = QStringLiteral("  ");
        MeasureLine paddedLabel = line(2);
        paddedLabel.label = QStringLiteral(" A ");
        // A line with volume set is not the same as a line with no formula: the first keeps volume
        // whatever the row uses, the second follows the row. Leaving out volume as a default would
        // lose that difference.
        MeasureLine volumeSet;
        volumeSet.calcMode = CalcMode::volume;
        MeasureLine unicode;
        unicode.label = QStringLiteral(u"Façade d’entrée\n2ᵉ");

        // An empty list becomes an empty text and not "[]". The parser accepts both and returns no
        // lines.
        QTest::newRow("no lines") << QList<MeasureLine>() << QString();
        QTest::newRow("count 2, blank label") << QList<MeasureLine>{blankLabel} << R"([{"n":2.0}])";
        QTest::newRow("label kept untrimmed") << QList<MeasureLine>{paddedLabel} << R"([{"n":2.0,"t":" A "}])";
        // A line with nothing set still takes its place in the array as {}, so the number of lines
        // survives a round trip.
        QTest::newRow("nothing set") << QList<MeasureLine>{MeasureLine()} << "[{}]";
        QTest::newRow("every field, in order")
            << QList<MeasureLine>{fullLine()}
            << kFullLineJson.arg(QString());
        QTest::newRow("explicit volume is written") << QList<MeasureLine>{volumeSet} << R"([{"f":"volume"}])";
        // A height of 0 is present and is written as 0.0, while the absent fields have no key.
        // Whole numbers are written with a decimal point.
        QTest::newRow("two lines") << QList<MeasureLine>{line(-1, 0.1), line({}, {}, {}, 0)}
                                   << R"([{"n":-1.0,"a":0.1},{"c":0.0}])";
        QTest::newRow("non-ASCII as it stands") << QList<MeasureLine>{unicode}
                                                << QStringLiteral(u"[{\"t\":\"Façade d’entrée\\n2ᵉ\"}]");
    }
    void encode()
    {
        QFETCH(QList<MeasureLine>, lines);
        QFETCH(QString, expected);
        QCOMPARE(encodeMeasureLines(lines), expected);
        // Whatever we write reads back as the same lines.
        const QList<MeasureLine> back = parseMeasureLinesJson(encodeMeasureLines(lines));
        // Checked before the loop, since back.at(i) would be out of range if the parser had
        // returned fewer lines.
        QCOMPARE(back.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The comparison uses an adjusted copy because a label of blanks is the one thing the
            // encoder drops. The other fields have to come back unchanged.
            MeasureLine stored = lines.at(i);
            if (!stored.hasLabel())
                stored.label.clear(); // a blank label is not written
            QVERIFY(back.at(i) == stored);
        }
    }

    // The parser does not throw on these texts: whatever it cannot accept gives an empty list.
    // Tolerance ends at the type of a known key, where one bad value discards the complete list.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<MeasureLine>>("expected");

        MeasureLine sortedKeys = line(2, 2.5);
        sortedKeys.calcMode = CalcMode::volume;
        sortedKeys.label = QStringLiteral("x");
        MeasureLine byName;
        byName.calcMode = CalcMode::wallArea;
        MeasureLine unknownFormula;
        unknownFormula.calcMode = CalcMode::volume;
        const QList<MeasureLine> noLines;

        QTest::newRow("empty") << "" << noLines;
        QTest::newRow("blank") << " \n " << noLines;
        QTest::newRow("not JSON") << "n=2" << noLines;
        QTest::newRow("array of numbers") << "[1,2]" << noLines;
        QTest::newRow("object") << R"({"n":2})" << noLines;
        QTest::newRow("empty array") << "[]" << noLines;
        QTest::newRow("integer read as real") << R"([{"n":2}])" << QList<MeasureLine>{line(2)};
        QTest::newRow("keys in any order") << R"([{"a":2.5,"f":"volume","n":2,"t":"x"}])"
                                           << QList<MeasureLine>{sortedKeys};
        // The encoder writes "wall_area", but the enum's own name "wallArea" is understood as
        // well.
        QTest::newRow("formula by value name") << R"([{"f":"wallArea"}])" << QList<MeasureLine>{byName};
        // An unknown formula name becomes an explicit volume and is not treated as absent. Such a
        // line therefore measures by volume even in a row that uses another formula.
        QTest::newRow("unknown formula is volume") << R"([{"f":"Volume"}])" << QList<MeasureLine>{unknownFormula};
        // null is read like a missing key, for numbers and for the label, and does not fail the
        // list as a value of the wrong type does.
        QTest::newRow("null is absent") << R"([{"n":null,"t":null,"a":1}])" << QList<MeasureLine>{line({}, 1)};
        QTest::newRow("other keys ignored") << R"([{"n":1,"zz":[1]}])" << QList<MeasureLine>{line(1)};
        // The first element is fine, yet no line is returned. Keeping only the readable lines
        // would give a quantity that looks plausible but is too small; an empty list is the agreed
        // result.
        QTest::newRow("text number fails all") << R"([{"n":1},{"n":"2"}])" << noLines;
        QTest::newRow("number label fails all") << R"([{"t":5}])" << noLines;
        QTest::newRow("number formula fails all") << R"([{"f":1}])" << noLines;
        QTest::newRow("bool density fails all") << R"([{"r":true}])" << noLines;
        QTest::newRow("non-object element fails all") << R"([{"n":1},"x"])" << noLines;
        QTest::newRow("truncated") << R"([{"n":1})" << noLines;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QList<MeasureLine>, expected);
        const QList<MeasureLine> lines = parseMeasureLinesJson(text);
        // The failing cases expect an empty list, so for them this comparison is the complete
        // check and the loop below does not run.
        QCOMPARE(lines.size(), expected.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QVERIFY2(lines.at(i) == expected.at(i), qPrintable(QStringLiteral("line %1").arg(i)));
    }

    // ---- row form -----------------------------------------------------------

    void toMapWritesEveryColumn()
    {
        // The full row is chosen so that the stored form of flags, enums, the date and the lines
        // can be read off directly: flags become 1, enums become short texts, and the date becomes
        // ISO text with milliseconds.
        const sql::Row map = ComputationRowRecord::fromRow(fullRow()).toMap();
        const QStringList& names = ComputationRowRecord::columnNames();
        QCOMPARE(names.size(), 36);
        QCOMPARE(names.first(), QStringLiteral("row_id"));
        QCOMPARE(names.last(), QStringLiteral("from_listing"));
        // columnNames() has an order of its own, from row_id to from_listing, while the map
        // returns its keys sorted. The copy is sorted so that the two can be compared; it also
        // proves that no column is missing or extra.
        QStringList sortedNames = names;
        sortedNames.sort();
        QCOMPARE(map.keys(), sortedNames);
        // The row form leaves the deletion columns out, so an insert lets the table fill them with
        // its defaults, 0 and NULL.
        QVERIFY(!map.contains(QStringLiteral("is_deleted")));
        QVERIFY(!map.contains(QStringLiteral("deleted_at")));

        const std::pair<const char*, Value> expected[] = {
            {"row_id", QStringLiteral("0b0c8a1e-4f4e-4a43-9a52-1d0f5e8e6a11")},
            {"order_number", 7},
            {"category", "new_construction"},
            {"custom_note", "note"},
            {"multiplier", 2.0},
            {"category_locked", 1},
            {"row_unit_type", "m3"},
            {"calc_mode", "wall_area"},
            {"is_accounting", 1},
            {"measurement_date", "2026-03-01T14:05:09.123"},
            {"sal_id", 3},
            {"is_extra", 1},
            {"rental_type", "cold"},
            {"is_safety", 1},
            {"price_list_item_id", "seed_001"},
            {"measure_lines", kFullLineJson.arg(QStringLiteral(",{\"n\":1.0}"))},
            {"calc_density", 2400.0},
            {"from_listing", 1},
        };
        for (const auto& [column, value] : expected)
            QVERIFY2(map.value(QLatin1String(column)) == value,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(column),
                                                             map.value(QLatin1String(column)).debugText())));

        // quantity and total are computed: own 2*2*(1.5+2.5)*3.5 = 56, lines
        // 2*2*(1.5+3)*0.25 = 4.5 and 1*2*0 = 0 (manual quantity ignored).
        QCOMPARE(map.value("quantity"), Value(60.5));
        // With a unit price of 12.5 the total is 756.25. It is built on the computed quantity, so
        // the manual quantity of 9 does not show in it either.
        QCOMPARE(map.value("total"), Value(60.5 * 12.5));
    }

    void absentValuesAreNull()
    {
        ComputationRow bare;
        bare.id = QStringLiteral("r1");
        bare.projectId = QStringLiteral("p1");
        const sql::Row map = ComputationRowRecord::fromRow(bare).toMap();
        // Absent optionals are written as NULL and not as 0. For a dimension that matters: a
        // length of 0 is present, and a present length ends the neutrality of a row that has
        // measure lines.
        for (const char* column : {"custom_note", "length", "width", "height", "manual_quantity",
                                   "measurement_date", "sal_id", "price_list_item_id", "calc_density"})
            QVERIFY2(map.value(QLatin1String(column)).isNull(), column);
        // Flags are written as 0 when off, never as NULL, although the reader would take NULL as
        // off too.
        for (const char* column : {"category_locked", "is_accounting", "is_extra", "is_safety", "from_listing"})
            QVERIFY2(map.value(QLatin1String(column)) == Value(0), column);
        // No lines are stored as an empty text, the same result that encodeMeasureLines gives for
        // an empty list.
        QCOMPARE(map.value("measure_lines"), Value(QString()));
        // Under volume a row without dimensions measures its multiplier, which is 1 by default.
        QCOMPARE(map.value("quantity"), Value(1.0));
    }

    void roundTripsThroughTheMap_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("every field set") << true;
        QTest::newRow("every optional absent") << false;
    }
    void roundTripsThroughTheMap()
    {
        QFETCH(bool, full);
        ComputationRow row;
        if (full) {
            row = fullRow();
        } else {
            row.id = QStringLiteral("r1");
            row.projectId = QStringLiteral("p1");
            // The full row covers new construction; this one makes renovation pass through its
            // stored text as well.
            row.category = CategoryType::renovation;
        }
        const ComputationRowRecord record = ComputationRowRecord::fromRow(row);
        // Checks the map on its own: record to map and back. The next check covers the other half,
        // record to row, so a failure tells which conversion loses something.
        QVERIFY(ComputationRowRecord::fromMap(record.toMap()) == record);
        QVERIFY(record.toRow() == row);
    }

    // The result is compared as text, so that flags, enums, numbers, dates and line counts can
    // share one table. A null in the second column stands for a column missing from the map.
    void readsStoredTexts_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<Value>("stored");
        QTest::addColumn<QString>("read");

        QTest::newRow("flag 1") << "category_locked" << Value(1) << "true";
        // Only the integer 1 switches a flag on. Another non-zero number such as 2 reads as off,
        // unlike in C++.
        QTest::newRow("flag 2") << "category_locked" << Value(2) << "false";
        QTest::newRow("flag 0") << "is_safety" << Value(0) << "false";
        QTest::newRow("flag null") << "from_listing" << Value() << "false";
        // Categories are matched without regard to case, but formulas are not: WALL_AREA below
        // ends up as volume. Texts that match nothing get a default: renovation, volume, m2 or
        // none, depending on the column.
        QTest::newRow("DEMOLITION") << "category" << Value("DEMOLITION") << "CategoryType.demolition";
        QTest::newRow("custom_note") << "category" << Value("custom_note") << "CategoryType.renovation";
        QTest::newRow("empty category") << "category" << Value("") << "CategoryType.renovation";
        QTest::newRow("category missing") << "category" << Value() << "CategoryType.renovation";
        QTest::newRow("new_construction") << "category" << Value("new_construction") << "CategoryType.newConstruction";
        QTest::newRow("Volume by fallback") << "calc_mode" << Value("Volume") << "CalcMode.volume";
        QTest::newRow("cylinder") << "calc_mode" << Value("cylinder") << "CalcMode.cylinder";
        QTest::newRow("WALL_AREA") << "calc_mode" << Value("WALL_AREA") << "CalcMode.volume";
        QTest::newRow("wallArea") << "calc_mode" << Value("wallArea") << "CalcMode.wallArea";
        QTest::newRow("M3") << "row_unit_type" << Value("M3") << "UnitType.m3";
        QTest::newRow("m³") << "row_unit_type" << Value(QStringLiteral(u"m³")) << "UnitType.m3";
        QTest::newRow("pièce") << "row_unit_type" << Value(QStringLiteral(u"pièce")) << "UnitType.m2";
        QTest::newRow("HOT") << "rental_type" << Value("HOT") << "RentalType.hot";
        QTest::newRow("rental unknown") << "rental_type" << Value("warm") << "RentalType.none";
        // A real in this column is cut towards zero and not rounded: 3.9 gives 3 and -2.5 gives
        // -2.
        QTest::newRow("order real cut") << "order_number" << Value(3.9) << "3";
        QTest::newRow("order negative real cut") << "order_number" << Value(-2.5) << "-2";
        QTest::newRow("multiplier integer") << "multiplier" << Value(2) << "2";
        QTest::newRow("multiplier missing") << "multiplier" << Value() << "1";
        QTest::newRow("date and time") << "measurement_date" << Value("2026-03-01T14:05:09.123") << "2026-03-01T14:05:09.123";
        // Digits beyond milliseconds are dropped, so a text with microseconds is not written back
        // in full.
        QTest::newRow("microseconds") << "measurement_date" << Value("2026-03-01T14:05:09.123456") << "2026-03-01T14:05:09.123";
        QTest::newRow("date only") << "measurement_date" << Value("2026-03-01") << "2026-03-01T00:00:00.000";
        // A date that is not in ISO form reads as absent instead of raising an error. The same
        // goes for blanks around an otherwise valid date, because the text is not trimmed.
        QTest::newRow("day-first date") << "measurement_date" << Value("01/03/2026") << "none";
        QTest::newRow("empty date") << "measurement_date" << Value("") << "none";
        QTest::newRow("date between blanks") << "measurement_date" << Value(" 2026-03-01T14:05:09.123 ") << "none";
        QTest::newRow("bad JSON lines") << "measure_lines" << Value("[1,2]") << "0 lines";
        QTest::newRow("object lines") << "measure_lines" << Value(R"({"n":2})") << "0 lines";
        QTest::newRow("two lines") << "measure_lines" << Value(R"([{"n":2},{"a":1}])") << "2 lines";
    }
    void readsStoredTexts()
    {
        QFETCH(QString, column);
        QFETCH(Value, stored);
        QFETCH(QString, read);
        sql::Row map = minimalMap();
        // minimalMap() has none of the tested columns, so skipping the insert is what makes the
        // column missing.
        if (!stored.isNull())
            map.insert(column, stored);
        const ComputationRow row = readRow(map);

        // Stays empty when the column has no branch below, and the comparison then fails. A new
        // column in the table above therefore needs a branch here.
        QString actual;
        if (column == "category_locked")
            actual = row.categoryLocked ? "true" : "false";
        else if (column == "is_safety")
            actual = row.isSafety ? "true" : "false";
        else if (column == "from_listing")
            actual = row.fromListing ? "true" : "false";
        else if (column == "category")
            actual = textForm(row.category);
        else if (column == "calc_mode")
            actual = textForm(row.calcMode);
        else if (column == "row_unit_type")
            actual = textForm(row.rowUnitType);
        else if (column == "rental_type")
            actual = textForm(row.rentalType);
        else if (column == "order_number")
            actual = QString::number(row.orderNumber);
        else if (column == "multiplier")
            actual = exact(row.multiplier);
        else if (column == "measurement_date")
            actual = row.measurementDate ? row.measurementDate->toString("yyyy-MM-ddTHH:mm:ss.zzz") : "none";
        else if (column == "measure_lines")
            actual = QStringLiteral("%1 lines").arg(row.measureLines.size());
        QCOMPARE(actual, read);
    }

    void salIdWithUnreadableDate()
    {
        // The two fields are read independently: losing the date to a bad text must not take the
        // number with it.
        sql::Row map = minimalMap();
        map.insert("sal_id", 3);
        map.insert("measurement_date", "01/03/2026");
        const ComputationRow row = readRow(map);
        QCOMPARE(row.salId, std::optional<qint64>(3));
        QVERIFY(!row.measurementDate);
    }

    void defaultsOfAMinimalRow()
    {
        const ComputationRowRecord record = ComputationRowRecord::fromMap(minimalMap());
        // The record keeps the raw default text. toRow does not know "custom_note" as a category
        // of its own and gives renovation, which is why the expected row sets that category.
        QCOMPARE(record.category, QStringLiteral("custom_note"));
        QCOMPARE(record.rowUnitType, QStringLiteral("m2"));
        QCOMPARE(record.calcMode, QStringLiteral("volume"));
        QCOMPARE(record.rentalType, QStringLiteral("none"));
        QCOMPARE(record.multiplier, 1.0);

        ComputationRow expected;
        expected.id = QStringLiteral("r1");
        expected.projectId = QStringLiteral("p1");
        expected.category = CategoryType::renovation;
        QVERIFY(record.toRow() == expected);
    }

    // The stored quantity and total are never read; writing again replaces
    // them with the computed values.
    void storedQuantityAndTotalAreRecomputed()
    {
        // The 999s are present only to be ignored. With no lines the manual 2.5 is the quantity,
        // and the total is 2.5 * 4 = 10. The price is given as an integer, which a real column
        // accepts.
        sql::Row map = minimalMap();
        map.insert("quantity", 999.0);
        map.insert("total", 999.0);
        map.insert("manual_quantity", 2.5);
        map.insert("unit_price", 4);
        const sql::Row written = ComputationRowRecord::fromRow(readRow(map)).toMap();
        QCOMPARE(written.value("quantity"), Value(2.5));
        QCOMPARE(written.value("total"), Value(10.0));
    }

    // Numbers are not converted from text, nor text from numbers. Integers are the stricter case:
    // sal_id refuses 3.0, while order_number would cut a real to a whole number.
    void wrongKindFails_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<Value>("stored");
        QTest::newRow("row_id missing") << "row_id" << Value();
        QTest::newRow("row_id integer") << "row_id" << Value(5);
        QTest::newRow("project_id blob") << "project_id" << Value(QByteArray("p1"));
        QTest::newRow("text in a real") << "multiplier" << Value("1");
        QTest::newRow("text in an optional real") << "length" << Value("2,5");
        // 1.0 equals 1 as a number, but a flag has to be stored as an integer, so the real is
        // refused instead of being read as on or off.
        QTest::newRow("real in a flag") << "category_locked" << Value(1.0);
        QTest::newRow("text in a flag") << "is_safety" << Value("1");
        QTest::newRow("real in sal_id") << "sal_id" << Value(3.0);
        QTest::newRow("integer in a text") << "description" << Value(12);
        QTest::newRow("integer in an optional text") << "custom_note" << Value(12);
        QTest::newRow("text in order_number") << "order_number" << Value("3");
        QTest::newRow("real in a text enum") << "calc_mode" << Value(1.5);
    }
    void wrongKindFails()
    {
        QFETCH(QString, column);
        QFETCH(Value, stored);
        sql::Row map = minimalMap();
        // Unlike the columns in readsStoredTexts, row_id is part of the minimal map, so it has to
        // be taken out to test a missing one. There is no default for it.
        if (stored.isNull())
            map.remove(column);
        else
            map.insert(column, stored);
        // The exception has to come from fromMap itself; toRow is not called, so a check moved
        // there would fail this test.
        QVERIFY_THROWS_EXCEPTION(AppException, ComputationRowRecord::fromMap(map));
    }

    // The kinds the row form writes are the ones the table gives back.
    void roundTripsThroughTheTable_data() { roundTripsThroughTheMap_data(); }
    void roundTripsThroughTheTable()
    {
        QFETCH(bool, full);
        // The order of these declarations matters. Locals are destroyed in reverse, so the
        // database goes first, while the clock and the directory it was given still exist.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        FakeClock clock;
        AppDatabase app([&] { return dir.filePath("pavanel.db"); }, clock);
        sql::Database& db = app.database();

        ComputationRow row;
        if (full) {
            row = fullRow();
        } else {
            row.id = QStringLiteral("r1");
            row.projectId = QStringLiteral("p1");
        }
        db.insert("computation_rows", ComputationRowRecord::fromRow(row).toMap());

        // SELECT * also returns is_deleted and deleted_at, which are not in columnNames(). fromMap
        // has to accept such extra columns, since the last check reads this very row.
        const auto stored = db.query("SELECT * FROM computation_rows WHERE row_id = ?", {row.id});
        // Has to come before the calls to front(), which are undefined on an empty result.
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(stored.front().value("is_deleted"), Value(0));
        QVERIFY(stored.front().value("deleted_at").isNull());
        // For the full row this is 56 + 4.5 = 60.5, and for the bare one it is 1. The column holds
        // what computeRowQuantity gave at the time of writing and changes only when the row is
        // written again.
        QCOMPARE(stored.front().value("quantity"), Value(computeRowQuantity(row)));
        QVERIFY(readRow(stored.front()) == row);
    }

    // A row inserted by another program with only the required columns reads
    // with the table's defaults.
    void readsTableDefaults()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        FakeClock clock;
        AppDatabase app([&] { return dir.filePath("pavanel.db"); }, clock);
        sql::Database& db = app.database();
        // Columns left out of the INSERT get the defaults of the table schema, whereas
        // minimalMap() leaves them out of the map and gets those of the record.
        db.exec("INSERT INTO computation_rows (row_id, project_id) VALUES (?, ?)", {"r1", "p1"});
        const ComputationRow row = readRow(db.query("SELECT * FROM computation_rows").front());

        // The same row that defaultsOfAMinimalRow expects. A default changed only in the schema or
        // only in the record, with a different meaning when read, would make one of the two tests
        // fail.
        ComputationRow expected;
        expected.id = QStringLiteral("r1");
        expected.projectId = QStringLiteral("p1");
        expected.category = CategoryType::renovation;
        QVERIFY(row == expected);
    }
};

// A core application is enough here, as the tests touch only files and values. The .moc include
// supplies the meta-object code for the class defined in this source file.
QTEST_GUILESS_MAIN(TestRowsRecord)
#include "tst_rows_record.moc"
