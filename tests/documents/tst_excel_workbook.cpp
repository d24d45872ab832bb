// The bill-of-quantities workbook, unzipped and read back from its XML: sheet
// names, cells, merges, number formats, fills, formulas with their cached
// values, the footer and the cover sheet; the export into the folder and
// what a failure leaves behind; and LibreOffice opening the file and
// recalculating it to the same totals.

#include "core/clock.h"
#include "core/format.h"
#include "core/platform/known_folders.h"
#include "documents/excel_workbook.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include "tests/support/xlsx_package.h"

#include <array>
#include <cmath>

using namespace qd;

namespace {

using test::Xlsx;
using test::XlsxCell;
using test::XlsxSheet;
using test::XlsxStyle;

// This one day stands in for "today" throughout: the config's clock, the builder, the export and
// the file name all receive it. kDate is the same day as the sheets print it, and the expected
// file names carry it as 20260105, so all three forms have to change together.
const QDate kToday(2026, 1, 5);
const QString kDate = QStringLiteral("05/01/2026");

// ---- Fixtures -------------------------------------------------------------------

ProjectConfig fixtureConfig(CurrencyType currency)
{
    // The clock is fixed too, at nine o'clock on kToday, so the config starts from a known moment
    // and not from the time of the run.
    ProjectConfig c = ProjectConfig::empty(FakeClock(QDateTime(kToday, QTime(9, 0))));
    c.projectId = QStringLiteral("p-1");
    c.country = QStringLiteral("Côte d'Ivoire");
    c.city = QStringLiteral("Abidjan");
    c.municipality = QStringLiteral("Cocody");
    c.clientType = ClientType::physical;
    // The accent matters: the cover sheet must show "Koné" unchanged, while the file name drops
    // the letter and becomes "BoQ_Awa_Kon_20260105.xlsx".
    c.clientName = QStringLiteral("Awa");
    c.clientSurname = QStringLiteral("Koné");
    c.technicianName = QStringLiteral("Marie");
    c.technicianSurname = QStringLiteral("Curie");
    c.technicianTitle = QStringLiteral("Ingénieure");
    c.technicianRccm = QStringLiteral("CI-ABJ-2020-B-123");
    c.currency = currency;
    return c;
}

// Sets only what the sheet needs to identify and price a row. Quantity, dimensions, percents and
// notes keep their defaults until the caller fills them in, so each fixture below shows exactly
// the inputs that set it apart.
ComputationRow makeRow(int order, const QString& description, const QString& section, double price,
                       CategoryType category = CategoryType::newConstruction)
{
    ComputationRow r;
    r.id = QStringLiteral("row-%1").arg(order);
    r.projectId = QStringLiteral("p-1");
    r.orderNumber = order;
    r.description = description;
    r.sectionName = section;
    r.category = category;
    r.unitPrice = price;
    return r;
}

// Rows carry a section as its stored key, whereas the sheet prints itemCategoryTitle() of the
// category. Expected headings therefore never compare against these two strings directly.
const QString kMasonry = storedKey(ItemCategory::masonry);
const QString kRoofing = storedKey(ItemCategory::roofing);

// Seven rows over sections masonry, none, roofing, masonry again and none:
// sheet rows 2 (section), 3, 4, 5, 6 (section), 7, 8 (section), 9, 10, 11,
// so the totals row is 12.
QList<ComputationRow> fixtureRows()
{
    // Lands on sheet row 3, below the first section heading. The spaces around the label of the
    // first measure line are deliberate: B3 has to print it trimmed, as "(Façade nord)".
    ComputationRow walls = makeRow(1, QStringLiteral("Mur en parpaings"), kMasonry, 45.5);
    walls.measureLines = {
        MeasureLine{.count = 2, .length = 3.5, .height = 2.5, .label = QStringLiteral(" Façade nord "),
                    .calcMode = CalcMode::area},
        MeasureLine{.length = 4, .height = 2.5},
        MeasureLine{.label = QStringLiteral("   ")}, // holds nothing: not printed
    };
    // Labour and material together make 100, and the other two percents stay unset, so K3 and L3
    // get formulas while M3 and N3 stay bordered but empty.
    walls.laborPercent = 40;
    walls.materialPercent = 60;
    walls.notes = QStringLiteral("Enduit compris");

    // Takes its quantity from its own dimensions: 2 by 3 with no height gives the 6 expected in
    // G4. It follows a masonry row with the same section, so no new heading comes between them.
    ComputationRow screed = makeRow(2, QStringLiteral("Chape"), kMasonry, 12.5, CategoryType::renovation);
    screed.length = 2;
    screed.width = 3;
    screed.rowUnitType = UnitType::m2;

    // Has no section and sits between masonry and roofing. It must appear on sheet row 5 without a
    // heading of its own.
    ComputationRow cleaning = makeRow(3, QStringLiteral("Nettoyage"), QString(), 300, CategoryType::demolition);
    cleaning.manualQuantity = 1;
    cleaning.rowUnitType = UnitType::forfait;

    // Sheet row 7. The quantity is entered by hand and the dimensions are unusable on purpose, so
    // D7 and E7 can be checked to read 0 for both a negative and a zero input.
    ComputationRow tiles = makeRow(4, QStringLiteral("Tuiles"), kRoofing, 32.25);
    tiles.manualQuantity = 80;
    tiles.length = -1;
    tiles.width = 0;
    tiles.overheadPercent = 12.5;
    tiles.equipmentPercent = -5; // only a percent above 0 gives a share

    // Goes back to masonry after roofing, which is what makes the masonry heading appear a second
    // time, on sheet row 8.
    ComputationRow lintels = makeRow(5, QStringLiteral("Linteaux"), kMasonry, 85);
    lintels.manualQuantity = 3;
    lintels.equipmentPercent = 5;
    lintels.rowUnitType = UnitType::unit;

    // Same section as the row before, so it follows on sheet row 10 without a heading. Other tests
    // reach this row and the previous one by their list positions, 5 and 4.
    ComputationRow sills = makeRow(6, QStringLiteral("Appuis"), kMasonry, 40);
    sills.manualQuantity = 2;

    // The last data row, on sheet row 11. Its price has three decimals, so the total of 0.999 is
    // kept as a value finer than the two decimals, or none, that the cell format displays.
    ComputationRow misc = makeRow(7, QStringLiteral("Divers"), QString(), 0.333);
    misc.manualQuantity = 3;
    return {walls, screed, cleaning, tiles, lintels, sills, misc};
}

// The quantity comes from the application's own computeRowQuantity(), so these tests check that
// the workbook agrees with it, not that the quantity rule itself is right. Nothing is rounded
// here.
double rowTotal(const ComputationRow& row)
{
    return computeRowQuantity(row) * row.unitPrice;
}

// Adds in list order, starting from 0, so an empty list gives 0. The LibreOffice test relies on
// that for its workbook without rows.
double sumOf(const QList<ComputationRow>& rows)
{
    double sum = 0;
    for (const ComputationRow& r : rows)
        sum += rowTotal(r);
    return sum;
}

// The sums of the labour, material, equipment and overhead shares.
std::array<double, 4> costSumsOf(const QList<ComputationRow>& rows)
{
    // The order is that of the sheet columns: index 0 is K, 1 is L, 2 is M and 3 is N. Callers
    // turn the index into a column letter or number, so the percents below must keep the same
    // order.
    std::array<double, 4> sums{0, 0, 0, 0};
    for (const ComputationRow& r : rows) {
        const double percents[4] = {r.laborPercent, r.materialPercent, r.equipmentPercent, r.overheadPercent};
        for (int c = 0; c < 4; ++c) {
            // Mirrors the sheet, where a percent of 0 or less leaves the cell without a formula.
            // The -5 on the roofing row must not reduce the equipment sum.
            if (percents[c] > 0)
                sums[c] += rowTotal(r) * percents[c] / 100;
        }
    }
    return sums;
}

// The result stored beside a formula, read as a number. Empty or non-numeric text also gives 0
// here, so where the expected figure is 0 the formula or the text of the cell has to be checked as
// well.
double cached(const XlsxCell& cell)
{
    return cell.value.toDouble();
}

// Workbook colours carry an alpha byte in front of the RGB digits, FF being opaque: "1565C0"
// becomes "FF1565C0".
QString argb(const char* rgb)
{
    return QStringLiteral("FF") + QLatin1String(rgb);
}

// Returns the bytes of the workbook, without touching the disk. Margin comes before tax, both in
// percent, and the date is always kToday. French is the default because most expected labels are
// looked up in French.
QByteArray build(const ProjectConfig& config, const QList<ComputationRow>& rows, double margin, double tax,
                 const Translations& t = Translations(LanguageType::fr))
{
    return buildExcelWorkbook(config, rows, t, margin, tax, kToday);
}

// ---- LibreOffice --------------------------------------------------------------

// Converts the second sheet of each workbook to CSV with raw cell values.
// `recalculate` makes the private profile recalculate every formula on
// load; otherwise the profile keeps LibreOffice's default settings.
QHash<QString, QString> convertWithLibreOffice(const QStringList& workbooks, bool recalculate)
{
    // Each call gets an empty profile and an output folder of its own, so settings of the user
    // running the tests cannot change the result. Both folders are deleted on return, which is why
    // the CSV texts are read into memory and no paths are handed back.
    QTemporaryDir profile;
    QTemporaryDir out;
    if (recalculate) {
        // LibreOffice keeps the settings of a profile in its "user" subfolder. That folder does
        // not exist yet in a new profile, and opening the settings file would fail without it.
        QDir().mkpath(profile.filePath(QStringLiteral("user")));
        QFile settings(profile.filePath(QStringLiteral("user/registrymodifications.xcu")));
        if (!settings.open(QIODevice::WriteOnly))
            qFatal("cannot write the LibreOffice profile");
        // OOXMLRecalcMode is the only setting changed; everything else stays at its default. The
        // file is closed at the end of this block, so its content is on disk before soffice starts
        // and reads it.
        settings.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\">\n"
                       "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\">"
                       "<prop oor:name=\"OOXMLRecalcMode\" oor:op=\"fuse\"><value>0</value></prop></item>\n"
                       "</oor:items>\n");
    }
    QProcess soffice;
    // UserInstallation expects a URL, not a plain path, hence the conversion with fromLocalFile().
    QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                     // comma, quote, UTF-8, from line 1, raw values (not as
                     // shown), sheet 2
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,2"),
                     QStringLiteral("--outdir"), out.path()};
    // All workbooks go to a single process, so the slow start of LibreOffice is paid once per call
    // and not once per file.
    args += workbooks;
    soffice.start(QStringLiteral("soffice"), args);
    // This helper returns a value, so the QVERIFY macros, which leave the function with a bare
    // return, cannot be used in it. qFatal() ends the whole test program instead.
    if (!soffice.waitForStarted(30000))
        qFatal("soffice did not start (install libreoffice-calc-nogui): %s", qPrintable(soffice.errorString()));
    if (!soffice.waitForFinished(240000)) {
        // The short wait after kill() lets the process really end before the QProcess and the two
        // temporary folders are destroyed.
        soffice.kill();
        soffice.waitForFinished(5000);
        qFatal("soffice did not finish within 4 minutes");
    }
    QHash<QString, QString> csv;
    for (const QString& workbook : workbooks) {
        // LibreOffice adds the sheet name to the output name when a sheet is selected, so only the
        // start of the name is known and the rest is a wildcard. No workbook name may therefore
        // begin with another one: "eur" and "eur2" would both match "eur*.csv" and stop the run.
        const QString base = QFileInfo(workbook).completeBaseName();
        const QStringList found = QDir(out.path()).entryList({base + QStringLiteral("*.csv")}, QDir::Files);
        if (found.size() != 1)
            qFatal("no CSV for %s: %s", qPrintable(base), soffice.readAllStandardError().constData());
        QFile f(QDir(out.path()).filePath(found.first()));
        f.open(QIODevice::ReadOnly);
        // The key is the path exactly as the caller passed it, so the caller must look the text up
        // with the same string.
        csv.insert(workbook, QString::fromUtf8(f.readAll()));
    }
    return csv;
}

