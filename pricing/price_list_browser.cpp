/*
 * Builds a price list of folders and articles from the notifiers' state and turns clicks, menus
 * and drags into changes there. The open folder and the search text decide whether the body shows
 * article tiles, folder tiles or an empty state. When data or either of these changes,
 * scheduleRebuild queues one rebuild, which recreates the content from the current state. Only the
 * header is also refreshed at once, to show the count of added articles. The dialogs are
 * coroutines, so the browser may be gone when the code after a co_await runs.
 */
#include "pricing/price_list_browser.h"

#include "boq/grid_logic.h"
#include "boq/row_text.h"
#include "core/app_container.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/button_text.h"
#include "core/ui/colors.h"
#include "core/ui/flow_layout.h"
#include "core/ui/icons.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/save_error.h"
#include "core/ui/snack.h"
#include "core/ui/spinner.h"
#include "core/ui/style.h"
#include "pricing/article_editor.h"
#include "pricing/price_list_logic.h"
#include "store/catalog/catalog_notifiers.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qd {

namespace {


// Used only when the browser is shown as a dialog; with a close callback the surroundings decide
// its width.
constexpr int kDialogWidth = 420;
// The limit between a tap and a drag: a press released sooner inserts the article, a longer one
// starts dragging.
constexpr int kHoldToDragMs = 150;
constexpr int kInsertMessageMs = 4000;
// Limits how many tiles are created in one go, since each one consists of several widgets and a
// menu.
constexpr int kTilesPerPage = 40;
// These are glyph codes for ui::materialIcon, not characters to show in a text.
constexpr char16_t kMoreVert = 0xE5D4;
constexpr char16_t kFolder = 0xE2C7;
constexpr char16_t kCreateNewFolder = 0xE2CC;
constexpr char16_t kSearch = 0xE8B6;
constexpr char16_t kSearchOff = 0xEA76;
constexpr char16_t kInventory = 0xE179;

// Takes the text by value because replace changes it in place. Every "{n}" is filled, so "{n} /
// {n}" with 3 gives "3 / 3", and a text without it comes back unchanged.
QString withCount(QString text, int n)
{
    return text.replace(QStringLiteral("{n}"), QString::number(n));
}

// The label belongs to parent. Without a name the object name stays empty, which suits labels that
// nobody has to look up.
QLabel* textLabel(const QString& text, const char* kind, QWidget* parent, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    ui::setKind(label, kind);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Creates a button with an empty menu, which callers fetch with entriesOf and fill with menuEntry.
// The menu is a child of the button and is deleted with it.
QToolButton* menuButton(const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(ui::materialIcon(kMoreVert, ui::secondaryTextColor(), 20));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    // Opened by hand rather than through setMenu, which draws an arrow
    // beside the icon.
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("entries"));
    // The menu opens with its top left corner at the button's bottom left. popup returns at once,
    // so the click handler does not wait for a choice.
    QObject::connect(button, &QToolButton::clicked, menu,
                     [button, menu] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
    return button;
}

// Finds the menu by the object name that menuButton gives it, so the two names must stay equal.
// For a button made any other way the result is null.
QMenu* entriesOf(QToolButton* button)
{
    return button->findChild<QMenu*>(QStringLiteral("entries"), Qt::FindDirectChildrenOnly);
}

QAction* menuEntry(QMenu* menu, const char* name, const QString& text)
{
    QAction* action = menu->addAction(ui::literalButtonText(text));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// The small blue label that follows the pointer while an article is dragged.
QPixmap dragLabelPixmap(const QString& text, const QFont& base)
{
    QFont font = base;
    // pointSizeF is -1 for a font sized in pixels; 10 points are used then.
    font.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() : 10);
    const QFontMetrics metrics(font);
    // The 20 px are the side padding, 10 on each side. A text 100 px wide gives a label of 120 px,
    // and a longer one is shortened to 260 px so that the label stays within 280.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, 280 - 20);
    const QSize size(metrics.horizontalAdvance(shown) + 20, metrics.height() + 12);
    QPixmap pixmap(size);
    // A new pixmap has undefined content; the transparent fill keeps the corners outside the
    // rounded shape clear.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromRgba(ui::kPrimaryBlue));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 8, 8);
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, shown);
    return pixmap;
}

// A yes/no card: cancel answers no, the red delete button yes.
QCoro::Task<bool> askDeleteArticle(QWidget* context, const Translations& t, const QString& label)
{
    // The card starts without a parent and is handed to showOverlayDialog below. The references t
    // and label are used only before that wait.
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("deleteArticleDialog"));
    ui::setKind(card, ui::kind::dialog);
    card->setMinimumWidth(320);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(textLabel(t.tr(QStringLiteral("deleteArticle")), ui::kind::dialogTitle, card));
    auto* content = textLabel(label, ui::kind::body, card, "deleteArticleName");
    content->setWordWrap(true);
    column->addWidget(content);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(ui::literalButtonText(t.tr(QStringLiteral("cancel"))), card);
    cancel->setObjectName(QStringLiteral("deleteArticleCancel"));
    ui::setKind(cancel, ui::kind::text);
    auto* remove = new QPushButton(ui::literalButtonText(t.tr(QStringLiteral("delete"))), card);
    remove->setObjectName(QStringLiteral("deleteArticleConfirm"));
    ui::setKind(remove, ui::kind::filled);
    ui::setTone(remove, ui::tone::danger);
    buttons->addWidget(cancel);
    buttons->addWidget(remove);
    column->addLayout(buttons);
    // The dialog is looked up at the click, not now, because the card gets its parent later. It
    // must be the card's direct parent, otherwise the buttons do nothing.
    const auto answer = [card](bool yes) {
        if (auto* dialog = qobject_cast<ui::OverlayDialog*>(card->parentWidget()))
            dialog->finish(yes);
    };
    QObject::connect(cancel, &QPushButton::clicked, card, [answer] { answer(false); });
    QObject::connect(remove, &QPushButton::clicked, card, [answer] { answer(true); });
    const std::optional<QVariant> result = co_await ui::showOverlayDialog(context, card);
    // A dialog that ends without an answer counts as no, so nothing is deleted by accident.
    co_return result && result->toBool();
}

