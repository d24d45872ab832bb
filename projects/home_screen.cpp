// The home screen: its state and refresh, the start-up duties, and the
// layout that places the side panel and the recent list for the width.

#include "projects/home_screen.h"

#include "core/ui/style.h"
#include "core/app/startup.h"
#include "core/app_container.h"
#include "core/auth/auth_notifier.h"
#include "core/guard.h"
#include "core/screens/auth_widgets.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/save_error.h"
#include "core/ui/spinner.h"
#include "projects/home_screen_parts.h"
#include "projects/dashboard_screen.h"
#include "projects/history_screen.h"
#include "projects/list_page_kit.h"
#include "projects/recycle_bin_screen.h"
#include "projects/settings_screen.h"
#include "projects/project_actions.h"
#include "projects/project_dialogs.h"
#include "projects/project_opening.h"
#include "projects/project_pages.h"
#include "store/drafts/config_draft_service.h"
#include "store/interfaces/project_documents.h"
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

} // namespace

void registerHomePages(AppContainer& container)
{
    // The flag belongs to the container and not to a screen, so a home screen built later does not
    // depend on an earlier one to know that the purge was done.
    container.registerFactory<ExpiredPurgeFlag>([](AppContainer&) { return std::make_unique<ExpiredPurgeFlag>(); });
    container.registerFactory<HomePages>([](AppContainer& c) {
        // The builders keep this pointer and use it whenever a page is opened, so the container
        // must outlive the HomePages object. Each call creates a new page without a parent, and
        // the caller has to take ownership of it.
        AppContainer* ctx = &c;
        auto pages = std::make_unique<HomePages>();
        pages->settings = [ctx]() -> QWidget* { return new SettingsScreen(*ctx); };
        pages->history = [ctx]() -> QWidget* { return new ProjectHistoryScreen(*ctx); };
        pages->recycleBin = [ctx]() -> QWidget* { return new RecycleBinScreen(*ctx); };
        pages->dashboard = [ctx]() -> QWidget* { return new ProjectsDashboardScreen(*ctx); };
        return pages;
    });
}

// Both limits are exclusive: 1201 gives 420, 1200 and 901 give 340, and 900 gives no width, which
// applyWidth() takes as the sign to stack the panel above the list.
std::optional<int> homeSidePanelWidth(int availableWidth)
{
    if (availableWidth > 1200)
        return 420;
    if (availableWidth > 900)
        return 340;
    return std::nullopt;
}

bool recentListUsesTable(int width, int totalColumnWidth, int titleColumnWidth)
{
    // The base of 760 grows by what each column needs beyond its standard width. A total column 30
    // wider and a title column 20 wider move the limit to 810, while narrower columns never lower
    // it below 760.
    return width >= 760 + std::max(0, totalColumnWidth - recentcolumn::total)
                        + std::max(0, titleColumnWidth - recentcolumn::title);
}

// Filters only when the list is shown and keeps the stored order, so clearing the search brings
// entries back without a read. It searches the entries that refresh() kept, not all the projects
// in the store.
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
    // The client name wins over the step; the step text is only a substitute for a draft that has
    // no name yet.
    if (!state.pendingClientName.isEmpty())
        return state.pendingClientName;
    return t.tr(state.pendingStep == kDraftMetricsStep ? QStringLiteral("resumeMetrics")
                                                                  : QStringLiteral("resumeConfig"));
}

