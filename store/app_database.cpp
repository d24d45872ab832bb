/*
 * Opens the SQLite database on first use, brings its schema up to date and hands out the
 * connection. database() calls initDatabase(), which resolves the path and calls open(); that
 * creates or upgrades by version, then onOpen() repairs whatever is still missing. The repair may
 * run twice: first with m_probe set, when run(), add() and onCreate() only note that a write is
 * due, then for real inside a transaction. A schema change reached from repair() must therefore go
 * through these methods or be skipped while probing.
 */
#include "store/app_database.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/platform/known_folders.h"
#include "store/data_folder.h"
#include "store/default_catalog.h"
#include "store/rows/stored_figures.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace qd {

namespace {

using sql::Database;

// Tables of version 18, less the columns that the repair adds on every open.

const char* const kCreateProjectConfig = R"(CREATE TABLE IF NOT EXISTS project_config (
  project_id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL DEFAULT '',
  country TEXT NOT NULL DEFAULT '',
  city TEXT NOT NULL DEFAULT '',
  municipality TEXT NOT NULL DEFAULT '',
  project_date TEXT NOT NULL DEFAULT '',
  client_type TEXT NOT NULL DEFAULT 'physical',
  client_name TEXT NOT NULL DEFAULT '',
  client_surname TEXT,
  company_name TEXT,
  rccm_client TEXT,
  technician_name TEXT NOT NULL DEFAULT '',
  technician_surname TEXT,
  technician_title TEXT NOT NULL DEFAULT '',
  technician_rccm TEXT NOT NULL DEFAULT '',
  currency TEXT NOT NULL DEFAULT 'EUR',
  language TEXT NOT NULL DEFAULT 'fr',
  hourly_rate REAL NOT NULL DEFAULT 0.0,
  k_sg REAL NOT NULL DEFAULT 0.0,
  k_ui REAL NOT NULL DEFAULT 0.0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  deleted_at TEXT
))";

// The two times have no default, so an insert must supply both, as seedDefaultCatalog() does.
const char* const kCreateItemCatalogs = R"(CREATE TABLE IF NOT EXISTS item_catalogs (
  catalog_id TEXT PRIMARY KEY,
  catalog_name TEXT NOT NULL DEFAULT '',
  catalog_description TEXT NOT NULL DEFAULT '',
  is_preloaded INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// Deleting a catalogue takes its articles along, but SQLite applies this only on connections with
// foreign keys switched on. A table that received catalog_id from step 4 has the column without
// this key.
const char* const kCreatePriceListItems = R"(CREATE TABLE IF NOT EXISTS price_list_items (
  item_id TEXT PRIMARY KEY,
  catalog_id TEXT NOT NULL DEFAULT '',
  item_name TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  unit_price REAL NOT NULL DEFAULT 0.0,
  unit_type TEXT NOT NULL DEFAULT 'm2',
  item_category TEXT NOT NULL DEFAULT 'other',
  labor_percent REAL NOT NULL DEFAULT 0.0,
  material_percent REAL NOT NULL DEFAULT 0.0,
  equipment_percent REAL NOT NULL DEFAULT 0.0,
  overhead_percent REAL NOT NULL DEFAULT 0.0,
  rental_type TEXT NOT NULL DEFAULT 'none',
  is_safety INTEGER NOT NULL DEFAULT 0,
  FOREIGN KEY (catalog_id) REFERENCES item_catalogs(catalog_id) ON DELETE CASCADE
))";

// Needs catalog_id to exist, so step 4 runs it only after adding that column.
const char* const kCreateIndexPriceListCatalog =
    "CREATE INDEX IF NOT EXISTS idx_price_list_catalog ON price_list_items(catalog_id)";

