#pragma once

// The recycle bin: the owner's soft-deleted projects and the soft-deleted
// rows of the owner's live projects. It has no table of its own, and this
// is the only code that removes projects and computation rows for good.
//
// Every operation acts on the owner's projects and the rows of those
// projects only; an id of another owner's record is not found, and nothing
// changes. Database errors reach the caller unchanged (no StorageException
// wrapping). Photo files go only after the transaction that removed their
// records has committed, so a failed deletion never loses a file; a file
// that cannot be removed never fails the operation, and only the data
// folder's own photo copies are ever deleted (removeOwnPhotoFiles).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qd {

class AppDatabase;
class Clock;
class KnownFolders;
class StoredRowsChanges;

inline constexpr const char* kBinKindProject = "project";
inline constexpr const char* kBinKindRow = "computation_row";

struct RecycleBinItem {
    QString id;   // draft_id of a project, row_id of a row
    QString kind; // "project" or "computation_row"
    QString title;
    QDateTime deletedAt;
    int deletedRowCount = 0;             // a project's rows in the bin; 0 for a row
    std::optional<QString> projectTitle; // a row's project; none for a project

    bool isProject() const { return kind == QLatin1String(kBinKindProject); }

    friend bool operator==(const RecycleBinItem&, const RecycleBinItem&) = default;
};

class RecycleBinRepository {
public:
    // userId is '' when nobody is signed in. The clock gives the purge's
    // cutoff and stands in for unreadable deletion times; the folders give
    // the photo folder. A restore is announced on `changes`, when given, so
    // that a holder showing that project's rows reads them again.
    RecycleBinRepository(AppDatabase& database, QString userId, const Clock& clock,
                         const KnownFolders& folders, StoredRowsChanges* changes = nullptr);
    virtual ~RecycleBinRepository() = default;
    RecycleBinRepository(const RecycleBinRepository&) = delete;
    RecycleBinRepository& operator=(const RecycleBinRepository&) = delete;

    const QString& userId() const { return m_userId; }

    // Newest deletion first, projects and rows mixed. A row of a deleted
    // project is not listed by itself: it counts in its project's entry.
    virtual QList<RecycleBinItem> listItems();
    // The number of entries listItems gives (it runs the listing).
    virtual int countItems();

    virtual void restore(const RecycleBinItem& item);
    // Brings the owner's project back from the bin with the rows that were
    // deleted together with it (same stamp); rows deleted one by one before
    // stay in the bin. Nothing for a project that is not in the bin.
    virtual void restoreProject(const QString& projectId);
    // Brings one row back; it takes the next free order number when a live
    // row of its project holds its own. A row that is not in the bin is left
    // as it is.
    virtual void restoreRow(const QString& rowId);

    // Removes the entry for good, provided it is still in the bin (a list
    // may be stale: what was restored meanwhile is left alone). Answers the
    // number of projects plus rows removed.
    virtual int deleteForever(const RecycleBinItem& item);
    // Removes every entry listItems would show; answers how many.
    virtual int emptyBin();
    // The 30-day purge: projects deleted more than 30 days ago, rows of the
    // owner's projects in progress deleted more than 30 days ago, and every
    // deleted row of a completed or archived project. Deletion times are
    // compared as times (whatever their spelling); one that cannot be read
    // keeps its entry. Answers the number of projects plus rows selected.
    virtual int purgeExpired();

    // Removes the rows that are still in the bin (is_deleted = 1), their
    // photo records and files; answers how many rows went. An empty list
    // does not even open the database.
    int purgeRows(const QStringList& rowIds);
    // Removes the owner's projects that are still in the bin with all their
    // rows (live ones too), photo records and files, zones, billing
    // statements and variants; answers how many projects went. Their
    // project_config and project_pricing rows and signature files stay.
    int purgeProjects(const QStringList& projectIds);

private:
    QString ownerClause() const;
    // "project_id IN (the owner's projects)", with the owner clause's
    // arguments.
    QString ownedRowClause() const;
    QStringList ownerProjectIds(const QString& extraCondition);

    AppDatabase& m_database;
    QString m_userId;
    const Clock& m_clock;
    const KnownFolders& m_folders;
    StoredRowsChanges* m_changes;
};

} // namespace qd
