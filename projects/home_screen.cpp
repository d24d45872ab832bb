#include "projects/home_screen.h"

#include "core/ui/style.h"
#include "core/app/startup.h"
#include "core/app_container.h"
#include "core/auth/auth_notifier.h"
#include "core/clock.h"
#include "core/guard.h"
#include "core/screens/auth_widgets.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/save_error.h"
#include "core/ui/spinner.h"
#include "core/ui/flow_layout.h"
#include "projects/home_screen_parts.h"
#include "projects/dashboard_screen.h"
#include "projects/history_screen.h"
#include "projects/list_page_kit.h"
#include "projects/recycle_bin_screen.h"
#include "projects/settings_screen.h"
#include "projects/project_actions.h"
#include "projects/project_dialogs.h"
#include "projects/project_icons.h"
#include "projects/project_opening.h"
#include "projects/project_pages.h"
#include "store/drafts/config_draft_service.h"
#include "store/interfaces/project_documents.h"
#include "store/project/project_config_notifier.h"
#include "store/project/user_scope.h"
#include "store/records/project_config.h"
#include "store/recycle_bin/recycle_bin_repository.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

namespace qd {

namespace {

// Lets the event loop breathe between two store calls of a refresh, so that
// the page stays responsive while it reloads.
QCoro::Task<> nextTurn() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }

// The blue panel behind the side panel's content.
class BluePanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(kHomePanelBlue));
    }
};

// The application logo on a small white rounded tile.
QLabel* logoTile(int size, QWidget* parent)
{
    QPixmap tile(size * 2, size * 2);
    tile.setDevicePixelRatio(2.0);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0, 0, size, size), size / 4.0, size / 4.0);
    const QPixmap logo(QStringLiteral(":/assets/images/logo_blue.png"));
    if (!logo.isNull()) {
        const int inner = size * 3 / 4;
        const QSize fitted = logo.size().scaled(inner, inner, Qt::KeepAspectRatio);
        p.drawPixmap(QRect((size - fitted.width()) / 2, (size - fitted.height()) / 2, fitted.width(), fitted.height()),
                     logo);
    }
    p.end();
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("homeLogo"));
    label->setPixmap(tile);
    label->setFixedSize(size, size);
    return label;
}

// White text on the panel (the application's sheet gives every label the
// theme's text colour).
QLabel* panelText(const QString& objectName, const QString& text, int pixels, QFont::Weight weight, qreal alpha,
                  QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    QColor color(Qt::white);
    color.setAlphaF(alpha);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<span style=\"color:%1\">%2</span>")
                       .arg(color.name(QColor::HexArgb), text.toHtmlEscaped()));
    label->setAccessibleName(text);
    label->setProperty("tone", QStringLiteral("onColor"));
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    label->setFont(f);
    return label;
}

bool isAccount(const std::optional<AppUser>& user)
{
    return user && user->id != QStringView(kOfflineUserId);
}
} // namespace

void registerHomePages(AppContainer& container)
{
    container.registerFactory<ExpiredPurgeFlag>([](AppContainer&) { return std::make_unique<ExpiredPurgeFlag>(); });
    container.registerFactory<HomePages>([](AppContainer& c) {
        AppContainer* ctx = &c;
        auto pages = std::make_unique<HomePages>();
        pages->settings = [ctx]() -> QWidget* { return new SettingsScreen(*ctx); };
        pages->history = [ctx]() -> QWidget* { return new ProjectHistoryScreen(*ctx); };
        pages->recycleBin = [ctx]() -> QWidget* { return new RecycleBinScreen(*ctx); };
        pages->dashboard = [ctx]() -> QWidget* { return new ProjectsDashboardScreen(*ctx); };
        return pages;
    });
}

std::optional<int> homeSidePanelWidth(int availableWidth)
{
    if (availableWidth > 1200)
        return 420;
    if (availableWidth > 900)
        return 340;
    return std::nullopt;
}

bool recentListUsesTable(int width, int totalColumnWidth)
{
    return width >= 760 + std::max(0, totalColumnWidth - recentcolumn::total);
}

QList<RecentProjectEntry> shownRecentEntries(const HomeScreenState& state)
{
    QList<RecentProjectEntry> shown;
    for (const RecentProjectEntry& entry : state.recentEntries)
        if (projectMatchesQuery(entry.draft, state.searchText))
            shown.append(entry);
    return shown;
}