// measure_lines appears both here and in repair(): a new table has it at once, an older one gets
// it from the repair. line_note, calc_density and from_listing come from the repair alone.
const char* const kCreateComputationRows = R"(CREATE TABLE IF NOT EXISTS computation_rows (
  row_id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL,
  order_number INTEGER NOT NULL DEFAULT 0,
  description TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT 'custom_note',
  custom_note TEXT,
  multiplier REAL NOT NULL DEFAULT 1.0,
  length REAL,
  width REAL,
  height REAL,
  quantity REAL NOT NULL DEFAULT 0.0,
  unit_price REAL NOT NULL DEFAULT 0.0,
  total REAL NOT NULL DEFAULT 0.0,
  category_locked INTEGER NOT NULL DEFAULT 0,
  section_name TEXT NOT NULL DEFAULT '',
  manual_quantity REAL,
  row_unit_type TEXT NOT NULL DEFAULT 'm2',
  row_zone_id TEXT NOT NULL DEFAULT '',
  row_zone_name TEXT NOT NULL DEFAULT '',
  calc_mode TEXT NOT NULL DEFAULT 'volume',
  notes TEXT NOT NULL DEFAULT '',
  is_accounting INTEGER NOT NULL DEFAULT 0,
  measurement_date TEXT,
  sal_id INTEGER,
  is_extra INTEGER NOT NULL DEFAULT 0,
  labor_percent REAL NOT NULL DEFAULT 0.0,
  material_percent REAL NOT NULL DEFAULT 0.0,
  equipment_percent REAL NOT NULL DEFAULT 0.0,
  overhead_percent REAL NOT NULL DEFAULT 0.0,
  rental_type TEXT NOT NULL DEFAULT 'none',
  is_safety INTEGER NOT NULL DEFAULT 0,
  price_list_item_id TEXT,
  measure_lines TEXT NOT NULL DEFAULT '',
  is_deleted INTEGER NOT NULL DEFAULT 0,
  deleted_at TEXT,
  FOREIGN KEY (project_id) REFERENCES project_config(project_id) ON DELETE CASCADE
))";

const char* const kCreateIndexComputationProject =
    "CREATE INDEX IF NOT EXISTS idx_computation_project ON computation_rows(project_id)";
// With project_id first, SQLite can pick one project's rows and read them in order_number order
// without a separate sort.
const char* const kCreateIndexComputationProjectOrder =
    "CREATE INDEX IF NOT EXISTS idx_computation_project_order "
    "ON computation_rows(project_id, order_number)";

// The full form, used by onCreate(). When step 2 is replayed on such a file, its first form finds
// the table present and does nothing.
const char* const kCreateConfigDrafts = R"(CREATE TABLE IF NOT EXISTS config_drafts (
  draft_id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'pending',
  last_step TEXT NOT NULL DEFAULT 'config',
  country TEXT NOT NULL DEFAULT '',
  city TEXT NOT NULL DEFAULT '',
  municipality TEXT NOT NULL DEFAULT '',
  project_date TEXT NOT NULL DEFAULT '',
  client_type TEXT NOT NULL DEFAULT 'physical',
  client_name TEXT NOT NULL DEFAULT '',
  client_surname TEXT,
  company_name TEXT,
  rccm_client TEXT,
  technician_name TEXT NOT NULL DEFAULT '',
  technician_surname TEXT,
  technician_title TEXT NOT NULL DEFAULT '',
  technician_rccm TEXT NOT NULL DEFAULT '',
  currency TEXT NOT NULL DEFAULT 'EUR',
  language TEXT NOT NULL DEFAULT 'fr',
  hourly_rate REAL NOT NULL DEFAULT 0.0,
  k_sg REAL NOT NULL DEFAULT 0.0,
  k_ui REAL NOT NULL DEFAULT 0.0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  completed_at TEXT,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  deleted_at TEXT
))";

