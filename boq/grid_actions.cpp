// The computation grid's controls and commands: keyboard shortcuts, the top
// bar's state, row actions, multi-select, the editor menu's dispatcher and
// its commands, and price-list items pasted or dropped.

#include "boq/grid.h"

#include "boq/grid_hooks.h"
#include "boq/grid_toolbar.h"
#include "boq/row_editor.h"
#include "core/app_container.h"
#include "core/errors.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/save_error.h"
#include "core/ui/snack.h"
#include "projects/project_dialogs.h"
#include "projects/workspace_actions.h"
#include "store/interfaces/pricing_panels.h"
#include "store/pricing/project_pricing_notifier.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QTimer>

namespace qd {

namespace {

// Sets just these three options; the other members of SnackOptions keep their defaults.
ui::SnackOptions snackOptions(int durationMs, std::optional<ui::SnackAction> action = std::nullopt,
                              std::optional<QColor> background = std::nullopt)
{
    ui::SnackOptions options;
    options.durationMs = durationMs;
    options.action = std::move(action);
    options.background = background;
    return options;
}

} // namespace

// ---- shortcuts ----------------------------------------------------------------

GridShortcut gridShortcutFor(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    // On Windows AltGr arrives as Control plus Alt, so refusing Alt also keeps characters typed
    // with AltGr from starting a command.
    if (!(mods & Qt::ControlModifier) || (mods & (Qt::AltModifier | Qt::MetaModifier)))
        return GridShortcut::none;
    const bool shift = mods & Qt::ShiftModifier;
    // Z has to be tested before the general refusal of Shift below, since it is the one key with a
    // shifted meaning: Ctrl+Shift+Z gives redo, while Ctrl+Shift+Y falls through to none.
    if (key == Qt::Key_Z)
        return shift ? GridShortcut::redo : GridShortcut::undo;
    if (shift)
        return GridShortcut::none;
    switch (key) {
    case Qt::Key_Y: return GridShortcut::redo;
    case Qt::Key_F: return GridShortcut::openSearch;
    case Qt::Key_N: return GridShortcut::addRow;
    case Qt::Key_P: return GridShortcut::preview;
    case Qt::Key_E: return GridShortcut::pdf;
    default: return GridShortcut::none;
    }
}

// Decides from the snapshot alone and touches no widget or holder, so the rules can be checked
// without a grid. Preview and search stay active in a read-only grid and in an empty one; pdf is
// allowed in a read-only grid but needs at least one estimate row.
bool isGridShortcutActive(GridShortcut shortcut, const GridShortcutContext& c)
{
    switch (shortcut) {
    // Without the editingText test, Ctrl+Z pressed while typing could roll back a change of the
    // rows instead of the typed text.
    case GridShortcut::undo: return c.canUndo && !c.editingText && !c.readOnly;
    case GridShortcut::redo: return c.canRedo && !c.editingText && !c.readOnly;
    case GridShortcut::openSearch: return true;
    case GridShortcut::addRow: return !c.readOnly;
    case GridShortcut::preview: return true;
    case GridShortcut::pdf: return c.hasEstimateRows;
    case GridShortcut::none: break;
    }
    return false;
}

bool isEditingText(const QWidget* focus)
{
    // Climbs from the focused widget through its parents, because the focus may sit on an inner
    // part of a field, such as the line edit inside a spin box. The first text widget met decides,
    // so a read-only one answers false at once. With no focus at all the loop does not run and the
    // answer is false.
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
        if (const auto* line = qobject_cast<const QLineEdit*>(w))
            return !line->isReadOnly();
        if (const auto* text = qobject_cast<const QTextEdit*>(w))
            return !text->isReadOnly();
        if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
            return !plain->isReadOnly();
        if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
            return !spin->isReadOnly();
        if (const auto* combo = qobject_cast<const QComboBox*>(w))
            return combo->isEditable();
        // The climb ends at the grid: whatever holds the grid has no say in whether one of its own
        // fields is being edited.
        if (qobject_cast<const ComputationGrid*>(w))
            return false;
    }
    return false;
}

