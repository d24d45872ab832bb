/*
 * Manages soft-deleted projects (config_drafts) and rows (computation_rows), which stay in their
 * tables with is_deleted = 1 and a deleted_at stamp. It merges both into one list, clears the
 * marks on restore, or destroys the records for good. Every permanent deletion ends in
 * purgeProjects or purgeRows, which check again inside a transaction that the item is still
 * deleted and belongs to the owner, and remove image files only after the commit. Rows carry no
 * owner of their own here: they belong to whoever owns their project.
 */
#include "store/recycle_bin/recycle_bin_repository.h"

#include "core/clock.h"
#include "store/app_database.h"
#include "store/drafts/owner_scope.h"
#include "store/photos/photo_files.h"
#include "store/records/stored_time.h"
#include "store/rows/stored_rows_changes.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace qd {

namespace {

// Thirty days of 24 hours.
constexpr qint64 kRetentionMs = 30LL * 24 * 60 * 60 * 1000;

// The statuses of projects still in progress; rows deleted in any other
// project are not kept for 30 days.
bool isInProgress(const QString& status)
{
    // The match is exact, so an empty or unknown status counts as not in progress, and
    // purgeExpired then removes that project's deleted rows without waiting.
    return status == QLatin1String("pending") || status == QLatin1String("draft")
        || status == QLatin1String("active") || status == QLatin1String("variant");
}

// A text column; a missing or non-text value counts as empty.
QString textOf(const sql::Row& row, const QString& column)
{
    return row.value(column).text().value_or(QString());
}

// A real is cut toward zero, so 7.9 gives 7. NULL, text and other kinds give none, and the caller
// picks the default.
std::optional<qint64> integerOf(const sql::Row& row, const QString& column)
{
    const sql::Value value = row.value(column);
    if (auto integer = value.integer())
        return integer;
    if (auto real = value.real())
        return qint64(*real);
    return std::nullopt;
}

// None means no usable stamp, and callers treat that differently: listItems shows the item as
// deleted now, while purgeExpired never lets it expire by age.
std::optional<QDateTime> deletionTime(const sql::Row& row)
{
    const QString text = textOf(row, QStringLiteral("deleted_at"));
    if (text.isEmpty())
        return std::nullopt;
    return parseStoredTime(text);
}

// client_name, else city, else the project id.
QString projectTitle(const sql::Row& project)
{
    const QString client = textOf(project, QStringLiteral("client_name"));
    if (!client.isEmpty())
        return client;
    const QString city = textOf(project, QStringLiteral("city"));
    if (!city.isEmpty())
        return city;
    return textOf(project, QStringLiteral("draft_id"));
}

QStringList firstColumn(const std::vector<sql::Row>& rows, const QString& column)
{
    QStringList values;
    for (const auto& row : rows)
        values << textOf(row, column);
    return values;
}

// Drops empty paths, so a photo without a file adds nothing to the list of files to remove.
QStringList nonEmpty(const std::vector<sql::Row>& rows, const QString& column)
{
    QStringList values = firstColumn(rows, column);
    values.removeAll(QString());
    return values;
}

} // namespace

// The changes object may be null; restores then work the same but announce nothing.
RecycleBinRepository::RecycleBinRepository(AppDatabase& database, QString userId, const Clock& clock,
                                           const KnownFolders& folders, StoredRowsChanges* changes)
    : m_database(database), m_userId(std::move(userId)), m_clock(clock), m_folders(folders), m_changes(changes)
{
}

// The clause carries no values itself. Each query must bind userScopeWhereArgs at the place where
// the clause stands: after the id when "draft_id = ?" comes first, as in restoreProject.
QString RecycleBinRepository::ownerClause() const
{
    return userScopeWhereClause(m_userId);
}

// Accepts rows of any project of the owner, live or deleted, since the inner query does not look
// at is_deleted. It needs the same arguments as ownerClause.
QString RecycleBinRepository::ownedRowClause() const
{
    return QStringLiteral("project_id IN (SELECT draft_id FROM config_drafts WHERE ") + ownerClause()
        + QLatin1Char(')');
}

