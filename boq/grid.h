#pragma once

// The computation grid: the workspace section in which the open project's
// estimate rows are listed under section headers and work-type sub-headers
// with subtotals, searched, collapsed, reordered by dragging their number,
// and edited in the row card (beside the list from 1160 wide, else in a
// bottom sheet). One list view over one model with a painted delegate: no
// widget per row, so long projects scroll smoothly.
//
// This header holds the screen's controller and its keyboard shortcuts; the
// model, the delegate and the view have headers of their own, included here
// for the grid's users.

#include "boq/grid_delegate.h"
#include "boq/grid_logic.h"
#include "boq/grid_model.h"
#include "boq/grid_view.h"
#include "boq/price_item_payload.h"
#include "boq/row_editor.h"
#include "core/enums.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QStackedLayout;
class QToolButton;

namespace qd {

class AppContainer;
class AutoGroupSectionsNotifier;
class ComputationRowsNotifier;
class PanelFoldNotifiers;
class ProjectConfigNotifier;
class ProjectCurrencyProvider;
class RowSheet;
class GridTopBar;
class Translations;
class TranslationsProvider;

// The grid's keyboard shortcuts.
enum class GridShortcut { none, undo, redo, openSearch, addRow, preview, pdf };
// Control is needed, Alt and Meta must not be held, Shift only for Ctrl+Shift+Z.
GridShortcut gridShortcutFor(int key, Qt::KeyboardModifiers modifiers);
struct GridShortcutContext {
    bool canUndo = false;
    bool canRedo = false;
    bool editingText = false; // a text field has the focus
    bool readOnly = false;
    bool hasEstimateRows = false;
};
bool isGridShortcutActive(GridShortcut shortcut, const GridShortcutContext& context);
// Whether the focus is in an editable text (which keeps Ctrl+Z / Ctrl+Y).
bool isEditingText(const QWidget* focus);

// The screen's controller: builds the panes, keeps the screen-local state,
// answers the view's gestures and runs the commands on the rows holder.
class ComputationGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRegroupDelayMs = 50;
    static constexpr int kDropRegroupDelayMs = 150;
    static constexpr int kScrollDelayMs = 200;

    // totalsBar: the totals bar placed below the rows (the grid takes it
    // over); may be null.
    ComputationGrid(AppContainer& container, bool readOnly, QWidget* totalsBar, QWidget* parent = nullptr);
    ~ComputationGrid() override;

    // Screen-local state.
    const QString& selectedRowId() const { return m_selectedRowId; }
    void selectRow(const QString& rowId, bool focusDescription = false);
    QString searchText() const;
    void setSearchText(const QString& text);
    std::optional<QString> zoneFilter() const { return m_zoneFilter; }
    void setZoneFilter(const std::optional<QString>& zone);
    void toggleSection(const QString& sectionKey);
    const QSet<QString>& collapsedSections() const { return m_collapsed; }
    bool isTwoPane() const { return m_twoPane; }
    int sideWidth() const;
    bool readOnly() const { return m_readOnly; }

    ComputationGridModel& model() { return *m_model; }
    ComputationGridView& view() { return *m_view; }
    RowEditor* sideEditor() const { return m_sideEditor; }
    RowEditor* sheetEditor() const { return m_sheetEditor; }
    int dropIndex() const { return m_dropIndex; }

    // Gestures, also reached by the view.
    void onRowTap(int listed);
    void onReorder(int from, int to);
    // Index among the listed rows for a point of the list's viewport, and
    // the indicator's y there.
    int dropIndexAt(QPoint viewportPos, int* indicatorY = nullptr) const;
    void onArticleHover(QPoint viewportPos);
    void onArticleLeave();
    void onArticleDropped(const CatalogItem& item);
    // The article dropped on the empty state: appended.
    void onArticleDroppedOnEmpty(const CatalogItem& item);
    // Turns auto-group off with a message when it is on (the sorts by
    // total and description call it first).
    void disableAutoGroup();
    void regroupQuietly();
    void scrollToEnd();
    // Duplicates a row and keeps it right after its source in the current order.
    void duplicateRow(const ComputationRow& source);

    // Top bar, row actions and multi-select.
    GridTopBar& topBar() const { return *m_topBarWidget; }
    bool searchOpen() const { return m_searchOpen; }
    void openSearch();
    void toggleSearchBar();
    // Also reached by the workspace's Ctrl+N, by name (it lies below this
    // layer): a new row opens its editor wherever it was asked for.
    Q_INVOKABLE void addEmptyRow();
    void deleteRowWithUndo(const ComputationRow& row);
    bool multiSelect() const { return m_multiSelect; }
    const QSet<QString>& selectedRowIds() const { return m_selectedRowIds; }
    void enterMultiSelect();
    void exitMultiSelect();
    void toggleSelectAll();
    void setRowSelected(const QString& rowId, bool selected);
    QCoro::Task<> confirmBulkDelete();
    // The clear-all question: true, false, or none when dismissed.
    QCoro::Task<std::optional<bool>> confirmClearAll();
    // Runs a keyboard shortcut when its rules allow it; false when inactive.
    bool runShortcut(GridShortcut shortcut);