// The first form of config_drafts (migration step 2); later steps append
// the columns it lacks.
const char* const kCreateConfigDraftsFirstForm = R"(CREATE TABLE IF NOT EXISTS config_drafts (
  draft_id TEXT PRIMARY KEY,
  status TEXT NOT NULL DEFAULT 'pending',
  last_step TEXT NOT NULL DEFAULT 'config',
  country TEXT NOT NULL DEFAULT '',
  city TEXT NOT NULL DEFAULT '',
  municipality TEXT NOT NULL DEFAULT '',
  project_date TEXT NOT NULL DEFAULT '',
  client_type TEXT NOT NULL DEFAULT 'physical',
  client_name TEXT NOT NULL DEFAULT '',
  client_surname TEXT,
  company_name TEXT,
  rccm_client TEXT,
  technician_name TEXT NOT NULL DEFAULT '',
  technician_surname TEXT,
  technician_title TEXT NOT NULL DEFAULT '',
  technician_rccm TEXT NOT NULL DEFAULT '',
  currency TEXT NOT NULL DEFAULT 'EUR',
  language TEXT NOT NULL DEFAULT 'fr',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  completed_at TEXT
))";

// item_catalogs as migration step 4 makes it: its times default to ''.
const char* const kCreateItemCatalogsStep4 = R"(CREATE TABLE IF NOT EXISTS item_catalogs (
  catalog_id TEXT PRIMARY KEY,
  catalog_name TEXT NOT NULL DEFAULT '',
  catalog_description TEXT NOT NULL DEFAULT '',
  is_preloaded INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT '',
  updated_at TEXT NOT NULL DEFAULT ''
))";

const char* const kCreateProjectTemplates = R"(CREATE TABLE IF NOT EXISTS project_templates (
  template_id TEXT PRIMARY KEY,
  template_name TEXT NOT NULL,
  template_data TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT ''
))";

// Unlike computation_rows, this table has no foreign key on project_id, so deleting a project row
// does not remove its zones by itself.
const char* const kCreateZones = R"(CREATE TABLE IF NOT EXISTS zones (
  zone_id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  floor TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT ''
))";

const char* const kCreateRowPhotos = R"(CREATE TABLE IF NOT EXISTS row_photos (
  photo_id TEXT PRIMARY KEY,
  row_id TEXT NOT NULL,
  file_path TEXT NOT NULL DEFAULT '',
  caption TEXT NOT NULL DEFAULT '',
  timestamp TEXT NOT NULL DEFAULT ''
))";

const char* const kCreateItemUsage = R"(CREATE TABLE IF NOT EXISTS item_usage (
  item_id TEXT PRIMARY KEY,
  usage_count INTEGER NOT NULL DEFAULT 0,
  last_used TEXT NOT NULL DEFAULT ''
))";

// AUTOINCREMENT keeps SQLite from giving a deleted record's id to a new one, so a stored id cannot
// come to mean another record.
const char* const kCreateSalRecords = R"(CREATE TABLE IF NOT EXISTS sal_records (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_id TEXT NOT NULL,
  sal_number INTEGER NOT NULL DEFAULT 0,
  period_start TEXT NOT NULL DEFAULT '',
  period_end TEXT NOT NULL DEFAULT '',
  closed_at TEXT NOT NULL DEFAULT '',
  previous_amount REAL NOT NULL DEFAULT 0.0,
  current_amount REAL NOT NULL DEFAULT 0.0,
  total_amount REAL NOT NULL DEFAULT 0.0,
  withholding_percent REAL NOT NULL DEFAULT 0.0,
  withholding_amount REAL NOT NULL DEFAULT 0.0,
  net_payable REAL NOT NULL DEFAULT 0.0,
  discount_percent REAL NOT NULL DEFAULT 0.0,
  row_count INTEGER NOT NULL DEFAULT 0,
  is_signed INTEGER NOT NULL DEFAULT 0,
  notes TEXT NOT NULL DEFAULT ''
))";

const char* const kCreateVariantRecords = R"(CREATE TABLE IF NOT EXISTS variant_records (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  baseline_quantity REAL NOT NULL DEFAULT 0.0,
  approved_quantity REAL NOT NULL DEFAULT 0.0,
  unit_price REAL NOT NULL DEFAULT 0.0,
  is_new_price INTEGER NOT NULL DEFAULT 0,
  justification_note TEXT NOT NULL DEFAULT '',
  justification_doc_path TEXT,
  price_reference TEXT NOT NULL DEFAULT '',
  approved_at TEXT,
  approved_by TEXT NOT NULL DEFAULT ''
))";

