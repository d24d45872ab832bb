#include "store/drafts/config_drafts_repository.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/format.h"
#include "store/app_database.h"
#include "store/drafts/owner_scope.h"
#include "store/records/project_fields_p.h"
#include "store/records/stored_time.h"

#include <QStringList>

namespace qd {

namespace {

const QString kDraftsTable = QStringLiteral("config_drafts");

// Written on insert only: the key, and the owner, which no save changes.
const QStringList& insertOnlyColumns()
{
    static const QStringList columns{QStringLiteral("draft_id"), QStringLiteral("user_id")};
    return columns;
}

// What the project data form edits: the project's own columns without the
// price-analysis values, plus the time of the change.
const QStringList& formColumns()
{
    static const QStringList columns = [] {
        QStringList list = detail::projectColumns();
        list.removeAll(QStringLiteral("hourly_rate"));
        list.removeAll(QStringLiteral("k_sg"));
        list.removeAll(QStringLiteral("k_ui"));
        list.append(QStringLiteral("updated_at"));
        return list;
    }();
    return columns;
}

[[noreturn]] void rethrowAs(const QString& message, const std::exception& e)
{
    throw StorageException(message, errorText(e));
}

QList<ConfigDraft> toDrafts(const std::vector<sql::Row>& rows)
{
    QList<ConfigDraft> drafts;
    drafts.reserve(qsizetype(rows.size()));
    for (const auto& row : rows)
        drafts.append(ConfigDraftRecord::fromMap(row).toDraft());
    return drafts;
}

} // namespace

bool SqliteConfigDraftsRepository::saveDraft(const ConfigDraft& draft)
{
    try {
        sql::Database& db = m_database.database();
        // An upsert rather than INSERT OR REPLACE: a replace would write a
        // fresh row whose is_deleted and deleted_at take their defaults, so
        // a late save of an old copy would pull a deleted project out of the
        // recycle bin. The condition keeps another owner's project as it is.
        return db.upsert(kDraftsTable, ConfigDraftRecord::fromDomain(draft).toMap(),
                         {QStringLiteral("draft_id")}, insertOnlyColumns(),
                         userScopeWhereClause(draft.userId), userScopeWhereArgs(draft.userId))
            > 0;
    } catch (const std::exception& e) {
        rethrowAs(QStringLiteral("Failed to save config draft"), e);
    }
}

bool SqliteConfigDraftsRepository::saveFormFields(const ConfigDraft& draft, const QString& userId)
{
    try {
        sql::Database& db = m_database.database();
        const sql::Row all = ConfigDraftRecord::fromDomain(draft).toMap();
        sql::Row values;
        for (const QString& column : formColumns())
            values.insert(column, all.value(column));
        return db.update(kDraftsTable, values,
                         QStringLiteral("draft_id = ? AND ") + userScopeWhereClause(userId),
                         sql::Params{draft.draftId} + userScopeWhereArgs(userId))
            > 0;
    } catch (const std::exception& e) {
        rethrowAs(QStringLiteral("Failed to save config draft"), e);
    }
}

QList<ConfigDraft> SqliteConfigDraftsRepository::loadAll(const QString& userId)
{
    try {
        sql::Database& db = m_database.database();
        return toDrafts(db.query(QStringLiteral("SELECT * FROM config_drafts WHERE ")
                                     + userScopeWhereClause(userId)
                                     + QStringLiteral(" AND is_deleted = 0 ORDER BY updated_at DESC"),
                                 userScopeWhereArgs(userId)));
    } catch (const std::exception& e) {
        rethrowAs(QStringLiteral("Failed to load all drafts"), e);
    }
}

QList<ConfigDraft> SqliteConfigDraftsRepository::loadHistory(const QString& userId)
{
    try {
        sql::Database& db = m_database.database();
        return toDrafts(db.query(QStringLiteral("SELECT * FROM config_drafts WHERE ")
                                     + historyWhereClause(userId)
                                     + QStringLiteral(" ORDER BY updated_at DESC"),
                                 historyQueryArgs(storedKey(ConfigStatus::completed),
                                                  storedKey(ConfigStatus::archived), userId)));
    } catch (const std::exception& e) {
        rethrowAs(QStringLiteral("Failed to load history"), e);
    }
}

std::optional<ConfigDraft> SqliteConfigDraftsRepository::findById(const QString& draftId,
                                                                   const QString& userId)
{
    try {
        sql::Database& db = m_database.database();
        const auto rows = db.query(QStringLiteral("SELECT * FROM config_drafts WHERE draft_id = ? AND ")
                                       + userScopeWhereClause(userId)
                                       + QStringLiteral(" AND is_deleted = 0 LIMIT 1"),
                                   sql::Params{draftId} + userScopeWhereArgs(userId));
        if (rows.empty())
            return std::nullopt;
        return ConfigDraftRecord::fromMap(rows.front()).toDraft();
    } catch (const std::exception& e) {
        rethrowAs(QStringLiteral("Failed to load draft by id"), e);
    }
}

bool SqliteConfigDraftsRepository::hasPendingDraft(const QString& userId)
{
    try {
        sql::Database& db = m_database.database();
        const auto rows = db.query(QStringLiteral("SELECT draft_id FROM config_drafts WHERE ")
                                       + historyWhereClause(userId) + QStringLiteral(" LIMIT 1"),
                                   historyQueryArgs(QStringLiteral("pending"), QStringLiteral("draft"),
                                                    userId));
        return !rows.empty();
    } catch (const std::exception& e) {
        rethrowAs(QStringLiteral("Failed to check for pending draft"), e);
    }
}

std::optional<ConfigDraft> SqliteConfigDraftsRepository::findPendingDraft(const QString& userId)
{
    try {
        sql::Database& db = m_database.database();
        const auto rows = db.query(QStringLiteral("SELECT * FROM config_drafts WHERE ")
                                       + historyWhereClause(userId)
                                       + QStringLiteral(" ORDER BY updated_at DESC LIMIT 1"),
                                   historyQueryArgs(QStringLiteral("pending"), QStringLiteral("draft"),
                                                    userId));
        if (rows.empty())
            return std::nullopt;
        return ConfigDraftRecord::fromMap(rows.front()).toDraft();
    } catch (const std::exception& e) {
        rethrowAs(QStringLiteral("Failed to load pending draft"), e);
    }
}

bool SqliteConfigDraftsRepository::setLastStep(const QString& draftId, const QString& step,
                                               const QString& userId)
{
    try {
        sql::Database& db = m_database.database();
        return db.exec(QStringLiteral("UPDATE config_drafts SET last_step = ?, updated_at = ? "
                                      "WHERE draft_id = ? AND ")
                           + userScopeWhereClause(userId),
                       sql::Params{step, storedTimeText(m_clock.now()), draftId}
                           + userScopeWhereArgs(userId))
            > 0;
    } catch (const std::exception& e) {
        rethrowAs(QStringLiteral("Failed to update last_step"), e);
    }
}

bool SqliteConfigDraftsRepository::softDelete(const QString& draftId, const QString& userId)
{
    try {
        sql::Database& db = m_database.database();
        // One stamp for the project and the rows deleted with it: the
        // restore brings back exactly the rows that carry it.
        const QString stamp = storedTimeText(m_clock.now());
        sql::Transaction transaction(db);
        // Only a live project of this user: stamping a deleted one again
        // would part it from the rows that went to the bin with it.
        const int projects = db.exec(
            QStringLiteral("UPDATE config_drafts SET is_deleted = 1, deleted_at = ? "
                           "WHERE draft_id = ? AND is_deleted = 0 AND ")
                + userScopeWhereClause(userId),
            sql::Params{stamp, draftId} + userScopeWhereArgs(userId));
        if (projects == 0)
            return false;
        db.exec(QStringLiteral("UPDATE computation_rows SET is_deleted = 1, deleted_at = ? "
                               "WHERE project_id = ? AND is_deleted = 0"),
                {stamp, draftId});
        transaction.commit();
        return true;
    } catch (const std::exception& e) {
        rethrowAs(QStringLiteral("Failed to delete draft"), e);
    }
}

int SqliteConfigDraftsRepository::countLiveRows(const QString& projectId)
{
    try {
        sql::Database& db = m_database.database();
        const auto rows = db.query(
            QStringLiteral("SELECT COUNT(*) as cnt FROM computation_rows "
                           "WHERE project_id = ? AND is_deleted = 0 AND is_accounting = 0"),
            {projectId});
        if (rows.empty())
            return 0;
        return int(rows.front().value(QStringLiteral("cnt")).integer().value_or(0));
    } catch (const std::exception&) {
        // One unreadable project must not break a whole list.
        return 0;
    }
}

double SqliteConfigDraftsRepository::sumLiveRowTotals(const QString& projectId)
{
    try {
        sql::Database& db = m_database.database();
        // Estimate rows only, like every other total: executed rows of the
        // measurement book are not part of the bill. Added here as the
        // screens and documents add them (a plain SQL sum drifts off the
        // cents on a big project).
        sql::Statement& rows = db.prepared(
            QStringLiteral("SELECT total FROM computation_rows "
                           "WHERE project_id = ? AND is_deleted = 0 AND is_accounting = 0"));
        rows.bind(1, projectId);
        DecimalSum sum;
        while (rows.step()) {
            if (const auto total = rows.column(0).number())
                sum += *total;
        }
        return sum.value();
    } catch (const std::exception&) {
        return 0.0;
    }
}

} // namespace qd