// The extra condition is appended as it is, so it must start with " AND " and cannot contain
// placeholders: only the owner's arguments are bound.
QStringList RecycleBinRepository::ownerProjectIds(const QString& extraCondition)
{
    sql::Database& db = m_database.database();
    return firstColumn(db.query(QStringLiteral("SELECT draft_id FROM config_drafts WHERE ")
                                    + ownerClause() + extraCondition,
                                userScopeWhereArgs(m_userId)),
                       QStringLiteral("draft_id"));
}

QList<RecycleBinItem> RecycleBinRepository::listItems()
{
    sql::Database& db = m_database.database();
    // Taken once, so all items without a readable stamp share the same time in the list.
    const QDateTime now = m_clock.now();
    const sql::Params ownerArgs = userScopeWhereArgs(m_userId);
    QList<RecycleBinItem> items;

    const auto projects = db.query(QStringLiteral("SELECT * FROM config_drafts WHERE ") + ownerClause()
                                       + QStringLiteral(" AND is_deleted = 1 ORDER BY deleted_at DESC"),
                                   ownerArgs);
    for (const auto& project : projects) {
        const QString id = textOf(project, QStringLiteral("draft_id"));
        // Counts every deleted row of the project, including rows deleted before the project
        // itself. restoreProject does not bring those back.
        const auto counted = db.query(
            QStringLiteral("SELECT COUNT(*) AS c FROM computation_rows WHERE project_id = ? AND is_deleted = 1"),
            {id});
        const qint64 rowCount = counted.empty() ? 0 : integerOf(counted.front(), QStringLiteral("c")).value_or(0);
        items.append(RecycleBinItem{id, QString::fromLatin1(kBinKindProject), projectTitle(project),
                                    deletionTime(project).value_or(now), int(rowCount), std::nullopt});
    }

    // A row is listed by itself only when its project is one of the owner's
    // live projects.
    QHash<QString, sql::Row> liveProjects;
    for (const auto& project :
         db.query(QStringLiteral("SELECT draft_id, client_name, city, status FROM config_drafts WHERE ")
                      + ownerClause() + QStringLiteral(" AND is_deleted = 0"),
                  ownerArgs))
        liveProjects.insert(textOf(project, QStringLiteral("draft_id")), project);

    // This query covers all owners; the lookup in liveProjects does the filtering. Rows of another
    // owner, of a deleted project or without a project id are not found there and are skipped.
    const auto rows = db.query(
        QStringLiteral("SELECT * FROM computation_rows WHERE is_deleted = 1 ORDER BY deleted_at DESC"));
    for (const auto& row : rows) {
        const auto project = liveProjects.constFind(textOf(row, QStringLiteral("project_id")));
        if (project == liveProjects.cend())
            continue;
        QString title = textOf(row, QStringLiteral("description"));
        // A row without a description is named by its number, for example "Row #4", or "Row #0"
        // when the number is missing.
        if (title.isEmpty())
            title = QStringLiteral("Row #")
                + QString::number(integerOf(row, QStringLiteral("order_number")).value_or(0));
        items.append(RecycleBinItem{textOf(row, QStringLiteral("row_id")), QString::fromLatin1(kBinKindRow),
                                    title, deletionTime(row).value_or(now), 0, projectTitle(*project)});
    }

    // Merges the two lists by parsed time, newest first. The order from SQL is not enough, as it
    // compares texts: "2026-03-01 23:00" sorts before "2026-03-01T01:00" though it is later. Being
    // stable, the sort keeps projects ahead of rows with an equal time.
    std::stable_sort(items.begin(), items.end(),
                     [](const RecycleBinItem& a, const RecycleBinItem& b) { return a.deletedAt > b.deletedAt; });
    return items;
}

// Builds the whole list so that the count follows the same filters as listItems, at the cost of
// all its queries.
int RecycleBinRepository::countItems()
{
    return int(listItems().size());
}

void RecycleBinRepository::restore(const RecycleBinItem& item)
{
    if (item.isProject())
        restoreProject(item.id);
    else
        restoreRow(item.id);
}

