#pragma once

// The computation grid's top bar: the toolbar (undo, redo, new row, search,
// sort menu, zone filter, overflow menu) or, in multi-select mode, the
// selection bar; in the narrow layout the search field moves to a bar of its
// own below. Every menu entry hands its action key to the grid's dispatcher.

#include <QColor>
#include <QFrame>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace qd {

class Translations;

// What the top bar shows, read from the grid on every change.
struct GridTopBarState {
    bool canUndo = false;
    bool canRedo = false;
    int estimateRows = 0;
    bool autoGroup = true;
    bool searchOpen = false;
    bool multiSelect = false;
    int selectedCount = 0;
    int listedCount = 0;
    bool articleDrag = false;
    bool showZones = false;

    friend bool operator==(const GridTopBarState&, const GridTopBarState&) = default;
};

// Whether a menu entry runs: the entries that need rows, the sorts at least two.
bool gridMenuEntryEnabled(const QString& key, int estimateRows);

class GridTopBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kNarrowBelow = 500;
    static constexpr int kNewRowLabelFrom = 820;
    static constexpr int kWideSearchFrom = 900;
    static constexpr int kWideSearchMax = 300;
    static constexpr int kNarrowSearchMax = 190;
    static constexpr int kMenuEntryMinWidth = 260;
    static constexpr int kMenuEntryMinHeight = 44;

    GridTopBar(const Translations& translations, QWidget* parent = nullptr);

    void setTranslations(const Translations& translations);
    void setState(const GridTopBarState& state);
    const GridTopBarState& state() const { return m_state; }
    bool isNarrow() const { return width() < kNarrowBelow; }

    QLineEdit* searchField() const { return m_search; }
    QComboBox* zoneBox() const { return m_zones; }
    // Filled anew each time it opens.
    QMenu* overflowMenu() const { return m_overflowMenu; }
    QMenu* sortMenu() const { return m_sortMenu; }

    // Fills a menu with the overflow entries (compact: with the search and
    // sort submenu) or the sort entries, from the current state.
    void fillOverflowMenu(QMenu* menu, bool compact) const;
    void fillSortMenu(QMenu* menu) const;

Q_SIGNALS:
    void undoRequested();
    void redoRequested();
    void newRowRequested();
    void menuAction(const QString& key);
    void closeSelectionRequested();
    void selectAllRequested();
    void bulkDeleteRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QAction* addEntry(QMenu* menu, const QString& key, char16_t icon, const QString& labelKey, bool enabled = true,
                      bool danger = false) const;
    void relayout();
    void refreshTexts();
    void refreshIcons();
    // The icons that follow the state: undo, redo, select all.
    void refreshStateIcons();
    // What a state icon was last drawn with: drawn again only when that
    // changes (the state changes with every edit of the rows).
    struct DrawnIcon {
        char16_t glyph = 0;
        QRgb colour = 0;
    };
    static void setStateIcon(QToolButton* button, DrawnIcon& drawn, char16_t glyph, const QColor& colour);

    const Translations* m_tr;
    GridTopBarState m_state;

    QWidget* m_toolbar = nullptr;
    QHBoxLayout* m_toolbarRow = nullptr;
    QToolButton* m_undo = nullptr;
    QToolButton* m_redo = nullptr;
    QFrame* m_newRowDivider = nullptr;
    QPushButton* m_newRow = nullptr;
    QToolButton* m_newRowCompact = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_sort = nullptr;
    QMenu* m_sortMenu = nullptr;
    QComboBox* m_zones = nullptr;
    QToolButton* m_overflow = nullptr;
    QMenu* m_overflowMenu = nullptr;

    QWidget* m_searchBar = nullptr;
    QHBoxLayout* m_searchBarRow = nullptr;

    QWidget* m_selection = nullptr;
    QToolButton* m_selectionClose = nullptr;
    QLabel* m_selectionCount = nullptr;
    QToolButton* m_selectAll = nullptr;
    QPushButton* m_bulkDelete = nullptr;
    DrawnIcon m_undoIcon, m_redoIcon, m_selectAllIcon;
};

} // namespace qd
