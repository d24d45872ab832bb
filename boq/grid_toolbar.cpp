// The computation grid's top bar: the toolbar, its menus and the selection
// bar.

#include "boq/grid_toolbar.h"

#include "core/translations.h"
#include "core/ui/button_text.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/menu_popup.h"
#include "core/ui/style.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qd {

namespace {

namespace glyph {
// The bar draws what its state tells it and reports clicks as signals; it changes no rows itself.
// setState stores the new state and refreshes the texts, icons and visibility that depend on it.
// relayout adapts to the width and moves the single search field between the toolbar and a bar of
// its own, while a selection bar replaces the toolbar in multi-select mode. Menus are filled each
// time they open, so their entries follow the state and language of that moment. Each entry
// carries a key, which menuAction passes on.
constexpr char16_t undo = 0xE166;
constexpr char16_t redo = 0xE15A;
constexpr char16_t add = 0xE145;
constexpr char16_t addBox = 0xE146;
constexpr char16_t search = 0xE8B6;
constexpr char16_t searchOff = 0xEA76;
constexpr char16_t sort = 0xE164;
constexpr char16_t moreVert = 0xE5D4;
constexpr char16_t dashboard = 0xE871;
constexpr char16_t priceCheck = 0xF04B;
constexpr char16_t list = 0xE896;
constexpr char16_t paste = 0xE14F;
constexpr char16_t document = 0xE873;
constexpr char16_t eye = 0xE8F4;
constexpr char16_t pieChart = 0xE6C4;
constexpr char16_t share = 0xE80D;
constexpr char16_t pdf = 0xE415;
constexpr char16_t table = 0xE265;
constexpr char16_t upload = 0xE2C6;
constexpr char16_t save = 0xE161;
constexpr char16_t openFile = 0xE2C8;
constexpr char16_t folder = 0xE2C7;
constexpr char16_t label = 0xE892;
constexpr char16_t alphaSort = 0xE053;
constexpr char16_t money = 0xE227;
constexpr char16_t checked = 0xE834;
constexpr char16_t unchecked = 0xE835;
constexpr char16_t bolt = 0xEA0B;
constexpr char16_t checklist = 0xE6B1;
constexpr char16_t sweep = 0xE16C;
constexpr char16_t close = 0xE5CD;
constexpr char16_t selectAll = 0xE162;
constexpr char16_t deselect = 0xEBB6;
constexpr char16_t deleteIcon = 0xE872;
} // namespace glyph

QColor errorRed() { return QColor::fromRgb(ui::kErrorRed); }

// A text button with its icon, its label and a drop-down arrow after it.
class DropDownButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    // Widens the button by the arrow's size. The height stays that of a plain button.
    QSize sizeHint() const override { return QPushButton::sizeHint() + QSize(kArrow, 0); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints first, so the arrow lies on top of the button's background.
        QPushButton::paintEvent(event);
        QPainter p(this);
        // Leaves 6 pixels at the right edge: in a button 120 wide the arrow runs from 96 to 114.
        const QRect arrow(width() - kArrow - 6, 0, kArrow, height());
        p.drawPixmap(arrow.center() - QPoint(kArrow / 2, kArrow / 2),
                     ui::materialIcon(0xE5C5, ui::secondaryTextColor(), kArrow).pixmap(kArrow, kArrow));
    }

private:
    // Shared by sizeHint and paintEvent, so the reserved room and the drawn arrow stay equal.
    static constexpr int kArrow = 18;
};

// Makes a flat button without icon or tooltip; refreshIcons, refreshStateIcons and refreshTexts
// supply those.
QToolButton* iconButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    ui::setKind(b, ui::kind::text);
    b->setAutoRaise(true);
    b->setIconSize(QSize(22, 22));
    return b;
}

} // namespace