// Records of a CSV text (quoted fields may hold commas and line breaks).
QList<QStringList> parseCsv(const QString& text)
{
    // A single pass with one flag, `quoted`, that decides whether commas and line breaks separate
    // fields or belong to them. The text "a ""b""",2 gives the two fields a "b" and 2.
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Two quotes in a row inside a quoted field stand for one quote character. This test
            // must come before the one for a closing quote, and the second quote is skipped so
            // that it does not end the field.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == u',') {
            record.append(field);
            field.clear();
        } else if (c == u'\n') {
            // An empty line still gives a record, with one empty field. That keeps the record
            // index equal to the sheet row minus 1, even for the blank rows above the footer.
            record.append(field);
            records.append(record);
            record.clear();
            field.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    // Text that does not end in a line break leaves its last record open, and it is added here.
    // After a final line break both are empty and no extra record appears.
    if (!field.isEmpty() || !record.isEmpty()) {
        record.append(field);
        records.append(record);
    }
    return records;
}

// Column J (and K..N) of the CSV at a 1-based sheet row.
double csvNumber(const QList<QStringList>& csv, int row, int column)
{
    // The row counts from 1 like the sheet, the column from 0, so J is 9 and K to N are 10 to 13.
    // value() returns an empty list or string outside the range, so a short CSV ends in the
    // warning below and not in a crash.
    const QString text = csv.value(row - 1).value(column);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        qWarning("row %d column %d is not a number: %s", row, column, qPrintable(text));
    // NaN makes every comparison in sameAmount() false, so a cell without a number fails the check
    // even where the expected amount is 0.
    return ok ? value : qQNaN();
}

// The tolerance grows with the expected amount `b`, but never falls below 1e-9: for 5000 it is
// 0.000005, for 0 it is 0.000000001. The lower limit is needed because a purely relative tolerance
// would be zero for an expected 0.
bool sameAmount(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

// One amount line under the totals row: the label in column A and the formula in column J. The
// cached result is not here, since the test works it out from the fixture rows.
struct Expected {
    QString label;
    QString formula;
};

} // namespace

// Qt Test runs each private slot as a test, and one with a matching _data slot once per table row.
// Most tests build a workbook in memory, parse it again with Xlsx and compare cells at fixed
// addresses. Those addresses follow from the layout of fixtureRows(), so adding, removing or
// reordering a fixture row moves the expected rows and formulas in several tests at once.
class TestExcelWorkbook : public QObject {
    Q_OBJECT

private slots:
    void computationSheet_data();
    void computationSheet();
    void sectionRowsAndRowFormats();
    void emptyRowList();
    void storedQuantitiesAreDecimal_data();
    void storedQuantitiesAreDecimal();
    void coverSheet_data();
    void coverSheet();
    void sheetNames_data();
    void sheetNames();
    void fileName_data();
    void fileName();
    void exportToFolder();
    void failedExportLeavesNothing();
    void exportInBackground();
    void libreOfficeRecalculatesOurTotals();
    void descriptionTexts_data();
    void descriptionTexts();
};