    // The editor menu's dispatcher: the 19 action keys, exact case; any
    // other key does nothing.
    QCoro::Task<> onMenuAction(QString key);
    QCoro::Task<> exportExcel();
    QCoro::Task<> importRows();
    QCoro::Task<> onClearAll();
    // Price-list items from the clipboard, and dropped ".json" files.
    void pasteFromClipboard();
    void onFilesDropped(const QStringList& paths);
    // Where the drop handler's debug lines go (qDebug when not set).
    void setDropDebugSink(std::function<void(const QString&)> sink);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The screen's parts, built once by the constructor.
    QWidget* buildTopBar();
    QWidget* buildRowArea();
    QWidget* buildListColumn();
    QWidget* buildColumnHeader();
    QWidget* buildEmptyState(QWidget* parent);
    QWidget* buildSidePanel();
    // Drags over the rows (files) and over the empty state (articles);
    // true when the event was taken.
    bool rowAreaDragEvent(QEvent* event);
    bool emptyStateDragEvent(QEvent* event);
    void rebuild();
    // The first build's lines, worked out on a worker while the widgets are
    // built; taken by the first rebuild when its rows and filter are the
    // ones it was started with (else it is dropped and the lines built
    // here).
    class FirstBuild;
    void startFirstBuild();
    std::shared_ptr<FirstBuild> takeFirstBuild();
    void layoutPanes();
    // The columns of the header and the tiles, for the list's width.
    void fitColumns();
    void refreshSidePanel();
    void refreshTexts();
    void onRowsChanged();
    void onRowCountChanged(int count);
    void onRowChanged(const ComputationRow& before, const ComputationRow& edited);
    void refreshTopBar();
    void restoreShortcutFocus(QWidget* now);
    // Runs a rows-holder operation; false when it failed (its error is
    // reported here when the grid would not report it as a new one).
    bool ranCleanly(const std::function<void()>& operation);
    // Runs a sort or regroup of the holder; a failed write becomes the
    // rows state's error.
    void runOrdering(const std::function<void()>& ordering);
    // The same for a sort that needs grouping off: the grid is rebuilt once,
    // for both.
    void runUngroupedOrdering(const std::function<void()>& ordering);
    void openRowSheet(const QString& rowId);
    void closeSheet();
    void bindEditor(RowEditor* editor);
    RowEditor* makeEditor(const ComputationRow& row, int number, QWidget* parent);
    // Stores a whole new order decided here; a failure becomes the rows
    // state's error.
    void storeOrder(const QList<ComputationRow>& rows);
    void publishOrderError(const std::exception& e);
    void placeNewRow(const QList<ComputationRow>& before, qsizetype estimateIndex);
    const Translations& tr() const;
    int estimateNumber(const QString& rowId) const;
    // Position among the estimate rows, or -1; the id index is built only
    // when a look-up needs it.
    int estimatePosition(const QString& rowId) const;
    // An edit of one row the holder is about to publish: applied to the
    // listed row and its line alone when nothing else can have moved.
    bool applyRowEdit();
    // Runs a change of the holder's rows with the grid's references to its
    // list dropped, so that the holder changes it in place instead of
    // copying every row; what it publishes is taken back.
    void withRowsHandedOver(const std::function<void()>& change);
    // Drops the grid's references to the holder's rows, so that they can
    // change in place; answers whether it held any. Rebuild after.
    bool letGoOfRows();

    struct PendingEdit {
        QString rowId;
        ComputationRow before;
        int at = -1; // in the holder's list (the estimate rows when shared)
        qsizetype count = 0;
    };

    AppContainer& m_container;
    ComputationRowsNotifier& m_rows;
    ProjectCurrencyProvider& m_currency;
    AutoGroupSectionsNotifier& m_autoGroup;
    TranslationsProvider& m_translations;
    PanelFoldNotifiers& m_folds;
    ProjectConfigNotifier* m_projectConfig = nullptr;
    bool m_readOnly;

    // Screen-local state.
    QString m_selectedRowId;
    QString m_focusRowId;
    std::optional<QString> m_zoneFilter;
    QSet<QString> m_collapsed;
    bool m_twoPane = true;
    int m_dropIndex = -1;
    bool m_inGridDrop = false;
    int m_lastRowCount = 0;
    bool m_fileDragHover = false;
    std::optional<QString> m_lastError;
    QList<ComputationRow> m_estimate;
    bool m_estimateShared = false; // the holder's list itself (no executed rows)
    mutable QHash<QString, int> m_estimateIndex; // row id -> position in m_estimate, once needed
    mutable int m_positionHint = -1;             // the last position looked up
    QVector<int> m_listedOfEstimate;     // -1 when not listed
    // The lines the model let go of last and the build's buffers, reused.
    QVector<GridItem> m_spareItems;
    GridItemsScratch m_itemsScratch;
    std::shared_ptr<FirstBuild> m_firstBuild;
    bool m_hasZones = false;
    std::optional<PendingEdit> m_pendingEdit;
    bool m_rebuildHeld = false; // a change of grouping waits for the sort's rebuild

    bool m_searchOpen = false;
    bool m_multiSelect = false;
    QSet<QString> m_selectedRowIds;
    std::unique_ptr<PriceItemFileDrop> m_fileDrop;
    std::function<void(const QString&)> m_dropDebug;
    QPointer<QWidget> m_filteredWindow; // read-only: shortcuts that reach the window

    GridTopBar* m_topBarWidget = nullptr;
    QWidget* m_topBar = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_zones = nullptr;
    QWidget* m_rowArea = nullptr;
    QWidget* m_listColumn = nullptr;
    QWidget* m_columnHeader = nullptr;
    QLabel* m_headerLabels[6] = {};
    QStackedLayout* m_listStack = nullptr;
    QWidget* m_loading = nullptr;
    QFrame* m_empty = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyHint = nullptr;
    ComputationGridModel* m_model = nullptr;
    ComputationGridView* m_view = nullptr;
    QFrame* m_side = nullptr;
    QWidget* m_sideFoldStrip = nullptr;
    QLabel* m_sideFoldBadge = nullptr;
    QLabel* m_sideHint = nullptr;
    QPointer<RowEditor> m_sideEditor;
    QPointer<RowSheet> m_sheet;
    QPointer<RowEditor> m_sheetEditor;
    QString m_sheetRowId;
};

} // namespace qd