// Decides from the number of estimate rows, not the listed ones, so a search does not disable an
// entry. With 1 row "clear" is enabled and "sort_name" is not; with 2 both are.
bool gridMenuEntryEnabled(const QString& key, int estimateRows)
{
    static const QStringList needRows{QStringLiteral("summary"), QStringLiteral("save_template"),
                                      QStringLiteral("bulk"), QStringLiteral("clear")};
    static const QStringList sorts{QStringLiteral("sort_section"), QStringLiteral("sort_category"),
                                   QStringLiteral("sort_name"), QStringLiteral("sort_total")};
    if (needRows.contains(key))
        return estimateRows > 0;
    // Sorting needs at least two rows to have an effect.
    if (sorts.contains(key))
        return estimateRows >= 2;
    // A key in neither list is enabled, so a misspelt key would never be greyed out.
    return true;
}

// Creates all widgets first, then connects them, and fills texts, icons and visibility last,
// because those three methods use nearly every widget made here. The translations are kept by
// address and must stay alive until setTranslations replaces them.
GridTopBar::GridTopBar(const Translations& translations, QWidget* parent) : QFrame(parent), m_tr(&translations)
{
    setObjectName(QStringLiteral("gridTopBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Toolbar.
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("gridToolbar"));
    // Kept as a member because relayout takes the search field out of this row and puts it back.
    m_toolbarRow = new QHBoxLayout(m_toolbar);
    m_toolbarRow->setContentsMargins(8, 6, 8, 6);
    m_toolbarRow->setSpacing(4);
    m_undo = iconButton(m_toolbar, "gridUndo");
    m_redo = iconButton(m_toolbar, "gridRedo");
    m_newRowDivider = new QFrame(m_toolbar);
    m_newRowDivider->setObjectName(QStringLiteral("gridNewRowDivider"));
    ui::setKind(m_newRowDivider, ui::kind::divider);
    m_newRowDivider->setFixedSize(1, 24);
    m_newRow = new QPushButton(m_toolbar);
    m_newRow->setObjectName(QStringLiteral("gridNewRow"));
    ui::setKind(m_newRow, ui::kind::filled);
    m_newRow->setProperty("dense", true);
    // The second button for the same action. relayout shows this one in the narrow layout and the
    // labelled one otherwise, and both emit newRowRequested.
    m_newRowCompact = iconButton(m_toolbar, "gridNewRowCompact");
    m_search = new QLineEdit(m_toolbar);
    m_search->setObjectName(QStringLiteral("gridSearch"));
    m_sort = new DropDownButton(m_toolbar);
    m_sort->setObjectName(QStringLiteral("gridSortMenu"));
    ui::setKind(m_sort, ui::kind::text);
    m_sortMenu = new QMenu(m_sort);
    m_sortMenu->setObjectName(QStringLiteral("gridSortEntries"));
    auto* sortMenu = m_sortMenu;
    // Opens the menu with its top left corner at the button's bottom left. Its entries are added
    // by the aboutToShow handler below.
    connect(m_sort, &QPushButton::clicked, this,
            [this] { m_sortMenu->popup(m_sort->mapToGlobal(QPoint(0, m_sort->height()))); });
    m_zones = new QComboBox(m_toolbar);
    m_zones->setObjectName(QStringLiteral("gridZones"));
    m_zones->hide();
    // Opened by a click, without the toolkit's menu arrow on the icon.
    m_overflow = iconButton(m_toolbar, "gridOverflow");
    m_overflowMenu = new QMenu(m_overflow);
    m_overflowMenu->setObjectName(QStringLiteral("gridOverflowEntries"));
    auto* overflowMenu = m_overflowMenu;
    for (QWidget* w : std::initializer_list<QWidget*>{m_undo, m_redo, m_newRowDivider, m_newRow, m_newRowCompact})
        m_toolbarRow->addWidget(w);
    m_toolbarRow->addSpacing(4);
    m_toolbarRow->addWidget(m_search, 1);
    m_toolbarRow->addWidget(m_sort);
    m_toolbarRow->addWidget(m_zones);
    m_toolbarRow->addStretch(0);
    m_toolbarRow->addWidget(m_overflow);
    column->addWidget(m_toolbar);

    // The narrow layout's search bar.
    m_searchBar = new QWidget(this);
    m_searchBar->setObjectName(QStringLiteral("gridSearchBar"));
    // Starts empty: the search field moves in when the bar becomes narrow.
    m_searchBarRow = new QHBoxLayout(m_searchBar);
    m_searchBarRow->setContentsMargins(8, 0, 8, 6);
    column->addWidget(m_searchBar);

    // Selection bar.
    m_selection = new QWidget(this);
    m_selection->setObjectName(QStringLiteral("gridSelectionBar"));
    auto* sel = new QHBoxLayout(m_selection);
    sel->setContentsMargins(8, 6, 8, 6);
    m_selectionClose = iconButton(m_selection, "gridSelectionClose");
    m_selectionCount = new QLabel(m_selection);
    m_selectionCount->setObjectName(QStringLiteral("gridSelectionCount"));
    ui::setKind(m_selectionCount, ui::kind::title);
    m_selectAll = iconButton(m_selection, "gridSelectAll");
    m_bulkDelete = new QPushButton(m_selection);
    m_bulkDelete->setObjectName(QStringLiteral("gridBulkDelete"));
    ui::setKind(m_bulkDelete, ui::kind::filled);
    ui::setTone(m_bulkDelete, ui::tone::danger);
    m_bulkDelete->setProperty("dense", true);
    sel->addWidget(m_selectionClose);
    sel->addWidget(m_selectionCount, 1);
    sel->addWidget(m_selectAll);
    sel->addWidget(m_bulkDelete);
    column->addWidget(m_selection);
    m_selection->hide();

    // The search field's own clear button carries the "clearSearch" tooltip.
    auto* searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    // The search actions have no member pointers. refreshTexts and refreshIcons find them by these
    // object names, so a rename has to be made there too.
    searchIcon->setObjectName(QStringLiteral("gridSearchIcon"));
    auto* clear = m_search->addAction(QIcon(), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("gridSearchClear"));
    // The field starts empty, so there is nothing to clear; the textChanged connection below shows
    // the action once something is typed.
    clear->setVisible(false);
    // Clearing the field emits textChanged like typing does, so listeners drop the search without
    // a signal of their own.
    connect(clear, &QAction::triggered, m_search, &QLineEdit::clear);
    connect(m_search, &QLineEdit::textChanged, clear, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });

    connect(m_undo, &QToolButton::clicked, this, &GridTopBar::undoRequested);
    connect(m_redo, &QToolButton::clicked, this, &GridTopBar::redoRequested);
    connect(m_newRow, &QPushButton::clicked, this, &GridTopBar::newRowRequested);
    connect(m_newRowCompact, &QToolButton::clicked, this, &GridTopBar::newRowRequested);
    connect(m_selectionClose, &QToolButton::clicked, this, &GridTopBar::closeSelectionRequested);
    connect(m_selectAll, &QToolButton::clicked, this, &GridTopBar::selectAllRequested);
    connect(m_bulkDelete, &QPushButton::clicked, this, &GridTopBar::bulkDeleteRequested);
    // Refilled at each opening, which keeps the auto-group mark and the enabled entries current.
    connect(sortMenu, &QMenu::aboutToShow, this, [this, sortMenu] {
        sortMenu->clear();
        fillSortMenu(sortMenu);
    });
    connect(m_overflow, &QToolButton::clicked, this, [this] {
        // Filled now to be measured: it opens inside the window.
        m_overflowMenu->clear();
        fillOverflowMenu(m_overflowMenu, isNarrow());
        ui::popupMenuUnder(m_overflowMenu, m_overflow);
    });
    // Also fills the menu when something other than the button opens it. Clearing first prevents
    // doubled entries after the fill done by the click.
    connect(overflowMenu, &QMenu::aboutToShow, this, [this, overflowMenu] {
        overflowMenu->clear();
        fillOverflowMenu(overflowMenu, isNarrow());
    });

    refreshTexts();
    refreshIcons();
    relayout();
}

