#pragma once

// The first page of a signed-in (or offline) user: a blue side panel that
// resumes the project in progress, starts a new one, opens a project file
// and leads to the settings, the history, the recycle bin and the account;
// beside it the eight most recently changed projects that are not archived,
// with a search, leading to the projects dashboard.
//
// It also finishes two start-up duties: the project file named on the
// command line is opened once, after the first frame; and every refresh runs
// the 30-day purge of the recycle bin until one purge has succeeded in the
// process.

#include "core/ui/navigator.h"
#include "core/ui/page_route.h"
#include "projects/project_entries.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace qd {

class AppContainer;
class HomeActionCard;
class HomeShortcutButton;

// The pages the home screen leads to that live in other screens' code. Each
// is held as a builder, so that tests can put stand-ins in their place.
struct HomePages {
    ui::PageBuilder settings;
    ui::PageBuilder history;
    ui::PageBuilder recycleBin;
    ui::PageBuilder dashboard;
};

// Set once a 30-day purge of the recycle bin has completed without error in
// this process; later refreshes do not purge again.
struct ExpiredPurgeFlag {
    bool done = false;
};

// Registers HomePages with the settings, history, recycle bin and dashboard
// screens, and the purge flag.
void registerHomePages(AppContainer& container);

struct HomeScreenState {
    bool loading = true;
    bool hasPendingDraft = false;
    QString pendingStep = QStringLiteral("config");
    QString pendingClientName;
    int recycleBinCount = 0;
    QList<RecentProjectEntry> recentEntries; // at most kRecentLimit
    QString searchText;

    friend bool operator==(const HomeScreenState&, const HomeScreenState&) = default;
};

inline constexpr int kRecentLimit = 8;

// The side panel's width for the page's available width: 420 above 1200,
// 340 above 900, none (the compact panel across the top) at 900 or less.
std::optional<int> homeSidePanelWidth(int availableWidth);
// The recent list is a table from 760 px, cards below; with a total column
// wider than its usual 150 px, from as much more, so that every column
// stays whole.
// The table needs room for every column: a total wider than 150 px or a
// first column title whose longest word is wider than the 90 px that
// column has at 760 moves the threshold up.
bool recentListUsesTable(int width, int totalColumnWidth = 150, int titleColumnWidth = 0);
// The recent list's entries for a search text, in order.
QList<RecentProjectEntry> shownRecentEntries(const HomeScreenState& state);
// The resume card's subtitle.
QString resumeSubtitle(const HomeScreenState& state, const Translations& translations);

class HomeScreen : public ui::Page {
    Q_OBJECT
public:
    explicit HomeScreen(AppContainer& container, QWidget* parent = nullptr);
    ~HomeScreen() override;

    const HomeScreenState& state() const { return m_state; }

    // Reloads the pending-project facts, the recent entries and the bin
    // count, then publishes them at once. When several run at the same time
    // only the one started last publishes.
    QCoro::Task<> refresh();
    QCoro::Task<> resumePendingProject();
    QCoro::Task<> startNewProject();
    // Without a path the user picks the file.
    QCoro::Task<> openProjectFile(std::optional<QString> path);
    QCoro::Task<> openSettings();
    QCoro::Task<> openRecycleBin();
    void openHistory();
    void openAllProjects();
    void openSignIn();
    QCoro::Task<> openProject(ConfigDraft draft);
    QCoro::Task<> onProjectMenuAction(QString key, ConfigDraft draft);

Q_SIGNALS:
    // After every publication of the state.
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Translations& texts() const;
    void publish(HomeScreenState next);
    void setSearchText(const QString& text);
    void start(QCoro::Task<> task);
    // Pushes the page, waits until it has left, then refreshes.
    QCoro::Task<> pushThenRefresh(ui::PageBuilder page);

    void rebuildAll();
    void applyWidth();
    void buildSidePanel();
    void updateSidePanel();
    void buildRecentProjects();
    void updateRecentBody();
    bool recentTable() const;
    ui::Navigator* navigator() const;

    AppContainer& m_container;
    HomeScreenState m_state;
    quint64 m_refreshGeneration = 0;
    std::optional<QString> m_startupFile;
    bool m_shownOnce = false;

    QStackedLayout* m_stack = nullptr;
    QWidget* m_content = nullptr;
    QBoxLayout* m_contentLayout = nullptr;
    std::optional<bool> m_wide;
    QPointer<QWidget> m_sidePanel;
    QPointer<HomeActionCard> m_resumeCard;
    QPointer<HomeActionCard> m_newCard;
    QPointer<HomeShortcutButton> m_binButton;
    QPointer<HomeShortcutButton> m_accountButton;
    QPointer<QWidget> m_recent;
    std::optional<bool> m_table;
    QPointer<QLineEdit> m_search;
    QPointer<QVBoxLayout> m_recentBody;
};

} // namespace qd
