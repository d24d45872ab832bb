// The quote PDF, generated from projects stored in a real database and read
// back with poppler-utils (pdfinfo, pdffonts, pdftotext, pdfimages): texts and
// amounts in order, fonts, information entries, pages and page numbers,
// rows taller than a page, the export action and its messages.

#include "core/clock.h"
#include "core/format.h"
#include "core/ui/colors.h"
#include "core/ui/snack.h"
#include "documents/pdf_layout.h"
#include "documents/quote_pdf.h"
#include "documents/quote_pdf_parts.h"
#include "store/app_database.h"
#include "store/project/project_config_repository.h"
#include "store/rows/computation_rows_repository.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <numeric>

#include "tests/support/pdf_tools.h"

using namespace qd;

namespace {

// U+00A0, which the formatted amounts carry after the number: a row total reads "120,00" and this
// character, a totals value adds a plain blank and "EUR" after it. It looks like a blank in a
// failure message but compares unequal to one.
const QString kNbsp(QChar(0x00A0));
// The one instant behind the fake clock and the quote's date. The expected file names ("20260105")
// and the printed dates ("05/01/2026") are written out in the tests, so they must change along
// with it.
const QDateTime kNow(QDate(2026, 1, 5), QTime(14, 30));

using test::run;

// Pages count from 1, the cover. The same number for -f and -l limits the output to that page,
// -layout keeps the cells of a table row on one line in their printed order, and the final "-"
// sends the text to standard output instead of a file.
QString pageText(const QString& pdf, int page)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                             QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
}

// The pages come in one string with a form feed after each, which bandsStayWithTheirFirstRow
// splits at. One process for the whole document also keeps a quote of over a thousand pages quick
// to read.
QString allText(const QString& pdf)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

using test::infoField;

// A missing "Pages" field gives 0, and a loop from page 2 then checks nothing at all. The tests
// that loop over pages therefore also require a least page count or something that had to be seen
// on the way.
int pageCount(const QString& pdf)
{
    return infoField(run(QStringLiteral("pdfinfo"), {pdf}), QStringLiteral("Pages")).toInt();
}

// Money as the layout prints it, the trailing no-break space dropped, which
// pdftotext turns into a blank.
QString money(double amount)
{
    // trimmed() counts U+00A0 as white space, so it takes off the trailing one too. Rounding to
    // the cent is left to the formatter the quote itself uses, so an expected amount cannot differ
    // from the printed one by its rounding.
    return currencyNumberFormat(CurrencyType::eur).format(amount).trimmed();
}

// The values are tied to expectations further down: the legal client type brings the company and
// RCCM lines to the cover and the company name into the title, and the registration is left unset
// because smallQuote checks that its line is absent.
ProjectConfig fixtureConfig()
{
    ProjectConfig c = ProjectConfig::empty(FakeClock(kNow));
    // StoredProject::store() writes and reads the rows under this id, so a config without it would
    // not find its rows in the same way.
    c.projectId = QStringLiteral("p-1");
    c.projectRef = QStringLiteral("REF-2026-07");
    c.city = QStringLiteral("Lyon");
    c.country = QStringLiteral("France");
    c.projectAddress = QStringLiteral("12 rue des Lilas");
    c.clientType = ClientType::legal;
    // The ampersand is here for the file name: it is dropped while the blanks on both sides become
    // underscores, which gives "Metre_Dupont__Fils_20260105.pdf" with two in a row.
    c.companyName = QStringLiteral("Dupont & Fils");
    c.clientName = QStringLiteral("Jean");
    c.rccmClient = QStringLiteral("RC-778");
    c.technicianName = QStringLiteral("Marie");
    c.technicianSurname = QStringLiteral("Curie");
    c.technicianTitle = QStringLiteral("Ingénieure");
    c.currency = CurrencyType::eur;
    return c;
}

// The quantity given here stands as the row's manual quantity. A test that wants it computed from
// dimensions or measure lines has to reset manualQuantity afterwards, and the 0 it passed then no
// longer matters.
ComputationRow makeRow(int order, const QString& description, const QString& section, double quantity, double price,
                       CategoryType category = CategoryType::newConstruction)
{
    return test::printedRow(order, description, section, quantity, price, category);
}

// A project stored in a database in a temporary folder and read back as the
// export reads it.
struct StoredProject {
    // The order of these members matters. The database takes its path from the folder and its time
    // from the clock, so both are built before it; on destruction it goes first, before the folder
    // is deleted under it.
    QTemporaryDir dir;
    FakeClock clock{kNow};
    // The path is worked out once, while this member is built, and the lambda keeps its own copy
    // of the string rather than a reference to the folder object.
    AppDatabase database{[p = dir.filePath(QStringLiteral("quote.db"))] { return p; }, clock};

    // The input comes from what the repositories read back, not from the arguments, so a field
    // lost in the database shows up in the PDF tests. Margin and tax are percentages: 12.5 means
    // 12.5 %, and a negative margin is a reduction.
    QuotePdfInput store(const ProjectConfig& config, const QList<ComputationRow>& rows, double margin, double tax)
    {
        SqliteProjectConfigRepository configs(database, clock);
        configs.save(config);
        SqliteComputationRowsRepository repository(database, clock);
        repository.syncRows(rows, config.projectId);
        QuotePdfInput in;
        in.config = configs.load(config.userId).value();
        in.rows = repository.loadByProject(config.projectId);
        // French is the default because most expected texts are French. Tests of another language
        // replace this field on the returned input, as those with signatures fill in theirs.
        in.translations = Translations(LanguageType::fr);
        in.marginPercent = margin;
        in.tax2Percent = tax;
        in.now = kNow;
        return in;
    }

    // QD_KEEP_PDFS=1 keeps the files, to look at the pages.
    QString write(const QuotePdfInput& in)
    {
        // Only the presence of the variable is looked at, so setting it to 0 keeps the files as
        // well. Automatic removal has to be off before the project goes out of scope, since the
        // folder's destructor does the deleting.
        if (qEnvironmentVariableIsSet("QD_KEEP_PDFS")) {
            dir.setAutoRemove(false);
            qInfo("%s", qPrintable(dir.path()));
        }
        return saveQuotePdf(in, dir.path()).path;
    }
};

// The outcome of an export, the event loop turning meanwhile.
std::optional<SavedQuotePdf> finished(QFuture<std::optional<SavedQuotePdf>> future)
{
    // Calling result() at once would block the main thread, and the progress card and messages
    // need its event loop. qFatal is used because QVERIFY returns without a value, which does not
    // compile in a function that returns one.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 60000))
        qFatal("the export did not finish");
    // An empty optional means the export ended without a file, because there was nothing to export
    // or the writing failed.
    return future.result();
}

// Makes the bytes of a picture with a hand-drawn-looking stroke. Despite the name, the format
// argument decides the encoding, so "JPG" gives JPEG bytes. The stroke swings 10 pixels around the
// middle (50 to 70 for a height of 120), so the height must be more than about 20 to keep it
// inside.
QByteArray pngSignature(int w, int h, const char* format)
{
    // RGB32 has no alpha channel. A transparent picture can bring a soft mask into a PDF, which
    // pdfimages lists as an entry of its own, and signatureImages counts the entries.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < w; ++x)
        image.setPixel(x, h / 2 + int(10 * std::sin(x / 10.0)), qRgb(0, 0, 0));
    // The buffer writes into this array without owning it, so the array is declared first and
    // outlives it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// Qt Test calls each private slot as a test, in the order of declaration. A slot ending in _data
// fills the table for the slot of the same name, which then runs once per row and reads its
// columns with QFETCH. Inside the class these names hide the functions of namespace qd that they
// test.
class TestQuotePdf : public QObject {
    Q_OBJECT

private slots:
    void splitLongText_data();
    void splitLongText();
    void totalsLines_data();
    void totalsLines();
    void rowTexts();
    void signaturePlacement_data();
    void signaturePlacement();
    void sizeAndMessage();

    // The slots above check the helper functions on their own, without writing a PDF. Those below
    // mostly write one and read it back, apart from a few that test the pagination, the text
    // layout or the column widths directly.
    void smallQuote();
    void marginAndTaxOnlyWhenSet();
    void multiPageTable();
    void headsOnlyOverRows_data();
    void headsOnlyOverRows();
    void rowTallerThanPage();
    void bandsStayWithTheirFirstRow();
    void keepWithNextPagination();
    void longSummaryRepeatsItsHead();
    void repeatedPartPagination();
    void longTexts();
    void signatureImages();
    void exportAction();
    void exportShowsProgress();
    void everyTextHasItsGlyphs_data();
    void everyTextHasItsGlyphs();
    void textReadsAsTyped();
    void laidOutTextDrawsAsPainter_data();
    void laidOutTextDrawsAsPainter();
    void figureColumnsFit_data();
    void figureColumnsFit();
    void bigFiguresPrintWhole_data();
    void bigFiguresPrintWhole();
};

// The sizes show the rule: at most 900 characters to a piece, cut at a blank when there is one
// late enough in the piece, otherwise cut hard at 900.
void TestQuotePdf::splitLongText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<bool>("cutAtBlank");
    // An empty text gives no piece at all rather than one empty piece.
    QTest::newRow("empty") << QString() << QList<int>{} << false;
    // A text that needs no cut is kept as it is, its outer blanks included: 2 + 2 + 2 = 6
    // characters.
    QTest::newRow("short untrimmed") << QStringLiteral("  ab  ") << QList<int>{6} << false;
    QTest::newRow("exactly 900") << QString(900, QLatin1Char('x')) << QList<int>{900} << false;
    QTest::newRow("1000 without blank") << QString(1000, QLatin1Char('x')) << QList<int>{900, 100} << false;
    QString early(1000, QLatin1Char('x'));
    // This blank lies before the middle of a 900-character piece. Cutting there would leave a
    // short first piece of 300, so it is passed over and the cut falls at 900.
    early[300] = QLatin1Char(' ');
    QTest::newRow("blank before 450") << early << QList<int>{900, 100} << false;
    QString words;
    while (words.size() < 2000)
        words += QStringLiteral("abcd ");
    words.truncate(2000);
    // The blanks stand at 4, 9, 14 and so on up to 899. The first piece is 0 to 898, the blank at
    // 899 is dropped, the second piece is 900 to 1798, the blank at 1799 is dropped, and 200
    // characters are left: 899 + 1 + 899 + 1 + 200 = 2000.
    QTest::newRow("2000 with blanks") << words << QList<int>{899, 899, 200} << true;
}

