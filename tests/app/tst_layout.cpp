// Every page, panel and dialog of the application, on a real database with a
// project of realistic rows, at the window sizes people have, in both
// themes: nothing squeezed, nothing drawn over another field, nothing cut by
// its parent or its window, and from 1280 px on no button text cut.
//
// A new screen is added to the table in screens(). With QD_LAYOUT_SHOTS set
// to a folder, each case also saves a picture of its window there.

#include "app/composition.h"
#include "app/pages.h"
#include "boq/grid.h"
#include "boq/grid_hooks.h"
#include "boq/row_editor.h"
#include "boq/row_template_commands.h"
#include "boq/text_prompt.h"
#include "core/app/app_theme.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/platform/known_folders.h"
#include "core/platform/secret_store.h"
#include "core/translations.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/page_route.h"
#include "documents/boq_import_dialog.h"
#include "documents/export_preview_canvas.h"
#include "followup/contract_dialogs.h"
#include "followup/measurement_book_panel.h"
#include "followup/sal_panel.h"
#include "pricing/article_editor.h"
#include "pricing/margin_tax_bar.h"
#include "pricing/project_summary_panel.h"
#include "projects/home_screen.h"
#include "projects/project_dialogs.h"
#include "projects/project_pages.h"
#include "projects/signature_capture.h"
#include "projects/workspace_actions.h"
#include "projects/workspace_screen.h"
#include "projects/workspace_state.h"
#include "store/drafts/config_draft_service.h"
#include "store/drafts/config_drafts_repository.h"
#include "store/project/project_config_notifier.h"
#include "store/project/user_scope.h"
#include "store/records/project_config.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/computation_rows_repository.h"
#include "store/templates/project_templates.h"
#include "tests/app/composed_container.h"
#include "tests/support/layout_faults.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace qd;

namespace {

// The draft, its rows and the open project are tied together by this id alone: tourRow writes it
// into each row, and initTestCase saves the draft and opens the project under it.
const QString kProject = QStringLiteral("tour-project");
const QString kLongTotalProject = QStringLiteral("long-total-project");
// 15.547.523.563,14 EUR: 14 digits.
constexpr double kLongTotal = 15547523563.14;

// The name is only a label for the case and does not set anything; width and height are what the
// window is resized to, so the three have to be changed together.
struct Size {
    const char* name;
    int width;
    int height;
};
// Each entry is run in both themes, so one more size adds two cases for every screen. The two
// widths from 1280 up also have their button texts checked; 800 and 500 do not.
constexpr Size kSizes[] = {{"1280x720", 1280, 720}, {"1400x900", 1400, 900}, {"800x900", 800, 900}, {"500x900", 500, 900}};

// Descriptions as people write them: long, accented, with ";" and "&".
const char* const kDescriptions[] = {
    "Fourniture et pose de cloisons en plaques de plâtre BA13 sur ossature métallique, y compris bandes et enduits",
    "Démolition de maçonnerie existante & évacuation des gravats en décharge agréée",
    "Béton armé pour semelles filantes ; dosage 350 kg/m³, coffrage et ferraillage compris",
    "Peinture acrylique mate sur murs intérieurs, deux couches après impression",
    "Carrelage grès cérame 60x60 posé collé, plinthes assorties et joints époxy",
    "Mur",
    "Étanchéité de toiture-terrasse par membrane bitumineuse bicouche avec relevés",
    "Menuiserie extérieure aluminium à rupture de pont thermique, double vitrage 4/16/4",
};

// Builds the same row for the same i on every run, so pictures and expected figures stay
// comparable. Nothing is stored here: the caller inserts the row or hands it straight to a dialog.
ComputationRow tourRow(int i, bool executed)
{
    ComputationRow row;
    // The prefix keeps both kinds apart where they share a number: i = 1 gives "row-1" as an
    // estimate row and "exec-1" as an executed one. executedRowEditorShowsWholeFigures looks up
    // "exec-1" by this id.
    row.id = QStringLiteral("%1-%2").arg(executed ? QStringLiteral("exec") : QStringLiteral("row")).arg(i);
    row.projectId = kProject;
    row.orderNumber = i + 1;
    row.description = QString::fromUtf8(kDescriptions[i % std::size(kDescriptions)]);
    row.category = kCategoryTypes[std::size_t(i % kCategoryTypes.size())];
    // Cycles through the first six item categories, so rows 0 and 6 share a section and the 60
    // estimate rows fill six sections of ten rows each.
    row.sectionName = storedKey(kItemCategories[std::size_t(i % 6)]);
    // Row 0 costs 1234.50 and row 1 costs 1251.50. The second figure is expected literally, as
    // "1.251,50", by executedRowEditorShowsWholeFigures, so this formula cannot change without
    // that test.
    row.unitPrice = 1234.5 + 17 * i;
    row.rowUnitType = UnitType::m2;
    row.laborPercent = 35;
    row.materialPercent = 55;
    row.overheadPercent = 10;
    row.notes = QStringLiteral("Prévoir l'accès par la cour ; vérifier les réseaux existants avant démolition.");
    // Rows 0, 3, 6 and so on carry a custom note and the others do not, so a list shows both forms
    // side by side.
    if (i % 3 == 0)
        row.customNote = QStringLiteral("Selon plan A-102, indice C");
    // Three lines with counts 1, 2 and 3 and lengths 12.45, 13.45 and 14.45. Tests that need a
    // plain quantity clear these lines and set manualQuantity in their place.
    for (int l = 0; l < 3; ++l)
        row.measureLines.append(MeasureLine{.count = double(l + 1),
                                            .length = 12.45 + l,
                                            .width = 0.2,
                                            .height = 2.75,
                                            .label = QStringLiteral("Façade nord, niveau %1").arg(l)});
    row.isAccounting = executed;
    // The day runs from 1 to 20 whatever i is, so the date stays valid in March: i = 0 is 1 March,
    // i = 7 is 8 March and i = 20 is 1 March again.
    if (executed)
        row.measurementDate = QDateTime(QDate(2025, 3, 1 + i % 20), QTime(9, 0));
    return row;
}

// The export preview's totals: each amount on one line with its currency,
// never wrapped away from it.
QStringList previewTotalsFaults(const QWidget* root)
{
    // A screen without a canvas of this name gives an empty list, which lets checkScreen add the
    // result for every screen without asking which one it has open.
    QStringList faults;
    for (const PreviewCanvas* totals : root->findChildren<PreviewCanvas*>(QStringLiteral("previewTotals"))) {
        for (const PreviewShape& s : totals->shapes()) {
            // Only texts whose role ends in "Value" are amounts. The captions beside them are left
            // out, since they may take more than one line.
            if (s.kind != PreviewShape::Kind::text || !s.role.endsWith(QLatin1String("Value")))
                continue;
            const QFontMetricsF metrics(totals->fonts()[s.font]);
            const QRectF ink = metrics.boundingRect(s.rect, s.flags, s.text);
            // Two tests, because a text can fail in two ways: one that may not wrap runs wider
            // than its rectangle, and one that may wrap grows taller than a single line. The one
            // extra pixel absorbs rounding in the fractional metrics.
            if (metrics.horizontalAdvance(s.text) > s.rect.width() || ink.height() > metrics.height() + 1)
                faults << QStringLiteral("preview %1 \"%2\" does not hold on one line in %3 px")
                              .arg(s.role, s.text)
                              .arg(s.rect.width());
        }
    }
    return faults;
}

// The row card's figures: each one drawn whole or scrolled out of view,
// never cut through its text by the card's scroll area.
QStringList cutFigureFaults(const QWidget* root)
{
    QStringList faults;
    for (const char* name : {"lineTotal", "measureTotal", "quantitySum"}) {
        for (const QLabel* label : root->findChildren<QLabel*>(QString::fromLatin1(name))) {
            if (!label->isVisible())
                continue;
            // An empty visible part means the label is scrolled away, which is allowed. A label 20
            // px tall with 12 px in view is reported, while one with all 20 in view passes. Only
            // the height is compared, so a label cut at its side is not reported here.
            const QRect seen = test::layout::visiblePart(label, root);
            if (!seen.isEmpty() && seen.height() < label->height())
                faults << QStringLiteral("%1 \"%2\" is drawn %3 px of its %4")
                              .arg(QString::fromLatin1(name), label->text())
                              .arg(seen.height())
                              .arg(label->height());
        }
    }
    return faults;
}

// The measure table of a card: every column, each line's quantity and its
// delete button in the card's width without a sideways scroll, and each
// quantity whole in its cell.
QStringList measureTableFaults(const QWidget* root)
{
    QStringList faults;
    for (const QTableView* table : root->findChildren<QTableView*>(QStringLiteral("measureTable"))) {
        if (!table->isVisible())
            continue;
        // A scroll area's content is a child of its viewport, and the viewport a child of the
        // area, so three steps up reach the area only while the table is a direct child of the
        // content. Put the table into a further container and the cast gives null: both width
        // checks are then skipped and only the quantities are judged.
        auto* scroll = qobject_cast<const QScrollArea*>(table->parentWidget()->parentWidget()->parentWidget());
        if (scroll && scroll->horizontalScrollBar()->isVisible())
            faults << QStringLiteral("the measure table needs a sideways scroll: %1 px in %2")
                          .arg(table->width())
                          .arg(scroll->viewport()->width());
        if (scroll && table->width() > scroll->viewport()->width())
            faults << QStringLiteral("the measure table is wider than its card: %1 px in %2")
                          .arg(table->width())
                          .arg(scroll->viewport()->width());
        const QAbstractItemModel* model = table->model();
        // Widths are measured in the table's own font family at 10 point bold. That font is set
        // here, not read from the cells, so it has to follow a change in how the quantities are
        // drawn.
        QFont bold = table->font();
        bold.setPointSize(10);
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                const QString text = index.data().toString();
                // Quantities are recognised by their leading "= " and every other text is passed
                // over. Hidden columns are skipped because they have no width to hold a text.
                if (!text.startsWith(QLatin1String("= ")) || table->isColumnHidden(column))
                    continue;
                // The span of a foot row, or the quantity column.
                const QRect cell = table->visualRect(index);
                // Six pixels of the cell are kept free of text: a cell 80 px wide holds a quantity
                // of at most 74 px.
                if (metrics.horizontalAdvance(text) > cell.width() - 6)
                    faults << QStringLiteral("quantity \"%1\" cut: %2 px in %3")
                                  .arg(text)
                                  .arg(metrics.horizontalAdvance(text))
                                  .arg(cell.width() - 6);
            }
        }
    }
    return faults;
}

} // namespace

