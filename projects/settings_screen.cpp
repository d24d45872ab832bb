/*
 * Shows the settings page as a column of titled cards plus an index that jumps to a card. The
 * controls write to the notifiers in the container, and a change in language, currency, theme or
 * sign-in state makes rebuild() discard the widgets and create them again from the current state.
 * What must outlive a rebuild is therefore kept outside the widgets: the selected section and the
 * bin count are members, and the scroll offset is carried over. Index entries and cards are
 * matched only by position, so both lists must keep the same order. Work that waits for another
 * page or a dialog runs in coroutines that check whether the screen still exists before they go
 * on.
 */
#include "projects/settings_screen.h"

#include "core/app_container.h"
#include "core/auth/auth_notifier.h"
#include "core/enums.h"
#include "core/guard.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/ui/button_text.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "projects/home_screen.h"
#include "projects/list_page_kit.h"
#include "projects/project_icons.h"
#include "store/project/user_scope.h"
#include "store/recycle_bin/recycle_bin_repository.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qd {

namespace {
constexpr int kContentMaxWidth = 720;
// A lower bound rather than a fixed width: buildIndex widens the column when a translated label
// needs more.
constexpr int kIndexWidth = 170;
// Goes through ui::scaledDuration before use; a result of zero or less makes the scroll jump
// instead of animate.
constexpr int kScrollMs = 250;

// One line of a section: optional leading icon, title and subtitle, then an
// optional value text and control; with a tap action the whole row reacts
// and shows a chevron.
class SettingsTile : public QWidget {
public:
    // An empty onTap makes a passive row without hand cursor or chevron, and an empty subtitle
    // creates no label at all, so the title stays vertically centred. The trailing control may be
    // null.
    SettingsTile(const QString& name, std::optional<char16_t> icon, const QString& title, const QString& subtitle,
                 QWidget* trailing, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_onTap(std::move(onTap))
    {
        setObjectName(name);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        if (icon) {
            auto* glyph = new QLabel(this);
            glyph->setPixmap(ui::materialIcon(*icon, ui::secondaryTextColor(), 22).pixmap(22, 22));
            row->addWidget(glyph, 0, Qt::AlignVCenter);
        }
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* heading = new QLabel(title, this);
        heading->setObjectName(QStringLiteral("tileTitle"));
        ui::setKind(heading, ui::kind::body);
        heading->setWordWrap(true);
        texts->addWidget(heading);
        if (!subtitle.isEmpty()) {
            auto* sub = new QLabel(subtitle, this);
            sub->setObjectName(QStringLiteral("tileSubtitle"));
            ui::setKind(sub, ui::kind::secondary);
            sub->setWordWrap(true);
            texts->addWidget(sub);
        }
        row->addLayout(texts, 1);
        // Created for every tile but hidden, so that setValue can fill it later without touching
        // the row's layout; a hidden widget takes no room there.
        m_value = new QLabel(this);
        m_value->setObjectName(QStringLiteral("tileValue"));
        ui::setKind(m_value, ui::kind::secondary);
        m_value->hide();
        row->addWidget(m_value, 0, Qt::AlignVCenter);
        if (trailing) {
            // Callers create the control without a parent; from here on the tile owns it and
            // destroys it with itself.
            trailing->setParent(this);
            row->addWidget(trailing, 0, Qt::AlignVCenter);
        }
        if (m_onTap) {
            setCursor(Qt::PointingHandCursor);
            auto* chevron = new QLabel(this);
            chevron->setPixmap(ui::materialIcon(ui::icon::chevronRight, ui::mutedTextColor(), 20).pixmap(20, 20));
            row->addWidget(chevron, 0, Qt::AlignVCenter);
        }
        setAccessibleName(title);
    }

    // An empty text hides the label again, which is how a bin count that is not known yet shows
    // nothing.
    void setValue(const QString& value)
    {
        m_value->setText(value);
        m_value->setVisible(!value.isEmpty());
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The tap counts on release and only inside the tile, so pressing and then dragging off
        // the row cancels it.
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            guarded(m_onTap);
    }

private:
    // Empty for a passive tile; both the constructor and the release handler test it before use.
    std::function<void()> m_onTap;
    QLabel* m_value;
};

// A card with a title and tiles separated by thin dividers.
QFrame* settingsSection(const QString& name, const QString& title, const QList<QWidget*>& tiles, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    ui::setKind(card, ui::kind::card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 12, 0, 4);
    column->setSpacing(0);
    auto* heading = new QLabel(title.toUpper(), card);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    ui::setKind(heading, ui::kind::caption);
    heading->setContentsMargins(16, 0, 16, 4);
    column->addWidget(heading);
    // The divider goes before each tile except the first, so three tiles get two dividers and a
    // single tile gets none.
    for (int i = 0; i < tiles.size(); ++i) {
        if (i > 0) {
            auto* rule = new QFrame(card);
            ui::setKind(rule, ui::kind::divider);
            column->addWidget(rule);
        }
        // The tiles arrive without a parent, and the card takes ownership of them here.
        tiles[i]->setParent(card);
        column->addWidget(tiles[i]);
    }
    return card;
}

// A segmented choice: the current option on the primary blue.
template <typename T>
QWidget* choiceChips(const char* name, const QList<std::pair<T, QString>>& options, T current,
                     std::function<void(T)> onSelect)
{
    // Has no parent yet; the tile that receives it as its trailing control adopts it. The button
    // group is a child of the box and goes with it.
    auto* box = new QWidget;
    box->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    for (const auto& [value, label] : options) {
        auto* chip = new QPushButton(label, box);
        // The name is built from the visible label, for example languageChips_FR. Chips with
        // translated labels, such as the themes, therefore change their object name with the
        // language.
        chip->setObjectName(QString::fromLatin1(name) + QLatin1Char('_') + label);
        ui::setKind(chip, ui::kind::chip);
        chip->setCheckable(true);
        // Setting the check mark in code does not emit clicked, so building the chips never calls
        // onSelect.
        chip->setChecked(value == current);
        chip->setCursor(Qt::PointingHandCursor);
        group->addButton(chip);
        // The handler runs long after the option list is gone, so it keeps its own copy of the
        // value.
        const T chosen = value;
        QObject::connect(chip, &QPushButton::clicked, box, guardedSlot([onSelect, chosen](bool) { onSelect(chosen); }));
        row->addWidget(chip);
    }
    return box;
}

void openExternalLink(const QString& address)
{
    // Strict parsing rejects a malformed address instead of repairing it; such an address, like an
    // empty one, is ignored without a message.
    const QUrl url(address, QUrl::StrictMode);
    if (!address.isEmpty() && url.isValid())
        guarded([&] { QDesktopServices::openUrl(url); }, [](std::exception_ptr) {});
}
} // namespace

QString settingsFooterText(const Translations& t)
{
    return t.tr(QStringLiteral("appTitle")) + QLatin1Char(' ') + QLatin1String(kAppVersion) +
           QStringLiteral(" \u00B7 ") + QLatin1String(kAppMaker);
}

QString binCountText(std::optional<int> count, const Translations& t)
{
    // No count means that none has been read so far, which differs from an empty bin: the result
    // is an empty string and the tile hides its value.
    if (!count)
        return {};
    // Zero is shown as words, other counts as digits: 0 gives the setBinEmpty text and 7 gives
    // "7".
    if (*count < 1)
        return t.tr(QStringLiteral("setBinEmpty"));
    return QString::number(*count);
}

// --- side index entry

SettingsNavItem::SettingsNavItem(const QString& label, bool selected, QWidget* parent)
    : QAbstractButton(parent), m_selected(selected), m_label(label)
{
    // Button text treats an ampersand as a shortcut marker, so it goes through literalButtonText,
    // while paintEvent draws the unchanged m_label.
    setText(ui::literalButtonText(label));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
}

void SettingsNavItem::setSelected(bool selected)
{
    m_selected = selected;
    // A repaint is enough: sizeHint does not depend on the selection, so the layout need not be
    // recalculated.
    update();
}

QFont SettingsNavItem::labelFont() const
{
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(m_selected ? QFont::DemiBold : QFont::Normal);
    return f;
}

QSize SettingsNavItem::sizeHint() const
{
    // Measured in the selected (bolder) weight, so selecting an entry never
    // makes its label longer than the room it was given.
    QFont bold = labelFont();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics fm(bold);
    // The 28 px are the 14 px insets that paintEvent leaves on the left and right, and must change
    // together with them. A label 60 px wide asks for 88 px. The 16 px add 8 above and 8 below the
    // text.
    return {fm.horizontalAdvance(m_label) + 28, fm.height() + 16};
}

QSize SettingsNavItem::minimumSizeHint() const
{
    // The minimum equals the hint, so a layout does not squeeze an entry below its label; in the
    // narrow arrangement the strip scrolls instead.
    return sizeHint();
}

void SettingsNavItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(ui::highlightColor());
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    p.setFont(labelFont());
    p.setPen(m_selected ? ui::accentColor() : ui::secondaryTextColor());
    p.drawText(rect().adjusted(14, 0, -14, 0), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

// --- screen

SettingsScreen::SettingsScreen(AppContainer& container, QWidget* parent) : ListPage(container, parent)
{
    setObjectName(QStringLiteral("settingsScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // One slot serves the currency, theme and sign-in signals; rebuild() reads all state afresh,
    // so it need not know which one changed.
    auto redraw = guardedSlot([this] { rebuild(); });
    rebuildOnLanguageChange([this] { rebuild(); });
    connect(&container.get<DefaultCurrencyNotifier>(), &StateHolderBase::changed, this, redraw);
    connect(&container.get<ThemeModeNotifier>(), &StateHolderBase::changed, this, redraw);
    // The sign-in state is looked up inside guarded here and in buildSections; there, a user that
    // was not obtained simply leaves out the account tile.
    guarded([&] { connect(&container.get<AuthNotifier>(), &StateHolderBase::changed, this, redraw); });
    rebuild();
    // Deferred to the event loop so that the constructor does not wait for the store. Until the
    // count arrives the bin tile shows no value. With this as context, the call is dropped if the
    // screen is destroyed first.
    QTimer::singleShot(0, this, guardedSlot([this] { loadBinCount(); }));
}

void SettingsScreen::resizeEvent(QResizeEvent* event)
{
    ListPage::resizeEvent(event);
    // Rebuilds only when the width crosses the limit between the two index arrangements, not at
    // every resize step. m_beside holds the arrangement last built; with the 700 px limit, going
    // from 710 to 690 rebuilds once and from 690 to 650 not at all.
    if (m_beside != sideIndexBeside(width()))
        guarded([this] { rebuild(); });
}

void SettingsScreen::rebuild()
{
    // Must be read before the layout is cleared, because the scroll area is replaced below. The
    // first call has no scroll area yet and starts at 0.
    const int scrolled = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    clearLayout(layout());
    // Both lists point to widgets of the old tree and are filled by appending, so they are emptied
    // first; otherwise position i would still mean an old card or entry.
    m_sections.clear();
    m_navItems.clear();
    const Translations& t = texts();
    // The cast relies on the constructor having installed a QVBoxLayout on the screen.
    auto* column = static_cast<QVBoxLayout*>(layout());

    // Top bar: back and the title.
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("settingsBar"));
    ui::setKind(bar, ui::kind::appBar);
    bar->setFixedHeight(ui::kAppBarHeight);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("settingsBackButton"));
    back->setIcon(ui::materialIcon(ui::icon::arrowBack, ui::primaryTextColor(), 20));
    back->setIconSize(QSize(20, 20));
    back->setFixedSize(36, 36);
    back->setAutoRaise(true);
    back->setToolTip(t.tr(QStringLiteral("navBack")));
    QPointer<SettingsScreen> self = this;
    // Does nothing when there is no navigator or this is its only page, so the button cannot leave
    // an empty stack.
    connect(back, &QToolButton::clicked, this, guardedSlot([self](bool) {
                if (ui::Navigator* nav = self ? ui::Navigator::of(self) : nullptr; nav && nav->canPop())
                    nav->pop();
            }));
    barRow->addWidget(back);
    auto* title = new QLabel(t.tr(QStringLiteral("settings")), bar);
    title->setObjectName(QStringLiteral("topBarTitle"));
    ui::setKind(title, ui::kind::appBarTitle);
    barRow->addWidget(title, 1);
    column->addWidget(bar);

    const bool beside = sideIndexBeside(width());
    // Recorded for resizeEvent, which compares it with the arrangement the new width calls for.
    m_beside = beside;
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("settingsBody"));
    body->setProperty("indexBeside", beside);
    auto* bodyLayout = new QBoxLayout(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);

    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* centre = new QHBoxLayout(inner);
    const int pad = beside ? 24 : 16;
    centre->setContentsMargins(pad, pad, pad, pad);
    QWidget* sections = buildSections(inner);
    centre->addWidget(sections, 1, Qt::AlignTop);
    centre->addStretch(0);
    m_scroll->setWidget(inner);
    m_scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);

