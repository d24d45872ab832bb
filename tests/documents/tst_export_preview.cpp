// The export preview page over a real database, driven offscreen: the empty
// state, the items table, totals and summaries of a stored project, the
// signatures, a narrow window, rebuilding on changes, and printing through
// a fake print service and through a PDF printer, read back with
// poppler-utils against the quote PDF.

#include "boq/row_text.h"
#include "core/app/app_theme.h"
#include "core/format.h"
#include "core/platform/printing.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/navigator.h"
#include "core/ui/page_route.h"
#include "core/ui/snack.h"
#include "documents/export_preview.h"
#include "documents/export_preview_blocks.h"
#include "documents/export_preview_sheet.h"
#include "documents/pdf_layout.h"
#include "documents/quote_pdf.h"
#include "documents/system_print_service.h"
#include "pricing/pricing_totals.h"
#include "store/lists_wiring.h"
#include "store/photos/signatures.h"
#include "store/pricing/project_pricing_notifier.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/computation_rows_repository.h"
#include "store/rows/rows_wiring.h"
#include "tests/store/tst_wiring_support.h"

#include <QBuffer>
#include <QLabel>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#include "tests/support/figure_faults.h"
#include "tests/support/pdf_tools.h"

#include <stdexcept>

using namespace qd;
using qd::test::StoreContainer;