// The four cases cover each combination of margin and tax being set or zero, because that decides
// how many lines follow the totals row, what that row is called and which cells the formulas add
// up.
void TestExcelWorkbook::computationSheet_data()
{
    const Translations t(LanguageType::fr);
    const QString grand = t.tr(QStringLiteral("grandTotal"));
    QTest::addColumn<CurrencyType>("currency");
    QTest::addColumn<double>("margin");
    QTest::addColumn<double>("tax");
    QTest::addColumn<QString>("totalsLabel");
    QTest::addColumn<QList<Expected>>("lines");
    QTest::addColumn<QString>("amountFormat");

    // The tax applies to the sum including the margin. With 1000 in J12, J13 is 100, J14 is 18% of
    // 1100, or 198, and J15 is 1298.
    QTest::newRow("eur, margin 10 and tax 18")
        << CurrencyType::eur << 10.0 << 18.0 << t.tr(QStringLiteral("subtotalBeforeMargin"))
        << QList<Expected>{{t.tr(QStringLiteral("marginReduction")) + QStringLiteral(" (10.0%)"),
                            QStringLiteral("J12*10.0/100")},
                           {t.tr(QStringLiteral("tax2")) + QStringLiteral(" (18.0%)"),
                            QStringLiteral("(J12+J13)*18.0/100")},
                           {grand, QStringLiteral("((J12+J13)+J14)")}}
        << QStringLiteral("#,##0.00");
    // With nothing to add, the totals row is itself the grand total: it takes that label and no
    // further line follows.
    QTest::newRow("fcfa, neither margin nor tax")
        << CurrencyType::fcfa << 0.0 << 0.0 << grand << QList<Expected>{} << QStringLiteral("#,##0");
    // A negative margin keeps its sign in both the label and the formula and is still added, not
    // subtracted. With 1000 in J12, J13 is -100 and the grand total in J14 is 900.
    QTest::newRow("usd, a reduction only")
        << CurrencyType::usd << -10.0 << 0.0 << t.tr(QStringLiteral("subtotalBeforeMargin"))
        << QList<Expected>{{t.tr(QStringLiteral("marginReduction")) + QStringLiteral(" (-10.0%)"),
                            QStringLiteral("J12*-10.0/100")},
                           {grand, QStringLiteral("(J12+J13)")}}
        << QStringLiteral("#,##0.00");
    // Without a margin there is no margin line, so the tax moves up to row 13 and its formula
    // refers to J12 alone.
    QTest::newRow("fcfa, tax 12.5 only")
        << CurrencyType::fcfa << 0.0 << 12.5 << t.tr(QStringLiteral("subtotalBeforeMargin"))
        << QList<Expected>{{t.tr(QStringLiteral("tax2")) + QStringLiteral(" (12.5%)"), QStringLiteral("J12*12.5/100")},
                           {grand, QStringLiteral("(J12+J13)")}}
        << QStringLiteral("#,##0");
}

