#pragma once

// A real database in a temporary data folder, a fake clock, and a stand-in
// for the open project's rows holder that reads the table like the real one.

#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "store/app_database.h"
#include "store/billing/open_project_rows.h"
#include "store/catalog/linked_rows_updater.h"
#include "store/rows/computation_row_record.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

namespace qd::test {

struct StoreFixture {
    QTemporaryDir tmp;
    FixedKnownFolders folders{tmp.filePath(QStringLiteral("Documents")),
                              tmp.filePath(QStringLiteral("Downloads")),
                              tmp.filePath(QStringLiteral("AppData"))};
    FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 15, 30, 250), Qt::LocalTime)};
    AppDatabase app{folders, clock};

    StoreFixture() { QDir().mkpath(folders.documents()); }

    sql::Database& db() { return app.database(); }
    QString dataFolder() const { return tmp.filePath(QStringLiteral("AppData/Quorel Software/Data")); }

    qint64 count(const QString& table, const QString& where = QStringLiteral("1"),
                 const sql::Params& params = {})
    {
        return db().queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ")
                                   + where,
                               params)
            .integer()
            .value_or(-1);
    }

    void insertRow(const ComputationRow& row)
    {
        db().insert(QStringLiteral("computation_rows"), ComputationRowRecord::fromRow(row).toMap());
    }

    // The stored sal_id of a row, none for NULL.
    std::optional<qint64> storedSalId(const QString& rowId)
    {
        return db().queryValue(QStringLiteral("SELECT sal_id FROM computation_rows WHERE row_id = ?"), {rowId})
            .integer();
    }
};

// A row of project p: quantity q (as a manual quantity) at price u.
inline ComputationRow makeRow(const QString& id, const QString& projectId, int order, double quantity,
                              double unitPrice, bool executed, const QString& description = {})
{
    ComputationRow row;
    row.id = id;
    row.projectId = projectId;
    row.orderNumber = order;
    row.description = description.isEmpty() ? id : description;
    row.manualQuantity = quantity;
    row.unitPrice = unitPrice;
    row.isAccounting = executed;
    return row;
}

// Holds a project's rows as the rows holder shows them; reload() reads the
// live rows from the table in their order.
class FakeRows final : public OpenProjectRows {
public:
    FakeRows(AppDatabase& database, QString projectId)
        : m_database(database), m_projectId(std::move(projectId)) {}

    QList<ComputationRow> rows() const override { return m_rows; }
    void reload() override
    {
        ++reloads;
        QList<ComputationRow> rows;
        for (const sql::Row& r : m_database.database().query(
                 QStringLiteral("SELECT * FROM computation_rows WHERE project_id = ? AND is_deleted = 0 "
                                "ORDER BY order_number"),
                 {m_projectId}))
            rows << ComputationRowRecord::fromMap(r).toRow();
        m_rows = rows;
    }
    // What an undo would put on screen.
    void show(QList<ComputationRow> rows) { m_rows = std::move(rows); }

    int reloads = 0;

private:
    AppDatabase& m_database;
    QString m_projectId;
    QList<ComputationRow> m_rows;
};

// Records the linked-row updates it is asked for; can be told to fail.
class RecordingLinkedRows final : public LinkedRowsUpdater {
public:
    void applyArticleChanges(const LinkedArticleChanges& article) override
    {
        if (failWith)
            throw std::runtime_error(failWith->toStdString());
        calls << article;
    }

    QList<LinkedArticleChanges> calls;
    std::optional<QString> failWith;
};

} // namespace qd::test
