/*
 * Converts billing statements and variant lines between the typed values the program works with
 * and the flat rows of sal_records and variant_records. Reading goes from a row through fromMap to
 * a record whose times are still text, and from there through toStatement or toItem to parsed
 * times; writing takes the same path backwards through fromStatement or fromItem and toMap. Each
 * step copies field by field with no shared table behind it, so a new column has to be added to
 * the column list, to both map functions and to both copies.
 */
#include "store/billing/billing_records.h"

#include "core/clock.h"
#include "store/records/record_format.h"
#include "store/records/stored_time.h"

namespace qd {

namespace {

// The clock is read on every call, even when the text parses, because value_or takes a finished
// value. A statement with several unreadable times reads it once for each, so those times can
// differ slightly.
QDateTime timeOrNow(const QString& text, const Clock& clock)
{
    return parseStoredTime(text).value_or(clock.now());
}

} // namespace

// --- SalRecord ---

const QStringList& SalRecord::columns()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const QStringList columns{
        QStringLiteral("id"),
        QStringLiteral("project_id"),
        QStringLiteral("sal_number"),
        QStringLiteral("period_start"),
        QStringLiteral("period_end"),
        QStringLiteral("closed_at"),
        QStringLiteral("previous_amount"),
        QStringLiteral("current_amount"),
        QStringLiteral("total_amount"),
        QStringLiteral("withholding_percent"),
        QStringLiteral("withholding_amount"),
        QStringLiteral("net_payable"),
        QStringLiteral("discount_percent"),
        QStringLiteral("row_count"),
        QStringLiteral("is_signed"),
        QStringLiteral("notes"),
    };
    return columns;
}

SalRecord SalRecord::fromMap(const sql::Row& row)
{
    const ColumnReader r(row, QStringLiteral("sal_records"));
    SalRecord rec;
    rec.id = r.integer(QStringLiteral("id"));
    rec.projectId = r.text(QStringLiteral("project_id"));
    rec.salNumber = r.integer(QStringLiteral("sal_number"));
    // The three times stay text at this stage, so an unreadable one does not fail the read.
    // Parsing waits for toStatement, which has the clock for its fallback.
    rec.periodStart = r.text(QStringLiteral("period_start"));
    rec.periodEnd = r.text(QStringLiteral("period_end"));
    rec.closedAt = r.text(QStringLiteral("closed_at"));
    rec.previousAmount = r.real(QStringLiteral("previous_amount"));
    rec.currentAmount = r.real(QStringLiteral("current_amount"));
    rec.totalAmount = r.real(QStringLiteral("total_amount"));
    rec.withholdingPercent = r.real(QStringLiteral("withholding_percent"));
    rec.withholdingAmount = r.real(QStringLiteral("withholding_amount"));
    rec.netPayable = r.real(QStringLiteral("net_payable"));
    rec.discountPercent = r.real(QStringLiteral("discount_percent"));
    rec.rowCount = r.integer(QStringLiteral("row_count"));
    rec.isSigned = r.flag(QStringLiteral("is_signed"));
    rec.notes = r.text(QStringLiteral("notes"));
    return rec;
}

// The fallback makes this conversion lossy. A row with an empty closed_at becomes a statement
// closed now, loading it again later gives a different, unequal statement, and passing either back
// through fromStatement writes the substituted time as if it had been stored.
SalStatement SalRecord::toStatement(const Clock& clock) const
{
    SalStatement s;
    s.id = id;
    s.projectId = projectId;
    s.salNumber = salNumber;
    s.periodStart = timeOrNow(periodStart, clock);
    s.periodEnd = timeOrNow(periodEnd, clock);
    s.closedAt = timeOrNow(closedAt, clock);
    s.previousAmount = previousAmount;
    s.currentAmount = currentAmount;
    s.totalAmount = totalAmount;
    s.withholdingPercent = withholdingPercent;
    s.withholdingAmount = withholdingAmount;
    s.netPayable = netPayable;
    s.discountPercent = discountPercent;
    s.rowCount = rowCount;
    s.isSigned = isSigned;
    s.notes = notes;
    return s;
}

// The id is copied as it stands, so a statement not yet stored gives a record with id 0. Code that
// inserts the record has to leave that key out.
SalRecord SalRecord::fromStatement(const SalStatement& s)
{
    SalRecord rec;
    rec.id = s.id;
    rec.projectId = s.projectId;
    rec.salNumber = s.salNumber;
    rec.periodStart = storedTimeText(s.periodStart);
    rec.periodEnd = storedTimeText(s.periodEnd);
    rec.closedAt = storedTimeText(s.closedAt);
    rec.previousAmount = s.previousAmount;
    rec.currentAmount = s.currentAmount;
    rec.totalAmount = s.totalAmount;
    rec.withholdingPercent = s.withholdingPercent;
    rec.withholdingAmount = s.withholdingAmount;
    rec.netPayable = s.netPayable;
    rec.discountPercent = s.discountPercent;
    rec.rowCount = s.rowCount;
    rec.isSigned = s.isSigned;
    rec.notes = s.notes;
    return rec;
}