QString resumeSubtitle(const HomeScreenState& state, const Translations& t)
{
    if (!state.pendingClientName.isEmpty())
        return state.pendingClientName;
    return t.tr(state.pendingStep == kDraftMetricsStep ? QStringLiteral("resumeMetrics")
                                                                  : QStringLiteral("resumeConfig"));
}

HomeScreen::HomeScreen(AppContainer& container, QWidget* parent) : ui::Page(parent), m_container(container)
{
    setObjectName(QStringLiteral("homeScreen"));
    m_stack = new QStackedLayout(this);
    auto* loading = new QWidget(this);
    loading->setObjectName(QStringLiteral("homeLoading"));
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new ui::Spinner(loading), 0, Qt::AlignCenter);
    m_stack->addWidget(loading);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("homeContent"));
    m_contentLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    m_stack->addWidget(m_content);
    m_stack->setCurrentIndex(0);

    connect(&container.get<TranslationsProvider>(), &StateHolderBase::changed, this,
            guardedSlot([this] { rebuildAll(); }));
    guarded([&] {
        connect(&container.get<AuthNotifier>(), &StateHolderBase::changed, this,
                guardedSlot([this] { updateSidePanel(); }));
    });
    reloadOnUserChange(container, this, [this] { start(refresh()); });
    rebuildAll();

    start(refresh());
    // Taken at once, so that the file is opened at most once per run, even
    // when another home screen is built later.
    m_startupFile = takePendingProjectFile();
}

HomeScreen::~HomeScreen() = default;

const Translations& HomeScreen::texts() const { return m_container.get<TranslationsProvider>().state(); }

void HomeScreen::start(QCoro::Task<> task) { runGuarded(std::move(task)); }

ui::Navigator* HomeScreen::navigator() const { return ui::Navigator::of(this); }

void HomeScreen::showEvent(QShowEvent* event)
{
    ui::Page::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (!m_startupFile)
        return;
    const QString path = *m_startupFile;
    m_startupFile.reset();
    // After the first frame, and only while the screen still exists.
    QTimer::singleShot(0, this, guardedSlot([this, path] { start(openProjectFile(path)); }));
}

void HomeScreen::resizeEvent(QResizeEvent* event)
{
    ui::Page::resizeEvent(event);
    applyWidth();
}

bool HomeScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_recent && event->type() == QEvent::Resize && m_table != recentTable())
        guarded([this] { buildRecentProjects(); });
    return ui::Page::eventFilter(watched, event);
}

void HomeScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ui::backgroundColor());
}

// --- state

QCoro::Task<> HomeScreen::refresh()
{
    QPointer<HomeScreen> self = this;
    AppContainer* c = &m_container;
    const quint64 generation = ++m_refreshGeneration;

    HomeScreenState next = m_state;
    next.hasPendingDraft = false;
    next.pendingStep = QString::fromLatin1("config");
    next.pendingClientName.clear();
    next.recycleBinCount = 0;
    next.recentEntries.clear();
    std::exception_ptr pendingFailure;

    std::shared_ptr<ConfigDraftService> service;
    try {
        service = userScoped<ConfigDraftService>(*c);
    } catch (...) {
        pendingFailure = std::current_exception();
    }

    // The project in progress. A failing check counts as none; the page
    // still shows its content and reports the failure.
    if (service) {
        try {
            next.hasPendingDraft = service->hasPendingDraft();
        } catch (...) {
            pendingFailure = std::current_exception();
        }
        co_await nextTurn();
        if (!self)
            co_return;
        if (next.hasPendingDraft) {
            try {
                if (const std::optional<ConfigDraft> pending = service->loadPendingDraft()) {
                    next.pendingStep = pending->lastStep;
                    next.pendingClientName = pending->clientDisplayName();
                }
            } catch (...) {
                next.hasPendingDraft = false;
                pendingFailure = std::current_exception();
            }
            co_await nextTurn();
            if (!self)
                co_return;
        }
    }

    // The recent entries; a failure keeps the entries read so far.
    if (service) {
        try {
            QList<ConfigDraft> drafts = service->loadAllDrafts();
            drafts.removeIf([](const ConfigDraft& d) { return d.status == ConfigStatus::archived; });
            std::stable_sort(drafts.begin(), drafts.end(),
                             [](const ConfigDraft& a, const ConfigDraft& b) { return a.updatedAt > b.updatedAt; });
            if (drafts.size() > kRecentLimit)
                drafts.resize(kRecentLimit);
            for (const ConfigDraft& draft : drafts) {
                next.recentEntries.append(
                    loadProjectEntries(service->draftsRepository(), {draft}, FigureFailure::keepCount));
                co_await nextTurn();
                if (!self)
                    co_return;
            }
        } catch (...) {
        }
    }

    // The recycle bin: purged until one purge has succeeded in this
    // process; a failure gives no badge for this refresh.
    try {
        std::shared_ptr<RecycleBinRepository> bin = userScoped<RecycleBinRepository>(*c);
        ExpiredPurgeFlag& purge = c->get<ExpiredPurgeFlag>();
        if (!purge.done)
            bin->purgeExpired();
        purge.done = true;
        next.recycleBinCount = bin->countItems();
    } catch (...) {
        next.recycleBinCount = 0;
    }

    // A refresh started later has the newer facts: this one gives way.
    if (!self || generation != m_refreshGeneration)
        co_return;
    next.loading = false;
    next.searchText = m_state.searchText;
    publish(std::move(next));
    if (pendingFailure)
        ui::reportSaveError(self.data(), texts(), pendingFailure);
}