bool ComputationGrid::runShortcut(GridShortcut shortcut)
{
    const ComputationRowsState& rows = m_rows.state();
    // Gathered afresh on each call, so no enabled state has to be kept up to date elsewhere. The
    // focus is asked of the whole application, so a text field outside the grid also blocks undo
    // and redo. Only estimate rows count for pdf, not the holder's other rows.
    const GridShortcutContext context{.canUndo = rows.canUndo,
                                      .canRedo = rows.canRedo,
                                      .editingText = isEditingText(QApplication::focusWidget()),
                                      .readOnly = m_readOnly,
                                      .hasEstimateRows = !m_estimate.isEmpty()};
    if (!isGridShortcutActive(shortcut, context))
        return false;
    switch (shortcut) {
    case GridShortcut::undo: m_rows.undo(); break;
    case GridShortcut::redo: m_rows.redo(); break;
    case GridShortcut::openSearch: openSearch(); break;
    case GridShortcut::addRow: addEmptyRow(); break;
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle. A
    // true result therefore means the command was started, not that it has finished.
    case GridShortcut::preview: onMenuAction(QStringLiteral("preview")); break;
    case GridShortcut::pdf: onMenuAction(QStringLiteral("pdf")); break;
    case GridShortcut::none: return false;
    }
    return true;
}

void ComputationGrid::keyPressEvent(QKeyEvent* event)
{
    const GridShortcut shortcut = gridShortcutFor(event->key(), event->modifiers());
    if (shortcut == GridShortcut::none) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Taken here even when inactive: Ctrl+N must not reach the workspace's
    // own handler as well.
    runShortcut(shortcut);
    event->accept();
}

void ComputationGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The grid may be shown again under another top-level window, so the event filter moves along
    // with it. The old window is held by a QPointer that turns null when it is destroyed, which
    // makes the removal a no-op then. Showing the grid again in the same window changes nothing.
    if (m_filteredWindow != window()) {
        if (m_filteredWindow)
            m_filteredWindow->removeEventFilter(this);
        m_filteredWindow = window();
        m_filteredWindow->installEventFilter(this);
    }
    // The shortcuts work from the start.
    if (!isAncestorOf(QApplication::focusWidget()) && isEnabled())
        setFocus(Qt::OtherFocusReason);
}

void ComputationGrid::restoreShortcutFocus(QWidget* now)
{
    // The focus fell back to a widget that holds the grid (a dialog closed,
    // a field let it go): the grid takes it so that its shortcuts work.
    if (!now || now == this || !now->isAncestorOf(this) || !isVisible() || !isEnabled())
        return;
    // When the navigator's top page does not contain the grid, another page covers it, and taking
    // the focus would send that page's keys to hidden rows.
    if (ui::Navigator* navigator = ui::Navigator::of(this)) {
        if (QWidget* top = navigator->topPage(); top && !top->isAncestorOf(this))
            return;
    }
    // Waits one turn of the event loop so that the running focus change can settle, then checks
    // again, since the grid may have been hidden or one of its fields focused by then. With the
    // grid as the timer's context, the call is dropped if the grid is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && isEnabled() && !isAncestorOf(QApplication::focusWidget()))
            setFocus(Qt::OtherFocusReason);
    });
}

// ---- top bar and search -------------------------------------------------------

void ComputationGrid::refreshTopBar()
{
    // Hands the bar one complete snapshot instead of single changes, so whatever alters one of
    // these values has to call this afterwards for the bar to show it.
    const ComputationRowsState& rows = m_rows.state();
    m_topBarWidget->setState({.canUndo = rows.canUndo,
                              .canRedo = rows.canRedo,
                              .estimateRows = int(m_estimate.size()),
                              .autoGroup = m_autoGroup.state(),
                              .searchOpen = m_searchOpen,
                              .multiSelect = m_multiSelect,
                              .selectedCount = int(m_selectedRowIds.size()),
                              .listedCount = int(m_model->listed().rows.size()),
                              .articleDrag = m_dropIndex >= 0,
                              .showZones = m_hasZones});
}

void ComputationGrid::openSearch()
{
    // Sets the flag rather than flipping it, so pressing Ctrl+F with the bar already open just
    // brings the focus back to the field.
    m_searchOpen = true;
    refreshTopBar();
    // The focus is given a turn later, after the bar has had the chance to show the field. The
    // visibility test covers a search that was closed again in between.
    QTimer::singleShot(0, this, [this] {
        if (m_search->isVisible())
            m_search->setFocus(Qt::ShortcutFocusReason);
    });
}

