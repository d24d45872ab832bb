#pragma once

// The project file (".qrdevis"): one JSON object holding a project's record,
// its live rows, its zones, its pricing and its two signature images. It is
// outside input when read: every value is checked against its column's type,
// every identifier is replaced, and the whole import is one transaction.

#include "core/errors.h"
#include "documents/project_file_format.h"
#include "store/interfaces/project_file_repository.h"
#include "store/sqlite/database.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qd {

class AppContainer;
class Clock;
class KnownFolders;

inline constexpr const char* kProjectFileFormat = "quorel-devis-project";
inline constexpr int kProjectFileVersion = 2;
inline constexpr const char* kProjectFileAppVersion = "1.4.3";
inline constexpr const char* kProjectFileExtension = "qrdevis";
// Larger files are refused before they are read.
inline constexpr qint64 kProjectFileMaxBytes = 52'428'800;

// A file that is not a project file we can read. message() is the code:
// "too_large", "not_a_project_file", "invalid_json" or "invalid_value" (a
// value whose JSON type does not fit its column, or null for a column that
// takes none).
class ProjectFileFormatError : public AppException {
public:
    using AppException::AppException;
};

// One stored record, its columns in table order.
using ColumnList = std::vector<std::pair<QString, sql::Value>>;

// The content a project carries besides its own record.
struct ProjectContent {
    std::vector<ColumnList> rows;
    std::vector<ColumnList> zones;
    std::vector<ColumnList> pricing;
};

class SqliteProjectFileRepository final : public ProjectFileRepository {
public:
    SqliteProjectFileRepository(AppDatabase& database, QString userId, const KnownFolders& folders,
                                const Clock& clock);

    QString buildProjectFileJson(const QString& draftId) override;
    // The records and the signature files come in together: a failure at
    // any step, a signature write included, leaves none of them. A
    // signature that is not Base64 is left out.
    QString importProjectFile(const QString& text) override;

    // The two halves of each, so that the text can be made or read on a
    // worker: only these touch the database, on its own thread.
    // The project's records and signatures as the file holds them; throws
    // StorageException "Project not found".
    ProjectFileSnapshot snapshotForFile(const QString& draftId);
    // The columns a file is checked against, and the new id, owner and time
    // of an import starting now.
    ProjectFileSchema projectFileSchema();
    ProjectFileStamp newImportStamp() const;
    // Stores a parsed file in one transaction, then its signatures; answers
    // the new project's draft id. A signature file that cannot take its name
    // after the commit throws SignaturesNotKeptError, the project stored.
    QString storeProjectFile(const ProjectFileSchema& schema, const ParsedProjectFile& file);
    // The same on the connection given, the signatures written in the
    // folder given; progress, when given, gets the share of the rows
    // written, 0 to 1000.
    static QString storeProjectFile(sql::Database& db, const QString& signaturesFolder,
                                    const ProjectFileSchema& schema, const ParsedProjectFile& file,
                                    const std::function<void(int)>& progress = {});
    // The same on a connection of its own to the database file, opened for
    // this call: for a worker, while the application's connection stays
    // with the window's thread. Takes paths only, so that it never depends
    // on the application's objects.
    static QString storeProjectFileTo(const QString& databasePath, const QString& signaturesFolder,
                                      const ProjectFileSchema& schema, const ParsedProjectFile& file,
                                      const std::function<void(int)>& progress = {});
    // The signatures folder, looked up now (created when missing).
    QString signaturesFolder() const;

    // The same two database halves a slice at a time, for the screens:
    // each step() does about budgetMs of work and answers true once all is
    // done, so that the window never waits for a large project.
    class SnapshotJob;
    class StoreJob;
    std::unique_ptr<SnapshotJob> startSnapshot(const QString& draftId);
    std::unique_ptr<StoreJob> startStore(ProjectFileSchema schema, std::shared_ptr<const ParsedProjectFile> file);
    void copyProjectContent(const QString& sourceProjectId, const QString& targetProjectId) override;