void TestQuotePdf::splitLongText()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, sizes);
    QFETCH(bool, cutAtBlank);
    // The qualifier is needed: without it the name means this test slot, which takes no argument.
    const QStringList pieces = qd::splitLongText(text);
    QList<int> got;
    for (const QString& p : pieces)
        got << int(p.size());
    QCOMPARE(got, sizes);
    if (cutAtBlank) {
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            QVERIFY(pieces[i].size() <= 900);
            QVERIFY(!pieces[i].startsWith(QLatin1Char(' ')));
            if (i + 1 < pieces.size()) // the last piece is the rest as it is
                QVERIFY(!pieces[i].endsWith(QLatin1Char(' ')));
        }
    }
    // Nothing but the blanks at the cuts is lost.
    QCOMPARE(pieces.join(QString()).remove(QLatin1Char(' ')), QString(text).remove(QLatin1Char(' ')));
}

// All cases start from a subtotal of 1000. Percentages in the labels are printed with a point
// ("12.5%") and amounts in the European way ("1.000,00").
void TestQuotePdf::totalsLines_data()
{
    QTest::addColumn<double>("margin");
    QTest::addColumn<double>("tax");
    QTest::addColumn<QStringList>("lines");
    // The no-break space ends the formatted number; the plain blank and the currency code are
    // added after it. Both are part of the expected text.
    const QString eur = kNbsp + QStringLiteral(" EUR");
    // A margin or a tax of zero has no line of its own, while the subtotal and the grand total are
    // there even when they are equal.
    QTest::newRow("none") << 0.0 << 0.0
                          << QStringList{QStringLiteral("Sous-total|1.000,00") + eur,
                                         QStringLiteral("Total général|1.000,00") + eur};
    // 10 % of 1000 is 100, which leaves 900. The label keeps the ASCII hyphen of "-10%", but the
    // amount is written with the true minus sign U+2212 and a blank.
    QTest::newRow("reduction") << -10.0 << 0.0
                               << QStringList{QStringLiteral("Sous-total|1.000,00") + eur,
                                              QStringLiteral("Marge / Remise (-10%)|\u2212 100,00") + eur,
                                              QStringLiteral("Total général|900,00") + eur};
    // The tax is taken on the amount after the margin: 1000 + 125 = 1125, 12 % of it is 135, and
    // the total is 1260. Taken on the subtotal the tax would be 120.
    QTest::newRow("margin 12.5 and tax 12")
        << 12.5 << 12.0
        << QStringList{QStringLiteral("Sous-total|1.000,00") + eur,
                       QStringLiteral("Marge / Remise (12.5%)|+ 125,00") + eur,
                       QStringLiteral("Taxe (12%)|+ 135,00") + eur,
                       QStringLiteral("Total général|1.260,00") + eur};
}

void TestQuotePdf::totalsLines()
{
    QFETCH(double, margin);
    QFETCH(double, tax);
    QFETCH(QStringList, lines);
    // Label and value are joined with a bar below, so one comparison covers the texts, their order
    // and the absence of further lines.
    const auto got = quoteTotalsLines(PricingTotals{1000, margin, tax}, CurrencyType::eur, Translations(LanguageType::fr));
    QStringList texts;
    for (const auto& l : got)
        texts << l.label + QLatin1Char('|') + l.value;
    QCOMPARE(texts, lines);
}

// Cells are addressed by index here and in bigFiguresPrintWhole. In ownLine, 1 is the section
// code, 2 the count, 3 to 5 length, width and height, 6 the quantity with its unit and 8 the row
// total. A measure line has its label at 0 and uses 2 to 6 in the same way.
void TestQuotePdf::rowTexts()
{
    ComputationRow plain = makeRow(1, QStringLiteral("Dalle"), QStringLiteral("masonry"), 0, 10);
    // With the manual quantity gone the dimensions decide. Length 4 and width 3 without a height
    // give 12, shown in m2 although the mode is volume, and 12 at a price of 10 gives the 120,00
    // checked below. The missing height prints as a dash.
    plain.manualQuantity.reset();
    plain.calcMode = CalcMode::volume;
    plain.multiplier = 1;
    plain.length = 4;
    plain.width = 3;
    const PdfRowTexts own = pdfRowTexts(plain, CurrencyType::eur);
    QCOMPARE(own.ownLine.mid(1, 6), (QStringList{itemCategoryShortCode(ItemCategory::masonry), QString(), QStringLiteral("4,00"),
                                                 QStringLiteral("3,00"), QStringLiteral("-"),
                                                 QStringLiteral("12,00 m2")}));
    QCOMPARE(own.ownLine.at(8), QStringLiteral("120,00") + kNbsp);
    QVERIFY(own.measureLines.isEmpty());

    ComputationRow lined = plain;
    // The row's own dimensions are removed so that the quantity can come from the measure lines
    // alone: 2.5 x 2 = 5, 3 x 1 = 3, and 5 for the line without a count, which counts as one. The
    // sum is the 13,00 checked below.
    lined.length.reset();
    lined.width.reset();
    lined.measureLines = {MeasureLine{.count = 2.5, .length = 2, .label = QStringLiteral("Mur A")},
                          MeasureLine{.count = 3, .length = 1}, MeasureLine{.length = 5}};
    const PdfRowTexts withLines = pdfRowTexts(lined, CurrencyType::eur);
    // Once there are measure lines, the row's own count, length, width and height are empty cells,
    // not the dashes a row without lines shows for a missing dimension.
    QCOMPARE(withLines.ownLine.mid(2, 4), QStringList(4, QString()));
    QCOMPARE(withLines.measureLines.size(), 3);
    QCOMPARE(withLines.measureLines[0].mid(0, 7),
             (QStringList{QStringLiteral("Mur A"), QString(), QStringLiteral("2,50"), QStringLiteral("2,00"),
                          QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("5,00")}));
    // A whole count is printed without decimals, while 2.5 comes out as "2,50". A missing count
    // leaves the cell empty even though the line is reckoned as one.
    QCOMPARE(withLines.measureLines[1].at(2), QStringLiteral("3"));
    QCOMPARE(withLines.measureLines[2].at(2), QString());
    QCOMPARE(withLines.ownLine.at(6), QStringLiteral("13,00 m2"));

    ComputationRow noted = plain;
    // Without a section the code cell is empty, and the cells after it keep their places.
    noted.sectionName.clear();
    noted.notes = QString(48, QLatin1Char('n'));
    const PdfRowTexts shortNote = pdfRowTexts(noted, CurrencyType::eur);
    QCOMPARE(shortNote.ownLine.at(1), QString());
    QCOMPARE(shortNote.notePieces, QStringList{QStringLiteral("> ") + QString(48, QLatin1Char('n'))});
    // Beyond the 900 characters of a piece the note is split, here in two. Each piece can then be
    // set as a part of its own, which lets a long note go on over a page break.
    noted.notes = QString(1500, QLatin1Char('n'));
    QCOMPARE(pdfRowTexts(noted, CurrencyType::eur).notePieces.size(), 2);
}

// A side gets its signature box when it has a name or an image; one of them is enough. The sides
// are decided independently, so "nobody" leaves both out.
void TestQuotePdf::signaturePlacement_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("technician");
    QTest::addColumn<bool>("clientImage");
    QTest::addColumn<bool>("technicianImage");
    QTest::addColumn<bool>("showClient");
    QTest::addColumn<bool>("showTechnician");
    QTest::newRow("both") << "Dupont" << "Marie" << false << false << true << true;
    QTest::newRow("technician only") << "" << "Marie" << false << false << false << true;
    QTest::newRow("client image only") << "" << "" << true << false << true << false;
    QTest::newRow("nobody") << "" << "" << false << false << false << false;
}

void TestQuotePdf::signaturePlacement()
{
    QFETCH(QString, client);
    QFETCH(QString, technician);
    QFETCH(bool, clientImage);
    QFETCH(bool, technicianImage);
    QFETCH(bool, showClient);
    QFETCH(bool, showTechnician);
    // Starting from an empty config leaves the two names and the two flags as the only inputs.
    // fixtureConfig() would also bring a company name and a technician's surname.
    ProjectConfig c = ProjectConfig::empty(FakeClock(kNow));
    c.clientName = client;
    c.technicianName = technician;
    const SignaturePlacement p = qd::signaturePlacement(c, clientImage, technicianImage);
    QCOMPARE(p.client, showClient);
    QCOMPARE(p.technician, showTechnician);
    // The technician stays on the right even when no client box stands on the left, as in the
    // "technician only" case.
    QCOMPARE(p.technicianAtRight, showTechnician);
}

void TestQuotePdf::sizeAndMessage()
{
    // The size is in units of 1024 bytes with one decimal: 153600 / 1024 = 150.0. The decimal
    // point stays a point, in the French message below too.
    QCOMPARE(pdfSizeText(153600), QStringLiteral("150.0"));
    QCOMPARE(pdfSizeText(256), QStringLiteral("0.3")); // 0.25 rounds up
    const SavedQuotePdf saved{QStringLiteral("/x/Metre_A_20260105.pdf"), QStringLiteral("Metre_A_20260105.pdf"), 153600};
    QCOMPARE(quotePdfSavedMessage(Translations(LanguageType::fr), saved),
             QStringLiteral("PDF généré (150.0 Ko): Metre_A_20260105.pdf"));
}

