// The summary PDF: the page's tables as printed, the figures against the
// export document they must agree with, the file read back with
// poppler-utils (one page, texts in order, fonts, information entries), a
// page too full for A4, and the export action with its messages.

#include "core/clock.h"
#include "core/format.h"
#include "core/ui/colors.h"
#include "core/ui/snack.h"
#include "documents/export_document.h"
#include "documents/summary_pdf.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QFrame>
#include <QWidget>
#include <QtTest>

#include "tests/support/pdf_tools.h"

using namespace qd;

namespace {

const QString kNbsp(QChar(0x00A0));
const QDateTime kNow(QDate(2026, 1, 5), QTime(14, 30));

using test::run;

using test::infoField;

// The page's text with runs of blanks (and the no-break spaces of the
// amounts) made one blank.
QString pageText(const QString& pdf)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
        .replace(kNbsp, QStringLiteral(" "))
        .replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

// The texts appear, each after the one before it.
void expectInOrder(const QString& text, const QStringList& parts)
{
    qsizetype at = 0;
    for (const QString& part : parts) {
        const qsizetype found = text.indexOf(part, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("missing or out of order: ") + part + QStringLiteral("\n") + text));
        at = found + part.size();
    }
}

ProjectConfig fixtureConfig(double hourlyRate = 40)
{
    ProjectConfig c = ProjectConfig::empty(FakeClock(kNow));
    c.projectId = QStringLiteral("p-1");
    c.clientType = ClientType::legal;
    c.companyName = QStringLiteral("Dupont & Fils");
    c.clientName = QStringLiteral("Jean");
    c.technicianName = QStringLiteral("Marie");
    c.technicianSurname = QStringLiteral("Curie");
    c.currency = CurrencyType::eur;
    c.hourlyRate = hourlyRate;
    return c;
}

struct RowSpec {
    QString description;
    double quantity = 1;
    double price = 0;
    CategoryType category = CategoryType::newConstruction;
    QString section;
    double labour = 0, material = 0, equipment = 0, overhead = 0;
    bool safety = false;

    RowSpec(QString d, double q = 1, double p = 0, CategoryType c = CategoryType::newConstruction, QString s = {},
            double l = 0, double m = 0, double e = 0, double o = 0, bool safe = false)
        : description(std::move(d)), quantity(q), price(p), category(c), section(std::move(s)), labour(l),
          material(m), equipment(e), overhead(o), safety(safe)
    {
    }
};

QList<ComputationRow> makeRows(const QList<RowSpec>& specs)
{
    QList<ComputationRow> rows;
    int n = 0;
    for (const RowSpec& s : specs) {
        ComputationRow r;
        r.id = QStringLiteral("row-%1").arg(++n);
        r.projectId = QStringLiteral("p-1");
        r.orderNumber = n;
        r.description = s.description;
        r.manualQuantity = s.quantity;
        r.unitPrice = s.price;
        r.category = s.category;
        r.sectionName = s.section;
        r.laborPercent = s.labour;
        r.materialPercent = s.material;
        r.equipmentPercent = s.equipment;
        r.overheadPercent = s.overhead;
        r.isSafety = s.safety;
        rows << r;
    }
    return rows;
}

// New construction first, demolition later; two sections and rows without.
QList<ComputationRow> fixtureRows()
{
    return makeRows({
        {"Chape béton", 4, 125, CategoryType::newConstruction, "structure", 30, 50, 10, 5}, // 500
        {"Démolition cloison", 10, 50, CategoryType::demolition, "masonry", 60},            // 500
        {"Garde-corps provisoire", 2, 100, CategoryType::renovation, "", 50, 0, 0, 10, true}, // 200
        {"Enduit", 3, 100, CategoryType::newConstruction, "MASONRY"},                        // 300
        {"Avoir", 1, -100, CategoryType::renovation, ""},                                    // -100
    });
}