namespace {

// In the table an amount ends with this space and no currency label follows it: "80,00" and then
// the space.
const QString kNbsp(QChar(0x00A0));

// Runs a fixed number of rounds because handling one event may post the next. Deferred deletes are
// sent by hand, since processEvents alone may leave them waiting for the control to return to an
// outer loop. It does not wait for worker threads; awaitSheet does.
void settle()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

using test::run;

// Gives 0 when pdfinfo prints no such line, as the empty capture converts to 0. The multiline
// option lets ^ match at any line of the output.
int pageCount(const QString& pdf)
{
    const QRegularExpression re(QStringLiteral("^Pages:\\s*(\\d+)"), QRegularExpression::MultilineOption);
    return re.match(run(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
}

// Gives an empty string when the line is missing. The dot does not match a line break, so the
// capture ends with its own line.
QString pageSize(const QString& pdf)
{
    const QRegularExpression re(QStringLiteral("^Page size:\\s*(.*)$"), QRegularExpression::MultilineOption);
    return re.match(run(QStringLiteral("pdfinfo"), {pdf})).captured(1).trimmed();
}

// -layout keeps the texts where they stand on the page, so two PDFs compare by position as well as
// by wording. The final dash sends the text to standard output.
QString pdfText(const QString& pdf)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// A short write counts as a failure and ends the whole run. The path is good for as long as the
// caller's temporary folder lives.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    // The file is closed on return, so its bytes are written out before a caller hands the path to
    // another process.
    return path;
}

QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < w; ++x)
        image.setPixel(x, h / 2 + int(h / 4 * std::sin(x / 10.0)), qRgb(0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Receives the pages of a print job as a PDF, or fails as told.
class FakePrintService final : public PrintService {
public:
    // A name is recorded for every call, also for one that then fails, while `documents` grows
    // with the jobs that were painted to the end.
    QStringList jobs;
    QList<QByteArray> documents;
    // When set, its text is thrown as a runtime_error, after whileOpen has run.
    std::optional<QString> failure;
    // Runs while the dialog would be open (its own event loop turning).
    std::function<void()> whileOpen;

    bool printDocument(QWidget*, const QString& jobName, const Layout& layout) override
    {
        // Noted before the callback and the possible throw, so a test can tell a failed job from
        // one that was never started.
        jobs << jobName;
        if (whileOpen)
            whileOpen();
        if (failure)
            throw std::runtime_error(failure->toStdString());
        QByteArray bytes;
        {
            // The scope matters: the PDF is complete once the writer is destroyed, and the writer,
            // declared last, goes before its buffer. Taking `bytes` inside the block would give an
            // unfinished file.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            preparePdfWriter(writer, {});
            // Hands the writer to the same painting callback a real printer would get, so what
            // lands in `documents` is the page's own output.
            layout(writer, printPageLayout());
        }
        documents << bytes;
        return true;
    }
};

// Rows made here belong to project "p1", the id fixtureConfig() uses and storeProject() writes the
// rows under.
ComputationRow makeRow(int order, const QString& description, const QString& section, double quantity, double price,
                       CategoryType category = CategoryType::newConstruction)
{
    return test::printedRow(order, description, section, quantity, price, category, QStringLiteral("p1"));
}

// The client is a legal one with both a company and a personal name, and the cover shows the
// company, not "Jean". The signatures test switches to a physical client to get the personal name.
ProjectConfig fixtureConfig()
{
    ProjectConfig c = test::project(QStringLiteral("p1"));
    c.projectRef = QStringLiteral("REF-2026-07");
    c.city = QStringLiteral("Lyon");
    c.country = QStringLiteral("France");
    c.projectAddress = QStringLiteral("12 rue des Lilas");
    c.clientType = ClientType::legal;
    c.companyName = QStringLiteral("Dupont & Fils");
    c.clientName = QStringLiteral("Jean");
    c.technicianName = QStringLiteral("Marie");
    c.technicianSurname = QStringLiteral("Curie");
    c.technicianTitle = QStringLiteral("Ingénieure");
    return c;
}

// Demolition in "structure" (two rows, one with measure lines and a note),
// renovation in "masonry", a new-construction row without section, and an
// executed row that no document shows.
QList<ComputationRow> fixtureRows()
{
    // The line break in the description is there on purpose: the table has to show it as "Dépose
    // cloison".
    ComputationRow a = makeRow(1, QStringLiteral("Dépose\ncloison"), QStringLiteral("structure"), 2, 10,
                               CategoryType::demolition);
    ComputationRow b = makeRow(2, QStringLiteral("Murs"), QStringLiteral("structure"), 0, 7.5, CategoryType::demolition);
    b.manualQuantity.reset();
    b.calcMode = CalcMode::volume;
    // The quantity comes from the lines: 2.5 x 2 + 3 x 1 = 8, at 7.5 that is 60. With 20 for the
    // first row, "structure" comes to 80.
    b.measureLines = {MeasureLine{.count = 2.5, .length = 2, .label = QStringLiteral("Mur A")},
                      MeasureLine{.count = 3, .length = 1}};
    b.notes = QStringLiteral("Voir plan");
    ComputationRow c = makeRow(3, QStringLiteral("Enduit"), QStringLiteral("masonry"), 4, 12.25, CategoryType::renovation);
    ComputationRow d = makeRow(4, QStringLiteral("Peinture"), QString(), 10, 3);
    ComputationRow executed = makeRow(5, QStringLiteral("Déjà fait"), QString(), 1, 999);
    // Its 999 would stand out in any total it slipped into: the shown rows give 20 + 60 + 49 + 30
    // = 159.
    executed.isAccounting = true;
    return {a, b, c, d, executed};
}

// The fixture's rows and more in "masonry", up to `rows` in all: a sheet
// taller than the window.
QList<ComputationRow> longFixtureRows(int rows)
{
    QList<ComputationRow> all = fixtureRows();
    // The orders go on after the fixture's five rows, so a call with 60 adds the rows 6 to 59, and
    // their quantities grow with the order.
    for (int i = 6; i < rows; ++i)
        all << makeRow(i, QStringLiteral("Ligne %1").arg(i), QStringLiteral("masonry"), i, 2.5);
    return all;
}

// A small application around the page: a store over a real database, a window with a navigator and
// a fake printer. A test builds it, calls storeProject(), then open(), and from then on changes
// the store or clicks, calling awaitSheet() before it reads a rebuilt sheet. The store is declared
// first so that it outlives the widgets that read it.
struct PreviewRig {
    StoreContainer store;
    // Not owned: the container holds the service, and this pointer lets a test set a failure and
    // read the jobs.
    FakePrintService* printer = nullptr;
    QWidget window;
    ui::Navigator* navigator = nullptr;
    // The running task of the opened page. It is empty until open(), and becomes ready when the
    // page has closed.
    std::optional<QCoro::Task<>> opening;

    explicit PreviewRig(int width = 1280)
    {
        // Takes the time out of page transitions, so that the few event rounds of settle() are
        // enough after a push or a pop.
        ui::setAnimationSpeedFactor(0.0);
        AppContainer& c = store.container;
        c.registerFactory<LanguageNotifier>([](AppContainer&) { return std::make_unique<LanguageNotifier>(); });
        // Built on the language notifier, so a setLanguage() in a test also changes the texts that
        // tr() gives as expected ones.
        c.registerFactory<TranslationsProvider>(
            [](AppContainer& c) { return std::make_unique<TranslationsProvider>(c.get<LanguageNotifier>()); });
        registerRowsStore(c);
        registerListsAndBillingStore(c);
        auto fake = std::make_unique<FakePrintService>();
        // The pointer has to be taken before the move, which leaves `fake` empty.
        printer = fake.get();
        c.set<PrintService>(std::move(fake));
        c.get<LanguageNotifier>().setLanguage(LanguageType::fr);
        window.resize(width, 800);
        navigator = new ui::Navigator(&window);
        // No layout is set on the window, so the navigator is sized by hand here and again in
        // resize().
        navigator->resize(window.size());
        // A page to come back to: the preview opens at depth 2, and closing it must uncover this
        // one.
        navigator->push(ui::fadeSlideRoute([] {
            auto* below = new QWidget;
            below->setObjectName(QStringLiteral("below"));
            return below;
        }));
        window.show();
        settle();
    }

    // Takes the pages down while `opening` and the store still exist. Left to the members' reverse
    // order, the task would be destroyed before the window and the pages inside it.
    ~PreviewRig() { delete navigator; }

    template <typename T>
    T& get() { return store.container.get<T>(); }

    QString tr(const char* key) { return get<TranslationsProvider>().state().tr(QString::fromLatin1(key)); }

    // Sends the rows through the database instead of handing them to the notifier: write them,
    // save the project, then load. The percents are set after loading, so they are the last word
    // before the page opens.
    void storeProject(const ProjectConfig& config, const QList<ComputationRow>& rows, double margin = 0,
                      double tax = 0)
    {
        // A short-lived repository over the store's own database, so the loadRows() below finds
        // what it wrote.
        SqliteComputationRowsRepository(store.get<AppDatabase>(), *store.clock).syncRows(rows, config.projectId);
        get<ProjectConfigNotifier>().save(config);
        settle();
        get<ComputationRowsNotifier>().loadRows();
        settle();
        get<MarginPercentNotifier>().setMarginPercent(margin);
        get<SecondTaxPercentNotifier>().setSecondTaxPercent(tax);
        settle();
    }

    // Keeps the task alive in `opening` and waits for the first sheet. The result is null when the
    // top page is no preview, so tests check it. The outcome of the wait itself is not passed on.
    ExportPreviewScreen* open()
    {
        opening.emplace(openExportPreview(navigator->topPage(), store.container));
        awaitSheet();
        return qobject_cast<ExportPreviewScreen*>(navigator->topPage());
    }

    // Events, then the document of the newest build landed from its worker
    // (false when it did not come in time).
    bool awaitSheet()
    {
        // Lets a queued rebuild begin and put up its busy bar. Without it the wait below could end
        // at once on the old sheet.
        settle();
        const bool landed = QTest::qWaitFor([this] { return !find("previewBuilding"); }, 20000);
        // The bar is gone, but layouts and deferred deletes of the old widgets may still be
        // queued.
        settle();
        return landed;
    }

    template <typename T = QWidget>
    T* find(const char* name) const
    {
        // Searches the top page alone and gives null when nothing there has that name and type. A
        // rebuild replaces the widgets, so look them up again after awaitSheet() instead of
        // keeping the pointer.
        return navigator->topPage()->findChild<T*>(QString::fromLatin1(name));
    }
    PreviewCanvas* canvas(const char* name) const { return find<PreviewCanvas>(name); }

    void resize(int width)
    {
        window.resize(width, 800);
        navigator->resize(window.size());
        settle();
    }

    QString snack() const
    {
        ui::SnackBar* s = ui::currentSnackBar(&window);
        return s ? s->text() : QString();
    }

    // The input the page prints from, as the export reads the store.
    QuotePdfInput quoteInput()
    {
        // Reads every notifier at the moment of the call, so it has to be called after the last
        // change a test makes.
        QuotePdfInput in;
        in.config = get<ProjectConfigNotifier>().state().config;
        // These are all the loaded rows, executed ones included. Tests that build a document from
        // them pass them through collectEstimateRows() first.
        in.rows = get<ComputationRowsNotifier>().state().rows;
        in.clientSignature = get<SignaturesNotifier>().state().client;
        in.technicianSignature = get<SignaturesNotifier>().state().technician;
        in.translations = get<TranslationsProvider>().state();
        in.marginPercent = get<MarginPercentNotifier>().value();
        in.tax2Percent = get<SecondTaxPercentNotifier>().value();
        // Taken from the store's clock and not from the system's.
        in.now = store.clock->now();
        return in;
    }
};

// The texts of one line of the items table: the row's cells, or its n-th
// measure line.
QStringList cellsOf(const PreviewCanvas* table, const QString& role, int row, int line = 0)
{
    QStringList cells;
    int seen = -1;
    for (const PreviewShape& s : table->shapes()) {
        if (s.role != role || s.row != row)
            continue;
        if (s.column == 1)
            ++seen;
        if (seen == line)
            cells << s.text;
    }
    return cells;
}

// A null text, the default, matches any shape of the role, while an empty but non-null one matches
// empty texts alone. The pointer leads into the canvas's list, so it must not be kept over a
// rebuild.
const PreviewShape* shapeOf(const PreviewCanvas* canvas, const QString& role, const QString& text = {})
{
    for (const PreviewShape& s : canvas->shapes())
        if (s.role == role && (text.isNull() || s.text == text))
            return &s;
    return nullptr;
}

} // namespace

// Most of these tests compare the texts and rectangles the canvases recorded, and a few compare
// pixels. Expected values come from the functions the quote PDF uses, so page and PDF are held to
// the same output, with literal numbers beside them to pin the arithmetic.
class TestExportPreview : public QObject {
    Q_OBJECT

private slots:
    // The light theme is the starting point of every test, and the one test that changes it puts
    // it back.
    void initTestCase() { applyAppTheme(false); }

    void bigFiguresDrawWhole_data()
    {
        QTest::addColumn<CurrencyType>("currency");
        QTest::addColumn<LanguageType>("language");
        QTest::addColumn<int>("width");
        // The widths lie on both sides of the table's least width of 800 px, so the table is
        // judged both fitting and scrolled.
        for (const int width : {1280, 1000, 900, 800, 500}) {
            QTest::addRow("EUR fr %d", width) << CurrencyType::eur << LanguageType::fr << width;
            QTest::addRow("FCFA it %d", width) << CurrencyType::fcfa << LanguageType::it << width;
        }
        QTest::addRow("USD en 1000") << CurrencyType::usd << LanguageType::en << 1000;
    }

    // What the page paints, judged as the window's layout check judges the
    // screens: every figure one text, whole, over no other. The table
    // keeps its least width and scrolls sideways in a narrow window, so
    // there it is judged on its own.
    void bigFiguresDrawWhole()
    {
        QFETCH(CurrencyType, currency);
        QFETCH(LanguageType, language);
        QFETCH(int, width);
        PreviewRig rig(width);
        rig.get<LanguageNotifier>().setLanguage(language);
        ProjectConfig config = fixtureConfig();
        config.currency = currency;
        const QList<ComputationRow> rows = test::bigFigureRows(QStringLiteral("p1"));
        // Margin and tax are both set, so the totals box has all of its lines to draw.
        rig.storeProject(config, rows, 12.5, 18);
        QVERIFY(rig.open());
        QStringList faults;
        QList<test::DrawnText> drawn;
        // Faults are gathered over the three canvases and reported together, each with the canvas
        // it was found on.
        for (const char* name : {"previewRowsTable", "previewTotals", "previewSummaries"}) {
            PreviewCanvas* canvas = rig.canvas(name);
            QVERIFY(canvas);
            for (const QString& fault : test::drawnFigureFaults(canvas))
                faults << QString::fromLatin1(name) + QStringLiteral(": ") + fault;
            drawn += test::drawnTexts(canvas);
        }
        auto* table = rig.find<QScrollArea>("previewTableScroll");
        // A maximum of 0 means the table fits its viewport. Only then can the window be judged
        // whole, since a scrolled table is cut at the edge by design.
        if (table->horizontalScrollBar()->maximum() == 0)
            faults += test::drawnFigureFaults(&rig.window);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        // Each figure the PDF prints is one text here, not broken over lines.
        QStringList shown;
        // Drawn and expected texts both go through printedFigure(), so they are compared in the
        // same form.
        for (const test::DrawnText& text : drawn)
            shown << test::printedFigure(text.text);
        for (const ComputationRow& row : rows) {
            const PdfRowTexts texts = pdfRowTexts(row, currency);
            QStringList figures;
            // Columns 2 to 8 hold the count, the three dimensions, the quantity, the unit price
            // and the total. The quantity in column 6 carries its unit, which is cut off here:
            // "2,00 m2" becomes "2,00".
            for (int c = 2; c < 9; ++c)
                figures << (c == 6 ? texts.ownLine[c].section(QLatin1Char(' '), 0, 0) : texts.ownLine[c]);
            // Count, dimensions and quantity, columns 2 to 6. A measure line leaves its price and
            // total empty.
            for (const QStringList& line : texts.measureLines)
                figures << line.mid(2, 5);
            for (const QString& figure : figures) {
                const QString text = test::printedFigure(figure);
                // Missing values have no figure to look for.
                if (text.isEmpty() || text == QLatin1String("-"))
                    continue;
                // A drawn text may go on after a blank, as a quantity does with its unit, but not
                // directly: "12" is found in "12 m2" and not in "125".
                const bool whole = std::any_of(shown.begin(), shown.end(), [&](const QString& s) {
                    return s == text || s.startsWith(text + QLatin1Char(' '));
                });
                QVERIFY2(whole, qPrintable(QStringLiteral("\"%1\" is not drawn as one text").arg(text)));
            }
        }
    }

    void emptyState_data()
    {
        QTest::addColumn<bool>("executedRow");
        QTest::newRow("no rows") << false;
        QTest::newRow("only executed rows") << true;
    }

    void emptyState()
    {
        QFETCH(bool, executedRow);
        PreviewRig rig;
        QList<ComputationRow> rows;
        // The store then holds a row, yet the page must look the same as with none.
        if (executedRow) {
            rows << makeRow(1, QStringLiteral("Fait"), QString(), 1, 10);
            rows.first().isAccounting = true;
        }
        rig.storeProject(fixtureConfig(), rows);
        ExportPreviewScreen* page = rig.open();
        QVERIFY(page);
        QCOMPARE(rig.navigator->depth(), 2);
        auto* empty = rig.find<QLabel>("noRowsToPreview");
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->text(), rig.tr("noRowsToPreview"));
        QVERIFY(!rig.canvas("previewRowsTable"));
        auto* exportButton = rig.find<QToolButton>("previewExportButton");
        QVERIFY(!exportButton->isEnabled());
        QCOMPARE(exportButton->toolTip(), rig.tr("exportPdf"));
        // A disabled button ignores the click, so no job may reach the printer.
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QVERIFY(rig.printer->jobs.isEmpty());

        auto* mainMenu = rig.find<QToolButton>("previewMainMenuButton");
        QCOMPARE(mainMenu->toolTip(), rig.tr("mainMenu"));
        // The task is still pending while the page is up. The click below closes the page and, at
        // the end, must have finished the task too.
        QVERIFY(!rig.opening->isReady());
        QTest::mouseClick(mainMenu, Qt::LeftButton);
        settle();
        QCOMPARE(rig.navigator->depth(), 1);
        QCOMPARE(rig.navigator->topPage()->objectName(), QStringLiteral("below"));
        QVERIFY(rig.opening->isReady());
    }

    void pageCoversTheWindowAndCloses()
    {
        PreviewRig rig;
        rig.storeProject(fixtureConfig(), fixtureRows());
        ExportPreviewScreen* page = rig.open();
        QVERIFY(page);
        QCOMPARE(page->geometry(), rig.navigator->rect());
        QCOMPARE(rig.find<QLabel>("topBarTitle")->text(), rig.tr("previewTitle"));
        QVERIFY(rig.find<QToolButton>("previewExportButton")->isEnabled());
        // The other way out besides the main menu button. It must also leave the page below on top
        // and finish the task.
        QTest::mouseClick(rig.find<QToolButton>("previewCloseButton"), Qt::LeftButton);
        settle();
        QCOMPARE(rig.navigator->depth(), 1);
        QVERIFY(rig.opening->isReady());
    }

    void coverBlock()
    {
        PreviewRig rig;
        ProjectConfig config = fixtureConfig();
        config.rccmClient = QStringLiteral("RC-778");
        rig.storeProject(config, fixtureRows());
        rig.open();
        PreviewCanvas* cover = rig.canvas("previewCover");
        QVERIFY(cover);
        QCOMPARE(cover->texts(QStringLiteral("bannerTitle")), QStringList{rig.tr("exportDocTitle")});
        QCOMPARE(cover->texts(QStringLiteral("bannerSubtitle")), QStringList{rig.tr("exportAppName")});
        QCOMPARE(cover->texts(QStringLiteral("infoTitle")),
                 (QStringList{rig.tr("exportProject"), rig.tr("exportClient"), rig.tr("exportTechnician")}));
        // Empty values (municipality, addresses, registration) leave no line.
        QCOMPARE(cover->texts(QStringLiteral("infoValue")),
                 (QStringList{QStringLiteral("REF-2026-07"), QStringLiteral("France"), QStringLiteral("Lyon"),
                              QStringLiteral("12 rue des Lilas"), QStringLiteral("EUR"), QStringLiteral("Dupont & Fils"),
                              QStringLiteral("RC-778"), QStringLiteral("Marie Curie"), QStringLiteral("Ingénieure")}));
        // Five project lines come first, so index 5 is the first client line, where the company
        // stands instead of the personal name.
        QCOMPARE(cover->texts(QStringLiteral("infoLabel")).at(5), rig.tr("exportCompany") + QLatin1Char(':'));
        // No generated-on line in the preview.
        for (const PreviewShape& s : cover->shapes())
            QVERIFY(!s.text.contains(rig.tr("exportGenerated")));
    }

    void itemsTableOfAStoredProject()
    {
        PreviewRig rig;
        rig.storeProject(fixtureConfig(), fixtureRows());
        rig.open();
        PreviewCanvas* table = rig.canvas("previewRowsTable");
        QVERIFY(table);
        QCOMPARE(table->texts(QStringLiteral("head")), quoteItemsHeads(rig.get<TranslationsProvider>().state()));
        // Headers in upper case at every change of work type or section.
        QCOMPARE(table->texts(QStringLiteral("category")),
                 (QStringList{rig.tr("catDemolition").toUpper(), rig.tr("catRenovation").toUpper(),
                              rig.tr("catNewConstruction").toUpper()}));
        // Numbers run on over sections and work types without starting again.
        QCOMPARE(table->texts(QStringLiteral("number")),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
        // Subtotals after the last row of each section, the amount without
        // currency label.
        const QString structure = rig.tr("sectionTotal") + QStringLiteral(" : ") +
                                  itemCategoryTitle(parseItemCategory(QStringLiteral("structure")));
        const QString masonry = rig.tr("sectionTotal") + QStringLiteral(" : ") +
                                itemCategoryTitle(parseItemCategory(QStringLiteral("masonry")));
        QCOMPARE(table->texts(QStringLiteral("subtotalLabel")), (QStringList{structure, masonry}));
        // 20 + 60 for "structure" and 4 x 12.25 = 49 for "masonry". The last row has no section,
        // so no third subtotal follows.
        QCOMPARE(table->texts(QStringLiteral("subtotalAmount")),
                 (QStringList{QStringLiteral("80,00") + kNbsp, QStringLiteral("49,00") + kNbsp}));

        // A plain row: the whole description re-flowed, the section code, the
        // count empty for 1, missing dimensions as "-".
        QCOMPARE(cellsOf(table, QStringLiteral("cell"), 1),
                 (QStringList{QStringLiteral("Dépose cloison"), itemCategoryShortCode(ItemCategory::structure),
                              QString(), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"),
                              QStringLiteral("2,00 m2"), QStringLiteral("10,00") + kNbsp,
                              QStringLiteral("20,00") + kNbsp}));
        // A row with measure lines: its own count and dimensions empty; each
        // line with its own quantity, unit price and total empty.
        QCOMPARE(cellsOf(table, QStringLiteral("cell"), 2).mid(2, 5),
                 (QStringList{QString(), QString(), QString(), QString(), QStringLiteral("8,00 m2")}));
        // The line's own quantity is 2.5 x 2 = 5. The missing width and height are shown as
        // dashes, not as zeros.
        QCOMPARE(cellsOf(table, QStringLiteral("measure"), 2, 0),
                 (QStringList{QStringLiteral("Mur A"), QString(), QStringLiteral("2,50"), QStringLiteral("2,00"),
                              QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("5,00"), QString(), QString()}));
        // A whole count is written without decimals, while 2.5 is written as "2,50".
        QCOMPARE(cellsOf(table, QStringLiteral("measure"), 2, 1).at(2), QStringLiteral("3"));
        QCOMPARE(table->texts(QStringLiteral("note")), QStringList{QStringLiteral("> Voir plan")});

        // Measure lines in grey italic, right-aligned counts; the total bold.
        const PreviewShape* count = nullptr;
        for (const PreviewShape& s : table->shapes())
            if (s.role == QLatin1String("measure") && s.text == QLatin1String("2,50"))
                count = &s;
        QVERIFY(count);
        QVERIFY(table->fonts()[count->font].italic());
        QCOMPARE(QColor::fromRgba(count->color), kPdfLabel);
        QVERIFY(count->flags & Qt::AlignRight);
        // The text picks out the total of row 1, 2 x 10, the one cell of the fixture with this
        // amount.
        const PreviewShape* total = shapeOf(table, QStringLiteral("cell"), QStringLiteral("20,00") + kNbsp);
        QVERIFY(total && table->fonts()[total->font].bold());
        QCOMPARE(table->fonts()[total->font].pixelSize(), 11);

        // The executed row is not in the preview.
        for (const PreviewShape& s : table->shapes())
            QVERIFY(!s.text.contains(QStringLiteral("Déjà fait")));
    }

    void totalsAndSummaries_data()
    {
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("tax");
        QTest::addColumn<QStringList>("labels");
        // The labels are translation keys, looked up in the rig's language when the test compares.
        QTest::newRow("no margin, no tax") << 0.0 << 0.0 << QStringList{QStringLiteral("subtotal")};
        QTest::newRow("margin -10 and tax 12.5")
            << -10.0 << 12.5 << QStringList{QStringLiteral("subtotal"), QStringLiteral("marginReduction"), QStringLiteral("tax2")};
    }

    void totalsAndSummaries()
    {
        QFETCH(double, margin);
        QFETCH(double, tax);
        QFETCH(QStringList, labels);
        PreviewRig rig;
        rig.storeProject(fixtureConfig(), fixtureRows(), margin, tax);
        rig.open();
        PreviewCanvas* totals = rig.canvas("previewTotals");
        QVERIFY(totals);
        const QuotePdfInput in = rig.quoteInput();
        // The executed row has to be taken out before building, as the page does not show it. From
        // here on the expected lines come from the PDF's own functions.
        const ExportDocument document = buildExportDocument(collectEstimateRows(in.rows), margin, tax);
        const QList<PdfTotalsLine> lines = quoteTotalsLines(document.totals, CurrencyType::eur, in.translations);
        QCOMPARE(totals->texts(QStringLiteral("totalLabel")).size(), labels.size());
        for (qsizetype i = 0; i < labels.size(); ++i) {
            // Compared by its beginning, since margin and tax labels have their percent added.
            QVERIFY(totals->texts(QStringLiteral("totalLabel"))[i].startsWith(rig.tr(qPrintable(labels[i]))));
            QCOMPARE(totals->texts(QStringLiteral("totalValue"))[i], lines[i].value);
        }
        // base 159; -10 % gives 143.1; 12.5 % tax on that gives 17.8875.
        QCOMPARE(totals->texts(QStringLiteral("totalValue")).first(), formatMoney(159, CurrencyType::eur));
        if (margin != 0) {
            QCOMPARE(totals->texts(QStringLiteral("totalLabel"))[1], rig.tr("marginReduction") + QStringLiteral(" (-10%)"));
            // The reduction is written with the true minus sign, U+2212, not with a hyphen.
            QVERIFY(totals->texts(QStringLiteral("totalValue"))[1].startsWith(QChar(0x2212)));
            QCOMPARE(totals->texts(QStringLiteral("totalLabel"))[2], rig.tr("tax2") + QStringLiteral(" (12.5%)"));
        }
        QCOMPARE(totals->texts(QStringLiteral("grandLabel")), QStringList{rig.tr("grandTotal")});
        // With margin and tax the grand total is 143.1 + 17.8875 = 160.9875, left to formatMoney()
        // to round. Without them it stays at the base of 159.
        QCOMPARE(totals->texts(QStringLiteral("grandValue")),
                 QStringList{formatMoney(margin != 0 ? 143.1 + 17.8875 : 159, CurrencyType::eur)});
        // The box is 320 px wide at the right edge.
        const PreviewShape* grand = shapeOf(totals, QStringLiteral("grandValue"));
        QCOMPARE(grand->rect.right(), double(totals->width()));
        QVERIFY(shapeOf(totals, QStringLiteral("grandLabel"))->rect.left() >= totals->width() - 320);

        PreviewCanvas* summaries = rig.canvas("previewSummaries");
        QCOMPARE(summaries->texts(QStringLiteral("summaryTitle")),
                 (QStringList{rig.tr("summaryByCategory"), rig.tr("summaryBySection")}));
        QCOMPARE(summaries->texts(QStringLiteral("summaryHead")),
                 (QStringList{rig.tr("workCategory"), rig.tr("rows"), rig.tr("amount"), QStringLiteral("%"),
                              rig.tr("section"), rig.tr("rows"), rig.tr("amount"), QStringLiteral("%")}));
        QStringList category;
        for (const PdfSummaryLine& l : categorySummaryLines(document, CurrencyType::eur, in.translations))
            category << l.label << l.count << l.amount << l.share;
        QStringList section;
        for (const PdfSummaryLine& l : sectionSummaryLines(document, CurrencyType::eur, in.translations))
            section << l.label << l.count << l.amount << l.share;
        QStringList cells1, cells2;
        for (const PreviewShape& s : summaries->shapes()) {
            // Here `row` tells the two tables apart: 1 is the summary by work type, and the rest
            // belongs to the one by section.
            if (s.role == QLatin1String("summaryCell"))
                (s.row == 1 ? cells1 : cells2) << s.text;
        }
        QCOMPARE(cells1, category);
        QCOMPARE(cells2, section);
        // Demolition is 80 of 159, which is 50.3 %.
        QCOMPARE(cells1.mid(0, 4), (QStringList{rig.tr("catDemolition"), QStringLiteral("2"),
                                                QStringLiteral("80,00") + kNbsp, QStringLiteral("50.3 %")}));
    }

    // Every amount of the totals keeps its currency on its line, however
    // long it is and however narrow the box: its label wraps beside it, or
    // goes above it, and neither is drawn over the other.
    void totalsKeepAmountAndCurrencyOnOneLine_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("width");
        QTest::newRow("small, wide") << 159.0 << 852.0;
        QTest::newRow("millions, wide") << 4737717.6 << 852.0;
        QTest::newRow("tens of millions, wide") << 47377176.0 << 852.0;
        QTest::newRow("billions, wide") << 9876543210.5 << 852.0;
        // Both narrow widths are hardly wider than the 320 px box, so the longest amounts leave
        // little room for a label beside them.
        QTest::newRow("tens of millions, narrow") << 47377176.0 << 340.0;
        QTest::newRow("billions, narrow") << 9876543210.5 << 330.0;
    }
    void totalsKeepAmountAndCurrencyOnOneLine()
    {
        QFETCH(double, amount);
        QFETCH(double, width);
        PricingTotals totals;
        totals.base = amount;
        totals.marginPercent = -10;
        totals.tax2Percent = 20;
        // Shapes refer to their font by its index in this list, so the list used for the layout
        // also has to be the one used for measuring.
        const QList<QFont> fonts = preview::previewFonts(QApplication::font());
        QList<PreviewShape> shapes;
        // Lays out straight into the list without a canvas or a window, which lets the test choose
        // the width freely.
        PreviewLayout layout(fonts, &shapes);
        const double height = preview::totalsBlock(layout, width, totals, CurrencyType::eur, Translations(LanguageType::fr));
        int values = 0;
        for (const PreviewShape& value : shapes) {
            // Picks "totalValue" and "grandValue" alike, whichever line they stand on.
            if (!value.role.endsWith(QLatin1String("Value")))
                continue;
            ++values;
            QVERIFY2(value.text.endsWith(QStringLiteral(" EUR")), qPrintable(value.text));
            const QFontMetricsF metrics(fonts[value.font]);
            // A text no wider than its rectangle needs no second line, so amount and currency stay
            // together.
            QVERIFY2(metrics.horizontalAdvance(value.text) <= value.rect.width(), qPrintable(value.text));
            QVERIFY(value.rect.right() <= width && value.rect.bottom() <= height);
            // Its label, drawn before it, stays clear of it.
            const QString labelRole = value.role.chopped(5) + QStringLiteral("Label");
            // The label is the first of its role that starts no lower than the value and ends at
            // most 4 px above it, which admits both a label beside the amount and one on the line
            // above.
            const auto label = std::find_if(shapes.cbegin(), shapes.cend(), [&](const PreviewShape& s) {
                return s.role == labelRole && s.rect.bottom() >= value.rect.top() - 4 && s.rect.top() <= value.rect.top();
            });
            QVERIFY(label != shapes.cend());
            QVERIFY(label->rect.left() >= width - 320);
            // Compares the area the letters cover and not the rectangles, which may overlap
            // without harm when the texts are aligned to opposite sides.
            const QRectF labelInk = QFontMetricsF(fonts[label->font])
                                        .boundingRect(label->rect, label->flags, label->text);
            const QRectF valueInk = metrics.boundingRect(value.rect, value.flags, value.text);
            QVERIFY2(!labelInk.intersects(valueInk), qPrintable(label->text + QStringLiteral(" / ") + value.text));
        }
        // Subtotal, margin, tax and grand total. The count keeps the loop from passing on a box
        // with lines missing.
        QCOMPARE(values, 4);
    }

    // A long sheet paints what it would paint drawn whole, at its ends and
    // in its middle, over the column's colour in either theme.
    void sheetPaintsAsDrawnWhole_data()
    {
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<int>("height");
        QTest::newRow("light, long") << QColor(0xF5, 0xF5, 0xF5) << 4000;
        QTest::newRow("dark, long") << QColor(0x12, 0x12, 0x18) << 4000;
        QTest::newRow("dark, short") << QColor(0x12, 0x12, 0x18) << 40;
        // The smallest case that still has a middle: 2 px between the two ends.
        QTest::newRow("light, just taller than its ends") << QColor(0xF5, 0xF5, 0xF5) << 2 * preview::PaperCard::kEnd + 2;
    }
    void sheetPaintsAsDrawnWhole()
    {
        QFETCH(QColor, ground);
        QFETCH(int, height);
        const int width = 900;
        QWidget column;
        column.setAutoFillBackground(true);
        QPalette palette = column.palette();
        palette.setColor(column.backgroundRole(), ground);
        column.setPalette(palette);
        column.resize(width, height);
        auto* card = new preview::PaperCard(&column);
        card->setGeometry(0, 0, width, height);
        // The reference: the sheet painted in one go over the same ground colour.
        QImage whole(width, height, QImage::Format_ARGB32_Premultiplied);
        whole.fill(ground);
        {
            QPainter p(&whole);
            preview::PaperCard::paintSheet(p, QRect(0, 0, width, height));
        }
        // The full sheet, its top, a strip that starts inside the top end, the middle and the
        // bottom, so that partial paints meet each of the joins.
        for (const QRect view : {QRect(0, 0, width, height), QRect(0, 0, width, 30), QRect(100, 5, 300, 700),
                                 QRect(0, height / 2, width, 300), QRect(0, height - 35, width, 35)}) {
            // A short sheet cuts the views: at a height of 40 the middle view, from 20 on, keeps
            // 20 of its 300 px.
            const QRect exposed = view.intersected(card->rect());
            QImage painted(exposed.size(), QImage::Format_ARGB32_Premultiplied);
            painted.fill(ground);
            // The empty flags leave out the window background, so the image is filled with the
            // ground colour first. The region makes the card paint just this part, and its top
            // left corner lands at the image's origin.
            card->render(&painted, QPoint(), QRegion(exposed), QWidget::RenderFlags());
            QVERIFY2(painted == whole.copy(exposed),
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(exposed.x()).arg(exposed.y()).arg(exposed.width()).arg(exposed.height())));
        }
    }