void TestQuotePdf::smallQuote()
{
    StoredProject project;
    QList<ComputationRow> rows{
        makeRow(1, QStringLiteral("Démolition cloison"), QStringLiteral("masonry"), 12, 15.5, CategoryType::demolition),
        makeRow(2, QStringLiteral("Chape béton"), QStringLiteral("structure"), 3.333, 101.01),
        makeRow(3, QStringLiteral("Enduit façade"), QStringLiteral("masonry"), 7, 0.995)};
    // The quantity of this row comes from its measure line: 2 x 1.6665 = 3.333. It prints as
    // "3,33", but the amount uses the full value: 3.333 x 101.01 gives 336,67, where the rounded
    // 3.33 would give 336,36.
    rows[1].measureLines = {MeasureLine{.count = 2, .length = 1.6665, .label = QStringLiteral("Pièce nord")}};
    rows[1].manualQuantity.reset();
    rows[1].calcMode = CalcMode::volume;
    rows.append(makeRow(4, QStringLiteral("Ligne exécutée"), QString(), 99, 99));
    rows.last().isAccounting = true; // measurement book: not in the quote
    const QuotePdfInput in = project.store(fixtureConfig(), rows, 10, 20);
    // All four rows come back from the database, the measurement book one included. It is left out
    // when the quote is built, not when the rows are loaded.
    QCOMPARE(in.rows.size(), 4);

    const QString pdf = project.write(in);
    QCOMPARE(QFileInfo(pdf).fileName(), QStringLiteral("Metre_Dupont__Fils_20260105.pdf"));

    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    QCOMPARE(infoField(info, QStringLiteral("Title")), QStringLiteral("DEVIS QUANTITATIF — Dupont & Fils"));
    QCOMPARE(infoField(info, QStringLiteral("Author")), QStringLiteral("Marie Curie"));
    QCOMPARE(infoField(info, QStringLiteral("Creator")), QStringLiteral("Quorel Devis"));
    // Just the year is looked for, since pdfinfo words the date after the local settings and time
    // zone.
    QVERIFY2(infoField(info, QStringLiteral("CreationDate")).contains(QStringLiteral("2026")), qPrintable(info));
    // A4 in points.
    QVERIFY(infoField(info, QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842")));
    // The cover and a single body page. The checks below read page 2 as the whole body and rely on
    // this.
    QCOMPARE(infoField(info, QStringLiteral("Pages")).toInt(), 2);

    // Only Roboto faces, all embedded.
    const QStringList fonts = run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    // mid(2) above dropped the two heading lines of pdffonts, so what is left is one line per
    // font.
    QVERIFY(fonts.size() >= 2);
    QSet<QString> faces;
    for (const QString& line : fonts) {
        const QStringList cols = line.simplified().split(QLatin1Char(' '));
        QVERIFY2(cols.first().contains(QStringLiteral("Roboto")), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line));
        // An embedded subset has a tag in front of its name, as in "ABCDEF+Roboto-Bold". Taking
        // the part after the plus sign makes the names comparable, and the set merges several
        // subsets of one face.
        faces << cols.first().section(QLatin1Char('+'), -1);
    }
    QVERIFY2(faces.contains(QStringLiteral("Roboto-Regular")) && faces.contains(QStringLiteral("Roboto-Bold")) &&
                 faces.contains(QStringLiteral("Roboto-Italic")),
             qPrintable(QStringList(faces.values()).join(',')));

    // The cover is checked for labels as well as values, since "Société:" and "RCCM:" depend on
    // the client being a legal entity.
    const QString cover = pageText(pdf, 1);
    for (const QString& expected : {QStringLiteral("DEVIS QUANTITATIF"), QStringLiteral("Métré Professionnel"),
                                    QStringLiteral("Référence du projet:"), QStringLiteral("REF-2026-07"),
                                    QStringLiteral("Société:"), QStringLiteral("RCCM:"), QStringLiteral("Ingénieure"),
                                    QStringLiteral("Généré le: 05/01/2026")})
        QVERIFY2(cover.contains(expected), qPrintable(expected + QLatin1Char('\n') + cover));
    QVERIFY(!cover.contains(QStringLiteral("N° d’immatriculation"))); // empty registration: no line

    const QString body = pageText(pdf, 2);
    // The blanks are matched loosely because -layout may widen a gap to keep the columns in place.
    QVERIFY2(body.contains(QRegularExpression(QStringLiteral("EUR\\s+\\|\\s+05/01/2026"))), qPrintable(body));
    QVERIFY(body.contains(QStringLiteral("Page 2 / 2")));
    QVERIFY(body.contains(QStringLiteral("Métré Professionnel - Quorel Devis")));
    QVERIFY(body.contains(QStringLiteral("Marie Curie — Ingénieure")));
    // The measurement book row must leave no trace, neither as a line nor in the sums below, which
    // add up three rows only.
    QVERIFY(!body.contains(QStringLiteral("Ligne exécutée")));
    // Amounts to the cent, in the order of the document.
    const double t1 = 12 * 15.5, t2 = 3.333 * 101.01, t3 = 7 * 0.995;
    // 186 + 336.66633 + 6.965 = 529.63133. The sums run on unrounded values and are rounded when
    // printed: margin 52,96, tax 116,52 (20 % of 582.594) and total 699,11.
    const double base = t1 + t2 + t3;
    const QString sectionTotal = QStringLiteral("Total section : ");
    // The texts in the order they must appear. Masonry has a row under demolition and another
    // under new construction, so its subtotal waits for the second one: 186 + 6.965. Structure has
    // a single row and its subtotal follows at once.
    const QStringList order{
        QStringLiteral("DÉMOLITION"), QStringLiteral("Démolition cloison"), money(t1),
        QStringLiteral("CONSTRUCTION NEUVE"), QStringLiteral("Chape béton"), money(t2),
        QStringLiteral("Pièce nord"), QStringLiteral("3,33"),
        sectionTotal + itemCategoryTitle(parseItemCategory(QStringLiteral("structure"))), money(t2),
        QStringLiteral("Enduit façade"), money(t3),
        // The masonry subtotal comes after its last row and covers both rows.
        sectionTotal + itemCategoryTitle(ItemCategory::masonry), money(t1 + t3),
        QStringLiteral("Sous-total"), money(base), QStringLiteral("Marge / Remise (10%)"), money(base * 0.1),
        QStringLiteral("Taxe (20%)"), money(base * 1.1 * 0.2), QStringLiteral("Total général"),
        money(base * 1.1 * 1.2), QStringLiteral("Récapitulatif par type de travaux"),
        QStringLiteral("Récapitulatif par section")};
    // Each search starts behind the previous hit. That proves the order, and it also makes a text
    // listed twice, such as the amount of the structure row and its equal subtotal, appear twice
    // on the page.
    qsizetype at = 0;
    for (const QString& text : order) {
        const qsizetype found = body.indexOf(text, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("'%1' missing after %2\n%3").arg(text).arg(at).arg(body)));
        at = found + text.size();
    }
    QVERIFY(body.contains(QStringLiteral("\u2212")) == false); // no reduction here
    QVERIFY(body.contains(QStringLiteral("Marie Curie")));
}

void TestQuotePdf::marginAndTaxOnlyWhenSet()
{
    StoredProject project;
    const QuotePdfInput in =
        project.store(fixtureConfig(), {makeRow(1, QStringLiteral("Peinture"), QString(), 10, 12.34)}, 0, 0);
    const QString body = pageText(project.write(in), 2);
    QVERIFY(!body.contains(QStringLiteral("Marge / Remise")));
    QVERIFY(!body.contains(QStringLiteral("Taxe (")));
    // Row total, subtotal, grand total and the two summaries.
    QCOMPARE(body.count(money(123.4)), 5);
    // A row without a section gets no section subtotal, which would have been a sixth printing of
    // the amount above, but the summary by section still lists it under this label.
    QVERIFY(body.contains(QStringLiteral("Sans section")));
}

void TestQuotePdf::multiPageTable()
{
    StoredProject project;
    QList<ComputationRow> rows;
    const int count = 90;
    // The number is padded to three digits so that the pattern below captures it whole and no
    // article's text is contained in another's.
    for (int i = 1; i <= count; ++i)
        rows.append(makeRow(i, QStringLiteral("Article %1 fourniture et pose").arg(i, 3, 10, QLatin1Char('0')),
                            i <= 45 ? QStringLiteral("masonry") : QStringLiteral("roofing"), i, 1.25));
    const QString pdf = project.write(project.store(fixtureConfig(), rows, 5, 0));
    const int pages = pageCount(pdf);
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
    // Article number to the times it was printed. The size then tells whether a row is missing,
    // and the values whether one was printed twice.
    QMap<int, int> seen;
    int totalsPage = 0, lastRowPage = 0;
    // The cover is page 1 and has neither the page header nor the table.
    for (int page = 2; page <= pages; ++page) {
        const QString text = pageText(pdf, page);
        // The header on every body page, the column heads over rows.
        QVERIFY(text.contains(QStringLiteral("DEVIS QUANTITATIF — Dupont & Fils")));
        QVERIFY2(text.contains(QStringLiteral("Page %1 / %2").arg(page).arg(pages)), qPrintable(text));
        static const QRegularExpression article(QStringLiteral("Article (\\d{3}) fourniture et pose"));
        bool rowsHere = false;
        for (auto m = article.globalMatch(text); m.hasNext();) {
            ++seen[m.next().captured(1).toInt()];
            lastRowPage = page;
            rowsHere = true;
        }
        // An equality, not a mere presence: the heads must be there on a page with rows and must
        // be absent on a page without. The two words stand for the start of the head row and its
        // figure columns.
        for (const QString& head : {QStringLiteral("Désignation"), QStringLiteral("Qté")})
            QVERIFY2(text.contains(head) == rowsHere, qPrintable(head + QLatin1Char('\n') + text));
        if (text.contains(QStringLiteral("Total général"))) {
            // Still zero when the grand total is met for the first time, so a second page holding
            // it fails here.
            QCOMPARE(totalsPage, 0);
            totalsPage = page;
        }
    }
    // Every row exactly once, none split or lost at a page break.
    QCOMPARE(seen.size(), count);
    QVERIFY(totalsPage >= lastRowPage);
    QVERIFY(allText(pdf).indexOf(QStringLiteral("Récapitulatif par section")) >
            allText(pdf).indexOf(QStringLiteral("Total général")));
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        QCOMPARE(it.value(), 1);
    double base = 0;
    for (int i = 1; i <= count; ++i)
        base += i * 1.25;
    // The quantities sum to 90 x 91 / 2 = 4095, at 1.25 each 5118.75, and with the 5 % margin
    // 5374.6875.
    QVERIFY(pageText(pdf, totalsPage).contains(money(base * 1.05)));
}

