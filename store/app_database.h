#pragma once

#include "store/sqlite/database.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace qd {

class Clock;
class KnownFolders;

inline constexpr int kSchemaVersion = 18;
inline constexpr const char* kDatabaseFileName = "pavanel.db";

// Holds the application's one connection to the database file. The first
// call of database() opens the file, creates the schema when the file is new,
// migrates an older schema to version 18 in one exclusive transaction,
// repairs the schema (on every open), seeds the preset catalogue and puts
// right stored row figures that disagree with their rows.
// The connection is kept for the life of the object.
class AppDatabase {
public:
    // Answers the database file's path; asked at every open attempt, and may
    // throw.
    using PathResolver = std::function<QString()>;

    AppDatabase(PathResolver resolvePath, const Clock& clock);
    // pavanel.db in the data folder of these folders (moving a copy left in
    // Documents once).
    AppDatabase(const KnownFolders& folders, const Clock& clock);
    ~AppDatabase();

    // The open connection, for the current operation only. Opens the file
    // when no connection is held or the held one has been closed. Throws
    // StorageException "Failed to initialize database" with the error as
    // cause; nothing is held then, and the next call tries again.
    sql::Database& database();
    // The database file a second connection can open (a worker's, while
    // this one stays with the window's thread); none for a memory database.
    // A write still running aside on this connection has ended by then.
    std::optional<QString> sharedFilePath();

    // The steps of an open, each on the connection given (inside the version
    // transaction, that connection is the transaction).

    // Opens the file, brings its schema to version 18, repairs it and puts
    // right the rows' stored figures (settleStoredRowFigures).
    std::unique_ptr<sql::Database> open(const QString& path);
    // Creates every missing table and index of version 18 (price_folders
    // aside) and seeds the catalogue when there is none.
    void onCreate(sql::Database& db, int version);
    // Applies each migration step numbered above oldVersion. fromOpen is set
    // by the repair, which replays every step as a no-op check.
    void onUpgrade(sql::Database& db, int oldVersion, int newVersion, bool fromOpen = false);
    // The repair run on every open: missing tables, late columns,
    // price_folders, and "draft" statuses turned into "pending". It looks
    // first and opens a write transaction only when something is missing.
    void onOpen(sql::Database& db);
    // Adds the column when the table has none of that name. Table and column
    // must be plain identifiers; the definition is constant SQL.
    static void addColumnIfMissing(sql::Database& db, const QString& table, const QString& column,
                                   const QString& definition);
    // Inserts the preset catalogue and its 44 articles (plain inserts: fails
    // when any of their ids exists).
    void seedDefaultCatalog(sql::Database& db);

private:
    // Set while the repair only looks for what it would change.
    struct RepairProbe {
        bool wouldWrite = false;
    };

    std::unique_ptr<sql::Database> initDatabase();
    void repair(sql::Database& db);
    // Schema steps: run a constant statement, add a column when missing.
    // While probing, they only note that they would write.
    void run(sql::Database& db, const char* sql);
    void add(sql::Database& db, const char* table, const char* column, const char* definition);

    PathResolver m_resolvePath;
    const Clock& m_clock;
    std::unique_ptr<sql::Database> m_db;
    RepairProbe* m_probe = nullptr;
};

} // namespace qd