void HomeScreen::publish(HomeScreenState next)
{
    m_state = std::move(next);
    m_stack->setCurrentWidget(m_content);
    updateSidePanel();
    buildRecentProjects();
    Q_EMIT stateChanged();
}

void HomeScreen::setSearchText(const QString& text)
{
    if (text == m_state.searchText)
        return;
    m_state.searchText = text;
    updateRecentBody();
    Q_EMIT stateChanged();
}

// --- layout

void HomeScreen::rebuildAll()
{
    if (m_sidePanel)
        delete m_sidePanel;
    if (m_recent)
        delete m_recent;
    m_wide.reset();
    m_table.reset();
    applyWidth();
}

void HomeScreen::applyWidth()
{
    const std::optional<int> panelWidth = homeSidePanelWidth(width());
    const bool wide = panelWidth.has_value();
    if (m_wide != wide || !m_sidePanel) {
        m_wide = wide;
        if (m_sidePanel)
            delete m_sidePanel;
        buildSidePanel();
        if (!m_recent) {
            m_recent = new QWidget(m_content);
            m_recent->setObjectName(QStringLiteral("recentProjects"));
            new QVBoxLayout(m_recent);
            m_recent->layout()->setContentsMargins(0, 0, 0, 0);
            m_recent->installEventFilter(this);
        }
        m_contentLayout->removeWidget(m_recent);
        m_contentLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_contentLayout->addWidget(m_sidePanel, 0);
        m_contentLayout->addWidget(m_recent, 1);
        updateSidePanel();
        buildRecentProjects();
    }
    if (wide) {
        m_sidePanel->setFixedWidth(*panelWidth);
    } else {
        m_sidePanel->setMinimumWidth(0);
        m_sidePanel->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void HomeScreen::buildSidePanel()
{
    const Translations& t = texts();
    const bool compact = !m_wide.value_or(true);
    auto* panel = new BluePanel(m_content);
    panel->setObjectName(QStringLiteral("homeSidePanel"));
    panel->setProperty("compact", compact);
    m_sidePanel = panel;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(compact ? QMargins(20, 16, 20, 16) : QMargins(32, 40, 32, 32));
    column->setSpacing(compact ? 12 : 16);

    // Logo and titles; in the compact panel on one row and smaller.
    QLabel* title = panelText(QStringLiteral("homeTitle"), t.tr(QStringLiteral("appTitle")), compact ? 18 : 26,
                              QFont::Bold, 1.0, panel);
    title->setProperty("kind", QStringLiteral("title"));
    QLabel* subtitle = panelText(QStringLiteral("homeSubtitle"), t.tr(QStringLiteral("appSubtitle")),
                                 compact ? 12 : 14, QFont::Normal, 0.8, panel);
    if (compact) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(logoTile(40, panel), 0, Qt::AlignVCenter);
        auto* titles = new QVBoxLayout;
        titles->setSpacing(0);
        titles->addWidget(title);
        titles->addWidget(subtitle);
        row->addLayout(titles, 1);
        column->addLayout(row);
    } else {
        column->addWidget(logoTile(56, panel), 0, Qt::AlignLeft);
        column->addSpacing(4);
        column->addWidget(title);
        column->addWidget(subtitle);
        column->addSpacing(16);
    }

    QPointer<HomeScreen> self = this;
    auto cards = new QVBoxLayout;
    cards->setSpacing(compact ? 8 : 12);
    m_resumeCard = new HomeActionCard(projecticon::playArrow, t.tr(QStringLiteral("resumeProject")),
                                      resumeSubtitle(m_state, t), true,
                                      [self] {
                                          if (self)
                                              self->start(self->resumePendingProject());
                                      },
                                      panel);
    m_resumeCard->setObjectName(QStringLiteral("resumeCard"));
    m_newCard = new HomeActionCard(ui::icon::add, t.tr(QStringLiteral("newProject")), std::nullopt,
                                   !m_state.hasPendingDraft,
                                   [self] {
                                       if (self)
                                           self->start(self->startNewProject());
                                   },
                                   panel);
    m_newCard->setObjectName(QStringLiteral("newProjectCard"));
    auto* openCard = new HomeActionCard(projecticon::folderOpen, t.tr(QStringLiteral("openProjectFile")),
                                        std::nullopt, false,
                                        [self] {
                                            if (self)
                                                self->start(self->openProjectFile(std::nullopt));
                                        },
                                        panel);
    openCard->setObjectName(QStringLiteral("openProjectFileCard"));
    cards->addWidget(m_resumeCard);
    cards->addWidget(m_newCard);
    cards->addWidget(openCard);
    column->addLayout(cards);
    if (!compact)
        column->addStretch(1);

    auto* shortcuts = new QWidget(panel);
    shortcuts->setObjectName(QStringLiteral("homeShortcuts"));
    auto* flow = new FlowLayout(shortcuts, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    auto addShortcut = [&](const char* name, char16_t icon, const QString& label, std::function<void()> onTap) {
        auto* button = new HomeShortcutButton(icon, label, std::nullopt, std::move(onTap), shortcuts);
        button->setObjectName(QString::fromLatin1(name));
        flow->addWidget(button);
        return button;
    };
    addShortcut("settingsShortcut", ui::icon::settings, t.tr(QStringLiteral("settings")), [self] {
        if (self)
            self->start(self->openSettings());
    });
    addShortcut("historyShortcut", projecticon::history, t.tr(QStringLiteral("history")), [self] {
        if (self)
            self->openHistory();
    });
    m_binButton = addShortcut("recycleBinShortcut", ui::icon::deleteIcon, t.tr(QStringLiteral("recycleBin")), [self] {
        if (self)
            self->start(self->openRecycleBin());
    });
    // Settings for an account, the login page otherwise; decided at the tap
    // from the state of that moment.
    m_accountButton = addShortcut("accountShortcut", projecticon::login, t.tr(QStringLiteral("signIn")), [self] {
        if (!self)
            return;
        if (self->m_accountButton && self->m_accountButton->property("account").toBool())
            self->start(self->openSettings());
        else
            self->openSignIn();
    });
    column->addWidget(shortcuts);
}

void HomeScreen::updateSidePanel()
{
    if (!m_sidePanel)
        return;
    const Translations& t = texts();
    if (m_resumeCard) {
        m_resumeCard->setVisible(m_state.hasPendingDraft);
        m_resumeCard->setSubtitle(resumeSubtitle(m_state, t));
    }
    if (m_newCard)
        m_newCard->setHighlighted(!m_state.hasPendingDraft);
    if (m_binButton)
        m_binButton->setBadge(m_state.recycleBinCount >= 1 ? std::optional(QString::number(m_state.recycleBinCount))
                                                            : std::nullopt);
    if (m_accountButton) {
        std::optional<AppUser> user;
        guarded([&] { user = m_container.get<AuthNotifier>().state().user; });
        const bool account = isAccount(user);
        m_accountButton->setProperty("account", account);
        if (account) {
            const QString name = user->displayName.value_or(QString());
            m_accountButton->setIcon(projecticon::accountCircle);
            m_accountButton->setLabel(name.isEmpty() ? user->email : name);
        } else {
            m_accountButton->setIcon(projecticon::login);
            m_accountButton->setLabel(t.tr(QStringLiteral("signIn")));
        }
    }
    m_sidePanel->updateGeometry();
}

void HomeScreen::buildRecentProjects()
{
    if (!m_recent)
        return;
    const Translations& t = texts();
    const bool table = recentTable();
    m_table = table;
    const bool searchHadFocus = m_search && m_search->hasFocus();
    const int cursor = m_search ? m_search->cursorPosition() : 0;
    clearLayout(m_recent->layout());

    auto* scroll = new QScrollArea(m_recent);
    scroll->setObjectName(QStringLiteral("recentScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* innerRow = new QHBoxLayout(inner);
    innerRow->setContentsMargins(0, 0, 0, 0);
    auto* columnWidget = new QWidget(inner);
    columnWidget->setObjectName(QStringLiteral("recentColumn"));
    columnWidget->setProperty("table", table);
    columnWidget->setMaximumWidth(1000);
    // At most 1000 px wide, at the left; the rest of the width stays empty.
    innerRow->addWidget(columnWidget, 1);
    innerRow->addStretch(0);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    m_recent->layout()->addWidget(scroll);

    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(table ? QMargins(40, 36, 40, 32) : QMargins(16, 20, 16, 20));
    column->setSpacing(16);

    auto* heading = new QLabel(t.tr(QStringLiteral("recentProjects")), columnWidget);
    heading->setObjectName(QStringLiteral("recentHeading"));
    heading->setProperty("kind", QStringLiteral("title"));
    QFont hf = heading->font();
    hf.setPixelSize(20);
    hf.setWeight(QFont::DemiBold);
    heading->setFont(hf);

    m_search = nullptr;
    if (!m_state.recentEntries.isEmpty()) {
        m_search = new QLineEdit(columnWidget);
        m_search->setObjectName(QStringLiteral("recentSearch"));
        m_search->setPlaceholderText(t.tr(QStringLiteral("searchProjects")));
        m_search->addAction(ui::materialIcon(projecticon::search, ui::secondaryTextColor(), 20),
                            QLineEdit::LeadingPosition);
        m_search->setText(m_state.searchText);
        m_search->setCursorPosition(cursor);
        connect(m_search, &QLineEdit::textChanged, this, guardedSlot([this](const QString& s) { setSearchText(s); }));
        if (table)
            m_search->setFixedWidth(320);
    }
    if (table) {
        auto* row = new QHBoxLayout;
        row->addWidget(heading, 1);
        if (m_search)
            row->addWidget(m_search, 0, Qt::AlignVCenter);
        column->addLayout(row);
    } else {
        column->addWidget(heading);
        if (m_search)
            column->addWidget(m_search);
    }

    auto* body = new QWidget(columnWidget);
    body->setObjectName(QStringLiteral("recentBody"));
    m_recentBody = new QVBoxLayout(body);
    m_recentBody->setContentsMargins(0, 0, 0, 0);
    m_recentBody->setSpacing(0);
    column->addWidget(body);

    auto* seeAll = new QPushButton(ui::materialIcon(projecticon::dashboard, QColor::fromRgba(ui::kPrimaryBlue), 18),
                                   t.tr(QStringLiteral("seeAllProjects")), columnWidget);
    seeAll->setObjectName(QStringLiteral("seeAllProjects"));
    seeAll->setProperty("kind", QStringLiteral("text"));
    seeAll->setCursor(Qt::PointingHandCursor);
    QPointer<HomeScreen> self = this;
    connect(seeAll, &QPushButton::clicked, this, guardedSlot([self](bool) {
                if (self)
                    self->openAllProjects();
            }));
    column->addWidget(seeAll, 0, Qt::AlignLeft);
    column->addStretch(1);

    updateRecentBody();
    if (searchHadFocus && m_search)
        m_search->setFocus();
}

bool HomeScreen::recentTable() const
{
    return recentListUsesTable(m_recent->width(), recentTotalColumnWidth(m_state.recentEntries, font()));
}

void HomeScreen::updateRecentBody()
{
    if (!m_recentBody)
        return;
    clearLayout(m_recentBody);
    const Translations& t = texts();
    QWidget* body = m_recentBody->parentWidget();
    QPointer<HomeScreen> self = this;

    if (m_state.recentEntries.isEmpty()) {
        auto* empty = new QWidget(body);
        empty->setObjectName(QStringLiteral("recentEmpty"));
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(0, 32, 0, 32);
        column->setSpacing(16);
        auto* icon = new QLabel(empty);
        icon->setPixmap(ui::materialIcon(projecticon::folderOpen, ui::mutedTextColor(), 64).pixmap(64, 64));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto* text = new QLabel(t.tr(QStringLiteral("noProjectsYet")), empty);
        text->setObjectName(QStringLiteral("recentEmptyText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        QFont tf = text->font();
        tf.setPixelSize(15);
        text->setFont(tf);
        column->addWidget(text);
        auto* create = new QPushButton(ui::materialIcon(ui::icon::add, Qt::white, 20),
                                       t.tr(QStringLiteral("newProject")), empty);
        create->setObjectName(QStringLiteral("recentNewProject"));
        create->setProperty("kind", QStringLiteral("filled"));
        create->setCursor(Qt::PointingHandCursor);
        connect(create, &QPushButton::clicked, this, guardedSlot([self](bool) {
                    if (self)
                        self->start(self->startNewProject());
                }));
        column->addWidget(create, 0, Qt::AlignHCenter);
        m_recentBody->addWidget(empty);
        return;
    }

    const QList<RecentProjectEntry> shown = shownRecentEntries(m_state);
    if (shown.isEmpty()) {
        auto* none = new QLabel(t.tr(QStringLiteral("noMatchingProject")), body);
        none->setObjectName(QStringLiteral("recentNoMatch"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 32, 0, 32);
        m_recentBody->addWidget(none);
        return;
    }

    const bool table = m_table.value_or(false);
    // One total column for the header and every card, wide enough for the
    // largest total shown.
    const int totalWidth = recentTotalColumnWidth(m_state.recentEntries, font());
    if (table)
        m_recentBody->addWidget(new RecentProjectsTableHeader(t, totalWidth, body));
    auto* card = new QFrame(body);
    card->setObjectName(QStringLiteral("recentCard"));
    ui::setKind(card, ui::kind::card);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    const QDateTime now = m_container.get<Clock>().now();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const ConfigDraft draft = shown.at(i).draft;
        bool locked = false;
        guarded([&] { locked = isLoginRequiredFor(m_container, draft); });
        rows->addWidget(new RecentProjectCard(
            shown.at(i), table, locked, i == shown.size() - 1, t, now,
            [self, draft] {
                if (self)
                    self->start(self->openProject(draft));
            },
            [self, draft](const QString& key) {
                if (self)
                    self->start(self->onProjectMenuAction(key, draft));
            },
            totalWidth, card));
    }
    m_recentBody->addWidget(card);
}

// --- actions

QCoro::Task<> HomeScreen::resumePendingProject()
{
    QPointer<HomeScreen> self = this;
    AppContainer* c = &m_container;
    std::optional<ConfigDraft> draft;
    std::exception_ptr failure;
    try {
        draft = userScoped<ConfigDraftService>(*c)->loadPendingDraft();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        ui::reportSaveError(self.data(), texts(), failure);
        co_return;
    }
    if (!draft || !self)
        co_return;
    ui::Navigator* nav = navigator();
    if (!nav)
        co_return;
    const ProjectPages& pages = c->get<ProjectPages>();
    if (m_state.pendingStep == kDraftMetricsStep) {
        try {
            c->get<ProjectConfigNotifier>().save(ProjectConfig::fromDraft(*draft));
        } catch (...) {
            // Opening now would show another project's data.
            failure = std::current_exception();
        }
        if (failure) {
            ui::reportSaveError(self.data(), texts(), failure);
            co_return;
        }
        const WorkspaceOpening opening{false, ProjectTab::workspace, false};
        nav->push(ui::slideRightRoute([builder = pages.workspace, opening] { return builder(opening); }));
    } else {
        nav->push(ui::scaleRevealRoute([builder = pages.dataForm, d = *draft] { return builder(d); }));
    }
}

QCoro::Task<> HomeScreen::startNewProject()
{
    QPointer<HomeScreen> self = this;
    AppContainer* c = &m_container;
    if (m_state.hasPendingDraft) {
        const Translations& t = texts();
        ConfirmDialogSpec spec{t.tr(QStringLiteral("createNewWarningTitle")),
                               t.tr(QStringLiteral("createNewWarningContent")), t.tr(QStringLiteral("cancel")),
                               t.tr(QStringLiteral("confirm")), std::nullopt, false};
        const std::optional<bool> answer = co_await ConfirmDialog::ask(this, std::move(spec));
        if (answer != true || !self)
            co_return;
    }
    ConfigDraft draft;
    std::exception_ptr failure;
    try {
        draft = userScoped<ConfigDraftService>(*c)->createEmptyProject();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        ui::reportSaveError(self.data(), texts(), failure);
        co_return;
    }
    if (ui::Navigator* nav = navigator())
        nav->push(ui::scaleRevealRoute([builder = c->get<ProjectPages>().dataForm, draft] { return builder(draft); }));
}

QCoro::Task<> HomeScreen::openProjectFile(std::optional<QString> path)
{
    QPointer<HomeScreen> self = this;
    AppContainer* c = &m_container;
    if (!c->canProvide<ProjectDocuments>()) {
        // The project-file import is not part of this build: say so rather
        // than pretend the file was opened.
        const QString failure = QString::fromLatin1("Project files cannot be opened: no project-file service");
        ui::reportSaveError(self.data(), texts(), failure);
        co_return;
    }
    const bool imported = co_await c->get<ProjectDocuments>().openProjectFile(this, *c, std::move(path));
    if (imported && self)
        co_await refresh();
}

QCoro::Task<> HomeScreen::openSettings() { return pushThenRefresh(m_container.get<HomePages>().settings); }

QCoro::Task<> HomeScreen::openRecycleBin() { return pushThenRefresh(m_container.get<HomePages>().recycleBin); }

QCoro::Task<> HomeScreen::pushThenRefresh(ui::PageBuilder page)
{
    QPointer<HomeScreen> self = this;
    ui::Navigator* nav = navigator();
    if (!nav)
        co_return;
    co_await ui::waitForPage(nav->push(ui::slideRightRoute(std::move(page))));
    if (self)
        co_await self->refresh();
}

void HomeScreen::openHistory()
{
    if (ui::Navigator* nav = navigator())
        nav->push(ui::scaleRevealRoute(m_container.get<HomePages>().history));
}

void HomeScreen::openAllProjects()
{
    if (ui::Navigator* nav = navigator())
        nav->push(ui::scaleRevealRoute(m_container.get<HomePages>().dashboard));
}

void HomeScreen::openSignIn()
{
    if (ui::Navigator* nav = navigator())
        nav->push(authui::standardRoute(m_container.get<ProjectPages>().login));
}

QCoro::Task<> HomeScreen::openProject(ConfigDraft draft)
{
    QPointer<HomeScreen> self = this;
    co_await openProjectInSavedStep(this, m_container, std::move(draft));
    if (self)
        co_await self->refresh();
}

QCoro::Task<> HomeScreen::onProjectMenuAction(QString key, ConfigDraft draft)
{
    QPointer<HomeScreen> self = this;
    AppContainer* c = &m_container;
    auto refreshAfterUndo = [self] {
        if (self)
            self->start(self->refresh());
    };
    bool changed = false;
    if (key == QLatin1String("copy")) {
        changed = co_await duplicateProject(this, *c, draft);
    } else if (key == QLatin1String("archive")) {
        changed = co_await archiveProjectWithUndo(this, *c, draft, refreshAfterUndo);
    } else if (key == QLatin1String("delete")) {
        changed = co_await confirmDeleteProject(this, *c, draft, refreshAfterUndo);
    } else if (key == QLatin1String("send") || key == QLatin1String("save")) {
        if (!c->canProvide<ProjectDocuments>()) {
            const QString failure = QString::fromLatin1("Project documents are not available in this build");
            ui::reportSaveError(self.data(), texts(), failure);
            co_return;
        }
        ProjectDocuments& documents = c->get<ProjectDocuments>();
        if (key == QLatin1String("send"))
            co_await documents.sendProjectByEmail(this, *c, draft);
        else
            co_await documents.saveProjectFile(this, *c, draft);
        co_return;
    }
    if (changed && self)
        co_await self->refresh();
}

} // namespace qd