// The items table's column heads stand under the page header only where
// rows stand under them: a page of totals, summaries and signatures after
// the last row has none. Quotes of a few rows up to two pages of them,
// each with a page that holds no row, as a 9-row quote of long
// descriptions does.
void TestQuotePdf::headsOnlyOverRows_data()
{
    QTest::addColumn<int>("count");
    for (int count : {9, 17, 26, 38})
        QTest::addRow("%d rows", count) << count;
}

void TestQuotePdf::headsOnlyOverRows()
{
    QFETCH(int, count);
    StoredProject project;
    QList<ComputationRow> rows;
    for (int i = 1; i <= count; ++i) {
        // Twelve sections and three work types in turn give many bands, section subtotals and
        // summary lines. These make the end of the document long, so that it runs on to pages
        // after the last row.
        const ItemCategory section = kItemCategories[std::size_t(i % 12)];
        rows.append(makeRow(i,
                            QStringLiteral("Ligne %1 : fourniture et pose de cloisons en plaques de plâtre sur "
                                           "ossature métallique, bandes, enduits et finitions comprises")
                                .arg(i, 2, 10, QLatin1Char('0')),
                            storedKey(section), i, 12.5, kCategoryTypes[std::size_t(i % 3)]));
        // With a long description, a note and a measure line each row is several lines high, so
        // even nine rows reach the page breaks this test is about.
        rows.last().notes = QStringLiteral("Accès par la cour ; vérifier les réseaux.");
        rows.last().measureLines = {MeasureLine{.count = 2, .length = 3.5, .width = 0.2, .height = 2.5,
                                                .label = QStringLiteral("Niveau %1").arg(i)}};
        rows.last().manualQuantity.reset();
    }
    const QString pdf = project.write(project.store(fixtureConfig(), rows, 10, 20));
    const int pages = pageCount(pdf);
    static const QRegularExpression row(QStringLiteral("Ligne \\d\\d :"));
    // Proves that the case was met at all. If the layout changed so that rows stood on every body
    // page, the checks for absent heads would pass without testing anything.
    bool pageWithoutRows = false;
    for (int page = 2; page <= pages; ++page) {
        const QString text = pageText(pdf, page);
        const bool rowsHere = text.contains(row);
        pageWithoutRows = pageWithoutRows || !rowsHere;
        for (const QString& head : {QStringLiteral("Désignation"), QStringLiteral("Qté")})
            QVERIFY2(text.contains(head) == rowsHere,
                     qPrintable(QStringLiteral("page %1: %2\n%3").arg(page).arg(head, text)));
        // The page's first text under the header is a row where there are
        // heads: never a head row over totals.
        if (rowsHere) {
            // Where there are both rows and totals on a page, the order from top to bottom must be
            // heads, first row, then subtotal and summaries.
            const qsizetype head = text.indexOf(QStringLiteral("Désignation"));
            const qsizetype firstRow = text.indexOf(row);
            for (const QString& later : {QStringLiteral("Sous-total"), QStringLiteral("Récapitulatif par")})
                QVERIFY(!text.contains(later) || text.indexOf(later) > firstRow);
            QVERIFY(head < firstRow);
        }
    }
    QVERIFY2(pageWithoutRows, "the quote was meant to end on a page without rows");
}

void TestQuotePdf::rowTallerThanPage()
{
    StoredProject project;
    // The quantity of 0 is dropped on the next line. In area mode the 60 measure lines give 1 x 2
    // x i each, and they are what makes the row taller than a page.
    ComputationRow tall = makeRow(1, QStringLiteral("Carrelage"), QStringLiteral("masonry"), 0, 20);
    tall.manualQuantity.reset();
    tall.calcMode = CalcMode::area;
    for (int i = 1; i <= 60; ++i)
        tall.measureLines.append(MeasureLine{.count = 1, .length = 2, .width = double(i),
                                             .label = QStringLiteral("Mesure %1").arg(i, 2, 10, QLatin1Char('0'))});
    QList<ComputationRow> rows{makeRow(1, QStringLiteral("Avant"), QString(), 1, 1), tall,
                               makeRow(3, QStringLiteral("Après"), QString(), 1, 1)};
    // The row before it was made with number 1 as well. Its own number puts this one between its
    // neighbours, and its own id keeps it apart from the first when the rows are stored.
    rows[1].orderNumber = 2;
    rows[1].id = QStringLiteral("row-tall");
    const QString pdf = project.write(project.store(fixtureConfig(), rows, 0, 0));
    const int pages = pageCount(pdf);
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    QString body;
    for (int page = 2; page <= pages; ++page) {
        const QString text = pageText(pdf, page);
        // A measure line counts as a row here: a page that only continues the tall row must still
        // carry the column heads.
        static const QRegularExpression row(QStringLiteral("Avant|Mesure \\d\\d|Après"));
        QCOMPARE(text.contains(QStringLiteral("Désignation")), text.contains(row));
        QVERIFY(text.contains(QStringLiteral("Page %1 / %2").arg(page).arg(pages)));
        body += text;
    }
    // The pages were joined into one string, so the search runs across the page breaks. Each label
    // must occur once and start behind the one before, which shows that the split row neither
    // loses nor repeats a line.
    qsizetype at = body.indexOf(QStringLiteral("Avant"));
    QVERIFY(at >= 0);
    for (int i = 1; i <= 60; ++i) {
        const QString label = QStringLiteral("Mesure %1").arg(i, 2, 10, QLatin1Char('0'));
        QCOMPARE(body.count(label), 1);
        const qsizetype found = body.indexOf(label, at);
        QVERIFY2(found > at, qPrintable(label));
        at = found;
    }
    QVERIFY(body.indexOf(QStringLiteral("Après"), at) > at);
    // The widths 1 to 60 sum to 60 x 61 / 2 = 1830, times the length of 2 makes 3660 m2, at 20
    // each 73200. The total is that of the whole row, not of the part on one page.
    QVERIFY(body.contains(money(2.0 * (60 * 61 / 2) * 20)));
}

// A big quote (10 000 rows, the sections interleaved so that a band heads
// nearly every row): no body page ends with a work-type band, or with a
// summary's title or head row, left without the row that follows it.
void TestQuotePdf::bandsStayWithTheirFirstRow()
{
    StoredProject project;
    QList<ComputationRow> rows;
    const int count = 10000;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The work type changes with each row, and rows keep their order, so each starts under a
        // band of its own. That puts a band near the foot of a great many pages at varying
        // heights.
        ComputationRow row = makeRow(i + 1, QStringLiteral("Article %1 : fourniture et pose").arg(i),
                                     storedKey(kItemCategories[std::size_t(i % 40)]), 0, 10 + i % 97,
                                     kCategoryTypes[std::size_t(i % 3)]);
        row.manualQuantity.reset();
        for (int l = 0; l < 3; ++l)
            row.measureLines.append(MeasureLine{.count = double(l + 1), .length = 2.5 + l, .width = 0.2, .height = 3,
                                                .label = QStringLiteral("Mur %1").arg(l + 1)});
        rows.append(row);
    }
    const QString pdf = project.write(project.store(fixtureConfig(), rows, 0, 0));
    // The form feeds separate the pages, so the text of page n is element n - 1. Reading the
    // document once matters here, as a pdftotext process per page would mean over a thousand of
    // them.
    const QStringList pages = allText(pdf).split(QLatin1Char('\f'));
    const int pageTotal = pageCount(pdf);
    // Makes sure there are enough page breaks for the test to mean something.
    QVERIFY(pageTotal > 1000);
    const Translations t(LanguageType::fr);
    // Letter-spaced titles may be read back with blanks between their letters. Taking out all
    // white space on both sides makes the comparison independent of that.
    const auto squeezed = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
    // The texts that must never close a page's body.
    QStringList titles;
    // The three work-type bands come first in the list, printed in capitals. The count of bands
    // below takes exactly these first three, so new entries belong at the end.
    for (const char* key : {"catDemolition", "catRenovation", "catNewConstruction"})
        titles << squeezed(t.tr(QLatin1String(key)).toUpper());
    titles << squeezed(t.tr(QStringLiteral("summaryByCategory"))) << squeezed(t.tr(QStringLiteral("summaryBySection")));
    const QString footer = t.tr(QStringLiteral("exportAppName"));
    int bandsSeen = 0;
    for (int page = 2; page <= pageTotal; ++page) {
        const QStringList lines = pages.value(page - 1).split(QLatin1Char('\n'));
        // Looks for the footer from the bottom up, then steps over blank lines to the last printed
        // line above it, which is the one that closes the body. A page without text ends with foot
        // at -1 and fails with its number.
        qsizetype foot = lines.size() - 1;
        while (foot >= 0 && !lines[foot].contains(footer))
            --foot;
        QVERIFY2(foot > 0, qPrintable(QStringLiteral("page %1 has no footer").arg(page)));
        qsizetype last = foot - 1;
        while (last >= 0 && lines[last].trimmed().isEmpty())
            --last;
        QVERIFY(last >= 0);
        const QString closing = squeezed(lines[last]);
        // "Montant%" is the end of a summary's head row once the blanks are gone: its last two
        // columns are the amount and the share.
        for (const QString& title : titles)
            QVERIFY2(closing != title && !closing.endsWith(QStringLiteral("Montant%")),
                     qPrintable(QStringLiteral("page %1 ends with: %2").arg(page).arg(lines[last])));
        // The whole line must equal a band's title, so a summary line that has the work type
        // beside its figures is not counted.
        for (const QString& line : lines)
            if (titles.mid(0, 3).contains(squeezed(line)))
                ++bandsSeen;
    }
    // Every row is headed by a band of its own here.
    QVERIFY2(bandsSeen >= count, qPrintable(QString::number(bandsSeen)));
}