// Menu labels are not touched here, as they are read from m_tr when a menu opens.
void GridTopBar::setTranslations(const Translations& translations)
{
    m_tr = &translations;
    refreshTexts();
}

void GridTopBar::setState(const GridTopBarState& state)
{
    // Every change of the rows comes here (each keystroke in the editor):
    // only what changed is redone.
    if (state == m_state)
        return;
    // Compared before m_state is overwritten; afterwards the two counts would always be equal. The
    // count is the only part of the state that the texts use.
    const bool textsChange = state.selectedCount != m_state.selectedCount;
    m_state = state;
    m_undo->setEnabled(state.canUndo);
    m_redo->setEnabled(state.canRedo);
    m_bulkDelete->setEnabled(state.selectedCount > 0);
    if (textsChange)
        refreshTexts();
    refreshStateIcons();
    relayout();
    // The background tint depends on the multi-select and drag flags, which are read only while
    // painting.
    update();
}

// Applies the current language, width and selected count. Narrow layouts leave out the keyboard
// shortcuts, so it must run again when the width crosses that limit.
void GridTopBar::refreshTexts()
{
    const Translations& t = *m_tr;
    const auto tr = [&t](const char* key) { return t.tr(QString::fromLatin1(key)); };
    const bool narrow = isNarrow();
    m_undo->setToolTip(narrow ? tr("undo") : tr("undo") + QStringLiteral(" (Ctrl+Z)"));
    m_redo->setToolTip(narrow ? tr("redo") : tr("redo") + QStringLiteral(" (Ctrl+Y)"));
    // Set in full here and emptied at the end when the bar is too narrow for it. relayout applies
    // the same width rule, and the two must agree.
    m_newRow->setText(ui::literalButtonText(tr("newLine")));
    m_newRow->setToolTip(tr("addEmptyRow") + QStringLiteral(" (Ctrl+N)"));
    m_newRowCompact->setToolTip(tr("addEmptyRow"));
    m_search->setPlaceholderText(narrow ? tr("searchComputation") : tr("searchComputation") + QStringLiteral("   Ctrl+F"));
    if (auto* clear = m_search->findChild<QAction*>(QStringLiteral("gridSearchClear")))
        clear->setToolTip(tr("clearSearch"));
    m_sort->setText(ui::literalButtonText(tr("sortMenu")) + QStringLiteral("  ")); // room for the arrow
    m_overflow->setToolTip(tr("menuMore"));
    m_selectionClose->setToolTip(tr("cancel"));
    QString count = tr("nSelected");
    // The translation holds a {n} placeholder: with 3 rows selected, "{n} rows" would become "3
    // rows".
    count.replace(QStringLiteral("{n}"), QString::number(m_state.selectedCount));
    m_selectionCount->setText(count);
    m_selectAll->setToolTip(tr("deselectAll"));
    m_bulkDelete->setText(ui::literalButtonText(tr("delete")));
    // The label shows from 820 wide only.
    if (width() < kNewRowLabelFrom)
        m_newRow->setText(QString());
}

