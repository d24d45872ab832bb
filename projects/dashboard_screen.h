#pragma once

// Every stored project of the user with four key figures, a status filter,
// a search and the actions on each project; it also starts a new project
// and opens a project file.

#include "core/ui/navigator.h"
#include "projects/list_page_kit.h"
#include "projects/project_entries.h"

#include <QPointer>

#include <functional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QVBoxLayout;

namespace qd {

class AppContainer;
class LoadingBody;
class Translations;

struct ProjectsDashboardScreenState {
    QList<DashboardEntry> entries; // most recent change first
    bool loading = true;
    QString statusFilter = QStringLiteral("pending"); // "all", "pending", "completed", "archived"
    QString searchText;
};

// The entries of a status filter ("pending" means the status pending only;
// an unknown filter gives all).
QList<DashboardEntry> filterByStatus(const QList<DashboardEntry>& entries, const QString& filter);
// Those of them that match the search.
QList<DashboardEntry> visibleEntries(const ProjectsDashboardScreenState& state);
// The value of the pending projects, one money text per currency (in the
// order each currency first occurs), joined by " + "; currencies whose sum is
// 0 are left out; none left gives 0 in the fallback currency.
QString inProgressValueText(const QList<DashboardEntry>& entries, CurrencyType fallback);
// How many entries have the status.
int countWithStatus(const QList<DashboardEntry>& entries, ConfigStatus status);
// The dashboard is wide from a body of 900 px; with a total column wider
// than its usual 170 px, from as much more, so that every column stays
// whole.
bool dashboardIsWide(int width, int totalColumnWidth = 170);

// The widths of the table's columns.
namespace dashboardcolumn {
inline constexpr int rows = 80;
inline constexpr int total = 170;
inline constexpr int gap = 20;
inline constexpr int status = 120;
inline constexpr int modified = 120;
// Five 40 px buttons 4 px apart stay on one line (a column of 196 px
// would break off the last one).
inline constexpr int actions = 5 * 40 + 4 * 4;
// Kept clear in front of the widest total, so that it never runs into the
// row count.
inline constexpr int totalLead = 16;
} // namespace dashboardcolumn

// The total column's width for these entries: its 170 px, or more when a
// total needs more (13 digits and a currency).
int dashboardTotalColumnWidth(const QList<DashboardEntry>& entries, const QFont& base);

// One project of the dashboard: in a wide body one line of columns, else
// two lines. A tap anywhere opens the project.
class ProjectTableRow : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> open;
        std::function<void()> send;
        std::function<void()> duplicate;
        std::function<void()> archive; // or unarchive, for an archived project
        std::function<void()> remove;
    };
    ProjectTableRow(const DashboardEntry& entry, bool wide, bool last, bool locked, const Translations& translations,
                    const QDateTime& now, Actions actions, int totalWidth = dashboardcolumn::total,
                    QWidget* parent = nullptr);

    const DashboardEntry& entry() const { return m_entry; }
    bool isWide() const { return m_wide; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DashboardEntry m_entry;
    bool m_wide;
    bool m_last;
    Actions m_actions;
};

class ProjectsDashboardScreen : public ListPage {
    Q_OBJECT
public:
    explicit ProjectsDashboardScreen(AppContainer& container, QWidget* parent = nullptr);

    const ProjectsDashboardScreenState& state() const { return m_state; }

    // Reloads every entry with its figures; when loads overlap, only the one
    // started last publishes.
    QCoro::Task<> load();
    void setStatusFilter(const QString& filter);
    void setSearchText(const QString& text);

    QCoro::Task<> openProjectAndRefresh(ConfigDraft draft);
    QCoro::Task<> sendProject(ConfigDraft draft);
    QCoro::Task<> duplicateProjectAndRefresh(ConfigDraft draft);
    QCoro::Task<> archiveProjectAndRefresh(ConfigDraft draft);
    QCoro::Task<> unarchiveProjectAndRefresh(ConfigDraft draft);
    QCoro::Task<> deleteProjectAndRefresh(ConfigDraft draft);
    QCoro::Task<> createProjectAndRefresh();
    QCoro::Task<> openProjectFileAndRefresh();
    void goHome();

Q_SIGNALS:
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void buildContent();
    void updateList();
    bool wideFor(int width) const;
    QWidget* buildKpiGrid(QWidget* parent);
    QWidget* buildChips(QWidget* parent);
    QWidget* buildEmptyState(QWidget* parent);
    CurrencyType fallbackCurrency() const;

    ProjectsDashboardScreenState m_state;
    quint64 m_generation = 0;
    bool m_wide = true;
    QPointer<LoadingBody> m_body;
    QPointer<QLineEdit> m_search;
    QPointer<QWidget> m_figures;
    QPointer<QVBoxLayout> m_listHost;
};

} // namespace qd