// The engine's side: a block kept with the next moves to a new page when
// the next block's start does not fit under it, and stays otherwise.
void TestQuotePdf::keepWithNextPagination()
{
    // The first list of a block holds the heights of its parts, which are never cut. All cases use
    // a page height of 100, so the sums can be followed by hand.
    PdfBlock filler{{85}, {}};
    PdfBlock band{{5}, {}};
    band.keepWithNext = true;
    PdfBlock row{{12}, {}};
    PdfBlock small{{10}, {}};
    // Reduces each page to the block numbers of its placements, in order. Despite its name it
    // lists all of them; a block going on over several pages appears on each.
    const auto firstBlocks = [](const QList<QList<PdfPlacement>>& pages) {
        QList<QList<int>> out;
        for (const auto& page : pages) {
            out.append(QList<int>());
            for (const PdfPlacement& p : page)
                out.last().append(p.block);
        }
        return out;
    };
    using Pages = QList<QList<int>>;
    // 85 + 5 + 12 > 100: the band goes with its row.
    QCOMPARE(firstBlocks(paginatePdfBlocks({filler, band, row}, 100)), (Pages{{0}, {1, 2}}));
    // 85 + 5 + 10 fits: it stays.
    QCOMPARE(firstBlocks(paginatePdfBlocks({filler, band, small}, 100)), (Pages{{0, 1, 2}}));
    // A gap between them counts with the row.
    QCOMPARE(firstBlocks(paginatePdfBlocks({filler, band, pdfGap(6), small}, 100)), (Pages{{0}, {1, 3}}));
    // At the top of a page it stays, even when the row then moves on.
    PdfBlock tall{{96}, {}};
    // 5 + 96 = 101, so the row cannot stand under the band even on a fresh page. Moving the band
    // would gain nothing and leave an empty page.
    QCOMPARE(firstBlocks(paginatePdfBlocks({band, tall}, 100)), (Pages{{0}, {1}}));
    // A row taller than a page: the band stays when the row's first part
    // fits under it, else both start the next page.
    PdfBlock long_{{10, 60, 60}, {}};
    // 85 + 5 + 10 = 100 fits exactly, so the band and the first part stay. The two parts of 60 do
    // not fit on one page together and take one each.
    QCOMPARE(firstBlocks(paginatePdfBlocks({filler, band, long_}, 100)), (Pages{{0, 1, 2}, {2}, {2}}));
    // 90 + 5 + 10 = 105 does not fit. Band and row start the next page, where 5 + 10 + 60 = 75
    // leaves no room for the last part.
    QCOMPARE(firstBlocks(paginatePdfBlocks({PdfBlock{{90}, {}}, band, long_}, 100)), (Pages{{0}, {1, 2}, {2}}));

    // Pages of the first two blocks (a table under the header's head row)
    // have 10 less room; a page that starts after them has it all.
    PdfBlock half{{45}, {}};
    PdfBlock closing{{95}, {}};
    // The last two arguments are the number of leading blocks under the head row and the room it
    // takes. 45 + 45 = 90 fills the first page exactly, and 95 fits on the second just because
    // that page gives up nothing for a head.
    const auto headed = paginatePdfBlocks({half, half, closing}, 100, 2, 10);
    QCOMPARE(firstBlocks(headed), (Pages{{0, 1}, {2}}));
    QCOMPARE(headed[1].first().height, 95.0);
    // A page under the head keeps that room to its foot, whatever follows
    // the table on it.
    QCOMPARE(firstBlocks(paginatePdfBlocks({half, half, PdfBlock{{5}, {}}}, 100, 2, 10)), (Pages{{0, 1}, {2}}));
    QCOMPARE(firstBlocks(paginatePdfBlocks({half, half, PdfBlock{{5}, {}}}, 100)), (Pages{{0, 1, 2}}));
}

// A summary by section taller than a page goes on over the next page under
// its head row again; its title is never left alone at the foot of a page.
void TestQuotePdf::longSummaryRepeatsItsHead()
{
    // Each row has a section of its own, with names outside the fixed categories, so the summary
    // by section gets 70 lines and cannot fit on one page.
    StoredProject project;
    QList<ComputationRow> rows;
    const int sections = 70;
    for (int i = 1; i <= sections; ++i)
        rows.append(makeRow(i, QStringLiteral("Ouvrage %1").arg(i), QStringLiteral("Lot %1").arg(i), 1, i));
    const QString pdf = project.write(project.store(fixtureConfig(), rows, 0, 0));
    const int pages = pageCount(pdf);
    // Matches the share at the end of a summary line, such as "1.4 %". Each line has one, so
    // counting the matches counts the lines; amounts have a decimal comma and do not match.
    static const QRegularExpression share(QStringLiteral("\\d+\\.\\d %"));
    int summaryLines = 0, summaryPages = 0;
    bool titleSeen = false;
    for (int page = 2; page <= pages; ++page) {
        const QString text = pageText(pdf, page);
        // On the page with the title, the text is cut there to leave out the shares of the summary
        // by work type above it. On the pages after it the title is not found, the position is -1,
        // and max() then takes the page from its start.
        const qsizetype title = text.indexOf(QStringLiteral("Récapitulatif par section"));
        if (title >= 0)
            titleSeen = true;
        if (!titleSeen)
            continue;
        // Only the lines of the summary by section, under its title.
        const QString part = text.mid(std::max<qsizetype>(title, 0));
        const qsizetype firstLine = part.indexOf(share);
        if (firstLine < 0)
            continue;
        ++summaryPages;
        summaryLines += int(part.count(share));
        // The head must come before the first line on each page the summary reaches, not just on
        // the one with its title.
        const qsizetype head = part.indexOf(QStringLiteral("Montant"));
        QVERIFY2(head >= 0 && head < firstLine, qPrintable(QStringLiteral("page %1:\n%2").arg(page).arg(text)));
        QVERIFY(part.indexOf(QStringLiteral("lignes")) < firstLine);
    }
    QVERIFY(titleSeen);
    // With a single page there would be no repeated head to check.
    QVERIFY2(summaryPages >= 2, qPrintable(QString::number(summaryPages)));
    QCOMPARE(summaryLines, sections);
}

// The engine's side of it: a block taller than a page that has a head part
// starts on a new page rather than leave its title and head at the foot of
// one, and each page it goes on to starts with the head part.
void TestQuotePdf::repeatedPartPagination()
{
    // The table has a title (part 0), a head (part 1) and ten lines of 20 (parts 2 to 11), 210 in
    // all, so it needs more than two pages of 100.
    PdfBlock filler{{90}, {}};
    PdfBlock table{{5, 5}, {}};
    for (int i = 0; i < 10; ++i)
        table.lines.append(20);
    // The index of the part to print again at the top of each further page; -1, as set at the end,
    // means none.
    table.repeatedPart = 1;
    const auto pages = paginatePdfBlocks({filler, table}, 100);
    QCOMPARE(pages.size(), 4);
    QCOMPARE(pages[0].size(), 1); // the filler alone: 10 left is too little
    // Turns each placement into first part, last part, top and height, all as doubles so that one
    // comparison covers them.
    const auto runs = [](const QList<PdfPlacement>& page) {
        QList<std::array<double, 4>> out;
        for (const PdfPlacement& p : page)
            out.append({double(p.first), double(p.last), p.top, p.height});
        return out;
    };
    using Run = std::array<double, 4>;
    // Title, head and four lines: 5 + 5 + 4 x 20 = 90. A fifth line would make 110.
    QCOMPARE(runs(pages[1]), (QList<Run>{{0, 5, 0, 90}}));
    // The repeated head is a placement of its own at the top, and the lines go on below it from 5.
    // Four of them reach 85; the 15 left is too little for another.
    QCOMPARE(runs(pages[2]), (QList<Run>{{1, 1, 0, 5}, {6, 9, 5, 80}}));
    QCOMPARE(runs(pages[3]), (QList<Run>{{1, 1, 0, 5}, {10, 11, 5, 40}}));
    // Without a head part the run goes on at the top of the page.
    table.repeatedPart = -1;
    const auto plain = paginatePdfBlocks({table}, 100);
    // The first page again ends with part 5. With no head to repeat, five lines fill the next page
    // exactly: parts 6 to 10, from 0 to 100.
    QCOMPARE(runs(plain[1]).first(), (Run{6, 10, 0, 100}));
}