void RecycleBinRepository::restoreProject(const QString& projectId)
{
    sql::Database& db = m_database.database();
    sql::Transaction transaction(db);
    const auto found = db.query(QStringLiteral("SELECT deleted_at FROM config_drafts "
                                               "WHERE draft_id = ? AND is_deleted = 1 AND ")
                                    + ownerClause() + QStringLiteral(" LIMIT 1"),
                                sql::Params{projectId} + userScopeWhereArgs(m_userId));
    // Nothing matches when the project was restored already, is gone or belongs to someone else.
    // The call then changes and announces nothing.
    if (found.empty())
        return;
    // Must be read before the update below clears it. It stays the raw stored value, because the
    // rows are matched by equality with it. If a project went at 10:00 with three rows and another
    // row had been deleted at 09:00, the three return and the fourth stays deleted.
    const sql::Value stamp = found.front().value(QStringLiteral("deleted_at"));
    db.exec(QStringLiteral("UPDATE config_drafts SET is_deleted = 0, deleted_at = NULL WHERE draft_id = ?"),
            {projectId});
    // Exactly the rows that went with the project carry its stamp.
    if (!stamp.isNull())
        db.exec(QStringLiteral("UPDATE computation_rows SET is_deleted = 0, deleted_at = NULL "
                               "WHERE project_id = ? AND is_deleted = 1 AND deleted_at = ?"),
                {projectId, stamp});
    // Announced after the commit, so a listener that reads the database at once finds the restored
    // state.
    transaction.commit();
    if (m_changes)
        m_changes->announce(projectId);
}

// Brings back one row under its old number if that is still free among the live rows of its
// project, and otherwise puts it at the end. Unknown rows and rows of other owners are ignored
// without an error.
void RecycleBinRepository::restoreRow(const QString& rowId)
{
    sql::Database& db = m_database.database();
    sql::Transaction transaction(db);
    const auto found = db.query(QStringLiteral("SELECT * FROM computation_rows WHERE row_id = ? AND ")
                                    + ownedRowClause() + QStringLiteral(" LIMIT 1"),
                                sql::Params{rowId} + userScopeWhereArgs(m_userId));
    if (found.empty())
        return;
    const sql::Row& row = found.front();
    // A row that is live already (a stale list restoring it again) would
    // collide with its own number and be moved to the end of its project.
    if (row.value(QStringLiteral("is_deleted")).integer().value_or(0) == 0)
        return;
    // Only the columns that change are listed. The empty Value clears deleted_at to NULL, and
    // order_number joins them only on a collision.
    sql::Row change{{QStringLiteral("is_deleted"), 0}, {QStringLiteral("deleted_at"), sql::Value()}};

    const sql::Value projectId = row.value(QStringLiteral("project_id"));
    const sql::Value order = row.value(QStringLiteral("order_number"));
    if (!projectId.isNull() && !order.isNull()) {
        // Only live rows count as taking a number, so a deleted row with the same one does not
        // push this row to the end.
        const qint64 taken =
            db.queryValue(QStringLiteral("SELECT COUNT(*) AS c FROM computation_rows "
                                         "WHERE project_id = ? AND is_deleted = 0 AND order_number = ?"),
                          {projectId, order})
                .integer()
                .value_or(0);
        if (taken > 0) {
            // With live rows numbered 1 to 7 and an old number of 3, the restored row becomes 8. A
            // highest number stored as a real is cut first: 7.5 gives 7 and then 8, still above
            // it.
            const sql::Value highest = db.queryValue(
                QStringLiteral("SELECT MAX(order_number) AS m FROM computation_rows "
                               "WHERE project_id = ? AND is_deleted = 0"),
                {projectId});
            qint64 m = highest.integer().value_or(0);
            if (auto real = highest.real())
                m = qint64(*real);
            change.insert(QStringLiteral("order_number"), m + 1);
        }
    }
    db.update(QStringLiteral("computation_rows"), change, QStringLiteral("row_id = ?"), {rowId});
    transaction.commit();
    if (m_changes)
        m_changes->announce(projectId.text().value_or(QString()));
}

