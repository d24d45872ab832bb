/*
 * Prepares stored drafts for display in project lists: figures, status, date, place, initials and
 * search matching. loadProjectEntries pairs each draft with its row count and total, and the text
 * functions then derive what is shown from the draft without touching the repository.
 * reloadOnUserChange lets a list load again when the user id changes.
 */
#include "projects/project_entries.h"

#include "core/format.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "store/drafts/config_drafts_repository.h"
#include "store/project/user_scope.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace qd {

// Returns one entry per draft in the given order, even when a figure cannot be read. A failed
// count leaves both figures at 0. If the count is 5 and the sum fails, the entry has 5 rows and
// total 0, or 0 and 0 under zeroBoth.
QList<ProjectListEntry> loadProjectEntries(ConfigDraftsRepository& repository, const QList<ConfigDraft>& drafts,
                                           FigureFailure policy)
{
    QList<ProjectListEntry> entries;
    entries.reserve(drafts.size());
    for (const ConfigDraft& draft : drafts) {
        ProjectListEntry entry{draft, 0, 0.0};
        try {
            entry.rowCount = repository.countLiveRows(draft.draftId);
        } catch (...) {
            // No count: the sum is not even asked.
            entries.append(entry);
            continue;
        }
        try {
            entry.total = repository.sumLiveRowTotals(draft.draftId);
        } catch (...) {
            entry.total = 0;
            if (policy == FigureFailure::zeroBoth)
                entry.rowCount = 0;
        }
        entries.append(entry);
    }
    return entries;
}

ProjectStatusLabel projectStatusLabel(const ConfigDraft& draft, const Translations& translations)
{
    // A stored archived or completed status wins over lastStep. The other statuses share the step
    // test below, so even a stored active status reads "draft" until lastStep is "metrics".
    switch (draft.status) {
    case ConfigStatus::archived:
        return {translations.tr(QStringLiteral("archived")), ui::mutedTextColor()};
    case ConfigStatus::completed:
        return {translations.tr(QStringLiteral("completed")), QColor::fromRgba(ui::kSuccessGreen)};
    case ConfigStatus::pending:
    case ConfigStatus::active:
    case ConfigStatus::variant:
        break;
    }
    // "active" and "draft" name the step reached, not a stored status.
    const QString key = draft.lastStep == QLatin1String("metrics") ? QStringLiteral("active") : QStringLiteral("draft");
    return {translations.tr(key), ui::accentColor()};
}

QString projectDateText(const ConfigDraft& draft, const Translations& translations, const QDateTime& now)
{
    QDateTime changed = draft.updatedAt;
    // Both times must be in the zone of now before their days are compared. Monday 23:30 UTC is
    // Tuesday 00:30 at UTC+1, so on Tuesday there it reads "today", not "yesterday".
    const bool otherZone = changed.timeSpec() != now.timeSpec()
                           || (now.timeSpec() == Qt::TimeZone && changed.timeZone() != now.timeZone());
    if (otherZone && changed.isValid())
        changed = changed.toTimeZone(now.timeZone());
    // Calendar days, not 24-hour spans: around a clock change a day lasts
    // 23 or 25 hours.
    const QDate day = changed.date();
    const QDate today = now.date();
    if (day == today)
        return translations.tr(QStringLiteral("today"));
    if (day == today.addDays(-1))
        return translations.tr(QStringLiteral("yesterday"));
    // Days after today land here too and are written out in full.
    return changed.toString(QStringLiteral("dd/MM/yyyy"));
}

QString projectLocationText(const ConfigDraft& draft)
{
    QStringList parts;
    if (!draft.city.isEmpty())
        parts.append(draft.city);
    if (!draft.country.isEmpty())
        parts.append(draft.country);
    return parts.join(QStringLiteral(", "));
}

namespace {
// The first `count` characters as the user sees them: a surrogate pair is
// never cut in half.
QString leadingCharacters(const QString& text, int count)
{
    // Counted in code points, with the count capped at the text's length, so a one-letter name is
    // fine.
    const QList<uint> codePoints = text.toUcs4();
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()),
                             std::min<qsizetype>(count, codePoints.size()));
}
} // namespace

QString projectInitials(const QString& displayName)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Splits on runs of whitespace: "north sea trail" gives "NS" with the third word ignored,
    // "garden" gives "GA", and a blank name gives "?".
    const QStringList pieces = displayName.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QStringLiteral("?");
    if (pieces.size() == 1)
        return leadingCharacters(pieces.first(), 2).toUpper();
    return (leadingCharacters(pieces.at(0), 1) + leadingCharacters(pieces.at(1), 1)).toUpper();
}

QString projectTitle(const ConfigDraft& draft)
{
    const QString name = draft.clientDisplayName();
    return name.isEmpty() ? QStringLiteral("\u2014") : name;
}

QString projectAccessibleName(const ProjectListEntry& entry, const Translations& translations)
{
    return QStringList{projectTitle(entry.draft), projectStatusLabel(entry.draft, translations).text,
                       formatMoney(entry.total, entry.draft.currency)}
        .join(QStringLiteral(", "));
}

bool projectMatchesQuery(const ConfigDraft& draft, const QString& query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return true;
    // Each field is searched on its own, so a query spanning the city and country as
    // projectLocationText joins them finds nothing.
    return draft.clientDisplayName().toLower().contains(q) || draft.city.toLower().contains(q)
           || draft.country.toLower().contains(q);
}

void reloadOnUserChange(AppContainer& container, QObject* context, std::function<void()> reload)
{
    // The connection lives as long as context, so whatever reload captures must last that long.
    // The new id is ignored; reload has to look up the current user itself.
    QObject::connect(&container.get<UserScopedEntries>(), &UserScopedEntries::userIdChanged, context,
                     guardedSlot([reload = std::move(reload)](const QString&) { reload(); }));
}

} // namespace qd