void TestExcelWorkbook::computationSheet()
{
    QFETCH(CurrencyType, currency);
    QFETCH(double, margin);
    QFETCH(double, tax);
    QFETCH(QString, totalsLabel);
    QFETCH(QList<Expected>, lines);
    QFETCH(QString, amountFormat);
    const Translations t(LanguageType::fr);
    const QList<ComputationRow> rows = fixtureRows();
    const Xlsx xlsx(build(fixtureConfig(currency), rows, margin, tax));
    QCOMPARE(xlsx.sheetNames(), (QStringList{t.tr(QStringLiteral("exportCoverSheet")),
                                             t.tr(QStringLiteral("exportComputationSheet"))}));
    // The cover comes first, so the computation sheet is number 2. Sheets are counted from 1 here.
    const XlsxSheet s = xlsx.sheet(2);

    // Header row.
    const QStringList headerKeys{QString(), QStringLiteral("description"), QStringLiteral("workCategory"),
                                 QStringLiteral("exportLength"), QStringLiteral("exportWidth"),
                                 QStringLiteral("exportHeight"), QStringLiteral("exportQuantity"), QString(),
                                 QStringLiteral("unitPrice"), QStringLiteral("total"), QStringLiteral("laborShort"),
                                 QStringLiteral("materialShort"), QStringLiteral("equipmentShort"),
                                 QStringLiteral("overheadShort"), QStringLiteral("rowNotes")};
    const double widths[] = {6, 35, 16, 10, 10, 10, 12, 8, 15, 18, 14, 14, 14, 14, 25};
    for (int c = 0; c < 15; ++c) {
        // Adding the index to the letter works for single-letter columns only. The sheet has 15, A
        // to O.
        const QString ref = QChar(u'A' + c) + QStringLiteral("1");
        // Two headings do not come from the translations: "#" in A and "Unit" in H. Their keys in
        // the list above are empty and only keep the other positions aligned.
        const QString expected = c == 0 ? QStringLiteral("#") : c == 7 ? QStringLiteral("Unit") : t.tr(headerKeys[c]);
        QCOMPARE(s.cell(ref).value, expected);
        const XlsxStyle style = xlsx.style(s.cell(ref).style);
        QVERIFY(style.bold);
        QCOMPARE(style.fill, argb("1565C0"));
        QCOMPARE(style.fontColor, argb("FFFFFF"));
        QCOMPARE(style.borderColor, argb("E0E0E0"));
        // The writer pads widths by its own margin.
        QVERIFY2(std::abs(s.columnWidths.value(c + 1) - widths[c] - 0.7109375) < 1e-9, qPrintable(ref));
    }
    QCOMPARE(s.rowHeights.value(1), 28.0);

    // The first row: measure lines in B, no dimensions, cost shares in K and L.
    QCOMPARE(s.cell(QStringLiteral("A3")).value, QStringLiteral("1"));
    // The category prefix is Italian although the workbook is French; only column C is translated.
    // The measure lines follow after a line break, joined by " + ", with decimal commas. The
    // second one has neither count, mode nor label, so just its two dimensions appear.
    QCOMPARE(s.cell(QStringLiteral("B3")).value,
             QStringLiteral("[NUOVA COSTRUZIONE] Mur en parpaings\n"
                            "2,00 × 3,50 × 2,50 [%1] (Façade nord) + 4,00 × 2,50")
                 .arg(t.tr(QStringLiteral("calc_abbr_area"))));
    QVERIFY(xlsx.style(s.cell(QStringLiteral("B3")).style).wrap);
    QCOMPARE(s.cell(QStringLiteral("C3")).value, t.tr(QStringLiteral("catNewConstruction")));
    for (const char* ref : {"D3", "E3", "F3", "M3", "N3"}) {
        QVERIFY2(s.cell(QLatin1String(ref)).present, ref); // bordered, but empty
        QVERIFY2(s.cell(QLatin1String(ref)).value.isEmpty(), ref);
    }
    const ComputationRow& walls = rows.at(0);
    QCOMPARE(cached(s.cell(QStringLiteral("G3"))), computeRowQuantity(walls));
    // A formula cell holds both the formula and a stored result, and they are compared separately:
    // programs that do not recalculate show the stored result, the others show what the formula
    // gives.
    QCOMPARE(s.cell(QStringLiteral("J3")).formula, QStringLiteral("G3*I3"));
    QCOMPARE(cached(s.cell(QStringLiteral("J3"))), rowTotal(walls));
    // The percent is written into the formula as a number with one decimal, because no cell of the
    // sheet holds it.
    QCOMPARE(s.cell(QStringLiteral("K3")).formula, QStringLiteral("J3*40.0/100"));
    QCOMPARE(cached(s.cell(QStringLiteral("K3"))), rowTotal(walls) * 40 / 100);
    QCOMPARE(s.cell(QStringLiteral("L3")).formula, QStringLiteral("J3*60.0/100"));
    QCOMPARE(xlsx.style(s.cell(QStringLiteral("K3")).style).fontColor, argb("1565C0"));
    QCOMPARE(xlsx.style(s.cell(QStringLiteral("L3")).style).fontColor, argb("2E7D32"));
    QCOMPARE(s.cell(QStringLiteral("O3")).value, QStringLiteral("Enduit compris"));
    QCOMPARE(xlsx.style(s.cell(QStringLiteral("O3")).style).fontColor, argb("757575"));

    // The second row: its own dimensions, a missing height as a bare 0.
    QCOMPARE(s.cell(QStringLiteral("B4")).value, QStringLiteral("[RISTRUTTURAZIONE] Chape"));
    QCOMPARE(s.cell(QStringLiteral("D4")).value, QStringLiteral("2"));
    QCOMPARE(xlsx.style(s.cell(QStringLiteral("D4")).style).numFormat, QStringLiteral("#,##0.00"));
    QCOMPARE(s.cell(QStringLiteral("E4")).value, QStringLiteral("3"));
    QCOMPARE(s.cell(QStringLiteral("F4")).value, QStringLiteral("0"));
    QCOMPARE(xlsx.style(s.cell(QStringLiteral("F4")).style).numFormat, QStringLiteral("General"));
    QCOMPARE(cached(s.cell(QStringLiteral("G4"))), 6.0);
    QCOMPARE(s.cell(QStringLiteral("H4")).value, QStringLiteral("m²"));
    // A negative and a zero dimension both read 0; a negative percent gives
    // no share.
    QCOMPARE(s.cell(QStringLiteral("D7")).value, QStringLiteral("0"));
    QCOMPARE(s.cell(QStringLiteral("E7")).value, QStringLiteral("0"));
    // The row has an equipment percent of -5, so this cell must not carry a formula.
    QVERIFY(s.cell(QStringLiteral("M7")).formula.isEmpty());
    QCOMPARE(s.cell(QStringLiteral("N7")).formula, QStringLiteral("J7*12.5/100"));

    // Number formats: amounts by currency, quantities always with decimals.
    for (const char* ref : {"I3", "J3", "K3", "I9", "J9", "M9", "J11"})
        QCOMPARE(xlsx.style(s.cell(QLatin1String(ref)).style).numFormat, amountFormat);
    QCOMPARE(xlsx.style(s.cell(QStringLiteral("G3")).style).numFormat, QStringLiteral("#,##0.00"));
    QCOMPARE(xlsx.style(s.cell(QStringLiteral("G11")).style).numFormat, QStringLiteral("#,##0.00"));

    // Totals row 12: sums over rows 2..11 with our figures as cached values.
    const std::array<double, 4> costSums = costSumsOf(rows);
    // The expected base of every line below. It is the unrounded sum over all seven rows, the two
    // without a section included.
    const double base = sumOf(rows);
    QCOMPARE(s.cell(QStringLiteral("A12")).value, totalsLabel);
    QVERIFY(s.merges.contains(QStringLiteral("A12:I12")));
    // The range also runs across the section headings on rows 2, 6 and 8. That does no harm, as
    // SUM ignores cells that hold no number.
    QCOMPARE(s.cell(QStringLiteral("J12")).formula, QStringLiteral("SUM(J2:J11)"));
    QCOMPARE(cached(s.cell(QStringLiteral("J12"))), base);
    for (int c = 0; c < 4; ++c) {
        const QString col = QChar(u'K' + c);
        QCOMPARE(s.cell(col + QStringLiteral("12")).formula, QStringLiteral("SUM(%1:%2)").arg(col + u'2', col + QStringLiteral("11")));
        // Uses the tolerant comparison, as the two sides may add or multiply in a different order
        // and then differ in the last bits.
        QVERIFY(sameAmount(cached(s.cell(col + QStringLiteral("12"))), costSums[c]));
    }
    const XlsxStyle totalStyle = xlsx.style(s.cell(QStringLiteral("J12")).style);
    QCOMPARE(totalStyle.fill, argb("0D47A1"));
    QCOMPARE(totalStyle.numFormat, amountFormat);
    QCOMPARE(s.rowHeights.value(12), 32.0);

    // The lines below, each on the running base, cached with our figures.
    const double marginAmount = base * margin / 100;
    // A margin of 0 makes marginAmount 0, so this one expression matches both forms of the tax
    // formula, with and without the margin cell.
    const double taxAmount = (base + marginAmount) * tax / 100;
    // Filled in the order of the lines in the sheet, leaving out those that are not printed, so
    // that amounts[i] belongs to lines[i]. With only a tax it holds two entries, the tax and the
    // grand total.
    QList<double> amounts;
    if (margin != 0)
        amounts.append(marginAmount);
    if (tax != 0)
        amounts.append(taxAmount);
    // Without margin and tax the grand total is the totals row, which has been checked already.
    if (!lines.isEmpty())
        amounts.append(base + marginAmount + taxAmount);
    for (int i = 0; i < lines.size(); ++i) {
        const QString row = QString::number(13 + i);
        QCOMPARE(s.cell(QStringLiteral("A") + row).value, lines[i].label);
        QVERIFY(s.merges.contains(QStringLiteral("A%1:I%1").arg(row)));
        QCOMPARE(s.cell(QStringLiteral("J") + row).formula, lines[i].formula);
        QCOMPARE(cached(s.cell(QStringLiteral("J") + row)), amounts[i]);
        QCOMPARE(xlsx.style(s.cell(QStringLiteral("J") + row).style).numFormat, amountFormat);
        // Only the last line, the grand total, is bold.
        QCOMPARE(xlsx.style(s.cell(QStringLiteral("J") + row).style).bold, i == lines.size() - 1);
    }
    if (lines.isEmpty())
        QVERIFY(!s.cell(QStringLiteral("J13")).present);

    // Footer below the last line.
    const int last = 12 + int(lines.size());
    // `last` is the row of the last amount, from 12 to 15 depending on the case. The footer keeps
    // fixed distances from it: with margin and tax it is 15, which puts the currency line on row
    // 17, place and signature on row 19 and the registration on row 20.
    const QString currencyText = currencyLabel(currency);
    QCOMPARE(s.cell(QStringLiteral("A%1").arg(last + 2)).value,
             t.tr(QStringLiteral("currency")) + QStringLiteral(": ") + currencyText +
                 QStringLiteral(" | 1 EUR = 655.957 FCFA | ") + t.tr(QStringLiteral("exportGenerated")) +
                 QStringLiteral(": ") + kDate);
    QVERIFY(s.merges.contains(QStringLiteral("A%1:J%1").arg(last + 2)));
    QCOMPARE(s.cell(QStringLiteral("A%1").arg(last + 4)).value, QStringLiteral("Abidjan, ") + kDate);
    QVERIFY(s.merges.contains(QStringLiteral("A%1:D%1").arg(last + 4)));
    QCOMPARE(s.cell(QStringLiteral("E%1").arg(last + 4)).value, QStringLiteral("Ingénieure: Marie Curie"));
    QVERIFY(s.merges.contains(QStringLiteral("E%1:J%1").arg(last + 4)));
    QCOMPARE(s.cell(QStringLiteral("E%1").arg(last + 5)).value, QStringLiteral("RCCM: CI-ABJ-2020-B-123"));
    // Nothing may follow the registration line.
    QCOMPARE(s.lastRow, last + 5);
}

