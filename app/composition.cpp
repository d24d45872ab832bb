#include "app/composition.h"

#include "app/pages.h"

#include "core/app_container.h"
#include "core/auth/auth_providers.h"
#include "core/clock.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/known_folders.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins.h"
#include "core/platform/printing.h"
#include "core/platform/process_runner.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "boq/grid.h"
#include "boq/grid_hooks.h"
#include "boq/row_editor.h"
#include "boq/row_template_commands.h"
#include "documents/boq_import_dialog.h"
#include "documents/excel_workbook.h"
#include "documents/project_documents_service.h"
#include "documents/project_file_repository.h"
#include "documents/summary_pdf.h"
#include "followup/followup_wiring.h"
#include "documents/system_print_service.h"
#include "pricing/margin_tax_bar.h"
#include "pricing/project_summary_panel.h"
#include "projects/workspace_state.h"
#include "projects/home_screen.h"
#include "projects/project_pages.h"
#include "pricing/pricing_wiring.h"
#include "store/app_database.h"
#include "store/data_folder.h"
#include "store/drafts/drafts_wiring.h"
#include "store/lists_wiring.h"
#include "store/project/project_wiring.h"
#include "store/rows/rows_wiring.h"

#include <QFuture>
#include <qcoro/qcorofuture.h>

namespace qd {

void composeContainer(AppContainer& container)
{
    container.registerFactory<Clock>([](AppContainer&) { return std::make_unique<SystemClock>(); });
    container.registerFactory<LanguageNotifier>([](AppContainer&) { return std::make_unique<LanguageNotifier>(); });
    container.registerFactory<TranslationsProvider>([](AppContainer& c) {
        return std::make_unique<TranslationsProvider>(c.get<LanguageNotifier>());
    });
    container.registerFactory<platform::ProcessRunner>(
        [](AppContainer&) { return platform::createProcessRunner(); });
    container.registerFactory<KnownFolders>([](AppContainer&) { return createSystemKnownFolders(); });
    container.registerFactory<FileDialogs>(
        [](AppContainer& c) { return fileDialogsFrom(c.get<PluginRegistry>(), createSystemFileDialogs); });
    container.registerFactory<PrintService>(
        [](AppContainer& c) { return printServiceFrom(c.get<PluginRegistry>(), createSystemPrintService); });
    // The runner's native plug-ins; the entry puts the runner's registry in
    // place, so without a runner (tests, tools) every lookup finds nothing.
    container.registerFactory<PluginRegistry>([](AppContainer&) { return std::make_unique<PluginRegistry>(); });
    container.registerFactory<AppDatabase>([](AppContainer& c) {
        return std::make_unique<AppDatabase>(c.get<KnownFolders>(), c.get<Clock>());
    });
    container.registerFactory<PreferencesFile>([](AppContainer& c) {
        KnownFolders* folders = &c.get<KnownFolders>();
        return std::make_unique<PreferencesFile>(
            [folders] { return resolveDataFilePath(*folders, QString::fromLatin1(kPreferencesFileName)); });
    });
    container.registerFactory<DefaultCurrencyNotifier>(
        [](AppContainer& c) { return std::make_unique<DefaultCurrencyNotifier>(c.get<PreferencesFile>()); });
    container.registerFactory<ThemeModeNotifier>(
        [](AppContainer& c) { return std::make_unique<ThemeModeNotifier>(c.get<PreferencesFile>()); });
    container.registerFactory<AutoGroupSectionsNotifier>(
        [](AppContainer& c) { return std::make_unique<AutoGroupSectionsNotifier>(c.get<PreferencesFile>()); });
    container.registerFactory<PanelFoldNotifiers>(
        [](AppContainer& c) { return std::make_unique<PanelFoldNotifiers>(c.get<PreferencesFile>()); });
    // Sign-up sends the interface language the user is working in.
    AppContainer* c = &container;
    registerAuth(container, [c] { return languageCode(c->get<LanguageNotifier>().state()); });

    // The project store first: it owns the open project's id, which the
    // others follow (they only fall back to a bare one when used alone).
    registerProjectStore(container);
    registerRowsStore(container);
    registerListsAndBillingStore(container);
    registerDraftsStore(container);
    registerProjectFileRepository(container);
    registerProjectDocuments(container);
    registerSummaryPdfExport(container);

    // The pages that opening a project leads to.
    registerProjectPages(
        container, [c] { return loginPageBuilder(*c)(); }, [c] { return homePageBuilder(*c)(); });
    registerPricing(container);
    // The measurement book and the billing statements in the module panel.
    registerFollowup(container);
    // The pages the home screen leads to (settings, history, recycle bin,
    // dashboard); their screens take the place of the stand-ins here.
    registerHomePages(container);
    // The workspace section is the computation grid with the totals bar
    // under it, read-only inside a read-only workspace.
    workspaceSectionBuilders(container).grid = [](AppContainer& ctx, QWidget* parent) -> QWidget* {
        return new ComputationGrid(ctx, ReadOnlyScope::of(parent), new MarginTaxBar(ctx), parent);
    };
    // The grid's commands that documents and pricing carry out.
    GridCommandHooks& hooks = gridCommandHooks(container);
    hooks.exportExcelToFolder = [](QWidget* screen, AppContainer& ctx,
                                   ExcelExportRequest request) -> QCoro::Task<QString> {
        // Written on a worker: a big project's workbook takes a while, and
        // its progress shows on a card over the window meanwhile.
        QFuture<QString> written = exportExcelToFolderWithProgress(
            screen, request.config, request.rows, request.translations, request.marginPercent, request.tax2Percent,
            ctx.get<KnownFolders>(), ctx.get<Clock>().now().date());
        co_return co_await written;
    };
    hooks.showBoqImportDialog = [](QWidget* screen, AppContainer& ctx) { return showBoqImportDialog(ctx, screen); };
    hooks.openProjectSummary = [](QWidget* screen, AppContainer& ctx) { openProjectSummary(ctx, screen); };
    hooks.saveTemplate = saveRowTemplate;
    hooks.loadTemplate = loadRowTemplate;
}

void finishInterruptedWork(AppContainer& container)
{
    // Pending signature files are an open killed before its commit, or one
    // another running instance is doing now: settled only when none runs.
    if (markDataFolderInUse(container.get<KnownFolders>()) == DataFolderUse::alone)
        settleInterruptedImports(container);
}

} // namespace qd