    bodyLayout->addWidget(buildIndex(beside, body), 0);
    bodyLayout->addWidget(m_scroll, 1);
    column->addWidget(body, 1);
    // The bin tile has just been created without a value; this puts back the last known count
    // without asking the store again.
    updateBinValue();
    // The new scroll area has no scroll range until it has been laid out, and a value set now
    // would be cut to that range, so the offset is restored on the next turn of the event loop. If
    // the new content is shorter, the bar limits the value to its maximum. A scroll area destroyed
    // by then cancels the call.
    QTimer::singleShot(0, m_scroll, [scroll = m_scroll, scrolled] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(scrolled);
    });
}

QWidget* SettingsScreen::buildIndex(bool beside, QWidget* parent)
{
    const Translations& t = texts();
    // Created without a parent because its owner depends on the arrangement: the body when beside
    // the sections, the scrolling strip otherwise.
    auto* index = new QWidget;
    index->setObjectName(QStringLiteral("settingsIndex"));
    auto* items = new QBoxLayout(beside ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, index);
    items->setContentsMargins(beside ? QMargins(12, 24, 8, 12) : QMargins(12, 8, 12, 8));
    items->setSpacing(4);
    // The order must match the one in which buildSections appends to m_sections, since a click
    // passes only the position: entry 2, dataManagement, scrolls to the third card.
    const QStringList keys{QStringLiteral("general"), QStringLiteral("appearance"), QStringLiteral("dataManagement"),
                           QStringLiteral("about")};
    QPointer<SettingsScreen> self = this;
    for (int i = 0; i < keys.size(); ++i) {
        // The highlight comes from m_selectedSection, so the chosen entry stays marked after a
        // rebuild.
        auto* item = new SettingsNavItem(t.tr(keys[i]), i == m_selectedSection, index);
        item->setObjectName(QStringLiteral("navItem_") + keys[i]);
        connect(item, &QAbstractButton::clicked, this, guardedSlot([self, i](bool) {
                    if (self)
                        self->scrollToSection(i);
                }));
        items->addWidget(item);
        m_navItems << item;
    }
    items->addStretch(1);
    if (beside) {
        index->setParent(parent);
        // Wide enough for the longest entry in the interface's language.
        int widest = kIndexWidth;
        const QMargins margins = items->contentsMargins();
        // The layout's side margins, 12 + 8 = 20 px, are added to each entry's hint. An entry of
        // 160 px needs 180 and widens the column past 170, while one of 120 needs 140 and leaves
        // it at 170. The hints use the bolder weight, so selecting an entry later does not change
        // the result.
        for (SettingsNavItem* item : std::as_const(m_navItems))
            widest = std::max(widest, item->sizeHint().width() + margins.left() + margins.right());
        index->setFixedWidth(widest);
        return index;
    }
    // Below 700 px a row above the sections that scrolls sideways.
    auto* strip = new QScrollArea(parent);
    strip->setObjectName(QStringLiteral("settingsIndexStrip"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Hands ownership of the index to the strip.
    strip->setWidget(index);
    strip->viewport()->setAutoFillBackground(false);
    index->setAutoFillBackground(false);
    // Fixes the strip at the height of a single row, so the scroll area below gets all the
    // remaining room.
    strip->setFixedHeight(index->sizeHint().height() + 4);
    return strip;
}

QWidget* SettingsScreen::buildSections(QWidget* parent)
{
    const Translations& t = texts();
    AppContainer* c = &m_container;
    QPointer<SettingsScreen> self = this;
    auto* column = new QWidget(parent);
    column->setObjectName(QStringLiteral("settingsColumn"));
    column->setMaximumWidth(kContentMaxWidth);
    auto* sections = new QVBoxLayout(column);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(16);

    // General.
    const LanguageType language = c->get<LanguageNotifier>().state();
    QWidget* languages = choiceChips<LanguageType>(
        "languageChips",
        {{LanguageType::fr, QStringLiteral("FR")}, {LanguageType::en, QStringLiteral("EN")},
         {LanguageType::it, QStringLiteral("IT")}},
        language, [c](LanguageType chosen) { c->get<LanguageNotifier>().setLanguage(chosen); });
    // Has no parent until the currency tile adopts it as its trailing control.
    auto* currency = new QComboBox;
    currency->setObjectName(QStringLiteral("currencyDropDown"));
    const CurrencyType current = c->get<DefaultCurrencyNotifier>().state();
    for (CurrencyType type : {CurrencyType::eur, CurrencyType::fcfa, CurrencyType::usd}) {
        // The enum value travels as an integer in the item data, and the handler turns it back, so
        // the order of the list is free to change.
        currency->addItem(currencyLabel(type), int(type));
        // The entry just added is the last one, hence count() - 1: when usd is current, it is
        // added third and index 2 is selected.
        if (type == current)
            currency->setCurrentIndex(currency->count() - 1);
    }
    // Uses activated, which fires only on a choice by the user. The setCurrentIndex call above
    // therefore does not write the preference back.
    connect(currency, &QComboBox::activated, this, guardedSlot([c, currency](int index) {
                const QVariant chosen = currency->itemData(index);
                if (!chosen.isValid())
                    return; // an empty choice
                c->get<DefaultCurrencyNotifier>().setPreferredCurrency(CurrencyType(chosen.toInt()));
            }));
    QFrame* general = settingsSection(
        QStringLiteral("generalSection"), t.tr(QStringLiteral("general")),
        {new SettingsTile(QStringLiteral("languageTile"), std::nullopt, t.tr(QStringLiteral("appLanguage")),
                          t.tr(QStringLiteral("setLangSub")), languages, {}, nullptr),
         new SettingsTile(QStringLiteral("currencyTile"), std::nullopt, t.tr(QStringLiteral("defaultCurrency")),
                          t.tr(QStringLiteral("setCurrencySub")), currency, {}, nullptr)},
        column);

    // Appearance.
    QWidget* themes = choiceChips<ThemeMode>(
        "themeChips",
        {{ThemeMode::light, t.tr(QStringLiteral("setThemeLight"))},
         {ThemeMode::system, t.tr(QStringLiteral("setThemeSystem"))},
         {ThemeMode::dark, t.tr(QStringLiteral("setThemeDark"))}},
        c->get<ThemeModeNotifier>().state(), [c](ThemeMode mode) { c->get<ThemeModeNotifier>().setThemeMode(mode); });
    QFrame* appearance = settingsSection(
        QStringLiteral("appearanceSection"), t.tr(QStringLiteral("appearance")),
        {new SettingsTile(QStringLiteral("themeTile"), std::nullopt, t.tr(QStringLiteral("setTheme")), QString(),
                          themes, {}, nullptr)},
        column);

    // Data management.
    auto* bin = new SettingsTile(QStringLiteral("recycleBinTile"), ui::icon::deleteIcon,
                                 t.tr(QStringLiteral("recycleBin")), QString(), nullptr,
                                 [self, c] {
                                     // The tap handler holds the screen weakly and starts the
                                     // coroutine only while the screen exists.
                                     if (self)
                                         self->start(self->openDataPage(c->get<HomePages>().recycleBin));
                                 },
                                 nullptr);
    // Remembered so that a count loaded later can reach this tile. updateBinValue casts it back to
    // SettingsTile, so no other kind of widget may be stored here.
    m_binValue = bin;
    auto* history = new SettingsTile(QStringLiteral("historyTile"), projecticon::history,
                                     t.tr(QStringLiteral("setProjectHistory")), QString(), nullptr,
                                     [self, c] {
                                         if (self)
                                             self->start(self->openDataPage(c->get<HomePages>().history));
                                     },
                                     nullptr);
    QFrame* data = settingsSection(QStringLiteral("dataSection"), t.tr(QStringLiteral("dataManagement")),
                                   {bin, history}, column);

    // About.
    auto* version = new SettingsTile(QStringLiteral("versionTile"), std::nullopt, t.tr(QStringLiteral("appTitle")),
                                     QString(), nullptr, {}, nullptr);
    version->setValue(t.tr(QStringLiteral("version")) + QLatin1Char(' ') + QLatin1String(kAppVersion));
    QList<QWidget*> aboutTiles{version, new SettingsTile(QStringLiteral("makerTile"), std::nullopt,
                                                         QLatin1String(kAppMaker), QString(), nullptr, {}, nullptr)};
    const QString links = QLatin1String(kSettingsLinkAddress);
    // With an empty address none of the link tiles is created; otherwise all three open the same
    // address.
    if (!links.isEmpty()) {
        for (const char* key : {"rateApp", "privacyPolicy", "termsOfService"})
            aboutTiles << new SettingsTile(QStringLiteral("linkTile_") + QLatin1String(key), std::nullopt,
                                           t.tr(QString::fromLatin1(key)), QString(), nullptr,
                                           [links] { openExternalLink(links); }, nullptr);
    }
    std::optional<AppUser> user;
    guarded([&] { user = c->get<AuthNotifier>().state().user; });
    // The account tile with its sign-out button appears only for a signed-in user other than the
    // one with the offline id.
    if (user && user->id != QStringView(kOfflineUserId)) {
        const QString name = user->displayName.value_or(QString());
        auto* signOut = new QPushButton(t.tr(QStringLiteral("signOut")));
        signOut->setObjectName(QStringLiteral("signOutButton"));
        ui::setKind(signOut, ui::kind::outlined);
        ui::setTone(signOut, ui::tone::danger);
        signOut->setProperty("dense", true);
        signOut->setMinimumHeight(32);
        QFont f = signOut->font();
        f.setPixelSize(12);
        f.setWeight(QFont::DemiBold);
        signOut->setFont(f);
        signOut->setCursor(Qt::PointingHandCursor);
        connect(signOut, &QPushButton::clicked, this, guardedSlot([self](bool) {
                    if (self)
                        self->start(self->signOutWithConfirmation());
                }));
        // The title falls back to the e-mail address when the display name is missing or empty.
        aboutTiles << new SettingsTile(QStringLiteral("accountTile"), projecticon::accountCircle,
                                       name.isEmpty() ? user->email : name, QString(), signOut, {}, nullptr);
    }
    QFrame* about = settingsSection(QStringLiteral("aboutSection"), t.tr(QStringLiteral("about")), aboutTiles, column);

    // This order defines the section numbers used by scrollToSection and must match the keys in
    // buildIndex.
    for (QFrame* section : {general, appearance, data, about}) {
        sections->addWidget(section);
        m_sections << section;
    }
    auto* footer = new QLabel(settingsFooterText(t), column);
    footer->setObjectName(QStringLiteral("settingsFooter"));
    ui::setKind(footer, ui::kind::hint);
    footer->setAlignment(Qt::AlignCenter);
    sections->addWidget(footer);
    sections->addStretch(1);
    return column;
}

void SettingsScreen::updateBinValue()
{
    // Does nothing when no bin tile exists at the moment; the count stays in m_binCount and the
    // next rebuild shows it.
    if (auto* tile = static_cast<SettingsTile*>(m_binValue.data()))
        tile->setValue(binCountText(m_binCount, texts()));
}

void SettingsScreen::loadBinCount()
{
    try {
        // Runs after construction and again when a data page closes. The store is read directly,
        // not in a coroutine, so the call returns only when the count is known.
        m_binCount = userScoped<RecycleBinRepository>(m_container)->countItems();
    } catch (...) {
        // Leaves before the signal as well, so binCountChanged is emitted only after a successful
        // read. If the very first read fails, there is still no count and the value stays hidden.
        return; // the previous count stays
    }
    updateBinValue();
    Q_EMIT binCountChanged();
}

void SettingsScreen::scrollToSection(int index)
{
    if (index < 0 || index >= m_navItems.size())
        return;
    // Stored before the checks below, so the entry is marked as selected even when there is
    // nothing to scroll, and a rebuild keeps the mark.
    m_selectedSection = index;
    for (int i = 0; i < m_navItems.size(); ++i)
        if (m_navItems[i])
            m_navItems[i]->setSelected(i == index);
    QWidget* section = m_sections.value(index);
    if (!section || !m_scroll || !m_scroll->widget())
        return;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // The card's top in content coordinates is the scroll value that brings it to the upper edge.
    // Cards near the end cannot get that far: with a top at 900 and a maximum of 640 the target is
    // 640.
    const int target = std::min(section->mapTo(m_scroll->widget(), QPoint(0, 0)).y(), bar->maximum());
    const int duration = ui::scaledDuration(kScrollMs);
    if (duration <= 0) {
        bar->setValue(target);
        return;
    }
    // A child of the scroll bar, so a rebuild that destroys the bar also ends a running animation;
    // otherwise it deletes itself when it stops.
    auto* animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(duration);
    animation->setEasingCurve(ui::easeOutCubicCurve());
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The page builder is taken by value so that the coroutine owns it. Without a navigator nothing is
// opened.
QCoro::Task<> SettingsScreen::openDataPage(ui::PageBuilder page)
{
    QPointer<SettingsScreen> self = this;
    ui::Navigator* nav = ui::Navigator::of(this);
    if (!nav)
        co_return;
    co_await ui::waitForPage(nav->push(ui::slideRightRoute(std::move(page))));
    // The screen may have been destroyed during the wait, hence the check. The count is read again
    // because entries may have been restored or deleted meanwhile.
    if (self)
        self->loadBinCount();
}

QCoro::Task<> SettingsScreen::signOutWithConfirmation()
{
    QPointer<SettingsScreen> self = this;
    AppContainer* c = &m_container;
    const QString titleKey = QStringLiteral("signOut");
    const QString textKey = QStringLiteral("signOutConfirm");
    const QString confirmKey = QStringLiteral("signOut");
    const bool yes = co_await confirmAction(this, *c, titleKey, textKey,
                                            confirmKey, false);
    // Stops on a refusal, and also when the screen disappeared while the question was open;
    // members may not be touched after that.
    if (!yes || !self)
        co_return;
    // Taken before the sign-out starts and held weakly, because the state change can already
    // trigger other code before the pages are popped below.
    QPointer<ui::Navigator> nav = ui::Navigator::of(self);
    // Not awaited: the pages close at once, and the home screen offers the
    // sign-in when the state changes.
    runGuarded(c->get<AuthNotifier>().signOut());
    // Closes this page and any others above the first one, without waiting for the sign-out to
    // finish.
    if (nav)
        nav->popUntilFirst();
}

} // namespace qd