void TestExcelWorkbook::sectionRowsAndRowFormats()
{
    // Without margin and tax nothing is inserted below the totals row, and rows 2 to 11 are just
    // headings and data.
    const Xlsx xlsx(build(fixtureConfig(CurrencyType::eur), fixtureRows(), 0, 0));
    const XlsxSheet s = xlsx.sheet(2);
    const QString masonry = itemCategoryTitle(ItemCategory::masonry);
    // A section row where the section starts or comes back, none for rows
    // without one (which do not end the current section either).
    const QHash<int, QString> sectionRows{{2, masonry}, {6, itemCategoryTitle(ItemCategory::roofing)}, {8, masonry}};
    // Counts data rows only. Headings leave the loop body early, so they neither take a number nor
    // disturb the alternating fill.
    int number = 0;
    for (int row = 2; row <= 11; ++row) {
        const QString a = QStringLiteral("A%1").arg(row);
        if (sectionRows.contains(row)) {
            QCOMPARE(s.cell(a).value, sectionRows.value(row));
            QVERIFY(s.merges.contains(QStringLiteral("A%1:O%1").arg(row)));
            const XlsxStyle style = xlsx.style(s.cell(a).style);
            QCOMPARE(style.fill, argb("E3F2FD"));
            QCOMPARE(style.fontColor, argb("0D47A1"));
            QCOMPARE(style.borderColor, argb("90CAF9"));
            QCOMPARE(s.rowHeights.value(row), 24.0);
            continue;
        }
        // Data rows numbered in list order; every odd list position filled,
        // all 15 cells bordered and in size 9.
        QCOMPARE(s.cell(a).value, QString::number(++number));
        for (int c = 0; c < 15; ++c) {
            const QString ref = QChar(u'A' + c) + QString::number(row);
            QVERIFY2(s.cell(ref).present, qPrintable(ref));
            const XlsxStyle style = xlsx.style(s.cell(ref).style);
            // `number` has already been raised for this row, so number - 1 is its list position
            // from 0. The rows numbered 2, 4 and 6 are filled, which are sheet rows 4, 7 and 10.
            // An empty string stands for no fill.
            QCOMPARE(style.fill, (number - 1) % 2 == 1 ? argb("F5F5F5") : QString());
            QCOMPARE(style.borderColor, argb("E0E0E0"));
            QCOMPARE(style.fontSize, 9.0);
        }
    }
    // Makes sure the loop really met all seven data rows and did not skip some as headings.
    QCOMPARE(number, 7);
    // A section text that differs only in case is another section row.
    QList<ComputationRow> rows = fixtureRows().mid(4, 2);
    // The two rows are the neighbouring masonry ones, which normally share a heading. Changing the
    // case of the second one gives a heading on row 2, data on row 3 and another heading on row 4.
    // The change of section is found by exact text, while the title lookup ignores case, so both
    // headings read the same.
    rows[1].sectionName = rows[1].sectionName.toUpper();
    const XlsxSheet upper = Xlsx(build(fixtureConfig(CurrencyType::eur), rows, 0, 0)).sheet(2);
    QCOMPARE(upper.cell(QStringLiteral("A2")).value, masonry);
    QCOMPARE(upper.cell(QStringLiteral("A4")).value, masonry);
    // An unknown section is titled as the price list.
    rows[1].sectionName = QStringLiteral("Lot 7");
    const XlsxSheet other = Xlsx(build(fixtureConfig(CurrencyType::eur), rows, 0, 0)).sheet(2);
    QCOMPARE(other.cell(QStringLiteral("A4")).value, itemCategoryTitle(ItemCategory::elencoPrezzi));
}

void TestExcelWorkbook::emptyRowList()
{
    const Translations t(LanguageType::fr);
    // With no rows the totals row moves up to 2, directly below the header, and margin, tax and
    // grand total take rows 3 to 5.
    ProjectConfig config = fixtureConfig(CurrencyType::fcfa);
    // City and registration are emptied to see how the footer copes with each: the place line
    // stays, the registration line goes.
    config.city.clear();
    config.technicianRccm.clear();
    const XlsxSheet s = Xlsx(build(config, {}, 10, 18)).sheet(2);
    QCOMPARE(s.cell(QStringLiteral("B1")).value, t.tr(QStringLiteral("description")));
    QCOMPARE(s.cell(QStringLiteral("A2")).value, t.tr(QStringLiteral("subtotalBeforeMargin")));
    // Nothing to sum: plain zeros, since SUM(J2:J1) would refer to itself.
    for (const char* ref : {"J2", "K2", "L2", "M2", "N2"}) {
        QVERIFY2(s.cell(QLatin1String(ref)).formula.isEmpty(), ref);
        QCOMPARE(s.cell(QLatin1String(ref)).value, QStringLiteral("0"));
    }
    QCOMPARE(s.cell(QStringLiteral("J3")).formula, QStringLiteral("J2*10.0/100"));
    QCOMPARE(s.cell(QStringLiteral("J4")).formula, QStringLiteral("(J2+J3)*18.0/100"));
    QCOMPARE(s.cell(QStringLiteral("J5")).formula, QStringLiteral("((J2+J3)+J4)"));
    // A margin and a tax on nothing still produce their lines, with 0 as the stored result.
    QCOMPARE(cached(s.cell(QStringLiteral("J5"))), 0.0);
    // Footer: no city leaves ", " before the date; no registration, no line.
    QCOMPARE(s.cell(QStringLiteral("A9")).value, QStringLiteral(", ") + kDate);
    QCOMPARE(s.lastRow, 9);
}

// A quantity and a total are stored as the figures a person computes, not
// as their binary products: a spreadsheet shows the stored text when asked
// for more digits, and a workbook read back must give the figure typed.
void TestExcelWorkbook::storedQuantitiesAreDecimal_data()
{
    QTest::addColumn<ComputationRow>("row");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("total");

    // A price of 3 carries the binary remainder of the quantity into the total, so both cells are
    // put to the test: 0.7 and 2.1 are expected.
    ComputationRow measured = makeRow(1, QStringLiteral("Bordures"), QString(), 3);
    measured.measureLines = {MeasureLine{.count = 10, .length = 0.07}}; // 0.7000000000000001 in binary
    QTest::newRow("a measure line of 0,07 x 10") << measured << "0.7" << "2.1";
    // Reaches the same 0.7 through the row's own multiplier and length, so both ways of entering a
    // quantity are covered.
    ComputationRow own = makeRow(1, QStringLiteral("Bordures"), QString(), 3);
    own.multiplier = 10;
    own.length = 0.07;
    QTest::newRow("its own 0,07 x 10") << own << "0.7" << "2.1";
}