// The work categories of the seven phases; those already folders cannot be
// picked. Answers the picked category.
QCoro::Task<std::optional<ItemCategory>> pickFolderCategory(QWidget* context, const Translations& t,
                                                            QList<ItemCategory> taken)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("newFolderDialog"));
    ui::setKind(card, ui::kind::dialog);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(8);
    column->addWidget(textLabel(t.tr(QStringLiteral("newFolder")), ui::kind::dialogTitle, card));
    column->addWidget(textLabel(t.tr(QStringLiteral("pickTravaux")), ui::kind::secondary, card));
    auto* list = new QListWidget(card);
    list->setObjectName(QStringLiteral("folderChoices"));
    list->setFixedSize(380, 480);
    list->setFrameShape(QFrame::NoFrame);
    // The headings are 34 px high and the entries 30, so the list must not assume a single height.
    list->setUniformItemSizes(false);
    const auto finish = [card](const QVariant& answer) {
        if (auto* dialog = qobject_cast<ui::OverlayDialog*>(card->parentWidget()))
            dialog->finish(answer);
    };
    QFont headingFont = list->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 0.85);
    for (WorkPhase phase : kPickerWorkPhases) {
        auto* heading = new QListWidgetItem(workPhaseLabel(phase).toUpper(), list);
        // Without flags a heading can be neither selected nor picked; it also carries no category.
        heading->setFlags(Qt::NoItemFlags);
        heading->setFont(headingFont);
        heading->setForeground(ui::secondaryTextColor());
        heading->setSizeHint(QSize(0, 34));
        for (ItemCategory category : itemCategoriesOf(phase)) {
            auto* entry = new QListWidgetItem(itemCategoryTitle(category), list);
            entry->setData(Qt::UserRole, int(category));
            entry->setSizeHint(QSize(0, 30));
            // A category that is already a folder stays in the list with a check mark but is
            // disabled, so the user can see why it cannot be picked.
            if (taken.contains(category)) {
                entry->setFlags(Qt::NoItemFlags);
                entry->setIcon(ui::materialIcon(ui::icon::check, ui::mutedTextColor(), 16));
            } else {
                entry->setIcon(ui::materialIcon(kFolder, QColor::fromRgba(ui::kPrimaryBlue), 16));
            }
        }
    }
    // The enabled flag is tested before finishing, so a click on a heading or on a taken category
    // leaves the dialog open. An enabled entry answers with its category stored as an int, which
    // is turned back into an ItemCategory at the end.
    QObject::connect(list, &QListWidget::itemClicked, card, [finish](QListWidgetItem* item) {
        if (item->flags() & Qt::ItemIsEnabled)
            finish(item->data(Qt::UserRole));
    });
    column->addWidget(list);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(ui::literalButtonText(t.tr(QStringLiteral("cancel"))), card);
    cancel->setObjectName(QStringLiteral("newFolderCancel"));
    ui::setKind(cancel, ui::kind::text);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, card, [finish] { finish(QVariant()); });
    const std::optional<QVariant> result = co_await ui::showOverlayDialog(context, card);
    if (!result)
        co_return std::nullopt;
    co_return ItemCategory(result->toInt());
}

} // namespace

// ------------------------------------------------------------------ ArticleTile

ArticleTile::ArticleTile(const CatalogItem& item, QWidget* parent)
    : QFrame(parent), m_item(item), m_hold(new QTimer(this))
{
    // The timer runs once per press. A release while it is running is a tap; when it fires first,
    // the drag starts even if the pointer has not moved.
    m_hold->setSingleShot(true);
    m_hold->setInterval(kHoldToDragMs);
    connect(m_hold, &QTimer::timeout, this, guardedSlot([this] { startDrag(); }));
    setCursor(Qt::PointingHandCursor);
}

// Makes a new object at each call. The caller owns it until it is handed to QDrag::setMimeData, as
// startDrag does.
QMimeData* ArticleTile::dragPayload() const
{
    return catalogItemMimeData(m_item);
}

void ArticleTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_hold->start();
    QFrame::mousePressEvent(event);
}

// An active timer means that the hold time has not passed and no drag has begun. A release after
// 100 ms inside the tile emits tapped, one outside it only stops the timer, and after 200 ms the
// timer has fired and there is nothing left to do.
void ArticleTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_hold->isActive()) {
        m_hold->stop();
        if (rect().contains(event->position().toPoint()))
            Q_EMIT tapped();
    }
    QFrame::mouseReleaseEvent(event);
}

void ArticleTile::startDrag()
{
    // exec runs an event loop of its own, in which a queued rebuild can delete this tile. The
    // guarded pointer tells afterwards whether the members may still be used.
    QPointer<ArticleTile> self = this;
    auto* drag = new QDrag(this);
    drag->setMimeData(dragPayload());
    drag->setPixmap(dragLabelPixmap(articleDragLabel(m_item), font()));
    // The label sits 14 px right of and 18 px above the pointer.
    drag->setHotSpot(QPoint(-14, 18));
    auto* dim = new QGraphicsOpacityEffect(this);
    dim->setOpacity(0.3);
    // The tile takes ownership of the effect and dims while it is being dragged; setting null
    // after the drag deletes the effect and restores the normal look.
    setGraphicsEffect(dim);
    drag->exec(Qt::CopyAction);
    if (self)
        setGraphicsEffect(nullptr);
}

// ------------------------------------------------------------- PriceListBrowser