void TestQuotePdf::longTexts()
{
    StoredProject project;
    QString description;
    // The numbered words are all different, so a lost, doubled or displaced one can be named. The
    // marker added after the loop shows that the last piece was printed too.
    for (int i = 0; description.size() < 2000; ++i)
        description += QStringLiteral("mot%1 ").arg(i);
    description += QStringLiteral("FINDESIGNATION");
    ComputationRow row = makeRow(1, description, QStringLiteral("masonry"), 2, 3);
    // 1498 characters with the only blank at 1490, so the first piece is cut hard at 900.
    // "FINNOTE" then stands in the last piece.
    row.notes = QString(1490, QLatin1Char('z')) + QStringLiteral(" FINNOTE");
    const QString pdf = project.write(project.store(fixtureConfig(), {row}, 0, 0));
    // simplified() turns line and page breaks into single blanks, so words are found in sequence
    // wherever the lines were wrapped.
    const QString text = allText(pdf).simplified();
    QVERIFY(text.contains(QStringLiteral("mot0 mot1 mot2")));
    QVERIFY(text.contains(QStringLiteral("FINDESIGNATION")));
    QVERIFY(text.contains(QStringLiteral("FINNOTE")));
    QVERIFY(text.contains(QStringLiteral("> zzz")));
    // Every word of the description printed once, in order.
    qsizetype at = 0;
    // The blank after the number is part of the word searched for: without it "mot1" would also be
    // found in "mot10". The loop ends at the first number the description does not have.
    for (int i = 0; description.contains(QStringLiteral("mot%1 ").arg(i)); ++i) {
        const QString word = QStringLiteral("mot%1 ").arg(i);
        const qsizetype found = text.indexOf(word, at);
        QVERIFY2(found >= at, qPrintable(word));
        // Stops one short, on the blank after the word, so the next search may use it but cannot
        // find the same word again.
        at = found + word.size() - 1;
    }
}

void TestQuotePdf::signatureImages()
{
    StoredProject project;
    QuotePdfInput in = project.store(fixtureConfig(), {makeRow(1, QStringLiteral("Peinture"), QString(), 1, 1)}, 0, 0);
    in.clientSignature = pngSignature(600, 120, "JPG"); // an imported picture, not PNG
    in.technicianSignature = pngSignature(300, 300, "PNG");
    const QString pdf = project.write(in);
    const QStringList images =
        run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    // The two heading lines of the listing were dropped, so these are the pictures themselves: one
    // for each signature.
    QCOMPARE(images.size(), 2);
    // Broken bytes are no image: the quote still comes out, with a blank.
    in.clientSignature = QByteArray("not an image");
    in.technicianSignature.reset();
    const QString again = project.write(in);
    // Here the heading lines are not dropped: a count of 2 means the heading alone, so no image at
    // all.
    QCOMPARE(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), again}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2);
}

void TestQuotePdf::exportAction()
{
    StoredProject project;
    QWidget window;
    window.resize(800, 600);
    window.show();
    // A guarded pointer, which turns null if the window is destroyed while the export is still
    // running.
    QPointer<QWidget> screen(&window);
    int folderAsked = 0;
    // Stands for asking the user where to save. The counter shows whether the export got as far as
    // asking: it must not when there is nothing to export, and must ask once otherwise.
    const auto folder = [&] {
        ++folderAsked;
        return project.dir.path();
    };

    // No estimate rows (only the measurement book): a message, no file.
    ComputationRow executed = makeRow(1, QStringLiteral("Exécuté"), QString(), 1, 1);
    executed.isAccounting = true;
    QuotePdfInput in = project.store(fixtureConfig(), {executed}, 0, 0);
    QVERIFY(!finished(exportBillPdf(screen, in, folder)));
    QCOMPARE(folderAsked, 0);
    QVERIFY(ui::currentSnackBar(&window));
    QCOMPARE(ui::currentSnackBar(&window)->text(), QStringLiteral("Aucune donnée à exporter."));
    QVERIFY(QDir(project.dir.path()).entryList({QStringLiteral("*.pdf")}).isEmpty());

    // Added to the input directly, without the database; the measurement book row stays in the
    // list beside it.
    in.rows.append(makeRow(2, QStringLiteral("Peinture"), QString(), 1, 1));
    int lastPage = 0, pageTotal = 0;
    auto running = exportBillPdf(screen, in, folder, [&](int done, int total) {
        lastPage = done;
        pageTotal = total;
    });
    const auto saved = finished(running);
    QVERIFY(saved);
    QCOMPARE(folderAsked, 1);
    // Progress reports reach the main thread through its event loop and may still be on their way
    // when the future is finished, so this waits for the last one. The two pages are the cover and
    // the body.
    QTRY_COMPARE(lastPage, 2);
    QCOMPARE(pageTotal, 2);
    QVERIFY(QFileInfo(saved->path).size() == saved->size);
    const auto* bar = ui::currentSnackBar(&window);
    QVERIFY(bar);
    QCOMPARE(bar->text(), QStringLiteral("PDF généré (%1 Ko): Metre_Dupont__Fils_20260105.pdf").arg(pdfSizeText(saved->size)));
    QCOMPARE(bar->durationMs(), 5000);

    // A folder that cannot take the file: the failure message, on red.
    const auto blocked = [&] { return project.dir.filePath(QStringLiteral("missing/folder")); };
    // The failure comes back as an empty result, not as an exception out of the future, and the
    // user learns the reason from the message.
    QVERIFY(!finished(exportBillPdf(screen, in, blocked)));
    // The writer's own error, as it threw it.
    QString writerError;
    try {
        // Writes to the same missing folder without the export around it. This catches the reason
        // in the writer's own words, so the test does not depend on how the system phrases the
        // error.
        writeQuotePdf(QByteArray("%PDF"), in, blocked());
    } catch (const std::exception& e) {
        writerError = QString::fromUtf8(e.what());
    }
    // Guards the comparison below: an empty error would let a message without any reason pass.
    QVERIFY(!writerError.isEmpty());
    QCOMPARE(ui::currentSnackBar(&window)->text(), QStringLiteral("Échec export PDF : ") + writerError);
    QCOMPARE(ui::currentSnackBar(&window)->background(), QColor::fromRgba(ui::kErrorRed));
}

// While the worker writes, a card over the window shows the pages done and
// the share; the window keeps turning its event loop; at the end the card
// goes and the message comes.
void TestQuotePdf::exportShowsProgress()
{
    StoredProject project;
    QWidget window;
    window.resize(900, 640);
    window.show();
    QList<ComputationRow> rows;
    for (int i = 1; i <= 150; ++i)
        rows.append(makeRow(i, QStringLiteral("Ouvrage %1").arg(i), QStringLiteral("masonry"), 1, i));
    const QuotePdfInput in = project.store(fixtureConfig(), rows, 0, 0);

    QStringList percents;
    QList<int> pagesDone;
    int pageTotal = 0;
    // Becomes null when the card is deleted, which is how the test sees it go; a plain pointer
    // would dangle.
    QPointer<QFrame> card;
    auto running = exportBillPdf(&window, in, [&] { return project.dir.path(); }, [&](int done, int total) {
        // Called right after the card took the same figures; a first
        // report may come before the page count is known.
        if (total == 0)
            return;
        // These run on the main thread while finished() turns the event loop, so the lists need no
        // lock. They are declared before the export starts because the callback refers to them.
        pagesDone.append(done);
        pageTotal = total;
        if (auto* percent = window.findChild<QLabel*>(QStringLiteral("pdfProgressPercent")))
            percents.append(percent->text());
        if (auto* bar = window.findChild<QProgressBar*>(QStringLiteral("pdfProgressBar"))) {
            // A failed check returns from the callback only, but the test is still marked as
            // failed.
            QCOMPARE(bar->maximum(), total);
            QCOMPARE(bar->value(), done);
        }
    });
    // The event loop has not turned since the call, so the card must have been put up before
    // exportBillPdf returned, not by a later event.
    card = window.findChild<QFrame*>(QStringLiteral("pdfProgressCard"));
    QVERIFY(card);
    QVERIFY(card->isVisible());
    QVERIFY(card->findChild<QLabel*>(QStringLiteral("pdfProgressText"))->text().startsWith(QStringLiteral("Génération")));
    // Below the middle of the window and inside it.
    QVERIFY(window.rect().contains(card->geometry()));
    QVERIFY(card->geometry().top() > window.height() / 2);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // An interval of 0 fires on each pass of the event loop. If the writing blocked the main
    // thread, the count would have no chance to rise while finished() waits.
    ticker.start(0);
    const auto saved = finished(running);
    QVERIFY(saved);
    QVERIFY(ticks > 0);

    QTRY_VERIFY(!card);
    QVERIFY(!window.findChild<QFrame*>(QStringLiteral("pdfProgressCard")));
    // The reports with a known page count may arrive after the result, so this waits for at least
    // one before the lists are read.
    QTRY_VERIFY(!pagesDone.isEmpty());
    const int pages = pageCount(saved->path);
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
    QCOMPARE(pageTotal, pages);
    // Strictly rising, but not necessarily by one: reports may be skipped, and the last one may
    // fall short of the final page.
    for (qsizetype i = 1; i < pagesDone.size(); ++i)
        QVERIFY(pagesDone[i] > pagesDone[i - 1]);
    QVERIFY(pagesDone.first() >= 1 && pagesDone.last() <= pages);
    for (const QString& percent : percents)
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{1,3} %$")).match(percent).hasMatch(), qPrintable(percent));
    QVERIFY(!percents.isEmpty());
    QCOMPARE(ui::currentSnackBar(&window)->text(),
             QStringLiteral("PDF généré (%1 Ko): Metre_Dupont__Fils_20260105.pdf").arg(pdfSizeText(saved->size)));
}

void TestQuotePdf::everyTextHasItsGlyphs_data()
{
    QTest::addColumn<LanguageType>("language");
    QTest::newRow("fr") << LanguageType::fr;
    QTest::newRow("en") << LanguageType::en;
    QTest::newRow("it") << LanguageType::it;
}