sql::Row SalRecord::toMap() const
{
    // The keys must match the names read by fromMap: a misspelt one would come back as a missing
    // column and silently read as 0 or ''.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("project_id"), projectId},
        {QStringLiteral("sal_number"), salNumber},
        {QStringLiteral("period_start"), periodStart},
        {QStringLiteral("period_end"), periodEnd},
        {QStringLiteral("closed_at"), closedAt},
        {QStringLiteral("previous_amount"), previousAmount},
        {QStringLiteral("current_amount"), currentAmount},
        {QStringLiteral("total_amount"), totalAmount},
        {QStringLiteral("withholding_percent"), withholdingPercent},
        {QStringLiteral("withholding_amount"), withholdingAmount},
        {QStringLiteral("net_payable"), netPayable},
        {QStringLiteral("discount_percent"), discountPercent},
        {QStringLiteral("row_count"), rowCount},
        {QStringLiteral("is_signed"), isSigned ? 1 : 0},
        {QStringLiteral("notes"), notes},
    };
}

// --- VariantItem / VariantRecord ---

VariantItem VariantItem::approve(const QDateTime& at, double quantity) const
{
    // The line itself is not changed, so the caller has to store the returned copy. The baseline
    // stays beside the approved quantity: approving 12 on a line with baseline 10 gives 10 and 12,
    // and a second approval with 15 gives 10 and 15. The quantity is taken without a range check.
    VariantItem copy = *this;
    copy.approvedQuantity = quantity;
    copy.approvedAt = at;
    // An approver left from an earlier approval would otherwise stand beside the new time and
    // quantity.
    copy.approvedBy = QString();
    return copy;
}

const QStringList& VariantRecord::columns()
{
    static const QStringList columns{
        QStringLiteral("id"),
        QStringLiteral("project_id"),
        QStringLiteral("description"),
        QStringLiteral("baseline_quantity"),
        QStringLiteral("approved_quantity"),
        QStringLiteral("unit_price"),
        QStringLiteral("is_new_price"),
        QStringLiteral("justification_note"),
        QStringLiteral("justification_doc_path"),
        QStringLiteral("price_reference"),
        QStringLiteral("approved_at"),
        QStringLiteral("approved_by"),
    };
    return columns;
}

VariantRecord VariantRecord::fromMap(const sql::Row& row)
{
    const ColumnReader r(row, QStringLiteral("variant_records"));
    VariantRecord rec;
    rec.id = r.text(QStringLiteral("id"));
    rec.projectId = r.text(QStringLiteral("project_id"));
    rec.description = r.text(QStringLiteral("description"));
    rec.baselineQuantity = r.real(QStringLiteral("baseline_quantity"));
    rec.approvedQuantity = r.real(QStringLiteral("approved_quantity"));
    rec.unitPrice = r.real(QStringLiteral("unit_price"));
    rec.isNewPrice = r.flag(QStringLiteral("is_new_price"));
    rec.justificationNote = r.text(QStringLiteral("justification_note"));
    // Read as optional, like approved_at below, so that NULL stays distinct from an empty text.
    // The plain text columns lose that difference.
    rec.justificationDocPath = r.optionalText(QStringLiteral("justification_doc_path"));
    rec.priceReference = r.text(QStringLiteral("price_reference"));
    rec.approvedAt = r.optionalText(QStringLiteral("approved_at"));
    rec.approvedBy = r.text(QStringLiteral("approved_by"));
    return rec;
}

VariantItem VariantRecord::toItem() const
{
    VariantItem item;
    item.id = id;
    item.projectId = projectId;
    item.description = description;
    item.baselineQuantity = baselineQuantity;
    item.approvedQuantity = approvedQuantity;
    item.unitPrice = unitPrice;
    item.isNewPrice = isNewPrice;
    item.justificationNote = justificationNote;
    item.justificationDocPath = justificationDocPath;
    item.priceReference = priceReference;
    // The item has no approval time both when the column is NULL and when its text cannot be
    // parsed. No clock is involved, so an unapproved line never appears approved now; saving such
    // an item again writes NULL over the unreadable text.
    if (approvedAt)
        item.approvedAt = parseStoredTime(*approvedAt);
    item.approvedBy = approvedBy;
    return item;
}

VariantRecord VariantRecord::fromItem(const VariantItem& item)
{
    VariantRecord rec;
    rec.id = item.id;
    rec.projectId = item.projectId;
    rec.description = item.description;
    rec.baselineQuantity = item.baselineQuantity;
    rec.approvedQuantity = item.approvedQuantity;
    rec.unitPrice = item.unitPrice;
    rec.isNewPrice = item.isNewPrice;
    rec.justificationNote = item.justificationNote;
    rec.justificationDocPath = item.justificationDocPath;
    rec.priceReference = item.priceReference;
    // Left unset for an unapproved item, which toMap then turns into NULL.
    if (item.approvedAt)
        rec.approvedAt = storedTimeText(*item.approvedAt);
    rec.approvedBy = item.approvedBy;
    return rec;
}

sql::Row VariantRecord::toMap() const
{
    // Unlike a statement's key, the id here comes from the caller and has to stay in the map:
    // saving with replacement finds the existing line by it.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("project_id"), projectId},
        {QStringLiteral("description"), description},
        {QStringLiteral("baseline_quantity"), baselineQuantity},
        {QStringLiteral("approved_quantity"), approvedQuantity},
        {QStringLiteral("unit_price"), unitPrice},
        {QStringLiteral("is_new_price"), isNewPrice ? 1 : 0},
        {QStringLiteral("justification_note"), justificationNote},
        {QStringLiteral("justification_doc_path"), sql::Value(justificationDocPath)},
        {QStringLiteral("price_reference"), priceReference},
        {QStringLiteral("approved_at"), sql::Value(approvedAt)},
        {QStringLiteral("approved_by"), approvedBy},
    };
}

} // namespace qd