// Gives the number of items really removed, so 0 means that the item had left the bin in the
// meantime.
int RecycleBinRepository::deleteForever(const RecycleBinItem& item)
{
    if (item.isProject())
        return purgeProjects({item.id});
    return purgeRows({item.id});
}

int RecycleBinRepository::purgeRows(const QStringList& rowIds)
{
    if (rowIds.isEmpty())
        return 0;
    sql::Database& db = m_database.database();

    // Paths are read before the transaction; files go after its commit.
    QHash<QString, QStringList> photos;
    for (const QString& id : rowIds)
        photos.insert(id, nonEmpty(db.query(QStringLiteral("SELECT file_path FROM row_photos WHERE row_id = ?"),
                                            {id}),
                                   QStringLiteral("file_path")));

    // Collects paths only for rows that are really deleted. A skipped row's paths stay behind in
    // the map, and its images stay on disk.
    QStringList files;
    int removed = 0;
    sql::Transaction transaction(db);
    for (const QString& id : rowIds) {
        // A row restored since the caller looked stays, with its photos.
        if (db.query(QStringLiteral("SELECT row_id FROM computation_rows "
                                    "WHERE row_id = ? AND is_deleted = 1 AND ")
                         + ownedRowClause(),
                     sql::Params{id} + userScopeWhereArgs(m_userId))
                .empty())
            continue;
        db.exec(QStringLiteral("DELETE FROM row_photos WHERE row_id = ?"), {id});
        db.exec(QStringLiteral("DELETE FROM computation_rows WHERE row_id = ?"), {id});
        files += photos.value(id);
        ++removed;
    }
    // The order matters: if a delete or the commit throws, no file has been touched yet. Removing
    // files first could leave a surviving row with photos whose images are gone.
    transaction.commit();
    removeOwnPhotoFiles(m_folders, files);
    return removed;
}

// Destroys projects with everything stored under them, in one transaction for the whole list. The
// result counts projects only, not their rows or photos.
int RecycleBinRepository::purgeProjects(const QStringList& projectIds)
{
    if (projectIds.isEmpty())
        return 0;
    sql::Database& db = m_database.database();

    // Photos of every row of the project, live or deleted.
    QHash<QString, QStringList> photos;
    for (const QString& id : projectIds)
        photos.insert(id, nonEmpty(db.query(QStringLiteral("SELECT p.file_path AS fp FROM row_photos p "
                                                           "JOIN computation_rows r ON p.row_id = r.row_id "
                                                           "WHERE r.project_id = ?"),
                                            {id}),
                                   QStringLiteral("fp")));

    QStringList files;
    int removed = 0;
    sql::Transaction transaction(db);
    for (const QString& id : projectIds) {
        // Only a project still in this owner's bin: one restored since the
        // caller looked is live again and must not be destroyed.
        if (db.query(QStringLiteral("SELECT draft_id FROM config_drafts WHERE draft_id = ? AND is_deleted = 1 AND ")
                         + ownerClause(),
                     sql::Params{id} + userScopeWhereArgs(m_userId))
                .empty())
            continue;
        // Must run before the rows are deleted, because the subquery finds the photos through
        // computation_rows. Afterwards it would match nothing and leave the photo records behind.
        db.exec(QStringLiteral("DELETE FROM row_photos WHERE row_id IN "
                               "(SELECT row_id FROM computation_rows WHERE project_id = ?)"),
                {id});
        db.exec(QStringLiteral("DELETE FROM computation_rows WHERE project_id = ?"), {id});
        db.exec(QStringLiteral("DELETE FROM zones WHERE project_id = ?"), {id});
        db.exec(QStringLiteral("DELETE FROM sal_records WHERE project_id = ?"), {id});
        db.exec(QStringLiteral("DELETE FROM variant_records WHERE project_id = ?"), {id});
        // The project record goes last, after everything that refers to it by project_id.
        db.exec(QStringLiteral("DELETE FROM config_drafts WHERE draft_id = ?"), {id});
        files += photos.value(id);
        ++removed;
    }
    transaction.commit();
    removeOwnPhotoFiles(m_folders, files);
    return removed;
}

