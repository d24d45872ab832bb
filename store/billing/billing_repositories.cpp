/*
 * Runs the SQL for billing statements and variant lines, passing rows through the record types on
 * the way in and out. The sal_id column of computation_rows ties rows to statements: billedRowIds
 * reads it and insertBilling fills it. Writes that span several rows hold a savepoint, and an
 * exception before its release undoes them together. nextNumber only computes a number and
 * reserves nothing, so it has to be used before another statement of the project is inserted.
 */
#include "store/billing/billing_repositories.h"

#include "store/app_database.h"

#include <stdexcept>

namespace qd {

namespace {

// Opens no savepoint of its own, so insertBilling can run it inside its group.
qint64 insertStatement(sql::Database& db, const SalStatement& statement)
{
    sql::Row map = SalRecord::fromStatement(statement).toMap();
    map.remove(QStringLiteral("id")); // the database assigns the key
    return db.insert(QStringLiteral("sal_records"), map);
}

} // namespace

// --- SalRepository ---

QList<SalStatement> SalRepository::listByProject(const QString& projectId)
{
    QList<SalStatement> statements;
    // A row that fromMap rejects ends the whole listing with its exception; a partial list is not
    // returned.
    for (const sql::Row& row : m_database.database().query(
             QStringLiteral("SELECT * FROM sal_records WHERE project_id = ? ORDER BY sal_number ASC"),
             {projectId}))
        statements << SalRecord::fromMap(row).toStatement(m_clock);
    return statements;
}

std::optional<qint64> SalRepository::numberOf(qint64 statementId)
{
    return m_database.database()
        .queryValue(QStringLiteral("SELECT sal_number FROM sal_records WHERE id = ?"), {statementId})
        .integer();
}

qint64 SalRepository::nextNumber(const QString& projectId)
{
    const sql::Value max = m_database.database().queryValue(
        QStringLiteral("SELECT MAX(sal_number) as max_sal FROM sal_records WHERE project_id = ?"),
        {projectId});
    // MAX over no rows is NULL, which gives 1. With numbers 1, 2 and 4 stored the answer is 5:
    // gaps are not filled.
    return max.isNull() ? 1 : max.integer().value_or(0) + 1;
}

double SalRepository::billedAmount(const QString& projectId)
{
    // SQLite's TOTAL gives 0.0 when no row matches, where SUM would give NULL.
    const sql::Value sum = m_database.database().queryValue(
        QStringLiteral("SELECT TOTAL(current_amount) FROM sal_records WHERE project_id = ?"), {projectId});
    return sum.real().value_or(0);
}

QSet<QString> SalRepository::billedRowIds(const QString& projectId)
{
    QSet<QString> ids;
    for (const sql::Row& row : m_database.database().query(
             QStringLiteral("SELECT row_id FROM computation_rows "
                            "WHERE project_id = ? AND sal_id IS NOT NULL"),
             {projectId}))
        ids.insert(row.value(QStringLiteral("row_id")).text().value_or(QString()));
    return ids;
}

qint64 SalRepository::insert(const SalStatement& statement)
{
    return insertStatement(m_database.database(), statement);
}

qint64 SalRepository::insertBilling(const SalStatement& statement, const QStringList& rowIds)
{
    sql::Database& db = m_database.database();
    // Opened before the insert, because the statement must exist first to supply the key for the
    // stamps and must vanish again if a stamp fails.
    sql::Savepoint group(db);
    const qint64 key = insertStatement(db, statement);
    for (const QString& rowId : rowIds) {
        const int changed = db.exec(QStringLiteral("UPDATE computation_rows SET sal_id = ? "
                                                   "WHERE row_id = ? AND project_id = ? AND sal_id IS NULL"),
                                    {key, rowId, statement.projectId});
        // The conditions in the UPDATE make the count a check on each row. For the ids a, b, a the
        // first two change one row each, but the second a already has its sal_id and changes none,
        // so the call throws. An empty list passes and stores a statement without rows.
        if (changed != 1)
            throw std::runtime_error("Row " + rowId.toStdString()
                                     + " is not an unbilled row of the project");
    }
    group.release();
    return key;
}

// --- VariantsRepository ---

QList<VariantItem> VariantsRepository::listByProject(const QString& projectId)
{
    QList<VariantItem> items;
    for (const sql::Row& row : m_database.database().query(
             QStringLiteral("SELECT * FROM variant_records WHERE project_id = ? ORDER BY description ASC"),
             {projectId}))
        items << VariantRecord::fromMap(row).toItem();
    return items;
}

void VariantsRepository::save(const VariantItem& item)
{
    m_database.database().insert(QStringLiteral("variant_records"), VariantRecord::fromItem(item).toMap(),
                                 sql::Conflict::Replace);
}

// An id that is not stored matches no row and nothing is written, whereas save would insert the
// line.
void VariantsRepository::update(const VariantItem& item)
{
    m_database.database().update(QStringLiteral("variant_records"), VariantRecord::fromItem(item).toMap(),
                                 QStringLiteral("id = ?"), {item.id});
}

void VariantsRepository::remove(const QString& variantId, const QString& projectId)
{
    m_database.database().exec(QStringLiteral("DELETE FROM variant_records WHERE id = ? AND project_id = ?"),
                               {variantId, projectId});
}

void VariantsRepository::deleteByProject(const QString& projectId)
{
    m_database.database().exec(QStringLiteral("DELETE FROM variant_records WHERE project_id = ?"),
                               {projectId});
}

// Each line is saved under its own projectId, not under the argument, so the caller must pass
// lines that carry this project's id. An empty list just clears the project.
void VariantsRepository::replaceProjectLines(const QString& projectId, const QList<VariantItem>& items)
{
    sql::Database& db = m_database.database();
    sql::Savepoint group(db);
    deleteByProject(projectId);
    for (const VariantItem& item : items)
        save(item);
    group.release();
}

} // namespace qd
