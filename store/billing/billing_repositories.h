#pragma once

// The SQL of the progress billing statements and the variant lines. No
// operation wraps its database errors: they reach the caller as they are.

#include "store/billing/billing_records.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qd {

class AppDatabase;
class Clock;

class SalRepository {
public:
    SalRepository(AppDatabase& database, const Clock& clock) : m_database(database), m_clock(clock) {}

    // By statement number.
    QList<SalStatement> listByProject(const QString& projectId);
    // The number of the statement with this key; none when there is none.
    std::optional<qint64> numberOf(qint64 statementId);
    // The highest statement number of the project plus 1; 1 for the first.
    qint64 nextNumber(const QString& projectId);
    // The sum of the current amounts of the project's stored statements
    // (0 when there is none).
    double billedAmount(const QString& projectId);
    // The project's rows that a statement already bills, as stored.
    QSet<QString> billedRowIds(const QString& projectId);
    // Inserts the statement (the database assigns its key) and answers the
    // key.
    qint64 insert(const SalStatement& statement);
    // In one transaction: inserts the statement and stamps each given row of
    // its project with the new key. A row that is missing from the project
    // or already billed fails the whole call, and nothing is stored.
    qint64 insertBilling(const SalStatement& statement, const QStringList& rowIds);

private:
    AppDatabase& m_database;
    const Clock& m_clock;
};

class VariantsRepository {
public:
    explicit VariantsRepository(AppDatabase& database) : m_database(database) {}

    // By description.
    QList<VariantItem> listByProject(const QString& projectId);
    // Insert or replace.
    void save(const VariantItem& item);
    void update(const VariantItem& item);
    // The line, when it belongs to the project.
    void remove(const QString& variantId, const QString& projectId);
    void deleteByProject(const QString& projectId);
    // In one transaction: every line of the project deleted, then the given
    // lines saved. On failure the old lines stay.
    void replaceProjectLines(const QString& projectId, const QList<VariantItem>& items);

private:
    AppDatabase& m_database;
};

} // namespace qd