    void longDescriptionShownWhole()
    {
        PreviewRig rig;
        QString words;
        while (words.size() < 3000)
            words += QStringLiteral("mortier ");
        // 375 times 8 letters make 3000, less the final blank. It must go, because the cell shows
        // the text with its outer blanks removed and would not compare equal.
        words = words.trimmed();
        ComputationRow row = makeRow(1, words, QString(), 1, 1);
        // One word of 1500 letters gives no blank to break at, and must still be kept in full.
        row.notes = QString(1500, QLatin1Char('n'));
        rig.storeProject(fixtureConfig(), {row});
        rig.open();
        PreviewCanvas* table = rig.canvas("previewRowsTable");
        QCOMPARE(cellsOf(table, QStringLiteral("cell"), 1).first(), words);
        QCOMPARE(table->texts(QStringLiteral("note")), QStringList{QStringLiteral("> ") + QString(1500, QLatin1Char('n'))});
        // Its cell is as tall as the wrapped text.
        const PreviewShape* cell = shapeOf(table, QStringLiteral("cell"), words);
        // Far more than one line of text, so the height must come from the wrapping.
        QVERIFY(cell->rect.height() > 100);
        QVERIFY(table->height() > cell->rect.bottom());
    }

    void signatures_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("technician");
        QTest::addColumn<bool>("clientImage");
        QTest::addColumn<bool>("technicianImage");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("images");
        QTest::newRow("both named") << QStringLiteral("Awa") << QStringLiteral("Marie") << false << false
                                    << QStringList{QStringLiteral("exportClient"), QStringLiteral("exportTechnician")} << 0;
        QTest::newRow("technician only") << QString() << QStringLiteral("Marie") << false << false
                                         << QStringList{QStringLiteral("exportTechnician")} << 0;
        // A signature without a name still gets a part with its title, but no name under it.
        QTest::newRow("client image only") << QString() << QString() << true << false
                                           << QStringList{QStringLiteral("exportClient")} << 1;
        QTest::newRow("both images") << QStringLiteral("Awa") << QStringLiteral("Marie") << true << true
                                     << QStringList{QStringLiteral("exportClient"), QStringLiteral("exportTechnician")} << 2;
        QTest::newRow("nobody") << QString() << QString() << false << false << QStringList{} << 0;
    }

    void signatures()
    {
        QFETCH(QString, client);
        QFETCH(QString, technician);
        QFETCH(bool, clientImage);
        QFETCH(bool, technicianImage);
        QFETCH(QStringList, titles);
        QFETCH(int, images);
        PreviewRig rig;
        ProjectConfig config = fixtureConfig();
        // With a physical client the personal name is the one shown. The company, surname and
        // title are cleared so that each name line is exactly the text from the data row.
        config.clientType = ClientType::physical;
        config.companyName.reset();
        config.clientName = client;
        config.technicianName = technician;
        config.technicianSurname.reset();
        config.technicianTitle.clear();
        rig.storeProject(config, fixtureRows());
        if (clientImage)
            rig.get<SignaturesNotifier>().saveSignature(SignatureRole::client, png(400, 100));
        // At 300 px high it has to be scaled down to fit the 90 px limit, while the client's image
        // is wide and low.
        if (technicianImage)
            rig.get<SignaturesNotifier>().saveSignature(SignatureRole::technician, png(120, 300));
        settle();
        rig.open();
        PreviewCanvas* block = rig.canvas("previewSignatures");
        QVERIFY(block);
        QStringList expected;
        for (const QString& key : titles)
            expected << rig.tr(qPrintable(key));
        QCOMPARE(block->texts(QStringLiteral("signatureTitle")), expected);
        int drawn = 0;
        for (const PreviewShape& s : block->shapes()) {
            if (s.kind != PreviewShape::Kind::image)
                continue;
            ++drawn;
            // Within the part's width and 90 px.
            QVERIFY(s.rect.height() <= 90.01);
        }
        QCOMPARE(drawn, images);
        // With nobody to sign the canvas still exists, but it takes no height and draws nothing,
        // so there is nothing more to check.
        if (titles.isEmpty()) {
            QCOMPARE(block->height(), 0);
            QVERIFY(block->shapes().isEmpty());
            return;
        }
        // Built from the names that are set, since a part may have an image and no name.
        QStringList names;
        if (!client.isEmpty())
            names << client;
        if (!technician.isEmpty())
            names << technician;
        QCOMPARE(block->texts(QStringLiteral("signatureLine")), names);
        // Each part an equal share of the width (16 px inside, 24 between).
        QList<double> rules;
        for (const PreviewShape& s : block->shapes())
            if (s.role == QLatin1String("signatureRule"))
                rules << s.rect.width();
        // 16 px are kept free on each side. A block 852 px wide leaves 820, so two parts get rules
        // of (820 - 24) / 2 = 398 px, and a single part gets all 820.
        const double inner = block->width() - 32;
        QCOMPARE(rules.size(), titles.size());
        for (double w : rules)
            QCOMPARE(w, titles.size() == 2 ? (inner - 24) / 2 : inner);
        // A single part is centred on the block and does not keep to its half.
        if (titles.size() == 1) {
            const PreviewShape* title = shapeOf(block, QStringLiteral("signatureTitle"));
            QCOMPARE(title->rect.center().x(), block->width() / 2.0);
        }
    }

    void longTableDrawsAsWhenLaidOutWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("least width") << 800;
        QTest::newRow("card width") << 852;
    }

    // A table too long to measure at once: its heights come from a worker
    // and a paint lays out only the blocks in view, yet it draws what the
    // whole table laid out in one go draws, at every scroll position.
    void longTableDrawsAsWhenLaidOutWhole()
    {
        QFETCH(int, width);
        QList<ComputationRow> rows;
        const QStringList sections{QStringLiteral("structure"), QStringLiteral("maçonnerie"), QString()};
        // Section and work type both turn with i % 3, so every row starts a new header. Text
        // length, measure lines and notes turn with other periods, which gives the blocks many
        // different heights and makes a wrong estimate show.
        for (int i = 0; i < 400; ++i) {
            ComputationRow row = makeRow(i + 1,
                                         QStringLiteral("Fourniture et pose d'éléments préfabriqués ").repeated(1 + i % 4)
                                             + QString::number(i),
                                         sections[i % 3], 2 + i % 7, 10 + i % 13, CategoryType(i % 3));
            if (i % 5 == 0)
                row.measureLines = {MeasureLine{.count = 2, .length = 1.5, .label = QStringLiteral("Mur %1").arg(i)},
                                    MeasureLine{.count = 1, .length = 3}};
            if (i % 7 == 0)
                row.notes = QStringLiteral("Voir plan de repérage, côté façade ").repeated(1 + i % 3);
            rows.append(row);
        }
        // Shared and const, because the table's worker reads the document while the test goes on
        // using it.
        const auto document = std::make_shared<const ExportDocument>(buildExportDocument(rows, 0, 0));
        const Translations t(LanguageType::fr);
        const QFont base = QApplication::font();
        const ItemFigureTexts figures = itemFigureTexts(*document, CurrencyType::eur);
        std::unique_ptr<PreviewCanvas> table(createPreviewRowsTable(document, figures, CurrencyType::eur, t, base));
        // Taken from the same fonts and figures as the table's, since different column widths
        // would wrap texts differently and shift everything below.
        const preview::ItemColumns columns = preview::itemColumns(preview::previewFonts(base), figures);
        PreviewCanvas whole(preview::previewFonts(base), [document, columns, t](PreviewLayout& l, double w) {
            double y = 0;
            // One block more than there are items: block 0 stands before the first item, and block
            // i draws items[i - 1]. Each call returns the y where the next block starts.
            for (qsizetype i = 0; i <= document->items.size(); ++i)
                y = preview::rowsTableBlock(l, y, w, int(i), *document, columns, CurrencyType::eur, t);
            return y;
        });
        const int height = whole.heightForWidth(width);
        // Until the worker is done the height is an estimate; then it is the
        // whole table's.
        table->resize(width, 100);
        QVERIFY(table->heightForWidth(width) > 0);
        // Holds because no event has been handled since the line above, so a worker's answer
        // cannot have landed yet.
        QVERIFY(table->layoutPending());
        // Attached before the event loop turns, so the signal cannot be missed.
        QSignalSpy changed(table.get(), &PreviewCanvas::heightChanged);
        QTRY_VERIFY_WITH_TIMEOUT(!table->layoutPending(), 20000);
        // The measured height must arrive in one change, not in steps that would move the page
        // again and again.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(table->heightForWidth(width), height);
        table->resize(width, height);
        whole.resize(width, height);
        // Fractions of the height, so views begin in the middle of blocks. At 0.999 the view
        // reaches beyond the end, where both images stay white.
        for (const double at : {0.0, 0.013, 0.37, 0.5, 0.81, 0.999}) {
            const QRect view(0, int(height * at), width, 700);
            QImage a(view.size(), QImage::Format_ARGB32_Premultiplied);
            QImage b(view.size(), QImage::Format_ARGB32_Premultiplied);
            a.fill(Qt::white);
            b.fill(Qt::white);
            table->render(&a, QPoint(), QRegion(view));
            whole.render(&b, QPoint(), QRegion(view));
            QVERIFY2(a == b, qPrintable(QStringLiteral("at %1").arg(view.top())));
        }
        // Also covers the blocks that lie in none of the views.
        QCOMPARE(table->shapes().size(), whole.shapes().size());
    }

    // A big project's numbers (five digits) and a section's total above a
    // million fit their cells on one line; a small project's number column
    // keeps its 32 px.
    void longNumbersAndAmountsShowWhole_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("price");
        QTest::addColumn<bool>("narrowNumbers");
        QTest::newRow("a few rows") << 3 << 10.0 << true;
        // The last row's number is 10000, the widest one the column has to hold here.
        QTest::newRow("five-digit numbers") << 10000 << 10.0 << false;
        // 5 x 400000 = 2,000,000 in a single section, with numbers of one digit.
        QTest::newRow("a section above a million") << 5 << 400000.0 << true;
    }
    void longNumbersAndAmountsShowWhole()
    {
        QFETCH(int, rows);
        QFETCH(double, price);
        QFETCH(bool, narrowNumbers);
        QList<ComputationRow> list;
        for (int i = 0; i < rows; ++i)
            list << makeRow(i + 1, QStringLiteral("Ligne"), QStringLiteral("masonry"), 1, price);
        const ExportDocument document = buildExportDocument(list, 0, 0);
        const QList<QFont> fonts = preview::previewFonts(QApplication::font());
        QList<PreviewShape> shapes;
        PreviewLayout layout(fonts, &shapes);
        const Translations t(LanguageType::fr);
        // The last row and the section's subtotal after it.
        const int last = int(document.items.size());
        // Widths follow from the figures of the whole document, so the two blocks drawn below fit
        // the same columns as a full table.
        const preview::ItemColumns columns =
            preview::itemColumns(fonts, itemFigureTexts(document, CurrencyType::eur));
        // Block numbers are one ahead of the items, so last - 1 is the last row and last the
        // subtotal after it. They are laid out alone, at heights of 0 and 200, to spare the test a
        // layout of all 10000 rows.
        preview::rowsTableBlock(layout, 0, 800, last - 1, document, columns, CurrencyType::eur, t);
        preview::rowsTableBlock(layout, 200, 800, last, document, columns, CurrencyType::eur, t);
        // True when the text on one line is no wider than its cell.
        const auto whole = [&](const PreviewShape& s) {
            return QFontMetricsF(fonts[s.font]).horizontalAdvance(s.text) <= s.rect.width();
        };
        const PreviewShape* number = nullptr;
        const PreviewShape* description = nullptr;
        const PreviewShape* amount = nullptr;
        for (const PreviewShape& s : shapes) {
            if (s.role == QLatin1String("number"))
                number = &s;
            else if (s.role == QLatin1String("cell") && s.column == 1)
                description = &s;
            else if (s.role == QLatin1String("subtotalAmount"))
                amount = &s;
        }
        QVERIFY(number && description && amount);
        QCOMPARE(number->text, QString::number(rows));
        QVERIFY2(whole(*number), qPrintable(number->text));
        // A wider number column has to push the description aside and not run into it.
        QVERIFY(description->rect.left() >= number->rect.right());
        QCOMPARE(amount->text, currencyNumberFormat(CurrencyType::eur).format(rows * price));
        QVERIFY2(whole(*amount), qPrintable(amount->text));
        // The column is 32 px and the text has 8 px less.
        if (narrowNumbers)
            QCOMPARE(number->rect.width(), 32.0 - 8);
    }

    void narrowWindowScrollsTheTableSideways()
    {
        PreviewRig rig(1280);
        rig.storeProject(fixtureConfig(), fixtureRows());
        rig.open();
        PreviewCanvas* table = rig.canvas("previewRowsTable");
        auto* scroller = rig.find<QScrollArea>("previewTableScroll");
        // On a wide window the table follows the card, above its least width and within 900 px, so
        // no sideways bar is needed.
        QVERIFY(table->width() > 800);
        QVERIFY(table->width() <= 900);
        QVERIFY(!scroller->horizontalScrollBar()->isVisible());

        rig.resize(600);
        // Below 800 px the table stops shrinking and its scroll area alone gets narrower.
        QCOMPARE(table->width(), 800);
        QVERIFY(scroller->width() < 800);
        QVERIFY(scroller->horizontalScrollBar()->isVisible());
        QVERIFY(scroller->horizontalScrollBar()->maximum() > 0);
        // The rest follows the card's width.
        QCOMPARE(rig.canvas("previewCover")->width(), scroller->width());
        QCOMPARE(rig.canvas("previewTotals")->width(), scroller->width());
        QVERIFY(rig.canvas("previewSummaries")->width() < 600);
        // The whole table stays reachable: the page scrolls down to its end.
        auto* page = rig.find<QScrollArea>("previewScroll");
        QVERIFY(page->verticalScrollBar()->maximum() > 0);
        // The bar sits under the table, not over its last row.
        QVERIFY(scroller->viewport()->height() >= table->height());
    }

    void rebuildsWhenWhatItShowsChanges()
    {
        PreviewRig rig;
        rig.storeProject(fixtureConfig(), fixtureRows());
        rig.open();
        // With neither margin nor tax the subtotal is the only line, so every further label below
        // must come from a rebuild.
        QCOMPARE(rig.canvas("previewTotals")->texts(QStringLiteral("totalLabel")).size(), 1);

        rig.get<MarginPercentNotifier>().setMarginPercent(5);
        QVERIFY(rig.awaitSheet());
        QCOMPARE(rig.canvas("previewTotals")->texts(QStringLiteral("totalLabel")).size(), 2);

        // Both the top bar and the sheet have to change language. The expected texts are read
        // through tr() after the switch.
        rig.get<LanguageNotifier>().setLanguage(LanguageType::en);
        QVERIFY(rig.awaitSheet());
        QCOMPARE(rig.find<QLabel>("topBarTitle")->text(), rig.tr("previewTitle"));
        QCOMPARE(rig.canvas("previewTotals")->texts(QStringLiteral("grandLabel")), QStringList{rig.tr("grandTotal")});

        // With nothing left to show, the open page has to fall back to its empty state and switch
        // the export off.
        rig.get<ComputationRowsNotifier>().clearEstimateRows();
        QVERIFY(rig.awaitSheet());
        QVERIFY(rig.find<QLabel>("noRowsToPreview"));
        QVERIFY(!rig.find<QToolButton>("previewExportButton")->isEnabled());
    }

    // The page answers at once: the document is made on a worker while a
    // busy bar shows, and the sheet comes when it lands.
    void documentIsMadeOffTheUiThread()
    {
        PreviewRig rig;
        rig.storeProject(fixtureConfig(), fixtureRows());
        // Built directly and not through the navigator: no event is handled between the
        // constructor and the first checks, so they see the page before any document can land. For
        // the same reason the lookups go to `page` and not to rig.find().
        ExportPreviewScreen page(rig.store.container);
        QVERIFY(page.findChild<QWidget*>(QStringLiteral("previewBuilding")));
        QVERIFY(!page.findChild<PreviewCanvas*>(QStringLiteral("previewRowsTable")));
        // The rows are known before the document is made, so export need not wait for the sheet.
        QVERIFY(page.findChild<QToolButton*>(QStringLiteral("previewExportButton"))->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return !page.findChild<QWidget*>(QStringLiteral("previewBuilding")); }, 20000));
        auto* table = page.findChild<PreviewCanvas*>(QStringLiteral("previewRowsTable"));
        QVERIFY(table);
        QCOMPARE(table->texts(QStringLiteral("number")),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    }

    // A rebuild takes the sheet away while its document is made: the new
    // sheet comes back where the page was scrolled to.
    void rebuildKeepsTheScrollPosition()
    {
        PreviewRig rig;
        rig.storeProject(fixtureConfig(), longFixtureRows(60));
        ExportPreviewScreen* page = rig.open();
        QScrollBar* bar = rig.find<QScrollArea>("previewScroll")->verticalScrollBar();
        // Makes sure that 900 lies within the range, as a scroll bar would cut a larger value down
        // without notice.
        QVERIFY(bar->maximum() > 1000);
        bar->setValue(900);
        // The page's own rebuilds run, not the workers' answers: the second
        // change comes while the first one's document is being made.
        rig.get<MarginPercentNotifier>().setMarginPercent(5);
        // Delivers the queued calls addressed to the page and nothing else, so the rebuild starts
        // while the rest of the event queue stays untouched.
        QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);
        QVERIFY(rig.find("previewBuilding"));
        rig.get<SecondTaxPercentNotifier>().setSecondTaxPercent(10);
        QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);
        QVERIFY(rig.find("previewBuilding"));
        QVERIFY(rig.awaitSheet());
        // Subtotal, margin and tax: the sheet that stays must contain the second change too, not
        // just the first.
        QCOMPARE(rig.canvas("previewTotals")->texts(QStringLiteral("totalLabel")).size(), 3);
        // The position has to survive two rebuilds in a row, the second of which began with no
        // sheet to read it from.
        QCOMPARE(rig.find<QScrollArea>("previewScroll")->verticalScrollBar()->value(), 900);
    }

    // A setting changed while the page is being built, before its document
    // lands or after it landed but before the sheet is in place: the page
    // ends on one sheet, of the newest settings, where it was scrolled to.
    void changeWhileBuildingEndsOnTheNewestSheet_data()
    {
        QTest::addColumn<bool>("landed");
        QTest::newRow("document being made") << false;
        QTest::newRow("document landed, sheet not yet in place") << true;
    }
    void changeWhileBuildingEndsOnTheNewestSheet()
    {
        QFETCH(bool, landed);
        PreviewRig rig;
        rig.storeProject(fixtureConfig(), longFixtureRows(60));
        ExportPreviewScreen* page = rig.open();
        // Set before the change, so that the rebuild has a position to carry over.
        rig.find<QScrollArea>("previewScroll")->verticalScrollBar()->setValue(700);
        rig.get<MarginPercentNotifier>().setMarginPercent(5);
        QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);
        QVERIFY(rig.find("previewBuilding"));
        if (landed) {
            // One turn at a time, until the new sheet exists behind the bar.
            QElapsedTimer waited;
            waited.start();
            // Stops in the short state where the new table exists but the busy bar is still up.
            // Calling settle() here could run past it, since it handles several rounds at once.
            while (!(rig.find("previewBuilding") && rig.find<PreviewCanvas>("previewRowsTable")) &&
                   waited.elapsed() < 20000) {
                QCoreApplication::processEvents();
                QThread::yieldCurrentThread();
            }
            QVERIFY(rig.find("previewBuilding"));
            // The finished sheet stays hidden until it is in place.
            QVERIFY(!rig.find<QScrollArea>("previewScroll")->isVisible());
        }
        rig.get<SecondTaxPercentNotifier>().setSecondTaxPercent(10);
        QVERIFY(rig.awaitSheet());
        // Gives an outdated document time to arrive, so that the checks below would catch it
        // replacing the newest sheet or adding a second one.
        QTest::qWait(50);
        settle();
        // Searched by name over the whole page, so a leftover from the overtaken build would be
        // counted.
        QCOMPARE(page->findChildren<PreviewCanvas*>(QStringLiteral("previewRowsTable")).size(), 1);
        QCOMPARE(page->findChildren<QScrollArea*>(QStringLiteral("previewScroll")).size(), 1);
        QVERIFY(rig.find<QScrollArea>("previewScroll")->isVisible());
        const QuotePdfInput in = rig.quoteInput();
        const ExportDocument document = buildExportDocument(collectEstimateRows(in.rows), 5, 10);
        // Computed with 5 and 10, the newest settings. A sheet from the first change would have a
        // lower total.
        QCOMPARE(rig.canvas("previewTotals")->texts(QStringLiteral("grandValue")),
                 QStringList{quoteTotalsLines(document.totals, CurrencyType::eur, in.translations).last().value});
        QCOMPARE(rig.canvas("previewTotals")->texts(QStringLiteral("totalLabel")).size(), 3);
        QCOMPARE(rig.find<QScrollArea>("previewScroll")->verticalScrollBar()->value(), 700);
    }

    void printsTheQuoteThroughThePrintService()
    {
        PreviewRig rig;
        rig.storeProject(fixtureConfig(), fixtureRows(), -10, 5);
        rig.get<SignaturesNotifier>().saveSignature(SignatureRole::client, png(400, 100));
        settle();
        rig.open();
        QTest::mouseClick(rig.find<QToolButton>("previewExportButton"), Qt::LeftButton);
        settle();
        QCOMPARE(rig.printer->jobs, QStringList{rig.tr("exportDocTitle")});
        QCOMPARE(rig.printer->documents.size(), 1);
        // A job that went through is not reported with a message.
        QCOMPARE(rig.snack(), QString());

        QTemporaryDir dir;
        const QString printed = writeFile(dir, QStringLiteral("printed.pdf"), rig.printer->documents.first());
        // Made from the store as it stands after printing, which has not changed since the page
        // was opened.
        const QString quote = writeFile(dir, QStringLiteral("quote.pdf"), generateQuotePdf(rig.quoteInput()));
        QCOMPARE(pageCount(printed), pageCount(quote));
        // The extracted texts are compared and not the bytes, since two PDFs with the same pages
        // need not be equal files.
        QCOMPARE(pdfText(printed), pdfText(quote));
        QVERIFY(pdfText(printed).contains(QStringLiteral("Dupont & Fils")));
    }

    void printFailureIsReported()
    {
        PreviewRig rig;
        rig.storeProject(fixtureConfig(), fixtureRows());
        rig.open();
        // Set after opening, as the failure concerns the print job and not the page.
        rig.printer->failure = QStringLiteral("printer offline");
        QTest::mouseClick(rig.find<QToolButton>("previewExportButton"), Qt::LeftButton);
        settle();
        // The translated message has an {error} mark, which the page must fill with the text of
        // the exception.
        QCOMPARE(rig.snack(), rig.tr("pdfExportFailed").replace(QStringLiteral("{error}"), QStringLiteral("printer offline")));
        QCOMPARE(ui::currentSnackBar(&rig.window)->background(), QColor::fromRgba(ui::kErrorRed));
        // The preview stays open after a failure, so printing can be tried again.
        QCOMPARE(rig.navigator->depth(), 2);
    }

    // A change while the print dialog is open rebuilds the page only once
    // the dialog has closed, not under the button that opened it.
    void changeWhilePrintingRebuildsAfterwards()
    {
        PreviewRig rig;
        rig.storeProject(fixtureConfig(), fixtureRows());
        rig.open();
        // Turns null when the button is deleted, which shows whether the page was rebuilt.
        QPointer<QToolButton> button = rig.find<QToolButton>("previewExportButton");
        int labelsWhileOpen = -1;
        // Runs inside the click, while the button's own handler is still on the stack. The
        // settle() in it also carries out deferred deletes, so a rebuild at this point would take
        // the button away.
        rig.printer->whileOpen = [&] {
            rig.get<MarginPercentNotifier>().setMarginPercent(7);
            settle();
            // A failure here leaves the lambda and not the test, but labelsWhileOpen then stays at
            // -1 and the comparison after the click fails.
            QVERIFY(button);
            labelsWhileOpen = int(rig.canvas("previewTotals")->texts(QStringLiteral("totalLabel")).size());
        };
        QTest::mouseClick(button, Qt::LeftButton);
        // One label is the old sheet: the margin set during the dialog has not been drawn yet.
        QCOMPARE(labelsWhileOpen, 1);
        QVERIFY(rig.awaitSheet());
        // The button is gone now, so the delayed rebuild did take place.
        QVERIFY(!button);
        QCOMPARE(rig.canvas("previewTotals")->texts(QStringLiteral("totalLabel")).size(), 2);
        QCOMPARE(rig.printer->documents.size(), 1);
    }

    // The system service's printer, pointed at a PDF file: the same pages
    // and texts as the quote PDF, on A4.
    void pdfPrinterGivesTheQuotePages()
    {
        PreviewRig rig;
        rig.storeProject(fixtureConfig(), longFixtureRows(90), 8, 0);
        const QuotePdfInput in = rig.quoteInput();
        QTemporaryDir dir;
        const QString printed = dir.filePath(QStringLiteral("printer.pdf"));
        {
            // The printer lives in a block of its own so that it is destroyed, and the file
            // finished, before the tools below read it.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            preparePrinter(printer, rig.tr("exportDocTitle"));
            QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A4);
            QCOMPARE(printer.pageLayout().margins(QPageLayout::Millimeter), QMarginsF(20, 20, 20, 20));
            // Capturing by reference is fine because `in` outlives the printer's block.
            printOnPrinter(printer, [&in](QPagedPaintDevice& device, const QPageLayout&) { paintQuotePdf(device, in); });
        }
        const QString quote = writeFile(dir, QStringLiteral("quote.pdf"), generateQuotePdf(in));
        // Keeps the folder with both PDFs and logs its path, for comparing them by eye.
        if (qEnvironmentVariableIsSet("QD_PREVIEW_SHOTS"))
            dir.setAutoRemove(false), qInfo("%s", qPrintable(dir.path()));
        // Makes sure that the comparison covers page breaks inside the table and not just a short
        // document.
        QVERIFY(pageCount(quote) >= 3);
        QCOMPARE(pageCount(printed), pageCount(quote));
        // A4 is 210 mm wide, which is 595 points when rounded.
        QVERIFY(pageSize(printed).startsWith(QStringLiteral("595")));
        QCOMPARE(pdfText(printed), pdfText(quote));
    }

    // The range chosen in the print dialog: only those pages reach the
    // printer, each numbered as in the whole quote.
    void printerPrintsTheChosenPages_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("2 to 3") << 2 << 3 << QList<int>{2, 3};
        QTest::newRow("cover only") << 1 << 1 << QList<int>{1};
        QTest::newRow("last page") << 5 << 5 << QList<int>{5};
        // 0 to 0 stands for no range, so the whole quote is printed.
        QTest::newRow("all") << 0 << 0 << QList<int>{1, 2, 3, 4, 5};
    }
    void printerPrintsTheChosenPages()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, pages);
        PreviewRig rig;
        rig.storeProject(fixtureConfig(), longFixtureRows(90), 8, 0);
        const QuotePdfInput in = rig.quoteInput();
        QTemporaryDir dir;
        const QString quote = writeFile(dir, QStringLiteral("quote.pdf"), generateQuotePdf(in));
        // The data rows above count on exactly five pages. If the layout or the fixture changes,
        // this fails first and points to them.
        QCOMPARE(pageCount(quote), 5);
        const QString printed = dir.filePath(QStringLiteral("printer.pdf"));
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            preparePrinter(printer, rig.tr("exportDocTitle"));
            // As the dialog leaves it.
            printer.setPrintRange(from > 0 ? QPrinter::PageRange : QPrinter::AllPages);
            // For the "all" row this passes 0 and 0, the values of a printer without a range.
            printer.setFromTo(from, to);
            printOnPrinter(printer, [&in](QPagedPaintDevice& device, const QPageLayout&) { paintQuotePdf(device, in); });
        }
        QCOMPARE(pageCount(printed), pages.size());
        // Page i + 1 of the output must be page pages[i] of the quote: for 2 to 3, the first
        // printed page is compared with the second of the quote.
        for (int i = 0; i < pages.size(); ++i) {
            const QString text = run(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(i + 1),
                                      QStringLiteral("-l"), QString::number(i + 1), printed, QStringLiteral("-")});
            const QString quotePage =
                run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(pages[i]),
                                                  QStringLiteral("-l"), QString::number(pages[i]), quote, QStringLiteral("-")});
            QCOMPARE(text, quotePage);
            // The cover has no page number. The others count against the whole quote, so a print
            // of two pages still reads "Page 2 / 5".
            if (pages[i] > 1)
                QVERIFY2(text.contains(QStringLiteral("Page %1 / 5").arg(pages[i])), qPrintable(text));
        }
    }

    // What the page looks like, in both themes: the sheet is white and the
    // table's text dark on it. QD_PREVIEW_SHOTS=<folder> keeps the pictures.
    void looksLikeASheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void looksLikeASheet()
    {
        QFETCH(bool, dark);
        applyAppTheme(dark);
        // Puts the light theme back even when a failed check leaves the test early, so later tests
        // do not run in the dark one.
        auto restore = qScopeGuard([] { applyAppTheme(false); });
        PreviewRig rig;
        rig.storeProject(fixtureConfig(), fixtureRows(), -10, 5);
        rig.get<SignaturesNotifier>().saveSignature(SignatureRole::technician, png(300, 90));
        settle();
        ExportPreviewScreen* page = rig.open();
        const QImage shot = page->grab().toImage();
        // The sheet is white just above the table's right end.
        PreviewCanvas* table = rig.canvas("previewRowsTable");
        // 10 px above the table and 2 px in from its right end. mapTo() turns the canvas position
        // into one on the picture of the page.
        QCOMPARE(QColor(shot.pixel(table->mapTo(page, QPoint(table->width() - 2, -10)))), QColor(Qt::white));
        // Some dark text is drawn on the sheet in the table's first row.
        const PreviewShape* first = shapeOf(table, QStringLiteral("cell"), QStringLiteral("Dépose cloison"));
        // Shapes are placed relative to their canvas, so the rectangle is moved by the table's
        // place on the page.
        const QRect textRect = first->rect.toRect().translated(table->mapTo(page, QPoint(0, 0)));
        int darkPixels = 0;
        for (int y = textRect.top(); y <= textRect.bottom(); ++y)
            for (int x = textRect.left(); x <= textRect.right(); ++x)
                if (qGray(shot.pixel(x, y)) < 100)
                    ++darkPixels;
        // A few dark pixels could come from a line or a border. More than 20 within the text's
        // rectangle speak for letters.
        QVERIFY(darkPixels > 20);
        // On the white of the sheet, in either theme.
        QCOMPARE(QColor(shot.pixel(textRect.topLeft() - QPoint(2, 2))), QColor(Qt::white));
        if (qEnvironmentVariableIsSet("QD_PREVIEW_SHOTS")) {
            const QString folder = qEnvironmentVariable("QD_PREVIEW_SHOTS");
            shot.save(folder + (dark ? QStringLiteral("/preview_dark.png") : QStringLiteral("/preview_light.png")));
            auto* scroll = rig.find<QScrollArea>("previewScroll");
            // The second picture shows the end of the sheet and the third the narrow window. None
            // of the three is compared with anything.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            settle();
            page->grab().save(folder + (dark ? QStringLiteral("/preview_dark_end.png") : QStringLiteral("/preview_light_end.png")));
            rig.resize(600);
            page->grab().save(folder + (dark ? QStringLiteral("/preview_dark_narrow.png") : QStringLiteral("/preview_light_narrow.png")));
        }
    }
};

// Widgets, fonts and printing need a QApplication, which this macro sets up.
QTEST_MAIN(TestExportPreview)
#include "tst_export_preview.moc"