// Draws all icons again in the current theme's colours. They are finished images and do not follow
// a palette change by themselves.
void GridTopBar::refreshIcons()
{
    const QColor text = ui::primaryTextColor();
    // Forgets what was drawn last, so that setStateIcon redraws these three even if glyph and
    // colour are the same as before.
    m_undoIcon = m_redoIcon = m_selectAllIcon = {};
    refreshStateIcons();
    m_newRow->setIcon(ui::materialIcon(glyph::add, Qt::white, 20));
    m_newRowCompact->setIcon(ui::materialIcon(glyph::addBox, ui::tealAccentColor(), 26));
    if (auto* icon = m_search->findChild<QAction*>(QStringLiteral("gridSearchIcon")))
        icon->setIcon(ui::materialIcon(glyph::search, ui::secondaryTextColor(), 20));
    if (auto* clear = m_search->findChild<QAction*>(QStringLiteral("gridSearchClear")))
        clear->setIcon(ui::materialIcon(glyph::close, ui::secondaryTextColor(), 18));
    m_sort->setIcon(ui::materialIcon(glyph::sort, ui::secondaryTextColor(), 20));
    m_overflow->setIcon(ui::materialIcon(glyph::moreVert, text));
    m_selectionClose->setIcon(ui::materialIcon(glyph::close, text));
    m_bulkDelete->setIcon(ui::materialIcon(glyph::deleteIcon, Qt::white, 20));
}

