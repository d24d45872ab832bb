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
#include <QPainter>
#include <QPdfWriter>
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

#include <cmath>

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


// Rows whose figures run to 11 to 15 significant digits in `currency`: a
// count of 1 000 000 at 15 547,52, then one line total of each length, in
// every work type, in sections and without; with `credit`, a credit that
// leaves a base of 1 000, so that the shares run to billions of percent.
QList<ComputationRow> largeFigureRows(CurrencyType currency, bool credit)
{
    const int decimals = currencyNumberFormat(currency).decimals;
    const QString digits = QStringLiteral("987654321098765");
    const char* const sections[] = {"masonry", "roofing", "", "painting", "plastering"};
    QList<RowSpec> specs{{QStringLiteral("Terrassement général en pleine masse, évacuation des déblais compris"),
                          1000000, 15547.52, CategoryType::newConstruction, QStringLiteral("structure"), 35, 45, 10,
                          10}};
    double sum = 1000000 * 15547.52;
    for (int n = 11; n <= 15; ++n) {
        const double amount = digits.left(n).toDouble() / std::pow(10.0, decimals);
        sum += amount;
        specs << RowSpec{QStringLiteral("Ouvrage de grande ampleur, fourniture et pose comprises"), 1, amount,
                         kCategoryTypes[std::size_t(n % 3)], QString::fromLatin1(sections[n - 11]), 30, 40, 20, 10};
    }
    if (credit)
        specs << RowSpec{QStringLiteral("Avoir"), 1, -(sum - 1000), CategoryType::renovation};
    return makeRows(specs);
}