    // The project's live rows by order number, its zones and its pricing, on
    // the open database or inside a running transaction.
    static ProjectContent readProjectContent(sql::Database& db, const QString& projectId);
    // Inserts the content for the target project under new row and zone
    // ids, rows pointed at the new ids of their zones; runs inside the
    // caller's transaction.
    static void insertProjectContent(sql::Database& db, const ProjectContent& content, const QString& targetId);
    // The entries of the record whose key is a column of the table, in the
    // record's order.
    static ColumnList keepTableColumns(sql::Database& db, const QString& table, const ColumnList& record);

private:
    const KnownFolders& m_folders;
    const Clock& m_clock;
};

// Reads the project's rows in order a slice at a time (the project record,
// zones, pricing and signatures at the start). The file holds the project
// as it was at one moment: a write on the connection between two slices (a
// sort, an edit, rows added or removed, whoever made it) starts the reading
// over, and after kMaxRestarts the rest is read in one step.
class SqliteProjectFileRepository::SnapshotJob {
public:
    static constexpr int kMaxRestarts = 2;

    SnapshotJob(sql::Database& db, const KnownFolders& folders, const Clock& clock, QString draftId);
    ~SnapshotJob();
    bool step(int budgetMs);
    ProjectFileSnapshot take() { return std::move(m_snapshot); }
    int restarts() const { return m_restarts; }

private:
    // Writes seen by the connection: its own (work run aside included) and
    // those other connections committed.
    struct ChangeMark {
        qint64 own = 0, others = 0;
        bool operator==(const ChangeMark&) const = default;
    };
    ChangeMark changeMark();
    // Reads all but the rows, dropping whatever was read before; the
    // buffers keep their room.
    void readHead();
    // Room for every row of the project in the snapshot's buffers, sized
    // from the first batch of rows read.
    void reserveForRows(int columns);

    sql::Database& m_db;
    const KnownFolders& m_folders;
    const Clock& m_clock;
    ProjectFileSnapshot m_snapshot;
    QString m_draftId;
    ChangeMark m_mark;
    int m_restarts = 0;
    bool m_started = false, m_reserved = false, m_done = false;
    qint64 m_lastOrder = 0, m_lastRowId = 0;
};

// Stores a parsed file a slice at a time, each slice its own transaction:
// zones and rows first, the project record last, so that the project shows
// only once all of it is there. A failing slice removes what the earlier
// ones stored before it throws. The signatures follow the last slice.
class SqliteProjectFileRepository::StoreJob {
public:
    StoreJob(SqliteProjectFileRepository& repository, ProjectFileSchema schema,
             std::shared_ptr<const ParsedProjectFile> file);
    ~StoreJob();
    bool step(int budgetMs);
    QString draftId() const { return m_file->draftId; }

private:
    void removeStored();
    SqliteProjectFileRepository& m_repository;
    ProjectFileSchema m_schema;
    std::shared_ptr<const ParsedProjectFile> m_file;
    std::size_t m_nextRow = 0;
    bool m_zonesDone = false, m_done = false;
};

// A decoded JSON value as a list of objects: anything but an array gives an
// empty list, and items that are not objects are skipped.
std::vector<QJsonObject> toColumnMapList(const QJsonValue& value);

// A project file's bytes: refused with "too_large" above the size limit
// (before reading); a file that cannot be read throws StorageException. The
// text is checked for UTF-8 when it is parsed.
QByteArray readProjectFileBytes(const QString& path);

// A project file's text: refused with "too_large" above the size limit
// (before reading) and with "not_a_project_file" when it is not UTF-8; a
// file that cannot be read throws StorageException.
QString readProjectFileText(const QString& path);

// The file name offered when saving: the client display name with all but
// ASCII letters, digits, "_", white space and "-" removed, trimmed, each run
// of white space made one "_"; "projet" when nothing is left; ".qrdevis"
// appended.
QString suggestedProjectFileName(const QString& clientDisplayName);

// The chosen path with ".qrdevis" appended unless it already ends with it in
// any letter case.
QString withProjectFileExtension(const QString& path);

// Finishes what an import stopped between its signature files and its
// commit (a crash, a kill) left behind: the files of a project that was
// stored take their own name, the others go. Run at start, before any
// import; failures are thrown.
void settleInterruptedImports(AppContainer& container);

// Registers SqliteProjectFileRepository as the user-bound
// ProjectFileRepository.
void registerProjectFileRepository(AppContainer& container);

} // namespace qd