void TestExcelWorkbook::storedQuantitiesAreDecimal()
{
    QFETCH(ComputationRow, row);
    const Xlsx xlsx(build(fixtureConfig(CurrencyType::eur), {row}, 0, 0));
    const XlsxSheet s = xlsx.sheet(2);
    // Compared as text on purpose. As numbers, 0.7 and 0.7000000000000001 are equal for QCOMPARE,
    // which allows a small relative difference on doubles, and the test would prove nothing. The
    // row has no section, so it sits on sheet row 2.
    QTEST(s.cell(QStringLiteral("G2")).value, "quantity");
    QCOMPARE(s.cell(QStringLiteral("J2")).formula, QStringLiteral("G2*I2"));
    QTEST(s.cell(QStringLiteral("J2")).value, "total");
}

void TestExcelWorkbook::coverSheet_data()
{
    QTest::addColumn<ProjectConfig>("config");
    QTest::addColumn<QStringList>("column");     // A4.. as written, '' for an empty row
    QTest::addColumn<QStringList>("values");     // B of the label lines, in order

    const Translations t(LanguageType::fr);
    // Label lines end in a colon and headings do not. coverSheet() tells the two apart by that
    // alone, so an expected entry without a colon is checked as a heading.
    auto label = [&](const char* key) { return t.tr(QLatin1String(key)) + QLatin1Char(':'); };
    const QString project = t.tr(QStringLiteral("exportProject"));
    const QString client = t.tr(QStringLiteral("exportClient"));
    const QString technician = t.tr(QStringLiteral("exportTechnician"));

    // The client's name and surname take a row each, whereas the technician's are joined in one
    // cell, "Marie Curie". That is why the expected column has a single name line for the
    // technician.
    ProjectConfig physical = fixtureConfig(CurrencyType::eur);
    QTest::newRow("physical client, everything set")
        << physical
        << QStringList{project, label("country"), label("city"), label("municipality"), label("currency"), QString(),
                       client, label("exportName"), label("exportSurname"), QString(), technician,
                       label("exportName"), label("exportTitle"), label("exportRegistration")}
        << QStringList{QStringLiteral("Côte d'Ivoire"), QStringLiteral("Abidjan"), QStringLiteral("Cocody"),
                       QStringLiteral("EUR"), QStringLiteral("Awa"), QStringLiteral("Koné"),
                       QStringLiteral("Marie Curie"), QStringLiteral("Ingénieure"), QStringLiteral("CI-ABJ-2020-B-123")};

    ProjectConfig legal = fixtureConfig(CurrencyType::fcfa);
    // A legal client is shown by company and registration number. The name and surname from the
    // fixture are still set, and must not appear.
    legal.clientType = ClientType::legal;
    legal.companyName = QStringLiteral("Bâtir & Co");
    legal.rccmClient = QStringLiteral("RC-778");
    // A value left out in the middle of a block must not leave a gap: the currency moves up into
    // the row of the municipality.
    legal.municipality.clear();
    // With these four fields empty, nothing is left to print below the technician heading.
    legal.technicianName.clear();
    legal.technicianSurname.reset();
    legal.technicianTitle.clear();
    legal.technicianRccm.clear();
    // Empty values take no row; a block without lines is its heading alone.
    QTest::newRow("legal client, blanks left out")
        << legal
        << QStringList{project, label("country"), label("city"), label("currency"), QString(), client,
                       label("exportCompany"), label("rccm"), QString(), technician}
        << QStringList{QStringLiteral("Côte d'Ivoire"), QStringLiteral("Abidjan"), QStringLiteral("FCFA"),
                       QStringLiteral("Bâtir & Co"), QStringLiteral("RC-778")};
}

void TestExcelWorkbook::coverSheet()
{
    QFETCH(ProjectConfig, config);
    QFETCH(QStringList, column);
    QFETCH(QStringList, values);
    const Translations t(LanguageType::fr);
    const Xlsx xlsx(build(config, fixtureRows(), 0, 0));
    const XlsxSheet s = xlsx.sheet(1);

    QCOMPARE(s.cell(QStringLiteral("A1")).value, t.tr(QStringLiteral("exportDocTitle")));
    QVERIFY(s.merges.contains(QStringLiteral("A1:B1")));
    QCOMPARE(s.rowHeights.value(1), 45.0);
    const XlsxStyle title = xlsx.style(s.cell(QStringLiteral("A1")).style);
    QCOMPARE(title.fill, argb("1565C0"));
    QCOMPARE(title.fontSize, 18.0);
    QCOMPARE(s.cell(QStringLiteral("A2")).value, t.tr(QStringLiteral("exportAppName")));
    QVERIFY(!s.cell(QStringLiteral("A3")).present);

    QStringList readValues;
    // Walks down column A from row 4. An empty entry must be a row without a cell, a heading is
    // checked for its merge, border and height, and a label line for its grey text.
    for (int i = 0; i < column.size(); ++i) {
        const int row = 4 + i;
        const XlsxCell a = s.cell(QStringLiteral("A%1").arg(row));
        QCOMPARE(a.value, column[i]);
        if (column[i].isEmpty()) {
            QVERIFY(!a.present);
        } else if (!column[i].endsWith(QLatin1Char(':'))) { // a heading
            QVERIFY(s.merges.contains(QStringLiteral("A%1:B%1").arg(row)));
            const XlsxStyle heading = xlsx.style(a.style);
            QCOMPARE(heading.bottomStyle, QStringLiteral("medium"));
            QCOMPARE(heading.bottomColor, argb("1565C0"));
            QCOMPARE(s.rowHeights.value(row), 28.0);
        } else {
            QCOMPARE(xlsx.style(a.style).fontColor, argb("616161"));
            // Only label lines add a value, so the list can be compared with the expected one
            // without knowing on which rows the values stand.
            readValues.append(s.cell(QStringLiteral("B%1").arg(row)).value);
        }
    }
    QCOMPARE(readValues, values);
    // Two empty rows, then the date of generation.
    const int generated = 4 + int(column.size()) + 2;
    QCOMPARE(s.cell(QStringLiteral("A%1").arg(generated)).value,
             t.tr(QStringLiteral("exportGenerated")) + QStringLiteral(": ") + kDate);
    QVERIFY(s.merges.contains(QStringLiteral("A%1:B%1").arg(generated)));
    QCOMPARE(s.lastRow, generated);
}

void TestExcelWorkbook::sheetNames_data()
{
    // `wanted` is the name asked for, `taken` holds the names already in the workbook, and `name`
    // is what must come out, "Fallback" being the replacement when nothing usable remains.
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("name");
    QTest::newRow("kept") << QStringLiteral("Métré") << QStringList{} << QStringLiteral("Métré");
    QTest::newRow("forbidden characters dropped")
        << QStringLiteral("[Devis] 1/2: *calcul?\\") << QStringList{} << QStringLiteral("Devis 12 calcul");
    // Excel allows at most 31 characters in a sheet name, and the expected text is exactly that
    // long.
    QTest::newRow("cut at 31") << QStringLiteral("Computo metrico estimativo dettagliato") << QStringList{}
                               << QStringLiteral("Computo metrico estimativo dett");
    // The emoji takes two UTF-16 units, the 31st and the 32nd. A plain cut at 31 would keep its
    // first half alone, so the whole character has to go and 30 remain.
    QTest::newRow("no surrogate half")
        << QString(30, QLatin1Char('x')) + QStringLiteral("🏗end") << QStringList{} << QString(30, QLatin1Char('x'));
    // An apostrophe is not allowed as the first or last character of a sheet name.
    QTest::newRow("apostrophes at the ends") << QStringLiteral("'Garde'") << QStringList{} << QStringLiteral("Garde");
    QTest::newRow("nothing left") << QStringLiteral("[*?]") << QStringList{} << QStringLiteral("Fallback");
    // Sheet names must differ by more than case, so "garde" cannot stand beside "Garde".
    QTest::newRow("taken, any case") << QStringLiteral("garde") << QStringList{QStringLiteral("Garde")}
                                     << QStringLiteral("Fallback");
}