void ComputationGrid::toggleSearchBar()
{
    m_searchOpen = !m_searchOpen;
    if (!m_searchOpen)
        m_search->clear(); // the filter goes with it
    refreshTopBar();
}

// ---- row actions ----------------------------------------------------------------

bool ComputationGrid::ranCleanly(const std::function<void()>& operation)
{
    // Copied before the operation runs, because the holder's state changes underneath. Success is
    // judged by the error left afterwards: with "A" before and "B" after, the result is false and
    // the rows' watch has reported it; with "A" both times, the result is false and the report is
    // made here.
    const std::optional<QString> before = m_rows.state().error;
    operation();
    const std::optional<QString> after = m_rows.state().error;
    if (!after)
        return true;
    // A new error text was reported by the rows' watch; the same text again
    // would not be, so it is reported here.
    if (after == before)
        ui::reportSaveError(QPointer<QWidget>(this), tr(), *after);
    return false;
}

void ComputationGrid::runOrdering(const std::function<void()>& ordering)
{
    // Catches what is thrown during the call itself. An order still being worked out by a worker
    // when the call returns is past this handler.
    try {
        // The grid lets go of the holder's rows when they move (see
        // letGoOfRows), now or once a worker has sorted them.
        ordering();
    } catch (const std::exception& e) {
        publishOrderError(e);
    }
}

void ComputationGrid::runUngroupedOrdering(const std::function<void()>& ordering)
{
    // Rebuilding for grouping off and again for the new order would cost a
    // big project two rebuilds in one click.
    {
        // The hold ends at the closing brace, also when an exception leaves the block. It must be
        // over before the ordering runs, because the rebuild that follows the new order is the one
        // being waited for.
        const QScopedValueRollback<bool> held(m_rebuildHeld, true);
        disableAutoGroup();
    }
    runOrdering(ordering);
    // An ordering that published nothing still owes grouping off its
    // rebuild, unless its order is being worked out: it publishes then.
    if (m_model->autoGroup() != m_autoGroup.state() && !m_rows.ordering())
        rebuild();
}

void ComputationGrid::addEmptyRow()
{
    NewRowFields fields;
    fields.basic.category = CategoryType::newConstruction;
    fields.basic.description = QString();
    fields.basic.unitPrice = 0;
    // The count before the call is the only measure of success used here: the list must have
    // grown, or no row is selected and no editor opens.
    const qsizetype before = m_rows.state().rows.size();
    m_rows.addRow(fields);
    const ComputationRowsState& state = m_rows.state();
    if (state.rows.size() <= before)
        return; // not added: its error is reported
    // Relies on the holder putting the new row at the end of its list. The id is copied, so it
    // stays valid if selecting the row or opening its sheet changes the state.
    const QString id = state.rows.last().id;
    selectRow(id, true);
    // Without the side editor, the new row's editor opens as a tapped
    // row's does: what is typed next goes into its description.
    if (!m_twoPane && estimateNumber(id) > 0)
        openRowSheet(id);
}

void ComputationGrid::deleteRowWithUndo(const ComputationRow& row)
{
    // The row may live in the state the delete replaces.
    const QString id = row.id;
    const QString description = row.description.trimmed();
    // The selection goes to the row that takes the deleted one's place (the
    // one before it when it was the last listed).
    const QString selected = m_selectedRowId;
    // The selection moves before the delete, so that a rebuild caused by the delete already finds
    // the neighbour selected. With A, B, C listed, deleting B selects C and deleting C selects B;
    // with A alone the selection is left as it is.
    if (id == selected) {
        const QList<ComputationRow>& listed = m_model->listed().rows;
        // Two steps lead to the place on screen: the position among the estimate rows, then its
        // place among the listed ones. Either gives -1 when there is none, as for a row hidden by
        // the search, and the selection then stays put.
        const int at = estimatePosition(id);
        const int shown = at < 0 ? -1 : m_listedOfEstimate.value(at, -1);
        if (shown >= 0 && shown + 1 < listed.size())
            m_selectedRowId = listed.at(shown + 1).id;
        else if (shown > 0)
            m_selectedRowId = listed.at(shown - 1).id;
    }
    // On failure the row is still there, so the earlier selection is put back and the panes are
    // laid out for it. The error itself has been reported by then.
    if (!ranCleanly([&] { m_rows.deleteRow(id); })) {
        m_selectedRowId = selected;
        layoutPanes();
        return;
    }
    const QString text = description.isEmpty() ? tr().tr(QStringLiteral("delete"))
                                               : tr().tr(QStringLiteral("delete")) + QStringLiteral(" : ") + description;
    // The undo button holds the rows holder and not the grid, so it still works when the grid is
    // closed while the message is showing.
    ComputationRowsNotifier* rows = &m_rows;
    ui::showSnackMessage(QPointer<QWidget>(this), text,
                         snackOptions(6000, ui::SnackAction{tr().tr(QStringLiteral("undo")), [rows] { rows->undo(); }}));
}

