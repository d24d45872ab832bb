/*
 * Shows the projects and rows held in the bin and lets them be restored or removed for good,
 * singly, by selection or all at once. Items, selected keys and flags live in m_state; rebuildBar
 * and showItems draw the bar and the list from it. A tile reports clicks through its Actions
 * callbacks, which change the selection or start a coroutine. Restoring and deleting call the
 * repository and then end in reload, which refreshes m_state and redraws. After a wait, a
 * coroutine must test its QPointer before touching the screen.
 */
#include "projects/recycle_bin_screen.h"

#include "core/app_container.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/save_error.h"
#include "core/ui/snack.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "projects/home_screen_parts.h"
#include "projects/list_page_kit.h"
#include "projects/project_icons.h"
#include "store/project/user_scope.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qd {

namespace {
constexpr int kColumnMaxWidth = 1000;
// Translation keys, not texts: finishAction looks them up when it shows the message.
const char* const kMessage_itemRestored = "itemRestored";
const char* const kMessage_itemPermanentlyDeleted = "itemPermanentlyDeleted";
const char* const kMessage_recycleBinEmptied = "recycleBinEmptied";

// Without a colour the icon takes the primary text colour. The colour is read here once, so a
// theme change reaches it when the button is built anew.
QToolButton* barButton(char16_t glyph, const QString& tooltip, const char* name, QWidget* parent,
                       std::optional<QColor> color = std::nullopt)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(ui::materialIcon(glyph, color.value_or(ui::primaryTextColor()), 20));
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(36, 36);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A kind that is neither project nor row falls through to the description glyph, as kindLabelKey
// falls through to the general label.
char16_t kindIcon(const RecycleBinItem& item)
{
    if (item.kind == QLatin1String(kBinKindProject))
        return projecticon::folder;
    if (item.kind == QLatin1String(kBinKindRow))
        return projecticon::tableRows;
    return projecticon::description;
}

QString kindLabelKey(const RecycleBinItem& item)
{
    if (item.kind == QLatin1String(kBinKindProject))
        return QStringLiteral("project");
    if (item.kind == QLatin1String(kBinKindRow))
        return QStringLiteral("computationRow");
    return QStringLiteral("recycleBin");
}

ElidedText* line(const QString& text, const QColor& color, int pixels, bool semibold, const char* name,
                 QWidget* parent)
{
    auto* label = new ElidedText(text, color, 1, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont f = label->font();
    f.setPixelSize(pixels);
    if (semibold)
        f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}
} // namespace

// The kind is part of the key because ids of different kinds could be equal: id 7 of two kinds
// gives two keys, so selecting one does not select the other.
QString RecycleBinScreenState::selectionKey(const RecycleBinItem& item)
{
    return item.kind + QLatin1Char(':') + item.id;
}

// Walks the items and not the keys, so the result follows the list's order and a key without an
// item adds nothing.
QList<RecycleBinItem> RecycleBinScreenState::selectedItems() const
{
    QList<RecycleBinItem> chosen;
    for (const RecycleBinItem& item : items)
        if (selectedKeys.contains(selectionKey(item)))
            chosen << item;
    return chosen;
}

RecycleBinSubtitle recycleBinSubtitle(const RecycleBinItem& item, const Translations& t)
{
    RecycleBinSubtitle s;
    s.kindLine = t.tr(kindLabelKey(item));
    // With a deletedRowCount of 3 the {n} in the translated text becomes 3; a project with 0 shows
    // its kind alone.
    if (item.isProject() && item.deletedRowCount > 0)
        s.kindLine += QStringLiteral("  \u00B7  ") +
                      t.tr(QStringLiteral("containsRows")).replace(QStringLiteral("{n}"),
                                                                   QString::number(item.deletedRowCount));
    // projectTitle is optional: a missing and an empty title both leave projectLine empty, and the
    // tile then omits that line.
    if (item.kind == QLatin1String(kBinKindRow) && item.projectTitle && !item.projectTitle->isEmpty())
        s.projectLine = t.tr(QStringLiteral("fromProject")).replace(QStringLiteral("{project}"), *item.projectTitle);
    s.deletedLine = t.tr(QStringLiteral("deletedOn")) + QStringLiteral(": ") +
                    item.deletedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    return s;
}

// --- tile

RecycleBinItemTile::RecycleBinItemTile(const RecycleBinItem& item, const Translations& t, bool selectionMode,
                                       bool selected, Actions actions, QWidget* parent)
    : QWidget(parent), m_item(item), m_selectionMode(selectionMode), m_selected(selected),
      m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("binTile_") + RecycleBinScreenState::selectionKey(item));
    // Makes Qt repaint the tile when the pointer enters or leaves, which the underMouse test in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    m_pressTimer = new QTimer(this);
    m_pressTimer->setSingleShot(true);
    m_pressTimer->setInterval(kLongPressMs);
    // Fires when the left button has stayed down for kLongPressMs. Setting m_longPressed first
    // tells the release that this press has been used.
    connect(m_pressTimer, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        if (m_actions.longPress)
            guarded(m_actions.longPress);
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto* check = new QCheckBox(this);
    check->setObjectName(QStringLiteral("binTileCheck"));
    check->setChecked(selected);
    check->setAccessibleName(item.title);
    // clicked is not sent by setChecked, so building a ticked tile does not toggle it. The box is
    // connected in both modes: ticking it outside selection mode is another way to begin a
    // selection.
    connect(check, &QCheckBox::clicked, this, guardedSlot([this](bool) {
                if (m_actions.toggle)
                    m_actions.toggle();
            }));
    row->addWidget(check, 0, Qt::AlignVCenter);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("binTileIcon"));
    // The pixmap no longer tells which glyph it shows, so the code point is kept as a property.
    icon->setProperty("glyph", int(kindIcon(item)));
    icon->setPixmap(ui::materialIcon(kindIcon(item), ui::secondaryTextColor(), 24).pixmap(24, 24));
    row->addWidget(icon, 0, Qt::AlignVCenter);

    const RecycleBinSubtitle sub = recycleBinSubtitle(item, t);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(line(item.title, ui::primaryTextColor(), 15, true, "binTileTitle", this));
    texts->addWidget(line(sub.kindLine, ui::secondaryTextColor(), 12, false, "binTileKind", this));
    if (!sub.projectLine.isEmpty()) {
        auto* projectRow = new QHBoxLayout;
        projectRow->setSpacing(4);
        auto* folder = new QLabel(this);
        folder->setPixmap(ui::materialIcon(projecticon::folder, ui::mutedTextColor(), 14).pixmap(14, 14));
        projectRow->addWidget(folder, 0, Qt::AlignVCenter);
        projectRow->addWidget(line(sub.projectLine, ui::secondaryTextColor(), 12, false, "binTileProject", this), 1);
        texts->addLayout(projectRow);
    }
    texts->addWidget(line(sub.deletedLine, ui::mutedTextColor(), 12, false, "binTileDeleted", this));
    row->addLayout(texts, 1);

    // In selection mode the bar acts on the selected items, so the tile's own restore and delete
    // buttons are left out.
    if (!selectionMode) {
        auto* restore = barButton(projecticon::restoreFromTrash, t.tr(QStringLiteral("restoreItem")),
                                  "binTileRestore", this, QColor::fromRgba(ui::kPrimaryBlue));
        connect(restore, &QToolButton::clicked, this, guardedSlot([this](bool) {
                    if (m_actions.restore)
                        m_actions.restore();
                }));
        row->addWidget(restore, 0, Qt::AlignVCenter);
        auto* remove = barButton(projecticon::deleteForever, t.tr(QStringLiteral("permanentDelete")),
                                 "binTileDelete", this, QColor::fromRgba(ui::kErrorRed));
        connect(remove, &QToolButton::clicked, this, guardedSlot([this](bool) {
                    if (m_actions.deleteForever)
                        m_actions.deleteForever();
                }));
        row->addWidget(remove, 0, Qt::AlignVCenter);
    }
    setAccessibleName(item.title);
}

void RecycleBinItemTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = m_selected ? 2.0 : 1.0;
    // A pen is centred on its path, so the box is inset by half the pen: 1 pixel for the selected
    // outline of 2, 0.5 for the plain one.
    const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    p.setPen(QPen(m_selected ? QColor::fromRgba(ui::kPrimaryBlue) : ui::borderColor(), pen));
    p.setBrush(underMouse() ? ui::highlightColor() : ui::cardColor());
    p.drawRoundedRect(box, 12, 12);
}

void RecycleBinItemTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_longPressed = false;
    // Ctrl+click is the desktop's long press.
    if (event->modifiers() & Qt::ControlModifier) {
        // Marked as used before the callback: in selection mode the release would otherwise toggle
        // the item that longPress has just selected.
        m_longPressed = true;
        if (m_actions.longPress)
            guarded(m_actions.longPress);
        return;
    }
    m_pressTimer->start();
}

void RecycleBinItemTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_pressTimer->stop();
    // A press that already acted, or a release outside the tile, changes nothing. What is left is
    // a plain click, which toggles in selection mode and does nothing outside it.
    if (m_longPressed || !rect().contains(event->position().toPoint()))
        return;
    if (m_selectionMode && m_actions.toggle)
        guarded(m_actions.toggle);
}

// --- screen