void TestExcelWorkbook::sheetNames()
{
    QFETCH(QString, wanted);
    QFETCH(QStringList, taken);
    QFETCH(QString, name);
    QCOMPARE(validSheetName(wanted, QStringLiteral("Fallback"), taken), name);

    // The workbook takes whatever the translations give, made valid.
    TranslationMap map = Translations(LanguageType::fr).map();
    // The same cases go through the whole builder: `wanted` becomes the cover's name, and the
    // second sheet gets the first taken name, or "Calcul" if there is none.
    map.insert(QStringLiteral("exportCoverSheet"), wanted);
    map.insert(QStringLiteral("exportComputationSheet"), taken.value(0, QStringLiteral("Calcul")));
    const Xlsx xlsx(build(fixtureConfig(CurrencyType::eur), fixtureRows(), 0, 0, Translations(map)));
    const QString cover = validSheetName(wanted, QStringLiteral("Sheet1"));
    // The cover is named first and then counts as taken for the second sheet. With "garde" and
    // "Garde" the cover keeps its name and the computation sheet falls back to "Sheet2".
    QCOMPARE(xlsx.sheetNames(),
             (QStringList{cover, validSheetName(taken.value(0, QStringLiteral("Calcul")), QStringLiteral("Sheet2"),
                                                {cover})}));
    // The sheet must still be found and hold its header, whatever it ended up being called.
    QCOMPARE(xlsx.sheet(2).cell(QStringLiteral("A1")).value, QStringLiteral("#"));
}

void TestExcelWorkbook::fileName_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << QStringLiteral("Awa Koné") << QStringLiteral("BoQ_Awa_Kon_20260105.xlsx");
    // Each space becomes an underscore, while "â" and "&" are dropped. The two spaces around the
    // ampersand therefore leave two underscores in a row.
    QTest::newRow("ampersand") << QStringLiteral("Bâtir & Co") << QStringLiteral("BoQ_Btir__Co_20260105.xlsx");
    // A name without a single usable character still gives a valid file name, with nothing between
    // the two underscores.
    QTest::newRow("nothing kept") << QStringLiteral("éàç") << QStringLiteral("BoQ__20260105.xlsx");
}

void TestExcelWorkbook::fileName()
{
    QFETCH(QString, client);
    QFETCH(QString, fileName);
    ProjectConfig config = fixtureConfig(CurrencyType::eur);
    // As a legal client, the config names its company, so the tested text goes in whole and is not
    // split into name and surname.
    config.clientType = ClientType::legal;
    config.companyName = client;
    QCOMPARE(boqExportFileName(config, kToday), fileName);
}

void TestExcelWorkbook::exportToFolder()
{
    // Two separate folders, so the test can show that the export goes to the documents folder and
    // leaves the downloads folder untouched.
    QTemporaryDir documents;
    QTemporaryDir downloads;
    const FixedKnownFolders folders(documents.path(), downloads.path(), QString());
    const ProjectConfig config = fixtureConfig(CurrencyType::eur);
    const QString expectedPath = documents.filePath(QStringLiteral("BoQ_Awa_Kon_20260105.xlsx"));
    {
        // The inner block closes the file, which writes its content to disk before the export has
        // to replace it.
        QFile old(expectedPath);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older export");
    }
    const Translations t(LanguageType::fr);
    const QString path = exportExcelToFolder(config, fixtureRows(), t, 10, 18, folders, kToday);
    QCOMPARE(path, expectedPath);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The older file is replaced by the whole workbook, and nothing else is
    // left in the folder.
    const Xlsx xlsx(file.readAll());
    // The grand total is the last formula of the sheet, so finding it intact shows that the new
    // workbook was written down to its amounts.
    QCOMPARE(xlsx.sheet(2).cell(QStringLiteral("J15")).formula, QStringLiteral("((J12+J13)+J14)"));
    // Hidden files are listed as well, so that a temporary file left behind under a dotted name
    // would be noticed.
    QCOMPARE(QDir(documents.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
    QVERIFY(QDir(downloads.path()).isEmpty());
}

void TestExcelWorkbook::failedExportLeavesNothing()
{
    QTemporaryDir documents;
    const FixedKnownFolders folders(documents.path(), QString(), QString());
    const ProjectConfig config = fixtureConfig(CurrencyType::eur);
    // The name is computed the same way as in the export, so the old file stands exactly where the
    // new one would go.
    const QString path = documents.filePath(boqExportFileName(config, kToday));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older export");
    }
    // A cell holds at most 32 767 characters: the writer refuses the row,
    // and the export fails instead of leaving the description out.
    QList<ComputationRow> rows = fixtureRows();
    rows[5].description = QString(40000, QLatin1Char('x'));
    const Translations t(LanguageType::fr);
    // The builder is checked on its own first, then the export, which must pass the same kind of
    // exception on to its caller.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, buildExcelWorkbook(config, rows, t, 0, 0, kToday));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, exportExcelToFolder(config, rows, t, 0, 0, folders, kToday));
    // After the failure the folder holds the old file and nothing more, not even a partial one,
    // and the old content must be the same byte for byte.
    QCOMPARE(QDir(documents.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("an older export"));
}

void TestExcelWorkbook::exportInBackground()
{
    QTemporaryDir documents;
    const FixedKnownFolders folders(documents.path(), QString(), QString());
    const ProjectConfig config = fixtureConfig(CurrencyType::fcfa);
    const Translations t(LanguageType::fr);
    QFuture<QString> done = exportExcelToFolderInBackground(config, fixtureRows(), t, 10, 18, folders, kToday);
    // qWaitFor() keeps processing events while it waits, for up to a minute. Once it succeeds,
    // result() returns at once.
    QVERIFY(QTest::qWaitFor([&] { return done.isFinished(); }, 60000));
    const QString path = done.result();
    QCOMPARE(path, documents.filePath(boqExportFileName(config, kToday)));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(Xlsx(file.readAll()).sheet(2).cell(QStringLiteral("J15")).formula, QStringLiteral("((J12+J13)+J14)"));

    // A failure reaches the future, and no file is written.
    QList<ComputationRow> rows = fixtureRows();
    // The oversized text is in the notes this time, so the refusal is shown for another column
    // than in the test before.
    rows[0].notes = QString(40000, QLatin1Char('n'));
    // The first export has to go, or the folder could not be empty at the end. QFile closes the
    // open file itself before removing it.
    QVERIFY(file.remove());
    QFuture<QString> failed = exportExcelToFolderInBackground(config, rows, t, 0, 0, folders, kToday);
    QVERIFY(QTest::qWaitFor([&] { return failed.isFinished(); }, 60000));
    // The exception was thrown on another thread. The future stores it and result() throws it
    // again here, with its type intact.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, failed.result());
    QVERIFY(QDir(documents.path()).isEmpty());
}

void TestExcelWorkbook::libreOfficeRecalculatesOurTotals()
{
    QTemporaryDir dir;
    const Translations t(LanguageType::fr);
    // `name` becomes the base name of the workbook file, so the rule of convertWithLibreOffice()
    // applies: no name may begin with another one.
    struct Case {
        QString name;
        CurrencyType currency;
        QList<ComputationRow> rows;
        double margin;
        double tax;
    };
    // The first case has all lines, the second a reduction without tax, the third no rows at all.
    // Each needs a margin or a tax, because the check of the grand total below expects it on a
    // line of its own under the totals row.
    const QList<Case> cases{{QStringLiteral("eur"), CurrencyType::eur, fixtureRows(), 10, 18},
                            {QStringLiteral("fcfa"), CurrencyType::fcfa, fixtureRows(), -7.5, 0},
                            {QStringLiteral("empty"), CurrencyType::eur, {}, 10, 18}};
    QStringList files;
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name + QStringLiteral(".xlsx"));
        QFile f(path);
        // The file is closed at the end of each pass, so all workbooks are complete on disk before
        // LibreOffice opens them.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(build(fixtureConfig(c.currency), c.rows, c.margin, c.tax));
        files.append(path);
    }
    // Default settings show the stored results; a profile that recalculates
    // on load shows the formulas' own results. Both must be ours.
    for (const bool recalculate : {false, true}) {
        const QHash<QString, QString> converted = convertWithLibreOffice(files, recalculate);
        for (int i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            const QList<QStringList> csv = parseCsv(converted.value(files[i]));
            // The totals row: 12 for the fixture rows, 2 when there are none. In that case the
            // loop over data rows does not run.
            const int T = c.rows.isEmpty() ? 2 : 12;
            const double base = sumOf(c.rows);
            const double marginAmount = base * c.margin / 100;
            const double taxAmount = (base + marginAmount) * c.tax / 100;
            const QString what = c.name + (recalculate ? QStringLiteral(" recalculated") : QStringLiteral(" as stored"));
            QVERIFY2(sameAmount(csvNumber(csv, T, 9), base), qPrintable(what));
            for (int row = 2; row < T; ++row) {
                // Row totals of data rows (section rows have no number in A).
                if (csv.value(row - 1).value(0).toInt() > 0) {
                    // Column A holds the position in the list counted from 1, so number 1 is
                    // rows[0]. A section title is not a number, converts to 0 and is passed over
                    // by the condition above.
                    const ComputationRow& r = c.rows.at(csv.value(row - 1).value(0).toInt() - 1);
                    QVERIFY2(sameAmount(csvNumber(csv, row, 9), rowTotal(r)), qPrintable(what));
                }
            }
            // Moves on only for lines that exist. The first case reads rows 13, 14 and 15, the
            // second the margin on 13 and the grand total on 14, the empty one rows 3, 4 and 5.
            int line = T + 1;
            if (c.margin != 0)
                QVERIFY2(sameAmount(csvNumber(csv, line++, 9), marginAmount), qPrintable(what));
            if (c.tax != 0)
                QVERIFY2(sameAmount(csvNumber(csv, line++, 9), taxAmount), qPrintable(what));
            QVERIFY2(sameAmount(csvNumber(csv, line, 9), base + marginAmount + taxAmount), qPrintable(what));
            const std::array<double, 4> costSums = costSumsOf(c.rows);
            // Columns 10 to 13 of the CSV are K to N, so subtracting 10 gives the index into the
            // four sums.
            for (int col = 10; col <= 13; ++col)
                QVERIFY2(sameAmount(csvNumber(csv, T, col), costSums[std::size_t(col - 10)]), qPrintable(what));
        }
    }
}