// ---- multi-select ---------------------------------------------------------------

void ComputationGrid::enterMultiSelect()
{
    m_multiSelect = true;
    // Each round of multi-select starts with nothing ticked; leaving it clears the ticks as well,
    // so none carry over to the next one.
    m_selectedRowIds.clear();
    rebuild();
}

void ComputationGrid::exitMultiSelect()
{
    m_multiSelect = false;
    m_selectedRowIds.clear();
    rebuild();
}

void ComputationGrid::toggleSelectAll()
{
    const ListedRows& listed = m_model->listed();
    if (m_selectedRowIds.size() == listed.rows.size()) {
        m_selectedRowIds.clear();
    } else {
        // Adds to the ticks already set: with 5 rows listed and 3 of them ticked, all 5 end up
        // ticked, and a further call then clears them. Rows ticked earlier but hidden by a search
        // since then keep their ticks.
        for (const ComputationRow& r : listed.rows)
            m_selectedRowIds.insert(r.id);
    }
    rebuild();
}

void ComputationGrid::setRowSelected(const QString& rowId, bool selected)
{
    if (selected)
        m_selectedRowIds.insert(rowId);
    else
        m_selectedRowIds.remove(rowId);
    // The rebuild brings the changed tick into the list; ticking a row twice leaves a single entry
    // in the set.
    rebuild();
}

QCoro::Task<> ComputationGrid::confirmBulkDelete()
{
    // The grid can be destroyed while the question is open, so after the wait its members are
    // reached only through this pointer, once it has been checked.
    QPointer<ComputationGrid> self(this);
    QString count = tr().tr(QStringLiteral("nSelected"));
    count.replace(QStringLiteral("{n}"), QString::number(m_selectedRowIds.size()));
    const ConfirmDialogSpec spec{.title = tr().tr(QStringLiteral("deleteSelected")),
                                 .text = count,
                                 .cancelLabel = tr().tr(QStringLiteral("cancel")),
                                 .confirmLabel = tr().tr(QStringLiteral("delete")),
                                 .icon = std::nullopt,
                                 .danger = true};
    const std::optional<bool> answer = co_await ConfirmDialog::ask(this, spec);
    // A dismissed dialog gives no value, which differs from true just as false does, so only a
    // clear yes goes on.
    if (!self || answer != true)
        co_return;
    // Hidden rows that are ticked go too; the holder's order keeps the
    // batch in list order.
    QStringList ids;
    // The ids are gathered in full before anything is deleted, because deleting changes the very
    // list this loop walks. A ticked row that disappeared while the question was open is not found
    // here and drops out of the batch.
    for (const ComputationRow& r : self->m_rows.state().rows) {
        if (self->m_selectedRowIds.contains(r.id))
            ids << r.id;
    }
    self->m_rows.deleteRows(ids);
    self->exitMultiSelect();
}

// Only asks the question; the clearing is done by onClearAll.
QCoro::Task<std::optional<bool>> ComputationGrid::confirmClearAll()
{
    const ConfirmDialogSpec spec{.title = tr().tr(QStringLiteral("clearAll")),
                                 .text = tr().tr(QStringLiteral("clearAllConfirm")),
                                 .cancelLabel = tr().tr(QStringLiteral("cancel")),
                                 .confirmLabel = tr().tr(QStringLiteral("clearAll")),
                                 .icon = std::nullopt,
                                 .danger = true};
    co_return co_await ConfirmDialog::ask(this, spec);
}

// ---- dispatcher -------------------------------------------------------------------