// Covers only the icons that depend on the state, so setState can call it on each change.
void GridTopBar::refreshStateIcons()
{
    const QColor text = ui::primaryTextColor();
    const QColor muted = ui::mutedTextColor();
    setStateIcon(m_undo, m_undoIcon, glyph::undo, m_state.canUndo ? text : muted);
    setStateIcon(m_redo, m_redoIcon, glyph::redo, m_state.canRedo ? text : muted);
    // All listed rows are ticked. The first condition keeps an empty list, where 0 equals 0, from
    // counting as fully selected; 5 of 5 shows the deselect icon, 4 of 5 the select icon.
    const bool all = m_state.listedCount > 0 && m_state.selectedCount == m_state.listedCount;
    setStateIcon(m_selectAll, m_selectAllIcon, all ? glyph::deselect : glyph::selectAll, text);
}

// Builds an icon only when glyph or colour differs from what the button shows. The record is
// passed by reference and updated here, so each button needs one of its own.
void GridTopBar::setStateIcon(QToolButton* button, DrawnIcon& drawn, char16_t glyph, const QColor& colour)
{
    if (drawn.glyph == glyph && drawn.colour == colour.rgba())
        return;
    drawn = {glyph, colour.rgba()};
    button->setIcon(ui::materialIcon(glyph, colour));
}

// Sets visibility and the place of the search field from the width and the state. It can run at
// any time: the field is moved only when it is not yet where the layout wants it.
void GridTopBar::relayout()
{
    const int w = width();
    const bool narrow = w < kNarrowBelow;
    // Toolbar and selection bar exclude each other, so exactly one of them is shown.
    m_toolbar->setVisible(!m_state.multiSelect);
    m_selection->setVisible(m_state.multiSelect);
    m_newRowDivider->setVisible(!narrow);
    m_newRow->setVisible(!narrow);
    m_newRowCompact->setVisible(narrow);
    m_sort->setVisible(!narrow);
    m_zones->setVisible(!narrow && m_state.showZones);
    m_newRow->setText(w >= kNewRowLabelFrom ? ui::literalButtonText(m_tr->tr(QStringLiteral("newLine"))) : QString());
    if (narrow) {
        // The field's parent records the layout in force. One field is moved instead of keeping
        // two, so its text and connections survive the change.
        if (m_search->parentWidget() != m_searchBar) {
            m_toolbarRow->removeWidget(m_search);
            m_search->setParent(m_searchBar);
            m_searchBarRow->addWidget(m_search);
        }
        // Lifts the limit set by the wide layout so that the field can fill its own bar.
        m_search->setMaximumWidth(QWIDGETSIZE_MAX);
        // Changing a widget's parent hides it, so it has to be shown again after a move.
        m_search->setVisible(true);
        // The field itself counts as shown, but it can be seen only while its bar is. With the
        // search closed the bar takes no height.
        m_searchBar->setVisible(m_state.searchOpen && !m_state.multiSelect);
    } else {
        if (m_search->parentWidget() != m_toolbar) {
            m_searchBarRow->removeWidget(m_search);
            m_search->setParent(m_toolbar);
            // Returns the field to its original place just before the sort button, with the same
            // stretch as at construction.
            m_toolbarRow->insertWidget(m_toolbarRow->indexOf(m_sort), m_search, 1);
        }
        // The field stretches with the toolbar, but only up to a limit that depends on the bar's
        // width.
        m_search->setMaximumWidth(w >= kWideSearchFrom ? kWideSearchMax : kNarrowSearchMax);
        m_search->setVisible(true);
        m_searchBar->setVisible(false);
    }
}