PriceListBrowser::PriceListBrowser(AppContainer& container, std::function<void()> onClose, QWidget* parent)
    : QFrame(parent), m_container(container), m_onClose(std::move(onClose))
{
    // The close callback also selects the mode: without one the browser is styled as a dialog card
    // here and gets its own size in showEvent. The constructor creates the fixed widgets once;
    // texts, chips, the folder menu and the body come from rebuild.
    setObjectName(QStringLiteral("priceListBrowser"));
    if (!m_onClose)
        ui::setKind(this, ui::kind::dialog);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    m_title = textLabel(QString(), ui::kind::title, this, "priceListTitle");
    top->addWidget(m_title);
    m_addedLabel = textLabel(QString(), ui::kind::chip, this, "addedCountLabel");
    top->addWidget(m_addedLabel);
    top->addStretch(1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("priceListCloseButton"));
    m_close->setAutoRaise(true);
    m_close->setIcon(ui::materialIcon(ui::icon::close, ui::secondaryTextColor(), 22));
    // This text comes from Qt's own translations, so it follows the installed Qt translator and
    // not the Translations object used elsewhere here.
    m_close->setToolTip(QCoreApplication::translate("QPlatformTheme", "Close"));
    top->addWidget(m_close);
    column->addLayout(top);

    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("catalogChips"));
    // The layout installs itself on m_chips, which is how rebuildHeader reaches it through
    // layout().
    new FlowLayout(m_chips, 6);
    column->addWidget(m_chips);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("priceListSearchField"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->addAction(ui::materialIcon(kSearch, ui::secondaryTextColor(), 18), QLineEdit::LeadingPosition);
    searchRow->addWidget(m_searchField, 1);
    m_headerAction = new QPushButton(this);
    m_headerAction->setObjectName(QStringLiteral("priceListHeaderAction"));
    ui::setKind(m_headerAction, ui::kind::outlined);
    ui::setStyleFlag(m_headerAction, "dense", true);
    searchRow->addWidget(m_headerAction);
    column->addLayout(searchRow);

    m_breadcrumb = new QWidget(this);
    m_breadcrumb->setObjectName(QStringLiteral("priceListBreadcrumb"));
    auto* crumbs = new QHBoxLayout(m_breadcrumb);
    crumbs->setContentsMargins(0, 0, 0, 0);
    crumbs->setSpacing(6);
    m_back = new QPushButton(m_breadcrumb);
    m_back->setObjectName(QStringLiteral("allFoldersButton"));
    ui::setKind(m_back, ui::kind::text);
    ui::setStyleFlag(m_back, "dense", true);
    m_back->setIcon(ui::materialIcon(ui::icon::arrowBack, QColor::fromRgba(ui::kPrimaryBlue), 18));
    crumbs->addWidget(m_back);
    crumbs->addWidget(textLabel(QStringLiteral("/"), ui::kind::secondary, m_breadcrumb));
    m_folderName = textLabel(QString(), ui::kind::body, m_breadcrumb, "openFolderLabel");
    // The ignored width keeps a long folder name from widening the whole browser.
    m_folderName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    crumbs->addWidget(m_folderName, 1);
    column->addWidget(m_breadcrumb);

    auto* divider = new QFrame(this);
    ui::setKind(divider, ui::kind::divider);
    column->addWidget(divider);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("priceListBody"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel or the dialog card shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    // Article tiles are built a page at a time as the list scrolls.
    const auto more = guardedSlot([this] {
        // The next page is built 300 px before the end, so that scrolling does not run into a gap.
        // With a maximum of 1300 this happens from a value of 1000 on.
        QScrollBar* bar = m_scroll->verticalScrollBar();
        if (!m_pending.isEmpty() && bar->value() >= bar->maximum() - 300)
            appendArticleTiles();
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, more);
    // Scrolling alone is not enough: a first page shorter than the view gives no scroll movement.
    // The range changes when tiles are added, so pages follow until the view is filled or nothing
    // is pending.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, more);

    connect(m_close, &QToolButton::clicked, this, guardedSlot([this] { close(); }));
    connect(m_searchField, &QLineEdit::textChanged, this, guardedSlot([this](const QString& text) {
                // Text that m_search already holds needs no new content, so the rebuild is
                // skipped.
                if (text == m_search)
                    return;
                m_search = text;
                scheduleRebuild();
            }));
    // The folder is looked up at the click, by the same test that rebuildHeader uses for the
    // button's text and icon. The two must change together.
    connect(m_headerAction, &QPushButton::clicked, this, guardedSlot([this] {
                if (m_openFolder)
                    runGuarded(editArticle(std::nullopt, *m_openFolder));
                else
                    runGuarded(createFolder());
            }));
    connect(m_back, &QPushButton::clicked, this, guardedSlot([this] { openFolderAt(std::nullopt); }));

    // All five sources share one slot. Prices depend on the project's currency, and the texts on
    // the language, so a change of either rebuilds the tiles as well.
    const auto rebuildAll = guardedSlot([this] { scheduleRebuild(); });
    connect(&container.get<TranslationsProvider>(), &StateHolderBase::changed, this, rebuildAll);
    connect(&container.get<CatalogItemsNotifier>(), &StateHolderBase::changed, this, rebuildAll);
    connect(&container.get<CatalogNotifier>(), &StateHolderBase::changed, this, rebuildAll);
    connect(&container.get<PriceFoldersNotifier>(), &StateHolderBase::changed, this, rebuildAll);
    connect(&container.get<ProjectConfigNotifier>(), &StateHolderBase::changed, this, rebuildAll);
    // The first build can run directly, since no tile or menu exists yet that it could delete.
    rebuild();
}

// Gives a reference into the provider's state. Coroutines that need texts after a wait take a copy
// first.
const Translations& PriceListBrowser::texts() const
{
    return m_container.get<TranslationsProvider>().state();
}

// Reads the currency anew at each call, so rebuilt tiles show the project's current one.
CurrencyType PriceListBrowser::currency() const
{
    return m_container.get<ProjectConfigNotifier>().state().config.currency;
}

// Sizes the dialog form each time it is shown: a fixed width and 85 % of the window's height, so
// 680 px in a window of 800. Without another window around it the height is left alone.
void PriceListBrowser::showEvent(QShowEvent* event)
{
    if (!m_onClose) {
        setFixedWidth(kDialogWidth);
        if (QWidget* w = window(); w && w != this)
            setFixedHeight(int(w->height() * 0.85));
    }
    QFrame::showEvent(event);
}

// Tries three ways in order: the owner's callback, then finishing the overlay dialog that holds
// the browser, and finally removing the widget itself.
void PriceListBrowser::close()
{
    if (m_onClose) {
        m_onClose();
        return;
    }
    if (auto* dialog = qobject_cast<ui::OverlayDialog*>(parentWidget())) {
        dialog->finish(QVariant());
        return;
    }
    hide();
    // Deletion is deferred because the close button's click is still being handled inside this
    // widget.
    deleteLater();
}

void PriceListBrowser::scheduleRebuild()
{
    // Never at once: the tile or menu that asked for it may still be on the
    // call stack.
    if (m_rebuildPending)
        return;
    // Further requests are dropped until the queued one runs. Choosing a catalogue, for example,
    // can report a change and also opens the folder list, yet leads to one rebuild.
    m_rebuildPending = true;
    // The timer is tied to this object, so the call is dropped when the browser is destroyed
    // first.
    QTimer::singleShot(0, this, guardedSlot([this] { rebuild(); }));
}

void PriceListBrowser::rebuild()
{
    // Cleared before the work, so that a change arriving during the rebuild can queue another one.
    m_rebuildPending = false;
    rebuildHeader();
    rebuildBody();
}

// Refreshes the fixed widgets in place but deletes and recreates the catalogue chips and the
// folder menu. Handlers of those must therefore go through scheduleRebuild. insertArticle may call
// it directly, because its click comes from an article tile in the body.
void PriceListBrowser::rebuildHeader()
{
    const Translations& t = texts();
    m_title->setText(t.tr(QStringLiteral("listingTitle")));
    m_addedLabel->setText(withCount(t.tr(QStringLiteral("nAdded")), m_added));
    m_addedLabel->setVisible(m_added > 0);

    const CatalogState& catalogs = m_container.get<CatalogNotifier>().state();
    qDeleteAll(m_chips->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly));
    // With a single catalogue there is nothing to choose, so no chips are made and their row is
    // hidden.
    if (catalogs.catalogs.size() > 1) {
        for (const Catalog& catalog : catalogs.catalogs) {
            auto* chip = new QPushButton(ui::literalButtonText(catalog.name), m_chips);
            chip->setObjectName(QStringLiteral("catalogChip_") + catalog.id);
            ui::setKind(chip, ui::kind::chip);
            chip->setCheckable(true);
            chip->setChecked(catalog.id == catalogs.selectedCatalogId);
            // The slot keeps a copy of the id, because the catalogue belongs to a state that may
            // be replaced before the click.
            const QString id = catalog.id;
            connect(chip, &QPushButton::clicked, this, guardedSlot([this, id] {
                        m_container.get<CatalogNotifier>().selectCatalog(id);
                        // The open folder and the search belong to the previous catalogue's view,
                        // so both are reset.
                        openFolderAt(std::nullopt);
                    }));
            m_chips->layout()->addWidget(chip);
        }
    }
    m_chips->setVisible(catalogs.catalogs.size() > 1);

    const QString hint = m_openFolder
        ? t.tr(QStringLiteral("searchInFolder")).replace(QStringLiteral("{folder}"), folderLabel(*m_openFolder, t))
        : t.tr(QStringLiteral("searchAll"));
    m_searchField->setPlaceholderText(hint);
    const QColor blue = QColor::fromRgba(ui::kPrimaryBlue);
    if (m_openFolder) {
        m_headerAction->setText(ui::literalButtonText(t.tr(QStringLiteral("newArticle"))));
        m_headerAction->setIcon(ui::materialIcon(ui::icon::add, blue, 18));
    } else {
        m_headerAction->setText(ui::literalButtonText(t.tr(QStringLiteral("newFolder"))));
        m_headerAction->setIcon(ui::materialIcon(kCreateNewFolder, blue, 18));
    }

    m_breadcrumb->setVisible(m_openFolder.has_value());
    // The old menu button goes even when a folder stays open, since its entries depend on the
    // folder and its number of articles. Resetting the pointer keeps the next call from deleting
    // it twice.
    delete m_breadcrumbMenu;
    m_breadcrumbMenu = nullptr;
    if (m_openFolder) {
        m_back->setText(ui::literalButtonText(t.tr(QStringLiteral("allFolders"))));
        m_folderName->setText(folderLabel(*m_openFolder, t));
        const int count = articleCountIn(*m_openFolder, m_container.get<CatalogItemsNotifier>().state().items);
        m_breadcrumbMenu = folderMenuButton(*m_openFolder, count, m_breadcrumb);
        m_breadcrumbMenu->setObjectName(QStringLiteral("breadcrumbFolderMenu"));
        m_breadcrumb->layout()->addWidget(m_breadcrumbMenu);
    }
}

void PriceListBrowser::clearBody()
{
    // The pending articles must go first: changing the content can alter the scroll range, and the
    // slot on that signal would then add old articles to the new body.
    m_pending.clear();
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("priceListContent"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 4, 0, 12);
    m_bodyLayout->setSpacing(0);
    // The stretch stays the last item and pushes the content to the top. Other code therefore
    // inserts at count() - 1, or at 0 for the spinner.
    m_bodyLayout->addStretch(1);
    m_scroll->setWidget(m_body); // deletes the previous content
    // Has to come after setWidget, which turns the automatic background on.
    m_body->setAutoFillBackground(false);
}

// Picks one of the views in a fixed order: a spinner while loading, then articles if
// listedArticles gives a list, otherwise folders. A list without entries is different from no
// list: the first shows an empty state, the second leads to the folders.
void PriceListBrowser::rebuildBody()
{
    clearBody();
    const Translations& t = texts();
    const CatalogItemsState& items = m_container.get<CatalogItemsNotifier>().state();
    // Nothing else is needed here, because the items notifier's next change queues another
    // rebuild.
    if (items.isLoading) {
        auto* spinner = new ui::Spinner(m_body);
        spinner->setObjectName(QStringLiteral("priceListSpinner"));
        m_bodyLayout->insertWidget(0, spinner, 0, Qt::AlignHCenter);
        return;
    }
    const std::optional<QList<CatalogItem>> listed = listedArticles(items.items, m_openFolder, m_search);
    if (listed) {
        const bool searching = !m_search.trimmed().isEmpty();
        if (listed->isEmpty()) {
            // An open folder without a search is really empty, so a button for a new article is
            // offered. After a search the articles may just not match, so only the message is
            // shown.
            if (m_openFolder && !searching) {
                // The button keeps the folder it was made for, whatever m_openFolder holds at the
                // click.
                const ItemCategory folder = *m_openFolder;
                addEmptyState(t.tr(QStringLiteral("folderEmpty")), kInventory, t.tr(QStringLiteral("newArticle")),
                              [this, folder] { runGuarded(editArticle(std::nullopt, folder)); });
            } else {
                addEmptyState(t.tr(QStringLiteral("noItemsFound")), kSearchOff, QString(), {});
            }
            return;
        }
        // Set before the first page because articleRow reads it, and kept for the pages that
        // follow while scrolling.
        m_listingAllFolders = !m_openFolder;
        m_pending = *listed;
        appendArticleTiles();
        return;
    }
    const QList<ItemCategory> categories =
        folderCategories(m_container.get<PriceFoldersNotifier>().state(), items.items);
    if (categories.isEmpty()) {
        addEmptyState(t.tr(QStringLiteral("noFolders")), kCreateNewFolder, t.tr(QStringLiteral("newFolder")),
                      [this] { runGuarded(createFolder()); });
        return;
    }
    addFolderTiles(categories);
}

// An action is needed only together with a button text. Callers without a button may pass an empty
// function, as it is then never connected or called.
void PriceListBrowser::addEmptyState(const QString& text, char16_t glyph, const QString& buttonText,
                                     std::function<void()> action)
{
    auto* box = new QWidget(m_body);
    box->setObjectName(QStringLiteral("priceListEmptyState"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 48, 16, 16);
    column->setSpacing(12);
    auto* icon = new QLabel(box);
    icon->setPixmap(ui::materialIcon(glyph, ui::mutedTextColor(), 48).pixmap(48, 48));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* label = textLabel(text, ui::kind::secondary, box, "priceListEmptyText");
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    if (!buttonText.isEmpty()) {
        auto* button = new QPushButton(ui::literalButtonText(buttonText), box);
        button->setObjectName(QStringLiteral("priceListEmptyButton"));
        ui::setKind(button, ui::kind::filled);
        // The action is copied into the slot, since the parameter ends with this call while the
        // button lives on.
        connect(button, &QPushButton::clicked, this, guardedSlot([action] { action(); }));
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    m_bodyLayout->insertWidget(m_bodyLayout->count() - 1, box);
}

void PriceListBrowser::addFolderTiles(const QList<ItemCategory>& categories)
{
    const QList<CatalogItem>& items = m_container.get<CatalogItemsNotifier>().state().items;
    const auto add = [this](QWidget* w) { m_bodyLayout->insertWidget(m_bodyLayout->count() - 1, w); };
    bool headed = false;
    for (ItemCategory category : categories) {
        // The heading goes in once, before the first special folder. It covers just these folders
        // as long as the list has them last: two phase folders followed by two special ones give
        // two tiles, the heading and two more tiles.
        if (isSpecialFolder(category) && !headed) {
            auto* heading = textLabel(texts().tr(QStringLiteral("otherFolders")).toUpper(), ui::kind::caption,
                                      m_body, "otherFoldersHeading");
            heading->setContentsMargins(12, 16, 0, 4);
            add(heading);
            headed = true;
        }
        add(folderTile(category, articleCountIn(category, items)));
    }
}

// The tile is a push button with a layout of labels inside. Its labels let mouse events through,
// so a click on the name or the count still presses the tile, while the menu button handles its
// own clicks.
QWidget* PriceListBrowser::folderTile(ItemCategory category, int count)
{
    const Translations& t = texts();
    auto* tile = new QPushButton(m_body);
    tile->setObjectName(QStringLiteral("folderTile_") + storedKey(category));
    ui::setKind(tile, ui::kind::text);
    tile->setMinimumHeight(56);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 6, 4, 6);
    row->setSpacing(12);
    auto* icon = new QLabel(tile);
    icon->setPixmap(ui::materialIcon(kFolder, QColor::fromRgba(ui::kPrimaryBlue), 26).pixmap(26, 26));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    // From here on this name hides the member function texts(), which is why the translations were
    // fetched at the top.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = textLabel(folderLabel(category, t), ui::kind::body, tile, "folderName");
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(name);
    // Special folders get no second line, because only the others show a work phase.
    if (!isSpecialFolder(category)) {
        auto* phase = textLabel(workPhaseLabel(itemCategoryPhase(category)), ui::kind::hint, tile, "folderPhase");
        phase->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(phase);
    }
    row->addLayout(texts, 1);
    auto* countLabel = textLabel(withCount(t.tr(QStringLiteral("articlesCount")), count), ui::kind::secondary, tile,
                                 "folderCount");
    countLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(countLabel);
    QToolButton* menu = folderMenuButton(category, count, tile);
    menu->setObjectName(QStringLiteral("folderMenu"));
    row->addWidget(menu);
    connect(tile, &QPushButton::clicked, this, guardedSlot([this, category] { openFolderAt(category); }));
    return tile;
}

// Serves both the folder tiles and the breadcrumb. The caller passes the number of articles and
// sets the object name afterwards.
QToolButton* PriceListBrowser::folderMenuButton(ItemCategory category, int count, QWidget* parent)
{
    const Translations& t = texts();
    QToolButton* button = menuButton(t.tr(QStringLiteral("menuMore")), parent);
    QMenu* menu = entriesOf(button);
    // The open folder needs no entry to open it. In the folder list no folder is open, and an
    // empty optional differs from every category, so each tile gets the entry.
    if (m_openFolder != category) {
        QAction* open = menuEntry(menu, "open", t.tr(QStringLiteral("openAction")));
        connect(open, &QAction::triggered, this, guardedSlot([this, category] { openFolderAt(category); }));
    }
    QString label = t.tr(QStringLiteral("deleteFolder"));
    // A folder with 3 articles shows the reason on a second line, and its delete entry is greyed
    // and disabled; with 0 the entry is red and works.
    if (count > 0)
        label += QStringLiteral("\n") + withCount(t.tr(QStringLiteral("folderNotEmpty")), count);
    QAction* remove = menuEntry(menu, "delete", label);
    remove->setIcon(ui::materialIcon(ui::icon::deleteIcon,
                                     count > 0 ? ui::mutedTextColor() : QColor::fromRgba(ui::kErrorRed), 18));
    remove->setEnabled(count == 0);
    connect(remove, &QAction::triggered, this, guardedSlot([this, category] { deleteFolder(category); }));
    return button;
}

// Moves the next page from m_pending into the body: 100 articles are built as 40, 40 and 20. An
// empty list adds nothing.
void PriceListBrowser::appendArticleTiles()
{
    // The type is given because the constant is an int and the list size a qsizetype, which
    // std::min cannot take together.
    const qsizetype n = std::min<qsizetype>(kTilesPerPage, m_pending.size());
    for (qsizetype i = 0; i < n; ++i)
        m_bodyLayout->insertWidget(m_bodyLayout->count() - 1, articleRow(m_pending.at(i)));
    m_pending.remove(0, n);
}

// Builds one tile with its title, price, unit and menu, and connects a tap and the menu entries to
// the article's actions.
QWidget* PriceListBrowser::articleRow(const CatalogItem& item)
{
    const Translations& t = texts();
    auto* tile = new ArticleTile(item, m_body);
    tile->setObjectName(QStringLiteral("articleTile"));
    tile->setProperty("articleId", item.id);
    ui::setKind(tile, ui::kind::card);
    tile->setToolTip(t.tr(QStringLiteral("tapToInsert")));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 8, 4, 8);
    row->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = textLabel(articleDragLabel(item), ui::kind::body, tile, "articleTitle");
    title->setWordWrap(true);
    // Wrapped titles are cut to about two lines, with 4 px to spare, so that one long title cannot
    // make a tile very tall.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    // The folder is named only when articles from all folders are listed; inside one folder it
    // would be the same on each tile.
    if (m_listingAllFolders)
        texts->addWidget(textLabel(folderLabel(item.category, t), ui::kind::hint, tile, "articleFolder"));
    row->addLayout(texts, 1);
    auto* prices = new QVBoxLayout;
    prices->setSpacing(0);
    auto* price = textLabel(formatCurrencyAmount(currency(), item.unitPrice), ui::kind::body, tile, "articlePrice");
    price->setAlignment(Qt::AlignRight);
    prices->addWidget(price);
    auto* unit = textLabel(QStringLiteral("/ ") + unitLabel(item.unitType), ui::kind::hint, tile, "articleUnit");
    unit->setAlignment(Qt::AlignRight);
    prices->addWidget(unit);
    row->addLayout(prices);
    // The tile detects taps and holds itself, so its labels must not take the mouse events.
    for (QLabel* label : tile->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    QToolButton* menuButtonWidget = menuButton(t.tr(QStringLiteral("menuMore")), tile);
    menuButtonWidget->setObjectName(QStringLiteral("articleMenu"));
    QMenu* menu = entriesOf(menuButtonWidget);
    QAction* insert = menuEntry(menu, "insert", t.tr(QStringLiteral("insertInWorkspace")));
    QAction* edit = menuEntry(menu, "edit", t.tr(QStringLiteral("editArticle")));
    menu->addSeparator();
    QAction* remove = menuEntry(menu, "delete", t.tr(QStringLiteral("delete")));
    remove->setIcon(ui::materialIcon(ui::icon::deleteIcon, QColor::fromRgba(ui::kErrorRed), 18));
    row->addWidget(menuButtonWidget);

    // Each slot holds its own copy of the article, so it does not depend on the notifier's list,
    // which may have changed by the time of the click.
    connect(tile, &ArticleTile::tapped, this, guardedSlot([this, item] { insertArticle(item); }));
    connect(insert, &QAction::triggered, this, guardedSlot([this, item] { insertArticle(item); }));
    connect(edit, &QAction::triggered, this, guardedSlot([this, item] { runGuarded(editArticle(item, item.category)); }));
    connect(remove, &QAction::triggered, this, guardedSlot([this, item] { runGuarded(deleteArticle(item)); }));
    return tile;
}

// Opens a folder, or the folder list when given no category, and always drops the search. The
// widgets change only in the queued rebuild, so tiles, chips and menus can call this from their
// own handlers.
void PriceListBrowser::openFolderAt(std::optional<ItemCategory> category)
{
    m_openFolder = category;
    m_search.clear();
    // Clearing the field would emit textChanged; with the signal blocked, the call below is the
    // only request for a rebuild.
    const QSignalBlocker quiet(m_searchField);
    m_searchField->clear();
    scheduleRebuild();
}

// For handlers that finish in one go. The coroutines report with their own guarded pointer and
// copied texts, as this object may be gone by then.
void PriceListBrowser::reportFailure(const QString& failure)
{
    ui::reportSaveError(QPointer<QWidget>(this), texts(), failure);
}

// Adds the article as a row, then raises the count and offers an undo. Only the header is
// refreshed, so the list keeps its scroll position and its loaded pages.
void PriceListBrowser::insertArticle(const CatalogItem& item)
{
    auto& rows = m_container.get<ComputationRowsNotifier>();
    try {
        rows.insertRow(listingItemToRow(item));
    } catch (const std::exception& e) {
        reportFailure(errorText(e));
        // Returning here keeps a failed insert out of the count and shows no success message.
        return;
    }
    ++m_added;
    rebuildHeader();
    const Translations& t = texts();
    // The message can outlive the browser. Its undo works on the rows notifier directly and
    // touches the count only if the browser still exists.
    QPointer<PriceListBrowser> self = this;
    ui::SnackOptions options;
    options.durationMs = kInsertMessageMs;
    options.action = ui::SnackAction{t.tr(QStringLiteral("undo")), [self, rows = &rows] {
                                         guarded([rows] { rows->undo(); });
                                         if (!self)
                                             return;
                                         // The count stops at 0, at which rebuildHeader hides the
                                         // label.
                                         self->m_added = std::max(0, self->m_added - 1);
                                         self->rebuildHeader();
                                     }};
    ui::showSnackMessage(QPointer<QWidget>(this),
                         t.tr(QStringLiteral("addedToWorkspace")).replace(QStringLiteral("{name}"), articleDragLabel(item)),
                         options);
}

// Edits a copy of the article, or a new one in the given category, and saves only if the editor
// answers. Both parameters are passed by value because the coroutine outlives the call that
// started it.
QCoro::Task<> PriceListBrowser::editArticle(std::optional<CatalogItem> item, ItemCategory category)
{
    // Everything needed after the editor closes is collected now. The save goes through the
    // container and still happens if the browser has been closed meanwhile; only the error message
    // needs the widget.
    QPointer<PriceListBrowser> self = this;
    AppContainer* c = &m_container;
    const Translations t = texts();
    const bool isNew = !item.has_value();
    // A new article needs a selected catalogue: value() throws without one. An existing article
    // does not ask for it.
    const CatalogItem edited =
        item ? *item : newArticle(c->get<CatalogNotifier>().selectedCatalogId().value(), category);
    const std::optional<CatalogItem> answer = co_await showArticleEditor(this, edited, isNew, currency(), t);
    if (!answer)
        co_return;
    auto& items = c->get<CatalogItemsNotifier>();
    items.saveArticle(*answer, isNew);
    // The holder keeps a failed write's text in its state.
    std::optional<QString> failure = items.state().error;
    try {
        // Uses the answer's category rather than the parameter, since the edited article may name
        // another folder than the one it started from.
        c->get<PriceFoldersNotifier>().ensureFolder(answer->category);
    } catch (const std::exception& e) {
        // Only one message is shown, and the failed save of the article takes precedence over the
        // folder's error.
        if (!failure)
            failure = errorText(e);
    }
    if (failure && self)
        ui::reportSaveError(QPointer<QWidget>(self.data()), t, *failure);
}

// Takes the article by value, as the tile it came from may be deleted while the question is open.
// After the wait only the container pointer and this copy are used.
QCoro::Task<> PriceListBrowser::deleteArticle(CatalogItem item)
{
    AppContainer* c = &m_container;
    const bool yes = co_await askDeleteArticle(this, texts(), articleDragLabel(item));
    if (!yes)
        co_return;
    c->get<CatalogItemsNotifier>().deleteArticle(item.id);
}

// On failure the view stays as it is. On success the folder list replaces the folder if it was the
// open one; otherwise nothing is done to the view here.
void PriceListBrowser::deleteFolder(ItemCategory category)
{
    try {
        m_container.get<PriceFoldersNotifier>().deleteFolder(category);
    } catch (const std::exception& e) {
        reportFailure(errorText(e));
        return;
    }
    if (m_openFolder == category)
        openFolderAt(std::nullopt);
}

QCoro::Task<> PriceListBrowser::createFolder()
{
    QPointer<PriceListBrowser> self = this;
    AppContainer* c = &m_container;
    const Translations t = texts();
    // Collected the same way as the folders on display, so the dialog disables exactly the
    // categories that have a tile at this moment.
    const QList<ItemCategory> taken =
        folderCategories(c->get<PriceFoldersNotifier>().state(), c->get<CatalogItemsNotifier>().state().items);
    const std::optional<ItemCategory> picked = co_await pickFolderCategory(this, t, taken);
    if (!picked)
        co_return;
    try {
        c->get<PriceFoldersNotifier>().ensureFolder(*picked);
    } catch (const std::exception& e) {
        if (self)
            ui::reportSaveError(QPointer<QWidget>(self.data()), t, errorText(e));
        // After a failure no folder is opened, so the user stays in the current view.
        co_return;
    }
    // The new folder is stored even when the browser has closed meanwhile; opening it needs the
    // browser.
    if (self)
        self->openFolderAt(*picked);
}

} // namespace qd