SummaryPdfRequest request(const QList<ComputationRow>& rows, double margin = 10, double tax = 20,
                          double hourlyRate = 40)
{
    SummaryPdfRequest r;
    r.config = fixtureConfig(hourlyRate);
    r.rows = rows;
    r.currency = CurrencyType::eur;
    r.translations = Translations(LanguageType::fr);
    r.marginPercent = margin;
    r.tax2Percent = tax;
    return r;
}

QString money(double amount)
{
    return formatMoney(amount, CurrencyType::eur).replace(kNbsp, QStringLiteral(" ")).simplified();
}

struct Folder {
    QTemporaryDir dir;
    // QD_KEEP_PDFS=1 keeps the files, to look at the page.
    Folder()
    {
        if (qEnvironmentVariableIsSet("QD_KEEP_PDFS")) {
            dir.setAutoRemove(false);
            qInfo("%s", qPrintable(dir.path()));
        }
    }
    QString save(const SummaryPdfRequest& r) { return saveSummaryPdf(r, kNow, dir.path()).path; }
};

// The outcome of an export, the event loop turning meanwhile.
std::optional<SavedQuotePdf> finished(QFuture<std::optional<SavedQuotePdf>> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 60000))
        qFatal("the export did not finish");
    return future.result();
}

// The words of a PDF with their page and height (points), as pdftotext
// -bbox places them.
struct PlacedWord {
    int page = 0;
    QString text;
    double height = 0;
};
QList<PlacedWord> placedWords(const QString& pdf)
{
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression tag(QStringLiteral(
        "<page [^>]*>|<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PlacedWord> words;
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        words.append({page, m.captured(3), m.captured(2).toDouble() - m.captured(1).toDouble()});
    }
    return words;
}

// Rows in every work category but the unclassified one: a sections table of
// 40 lines and more.
QList<ComputationRow> manySectionRows()
{
    QList<RowSpec> specs;
    int i = 0;
    for (const ItemCategory c : kItemCategories) {
        ++i;
        specs << RowSpec{QStringLiteral("Ligne %1 ").arg(i) + QString(300, QLatin1Char('x')), 1, 10.0 + i,
                         CategoryType::newConstruction, storedKey(c), 10};
    }
    return makeRows(specs);
}

// Six rows as people write them: long descriptions, a section each,
// every kind of cost.
QList<ComputationRow> ordinaryRows()
{
    const char* const sections[] = {"demolition", "masonry", "structure", "roofing", "plastering", "painting"};
    const char* const descriptions[] = {
        "Fourniture et pose de cloisons en plaques de plâtre BA13 sur ossature métallique, y compris bandes et enduits",
        "Démolition de maçonnerie existante & évacuation des gravats en décharge agréée",
        "Béton armé pour semelles filantes ; dosage 350 kg/m³, coffrage et ferraillage compris",
        "Étanchéité de toiture-terrasse par membrane bitumineuse bicouche avec relevés",
        "Carrelage grès cérame 60x60 posé collé, plinthes assorties et joints époxy",
        "Peinture acrylique mate sur murs intérieurs, deux couches après impression"};
    QList<RowSpec> specs;
    for (int i = 0; i < 6; ++i)
        specs << RowSpec{QString::fromUtf8(descriptions[i]), 45.49 + i, 1234.5 + 17 * i, kCategoryTypes[std::size_t(i % 3)],
                         QString::fromLatin1(sections[i]), 35, 45, 10, 10};
    return makeRows(specs);
}

// A row in each of the first `count` work categories, with labour and
// material shares: from 11 sections on too long for the page at its own
// spacing and at the tight one, up to 17 not long enough for a second page.
QList<ComputationRow> sectionRows(int count)
{
    QList<RowSpec> specs;
    for (int i = 0; i < count; ++i)
        specs << RowSpec{QStringLiteral("Fourniture et pose, lot %1 : ouvrage complet").arg(i + 1),
                         12.5 + i, 1234.5 + 17 * i, kCategoryTypes[std::size_t(i % 3)],
                         storedKey(kItemCategories[std::size_t(i)]), 35, 45};
    return makeRows(specs);
}

// How tall pdftotext finds a word of the 8 pt table text drawn at its
// own size.
double smallestBodyWord()
{
    QTemporaryDir dir;
    SummaryPdfRequest r = request(makeRows({{"Chape", 1, 10}}));
    const QString pdf = saveSummaryPdf(r, kNow, dir.path()).path;
    double body8 = 1e9;
    for (const PlacedWord& w : placedWords(pdf))
        if (w.text == QStringLiteral("Chape"))
            body8 = std::min(body8, w.height);
    if (!(body8 > 5 && body8 < 20))
        qFatal("no 8 pt word found");
    return body8;
}

} // namespace

