#pragma once

// A project's line in the projects dashboard: the column widths of the
// table and the row widget, one line of columns when wide, two lines else.

#include "projects/project_entries.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QWidget>

#include <functional>

namespace qd {

class Translations;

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

} // namespace qd
