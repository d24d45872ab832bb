#pragma once

// The contract follow-up records that the billing and variant stores keep:
// progress billing statements, variant lines, the economic summary settings
// and price revisions, with the row forms of the two stored ones.

#include "store/sqlite/value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qd {

class Clock;

// One progress billing statement.
struct SalStatement {
    qint64 id = 0; // 0 until stored
    QString projectId;
    qint64 salNumber = 0;
    QDateTime periodStart;
    QDateTime periodEnd;
    QDateTime closedAt;
    double previousAmount = 0;
    double currentAmount = 0;
    double totalAmount = 0;
    double withholdingPercent = 0;
    double withholdingAmount = 0;
    double netPayable = 0;
    double discountPercent = 0;
    qint64 rowCount = 0;
    bool isSigned = false;
    QString notes;

    SalStatement withId(qint64 key) const
    {
        SalStatement copy = *this;
        copy.id = key;
        return copy;
    }

    friend bool operator==(const SalStatement&, const SalStatement&) = default;
};

// Row form of SalStatement for sal_records; times as stored text.
struct SalRecord {
    qint64 id = 0;
    QString projectId;
    qint64 salNumber = 0;
    QString periodStart;
    QString periodEnd;
    QString closedAt;
    double previousAmount = 0;
    double currentAmount = 0;
    double totalAmount = 0;
    double withholdingPercent = 0;
    double withholdingAmount = 0;
    double netPayable = 0;
    double discountPercent = 0;
    qint64 rowCount = 0;
    bool isSigned = false;
    QString notes;

    // The 16 columns of toMap, in order ("id" first).
    static const QStringList& columns();

    // Missing numbers read 0, missing texts ''; a value of the wrong kind
    // fails with RecordFormatError.
    static SalRecord fromMap(const sql::Row& row);
    // A missing or unreadable time gives the clock's now.
    SalStatement toStatement(const Clock& clock) const;
    static SalRecord fromStatement(const SalStatement& statement);
    // is_signed as 1 or 0.
    sql::Row toMap() const;

    friend bool operator==(const SalRecord&, const SalRecord&) = default;
};

struct SalState {
    QList<SalStatement> items; // by statement number

    friend bool operator==(const SalState&, const SalState&) = default;
};

// One variant line against the baseline.
struct VariantItem {
    QString id;
    QString projectId;
    QString description;
    double baselineQuantity = 0;
    double approvedQuantity = 0;
    double unitPrice = 0;
    bool isNewPrice = false;
    QString justificationNote;
    std::optional<QString> justificationDocPath;
    QString priceReference;
    std::optional<QDateTime> approvedAt;
    QString approvedBy;

    // A copy with the approved quantity and time set and the approver
    // emptied.
    VariantItem approve(const QDateTime& at, double quantity) const;

    friend bool operator==(const VariantItem&, const VariantItem&) = default;
};

// Row form of VariantItem for variant_records.
struct VariantRecord {
    QString id;
    QString projectId;
    QString description;
    double baselineQuantity = 0;
    double approvedQuantity = 0;
    double unitPrice = 0;
    bool isNewPrice = false;
    QString justificationNote;
    std::optional<QString> justificationDocPath;
    QString priceReference;
    std::optional<QString> approvedAt;
    QString approvedBy;

    // The 12 columns of toMap, in order.
    static const QStringList& columns();

    // Missing texts read '', missing numbers 0; a value of the wrong kind
    // fails with RecordFormatError.
    static VariantRecord fromMap(const sql::Row& row);
    // An unreadable approved_at gives none.
    VariantItem toItem() const;
    static VariantRecord fromItem(const VariantItem& item);
    // NULL for no document and no approval time.
    sql::Row toMap() const;

    friend bool operator==(const VariantRecord&, const VariantRecord&) = default;
};

struct VariantsStateChanges {
    std::optional<QList<VariantItem>> items{};
    std::optional<bool> loading{};
};

struct VariantsState {
    QList<VariantItem> items;
    bool loading = false;

    VariantsState copyWith(const VariantsStateChanges& changes) const
    {
        return {changes.items.value_or(items), changes.loading.value_or(loading)};
    }

    friend bool operator==(const VariantsState&, const VariantsState&) = default;
};

// The settings and amounts of the economic summary.
struct EconomicSummary {
    double worksTotal = 0;
    double safetyCosts = 0;
    double discountPercent = 0;
    double variantBalance = 0;
    double executedAmount = 0;
    double paidAmount = 0;
    double technicalFeesPercent = 10;
    double vatPercent = 10;
    double contingencyPercent = 5;

    friend bool operator==(const EconomicSummary&, const EconomicSummary&) = default;
};

// One price revision line; kept in memory only.
struct PriceRevisionItem {
    QString description;
    double contractPrice = 0;
    double actualPrice = 0;
    double quantity = 0;
    double aleaPercent = 0;

    friend bool operator==(const PriceRevisionItem&, const PriceRevisionItem&) = default;
};

} // namespace qd
