#pragma once

// The computation grid: the workspace section in which the open project's
// estimate rows are listed under section headers and work-type sub-headers
// with subtotals, searched, collapsed, reordered by dragging their number,
// and edited in the row card (beside the list from 1160 wide, else in a
// bottom sheet). One list view over one model with a painted delegate: no
// widget per row, so long projects scroll smoothly.

#include "boq/grid_logic.h"
#include "boq/price_item_payload.h"
#include "core/enums.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QComboBox;
class QFontMetrics;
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
class RowEditor;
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

// The widths of the list's columns. A narrow list drops the unit price and
// tightens the figures, so that the description keeps room for whole words.
struct GridColumns {
    int quantity = 96;
    int gap = 8; // between the quantity and the unit
    int unit = 52;
    int price = 104; // 0: not shown
    int total = 116;
    // What is left for the description in a list w wide.
    int descriptionWidth(int listWidth) const;
    friend bool operator==(const GridColumns&, const GridColumns&) = default;
};
GridColumns gridColumnsFor(int listWidth);

// The description of a row tile as it is drawn in a text box `width` wide:
// the first line broken between words, the rest elided onto a second.
QStringList gridDescriptionLines(const QString& description, const QFontMetrics& metrics, int width);

// The list's lines (GridItem) with what the delegate paints.
class ComputationGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, RowIdRole, ListedRole, CountRole, SubtotalRole };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the content; a change that keeps the same lines only repaints.
    void setContent(ListedRows listed, QVector<GridItem> items, CurrencyType currency, bool autoGroup);
    void setSelectedRowId(const QString& id);
    // Multi-select mode: the number cells become check boxes.
    void setMultiSelect(bool on, const QSet<QString>& ticked);
    bool multiSelect() const { return m_multiSelect; }
    bool isTicked(const QString& rowId) const { return m_ticked.contains(rowId); }
    void setTranslations(const Translations* translations) { m_translations = translations; }
    void setColumns(const GridColumns& columns);
    const GridColumns& columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const GridItem& item(int line) const { return m_items[line]; }
    const ComputationRow& listedRow(int listed) const { return m_listed.rows[listed]; }
    const ListedRows& listed() const { return m_listed; }
    const QVector<GridItem>& items() const { return m_items; }
    // 1-based position among the estimate rows.
    int numberOf(int listed) const { return m_listed.estimateIndex.value(listed) + 1; }
    // The line of a listed row, -1 when it has none (collapsed).
    int lineOfListed(int listed) const;
    CurrencyType currency() const { return m_currency; }
    const QString& selectedRowId() const { return m_selected; }
    const Translations* translations() const { return m_translations; }
    // The text a line shows, as one string (headers: title, count, subtotal).
    QString lineText(int line) const;
    QString sectionTitle(int listed) const;

private:
    ListedRows m_listed;
    QVector<GridItem> m_items;
    QVector<int> m_lineOfListed;
    CurrencyType m_currency = CurrencyType::eur;
    bool m_autoGroup = true;
    QString m_selected;
    bool m_multiSelect = false;
    QSet<QString> m_ticked;
    const Translations* m_translations = nullptr;
    GridColumns m_columns;
};

class ComputationGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 52;
    static constexpr int kSectionHeight = 44;
    static constexpr int kCategoryHeight = 30;
    static constexpr int kNumberWidth = 48;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class ComputationGrid;

// The row list: paints the drop indicator, takes article drags and the
// reorder gesture on the number cell.
class ComputationGridView : public QListView {
    Q_OBJECT
public:
    explicit ComputationGridView(ComputationGrid& grid, QWidget* parent = nullptr);
    void setIndicatorY(int y) { m_indicatorY = y; viewport()->update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ComputationGrid& m_grid;
    int m_indicatorY = -1;
    int m_pressListed = -1; // the row whose number was pressed
    bool m_reordering = false;
};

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
    void addEmptyRow();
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
    void rebuild();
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
    QFrame* m_sheet = nullptr;
    QPointer<RowEditor> m_sheetEditor;
    QString m_sheetRowId;
};

} // namespace qd