namespace {

void openPriceListDialog(QWidget* context, AppContainer& container)
{
    // The panels are fetched only after the container has said it can provide them; otherwise the
    // user gets a message instead of the dialog.
    if (!container.canProvide<PricingPanels>()) {
        reportNotAvailable(context, container, QStringLiteral("Price list"));
        return;
    }
    // Without a close callback the browser is a dialog card that closes itself.
    QWidget* browser = container.get<PricingPanels>().createPriceListBrowser({}, nullptr);
    ui::showOverlayDialog(context, browser);
}

} // namespace

// The key is taken by value because a coroutine outlives the caller's expression: a reference to a
// temporary string would dangle after the first wait.
QCoro::Task<> ComputationGrid::onMenuAction(QString key)
{
    AppContainer& c = m_container;
    GridCommandHooks& hooks = gridCommandHooks(c);
    if (key == QLatin1String("preview")) {
        openWorkspaceExportPreview(this, c);
    } else if (key == QLatin1String("summary")) {
        hooks.openProjectSummary(this, c);
    } else if (key == QLatin1String("pdf")) {
        co_await exportWorkspaceBillPdf(this, c);
    } else if (key == QLatin1String("excel")) {
        co_await exportExcel();
    } else if (key == QLatin1String("import_csv")) {
        co_await importRows();
    } else if (key == QLatin1String("save_template")) {
        // The hook is copied into the coroutine before it is awaited, so the callable and anything
        // it captured stay alive until it finishes, even if the hook is replaced meanwhile.
        const auto save = hooks.saveTemplate;
        co_await save(this, c);
    } else if (key == QLatin1String("load_template")) {
        const auto load = hooks.loadTemplate;
        co_await load(this, c);
    } else if (key == QLatin1String("price_list")) {
        openPriceListDialog(this, c);
    } else if (key == QLatin1String("paste_elenco")) {
        pasteFromClipboard();
    } else if (key == QLatin1String("search")) {
        toggleSearchBar();
    } else if (key == QLatin1String("sort_section")) {
        // The sorts by section, zone and category leave the grouping setting to the holder.
        runOrdering([this] { m_rows.autoGroupBySection(true); });
    } else if (key == QLatin1String("sort_zone")) {
        runOrdering([this] { m_rows.sortByZone(); });
    } else if (key == QLatin1String("sort_category")) {
        runOrdering([this] { m_rows.sortByCategory(); });
    } else if (key == QLatin1String("sort_name")) {
        // An order by description or by total runs across sections, so grouping is switched off
        // first, with a single rebuild for both changes.
        runUngroupedOrdering([this] { m_rows.sortByDescription(); });
    } else if (key == QLatin1String("sort_total")) {
        runUngroupedOrdering([this] { m_rows.sortByTotal(); });
    } else if (key == QLatin1String("bulk")) {
        enterMultiSelect();
    } else if (key == QLatin1String("autogroup")) {
        m_autoGroup.toggleAutoGroupSections();
    } else if (key == QLatin1String("clear")) {
        // Not awaited, unlike the exports and the import: this dispatcher's task ends while the
        // question may still be open.
        onClearAll();
    } else if (key == QLatin1String("modules")) {
        openMeasurementBook(this, c);
    }
}