// No text of the document may need a glyph Roboto lacks: it would print as
// an empty box, since no other font is ever used.
void TestQuotePdf::everyTextHasItsGlyphs()
{
    QFETCH(LanguageType, language);
    const Translations t(language);
    // Characters that come from the formatting rather than from a translation: dashes, the minus
    // sign of a reduction, the note mark, figures and the no-break space.
    QStringList texts{QStringLiteral("— − | % # n > : 0123456789,.+-"), QString(kNbsp)};
    for (const char* key :
         {"exportDocTitle", "exportAppName", "appTitle", "exportProject", "projectRef", "country", "city",
          "municipality", "address", "currency", "exportClient", "exportName", "exportCompany", "rccm",
          "exportTechnician", "exportTitle", "exportRegistration", "exportGenerated", "description", "section",
          "dimL", "dimW", "dimH", "qty", "unitPrice", "total", "catDemolition", "catRenovation",
          "catNewConstruction", "sectionTotal", "subtotal", "marginReduction", "tax2", "grandTotal",
          "summaryByCategory", "summaryBySection", "workCategory", "rows", "amount", "noSection", "exportPage"}) {
        const QString text = t.tr(QLatin1String(key));
        // A leading bracket is taken as the mark of a key that has no text in this language.
        QVERIFY2(!text.startsWith(QLatin1Char('[')), key);
        // Bands are printed in capitals, which need glyphs of their own, such as an accented
        // capital the plain text never uses.
        texts << text << text.toUpper();
    }
    for (ItemCategory c : kItemCategories)
        texts << itemCategoryTitle(c) << itemCategoryShortCode(c);
    for (UnitType u : kUnitTypes)
        texts << storedKey(u);
    for (const char* face : {"Regular", "Bold", "Italic"}) {
        // QRawFont reads this one font file and never falls back to another font, so
        // supportsCharacter() tells what the face itself has.
        QFile file(QStringLiteral(":/assets/fonts/Roboto-%1.ttf").arg(QLatin1String(face)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QRawFont font(file.readAll(), 10);
        QVERIFY(font.isValid());
        // Ordinary white space draws nothing and is skipped. The no-break space counts as white
        // space too, but it is printed as part of the amounts and so must have a glyph.
        for (const QString& text : texts)
            for (QChar c : text)
                QVERIFY2(c.isSpace() && c != kNbsp[0] ? true : font.supportsCharacter(c),
                         qPrintable(QStringLiteral("%1 lacks U+%2 in \"%3\"")
                                        .arg(QLatin1String(face))
                                        .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                        .arg(text)));
    }

    // And a quote in that language embeds Roboto alone.
    StoredProject project;
    // Margin and tax are both set so that their lines are printed too, and the description adds
    // typed characters outside the translations: a ligature letter, guillemets, a dash and a
    // superscript.
    QuotePdfInput in = project.store(fixtureConfig(), {makeRow(1, QStringLiteral("Œuvre « spéciale » – 2 m²"),
                                                               QStringLiteral("masonry"), 1, 1)}, 5, 5);
    in.translations = t;
    const QString pdf = project.write(in);
    for (const QString& line : run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2))
        QVERIFY2(line.simplified().section(QLatin1Char(' '), 0, 0).contains(QStringLiteral("Roboto")), qPrintable(line));
    QVERIFY(allText(pdf).contains(QStringLiteral("Œuvre « spéciale » – 2 m²")));
}

// Search and copy in a reader give the letters typed: "fi", "fl", "ffi"
// are never joined into ligature glyphs, in any face the quote uses.
void TestQuotePdf::textReadsAsTyped()
{
    StoredProject project;
    ProjectConfig config = fixtureConfig();
    // The words with "ffi", "fi" and "fl" go into different places (header, technician's title,
    // description, note, measure label), because each may be set in another face or size.
    config.companyName = QStringLiteral("Griffin Office");
    config.technicianTitle = QStringLiteral("Profileur");
    ComputationRow row = makeRow(1, QStringLiteral("Raffinage fin du flocage officiel"), QStringLiteral("masonry"), 0, 12);
    row.manualQuantity.reset();
    row.notes = QStringLiteral("Soufflage affiné");
    row.measureLines.append(MeasureLine{.count = 2, .length = 3, .width = 1, .label = QStringLiteral("Profil fléché")});
    const QString pdf = project.write(project.store(config, {row}, 0, 0));
    const QString text = allText(pdf);
    for (const QString& word : {QStringLiteral("Griffin Office"), QStringLiteral("Profileur"),
                                QStringLiteral("Raffinage fin du flocage officiel"), QStringLiteral("Soufflage affiné"),
                                QStringLiteral("Profil fléché")})
        QVERIFY2(text.contains(word), qPrintable(word + QStringLiteral("\n") + text));
    // U+FB00 to U+FB06: ff, fi, fl, ffi, ffl, long st, st.
    static const QRegularExpression ligature(QStringLiteral("[\\x{FB00}-\\x{FB06}]"));
    QVERIFY2(!text.contains(ligature), qPrintable(text));

    // Every face, plain and letter-spaced (the titles), on its own.
    const PdfFonts& fonts = loadPdfFonts();
    // The painter, the writer and the buffer live in the block below and are destroyed at its end
    // in that order. The PDF is complete only then, so the bytes must not be used earlier.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        preparePdfWriter(writer, {});
        QPainter p(&writer);
        double y = 40;
        // Two weights, two slants and two spacings give eight lines, 20 points apart. The final
        // comparison expects the text eight times, so a further variant has to change that number.
        for (const bool bold : {false, true})
            for (const bool italic : {false, true})
                for (const double spacing : {0.0, 1.5}) {
                    const QFont plain = fonts.font(10, bold, italic);
                    p.setFont(spacing > 0 ? pdfSpacedFont(plain, spacing) : plain);
                    p.drawText(QPointF(40, y), QStringLiteral("affiner officiel flanc"));
                    y += 20;
                }
    }
    const QString faces = project.dir.filePath(QStringLiteral("faces.pdf"));
    QFile file(faces);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QString facesText = allText(faces);
    QVERIFY2(!facesText.contains(ligature), qPrintable(facesText));
    // Letter-spaced text may come out with blanks between its letters.
    QCOMPARE(facesText.remove(QRegularExpression(QStringLiteral("\\s"))),
             QStringLiteral("affinerofficielflanc").repeated(8));
}

// A text laid out once for its cell measures as pdfTextHeight and draws the
// pixels QPainter::drawText draws for the same rect and flags.
void TestQuotePdf::laidOutTextDrawsAsPainter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("rectHeight"); // below the text's: cut short
    QTest::addColumn<int>("flags");
    const QString description = QStringLiteral(
        "Étanchéité de toiture-terrasse par membrane bitumineuse bicouche avec relevés ; protection gravillons "
        "— façade nord, niveau R+1 (art. 41)");
    // TextDontClip lets a text run past its rectangle. The cases named for being cut or too wide
    // leave it out and test the other path.
    const int wrap = Qt::TextWordWrap | Qt::TextDontClip;
    QTest::newRow("description, left, centred") << description << 177.28 << 80.0 << int(Qt::AlignLeft | Qt::AlignVCenter | wrap);
    QTest::newRow("right") << description << 120.0 << 90.0 << int(Qt::AlignRight | Qt::AlignVCenter | wrap);
    QTest::newRow("centre, top") << description << 150.0 << 90.0 << int(Qt::AlignHCenter | Qt::AlignTop | wrap);
    QTest::newRow("bottom") << description << 150.0 << 90.0 << int(Qt::AlignLeft | Qt::AlignBottom | wrap);
    // The text ends with a line break on purpose, since an empty last line could be measured in
    // one way and drawn in another.
    QTest::newRow("line breaks") << QStringLiteral("Première ligne\nseconde ; plus longue que la cellule ne le permet\n")
                                 << 100.0 << 80.0 << int(Qt::AlignLeft | Qt::AlignVCenter | wrap);
    // The wrapped text is much taller than 20 and centred, so it sticks out above and below, and
    // the cut must fall on the same pixels as QPainter's.
    QTest::newRow("cut at the rect's foot") << description << 120.0 << 20.0
                                            << int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap);
    QTest::newRow("word wider than the cell")
        << QStringLiteral("Ferraillage-coffrage-décoffrage-bétonnage ensuite") << 60.0 << 60.0
        << int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    QTest::newRow("one line") << QStringLiteral("Mur 1") << 100.0 << 12.0 << int(Qt::AlignRight | Qt::AlignVCenter | wrap);
}

void TestQuotePdf::laidOutTextDrawsAsPainter()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(double, rectHeight);
    QFETCH(int, flags);
    const QFont font = loadPdfFonts().font(8);
    const PdfTextLayout layout(font, width, text);
    QVERIFY(!layout.isNull());
    // Both ways of measuring must agree: a difference would put the text out of line with a cell
    // whose height came from the other.
    QCOMPARE(layout.height(), pdfTextHeight(font, width, text));
    QVERIFY(layout.lineCount() >= 1);

    // At 72 dpi, so that one unit is one point as in the PDF; drawn four
    // times larger, so that a quarter point shows.
    const auto drawn = [&](const std::function<void(QPainter&, const QRectF&)>& draw) {
        // The rectangle starts at 20.5, 30.25, which leaves about 20 units on each side and 50
        // below it. Text running out of the rectangle therefore still lands in the image and is
        // compared.
        QImage image(int(4 * (width + 40)), int(4 * (rectHeight + 80)), QImage::Format_RGB32);
        // 2835 dots per metre x 0.0254 is 72 dots per inch.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        image.fill(Qt::white);
        QPainter p(&image);
        p.scale(4, 4);
        p.setFont(font);
        p.setPen(kPdfText);
        // The origin is not on whole units, so a layout that rounds its position to them would be
        // found out. Four times larger it falls on whole pixels, 82 and 121.
        draw(p, QRectF(20.5, 30.25, width, rectHeight));
        return image;
    };
    const QImage expected = drawn([&](QPainter& p, const QRectF& r) { p.drawText(r, flags, text); });
    const QImage got = drawn([&](QPainter& p, const QRectF& r) { layout.draw(p, r, flags); });
    QVERIFY(expected != drawn([](QPainter&, const QRectF&) {})); // something was drawn
    QCOMPARE(got, expected);
}

