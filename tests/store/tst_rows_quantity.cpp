// Quantities of measure lines and rows, and the copies that change them.

#include "store/rows/computation_row.h"

#include <QtTest>

#include <cmath>

using namespace qd;

// addColumn and QFETCH carry these values through Qt's meta-type system, so the types have to be
// known to it. The macro specialises a template of Qt's own, which is why it stands at global
// scope with qualified names rather than inside the namespace below.
Q_DECLARE_METATYPE(qd::CalcMode)
Q_DECLARE_METATYPE(qd::MeasureLine)
Q_DECLARE_METATYPE(qd::ComputationRow)

namespace {

// Short names for the formulas, so that a table row fits on one line. Inside the test class a
// local variable or a slot with the same name would hide them.
constexpr auto volume = CalcMode::volume;
constexpr auto area = CalcMode::area;
constexpr auto perimeter = CalcMode::perimeter;
constexpr auto wallArea = CalcMode::wallArea;
constexpr auto triangle = CalcMode::triangle;
constexpr auto circular = CalcMode::circular;
constexpr auto cylinder = CalcMode::cylinder;
constexpr auto weight = CalcMode::weight;
constexpr auto count = CalcMode::count;

// Absent in a data table is an invalid QVariant.
const QVariant none;

// Keeps apart the two cases the formulas must tell apart: none becomes nullopt, while QVariant(0)
// becomes a present 0.0. The whole numbers in the tables, such as QVariant(3), are converted to
// double here.
std::optional<double> opt(const QVariant& v)
{
    return v.isValid() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// The shortest text that identifies the double, so comparisons are exact
// (QCOMPARE on doubles is fuzzy) and a failure shows both values.
QString exact(double v)
{
    // With the shortest round-trip form, 0.018 and 0.018000000000000002 give different texts, so a
    // change in the order of multiplication shows up as a failure.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// The arguments follow the formula order: count, length, width, height. Label, formula and density
// stay unset, so a line built here takes its formula and density from the row or from the
// arguments of quantity().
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

// Multiplier and dimensions keep their defaults, which makes the row neutral: under volume it
// measures 1 on its own, but adds nothing once it has measure lines.
ComputationRow row(CalcMode mode = volume)
{
    ComputationRow r;
    r.id = QStringLiteral("r1");
    r.projectId = QStringLiteral("p1");
    r.calcMode = mode;
    return r;
}

// A row with every field set to something other than its default.
ComputationRow fullRow()
{
    // The copy tests compare whole rows with ==. A field left at its default here could be dropped
    // by a copy without the comparison noticing, so a field added to ComputationRow needs a
    // distinct value here too.
    ComputationRow r;
    r.id = QStringLiteral("row-1");
    r.projectId = QStringLiteral("proj-1");
    r.orderNumber = 7;
    r.description = QStringLiteral("Béton");
    r.category = CategoryType::demolition;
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
    r.rentalType = RentalType::hot;
    r.isSafety = true;
    r.priceListItemId = QStringLiteral("seed_001");
    // One line is enough to make clearing the list visible: withDimensions({}, ...) and an
    // explicit empty list in copyWith both have to remove it.
    r.measureLines = {line(2, 1)};
    r.lineNote = QStringLiteral("own");
    r.calcDensity = 7850;
    r.fromListing = true;
    return r;
}

} // namespace

// Qt Test calls a slot once for each row that the slot with the same name plus _data has added.
// The tests go from the bare formula, through one line and a whole row, to the printed lines and
// the copies, so the first failure usually points at the lowest level that broke.
class TestRowsQuantity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The count is a plain double because the formula function takes a number that is already
    // resolved; an absent count is dealt with a level higher, in MeasureLine::quantity. The other
    // inputs are QVariant so that absent and zero can both be listed.
    void applyCalcMode_data()
    {
        QTest::addColumn<CalcMode>("mode");
        QTest::addColumn<double>("n");
        QTest::addColumn<QVariant>("L");
        QTest::addColumn<QVariant>("l");
        QTest::addColumn<QVariant>("H");
        QTest::addColumn<QVariant>("density");
        QTest::addColumn<double>("expected");

        // Counts: 0 counts as 1, negatives subtract.
        QTest::newRow("area n=0 counts as 1") << area << 0.0 << QVariant(2) << QVariant(3) << none << none << 6.0;
        QTest::newRow("area n=-1 subtracts") << area << -1.0 << QVariant(2) << QVariant(3) << none << none << -6.0;
        QTest::newRow("count n=0") << count << 0.0 << none << none << none << none << 1.0;
        QTest::newRow("count n=-2") << count << -2.0 << none << none << none << none << -2.0;

        // Products: absent or zero dimensions are neutral, negatives kept.
        QTest::newRow("volume all absent") << volume << 4.0 << none << none << none << none << 4.0;
        // Length and height are 0 and are skipped like absent ones, so the product is 2 * 3 = 6
        // and not 0.
        QTest::newRow("volume zeros neutral") << volume << 2.0 << QVariant(0) << QVariant(3) << QVariant(0) << none << 6.0;
        QTest::newRow("volume negative L") << volume << 1.0 << QVariant(-2) << QVariant(3) << QVariant(4) << none << -24.0;
        // Fixes the order ((n * L) * l) * H. The trailing 2 in the expected value is rounding that
        // belongs to this order; regrouping the factors may change the last digit and fail the
        // exact comparison.
        QTest::newRow("volume left to right")
            << volume << 0.1 << QVariant(0.2) << QVariant(0.3) << QVariant(3) << none << 0.018000000000000002;
        QTest::newRow("area ignores H") << area << 1.0 << QVariant(2) << QVariant(3) << QVariant(5) << none << 6.0;
        QTest::newRow("triangle") << triangle << 1.0 << QVariant(3) << QVariant(4) << QVariant(9) << none << 6.0;
        // The halving applies even when no dimension is given: 1 / 2 = 0.5. This is why a bare
        // triangle row measures 0.5 while a bare area row measures 1.
        QTest::newRow("triangle nothing") << triangle << 1.0 << none << none << none << none << 0.5;
        QTest::newRow("triangle left to right")
            << triangle << 0.1 << QVariant(0.7) << QVariant(0.3) << none << none << 0.010499999999999999;

        // Sums: an absent or zero side contributes nothing.
        QTest::newRow("perimeter only n") << perimeter << 4.0 << none << none << none << none << 0.0;
        // The sides are added before doubling, so a missing one counts as 0 and not as a neutral
        // 1: 3 * 2 * (5 + 0) = 30. With no side at all the result is 0, whatever the count.
        QTest::newRow("perimeter L=5 no l") << perimeter << 3.0 << QVariant(5) << none << none << none << 30.0;
        QTest::newRow("perimeter L+l") << perimeter << 1.0 << QVariant(2) << QVariant(3) << QVariant(7) << none << 10.0;
        QTest::newRow("perimeter negative side") << perimeter << 1.0 << QVariant(5) << QVariant(-2) << none << none << 6.0;
        // The two kinds of absence meet in this formula: the sides are summed, where 0 adds
        // nothing, but the height is a factor, where absent is neutral. So 2 * 2 * (5 + 0) = 20.
        QTest::newRow("wallArea L=5 l=0 H absent") << wallArea << 2.0 << QVariant(5) << QVariant(0) << none << none << 20.0;
        QTest::newRow("wallArea with H") << wallArea << 1.0 << QVariant(2) << QVariant(3) << QVariant(2.5) << none << 25.0;
        QTest::newRow("wallArea nothing") << wallArea << 1.0 << none << none << QVariant(3) << none << 0.0;
        QTest::newRow("wallArea left to right")
            << wallArea << 0.7 << QVariant(0.1) << QVariant(0.2) << QVariant(3) << none << 1.2600000000000002;

        // Circle forms: no radius, no quantity; H only for the cylinder.
        QTest::newRow("circular no L") << circular << 5.0 << none << QVariant(3) << QVariant(4) << none << 0.0;
        QTest::newRow("circular L=0") << circular << 1.0 << QVariant(0) << none << none << none << 0.0;
        // L is the radius: 2 * pi * 0.5 * 0.5 = 1.5707963267948966. The height of 9 plays no part;
        // only the cylinder multiplies by it, and treats an absent one as neutral.
        QTest::newRow("circular L=0.5 n=2") << circular << 2.0 << QVariant(0.5) << none << QVariant(9) << none << 1.5707963267948966;
        QTest::newRow("circular ignores l") << circular << 1.0 << QVariant(1) << QVariant(7) << none << none << M_PI;
        QTest::newRow("cylinder") << cylinder << 1.0 << QVariant(0.3) << none << QVariant(2.5) << none << 0.7068583470577035;
        QTest::newRow("cylinder H absent") << cylinder << 1.0 << QVariant(1) << none << none << none << M_PI;
        QTest::newRow("cylinder no L") << cylinder << 1.0 << none << none << QVariant(3) << none << 0.0;

        // Weight: density only when above 0.
        QTest::newRow("weight density") << weight << 3.0 << QVariant(0.1) << QVariant(0.7) << QVariant(0.2) << QVariant(7850) << 329.7000000000001;
        QTest::newRow("weight density 0") << weight << 1.0 << QVariant(2) << QVariant(3) << QVariant(4) << QVariant(0) << 24.0;
        // Unlike a negative dimension, which is kept and turns the result negative, a negative
        // density is ignored: the result stays 2 * 3 * 4 = 24.
        QTest::newRow("weight density negative") << weight << 1.0 << QVariant(2) << QVariant(3) << QVariant(4) << QVariant(-5) << 24.0;
        QTest::newRow("weight no density") << weight << 1.0 << QVariant(2) << QVariant(3) << QVariant(4) << none << 24.0;
        QTest::newRow("volume ignores density") << volume << 1.0 << QVariant(2) << none << none << QVariant(100) << 2.0;

        // Count ignores everything but n.
        QTest::newRow("count ignores dims") << count << 3.0 << QVariant(2) << QVariant(5) << QVariant(7) << QVariant(9) << 3.0;
    }
    void applyCalcMode()
    {
        QFETCH(CalcMode, mode);
        QFETCH(double, n);
        QFETCH(QVariant, L);
        QFETCH(QVariant, l);
        QFETCH(QVariant, H);
        QFETCH(QVariant, density);
        QFETCH(double, expected);
        // The qualifier is needed: inside the class the plain name finds this test slot and hides
        // the function under test.
        QCOMPARE(exact(qd::applyCalcMode(mode, n, opt(L), opt(l), opt(H), opt(density))), exact(expected));
    }

    // Three rules are layered here: a line without any number measures 0, a missing or zero count
    // then becomes 1, and the line's own formula and density go before those of the row.
    void lineQuantity_data()
    {
        QTest::addColumn<MeasureLine>("line");
        QTest::addColumn<CalcMode>("rowMode");
        QTest::addColumn<QVariant>("rowDensity");
        QTest::addColumn<double>("expected");

        MeasureLine labelOnly;
        labelOnly.label = QStringLiteral("Mur nord");
        MeasureLine formulaOnly;
        formulaOnly.calcMode = CalcMode::count;
        MeasureLine densityOnly;
        densityOnly.density = 2;
        MeasureLine ownMode = line(2, 3, 4);
        ownMode.calcMode = CalcMode::area;
        MeasureLine ownDensity = line(1, 2, 1, 1);
        ownDensity.density = 10;

        // Under count an absent n would give 1. The expected 0 shows that a line needs a count or
        // a dimension before the formula is applied at all, so headings among the lines do not add
        // to the quantity.
        QTest::newRow("only a label") << labelOnly << count << none << 0.0;
        QTest::newRow("only a formula") << formulaOnly << count << none << 0.0;
        QTest::newRow("only a density") << densityOnly << weight << none << 0.0;
        QTest::newRow("only n under volume") << line(4) << volume << none << 4.0;
        QTest::newRow("only n under perimeter") << line(4) << perimeter << none << 0.0;
        QTest::newRow("only n under count") << line(4) << count << none << 4.0;
        QTest::newRow("absent n counts as 1") << line({}, 2, 3) << area << none << 6.0;
        QTest::newRow("n=0 counts as 1") << line(0, 2, 3) << area << none << 6.0;
        QTest::newRow("negative n subtracts") << line(-1, 2, 3) << area << none << -6.0;
        QTest::newRow("row formula applies") << line(1, 2, 3, 4) << volume << none << 24.0;
        QTest::newRow("own formula wins") << ownMode << volume << none << 24.0;
        QTest::newRow("row density applies") << line(1, 2, 1, 1) << weight << QVariant(5) << 10.0;
        // The line's density replaces the row's and is not multiplied with it: 1 * 2 * 1 * 1 * 10
        // = 20, where the row's 5 would give 10.
        QTest::newRow("own density wins") << ownDensity << weight << QVariant(5) << 20.0;
        // A dimension of 0 is present, so the formula does run, but a circle with radius 0
        // measures 0.
        QTest::newRow("zero dims present") << line({}, 0) << circular << none << 0.0;
    }
    void lineQuantity()
    {
        QFETCH(MeasureLine, line);
        QFETCH(CalcMode, rowMode);
        QFETCH(QVariant, rowDensity);
        QFETCH(double, expected);
        QCOMPARE(exact(line.quantity(rowMode, opt(rowDensity))), exact(expected));
    }

    // hasAnyValue decides what is worth showing, not what measures something. A label with visible
    // text is a value although it measures 0; a formula or a density alone is not, since they only
    // say how to measure.
    void lineValues_data()
    {
        QTest::addColumn<MeasureLine>("line");
        QTest::addColumn<bool>("anyValue");
        QTest::addColumn<bool>("hasLabel");
        MeasureLine blanks;
        blanks.label = QStringLiteral("  \t");
        MeasureLine labelled;
        labelled.label = QStringLiteral(" A ");
        MeasureLine formulaAndDensity;
        formulaAndDensity.calcMode = CalcMode::weight;
        formulaAndDensity.density = 7850;
        QTest::newRow("empty") << MeasureLine() << false << false;
        QTest::newRow("blank label") << blanks << false << false;
        QTest::newRow("label") << labelled << true << true;
        QTest::newRow("formula and density") << formulaAndDensity << false << false;
        QTest::newRow("count 0 is a value") << line(0) << true << false;
        QTest::newRow("height only") << line({}, {}, {}, 2) << true << false;
    }
    void lineValues()
    {
        QFETCH(MeasureLine, line);
        QFETCH(bool, anyValue);
        QFETCH(bool, hasLabel);
        QCOMPARE(line.hasAnyValue(), anyValue);
        QCOMPARE(line.hasLabel(), hasLabel);
    }

    void rowQuantity_data()
    {
        QTest::addColumn<ComputationRow>("row");
        QTest::addColumn<double>("expected");

        // A bare row (no lines, no dimensions, multiplier 1) under each formula.
        const std::pair<CalcMode, double> bare[] = {
            {volume, 1}, {area, 1}, {weight, 1}, {count, 1}, {triangle, 0.5},
            {perimeter, 0}, {wallArea, 0}, {circular, 0}, {cylinder, 0}};
        // A bare row still has its multiplier of 1. Product formulas therefore give 1 (0.5 for the
        // triangle), while those built on a sum of sides or a radius give 0.
        for (const auto& [mode, q] : bare)
            QTest::addRow("bare %s", qPrintable(storedKey(mode))) << row(mode) << q;

        ComputationRow r = row(volume);
        r.length = 2;
        r.width = 3;
        r.height = 4;
        QTest::newRow("own dims") << r << 24.0;

        // The same row is edited step by step below. Streaming it into the table stores a copy, so
        // later changes do not reach the cases already added.
        r.manualQuantity = 5;
        QTest::newRow("manual wins without lines") << r << 5.0;
        r.manualQuantity = 0;
        // Only a manual quantity above 0 replaces the measurement. At 0 or -3 the row falls back
        // to 1 * 2 * 3 * 4 = 24.
        QTest::newRow("manual 0 uses own") << r << 24.0;
        r.manualQuantity = -3;
        QTest::newRow("manual negative uses own") << r << 24.0;

        // As soon as there are measure lines the manual 100 is out of play, and the row's own
        // dimensions count as one more measurement: 24 + 1 = 25.
        r.manualQuantity = 100;
        r.measureLines = {line(1, 1, 1, 1)};
        QTest::newRow("lines ignore manual, add own") << r << 25.0;

        // With multiplier 1 and no dimensions the row has no measurement of its own to add, so the
        // result is 3 + 4 = 7. Counting the bare multiplier as well would give 8.
        ComputationRow countRow = row(count);
        countRow.manualQuantity = 50;
        countRow.measureLines = {line(3), line(4)};
        QTest::newRow("neutral count row sums lines only") << countRow << 7.0;

        // A multiplier other than 1 is enough to make the row's own measurement count, even
        // without dimensions: 2 + 3 = 5.
        ComputationRow doubled = row(volume);
        doubled.multiplier = 2;
        doubled.measureLines = {line(3)};
        QTest::newRow("multiplier 2 adds own") << doubled << 5.0;

        ComputationRow zeroMultiplier = row(volume);
        zeroMultiplier.multiplier = 0; // not neutral: its own measurement counts n=0 as 1
        zeroMultiplier.measureLines = {line(3)};
        QTest::newRow("multiplier 0 adds own 1") << zeroMultiplier << 4.0;

        ComputationRow zeroDim = row(perimeter);
        zeroDim.length = 0; // present, so not neutral, but contributes 0 to the sum
        zeroDim.measureLines = {line(1, 2, 3)};
        QTest::newRow("zero own dim under perimeter") << zeroDim << 10.0;

        // The first line takes the row's density, 1 * 2 * 2 = 4, the second uses its own, 1 * 3 =
        // 3, and the label adds 0, giving 7. A density on the row does not end its neutrality: its
        // own measurement would otherwise add another 2.
        ComputationRow inherits = row(weight);
        inherits.calcDensity = 2;
        MeasureLine own = line(1, 1, 1, 1);
        own.density = 3;
        MeasureLine labelOnly;
        labelOnly.label = QStringLiteral("x");
        inherits.measureLines = {line(1, 2, 1, 1), own, labelOnly};
        QTest::newRow("lines take row formula and density") << inherits << 7.0;

        // Negative counts are how openings are deducted: 1 * 5 * 2 - 1 * 1 * 2 = 8.
        ComputationRow negative = row(area);
        negative.measureLines = {line(1, 5, 2), line(-1, 1, 2)};
        QTest::newRow("negative line subtracts") << negative << 8.0;
    }
    void rowQuantity()
    {
        QFETCH(ComputationRow, row);
        QFETCH(double, expected);
        QCOMPARE(exact(computeRowQuantity(row)), exact(expected));
    }

    // The own measurement is just multiplier and dimensions, 2 * 3 = 6 with the absent width
    // neutral. Choosing between it, the manual quantity and the lines is left to
    // computeRowQuantity.
    void ownQuantityIgnoresLinesAndManual()
    {
        ComputationRow r = row(area);
        r.multiplier = 2;
        r.length = 3;
        r.manualQuantity = 40;
        r.measureLines = {line(10)};
        QCOMPARE(exact(r.ownQuantity()), exact(6));
    }

    // The row's own measurement is turned into a leading line when there is something to explain:
    // a formula other than volume, a note, or other lines next to a row that is not neutral. A
    // plain volume row without lines yields an empty list.
    void displayMeasureLines_data()
    {
        QTest::addColumn<ComputationRow>("row");
        QTest::addColumn<QList<MeasureLine>>("expected");

        ComputationRow dims = row(volume);
        dims.length = 2;
        dims.width = 3;
        dims.height = 4;
        QTest::newRow("volume dims, no lines, no note") << dims << QList<MeasureLine>();

        // The count stays absent because the multiplier is 1; a multiplier of 3 is written as
        // count 3 further down. The formula is always set on this line, as the expected values
        // show for area, volume and weight.
        MeasureLine ownLine = line({}, 2, 3, 4);
        ownLine.calcMode = area;
        ComputationRow underArea = dims;
        underArea.calcMode = area;
        QTest::newRow("same under area") << underArea << QList<MeasureLine>{ownLine};

        ComputationRow noted = dims;
        noted.lineNote = QStringLiteral(" Mur ");
        MeasureLine notedLine = line({}, 2, 3, 4);
        notedLine.label = QStringLiteral(" Mur "); // as stored, not trimmed
        notedLine.calcMode = volume;
        QTest::newRow("same with a note") << noted << QList<MeasureLine>{notedLine};

        ComputationRow blankNote = row(volume);
        blankNote.lineNote = QStringLiteral("   ");
        QTest::newRow("blank note counts as none") << blankNote << QList<MeasureLine>();

        // Without measure lines the formula alone is enough to get a line, although that line has
        // no value in the sense of hasAnyValue.
        ComputationRow bareArea = row(area);
        MeasureLine bareAreaLine;
        bareAreaLine.calcMode = area;
        QTest::newRow("bare row under area") << bareArea << QList<MeasureLine>{bareAreaLine};

        MeasureLine labelOnly;
        labelOnly.label = QStringLiteral("Étage");
        MeasureLine formulaOnly;
        formulaOnly.calcMode = count;
        MeasureLine densityOnly;
        densityOnly.density = 9;
        MeasureLine blankLabel;
        blankLabel.label = QStringLiteral(" ");
        ComputationRow neutralWithLines = row(volume);
        // Lines that hold only a formula, a density or a blank label are filtered out, while a
        // visible label stays because it serves as a heading. The order of the remaining lines is
        // kept.
        neutralWithLines.measureLines = {line(2, 3), formulaOnly, labelOnly, densityOnly, blankLabel};
        QTest::newRow("neutral row: valued lines only")
            << neutralWithLines << QList<MeasureLine>{line(2, 3), labelOnly};

        // The multiplier of 3 makes the row non-neutral, so its own line comes first. It carries
        // the row's formula and density explicitly, whereas line(1, 1) is passed on unchanged and
        // goes on inheriting them.
        ComputationRow counted = row(weight);
        counted.multiplier = 3;
        counted.calcDensity = 7850;
        counted.measureLines = {line(1, 1)};
        MeasureLine countedOwn = line(3);
        countedOwn.calcMode = weight;
        countedOwn.density = 7850;
        QTest::newRow("own line first, then lines")
            << counted << QList<MeasureLine>{countedOwn, line(1, 1)};
    }
    void displayMeasureLines()
    {
        QFETCH(ComputationRow, row);
        QFETCH(QList<MeasureLine>, expected);
        const QList<MeasureLine> shown = row.displayMeasureLines();
        // The sizes are compared first because QCOMPARE leaves the slot on failure; otherwise
        // at(i) could run past the end of the expected list.
        QCOMPARE(shown.size(), expected.size());
        for (qsizetype i = 0; i < shown.size(); ++i)
            QVERIFY2(shown.at(i) == expected.at(i), qPrintable(QStringLiteral("line %1").arg(i)));
    }

    // The printed lines measure what the row measures when the row has no
    // manual quantity.
    void displayedLinesAddUpToTheRow()
    {
        // The own measurement gives 2 * 2 * 3 * 2.5 = 30 and the lines give 12 and -4, so both
        // sides come to 38. These values are exact in binary, so the order of adding cannot affect
        // the comparison.
        ComputationRow r = row(wallArea);
        r.multiplier = 2;
        r.length = 3;
        r.height = 2.5;
        r.measureLines = {line(1, 1, 1, 3), line(-1, 0.5, 0.5, 2)};
        double sum = 0;
        for (const MeasureLine& l : r.displayMeasureLines())
            sum += l.quantity(r.calcMode, r.calcDensity);
        QCOMPARE(exact(sum), exact(computeRowQuantity(r)));
    }

    // Here nullopt means "clear this field", the opposite of copyWith, where it means "leave it
    // alone". The arguments are the lines, multiplier, length, width, height and manual quantity,
    // and they replace the old values as a set.
    void withDimensionsSetsExactlyTheGivenValues()
    {
        const ComputationRow before = fullRow();
        const ComputationRow after = before.withDimensions({}, 1, std::nullopt, 4, std::nullopt, std::nullopt);
        QVERIFY(after.measureLines.isEmpty());
        QCOMPARE(after.multiplier, 1.0);
        QVERIFY(!after.length);
        QCOMPARE(after.width, std::optional<double>(4));
        QVERIFY(!after.height);
        QVERIFY(!after.manualQuantity);

        // Every other field stays.
        ComputationRow expected = before;
        expected.measureLines = {};
        expected.multiplier = 1;
        expected.length.reset();
        expected.width = 4;
        expected.height.reset();
        expected.manualQuantity.reset();
        QVERIFY(after == expected);
        QVERIFY(before == fullRow()); // the source is untouched
    }

    void copyWithReplacesOnlyWhatIsGiven()
    {
        const ComputationRow before = fullRow();

        // Absent arguments keep the value: an optional cannot be cleared.
        QVERIFY(before.copyWith({}) == before);
        QVERIFY(before.copyWith({.length = std::nullopt, .salId = std::nullopt}) == before);

        // The measure lines are given as an empty list, which is not the same as leaving them out:
        // a given empty list removes the lines. In the same way false is a given value and resets
        // the flag.
        const ComputationRow after = before.copyWith({
            .orderNumber = 1,
            .description = QStringLiteral("Neu"),
            .category = CategoryType::renovation,
            .length = 9,
            .salId = 4,
            .measureLines = QList<MeasureLine>{},
            .fromListing = false,
        });
        // Starting from a copy of the source and changing only the named fields lets one == check
        // both halves: the new values arrived and the rest stayed.
        ComputationRow expected = before;
        expected.orderNumber = 1;
        expected.description = QStringLiteral("Neu");
        expected.category = CategoryType::renovation;
        expected.length = 9;
        expected.salId = 4;
        expected.measureLines = {};
        expected.fromListing = false;
        QVERIFY(after == expected);
    }
};

// The tests need no window system, so a core application is enough. The .moc file is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRowsQuantity)
#include "tst_rows_quantity.moc"