RecycleBinScreen::RecycleBinScreen(AppContainer& container, QWidget* parent)
    : ListPage(container, parent)
{
    setObjectName(QStringLiteral("recycleBinScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    rebuildOnLanguageChange([this] { rebuild(); });
    rebuild();
    // The first load waits for the event loop, so it starts after the constructor has returned.
    QTimer::singleShot(0, this, guardedSlot([this] { start(reload()); }));
}

// Replaces the bar and the body, as after a language change. m_state is untouched, so items and
// selection survive and are drawn again.
void RecycleBinScreen::rebuild()
{
    clearLayout(layout());
    // The layout has just been cleared; with the old pointer kept, rebuildBar would try to remove
    // that bar a second time.
    m_bar = nullptr;
    m_body = new LoadingBody(this);
    m_body->setObjectName(QStringLiteral("binBody"));
    layout()->addWidget(m_body);
    rebuildBar();
    showItems();
}

void RecycleBinScreen::rebuildBar()
{
    // Valid because the constructor installs a QVBoxLayout; another layout type there would break
    // this cast.
    auto* column = static_cast<QVBoxLayout*>(layout());
    if (m_bar) {
        column->removeWidget(m_bar);
        // deleteLater destroys the bar after control returns to the event loop, so it is hidden
        // now to keep it from showing beside its successor.
        m_bar->hide();
        m_bar->deleteLater();
    }
    if (m_state.selectionMode) {
        m_bar = buildSelectionBar();
    } else {
        const Translations& t = texts();
        QPointer<RecycleBinScreen> self = this;
        QList<QWidget*> actions;
        // With an empty list there is nothing to select or empty, so the bar carries neither
        // button.
        if (!m_state.items.isEmpty()) {
            auto* all = barButton(projecticon::checklist, t.tr(QStringLiteral("selectAll")), "selectAllButton", this);
            connect(all, &QToolButton::clicked, this, guardedSlot([self](bool) {
                        if (self)
                            self->selectAll();
                    }));
            auto* empty = barButton(projecticon::deleteForever, t.tr(QStringLiteral("emptyRecycleBin")),
                                    "emptyBinButton", this);
            connect(empty, &QToolButton::clicked, this, guardedSlot([self](bool) {
                        if (self)
                            self->start(self->emptyBin());
                    }));
            actions << all << empty;
        }
        m_bar = ui::buildTopNavigationBar(
            this, t,
            [self] {
                if (self)
                    goHomeFrom(self, self->m_container);
            },
            t.tr(QStringLiteral("recycleBin")), actions, true);
    }
    // The bar goes back to index 0 because m_body is already in the column.
    column->insertWidget(0, m_bar);
}

QWidget* RecycleBinScreen::buildSelectionBar()
{
    const Translations& t = texts();
    QPointer<RecycleBinScreen> self = this;
    // selectionChanged has the bar built afresh, so the count and the enabled states below are set
    // once and not updated.
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("selectionBar"));
    ui::setKind(bar, ui::kind::appBar);
    bar->setFixedHeight(ui::kAppBarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    auto* close = barButton(ui::icon::close, t.tr(QStringLiteral("cancel")), "clearSelectionButton", bar);
    connect(close, &QToolButton::clicked, this, guardedSlot([self](bool) {
                if (self)
                    self->clearSelection();
            }));
    row->addWidget(close);
    auto* title = new QLabel(t.tr(QStringLiteral("selectedCount"))
                                 .replace(QStringLiteral("{n}"), QString::number(m_state.selectedKeys.size())),
                             bar);
    title->setObjectName(QStringLiteral("selectedCountTitle"));
    ui::setKind(title, ui::kind::appBarTitle);
    row->addWidget(title, 1);
    auto* all = barButton(projecticon::checklist, t.tr(QStringLiteral("selectAll")), "selectAllButton", bar);
    connect(all, &QToolButton::clicked, this, guardedSlot([self](bool) {
                if (self)
                    self->selectAll();
            }));
    auto* restore = barButton(projecticon::restoreFromTrash, t.tr(QStringLiteral("restoreSelected")),
                              "restoreSelectedButton", bar, QColor::fromRgba(ui::kPrimaryBlue));
    connect(restore, &QToolButton::clicked, this, guardedSlot([self](bool) {
                if (self)
                    self->start(self->restoreSelected());
            }));
    auto* remove = barButton(projecticon::deleteForever, t.tr(QStringLiteral("deleteSelected")),
                             "deleteSelectedButton", bar, QColor::fromRgba(ui::kErrorRed));
    connect(remove, &QToolButton::clicked, this, guardedSlot([self](bool) {
                if (self)
                    self->start(self->deleteSelectedForever());
            }));
    // With no keys both actions would return without doing anything, so their buttons are
    // disabled.
    const bool any = !m_state.selectedKeys.isEmpty();
    restore->setEnabled(any);
    remove->setEnabled(any);
    row->addWidget(all);
    row->addWidget(restore);
    row->addWidget(remove);
    return bar;
}

void RecycleBinScreen::showItems()
{
    if (!m_body)
        return;
    // The empty-state branch below returns early, so the loading flag has to reach the body before
    // it; otherwise an empty list would never pass on that loading has ended.
    m_body->showLoading(m_state.loading);
    const Translations& t = texts();
    if (m_state.items.isEmpty()) {
        QWidget* empty = emptyStateBlock(ui::icon::deleteIcon, t.tr(QStringLiteral("recycleBinEmpty")),
                                         t.tr(QStringLiteral("recycleBinEmptySubtitle")), m_body);
        empty->setObjectName(QStringLiteral("recycleBinEmpty"));
        m_body->setContent(empty);
        return;
    }
    QList<RecycleBinItem> projects;
    QList<RecycleBinItem> rows;
    // Each item lands in one of two lists in its original order; whatever is not a project, an
    // unknown kind included, counts as a row here.
    for (const RecycleBinItem& item : m_state.items)
        (item.isProject() ? projects : rows) << item;

    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("binScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* centre = new QHBoxLayout(inner);
    centre->setContentsMargins(16, 16, 16, 16);
    auto* list = new QWidget(inner);
    list->setMaximumWidth(kColumnMaxWidth);
    auto* sections = new QVBoxLayout(list);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(20);
    if (!projects.isEmpty())
        sections->addWidget(buildSection(QStringLiteral("projectsSection"), t.tr(QStringLiteral("projects")),
                                         projects, list));
    if (!rows.isEmpty())
        sections->addWidget(
            buildSection(QStringLiteral("rowsSection"), t.tr(QStringLiteral("rows")), rows, list));
    sections->addStretch(1);
    centre->addWidget(list, 1);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns on autoFillBackground for its widget, so switching it off has
    // to come after that call.
    inner->setAutoFillBackground(false);
    m_body->setContent(scroll);
}

QWidget* RecycleBinScreen::buildSection(const QString& name, const QString& title,
                                        const QList<RecycleBinItem>& entries, QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(name);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* heading = new QLabel(title.toUpper(), section);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    ui::setKind(heading, ui::kind::caption);
    QFont hf = heading->font();
    hf.setPixelSize(12);
    hf.setBold(true);
    hf.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    heading->setFont(hf);
    header->addWidget(heading);
    auto* badge = new QLabel(QString::number(entries.size()), section);
    badge->setObjectName(QStringLiteral("sectionCount"));
    ui::setKind(badge, ui::kind::numberBadge);
    header->addWidget(badge);
    header->addStretch(1);
    column->addLayout(header);

    const Translations& t = texts();
    QPointer<RecycleBinScreen> self = this;
    for (const RecycleBinItem& item : entries) {
        RecycleBinItemTile::Actions actions;
        // Each callback owns a copy of its item, since reload may replace m_state.items while the
        // tile still exists, and a QPointer, since the screen may be gone.
        actions.toggle = [self, item] {
            if (self)
                self->toggleSelection(item);
        };
        actions.longPress = [self, item] {
            if (self)
                self->startSelection(item);
        };
        actions.restore = [self, item] {
            if (self)
                self->start(self->restoreItem(item));
        };
        actions.deleteForever = [self, item] {
            if (self)
                self->start(self->deleteForever(item));
        };
        const bool selected = m_state.selectedKeys.contains(RecycleBinScreenState::selectionKey(item));
        // The tile gets the mode and the selected flag as fixed values; a changed selection shows
        // once the tiles are built again.
        column->addWidget(new RecycleBinItemTile(item, t, m_state.selectionMode, selected, actions, section));
    }
    return section;
}

// --- selection

void RecycleBinScreen::selectionChanged()
{
    // The mode follows from the keys: removing the last of them by toggleSelection ends it, adding
    // a first one starts it.
    m_state.selectionMode = !m_state.selectedKeys.isEmpty();
    // Rebuilt at the next turn: the tile or button that asked is still
    // running.
    QTimer::singleShot(0, this, guardedSlot([this] {
                           rebuildBar();
                           showItems();
                       }));
    // Listeners hear of the new state before the bar and the tiles have been redrawn.
    Q_EMIT stateChanged();
}

void RecycleBinScreen::toggleSelection(const RecycleBinItem& item)
{
    const QString key = RecycleBinScreenState::selectionKey(item);
    // remove returns false when the key was absent, and then it is added.
    if (!m_state.selectedKeys.remove(key))
        m_state.selectedKeys.insert(key);
    selectionChanged();
}

void RecycleBinScreen::startSelection(const RecycleBinItem& item)
{
    // Inserts without toggling, so a long press on an item already selected leaves it selected.
    m_state.selectedKeys.insert(RecycleBinScreenState::selectionKey(item));
    selectionChanged();
}

void RecycleBinScreen::selectAll()
{
    m_state.selectedKeys.clear();
    for (const RecycleBinItem& item : m_state.items)
        m_state.selectedKeys.insert(RecycleBinScreenState::selectionKey(item));
    selectionChanged();
}

void RecycleBinScreen::clearSelection()
{
    m_state.selectedKeys.clear();
    selectionChanged();
}

// --- store

QCoro::Task<> RecycleBinScreen::reload()
{
    QPointer<RecycleBinScreen> self = this;
    // The newest reload wins: if this one holds 4 and another has raised m_generation to 5, this
    // one leaves without touching the state.
    const quint64 generation = ++m_generation;
    std::optional<QList<RecycleBinItem>> loaded;
    try {
        loaded = userScoped<RecycleBinRepository>(m_container)->listItems();
    } catch (...) {
    }
    // self is tested first because reading m_generation needs the screen to exist.
    if (!self || generation != m_generation)
        co_return;
    m_state.loading = false;
    // After a failed listing loaded is still empty, and the previous items and selection remain;
    // loading has ended either way.
    if (loaded) {
        m_state.items = *loaded;
        QSet<QString> listed;
        for (const RecycleBinItem& item : m_state.items)
            listed.insert(RecycleBinScreenState::selectionKey(item));
        // Drops the keys of items that have left the bin, so the selected count does not include
        // them.
        m_state.selectedKeys.intersect(listed);
        if (m_state.selectedKeys.isEmpty())
            m_state.selectionMode = false;
    }
    rebuildBar();
    showItems();
    Q_EMIT stateChanged();
}

QCoro::Task<> RecycleBinScreen::reportAndReload(std::exception_ptr failure)
{
    QPointer<RecycleBinScreen> self = this;
    ui::reportSaveError(self.data(), texts(), failure);
    // What was done before the failure stays done: the list shows it.
    if (self)
        co_await reload();
}

// Ends a successful action. The bulk actions pass clear as true; after a single one the other
// selected items stay, and reload drops the key of an item no longer listed.
QCoro::Task<> RecycleBinScreen::finishAction(QString messageKey, bool clear)
{
    QPointer<RecycleBinScreen> self = this;
    if (!self)
        co_return;
    ui::showSnackMessage(self.data(), texts().tr(messageKey));
    if (clear) {
        m_state.selectedKeys.clear();
        m_state.selectionMode = false;
    }
    co_await reload();
}

// Passes a list of one through the bulk path, with clearAfter false so that other selected items
// keep their marks.
QCoro::Task<> RecycleBinScreen::restoreItem(RecycleBinItem item) { return restoreItems({item}, false); }

QCoro::Task<> RecycleBinScreen::deleteForever(RecycleBinItem item) { return deleteItems({item}, false); }

// The selection is copied when the call is made, so later changes to it do not alter what is
// restored.
QCoro::Task<> RecycleBinScreen::restoreSelected() { return restoreItems(m_state.selectedItems(), true); }

QCoro::Task<> RecycleBinScreen::deleteSelectedForever() { return deleteItems(m_state.selectedItems(), true); }

QCoro::Task<> RecycleBinScreen::restoreItems(QList<RecycleBinItem> items, bool clearAfter)
{
    QPointer<RecycleBinScreen> self = this;
    if (items.isEmpty())
        co_return;
    const bool done = co_await forEachItem(items, [](RecycleBinRepository& bin, const RecycleBinItem& i) {
        bin.restore(i);
    });
    // When done is false, forEachItem has already dealt with the failure, so no success message
    // may follow.
    if (done && self)
        co_await finishAction(QString::fromLatin1(kMessage_itemRestored), clearAfter);
}

// Unlike restoreItems this asks first. The list is a parameter by value and lives in the coroutine
// frame, so the items deleted are the ones chosen before the question, whatever reload does
// meanwhile.
QCoro::Task<> RecycleBinScreen::deleteItems(QList<RecycleBinItem> items, bool clearAfter)
{
    QPointer<RecycleBinScreen> self = this;
    if (items.isEmpty())
        co_return;
    const QString titleKey = QStringLiteral("permanentDelete");
    const QString textKey = QStringLiteral("permanentDeleteConfirm");
    const bool yes = co_await confirmAction(this, m_container, titleKey, textKey, titleKey, true);
    // The screen can be destroyed while the question is open; m_container is a member and must not
    // be read after that.
    if (!yes || !self)
        co_return;
    const bool done = co_await forEachItem(items, [](RecycleBinRepository& bin, const RecycleBinItem& i) {
        bin.deleteForever(i);
    });
    if (done && self)
        co_await finishAction(QString::fromLatin1(kMessage_itemPermanentlyDeleted), clearAfter);
}

QCoro::Task<> RecycleBinScreen::emptyBin()
{
    QPointer<RecycleBinScreen> self = this;
    const QString titleKey = QStringLiteral("emptyRecycleBin");
    const QString textKey = QStringLiteral("emptyRecycleBinConfirm");
    const bool yes = co_await confirmAction(this, m_container, titleKey, textKey, titleKey, true);
    if (!yes || !self)
        co_return;
    std::exception_ptr failure;
    try {
        // One repository call takes the place of the per-item loop, so m_state.items is not
        // consulted.
        userScoped<RecycleBinRepository>(m_container)->emptyBin();
    } catch (...) {
        // co_await is not permitted inside a catch handler, so the exception is stored and
        // reported after the block.
        failure = std::current_exception();
    }
    if (failure) {
        co_await reportAndReload(failure);
        co_return;
    }
    co_await finishAction(QString::fromLatin1(kMessage_recycleBinEmptied), true);
}

// Runs call for the items in order on one repository and stops at the first exception: if the
// second of three throws, the first stays done and the third is not tried. The result tells
// callers whether to show a success message.
QCoro::Task<bool> RecycleBinScreen::forEachItem(
    QList<RecycleBinItem> items, std::function<void(RecycleBinRepository&, const RecycleBinItem&)> call)
{
    QPointer<RecycleBinScreen> self = this;
    std::shared_ptr<RecycleBinRepository> bin;
    std::exception_ptr failure;
    try {
        bin = userScoped<RecycleBinRepository>(m_container);
        for (const RecycleBinItem& item : items)
            call(*bin, item);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self)
            co_await reportAndReload(failure);
        co_return false;
    }
    co_return true;
}

} // namespace qd
