/*
 * Sets up a container for store tests and writes rows into its tables with plain SQL, going past
 * the services that a test then calls. The constructor hands the user to the base and registers
 * the preferences file and the drafts store, so the services can be asked for once it has run. The
 * writers and the column readers share one database through db(), and a photo also gets a file on
 * disk.
 */
#pragma once

// A store container with the projects' store registered, and direct writers
// for the rows the drafts and recycle-bin tests arrange.

#include "core/preferences.h"
#include "store/data_folder.h"
#include "store/drafts/config_draft_service.h"
#include "store/drafts/config_drafts_repository.h"
#include "store/drafts/drafts_wiring.h"
#include "store/project/user_scope.h"
#include "store/recycle_bin/recycle_bin_repository.h"
#include "store/records/stored_time.h"
#include "tests/store/tst_wiring_support.h"

#include <QDir>
#include <QFile>

namespace qd::test {

struct DraftsStore : StoreContainer {
    explicit DraftsStore(std::optional<AppUser> user = std::nullopt) : StoreContainer(std::move(user))
    {
        // The factory keeps this, so the store must stay where it was built. The inner lambda
        // holds its own copy of the path.
        container.registerFactory<PreferencesFile>([this](AppContainer&) {
            const QString path = tmp.filePath(QStringLiteral("prefs.json"));
            return std::make_unique<PreferencesFile>([path] { return path; });
        });
        registerDraftsStore(container);
    }

    std::shared_ptr<ConfigDraftService> service() { return userScoped<ConfigDraftService>(container); }
    std::shared_ptr<RecycleBinRepository> bin() { return userScoped<RecycleBinRepository>(container); }
    ConfigDraftsRepository& drafts() { return get<ConfigDraftsRepository>(); }

    QDateTime now() const { return clock->now(); }
    // The clock's now moved by a number of days (wall time kept).
    QString daysAgo(int days) const { return storedTimeText(now().addDays(-days)); }

    // A project row as another version or another screen may have left it.
    void putDraft(const QString& id, const QString& owner, const QString& status = QStringLiteral("pending"),
                  const QString& updatedAt = QStringLiteral("2025-01-01T10:00:00.000"),
                  const sql::Value& deletedAt = {}, const QString& clientName = {},
                  const QString& city = {})
    {
        // is_deleted follows from deletedAt, so the two columns agree: the default null gives 0, a
        // time gives 1 and that time.
        db().exec(QStringLiteral("INSERT INTO config_drafts (draft_id, user_id, status, client_name, city, "
                                 "created_at, updated_at, is_deleted, deleted_at) "
                                 "VALUES (?, ?, ?, ?, ?, '2025-01-01T09:00:00.000', ?, ?, ?)"),
                  {id, owner, status, clientName, city, updatedAt, deletedAt.isNull() ? 0 : 1, deletedAt});
    }

    void putRow(const QString& rowId, const QString& projectId, int order = 1, double total = 0,
                const sql::Value& deletedAt = {}, bool executed = false,
                const QString& description = QStringLiteral("row"))
    {
        db().exec(QStringLiteral("INSERT INTO computation_rows (row_id, project_id, order_number, description, "
                                 "total, is_accounting, is_deleted, deleted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {rowId, projectId, order, description, total, executed ? 1 : 0, deletedAt.isNull() ? 0 : 1,
                   deletedAt});
    }

    // Writes a photo file in the data folder's photo folder and records it
    // for the row; answers the file's path.
    QString putPhoto(const QString& photoId, const QString& rowId)
    {
        const QString folder = resolveDataDirectory(get<KnownFolders>()) + QStringLiteral("/row_photos");
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/") + photoId + QStringLiteral(".jpg");
        QFile file(path);
        // QVERIFY returns without a value and so cannot stand in a function that answers a path;
        // qFatal ends the program instead. The four bytes are no real picture.
        if (!file.open(QIODevice::WriteOnly) || file.write("jpeg") != 4)
            qFatal("cannot write a photo file");
        db().exec(QStringLiteral("INSERT INTO row_photos (photo_id, row_id, file_path) VALUES (?, ?, ?)"),
                  {photoId, rowId, path});
        return path;
    }

    sql::Value column(const QString& table, const QString& keyColumn, const QString& key, const QString& column)
    {
        // SQL cannot bind table or column names, so they go into the text as given; only the key
        // is bound.
        return db().queryValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(column, table, keyColumn),
                               {key});
    }
    sql::Value draftColumn(const QString& id, const QString& column)
    {
        // The parameter hides the method of the same name, hence this->.
        return this->column(QStringLiteral("config_drafts"), QStringLiteral("draft_id"), id, column);
    }
    sql::Value rowColumn(const QString& id, const QString& column)
    {
        return this->column(QStringLiteral("computation_rows"), QStringLiteral("row_id"), id, column);
    }
    bool exists(const QString& table, const QString& keyColumn, const QString& key)
    {
        // Rows with is_deleted = 1 count too; only a row that is really gone gives false.
        return !db().query(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, keyColumn), {key}).empty();
    }
};

} // namespace qd::test