QCoro::Task<> ComputationGrid::exportExcel()
{
    QPointer<ComputationGrid> self(this);
    AppContainer& c = m_container;
    // The request owns copies of the configuration, rows and texts as they are now, so edits made
    // while the file is being written do not reach it. Without a project configuration a default
    // one is used.
    ExcelExportRequest request{.config = m_projectConfig ? m_projectConfig->state().config : ProjectConfig{},
                               .rows = gridEstimateRows(m_rows.state().rows),
                               .translations = tr()};
    if (request.rows.isEmpty()) {
        ui::showSnackMessage(QPointer<QWidget>(this), tr().tr(QStringLiteral("noDataToExport")));
        co_return;
    }
    // Both percentages are optional: where the container has no such notifier, the request keeps
    // its own default.
    if (c.canProvide<MarginPercentNotifier>())
        request.marginPercent = c.get<MarginPercentNotifier>().state();
    if (c.canProvide<SecondTaxPercentNotifier>())
        request.tax2Percent = c.get<SecondTaxPercentNotifier>().state();
    // Copied before the wait, because tr() reads through the grid, which may be gone when the
    // messages are put together.
    const Translations texts = tr();
    GridCommandHooks& hooks = gridCommandHooks(c);
    const auto write = hooks.exportExcelToFolder;
    const auto open = hooks.openFileWithShell;
    const QString failedKey = QStringLiteral("excelExportFailed");
    try {
        const QString path = co_await write(this, c, std::move(request));
        // An empty path means there is no file to announce. A grid closed during the export leaves
        // no place for the message, so the coroutine ends quietly.
        if (path.isEmpty() || !self)
            co_return;
        // Keeps what follows the last slash: in "/out/bill.xlsx" that slash is at index 4, so the
        // name starts at 5 and reads "bill.xlsx". Without a slash, -1 + 1 gives 0 and the whole
        // path is shown.
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        // The button captures the container, the path and its own copy of the opener, never the
        // grid, since it may be pressed after the grid has closed.
        AppContainer* container = &c;
        ui::showSnackMessage(QPointer<QWidget>(self.data()), texts.tr(QStringLiteral("excelGenerated")) + QStringLiteral(": ") + name,
                             snackOptions(5000, ui::SnackAction{texts.tr(QStringLiteral("openFolder")),
                                                           [open, container, path] { open(*container, path); }}));
    } catch (const std::exception& e) {
        if (self) {
            QString text = texts.tr(failedKey);
            text.replace(QStringLiteral("{error}"), errorText(e));
            // A duration has to be passed to reach the colour argument, so the default one is read
            // from a fresh SnackOptions.
            ui::showSnackMessage(QPointer<QWidget>(self.data()), text, snackOptions(ui::SnackOptions{}.durationMs, std::nullopt, QColor::fromRgb(ui::kErrorRed)));
        }
    }
}

QCoro::Task<> ComputationGrid::importRows()
{
    QPointer<ComputationGrid> self(this);
    AppContainer& c = m_container;
    const Translations texts = tr();
    const auto show = gridCommandHooks(c).showBoqImportDialog;
    // The dialog answers with the number of rows it brought in. No value or a count of zero ends
    // without a message; 12 gives the "importComplete" text followed by ": 12" and the word for
    // rows.
    const std::optional<int> imported = co_await show(this, c);
    if (!imported || *imported <= 0 || !self)
        co_return;
    ui::showSnackMessage(QPointer<QWidget>(self.data()),
                         texts.tr(QStringLiteral("importComplete")) + QStringLiteral(": ") + QString::number(*imported)
                             + QLatin1Char(' ') + texts.tr(QStringLiteral("rows")),
                         snackOptions(4000));
}

QCoro::Task<> ComputationGrid::onClearAll()
{
    // Taken before the wait, because reading m_rows afterwards would go through a grid that may no
    // longer exist.
    ComputationRowsNotifier* rows = &m_rows;
    const std::optional<bool> answer = co_await confirmClearAll();
    if (answer == true)
        rows->clearAll(); // also when the grid has gone meanwhile
}

// ---- price-list items ---------------------------------------------------------------

void ComputationGrid::pasteFromClipboard()
{
    const QString invalid = tr().tr(QStringLiteral("invalidClipboard"));
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // Having no clipboard is treated as having empty text on it, so both take the same path
    // through the parser.
    const std::optional<QJsonObject> payload = priceItemFromClipboardText(clipboard ? clipboard->text() : QString());
    if (!payload) {
        ui::showSnackMessage(QPointer<QWidget>(this), invalid);
        return;
    }
    try {
        // There are two ways to fail: a failed write is reported by ranCleanly and merely skips
        // the confirmation, while an exception raised by the payload ends in the invalid-clipboard
        // message. The confirmation appears only once the row has been added.
        if (ranCleanly([&] { addRowFromPriceListPayload(m_rows, *payload); }))
            ui::showSnackMessage(QPointer<QWidget>(this), pasteConfirmation(*payload), snackOptions(1000));
    } catch (const std::exception&) {
        ui::showSnackMessage(QPointer<QWidget>(this), invalid);
    }
}

void ComputationGrid::onFilesDropped(const QStringList& paths)
{
    // Files can reach this method without passing through a control that is disabled in read-only
    // mode, so the mode is checked before the drop handler can add rows.
    if (m_readOnly)
        return;
    m_fileDrop->onFilesDropped(paths);
}

void ComputationGrid::setDropDebugSink(std::function<void(const QString&)> sink)
{
    // An empty function is accepted and puts the debug lines back to their default output.
    m_dropDebug = std::move(sink);
}

} // namespace qd