// Each figure the summary prints in a table cell, the counts box
// included, in page order: the number, and the currency label printed after
// it (empty for a count, a share or hours).
QList<QPair<QString, QString>> printedFigures(const SummaryPdfRequest& r)
{
    const SummaryFigures f = computeSummaryFigures(r.rows, r.marginPercent, r.tax2Percent, r.config.hourlyRate);
    const CurrencyNumberFormat format = currencyNumberFormat(r.currency);
    const QString label = currencyLabel(r.currency);
    QList<QPair<QString, QString>> figures;
    const auto money = [&](double amount) {
        figures.append({format.format(amount).remove(kNbsp), label});
    };
    const auto plain = [&](const QString& text) { figures.append({text, QString()}); };
    plain(QString::number(f.rowCount));
    money(f.grandTotal());
    if (f.labourHours > 0) {
        plain(fixedDecimalText(f.labourHours, 1) + QLatin1Char('h'));
        plain(fixedDecimalText(f.workingDays, 1));
    }
    // The money cells of the two breakdowns as the page prints them.
    const auto cells = [&](const QList<QStringList>& rows) {
        for (const QStringList& row : rows)
            for (const QString& cell : row.mid(1)) {
                if (cell.endsWith(QLatin1Char(' ') + label))
                    figures.append({cell.chopped(label.size() + 1).remove(kNbsp), label});
                else
                    plain(cell);
            }
    };
    if (f.showsCostBreakdown())
        cells(costTypesRows(r.currency, r.translations, f.labourCost, f.materialCost, f.equipmentCost,
                            f.overheadCost, f.totals.base));
    cells(workCategoriesRows(f.workTypesByFirstRow, r.currency, r.translations, f.totals.base));
    for (const SummaryTitledAmount& s : f.sectionTitles)
        money(s.amount);
    for (int i = 0; i < f.topLines.size(); ++i) {
        plain(QString::number(i + 1));
        money(lineTotal(f.topLines[i]));
    }
    return figures;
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

    // Figures of 11 to 15 significant digits, their sums, and shares of
    // billions of percent, in each currency and language: every figure is
    // one word on one line, its currency label beside it, no word over
    // another, every word inside the page's margins.
    void largeFiguresPrintedWhole_data()
    {
        QTest::addColumn<int>("currency");
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QString>("lineFigure");
        const QList<std::pair<CurrencyType, QString>> currencies{{CurrencyType::eur, "15.547.520.000,00"},
                                                                 {CurrencyType::fcfa, "15.547.520.000"},
                                                                 {CurrencyType::usd, "15,547,520,000.00"}};
        for (const auto& [currency, figure] : currencies)
            for (const LanguageType language : {LanguageType::fr, LanguageType::en, LanguageType::it})
                QTest::addRow("%s %s", qPrintable(currencyLabel(currency)), qPrintable(languageCode(language)))
                    << int(currency) << int(language) << false << figure;
        QTest::newRow("EUR fr, base of 1 000") << int(CurrencyType::eur) << int(LanguageType::fr) << true
                                               << QStringLiteral("15.547.520.000,00");
        QTest::newRow("FCFA it, base of 1 000") << int(CurrencyType::fcfa) << int(LanguageType::it) << true
                                                << QStringLiteral("15.547.520.000");
    }
    void largeFiguresPrintedWhole()
    {
        QFETCH(int, currency);
        QFETCH(int, language);
        QFETCH(bool, credit);
        QFETCH(QString, lineFigure);
        Folder folder;
        SummaryPdfRequest r = request(largeFigureRows(CurrencyType(currency), credit));
        r.currency = CurrencyType(currency);
        r.config.currency = r.currency;
        r.translations = Translations(LanguageType(language));
        const QString pdf = folder.save(r);
        const QList<test::PdfWord> words = test::pdfWords(pdf);
        QVERIFY(words.size() > 50);

        const QStringList overlaps = test::overlappingPdfWords(words);
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(QLatin1Char('\n'))));
        const QRectF page(42 - 0.5, 42 - 0.5, kPdfPageWidth - 84 + 1, kPdfPageHeight - 84 + 1);
        for (const test::PdfWord& w : words)
            QVERIFY2(page.contains(w.box), qPrintable(QStringLiteral("\"%1\" outside the margins at %2,%3 - %4,%5")
                                                          .arg(w.text)
                                                          .arg(w.box.left())
                                                          .arg(w.box.top())
                                                          .arg(w.box.right())
                                                          .arg(w.box.bottom())));

        // Each figure matched to a word of its own, whole, with its label
        // beside it and inside its cell; a figure split over two lines is
        // not found as one word.
        const auto text = [&](qsizetype i) { return QString(words[i].text).remove(kNbsp); };
        // What is wrong with word i as the figure's place, or nothing.
        const auto misplaced = [&](qsizetype i, const QString& label) -> QString {
            const test::PdfWord& word = words[i];
            const auto onLine = [&](const test::PdfWord& w) {
                return w.page == word.page && std::abs(w.box.center().y() - word.box.center().y()) < 3;
            };
            QRectF span = word.box;
            if (!label.isEmpty()) {
                // Its label on the same line, right after it.
                const auto next = std::find_if(words.begin(), words.end(), [&](const test::PdfWord& w) {
                    return w.text == label && onLine(w) && w.box.left() > word.box.right() - 0.25 &&
                           w.box.left() < word.box.right() + 10;
                });
                if (next == words.end())
                    return QStringLiteral("its label not beside it");
                span |= next->box;
            }
            // The words of the cells beside it keep the two cells' insets
            // away (6 pt each, 7/8 of that at the smallest the page is
            // drawn): a figure run out of its cell, even where it is clipped,
            // comes closer.
            for (const test::PdfWord& w : words) {
                if (!onLine(w) || (w.box & span).width() > 0.25)
                    continue;
                const double gap =
                    w.box.left() >= span.right() ? w.box.left() - span.right() : span.left() - w.box.right();
                if (gap < 12 * 7 / 8 - 1)
                    return QStringLiteral("%1 pt from \"%2\"").arg(gap).arg(w.text);
            }
            return {};
        };
        const QList<QPair<QString, QString>> figures = printedFigures(r);
        QVERIFY(figures.contains({lineFigure, currencyLabel(r.currency)}));
        QList<bool> used(words.size(), false);
        for (const auto& [figure, label] : figures) {
            QString fault = QStringLiteral("not printed whole");
            qsizetype found = -1;
            for (qsizetype i = 0; i < words.size() && found < 0; ++i) {
                if (used[i] || text(i) != figure)
                    continue;
                const QString why = misplaced(i, label);
                if (why.isEmpty())
                    found = i;
                else
                    fault = why;
            }
            QVERIFY2(found >= 0, qPrintable(figure + QStringLiteral(": ") + fault));
            used[found] = true;
        }
    }

    // A table too narrow for its figures even with its text column at its
    // widest word: the figures are set smaller, never below 7 pt, and still
    // print whole, each inside the table; the text column keeps its words.
    void figuresSetSmallerWhereTheTableCannotHoldThem_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("smaller");
        QTest::newRow("room enough") << 300.0 << false;
        QTest::newRow("figures set smaller") << 235.0 << true;
    }
    void figuresSetSmallerWhereTheTableCannotHoldThem()
    {
        QFETCH(double, width);
        QFETCH(bool, smaller);
        const Translations t(LanguageType::fr);
        const double labour = 123456789012345, material = 98765432109876, base = 1000000;
        const PdfBlock table =
            SummaryPdfLayout::costTypesTable(CurrencyType::fcfa, t, labour, material, 0, 0, base, width);
        Folder folder;
        const QString pdf = folder.dir.filePath(QStringLiteral("table.pdf"));
        const QRectF area(100, 100, width, table.height());
        {
            QPdfWriter writer(pdf);
            preparePdfWriter(writer, {});
            QPainter p(&writer);
            table.paint(p, area, 0, int(table.lines.size()) - 1);
        }
        const QList<test::PdfWord> words = test::pdfWords(pdf);
        const QStringList overlaps = test::overlappingPdfWords(words);
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(QLatin1Char('\n'))));
        double textHeight = 0;
        QList<double> figureHeights;
        for (const test::PdfWord& w : words) {
            QVERIFY2(area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(w.box), qPrintable(w.text));
            const QString text = QString(w.text).remove(kNbsp);
            if (text == QStringLiteral("Matériaux"))
                textHeight = w.box.height();
            if (text == QStringLiteral("123.456.789.012.345") || text == QStringLiteral("98.765.432.109.876") ||
                text == QStringLiteral("12345678901.2%") || text == QStringLiteral("9876543211.0%"))
                figureHeights << w.box.height();
        }
        QCOMPARE(figureHeights.size(), 4);
        QVERIFY(textHeight > 0);
        for (const double h : figureHeights) {
            QVERIFY2(h >= textHeight * 7 / 8 - 0.01, qPrintable(QString::number(h)));
            QVERIFY2(smaller ? h < textHeight - 0.01 : std::abs(h - textHeight) < 0.01, qPrintable(QString::number(h)));
        }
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