class TestSummaryPdf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void figuresAgreeWithTheExportDocument_data()
    {
        QTest::addColumn<int>("fixture");
        QTest::newRow("mixed") << 0;
        QTest::newRow("sections differing in case and blanks") << 1;
        QTest::newRow("no rows") << 2;
    }

    void figuresAgreeWithTheExportDocument()
    {
        QFETCH(int, fixture);
        const QList<QList<ComputationRow>> fixtures{
            fixtureRows(),
            makeRows({{"a", 1, 5, CategoryType::renovation, " Masonry"}, {"b", 2, 7, CategoryType::demolition, ""},
                      {"c", 1, 1, CategoryType::renovation, "masonry "}, {"d", 1, 2, CategoryType::newConstruction, "x"}}),
            {}};
        const QList<ComputationRow>& rows = fixtures[fixture];
        const SummaryFigures f = computeSummaryFigures(rows, 7.5, 18, 0);
        const ExportDocument doc = buildExportDocument(rows, 7.5, 18);
        QCOMPARE(f.totals, doc.totals);
        QCOMPARE(f.workTypes.size(), doc.categorySummaries.size());
        for (int i = 0; i < f.workTypes.size(); ++i) {
            QCOMPARE(f.workTypes[i].category, doc.categorySummaries[i].key);
            QCOMPARE(f.workTypes[i].rowCount, doc.categorySummaries[i].rowCount);
            QCOMPARE(f.workTypes[i].amount, doc.categorySummaries[i].amount);
        }
        QCOMPARE(f.sections.size(), doc.sectionSummaries.size());
        for (int i = 0; i < f.sections.size(); ++i) {
            QCOMPARE(f.sections[i].key, doc.sectionSummaries[i].key);
            QCOMPARE(f.sections[i].rowCount, doc.sectionSummaries[i].rowCount);
            QCOMPARE(f.sections[i].amount, doc.sectionSummaries[i].amount);
        }
    }

    void tableRows()
    {
        const Translations t(LanguageType::fr);
        // Shares against the base, not against the sum of the costs.
        QCOMPARE(costTypesRows(CurrencyType::eur, t, 300, 0, 0, 50, 1000),
                 (QList<QStringList>{{"Main-d’œuvre", formatMoney(300, CurrencyType::eur), "30.0%"},
                                     {"Frais généraux", formatMoney(50, CurrencyType::eur), "5.0%"}}));
        QCOMPARE(costTypesRows(CurrencyType::eur, t, 10, 0, 0, 0, 0).first().last(), QStringLiteral("0.0%"));
        QCOMPARE(costTypesRows(CurrencyType::eur, t, 10, 0, 0, 0, -50).first().last(), QStringLiteral("0.0%"));

        const SummaryFigures f = computeSummaryFigures(fixtureRows(), 0, 0, 0);
        QCOMPARE(workCategoriesRows(f.workTypesByFirstRow, CurrencyType::eur, t, f.totals.base),
                 (QList<QStringList>{{"Construction neuve", "2", formatMoney(800, CurrencyType::eur), "57.1%"},
                                     {"Démolition", "1", formatMoney(500, CurrencyType::eur), "35.7%"},
                                     {"Rénovation", "2", formatMoney(100, CurrencyType::eur), "7.1%"}}));
    }

    void onePageWithItsTexts()
    {
        Folder folder;
        const QString pdf = folder.save(request(fixtureRows()));
        QCOMPARE(QFileInfo(pdf).fileName(), QStringLiteral("Summary_Dupont__Fils_20260105.pdf"));

        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        QCOMPARE(infoField(info, QStringLiteral("Pages")).toInt(), 1);
        QCOMPARE(infoField(info, QStringLiteral("Title")), QStringLiteral("Récapitulatif — Dupont & Fils"));
        QCOMPARE(infoField(info, QStringLiteral("Author")), QStringLiteral("Marie Curie"));
        QCOMPARE(infoField(info, QStringLiteral("Creator")), QStringLiteral("Quorel Devis"));
        QVERIFY(infoField(info, QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842")));

        const QStringList fonts =
            run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fonts.isEmpty());
        for (const QString& line : fonts) {
            QVERIFY2(line.simplified().section(QLatin1Char(' '), 0, 0).contains(QStringLiteral("Roboto")),
                     qPrintable(line));
            QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line));
        }

        // base 1400; grand total (1400 + 140) x 1.2 = 1848. Labour 150 + 300
        // + 100 = 550: 13.75 h at 40, 1.71875 days. Material 250, equipment
        // 50, overhead 25 + 20 = 45.
        const QString text = pageText(pdf);
        expectInOrder(text, {"Récapitulatif", "Dupont & Fils • 05/01/2026",
                             "Articles", "Total général", "5", money(1848),
                             "Heures de main-d’œuvre", "Jours de travail", "13.8h", "1.7",
                             "Répartition des coûts par type", "Type de coût", "Montant", "%",
                             "Main-d’œuvre", money(550), "39.3%", "Matériaux", money(250), "17.9%",
                             "Matériel", money(50), "3.6%", "Frais généraux", money(45), "3.2%",
                             "Décomposition des coûts", "Type de travaux", "Articles", "Total", "%",
                             "Construction neuve", "2", money(800), "57.1%", "Démolition", "1", money(500), "35.7%",
                             "Rénovation", "2", money(100), "7.1%",
                             "Section", "Section", "Total", "Fondation & Structure", money(500), "Maçonnerie",
                             money(800), "—", money(100),
                             "Top 5", "#", "Désignation", "Total", "1", "Chape béton", money(500), "2",
                             "Démolition cloison", money(500), "3", "Enduit", money(300), "4", "Garde-corps provisoire",
                             money(200), "Généré le: 05/01/2026"});
        // Only the grand total: no subtotal, margin or tax lines.
        for (const QString& absent : {QStringLiteral("Sous-total"), QStringLiteral("Marge"), QStringLiteral("Taxe"),
                                      QStringLiteral("Avoir")})
            QVERIFY2(!text.contains(absent), qPrintable(absent));
    }

    void partsShownOnlyWhenThereIsSomethingToShow()
    {
        Folder folder;
        // Overhead alone, no sections, no hourly rate, nothing positive.
        const QString pdf = folder.save(
            request(makeRows({{"Frais", 1, 0, CategoryType::renovation, "", 0, 0, 0, 100},
                              {"Reprise", 2, -10, CategoryType::renovation, "", 100}}),
                    0, 0, 0));
        const QString text = pageText(pdf);
        QCOMPARE(infoField(run(QStringLiteral("pdfinfo"), {pdf}), QStringLiteral("Pages")).toInt(), 1);
        expectInOrder(text, {"Récapitulatif", "Articles", "2", money(-20), "Décomposition des coûts", "Rénovation",
                             "2", money(-20), "0.0%", "Généré le"});
        // Labour is negative here: not above 0, so no cost table; no hours
        // line; no top lines; rows without a section make no sections table.
        for (const QString& absent : {QStringLiteral("Répartition des coûts"), QStringLiteral("Heures"),
                                      QStringLiteral("Top 5"), QStringLiteral("Section"), QStringLiteral("—")})
            QVERIFY2(!text.contains(absent), qPrintable(absent));

        // One row with a section and one without: "—" comes last.
        const QString mixed = pageText(folder.save(request(
            makeRows({{"A", 1, 10}, {"B", 1, 20, CategoryType::demolition, "masonry"}}), 0, 0, 0)));
        expectInOrder(mixed, {"Section", "Maçonnerie", money(20), "—", money(10), "Top 5"});
        const QString allSections = pageText(folder.save(request(makeRows({{"A", 1, 10, CategoryType::demolition, "masonry"}}), 0, 0, 0)));
        QVERIFY(allSections.contains(QStringLiteral("Maçonnerie")));
        QVERIFY(!allSections.contains(QStringLiteral("—")));
    }

    // A project as people have them: six rows with long descriptions, each
    // in its own section, every kind of cost, an hourly rate, margin and
    // tax. Its summary is one page, at a readable size: no word smaller
    // than the 8 pt table text drawn at 7 pt.
    void ordinaryProjectOnOnePage_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("fr") << int(LanguageType::fr);
        QTest::newRow("en") << int(LanguageType::en);
        QTest::newRow("it") << int(LanguageType::it);
    }
    void ordinaryProjectOnOnePage()
    {
        QFETCH(int, language);
        Folder folder;
        SummaryPdfRequest r = request(ordinaryRows());
        r.translations = Translations(LanguageType(language));
        const QString pdf = folder.save(r);
        QCOMPARE(infoField(run(QStringLiteral("pdfinfo"), {pdf}), QStringLiteral("Pages")).toInt(), 1);
        const QString text = pageText(pdf);
        for (const ComputationRow& row : ordinaryRows().mid(1)) // the five largest
            QVERIFY2(text.contains(row.description.left(15)), qPrintable(row.description));
        const double smallest = smallestBodyWord();
        for (const PlacedWord& w : placedWords(pdf))
            QVERIFY2(w.height >= smallest * 7 / 8 - 0.01,
                     qPrintable(QStringLiteral("%1: %2 high").arg(w.text).arg(w.height)));
    }

    // Between the summary that fits at the tight spacing and the one too
    // long for a page: a project of 12 to 16 sections is drawn smaller and
    // holds on one page, no word smaller than the 8 pt table text at 7 pt.
    void manySectionsDrawnSmallerOnOnePage_data()
    {
        QTest::addColumn<int>("sections");
        for (const int n : {12, 14, 16})
            QTest::addRow("%d sections", n) << n;
    }
    void manySectionsDrawnSmallerOnOnePage()
    {
        QFETCH(int, sections);
        Folder folder;
        const QString pdf = folder.save(request(sectionRows(sections)));
        QCOMPARE(infoField(run(QStringLiteral("pdfinfo"), {pdf}), QStringLiteral("Pages")).toInt(), 1);
        const QString text = pageText(pdf);
        for (int i = 0; i < sections; ++i) {
            const QString title = itemCategoryTitle(kItemCategories[std::size_t(i)]);
            QVERIFY2(text.contains(title), qPrintable(title));
        }
        QCOMPARE(text.count(QStringLiteral("Généré le: 05/01/2026")), 1);
        const double body8 = smallestBodyWord();
        double smallest = 1e9;
        for (const PlacedWord& w : placedWords(pdf))
            smallest = std::min(smallest, w.height);
        QVERIFY2(smallest < body8 - 0.01, "drawn at its own size");
        QVERIFY2(smallest >= body8 * 7 / 8 - 0.01, qPrintable(QString::number(smallest)));
    }

    // A summary too long for one page at its own size goes on over a
    // second page; nothing is shrunk below a readable size.
    void tooMuchForOnePageGoesOnToASecond()
    {
        Folder folder, shortFolder;
        // A summary far shorter than the page, drawn at its own size.
        const QString small = shortFolder.save(request(makeRows({{"Chape", 1, 10}})));
        QCOMPARE(infoField(run(QStringLiteral("pdfinfo"), {small}), QStringLiteral("Pages")).toInt(), 1);
        const QString pdf = folder.save(request(manySectionRows()));
        QVERIFY(kItemCategories.size() >= 40);
        QCOMPARE(infoField(run(QStringLiteral("pdfinfo"), {pdf}), QStringLiteral("Pages")).toInt(), 2);
        const QString text = pageText(pdf);
        // Every section line, once, and the footer.
        for (const ItemCategory c : kItemCategories)
            QVERIFY2(text.contains(itemCategoryTitle(c)), qPrintable(itemCategoryTitle(c)));
        QCOMPARE(text.count(QStringLiteral("Généré le: 05/01/2026")), 1);

        // The smallest text is the tables' 8 pt body: a word of the short
        // summary shows how tall that is, and no word of the long one may be
        // smaller than 7 pt of it.
        double body8 = 1e9;
        for (const PlacedWord& w : placedWords(small))
            if (w.text == QStringLiteral("Chape"))
                body8 = std::min(body8, w.height);
        QVERIFY(body8 > 5 && body8 < 20);
        const QList<PlacedWord> words = placedWords(pdf);
        QVERIFY(words.size() > 200);
        QSet<int> pages;
        for (const PlacedWord& w : words) {
            pages.insert(w.page);
            QVERIFY2(w.height >= body8 * 7 / 8 - 0.01,
                     qPrintable(QStringLiteral("%1 on page %2: %3 high").arg(w.text).arg(w.page).arg(w.height)));
        }
        QCOMPARE(pages, (QSet<int>{1, 2}));
        // The first page is filled before the second is begun: the sections
        // table starts on it and goes on over the second.
        const QString first = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-l"),
                                                                 QStringLiteral("1"), pdf, QStringLiteral("-")});
        QVERIFY2(first.contains(itemCategoryTitle(kItemCategories[0])), qPrintable(first));
        // The table goes on under its head row on the second page.
        const QString second = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"),
                                                                  QStringLiteral("2"), pdf, QStringLiteral("-")});
        const qsizetype head = second.indexOf(QStringLiteral("Total"));
        QVERIFY2(head >= 0 && head < second.indexOf(QStringLiteral("Ligne")), qPrintable(second));
    }

    // A table that fills the page is cut under its head row rather than
    // moved whole to the next page, when its title, head and first row fit.
    void tablesFillThePage()
    {
        PdfBlock filler{{60}, {}};
        PdfBlock table{{5, 10, 10, 10, 10, 10}, {}};
        table.repeatedPart = 1;
        const auto layout = [](const QList<PdfBlock>& blocks) {
            QList<QList<std::tuple<int, int, int>>> pages;
            for (const auto& page : paginatePdfBlocks(blocks, 100)) {
                pages.append(QList<std::tuple<int, int, int>>());
                for (const PdfPlacement& p : page)
                    pages.last().append({p.block, p.first, p.last});
            }
            return pages;
        };
        using Pages = QList<QList<std::tuple<int, int, int>>>;
        QCOMPARE(layout({filler, table}), (Pages{{{0, 0, 0}}, {{1, 0, 5}}}));
        table.fillsPage = true;
        QCOMPARE(layout({filler, table}), (Pages{{{0, 0, 0}, {1, 0, 3}}, {{1, 1, 1}, {1, 4, 5}}}));
        // Its lead does not fit: it moves whole.
        QCOMPARE(layout({PdfBlock{{80}, {}}, table}), (Pages{{{0, 0, 0}}, {{1, 0, 5}}}));
    }

    // The export returns at once; the file is made and written on a worker
    // while the screen's event loop keeps turning, and its card shows
    // meanwhile. The worker is held back until the test lets it go, so
    // nothing here depends on how fast the machine is.
    void exportRunsOffTheUiThread()
    {
        QTemporaryDir dir;
        QWidget window;
        window.resize(800, 600);
        window.show();
        QList<ComputationRow> rows;
        for (int i = 0; i < 10000; ++i)
            rows << makeRows({{QStringLiteral("Article %1 : fourniture et pose").arg(i), 2, 10.0 + i % 97,
                               kCategoryTypes[std::size_t(i % 3)],
                               storedKey(kItemCategories[std::size_t(i % 40)]), 35, 65}})
                        .first();
        const QString file = dir.filePath(QStringLiteral("Summary_Dupont__Fils_20260105.pdf"));

        QThreadPool* pool = &documentWorkers();
        const int threads = pool->maxThreadCount();
        const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(threads); });
        pool->setMaxThreadCount(1);
        QSemaphore gate;
        pool->start([&gate] { gate.acquire(); });

        QThread* asked = nullptr;
        auto future = exportSummaryPdf(QPointer<QWidget>(&window), request(rows), kNow, [&] {
            asked = QThread::currentThread();
            return dir.path();
        });
        // Nothing is written when the call returns: the work is elsewhere.
        QVERIFY(!future.isFinished());
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(asked, QThread::currentThread());
        QVERIFY(window.findChild<QFrame*>(QStringLiteral("pdfProgressCard")));
        // The screen's event loop turns while the export waits for its worker.
        int turns = 0;
        for (int i = 0; i < 3; ++i) {
            QTimer::singleShot(0, &window, [&] { ++turns; });
            QCoreApplication::processEvents();
        }
        QCOMPARE(turns, 3);
        QVERIFY(!future.isFinished());
        QVERIFY(!QFileInfo::exists(file));

        gate.release();
        const auto saved = finished(future);
        QVERIFY(saved);
        QCOMPARE(saved->path, file);
        QCOMPARE(QFileInfo(file).size(), saved->size);
        QTRY_VERIFY(!window.findChild<QFrame*>(QStringLiteral("pdfProgressCard")));
        QVERIFY(ui::currentSnackBar(&window)->text().endsWith(QStringLiteral("Summary_Dupont__Fils_20260105.pdf")));
    }

    void exportAction()
    {
        QTemporaryDir dir;
        QWidget window;
        window.resize(800, 600);
        window.show();
        QPointer<QWidget> screen(&window);
        int asked = 0;
        const auto folder = [&] {
            ++asked;
            return dir.path();
        };

        // No rows: a message, no file, no folder asked for.
        QVERIFY(!finished(exportSummaryPdf(screen, request({}), kNow, folder)));
        QCOMPARE(ui::currentSnackBar(&window)->text(), QStringLiteral("Aucune donnée à exporter."));
        QCOMPARE(asked, 0);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());

        // Rows priced 0 still give a file; its message has no action.
        const auto saved = finished(exportSummaryPdf(screen, request(makeRows({{"Gratuit", 3, 0}})), kNow, folder));
        QVERIFY(saved);
        QCOMPARE(saved->fileName, QStringLiteral("Summary_Dupont__Fils_20260105.pdf"));
        QCOMPARE(QFileInfo(saved->path).size(), saved->size);
        ui::SnackBar* bar = ui::currentSnackBar(&window);
        QCOMPARE(bar->text(), QStringLiteral("PDF généré (%1 Ko): Summary_Dupont__Fils_20260105.pdf")
                                  .arg(QString::number(saved->size / 1024.0, 'f', 1)));
        QCOMPARE(bar->durationMs(), 5000);
        QVERIFY(bar->findChildren<QPushButton*>().isEmpty());

        // The same day's second export replaces the file.
        const auto again = finished(exportSummaryPdf(screen, request(fixtureRows()), kNow, folder));
        QVERIFY(again && again->size != saved->size);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{saved->fileName});
        QCOMPARE(QFileInfo(again->path).size(), again->size);

        // A folder that cannot take the file: the failure in red.
        QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!finished(exportSummaryPdf(screen, request(fixtureRows()), kNow, [&] { return blocker.fileName(); })));
        bar = ui::currentSnackBar(&window);
        QVERIFY2(bar->text().startsWith(QStringLiteral("Échec export PDF : ")), qPrintable(bar->text()));
        QCOMPARE(bar->background(), QColor::fromRgba(ui::kErrorRed));

        // The screen gone: the file is still written, no message anywhere.
        QPointer<QWidget> gone;
        QVERIFY(finished(exportSummaryPdf(gone, request(fixtureRows()), kNow, folder)));
    }
};

QTEST_MAIN(TestSummaryPdf)
#include "tst_summary_pdf.moc"