// Runs every test on one container, one database and one window, built in initTestCase and torn
// down in cleanupTestCase. The screens() table says how to open each screen, and checkScreen sizes
// the window, opens the screen and collects its faults. Since all is shared, a test that edits a
// row or changes the language puts it back before it ends; dialogs left open are closed by cleanup
// after each case.
class TestLayout : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before the window so that it is destroyed after it: the pages in the window are
    // built from this container and use what it holds.
    std::unique_ptr<AppContainer> m_c;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child, so the pointer is valid only from initTestCase until the
    // window is reset.
    ui::Navigator* m_nav = nullptr;
    ConfigDraft m_draft;
    // Dialog flows started by a case, kept until their dialog is closed.
    std::vector<std::shared_ptr<void>> m_flows;

    template <typename T>
    void keep(QCoro::Task<T>&& task)
    {
        // A shared_ptr<void> made from a typed one still destroys the object as its real type, so
        // tasks with different result types can share one vector. Without a holder the task would
        // be destroyed at the end of the opener while its dialog is still open.
        m_flows.push_back(std::make_shared<QCoro::Task<T>>(std::move(task)));
    }

    // Returns false on timeout in place of failing the test. The openers need that, because they
    // return a widget and the QTRY macros leave the function with a bare return.
    static bool waitFor(const std::function<bool()>& done, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        // The condition is tested before the deadline, so one that already holds returns at once,
        // and one that turns true during the last wait still counts.
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            // Runs the event loop for 10 ms; loading and coroutines started by the test can only
            // move on while it runs.
            QTest::qWait(10);
        }
        return true;
    }

    // Brings the widgets to rest after a change. It handles what is already posted and does not
    // wait for time to pass, so callers that depend on a timer add a QTest::qWait.
    static void settle()
    {
        // One round is not enough: handling an event can post another, as when a resize asks for a
        // new layout, and a deletion can change the layout again.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            // processEvents alone does not deliver deferred deletions from here, so without this
            // line widgets released with deleteLater would stay among the children that
            // findChildren returns.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    AppContainer& c() { return *m_c; }
    const Translations& t() { return c().get<TranslationsProvider>().state(); }
    QWidget* top() { return m_nav->topPage(); }

    void showPage(const ui::PageBuilder& builder)
    {
        // Removes the pages already there, so a case does not depend on which screen ran before it
        // and top() is the page just built.
        m_nav->pushAndRemoveAll(ui::AppPageRoute{builder});
        settle();
    }

    // Opens the project's workspace as the only page and returns it once its rows are loaded, or
    // null when they are still loading after five seconds.
    QWidget* openWorkspace(WorkspaceOpening opening = {})
    {
        // The selection is reached through the container and not through the page, so a module
        // opened by an earlier case would otherwise show up in the new workspace.
        moduleSelection(c()).clear();
        // The builder goes into the route, so it captures the container's pointer and a copy of
        // the opening, and does not refer to this function's locals.
        AppContainer* container = m_c.get();
        showPage([container, opening] { return container->get<ProjectPages>().workspace(opening); });
        if (!waitFor([this] { return !c().get<ComputationRowsNotifier>().state().loading; }))
            return nullptr;
        settle();
        return top();
    }

    // A page for a dialog to stand over: the workspace, opened once.
    QWidget* anchor()
    {
        // Reusing the page spares each dialog case a new load of the rows. A read-only workspace,
        // or another page on top, is not reused and a fresh workspace is opened. The module
        // selection is cleared in either case, so the dialog stands over the bare grid.
        if (auto* page = qobject_cast<ProjectWorkspaceScreen*>(top()); page && !page->isReadOnly()) {
            moduleSelection(c()).clear();
            settle();
            return page;
        }
        return openWorkspace();
    }

    QWidget* openModule(ModuleType module)
    {
        QWidget* page = openWorkspace();
        // A toggle selects the module only because openWorkspace has just cleared the selection;
        // on a module already open it would close it.
        moduleSelection(c()).toggle(module);
        settle();
        return page;
    }

    // The dialog now over the window, or the window when none is.
    QWidget* dialogOrWindow()
    {
        // Gives the content of the first visible dialog that is not finished, and null when there
        // is none, upon which checkScreen fails the case. The events run first, since a flow may
        // show its dialog only once the loop turns.
        settle();
        const QList<ui::OverlayDialog*> dialogs = m_window->findChildren<ui::OverlayDialog*>();
        // A finished dialog can remain a child of the window until its deletion is delivered, so
        // being found is not enough.
        for (ui::OverlayDialog* d : dialogs)
            if (d->isVisible() && !d->isFinished())
                return d->content();
        return nullptr;
    }

    using Opener = std::function<QWidget*(TestLayout&)>;
    // The name labels the case and its picture, and screenHoldsInEveryLanguage_data selects by it.
    // The opener returns the widget to be judged: the window for a page, the dialog's content for
    // a dialog, and null when the screen did not open.
    struct Screen {
        const char* name;
        Opener open;
    };

    // Built anew on each call; the lambdas capture nothing and get the running test as their
    // argument. The test data carries an index into this list, so the order must be the same at
    // every call and must not depend on state.
    static QList<Screen> screens()
    {
        return {
            {"home", [](TestLayout& s) { s.showPage(homePageBuilder(s.c())); return s.m_window.get(); }},
            {"dashboard", [](TestLayout& s) { s.showPage(s.c().get<HomePages>().dashboard); return s.m_window.get(); }},
            {"history", [](TestLayout& s) { s.showPage(s.c().get<HomePages>().history); return s.m_window.get(); }},
            {"recycleBin", [](TestLayout& s) { s.showPage(s.c().get<HomePages>().recycleBin); return s.m_window.get(); }},
            {"settings", [](TestLayout& s) { s.showPage(s.c().get<HomePages>().settings); return s.m_window.get(); }},
            {"dataForm",
             [](TestLayout& s) {
                 // Copied so that the builder owns its draft and does not reach back into the test
                 // object when the route runs it.
                 const ConfigDraft draft = s.m_draft;
                 AppContainer* c = s.m_c.get();
                 s.showPage([c, draft] { return c->get<ProjectPages>().dataForm(draft); });
                 return s.m_window.get();
             }},
            {"workspace", [](TestLayout& s) { s.openWorkspace(); return s.m_window.get(); }},
            // A row tapped: the side panel on wide windows, the sheet on narrow ones.
            {"workspaceRowTapped",
             [](TestLayout& s) -> QWidget* {
                 QWidget* page = s.openWorkspace();
                 auto* grid = page ? page->findChild<ComputationGrid*>() : nullptr;
                 if (!grid)
                     return nullptr;
                 // The window was sized before the opener ran, so the same tap covers both
                 // editors: the side panel at 1280 and 1400, the sheet at 800 and 500.
                 grid->onRowTap(2);
                 s.settle();
                 // settle does not wait for timers; these 300 ms give the ones started by the tap
                 // time to fire before the faults are collected.
                 QTest::qWait(300);
                 return s.m_window.get();
             }},
            {"workspaceReadOnly",
             [](TestLayout& s) {
                 s.openWorkspace({true, ProjectTab::workspace, true});
                 return s.m_window.get();
             }},
            {"moduleBook", [](TestLayout& s) { s.openModule(ModuleType::libretto); return s.m_window.get(); }},
            {"moduleStatements", [](TestLayout& s) { s.openModule(ModuleType::sal); return s.m_window.get(); }},
            {"moduleVariants", [](TestLayout& s) { s.openModule(ModuleType::variants); return s.m_window.get(); }},
            {"moduleEconomicSummary",
             [](TestLayout& s) { s.openModule(ModuleType::quadroEconomico); return s.m_window.get(); }},
            {"modulePriceRevisions",
             [](TestLayout& s) { s.openModule(ModuleType::priceRevision); return s.m_window.get(); }},
            {"modulePriceAnalysis",
             [](TestLayout& s) { s.openModule(ModuleType::priceAnalysis); return s.m_window.get(); }},
            {"priceList",
             [](TestLayout& s) -> QWidget* {
                 QWidget* page = s.openWorkspace();
                 auto* tab = page->findChild<QAbstractButton*>(QStringLiteral("viewTab_priceList"));
                 if (!tab)
                     return nullptr;
                 tab->click();
                 s.settle();
                 QTest::qWait(400);
                 // The panel slides over the grid by design: it is judged on its own.
                 return page->findChild<QWidget*>(QStringLiteral("workspacePriceListPanel"));
             }},
            {"summary",
             [](TestLayout& s) {
                 QWidget* page = s.openWorkspace();
                 gridCommandHooks(s.c()).openProjectSummary(page, s.c());
                 s.settle();
                 return s.m_window.get();
             }},
            {"exportPreview",
             [](TestLayout& s) -> QWidget* {
                 QWidget* page = s.openWorkspace();
                 // The preview opens as a page of its own and not as a dialog, so it is there once
                 // the top page is no longer the workspace. The flow is kept meanwhile, and the
                 // wait is ten seconds, twice the usual limit, because the preview is prepared
                 // first.
                 s.keep(openWorkspaceExportPreview(page, s.c()));
                 if (!s.waitFor([&s, page] { return s.top() != page; }, 10000))
                     return nullptr;
                 QTest::qWait(300);
                 s.settle();
                 return s.m_window.get();
             }},
            // Dialogs: the content of the dialog over the workspace.
            {"articleEditor",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 CatalogItem item;
                 item.name = QStringLiteral("Enduit de façade hydraulique & finition grattée");
                 s.keep(showArticleEditor(page, item, true, CurrencyType::eur, s.t()));
                 return s.dialogOrWindow();
             }},
            {"marginTaxDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 s.keep(showMarginTaxDialog(page, s.c().get<TranslationsProvider>(), 12.5, 4));
                 return s.dialogOrWindow();
             }},
            {"saveTemplateDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 s.keep(showSaveTemplateDialog(page, s.t()));
                 return s.dialogOrWindow();
             }},
            {"importDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 s.keep(showBoqImportDialog(s.c(), page));
                 return s.dialogOrWindow();
             }},
            {"statementDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 // These rows are only handed to the dialog and not inserted. They are dated 1 to
                 // 6 March 2025, all before the 30 April passed as the date below.
                 QList<ComputationRow> rows;
                 for (int i = 0; i < 6; ++i)
                     rows << tourRow(i, true);
                 s.keep(showSalPeriodDialog(page, s.t(), LanguageType::fr, CurrencyType::eur, rows, 48213.75,
                                            QDateTime(QDate(2025, 4, 30), QTime(12, 0))));
                 return s.dialogOrWindow();
             }},
            {"newPriceDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 s.keep(showNewPriceDialog(page, s.t(), CurrencyType::eur));
                 return s.dialogOrWindow();
             }},
            {"addRevisionDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 s.keep(showAddRevisionDialog(page, s.t(), CurrencyType::eur));
                 return s.dialogOrWindow();
             }},
            {"economicSummaryDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 s.keep(showEconomicSummarySettingsDialog(page, s.t(), CurrencyType::eur, EconomicSummary{}));
                 return s.dialogOrWindow();
             }},
            {"confirmDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 s.keep(DeleteProjectDialog::ask(page, s.t()));
                 return s.dialogOrWindow();
             }},
            {"duplicateDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 s.keep(DuplicateProjectDialog::ask(page, s.t()));
                 return s.dialogOrWindow();
             }},
            {"attachmentKindDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 s.keep(EmailAttachmentTypeDialog::ask(page, s.t()));
                 return s.dialogOrWindow();
             }},
            {"createNewWarningDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 const Translations& t = s.t();
                 // The two texts come from the translations, so the dialog is judged with the
                 // wording of the current language and not with a sample.
                 s.keep(ConfirmDialog::ask(page, {t.tr(QStringLiteral("createNewWarningTitle")),
                                                  t.tr(QStringLiteral("createNewWarningContent")),
                                                  t.tr(QStringLiteral("cancel")), t.tr(QStringLiteral("confirm")), std::nullopt, false}));
                 return s.dialogOrWindow();
             }},
            {"loginRequiredDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 s.keep(LoginRequiredDialog::ask(page, s.t()));
                 return s.dialogOrWindow();
             }},
            {"listDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 // The long label with its quotation marks and "&" stands beside a short one, so
                 // the list is laid out with entries of very different width.
                 s.keep(ListDialog::ask(page, QStringLiteral("Dupont & Fils"),
                                        QStringLiteral("Que voulez-vous faire de ce projet ?"),
                                        {{QStringLiteral("open"), char16_t(0xE89E),
                                          QStringLiteral("Ouvrir le projet « Société Immobilière & Associés »"), 1},
                                         {QStringLiteral("copy"), char16_t(0xE14D), QStringLiteral("Dupliquer"), 2}}));
                 return s.dialogOrWindow();
             }},
            {"textPromptDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 const Translations& t = s.t();
                 s.keep(askText(page, {.objectName = QStringLiteral("renamePrompt"),
                                       .title = t.tr(QStringLiteral("lineTextTitle")),
                                       .fieldLabel = t.tr(QStringLiteral("description")),
                                       .initialText = QStringLiteral("Façade nord & pignon est, niveau R+1"),
                                       .cancelLabel = t.tr(QStringLiteral("cancel")),
                                       .confirmLabel = t.tr(QStringLiteral("confirm"))}));
                 return s.dialogOrWindow();
             }},
            {"templatePickerDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 // The templates exist only in this list and the callback answers false at once,
                 // so the picker is shown without anything being written to the project_templates
                 // table.
                 const QList<ProjectTemplate> templates{
                     {QStringLiteral("t1"), QStringLiteral("Rénovation salle de bains & cuisine"), 24},
                     {QStringLiteral("t2"), QStringLiteral("Gros œuvre maison individuelle"), 112}};
                 s.keep(showTemplatePicker(page, s.t(), templates,
                                           [](QWidget*, ProjectTemplate) -> QCoro::Task<bool> { co_return false; }));
                 return s.dialogOrWindow();
             }},
            {"approvedQuantityDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 VariantItem item;
                 // The longest of the sample descriptions, together with two different quantities:
                 // the approved 160 is 14.75 above the baseline of 145.25.
                 item.description = QString::fromUtf8(kDescriptions[0]);
                 item.baselineQuantity = 145.25;
                 item.approvedQuantity = 160;
                 item.unitPrice = 1234.5;
                 s.keep(showApprovedQuantityDialog(page, s.t(), item));
                 return s.dialogOrWindow();
             }},
            {"lineDeletionDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 s.keep(confirmLineDeletion(page, s.t()));
                 return s.dialogOrWindow();
             }},
            {"signatureDialog",
             [](TestLayout& s) {
                 QWidget* page = s.anchor();
                 SignatureTexts texts;
                 texts.title = QStringLiteral("Signature du client");
                 s.keep(showSignatureDialog(page, texts));
                 return s.dialogOrWindow();
             }},
        };
    }

    // Opens the screen at the size and theme, saves its picture when asked
    // to, and fails on every fault the layout check finds.
    void checkScreen(const Screen& s, int width, int height, bool dark, const QString& shotName)
    {
        // Theme and size are set before the screen is opened, because some screens choose their
        // form from the width they find, as the tapped row does between panel and sheet.
        applyAppTheme(dark);
        m_window->resize(width, height);
        settle();
        QWidget* root = s.open(*this);
        // QVERIFY2 leaves only this function, not the test that called it. A caller with more to
        // do has to ask QTest::currentTestFailed() first, as screenHoldsInEveryLanguage does.
        QVERIFY2(root, "the screen did not open");
        settle();
        // Button texts are judged from 1280 px up; on narrower windows they may be shortened,
        // while all the other rules still apply.
        const QStringList faults =
            test::layoutFaults(root, {.buttonTexts = width >= 1280}) + previewTotalsFaults(root);
        // Pictures are taken before the faults are verified, so a failing case leaves its picture
        // too. With the variable unset or empty nothing is written.
        if (const QByteArray shots = qgetenv("QD_LAYOUT_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(shots));
            const QString stem = QStringLiteral("%1/%2_%3x%4_%5")
                                     .arg(QString::fromLocal8Bit(shots), shotName)
                                     .arg(width)
                                     .arg(height)
                                     .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            // The whole window is saved even when only a part of it is judged, as for the price
            // list panel, so the picture shows the part in its place.
            m_window->grab().save(stem + QStringLiteral(".png"));
            // And the whole content of each scroll area that hides some of it.
            int n = 0;
            for (QScrollArea* area : root->findChildren<QScrollArea*>()) {
                // Areas whose content exceeds the view by 8 px or less get no picture of their
                // own: 708 px of content in a 700 px viewport is skipped, 709 px is saved.
                if (!area->isVisible() || !area->widget()
                    || area->widget()->height() <= area->viewport()->height() + 8)
                    continue;
                area->widget()->grab().save(stem + QStringLiteral("_scroll%1.png").arg(n++));
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n  ") + faults.join(QStringLiteral("\n  "))));
    }

    void closeDialogs()
    {
        // Finishing with an empty QVariant answers the dialog without a choice, so the flow
        // waiting on it can run to its end.
        for (ui::OverlayDialog* d : m_window->findChildren<ui::OverlayDialog*>())
            if (!d->isFinished())
                d->finish(QVariant());
        settle();
        // Dropped only after the events above have run, so that the flows resume while their tasks
        // are still held. The second settle clears away what the ended flows released.
        m_flows.clear();
        settle();
    }

    // A second project whose total takes 14 digits, so that the project
    // lists show the widest figures people have.
    void addLongTotalProject()
    {
        auto drafts = userScoped<ConfigDraftService>(c());
        QVERIFY(drafts);
        // Dated one hour before the clock's present time, which the tour project gets, so that the
        // tour project stays the more recent of the two.
        ConfigDraft big = newConfigDraft(kLongTotalProject, drafts->userId(), CurrencyType::eur,
                                         c().get<Clock>().now().addSecs(-3600));
        big.clientType = ClientType::legal;
        big.companyName = QStringLiteral("Consorzio Autostrade & Infrastrutture del Mezzogiorno");
        big.country = QStringLiteral("Italia");
        big.city = QStringLiteral("Reggio Calabria");
        QVERIFY(drafts->saveDraft(big));
        ComputationRow row = tourRow(0, false);
        row.id = QStringLiteral("long-total-row");
        row.projectId = kLongTotalProject;
        // With the measure lines gone and a manual quantity of 1, the row's total is its unit
        // price, so the project's total is exactly kLongTotal. The sum read back below confirms it
        // before any screen relies on it.
        row.measureLines.clear();
        row.manualQuantity = 1;
        row.unitPrice = kLongTotal;
        // Inserted through the repository, because the rows notifier works on the open project and
        // this one is never opened.
        c().get<ComputationRowsRepository>().insert(row);
        QCOMPARE(drafts->draftsRepository().sumLiveRowTotals(kLongTotalProject), kLongTotal);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // With a factor of zero animations take no time, so a page or sheet is measured in its
        // final place and not halfway through its transition.
        ui::setAnimationSpeedFactor(0.0);
        m_c = test::composedContainer(m_dir.path());
        // composedContainer only names this folder as the user's Documents; it does not create it.
        QDir().mkpath(m_dir.filePath("Documents"));
        // French is the language every test starts from, and the tests that switch to another one
        // set it back.
        c().get<LanguageNotifier>().setLanguage(LanguageType::fr);

        // The project, as the data form leaves it, with its rows measured.
        auto drafts = userScoped<ConfigDraftService>(c());
        QVERIFY(drafts);
        m_draft = newConfigDraft(kProject, drafts->userId(), CurrencyType::eur, c().get<Clock>().now());
        m_draft.lastStep = QStringLiteral("metrics");
        m_draft.clientType = ClientType::legal;
        m_draft.clientName = QStringLiteral("Dupont & Fils");
        m_draft.companyName = QStringLiteral("Société Immobilière du Vieux-Port & Associés");
        m_draft.country = QStringLiteral("France");
        m_draft.city = QStringLiteral("Aix-en-Provence");
        m_draft.projectRef = QStringLiteral("2025-031 Réhabilitation");
        m_draft.technicianName = QStringLiteral("Marie-Hélène");
        m_draft.technicianTitle = QStringLiteral("Économiste de la construction");
        m_draft.hourlyRate = 45;
        QVERIFY(drafts->saveDraft(m_draft));
        auto& repository = c().get<ComputationRowsRepository>();
        // The rows are written before the project is opened, so the notifier gets them all in its
        // first load; inserted behind an open project they would not pass through it.
        for (int i = 0; i < 60; ++i)
            repository.insert(tourRow(i, false));
        for (int i = 0; i < 8; ++i) {
            ComputationRow executed = tourRow(i, true);
            // tourRow would number these 1 to 8, the numbers the first estimate rows already have.
            // Counting from 61 places them after the 60 estimate rows.
            executed.orderNumber = 61 + i;
            repository.insert(executed);
        }
        // Saving the configuration is what opens the project: the rows notifier follows its id and
        // starts to load.
        c().get<ProjectConfigNotifier>().save(ProjectConfig::fromDraft(m_draft));
        QTRY_VERIFY_WITH_TIMEOUT(!c().get<ComputationRowsNotifier>().state().loading, 5000);
        // 60 estimate rows and 8 executed ones. The count is awaited as well, since "not loading"
        // is also true before a load has begun.
        QTRY_COMPARE_WITH_TIMEOUT(c().get<ComputationRowsNotifier>().state().rows.size(), 68, 5000);
        addLongTotalProject();

        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        // Without margins the page is exactly as large as the window, so the sizes in kSizes are
        // the sizes the pages get.
        layout->setContentsMargins(0, 0, 0, 0);
        m_nav = new ui::Navigator(m_window.get());
        layout->addWidget(m_nav);
        m_window->resize(1280, 720);
        m_window->show();
        // Visibility and geometry mean something only in a window that is really shown:
        // isVisible() is false for every child of a hidden one.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase()
    {
        closeDialogs();
        // The window goes before the container, because its pages still use the container's
        // objects while they are destroyed.
        m_window.reset();
        m_c.reset();
    }

    // QTest calls this after every data row, also after one that failed and returned early, so no
    // dialog is left standing over the next case.
    void cleanup() { closeDialogs(); }

    void screenHoldsAtEverySize_data()
    {
        // The table carries the screen's index and not the Screen itself, whose opener is a
        // function and no type registered for test data.
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("dark");
        const QList<Screen> all = screens();
        // Every screen gets four sizes in two themes, so one more entry in screens() adds eight
        // cases.
        for (int i = 0; i < all.size(); ++i)
            for (const Size& size : kSizes)
                for (bool dark : {false, true})
                    QTest::addRow("%s %s %s", all[i].name, size.name, dark ? "dark" : "light")
                        << i << size.width << size.height << dark;
    }

    void screenHoldsAtEverySize()
    {
        QFETCH(int, screen);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, dark);
        const Screen s = screens().at(screen);
        checkScreen(s, width, height, dark, QString::fromLatin1(s.name));
    }

    // The label rules on a small page: a figure label given less height
    // than its text, or cut by a scroll area's foot under its base line
    // (it reads whole, its comma's tail gone), is a fault; one shown whole,
    // or cut so far that it plainly is, is not.
    void labelRulesCatchCutFigures_data()
    {
        // In both number columns 0 means "whole" and a negative value is the pixels taken away: -5
        // makes the label 5 px shorter than its text, and -2 hides the lowest 2 px of the label.
        QTest::addColumn<int>("labelHeight"); // 0: as tall as its text
        QTest::addColumn<int>("shownFromTop"); // of the label, by the scroll area; 0: all of it
        QTest::addColumn<bool>("fault");
        QTest::newRow("whole") << 0 << 0 << false;
        QTest::newRow("fixed shorter than its text") << -5 << 0 << true;
        QTest::newRow("foot cut under the base line") << 0 << -2 << true;
        QTest::newRow("cut through the digits") << 0 << -10 << false;
    }
    void labelRulesCatchCutFigures()
    {
        QFETCH(int, labelHeight);
        QFETCH(int, shownFromTop);
        QFETCH(bool, fault);
        QWidget page;
        auto* area = new QScrollArea(&page);
        area->setFrameShape(QFrame::NoFrame);
        // The horizontal bar is switched off so that it takes nothing from the viewport's height;
        // the vertical one is always there, so it cannot come and go between the cases. The height
        // is confirmed below.
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget;
        auto* label = new QLabel(QStringLiteral("1.050,00 EUR"), content);
        QFont f = label->font();
        f.setPixelSize(20);
        label->setFont(f);
        const QSize text = label->sizeHint();
        // A fixed size: the squeezed-field rule takes it as what it needs.
        label->setFixedSize(text.width(), text.height() + std::min(labelHeight, 0));
        // The label begins 40 px down in a content 400 px tall, so the area's lower edge can cut
        // it without the content being scrolled.
        label->move(0, 40);
        content->resize(200, 400);
        area->setWidget(content);
        // For a text 24 px tall, -2 gives 40 + 24 - 2 = 62 px of view, which shows the label's
        // upper 22 px, and -10 gives 54 px, which shows 14. With 0 the area is as tall as the
        // content.
        const int shown = shownFromTop == 0 ? 400 : 40 + text.height() + shownFromTop;
        area->setGeometry(0, 0, 300, shown);
        page.resize(300, 400);
        page.show();
        settle();
        QCOMPARE(area->viewport()->height(), shown);
        const QStringList faults = test::layoutFaults(&page);
        // Passes when a fault is found exactly where one is expected. The message lists the faults
        // found, so it is empty when an expected one did not appear.
        QVERIFY2(faults.isEmpty() != fault, qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The project lists with a total of 14 digits, and the workspace whose
    // English actions carry an "&", in the other two languages (French is
    // the table above).
    void screenHoldsInEveryLanguage_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("dark");
        const QList<Screen> all = screens();
        for (int i = 0; i < all.size(); ++i) {
            const QByteArray name(all[i].name);
            // Compared as QByteArray, that is by content; the bare char pointers would be compared
            // by address. The names must match those in screens(), since a renamed screen would
            // silently drop out of this table.
            if (name != "home" && name != "dashboard" && name != "workspace")
                continue;
            // Two languages, four sizes and two themes make 16 cases for each of the three
            // screens, 48 in all.
            for (LanguageType language : {LanguageType::en, LanguageType::it})
                for (const Size& size : kSizes)
                    for (bool dark : {false, true})
                        QTest::addRow("%s %s %s %s", all[i].name, qPrintable(languageCode(language)), size.name,
                                      dark ? "dark" : "light")
                            << i << int(language) << size.width << size.height << dark;
        }
    }

    void screenHoldsInEveryLanguage()
    {
        QFETCH(int, screen);
        QFETCH(int, language);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, dark);
        // Sets French again however the test ends, also when a failed check returns early.
        const auto restore = qScopeGuard([this] { c().get<LanguageNotifier>().setLanguage(LanguageType::fr); });
        c().get<LanguageNotifier>().setLanguage(LanguageType(language));
        const Screen s = screens().at(screen);
        checkScreen(s, width, height, dark,
                    QStringLiteral("%1_%2").arg(QString::fromLatin1(s.name), languageCode(LanguageType(language))));
        // A failure inside checkScreen returns to this point; without the test the search for the
        // total would go on with a screen that may not have opened.
        if (QTest::currentTestFailed())
            return;
        // The long total is on the lists, whole.
        if (QByteArray(s.name) != "workspace") {
            const QString total = formatMoney(kLongTotal, CurrencyType::eur);
            QList<QLabel*> shown;
            // Either the text or the accessible name may carry the full amount: the home screen's
            // card states its total in the accessible name. Hidden labels do not count.
            for (QLabel* label : m_window->findChildren<QLabel*>())
                if (label->isVisible() && (label->text() == total || label->accessibleName() == total))
                    shown << label;
            QVERIFY2(!shown.isEmpty(), qPrintable(total));
        }
    }

    // ---- the row card ---------------------------------------------------------

private:
    // For tests that arrange their own window and do not go through checkScreen. It saves the
    // window under the given name, and only when QD_LAYOUT_SHOTS names a folder.
    void shoot(const QString& name)
    {
        if (const QByteArray shots = qgetenv("QD_LAYOUT_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(shots));
            m_window->grab().save(QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(shots), name));
        }
    }

    // Gives four rows, French and Italian in light and dark. The column names are the ones the
    // tests fetch, so the two have to be renamed together.
    static void addLookRows()
    {
        QTest::addColumn<bool>("italian");
        QTest::addColumn<bool>("dark");
        for (const bool italian : {false, true})
            for (const bool dark : {false, true})
                QTest::addRow("%s %s", italian ? "it" : "fr", dark ? "dark" : "light") << italian << dark;
    }

    // Called before the workspace is opened, so that its widgets are built in the language and
    // theme under test.
    void applyLook(bool italian, bool dark)
    {
        c().get<LanguageNotifier>().setLanguage(italian ? LanguageType::it : LanguageType::fr);
        applyAppTheme(dark);
        settle();
    }

    static QString lookName(bool italian, bool dark)
    {
        return QStringLiteral("%1_%2").arg(italian ? "it" : "fr", dark ? "dark" : "light");
    }

    // The tests call this ahead of their closing QVERIFY2, because a failed one returns at once
    // and would leave the next test with Italian or the dark theme.
    void restoreLook()
    {
        c().get<LanguageNotifier>().setLanguage(LanguageType::fr);
        applyAppTheme(false);
        settle();
    }

private Q_SLOTS:
    // A row weighed (density column) with three measure lines, in the side
    // editor of the default window.
    void sideEditorHoldsWeighedLines_data() { addLookRows(); }
    void sideEditorHoldsWeighedLines()
    {
        QFETCH(bool, italian);
        QFETCH(bool, dark);
        applyLook(italian, dark);
        m_window->resize(1280, 720);
        settle();
        QWidget* page = openWorkspace();
        auto* grid = page ? page->findChild<ComputationGrid*>() : nullptr;
        QVERIFY(grid);
        auto& rows = c().get<ComputationRowsNotifier>();
        const ComputationRow before = grid->model().listedRow(1);
        // The untouched copy in before is kept to put the row back afterwards; the rows are shared
        // with every later test.
        ComputationRow weighed = before;
        weighed.calcMode = CalcMode::weight;
        weighed.calcDensity = 7850;
        weighed.rowUnitType = UnitType::kg;
        weighed.unitPrice = 3.15;
        for (MeasureLine& line : weighed.measureLines) {
            line.calcMode = CalcMode::weight;
            // 12.45 x 0.25 x 0.35 x 7850 is about 8,551.59, and the counts 1, 2 and 3 bring it to
            // about 8,551.59, 17,103.19 and 25,654.78: long quantities for a table that also has
            // to hold the density column.
            line.density = 7850;
            line.length = 12.45;
            line.width = 0.25;
            line.height = 0.35;
        }
        rows.updateRow(weighed);
        settle();
        grid->onRowTap(1);
        settle();
        RowEditor* editor = grid->sideEditor();
        QVERIFY(editor);
        // Makes sure that the tap opened the row changed above; otherwise the table would be
        // judged without its weights.
        QCOMPARE(editor->rowId(), before.id);
        QVERIFY(editor->findChild<QTableView*>(QStringLiteral("measureTable"))->isVisible());
        shoot(QStringLiteral("sideEditorWeighed_") + lookName(italian, dark));
        // Faults are collected first, then the row and the look are restored, and only then is the
        // list verified, so a failing case leaves the project as it found it.
        const QStringList faults = test::layoutFaults(m_window.get()) + measureTableFaults(editor)
                                   + cutFigureFaults(m_window.get());
        rows.updateRow(before);
        settle();
        restoreLook();
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n  ") + faults.join(QStringLiteral("\n  "))));
    }

    // A row opened in the sheet at 800 x 900, then the window shrunk to 500:
    // the sheet re-lays out to the new width, and Esc closes it.
    void sheetFollowsAShrunkWindow_data() { addLookRows(); }
    void sheetFollowsAShrunkWindow()
    {
        QFETCH(bool, italian);
        QFETCH(bool, dark);
        applyLook(italian, dark);
        m_window->resize(800, 900);
        settle();
        QWidget* page = openWorkspace();
        auto* grid = page ? page->findChild<ComputationGrid*>() : nullptr;
        QVERIFY(grid);
        grid->onRowTap(2);
        settle();
        QVERIFY(grid->sheetEditor());
        // Shrunk with the sheet already open, which is the point of the test: the sheet laid out
        // for 800 px has to follow to 500 px, not merely open well at that width.
        m_window->resize(500, 900);
        settle();
        auto* sheet = m_window->findChild<QWidget*>(QStringLiteral("gridRowSheet"));
        QVERIFY(sheet && sheet->isVisible());
        shoot(QStringLiteral("sheetShrunk_") + lookName(italian, dark));
        // The sheet over the page (the page under its scrim is the screens' table's).
        QWidget* scrim = sheet->parentWidget();
        QStringList faults = test::layoutFaults(scrim, {.buttonTexts = false})
                             + measureTableFaults(grid->sheetEditor()) + cutFigureFaults(scrim);
        // The scrim must have followed the shrunk window too, so its geometry has to be exactly
        // (0, 0) with 500 x 900.
        if (scrim->geometry() != QRect(QPoint(0, 0), m_window->size()))
            faults << QStringLiteral("the scrim does not cover the window");
        if (sheet->width() != 500)
            faults << QStringLiteral("the sheet is %1 px wide in a 500 px window").arg(sheet->width());
        // Its controls in reach, the card scrolled to each.
        for (const char* name : {"gridSheetClose", "priceField", "lineTotal", "deleteButton"}) {
            auto* w = sheet->findChild<QWidget*>(QString::fromLatin1(name));
            if (!w || !w->isVisible()) {
                faults << QStringLiteral("%1 not shown").arg(QString::fromLatin1(name));
                // A control that is missing is noted and the loop goes on, so one run reports all
                // the controls out of reach.
                continue;
            }
            // The card is longer than the window may show, so each control is scrolled into view
            // first; what counts is that it can be reached, not that it is visible from the start.
            grid->sheetEditor()->scrollArea()->ensureWidgetVisible(w, 0, 0);
            settle();
            if (!QRect(QPoint(0, 0), m_window->size()).contains(QRect(w->mapTo(m_window.get(), QPoint(0, 0)), w->size())))
                faults << QStringLiteral("%1 lies outside the window").arg(QString::fromLatin1(name));
        }
        // keyClick sends the key to the widget it is given, so it goes where a real key press
        // would: to the widget with the focus, or to the sheet when none has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
        settle();
        if (sheet->isVisible())
            faults << QStringLiteral("Esc left the sheet open");
        restoreLook();
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n  ") + faults.join(QStringLiteral("\n  "))));
    }

    // Ctrl+N with the focus in a module's pane beside the grid: the new row
    // opens in the sheet, as from the grid's own button.
    void newRowBesideAPaneOpensItsEditor()
    {
        m_window->resize(1280, 720);
        settle();
        QWidget* page = openModule(ModuleType::libretto);
        auto* grid = page ? page->findChild<ComputationGrid*>() : nullptr;
        QVERIFY(grid);
        // With the module's pane open the grid has no room for a side editor at 1280 px, which is
        // why the new row is expected in the sheet.
        QVERIFY(!grid->isTwoPane());
        // A control of the pane, not of the grid.
        auto* inPane = page->findChild<QWidget*>(QStringLiteral("moduleClose"));
        QVERIFY(inPane && inPane->isVisible() && !grid->isAncestorOf(inPane));
        // QApplication::focusWidget() is null while no window of the application is active, so
        // setFocus alone would not be enough for the comparison below.
        QApplication::setActiveWindow(m_window.get());
        inPane->setFocus();
        settle();
        QCOMPARE(QApplication::focusWidget(), inPane);
        const qsizetype before = c().get<ComputationRowsNotifier>().state().rows.size();
        QTest::keyClick(inPane, Qt::Key_N, Qt::ControlModifier);
        settle();
        const QList<ComputationRow>& rows = c().get<ComputationRowsNotifier>().state().rows;
        QCOMPARE(rows.size(), before + 1);
        QVERIFY(grid->sheetEditor());
        // The new row is appended, so it is the last in the list, and the sheet must be editing
        // that row and not one opened earlier.
        QCOMPARE(grid->sheetEditor()->rowId(), rows.last().id);
        auto* sheet = m_window->findChild<QWidget*>(QStringLiteral("gridRowSheet"));
        QVERIFY(sheet && sheet->isVisible());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
        settle();
        QVERIFY(!sheet->isVisible());
        // The project as the screens after this one expect it.
        c().get<ComputationRowsNotifier>().undo();
        // One undo has to take back the added row; the comparison below confirms that the count is
        // the one the test started with.
        settle();
        QCOMPARE(c().get<ComputationRowsNotifier>().state().rows.size(), before);
    }

    // An executed row opened from the measurement book: its price and
    // quantity fields show their figures whole, at every width, and so does
    // a line total of 14 digits in the narrow sheet.
    void executedRowEditorShowsWholeFigures_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("italian");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("quantity");
        // The dark column is filled with the same value as the Italian one, so each width is tried
        // in two looks, French light and Italian dark, and not in four.
        for (const int width : {1280, 800, 500})
            for (const bool italian : {false, true})
                QTest::addRow("%d %s %s", width, italian ? "it" : "fr", italian ? "dark" : "light")
                    << width << italian << italian << 12345.67;
        // 265.750.617.205,87 EUR.
        for (const int width : {800, 500})
            QTest::addRow("%d fr light, 14-digit total", width) << width << false << false << 212345678.91;
    }
    void executedRowEditorShowsWholeFigures()
    {
        QFETCH(int, width);
        QFETCH(bool, italian);
        QFETCH(bool, dark);
        QFETCH(double, quantity);
        applyLook(italian, dark);
        // Gives 1280 x 720, 800 x 900 and 500 x 900, the sizes the screens are checked at.
        m_window->resize(width, width == 1280 ? 720 : 900);
        settle();
        QWidget* page = openModule(ModuleType::libretto);
        QVERIFY(page);
        auto* book = m_window->findChild<MeasurementBookPanel*>();
        QVERIFY(book);
        auto& rows = c().get<ComputationRowsNotifier>();
        // A manual quantity of thousands beside a price of thousands.
        ComputationRow executed;
        for (const ComputationRow& r : rows.state().rows)
            if (r.id == QStringLiteral("exec-1"))
                executed = r;
        // Without a match the row would still be a default one; the check stops the test before
        // such a row is written to the project.
        QCOMPARE(executed.id, QStringLiteral("exec-1"));
        const ComputationRow before = executed;
        // As in the long total project, the measure lines are removed so that the manual quantity
        // counts. At a price of 1251.50, a quantity of 12345.67 comes to about 15.45 million, and
        // 212345678.91 to about 265.75 billion, which is 14 digits with the cents.
        executed.measureLines.clear();
        executed.manualQuantity = quantity;
        rows.updateRow(executed);
        settle();
        QVERIFY(book->openExecutedRow(executed.id));
        QWidget* root = dialogOrWindow();
        QVERIFY(root);
        RowEditor* editor = book->openEditor();
        QVERIFY(editor);
        const auto* price = editor->findChild<QLineEdit*>(QStringLiteral("priceField"));
        // Row 1 of tourRow: 1234.50 + 17 = 1251.50, written with a dot for the thousands and a
        // comma for the cents in both languages tried here.
        QCOMPARE(price->text(), QStringLiteral("1.251,50"));
        shoot(QStringLiteral("executedRow_%1_").arg(width) + lookName(italian, dark));
        const QStringList faults = test::layoutFaults(root, {.buttonTexts = width >= 1280}) + test::cutFieldTextFaults(editor)
                                   + cutFigureFaults(root);
        // The editor is closed before the row is put back, so it is not open on a row that changes
        // underneath it.
        closeDialogs();
        rows.updateRow(before);
        settle();
        restoreLook();
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n  ") + faults.join(QStringLiteral("\n  "))));
    }
};

// Creates the QApplication the widgets need and runs the private slots in the order they are
// declared. The moc file is included below because the Q_OBJECT class is defined in this source
// and not in a header.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