// Splits the bin into two separate sets: deleted projects, which take all their rows with them,
// and deleted rows whose project is live. A row is thus never handled twice.
int RecycleBinRepository::emptyBin()
{
    const QStringList deletedProjects = ownerProjectIds(QStringLiteral(" AND is_deleted = 1"));
    const QSet<QString> deleted(deletedProjects.cbegin(), deletedProjects.cend());
    const QStringList allProjects = ownerProjectIds(QString());
    const QSet<QString> owned(allProjects.cbegin(), allProjects.cend());

    sql::Database& db = m_database.database();
    QStringList rows;
    for (const auto& row :
         db.query(QStringLiteral("SELECT row_id, project_id FROM computation_rows WHERE is_deleted = 1"))) {
        // Owned but not deleted means a live project of this owner. The row query itself is not
        // limited to an owner, so this test keeps other owners' rows out.
        const QString project = textOf(row, QStringLiteral("project_id"));
        if (!project.isEmpty() && owned.contains(project) && !deleted.contains(project))
            rows << textOf(row, QStringLiteral("row_id"));
    }
    // Each call runs its own transaction, so a failure in one does not undo the other if that has
    // already finished. Rows destroyed with their project are not counted separately.
    return purgeProjects(deletedProjects) + purgeRows(rows);
}

// Removes what has been in the bin too long. Projects go by age alone; a row goes by age while its
// live project is in progress, and at once when that project has any other status.
int RecycleBinRepository::purgeExpired()
{
    sql::Database& db = m_database.database();
    // Counts elapsed time, not calendar months: at noon on 31 January the cutoff is noon on 1
    // January. An item deleted exactly at the cutoff stays, since the comparisons below are
    // strict.
    const QDateTime cutoff = m_clock.now().addMSecs(-kRetentionMs);

    // Projects age like rows, by their parsed stamp: stamps written with a
    // blank instead of "T" sort before the cutoff's text a day early. A
    // project without a readable stamp never expires.
    QStringList expiredProjects;
    for (const auto& project :
         db.query(QStringLiteral("SELECT draft_id, deleted_at FROM config_drafts WHERE ") + ownerClause()
                      + QStringLiteral(" AND is_deleted = 1"),
                  userScopeWhereArgs(m_userId))) {
        const std::optional<QDateTime> deletedAt = deletionTime(project);
        if (deletedAt && *deletedAt < cutoff)
            expiredProjects << textOf(project, QStringLiteral("draft_id"));
    }

    // Holds the owner's live projects only, so an id that is not found belongs to a deleted
    // project, another owner or no known project.
    QHash<QString, sql::Value> liveStatus;
    for (const auto& project :
         db.query(QStringLiteral("SELECT draft_id, status FROM config_drafts WHERE ") + ownerClause()
                      + QStringLiteral(" AND is_deleted = 0"),
                  userScopeWhereArgs(m_userId)))
        liveStatus.insert(textOf(project, QStringLiteral("draft_id")), project.value(QStringLiteral("status")));

    // Rows of deleted projects go with their project, or wait for it.
    QStringList rows;
    for (const auto& row : db.query(QStringLiteral(
             "SELECT row_id, project_id, deleted_at FROM computation_rows WHERE is_deleted = 1"))) {
        const QString project = textOf(row, QStringLiteral("project_id"));
        const auto status = liveStatus.constFind(project);
        if (project.isEmpty() || status == liveStatus.cend())
            continue;
        // A NULL or non-text status reads as '' and so counts as not in progress. The row's own
        // stamp is not looked at in this branch.
        if (!isInProgress(status->text().value_or(QString()))) {
            rows << textOf(row, QStringLiteral("row_id"));
            continue;
        }
        const std::optional<QDateTime> deletedAt = deletionTime(row);
        if (deletedAt && *deletedAt < cutoff)
            rows << textOf(row, QStringLiteral("row_id"));
    }

    purgeProjects(expiredProjects);
    purgeRows(rows);
    // Counts the items selected as due, with a project counting as one however many rows go with
    // it.
    return int(expiredProjects.size() + rows.size());
}

} // namespace qd