// The primary key allows one row per project, so writing a project's figures again has to replace
// or update that row.
const char* const kCreateProjectPricing = R"(CREATE TABLE IF NOT EXISTS project_pricing (
  project_id TEXT PRIMARY KEY,
  margin_percent REAL NOT NULL DEFAULT 0.0,
  tax2_percent REAL NOT NULL DEFAULT 0.0
))";

// Created by repair() on open rather than by onCreate() or a numbered step, which is why
// kRequiredTables does not list it.
const char* const kCreatePriceFolders = R"(CREATE TABLE IF NOT EXISTS price_folders (
  folder_id TEXT PRIMARY KEY,
  catalog_id TEXT NOT NULL DEFAULT '',
  item_category TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT ''
))";

// If one of these is missing, repair() calls onCreate(). List only tables that onCreate() makes:
// any other name would stay missing, and each open would then find a write to do.
const char* const kRequiredTables[] = {
    "project_config", "item_catalogs", "price_list_items", "computation_rows",
    "config_drafts", "project_templates", "zones", "row_photos",
    "item_usage", "sal_records", "variant_records", "project_pricing",
};

// SQLite accepts a NOT NULL column in ALTER TABLE only with a non-null default; rows already
// stored then read that default.
const char* const kTextEmpty = "TEXT NOT NULL DEFAULT ''";
const char* const kRealZero = "REAL NOT NULL DEFAULT 0.0";
const char* const kIntegerZero = "INTEGER NOT NULL DEFAULT 0";

// The schema object a constant "CREATE TABLE|INDEX IF NOT EXISTS" statement
// makes: its kind and name; empty for any other statement.
std::pair<QString, QString> createdObject(const QString& sql)
{
    // Compiled once and kept. The index statement for price_list_items, for example, gives "index"
    // and "idx_price_list_catalog".
    static const QRegularExpression created(
        QStringLiteral("^CREATE (TABLE|INDEX) IF NOT EXISTS (\\w+)"));
    const QRegularExpressionMatch match = created.match(sql);
    if (!match.hasMatch())
        return {};
    // Lower case because sqlite_master stores its types as "table" and "index", and the comparison
    // in run() is case-sensitive.
    return {match.captured(1).toLower(), match.captured(2)};
}