// The order matters: a QCoro task runs at once up to its first real wait, and refresh() can reach
// publish() without one when no draft service can be had. The stack, the content and the first
// build must therefore exist before it starts.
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
    // A plain QBoxLayout, because applyWidth() switches its direction between side by side and
    // stacked.
    m_contentLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    m_stack->addWidget(m_content);
    // The spinner page stays in front until the first publish() brings up the content.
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
    // A widget gets a show event each time it becomes visible again, so the flag limits the
    // start-up work to the first one.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (!m_startupFile)
        return;
    // The path is copied into the timer's handler and the member cleared before the opening
    // starts, so the request cannot be served twice by this screen.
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
    // The table depends on the width of the list itself, which differs from that of the screen
    // when the panel stands beside it. Rebuilding only when the answer changes spares the work on
    // every other resize; an m_table without a value differs from both answers and so also leads
    // to a build.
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
    // Several refreshes can be under way, since each gives way to the event loop between store
    // calls. If number 5 waits while number 6 starts, number 5 finds the higher counter at the end
    // and publishes nothing, not even its failure.
    const quint64 generation = ++m_refreshGeneration;

    // Everything is gathered in this copy, so the screen keeps showing the old state as a whole
    // until publish() swaps it.
    HomeScreenState next = m_state;
    next.hasPendingDraft = false;
    next.pendingStep = QString::fromLatin1("config");
    next.pendingClientName.clear();
    next.recycleBinCount = 0;
    next.recentEntries.clear();
    // At most one failure lands here: without a service neither check runs, and a failed first
    // check leaves hasPendingDraft false, which skips the loading of the draft.
    std::exception_ptr pendingFailure;

    // The shared pointer keeps the service alive across the waits below, even if the screen is
    // destroyed during one of them.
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
                // A draft that cannot be read is not offered for resuming, although the check
                // before had found it.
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
            // Archived drafts go before the list is cut, or they would use up places. With a limit
            // of 3 and five drafts, the two newest archived, the other three are still shown. The
            // stable sort keeps drafts with the same change time in the order they were read.
            drafts.removeIf([](const ConfigDraft& d) { return d.status == ConfigStatus::archived; });
            std::stable_sort(drafts.begin(), drafts.end(),
                             [](const ConfigDraft& a, const ConfigDraft& b) { return a.updatedAt > b.updatedAt; });
            if (drafts.size() > kRecentLimit)
                drafts.resize(kRecentLimit);
            for (const ConfigDraft& draft : drafts) {
                // One draft per call instead of the whole list, so that the event loop gets a turn
                // between them.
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
        // Reached only when purgeExpired() has not thrown, so a failed purge is tried again by the
        // next refresh. The count comes after the purge and so leaves out what was just removed.
        purge.done = true;
        next.recycleBinCount = bin->countItems();
    } catch (...) {
        next.recycleBinCount = 0;
    }

    // A refresh started later has the newer facts: this one gives way.
    if (!self || generation != m_refreshGeneration)
        co_return;
    next.loading = false;
    // The user may have typed during the waits, so the search text copied at the start can be out
    // of date and is taken again from the current state.
    next.searchText = m_state.searchText;
    publish(std::move(next));
    if (pendingFailure)
        ui::reportSaveError(self.data(), texts(), pendingFailure);
}

void HomeScreen::publish(HomeScreenState next)
{
    // The new state must be in place before the widgets are rebuilt and the listeners called, so
    // that they find the new values in m_state.
    m_state = std::move(next);
    m_stack->setCurrentWidget(m_content);
    updateSidePanel();
    buildRecentProjects();
    Q_EMIT stateChanged();
}

void HomeScreen::setSearchText(const QString& text)
{
    // Setting the same text again ends here, without an update or a signal.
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
    // An empty optional differs from both true and false, so applyWidth() is sure to build the
    // panel and the list anew, even when the width has not changed.
    m_wide.reset();
    m_table.reset();
    applyWidth();
}

void HomeScreen::applyWidth()
{
    const std::optional<int> panelWidth = homeSidePanelWidth(width());
    const bool wide = panelWidth.has_value();
    // Widgets are rebuilt only on a switch between wide and stacked. Going from 1190 to 1250
    // merely changes the fixed width from 340 to 420; going from 901 to 900 builds a new panel and
    // fills the list again.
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
        // The list is taken out and added again after the new panel; left in place, it would come
        // before the panel in the layout.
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
        // Stacked, the panel spans the whole page, so no fixed width may remain on it.
        m_sidePanel->setMinimumWidth(0);
        m_sidePanel->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

} // namespace qd