void GridTopBar::resizeEvent(QResizeEvent* event)
{
    // width() already has the new value inside a resize event, so the earlier layout is read from
    // where the search field sits. This must happen before relayout moves it.
    const bool wasNarrow = m_search->parentWidget() == m_searchBar;
    QFrame::resizeEvent(event);
    relayout();
    // Tooltips and placeholder change only when the narrow limit is crossed, so other resizes skip
    // them. The new-row label has its own limit and is handled by relayout.
    if (wasNarrow != isNarrow())
        refreshTexts();
}

// Paints in layers: surface, tint, then the line at the bottom, which must come last or the tint
// would cover it. Multi-select takes precedence over a drag when both are set.
void GridTopBar::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(rect(), ui::surfaceColor());
    if (m_state.multiSelect) {
        QColor red = errorRed();
        // At 6 percent opacity the surface colour below still shows through.
        red.setAlphaF(0.06);
        p.fillRect(rect(), red);
    } else if (m_state.articleDrag) {
        QColor tint = ui::isDarkTheme() ? QColor::fromRgb(0xFF00332E) : QColor::fromRgb(ui::kTealSwatch.shade50);
        p.fillRect(rect(), tint);
    }
    // The last pixel row: in a bar 48 high it is drawn at y 47.
    p.fillRect(QRect(0, height() - 1, width(), 1), ui::borderColor());
    // Ended before the base class runs, since it opens a painter of its own and a widget can have
    // only one active at a time.
    p.end();
    QFrame::paintEvent(event);
}

// The icons have their colours painted in, so a new theme needs them drawn again.
void GridTopBar::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refreshIcons();
}

// Adds one entry whose key serves as its object name (after "menu_"), its data and the argument of
// menuAction. Danger entries differ only in the red of their icon.
QAction* GridTopBar::addEntry(QMenu* menu, const QString& key, char16_t icon, const QString& labelKey,
                              bool enabled, bool danger) const
{
    const QColor colour = danger ? errorRed() : ui::secondaryTextColor();
    QAction* a = menu->addAction(ui::materialIcon(icon, colour, 20), ui::literalButtonText(m_tr->tr(labelKey)));
    a->setObjectName(QStringLiteral("menu_") + key);
    a->setData(key);
    a->setEnabled(enabled);
    // The method is const so that the const fill methods can call it, but emitting the signal
    // needs a non-const object.
    GridTopBar* self = const_cast<GridTopBar*>(this);
    // The key is captured by value because the entry outlives this call.
    connect(a, &QAction::triggered, self, [self, key] { Q_EMIT self->menuAction(key); });
    return a;
}

// Adds to the given menu without clearing it, because it fills both the sort button's menu and a
// submenu of the compact overflow menu.
void GridTopBar::fillSortMenu(QMenu* menu) const
{
    menu->setMinimumWidth(kMenuEntryMinWidth);
    const int n = m_state.estimateRows;
    // The on or off state is shown by the icon; the action itself is not checkable.
    addEntry(menu, QStringLiteral("autogroup"), m_state.autoGroup ? glyph::checked : glyph::unchecked,
             QStringLiteral("autoGroupSections"));
    menu->addSeparator();
    // Here and below the key appears twice and must match: gridMenuEntryEnabled treats a key it
    // does not know as enabled.
    addEntry(menu, QStringLiteral("sort_section"), glyph::folder, QStringLiteral("section"),
             gridMenuEntryEnabled(QStringLiteral("sort_section"), n));
    addEntry(menu, QStringLiteral("sort_category"), glyph::label, QStringLiteral("sortByCategory"),
             gridMenuEntryEnabled(QStringLiteral("sort_category"), n));
    addEntry(menu, QStringLiteral("sort_name"), glyph::alphaSort, QStringLiteral("sortByDescription"),
             gridMenuEntryEnabled(QStringLiteral("sort_name"), n));
    addEntry(menu, QStringLiteral("sort_total"), glyph::money, QStringLiteral("sortByTotal"),
             gridMenuEntryEnabled(QStringLiteral("sort_total"), n));
}