namespace {

// One digit anywhere is enough: "1.260,00" passes, while a sign or a currency code standing alone
// does not.
bool isDigitText(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

void TestQuotePdf::figureColumnsFit_data()
{
    QTest::addColumn<double>("room");
    QTest::addColumn<QList<double>>("texts");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QList<double>>("widths");
    // A column is as wide as its text at the chosen scale plus the padding, rounded up, but not
    // below its least width. At full size that is 10 + 10 = 20, 50 + 10 = 60 and 90 + 10 = 100,
    // 180 in all.
    const QList<double> texts{10, 50, 90};
    // Least widths 20, 40, 60 and 10 of padding.
    QTest::newRow("room to spare") << 500.0 << texts << 1.0 << QList<double>{20, 60, 100};
    QTest::newRow("just enough") << 180.0 << texts << 1.0 << QList<double>{20, 60, 100};
    // At 0.85 the columns need 18.5, 52.5 and 86.5. The first is held at its least width of 20,
    // the others round up to 53 and 87, and the sum is exactly 160.
    QTest::newRow("smaller type") << 160.0 << texts << 0.85 << QList<double>{20, 53, 87};
    // The scale stops at 0.75, giving 20 (from 17.5), 48 and 78. That is 146 in a room of 100, so
    // the caller may get columns wider than it asked for.
    QTest::newRow("not even at the least type") << 100.0 << texts << 0.75 << QList<double>{20, 48, 78};
    // With no text the padding alone would give 10 each, so the least widths decide: 20 + 40 + 60
    // = 120.
    QTest::newRow("least widths hold") << 120.0 << QList<double>{0, 0, 0} << 1.0 << QList<double>{20, 40, 60};
}

void TestQuotePdf::figureColumnsFit()
{
    QFETCH(double, room);
    QFETCH(QList<double>, texts);
    QFETCH(double, scale);
    QFETCH(QList<double>, widths);
    // After the room come the least widths, the text widths, the padding and the least scale. The
    // scale is compared with a tolerance, the widths exactly.
    const FigureColumnFit fit = fitFigureColumns(room, {20, 40, 60}, texts, 10, 0.75);
    QVERIFY2(std::abs(fit.scale - scale) < 0.01, qPrintable(QString::number(fit.scale)));
    QCOMPARE(fit.widths, widths);
    // Whatever fits stays within the room; only the least type may exceed it.
    if (fit.scale > 0.75)
        QVERIFY(std::accumulate(fit.widths.begin(), fit.widths.end(), 0.0) <= room);
}

void TestQuotePdf::bigFiguresPrintWhole_data()
{
    QTest::addColumn<CurrencyType>("currency");
    QTest::addColumn<LanguageType>("language");
    QTest::newRow("EUR fr") << CurrencyType::eur << LanguageType::fr;
    QTest::newRow("EUR it") << CurrencyType::eur << LanguageType::it;
    QTest::newRow("FCFA fr") << CurrencyType::fcfa << LanguageType::fr;
    QTest::newRow("FCFA en") << CurrencyType::fcfa << LanguageType::en;
    QTest::newRow("USD en") << CurrencyType::usd << LanguageType::en;
    QTest::newRow("USD it") << CurrencyType::usd << LanguageType::it;
}

// Read back by position: each figure one word, inside its own column, no
// two words of a page over one another, nothing past the body's edges.
void TestQuotePdf::bigFiguresPrintWhole()
{
    QFETCH(CurrencyType, currency);
    QFETCH(LanguageType, language);
    StoredProject project;
    ProjectConfig config = fixtureConfig();
    config.currency = currency;
    // The same margin and tax are given to buildExportDocument below. They have to stay equal, or
    // the expected totals would belong to another quote.
    QuotePdfInput in = project.store(config, test::bigFigureRows(), 12.5, 18);
    in.translations = Translations(language);
    const QString path = project.write(in);
    const QList<test::PdfWord> words = test::pdfWords(path);
    QVERIFY(!words.isEmpty());

    const QStringList overlaps = test::overlappingPdfWords(words);
    QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(QLatin1Char('\n'))));
    for (const test::PdfWord& w : words) {
        // Cover and body have different margins. The left one serves for both edges, with a point
        // of tolerance for the way boxes are read back.
        const double margin = w.page == 1 ? quote_pdf::kCoverMargins.left() : quote_pdf::kBodyMargins.left();
        QVERIFY2(w.box.left() >= margin - 1 && w.box.right() <= kPdfPageWidth - margin + 1,
                 qPrintable(QStringLiteral("page %1: \"%2\" past the body's edge").arg(w.page).arg(w.text)));
    }

    // The columns the table was set in, from the same figures.
    const ExportDocument document = buildExportDocument(collectEstimateRows(in.rows), 12.5, 18);
    const PdfFonts& fonts = loadPdfFonts();
    // Column widths depend on the figures, so they are worked out again here from the same
    // document and currency instead of being written down as numbers.
    const quote_pdf::ItemColumns columns = quote_pdf::itemColumns(
        fonts, quote_pdf::makeStyles(fonts), itemFigureTexts(document, currency));
    const QList<double> widths = columns.all();
    // Adds up the widths before the column to find its edges, then looks on the body pages for a
    // word equal to the figure and lying between them. A figure broken over two lines gives two
    // shorter words and is not found.
    const auto inColumn = [&](const QString& figure, int column) {
        double left = quote_pdf::kBodyMargins.left();
        for (int c = 0; c < column; ++c)
            left += widths[c];
        const double right = left + widths[column];
        return std::any_of(words.begin(), words.end(), [&](const test::PdfWord& w) {
            // A 6 pt figure's box is some 7 pt high: nothing smaller, to be read printed.
            return w.page > 1 && w.text == figure && w.box.left() >= left - 0.5 && w.box.right() <= right + 0.5 &&
                   w.box.height() >= 6.5;
        });
    };
    for (const ExportItem& item : document.items) {
        // The document's items also include entries that are not rows, such as the section
        // subtotals, which are checked further down.
        const auto* row = std::get_if<ExportRowItem>(&item);
        if (!row)
            continue;
        const PdfRowTexts texts = pdfRowTexts(row->row, currency);
        QVERIFY(inColumn(QString::number(row->number), 0));
        // ownLine has no cell for the row number, so cell c stands in column c + 1. Cells 0 and 1
        // are text and may wrap, hence the start at 2. Of a quantity like "12,00 m2" just the
        // number before the blank is looked for.
        for (int c = 2; c < 9; ++c) {
            // The quantity's unit may go under its number.
            const QString figure = test::printedFigure(c == 6 ? texts.ownLine[c].section(QLatin1Char(' '), 0, 0) : texts.ownLine[c]);
            if (!figure.isEmpty() && figure != QLatin1String("-"))
                QVERIFY2(inColumn(figure, c + 1), qPrintable(QStringLiteral("\"%1\" is not whole in column %2")
                                                                 .arg(figure)
                                                                 .arg(c + 1)));
        }
        // A measure line has the same cells up to its quantity at 6, and neither price nor total.
        // Dashes and empty cells are passed over, since they say nothing about a figure being
        // whole.
        for (const QStringList& line : texts.measureLines)
            for (int c = 2; c < 7; ++c)
                if (!test::printedFigure(line[c]).isEmpty() && line[c] != QLatin1String("-"))
                    QVERIFY2(inColumn(test::printedFigure(line[c]), c + 1),
                             qPrintable(QStringLiteral("\"%1\" is not whole in column %2").arg(line[c]).arg(c + 1)));
    }
    // Subtotals, totals and the summaries' amounts: each one word.
    QStringList amounts;
    for (const ExportItem& item : document.items)
        if (const auto* subtotal = std::get_if<ExportSectionSubtotal>(&item))
            amounts << currencyNumberFormat(currency).format(subtotal->amount);
    // "+ 125,00" followed by the no-break space and "EUR" is split at its blanks, and the parts
    // with a digit are kept: the sign and the currency may stand apart, but the number must be in
    // one piece.
    for (const PdfTotalsLine& line : quoteTotalsLines(document.totals, currency, in.translations))
        for (const QString& part : QString(line.value).replace(QChar(0x00A0), QLatin1Char(' ')).split(QLatin1Char(' ')))
            if (isDigitText(part))
                amounts << part;
    // The summaries give their row counts as well as their amounts.
    for (const PdfSummaryLine& line : categorySummaryLines(document, currency, in.translations) +
                                          sectionSummaryLines(document, currency, in.translations))
        amounts << line.amount << line.count;
    // These need only be found as one word somewhere in the document. Where they stand is covered
    // by the checks for overlaps and page edges above.
    for (const QString& amount : amounts) {
        const QString figure = test::printedFigure(amount);
        QVERIFY2(std::any_of(words.begin(), words.end(), [&](const test::PdfWord& w) { return w.text == figure; }),
                 qPrintable(QStringLiteral("\"%1\" is not one word").arg(figure)));
    }
}

// Provides main() with the application object that the windows and fonts of these tests need. The
// generated file included after it is required because the class with Q_OBJECT is declared in a
// source file, not in a header.
QTEST_MAIN(TestQuotePdf)
#include "tst_quote_pdf.moc"