QString localTimeText(const Clock& clock)
{
    // Local time down to milliseconds, without a zone mark; the fixed width lets texts from the
    // same zone offset sort by time.
    return clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace

// Only stores the resolver: no path is looked up and no file touched until database() is first
// called.
AppDatabase::AppDatabase(PathResolver resolvePath, const Clock& clock)
    : m_resolvePath(std::move(resolvePath)), m_clock(clock) {}

// The lambda holds folders by reference and runs when a connection is opened, so folders must
// still be alive then, not just during this constructor.
AppDatabase::AppDatabase(const KnownFolders& folders, const Clock& clock)
    : AppDatabase([&folders] {
          return resolveDataFilePath(folders, QString::fromLatin1(kDatabaseFileName));
      }, clock) {}

AppDatabase::~AppDatabase() = default;

// Executes a statement or, while probing, only judges whether it would write. A CREATE counts as a
// write if its object is absent; any other statement counts as one without further checks, so the
// caller has to find out first whether it is needed, as step 5 does.
void AppDatabase::run(sql::Database& db, const char* sql)
{
    const QString text = QString::fromUtf8(sql);
    if (m_probe) {
        const auto [kind, name] = createdObject(text);
        const bool present = !kind.isEmpty()
            && !db.queryValue(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?"),
                              {kind, name})
                    .isNull();
        // The flag is only ever raised, so one pending change anywhere in the repair is enough to
        // trigger the real run.
        if (!present)
            m_probe->wouldWrite = true;
        return;
    }
    db.exec(text);
}

// The column counterpart of run(): while probing, it compares names and leaves the table alone;
// otherwise addColumnIfMissing() makes the same check and then alters the table.
void AppDatabase::add(sql::Database& db, const char* table, const char* column,
                      const char* definition)
{
    if (m_probe) {
        const QString wanted = QString::fromLatin1(column);
        for (const sql::ColumnInfo& info : db.tableInfo(QString::fromLatin1(table)))
            if (info.name == wanted)
                return;
        m_probe->wouldWrite = true;
        return;
    }
    addColumnIfMissing(db, QString::fromLatin1(table), QString::fromLatin1(column),
                       QString::fromLatin1(definition));
}

// Returns the open connection or makes a new one. Callers should not keep the reference for long:
// once the connection has been closed, the next call destroys it and returns another.
sql::Database& AppDatabase::database()
{
    if (m_db && m_db->isOpen())
        return *m_db;
    // The closed connection is dropped before the new one is opened. If opening throws, m_db stays
    // empty and the next call tries again.
    m_db.reset();
    m_db = initDatabase();
    return *m_db;
}

// Opens the database if need be, so it can throw the same StorageException as database().
std::optional<QString> AppDatabase::sharedFilePath()
{
    sql::Database& db = database();
    // Another connection must not see the table before a write still
    // running aside on this one has ended.
    db.waitAside();
    const QString path = db.path();
    // These forms name a temporary or in-memory database: there is no file that a second
    // connection could open by its path.
    if (path.isEmpty() || path == u":memory:" || path.startsWith(QStringLiteral("file::memory:")))
        return std::nullopt;
    return path;
}

// Reports every failure as a StorageException, including one from the path resolver, which is
// called inside the try block for that reason.
std::unique_ptr<sql::Database> AppDatabase::initDatabase()
{
    try {
        // SQLite would initialise itself on first use; calling it here gives a failure its own
        // error code. Repeated calls do nothing.
        const int rc = sqlite3_initialize();
        if (rc != SQLITE_OK)
            throw sql::SqliteError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
        return open(m_resolvePath());
    } catch (const std::exception& e) {
        throw StorageException(QStringLiteral("Failed to initialize database"), errorText(e));
    } catch (...) {
        throw StorageException(QStringLiteral("Failed to initialize database"),
                               QStringLiteral("unknown error"));
    }
}

std::unique_ptr<sql::Database> AppDatabase::open(const QString& path)
{
    // A failure anywhere closes the connection as it unwinds.
    std::unique_ptr<Database> db = Database::open(path);
    // Read first without a lock, so a file that is already up to date never takes the exclusive
    // one.
    if (db->userVersion() < kSchemaVersion) {
        sql::Transaction transaction(*db, sql::Transaction::Mode::Exclusive);
        // Read again under the lock, because another process may have upgraded the file in
        // between. In that case neither branch runs and the version is not stamped.
        const int version = db->userVersion();
        if (version == 0)
            onCreate(*db, kSchemaVersion);
        else if (version < kSchemaVersion)
            onUpgrade(*db, version, kSchemaVersion);
        // A file written by a newer version keeps its version: stamping it
        // 18 would make that version migrate it a second time.
        if (version < kSchemaVersion)
            db->setUserVersion(kSchemaVersion);
        // Schema and version number are committed together. An interrupted upgrade leaves the old
        // number, and the next open starts again from there.
        transaction.commit();
    }
    // Runs after the commit, so onOpen() finds no open transaction and can probe before it locks.
    onOpen(*db);
    // Rows an earlier version stored with a file's figures are put right
    // once; later opens find nothing to write.
    settleStoredRowFigures(*db);
    return db;
}

// Makes the tables of the current version. It serves new files and also repair() when a table is
// missing, so its statements must leave existing tables and data alone.
void AppDatabase::onCreate(sql::Database& db, int /*version*/)
{
    // Reached while probing only when a required table is missing, so a write is certain and the
    // details do not matter.
    if (m_probe) {
        m_probe->wouldWrite = true;
        return;
    }
    {
        // A savepoint, because the callers already hold a transaction and SQLite does not nest
        // BEGIN.
        sql::Savepoint batch(db);
        for (const char* sql : {kCreateProjectConfig, kCreateItemCatalogs, kCreatePriceListItems,
                                kCreateIndexPriceListCatalog, kCreateComputationRows,
                                kCreateIndexComputationProject, kCreateIndexComputationProjectOrder,
                                kCreateConfigDrafts})
            run(db, sql);
        batch.release();
    }
    for (const char* sql : {kCreateProjectTemplates, kCreateZones, kCreateRowPhotos,
                            kCreateItemUsage, kCreateSalRecords, kCreateVariantRecords,
                            kCreateProjectPricing})
        run(db, sql);
    // Seeds only when there is no catalogue at all. A repair of a file that still has any other
    // catalogue does not bring the default one back.
    const sql::Value n = db.queryValue(QStringLiteral("SELECT COUNT(*) AS n FROM item_catalogs"));
    if (n.integer().value_or(0) == 0)
        seedDefaultCatalog(db);
}

// Runs each step above the old version, in order: from 15, steps 16, 17 and 18. repair() passes 0
// and fromOpen = true to replay them all on an existing file, so each step must be harmless when
// repeated. New tables and columns belong in run() and add(), which check for presence and respect
// the probe.
void AppDatabase::onUpgrade(sql::Database& db, int oldVersion, int /*newVersion*/, bool fromOpen)
{
    if (oldVersion < 2)
        run(db, kCreateConfigDraftsFirstForm);
    if (oldVersion < 3) {
        add(db, "project_config", "project_date", kTextEmpty);
        add(db, "config_drafts", "project_date", kTextEmpty);
    }
    if (oldVersion < 4) {
        run(db, kCreateItemCatalogsStep4);
        add(db, "price_list_items", "catalog_id", kTextEmpty);
        add(db, "price_list_items", "item_name", kTextEmpty);
        add(db, "price_list_items", "unit_type", "TEXT NOT NULL DEFAULT 'm2'");
        add(db, "price_list_items", "item_category", "TEXT NOT NULL DEFAULT 'other'");
        run(db, kCreateIndexPriceListCatalog);
        // Moves data, not schema, so only a real upgrade does it. The direct exec() and the
        // seeding also bypass the probe; fromOpen keeps them out of its reach.
        if (!fromOpen) {
            // The default catalogue must exist before the articles are assigned to it, or they
            // would point at nothing.
            const bool hasDefault =
                !db.queryValue(QStringLiteral("SELECT catalog_id FROM item_catalogs "
                                              "WHERE catalog_id = ?"),
                               {kDefaultCatalogId})
                     .isNull();
            if (!hasDefault)
                seedDefaultCatalog(db);
            // Articles from before catalogues existed would otherwise belong
            // to no catalogue and vanish from every list.
            db.exec(QStringLiteral("UPDATE price_list_items SET catalog_id = ? "
                                   "WHERE catalog_id = '' OR catalog_id IS NULL"),
                    {kDefaultCatalogId});
        }
    }
    if (oldVersion < 5) {
        add(db, "config_drafts", "last_step", "TEXT NOT NULL DEFAULT 'config'");
        add(db, "config_drafts", "completed_at", "TEXT");
        // Looked for first: the repair replays this step on every open, and
        // an UPDATE takes the write lock even when it changes nothing.
        if (!db.queryValue(QStringLiteral("SELECT 1 FROM config_drafts WHERE status = 'draft' LIMIT 1"))
                 .isNull())
            run(db, "UPDATE config_drafts SET status = 'pending' WHERE status = 'draft'");
    }
    if (oldVersion < 6) {
        add(db, "computation_rows", "category_locked", kIntegerZero);
        add(db, "computation_rows", "section_name", kTextEmpty);
        add(db, "computation_rows", "manual_quantity", "REAL");
        add(db, "config_drafts", "technician_surname", "TEXT");
        add(db, "project_config", "technician_surname", "TEXT");
        run(db, kCreateProjectTemplates);
    }
    if (oldVersion < 7)
        add(db, "computation_rows", "row_unit_type", "TEXT NOT NULL DEFAULT 'm2'");
    if (oldVersion < 8) {
        run(db, kCreateZones);
        add(db, "computation_rows", "row_zone_id", kTextEmpty);
        add(db, "computation_rows", "row_zone_name", kTextEmpty);
        add(db, "computation_rows", "calc_mode", "TEXT NOT NULL DEFAULT 'volume'");
        add(db, "computation_rows", "notes", kTextEmpty);
        run(db, kCreateRowPhotos);
        run(db, kCreateItemUsage);
        run(db, kCreateIndexComputationProjectOrder);
    }
    if (oldVersion < 9) {
        add(db, "computation_rows", "multiplier", "REAL NOT NULL DEFAULT 1.0");
        add(db, "computation_rows", "is_accounting", kIntegerZero);
        add(db, "computation_rows", "measurement_date", "TEXT");
        add(db, "computation_rows", "sal_id", "INTEGER");
        add(db, "computation_rows", "is_extra", kIntegerZero);
    }
    if (oldVersion < 10)
        run(db, kCreateSalRecords);
    if (oldVersion < 11)
        run(db, kCreateVariantRecords);
    // Step 12 changed nothing.
    if (oldVersion < 13) {
        add(db, "project_config", "user_id", kTextEmpty);
        add(db, "config_drafts", "user_id", kTextEmpty);
    }
    if (oldVersion < 14) {
        // Both tables carry the same shares, so a column added to one list of articles or rows is
        // added to the other in the same step.
        for (const char* table : {"price_list_items", "computation_rows"}) {
            add(db, table, "labor_percent", kRealZero);
            add(db, table, "material_percent", kRealZero);
            add(db, table, "equipment_percent", kRealZero);
            add(db, table, "overhead_percent", kRealZero);
        }
        add(db, "project_config", "hourly_rate", kRealZero);
        add(db, "config_drafts", "hourly_rate", kRealZero);
    }
    if (oldVersion < 15) {
        for (const char* table : {"price_list_items", "computation_rows"}) {
            add(db, table, "rental_type", "TEXT NOT NULL DEFAULT 'none'");
            add(db, table, "is_safety", kIntegerZero);
        }
        for (const char* table : {"project_config", "config_drafts"}) {
            add(db, table, "k_sg", kRealZero);
            add(db, table, "k_ui", kRealZero);
        }
    }
    // Records from before this step read is_deleted as 0 and deleted_at as NULL, so they stay
    // undeleted.
    if (oldVersion < 16) {
        for (const char* table : {"project_config", "computation_rows", "config_drafts"}) {
            add(db, table, "is_deleted", kIntegerZero);
            add(db, table, "deleted_at", "TEXT");
        }
    }
    if (oldVersion < 17)
        add(db, "computation_rows", "price_list_item_id", "TEXT");
    // A further step goes below with its own bound, together with a higher kSchemaVersion: open()
    // calls this method only for files below that number.
    if (oldVersion < 18)
        run(db, kCreateProjectPricing);
}

void AppDatabase::onOpen(sql::Database& db)
{
    // A second BEGIN would fail inside a running transaction, so the repair joins it and leaves
    // the commit to its owner.
    if (db.inTransaction()) {
        repair(db);
        return;
    }
    // Looked at first, without writing: another process using the file
    // would otherwise be locked out by a repair on every open, and an open
    // that finds nothing to repair takes no write lock at all.
    RepairProbe probe;
    // Points at a local variable, so it must be cleared before this method returns.
    m_probe = &probe;
    try {
        repair(db);
    } catch (...) {
        probe.wouldWrite = true; // the repair itself will tell
    }
    // Cleared before the real repair, which would otherwise again only take notes. The catch-all
    // above ensures that this line is reached after a failed probe too.
    m_probe = nullptr;
    if (!probe.wouldWrite)
        return;
    // Immediate takes the write lock at the start rather than at the first write. The repair then
    // checks everything again under it, so changes another process made since the probe are not
    // repeated.
    sql::Transaction transaction(db, sql::Transaction::Mode::Immediate);
    repair(db);
    transaction.commit();
}

// Brings any file to the full schema, whatever its version number says. Missing tables come first,
// then the missing columns of the numbered steps, then the additions that have no step.
void AppDatabase::repair(sql::Database& db)
{
    QSet<QString> tables;
    for (const sql::Row& row :
         db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        tables.insert(row.value(QStringLiteral("name")).text().value_or(QString()));
    for (const char* required : kRequiredTables) {
        if (!tables.contains(QString::fromLatin1(required))) {
            // One call creates all the missing tables, so the search can stop at the first.
            onCreate(db, kSchemaVersion);
            break;
        }
    }
    // Comes after the tables exist, since ALTER TABLE needs them. Starting from 0 replays each
    // step, while true leaves out step 4's seeding and reassignment of articles.
    onUpgrade(db, 0, kSchemaVersion, true);
    // From here on the additions have no version number: the stamp stays as it is, and the absence
    // of the column or table is the only sign that it is due.
    add(db, "computation_rows", "measure_lines", kTextEmpty);
    add(db, "computation_rows", "line_note", kTextEmpty);
    add(db, "computation_rows", "calc_density", "REAL");
    add(db, "computation_rows", "from_listing", kIntegerZero);
    add(db, "price_list_items", "measure_lines", kTextEmpty);
    add(db, "price_list_items", "item_notes", kTextEmpty);
    run(db, kCreatePriceFolders);
    // A draft and a project share these fields, so both tables get each column.
    for (const char* column : {"project_ref", "project_address", "client_address",
                               "technician_address"}) {
        add(db, "project_config", column, kTextEmpty);
        add(db, "config_drafts", column, kTextEmpty);
    }
}

void AppDatabase::addColumnIfMissing(sql::Database& db, const QString& table,
                                     const QString& column, const QString& definition)
{
    // SQL parameters cannot stand for table or column names, so these are joined into the text and
    // must be plain identifiers. The definition goes in as given and has to be constant text such
    // as kTextEmpty.
    if (!sql::isPlainIdentifier(table) || !sql::isPlainIdentifier(column))
        throw sql::SqliteError(QStringLiteral("not a plain identifier: ") + table + QLatin1Char('.')
                                   + column,
                               SQLITE_MISUSE);
    // SQLite has no IF NOT EXISTS for columns, and adding one twice is an error, so the table is
    // looked at first.
    for (const sql::ColumnInfo& info : db.tableInfo(table))
        if (info.name == column)
            return;
    db.exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column
            + QLatin1Char(' ') + definition);
}

// Inserts the default catalogue and its preset articles. The plain insert fails if the id is
// already taken, so callers make sure first that the catalogue is absent.
void AppDatabase::seedDefaultCatalog(sql::Database& db)
{
    const QString now = localTimeText(m_clock);
    // The catalogue row goes in before the articles because their catalog_id refers to it.
    db.insert(QStringLiteral("item_catalogs"),
              {{QStringLiteral("catalog_id"), kDefaultCatalogId},
               {QStringLiteral("catalog_name"), kDefaultCatalogName},
               {QStringLiteral("catalog_description"), kDefaultCatalogDescription},
               {QStringLiteral("is_preloaded"), 1},
               {QStringLiteral("created_at"), now},
               {QStringLiteral("updated_at"), now}});
    sql::Savepoint batch(db);
    {
        // Prepared once and reused for each article. The inner block ends the statement before the
        // savepoint is released.
        sql::Statement insert(db, QStringLiteral(
            "INSERT INTO price_list_items "
            "(item_id, catalog_id, item_name, description, unit_price, unit_type, item_category) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (const PresetArticle& article : presetArticles()) {
            // SQLite refuses new bindings on a statement that has been stepped but not reset; on
            // the first pass this changes nothing.
            insert.reset();
            // The values are matched to the column list by position alone, so both must be changed
            // together.
            insert.bindAll({article.itemId, kDefaultCatalogId, article.itemName,
                            article.description, article.unitPrice, article.unitType,
                            article.itemCategory});
            insert.step();
        }
    }
    batch.release();
}

} // namespace qd
