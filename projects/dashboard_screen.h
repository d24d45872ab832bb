#pragma once

// Every stored project of the user with four key figures, a status filter,
// a search and the actions on each project; it also starts a new project
// and opens a project file.

#include "core/ui/navigator.h"
#include "projects/dashboard_table_row.h"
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
