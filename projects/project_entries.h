#pragma once

// What the project lists (home screen, dashboard) show of each project: the
// entry with its row figures, and the texts and marks that describe it.

#include "store/records/config_draft.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class QObject;

namespace qd {

class AppContainer;
class ConfigDraftsRepository;
class Translations;

// One listed project: its record, its live estimate rows and their total
// (in the project's own currency).
struct ProjectListEntry {
    ConfigDraft draft;
    int rowCount = 0;
    double total = 0;

    friend bool operator==(const ProjectListEntry&, const ProjectListEntry&) = default;
};
using RecentProjectEntry = ProjectListEntry;
using DashboardEntry = ProjectListEntry;

// The home screen keeps a count whose sum failed; the dashboard drops both.
enum class FigureFailure { keepCount, zeroBoth };

// Fills the entries one project after another: its row count, then (only
// when the count succeeded) the sum. A failing query gives 0 as the policy
// says; nothing here throws for a single project.
QList<ProjectListEntry> loadProjectEntries(ConfigDraftsRepository& repository, const QList<ConfigDraft>& drafts,
                                           FigureFailure policy);

struct ProjectStatusLabel {
    QString text;
    QColor color;
};

// archived → "archived" muted; completed → "completed" green; anything else
// "active" at the measurement step, else "draft", in the accent colour.
// The colours follow the current theme.
ProjectStatusLabel projectStatusLabel(const ConfigDraft& draft, const Translations& translations);

// "today", "yesterday" or the change date as dd/MM/yyyy. Calendar dates are
// compared, so the day after a clock change still reads "yesterday".
QString projectDateText(const ConfigDraft& draft, const Translations& translations, const QDateTime& now);

// City and country, each only when not empty (no trimming), joined by ", ".
QString projectLocationText(const ConfigDraft& draft);

// One or two upper-case characters of a display name, or "?" when blank.
QString projectInitials(const QString& displayName);

// The client's display name, or an em dash when it is empty.
QString projectTitle(const ConfigDraft& draft);

// What assistive technology reads for a listed project: title, status text
// and total, joined by ", ".
QString projectAccessibleName(const ProjectListEntry& entry, const Translations& translations);

// The lists' search: the query trimmed and lower-cased, found in the
// lower-cased display name, city or country. An empty query matches all.
bool projectMatchesQuery(const ConfigDraft& draft, const QString& query);

// Runs reload whenever the signed-in user changes, after the user-bound
// store entries were rebuilt, for as long as `context` lives.
void reloadOnUserChange(AppContainer& container, QObject* context, std::function<void()> reload);

} // namespace qd
