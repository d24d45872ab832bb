#pragma once

// The row use cases, each one operation over the rows repository. They catch
// nothing: repository failures reach the caller unchanged.

#include "store/rows/computation_row.h"

#include <QList>
#include <QString>

#include <optional>

namespace qd {

class ComputationRowsRepository;

// What a new row is created with by AddComputationRow.
struct BasicRowFields {
    CategoryType category = CategoryType::newConstruction; // the work type
    QString description{};
    double unitPrice = 0;
    std::optional<QString> customNote{};
    std::optional<double> length{};
    std::optional<double> width{};
    std::optional<double> height{};
    bool categoryLocked = false;
    UnitType unit = UnitType::m2;
};

// A new row with the fields that the rows gateway writes in a second
// statement when any of them is set.
struct NewRowFields {
    BasicRowFields basic{};
    QString sectionName{};
    RentalType rentalType = RentalType::none;
    double laborPercent = 0;
    double materialPercent = 0;
    double equipmentPercent = 0;
    double overheadPercent = 0;
    bool isSafety = false;
    std::optional<QString> priceListItemId{};

    // A non-empty section, a percent above 0 (negative ones are dropped), a
    // rental type, the safety flag or an article id.
    bool hasExtras() const;
    // Those extras as changes of a new row.
    ComputationRowChanges extras() const;
};

// The project's live rows in display order (sortComputationRows).
class LoadComputationRows {
public:
    explicit LoadComputationRows(ComputationRowsRepository& repository) : m_repository(repository) {}
    QList<ComputationRow> call(const QString& projectId) const;

private:
    ComputationRowsRepository& m_repository;
};

// Creates and stores a row with the next order number of the project, a new
// id and the defaults of a fresh row (multiplier 1, formula volume, no
// section, zone, lines or percents); answers it. Fails before inserting when
// the order number cannot be read.
class AddComputationRow {
public:
    explicit AddComputationRow(ComputationRowsRepository& repository) : m_repository(repository) {}
    ComputationRow call(const QString& projectId, const BasicRowFields& fields) const;
    // The row call() stores, not stored.
    static ComputationRow newRow(const QString& projectId, int orderNumber, const BasicRowFields& fields);

private:
    ComputationRowsRepository& m_repository;
};

class UpdateComputationRow {
public:
    explicit UpdateComputationRow(ComputationRowsRepository& repository) : m_repository(repository) {}
    void call(const ComputationRow& row) const;

private:
    ComputationRowsRepository& m_repository;
};

// Soft-deletes one row.
class DeleteComputationRow {
public:
    explicit DeleteComputationRow(ComputationRowsRepository& repository) : m_repository(repository) {}
    void call(const QString& rowId) const;

private:
    ComputationRowsRepository& m_repository;
};

// Stores the rows with order numbers 1..n in list order (one transaction)
// and answers the renumbered copies.
class BatchUpdateComputationRows {
public:
    explicit BatchUpdateComputationRows(ComputationRowsRepository& repository)
        : m_repository(repository) {}
    QList<ComputationRow> call(const QList<ComputationRow>& rows) const;

private:
    ComputationRowsRepository& m_repository;
};

} // namespace qd