// Expects an empty menu, so the callers clear it first. The compact form adds search and sorting,
// whose sort button and always-visible field the narrow layout lacks.
void GridTopBar::fillOverflowMenu(QMenu* menu, bool compact) const
{
    menu->setMinimumWidth(kMenuEntryMinWidth);
    const int n = m_state.estimateRows;
    const auto enabled = [n](const char* key) { return gridMenuEntryEnabled(QString::fromLatin1(key), n); };
    // The new menu belongs to its parent menu, so the callers need not delete it. It takes the
    // parent as an argument because the export menu sits inside the documents menu.
    const auto submenu = [this](QMenu* parent, const char* name, char16_t icon, const char* labelKey) {
        QMenu* sub = parent->addMenu(ui::materialIcon(icon, ui::secondaryTextColor(), 20),
                                     ui::literalButtonText(m_tr->tr(QString::fromLatin1(labelKey))));
        sub->setObjectName(QString::fromLatin1(name));
        sub->setMinimumWidth(kMenuEntryMinWidth);
        return sub;
    };
    addEntry(menu, QStringLiteral("modules"), glyph::dashboard, QStringLiteral("menuModules"));

    QMenu* prices = submenu(menu, "menuPriceList", glyph::priceCheck, "priceList");
    addEntry(prices, QStringLiteral("price_list"), glyph::list, QStringLiteral("openPriceList"));
    addEntry(prices, QStringLiteral("paste_elenco"), glyph::paste, QStringLiteral("pasteFromElenco"));

    QMenu* documents = submenu(menu, "menuDocuments", glyph::document, "menuDocuments");
    addEntry(documents, QStringLiteral("preview"), glyph::eye, QStringLiteral("preview"));
    addEntry(documents, QStringLiteral("summary"), glyph::pieChart, QStringLiteral("summary"), enabled("summary"));
    QMenu* exports = submenu(documents, "menuExport", glyph::share, "export");
    addEntry(exports, QStringLiteral("pdf"), glyph::pdf, QStringLiteral("exportPdf"));
    addEntry(exports, QStringLiteral("excel"), glyph::table, QStringLiteral("exportExcel"));
    addEntry(documents, QStringLiteral("import_csv"), glyph::upload, QStringLiteral("importBOQ"));
    addEntry(documents, QStringLiteral("save_template"), glyph::save, QStringLiteral("saveAsTemplate"),
             enabled("save_template"));
    addEntry(documents, QStringLiteral("load_template"), glyph::openFile, QStringLiteral("loadTemplate"));

    if (compact) {
        QMenu* searchSort = submenu(menu, "menuSearchSort", glyph::sort, "menuSearchSort");
        // The icon shows what the entry will do: a crossed-out search while the search bar is
        // open, a plain one while it is closed.
        addEntry(searchSort, QStringLiteral("search"), m_state.searchOpen ? glyph::searchOff : glyph::search,
                 QStringLiteral("searchComputation"));
        fillSortMenu(searchSort);
        // fillSortMenu put a divider after auto-group; the compact menu lists them plainly.
        for (QAction* a : searchSort->actions()) {
            // The loop runs over the list that actions() returned, a copy, so removing entries
            // from the menu does not disturb it.
            if (a->isSeparator())
                searchSort->removeAction(a);
        }
    }

    QMenu* actions = submenu(menu, "menuActions", glyph::bolt, "menuActions");
    addEntry(actions, QStringLiteral("bulk"), glyph::checklist, QStringLiteral("multiSelect"), enabled("bulk"));
    // The last argument marks the entry as dangerous and colours its icon red.
    addEntry(actions, QStringLiteral("clear"), glyph::sweep, QStringLiteral("clearAll"), enabled("clear"), true);
}

} // namespace qd