// The description cell as written: the measure-line values with two
// decimals as QString::number gives them (an exact tie rounds away from
// zero, -0 has no sign), and texts in UTF-8 as QString::toUtf8 gives them.
void TestExcelWorkbook::descriptionTexts_data()
{
    // Each case prints one measure line with nothing but a length, so the text after the line
    // break is just that number.
    QTest::addColumn<QString>("description");
    QTest::addColumn<double>("length");
    QTest::addColumn<QString>("expected"); // after "[NUOVA COSTRUZIONE] "

    const QString plain = QStringLiteral("Mur");
    QTest::newRow("tie 0.125") << plain << 0.125 << QStringLiteral("Mur\n0,13");
    QTest::newRow("tie -0.625") << plain << -0.625 << QStringLiteral("Mur\n-0,63");
    QTest::newRow("tie 1.375") << plain << 1.375 << QStringLiteral("Mur\n1,38");
    // Ties of the decimal value (2.675 is 2.67499999999999982236431605997495353221893310546875
    // in binary), and no sign on a zero.
    QTest::newRow("2.675 is a decimal tie") << plain << 2.675 << QStringLiteral("Mur\n2,68");
    // In binary this value lies slightly below 1.005, and rounding the binary value would give
    // 1,00. The expected 1,01 comes from rounding the decimal figure as typed.
    QTest::newRow("1.005 is a decimal tie") << plain << 1.005 << QStringLiteral("Mur\n1,01");
    // Rounds to zero, and the minus sign has to go with it: "-0,00" would be wrong.
    QTest::newRow("minus a little") << plain << -0.001 << QStringLiteral("Mur\n0,00");
    QTest::newRow("minus zero") << plain << -0.0 << QStringLiteral("Mur\n0,00");
    // Larger than a 64-bit integer can hold, and still written with all its digits and no
    // exponent.
    QTest::newRow("big") << plain << 1e20 << QStringLiteral("Mur\n100000000000000000000,00");
    // Accents take two bytes in UTF-8, and the last character is a surrogate pair in UTF-16 that
    // must come out as one character of four bytes.
    QTest::newRow("accents and a pair")
        << QStringLiteral("Béton ; 350 kg/m³ \U0001F9F1") << 2.0 << QStringLiteral("Béton ; 350 kg/m³ \U0001F9F1\n2,00");
    // Half a surrogate pair has no UTF-8 form. Both the high half before "b" and the low half at
    // the end must turn into a question mark, and the letters between them must survive.
    QTest::newRow("lone surrogates") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00))
                                     << 2.0 << QStringLiteral("a?b?\n2,00");
}

void TestExcelWorkbook::descriptionTexts()
{
    QFETCH(QString, description);
    QFETCH(double, length);
    QFETCH(QString, expected);
    // The cells of the quote PDF print the same text.
    const QString number = fixedDecimalText(length, 2).replace(QLatin1Char('.'), QLatin1Char(','));
    // Checks the table against the shared number function before any workbook is built, so a
    // failure here points at the number text and not at the sheet.
    QVERIFY2(expected.endsWith(QLatin1Char('\n') + number), qPrintable(number));
    ComputationRow row = makeRow(1, description, QString(), 10);
    row.measureLines = {MeasureLine{.length = length}};
    // The notes column gets the same text without measure lines, so it shows the conversion of the
    // characters alone.
    row.notes = description;
    const XlsxSheet s = Xlsx(build(fixtureConfig(CurrencyType::eur), {row}, 0, 0)).sheet(2);
    QCOMPARE(s.cell(QStringLiteral("B2")).value, QStringLiteral("[NUOVA COSTRUZIONE] ") + expected);
    // Everything before the first line break is the description, so the descriptions in the table
    // must not contain one themselves.
    QCOMPARE(s.cell(QStringLiteral("O2")).value, expected.left(expected.indexOf(QLatin1Char('\n'))));
}

// Runs with a QCoreApplication and no windowing, so no display is needed. The class is declared in
// a .cpp file, which is why the generated .moc has to be included after it.
QTEST_GUILESS_MAIN(TestExcelWorkbook)
#include "tst_excel_workbook.moc"
