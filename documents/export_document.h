#pragma once

// The one model every quote and summary document is drawn from: the
// estimate rows as work-type headers, numbered rows and section subtotals,
// two summaries (by work type, by section) and the pricing totals. It holds
// no layout; each document decides how an item looks.

#include "core/enums.h"
#include "pricing/pricing_totals.h"
#include "store/rows/computation_row.h"

#include <QList>
#include <QString>

#include <variant>

namespace qd {

// The work type of the rows that follow.
struct ExportCategoryHeader {
    CategoryType category = CategoryType::newConstruction;
    friend bool operator==(const ExportCategoryHeader&, const ExportCategoryHeader&) = default;
};

// A row of the document where the list it was built from holds it: the
// document keeps that list (shared with the caller's, not copied), so an
// item costs a pointer rather than a copy of the row. Reads as the row.
class ExportRowRef {
public:
    explicit ExportRowRef(const ComputationRow& row) : m_row(&row) {}
    operator const ComputationRow&() const { return *m_row; }
    const ComputationRow* operator->() const { return m_row; }
    // Equal rows, wherever they are held.
    friend bool operator==(const ExportRowRef& a, const ExportRowRef& b) { return *a.m_row == *b.m_row; }

private:
    const ComputationRow* m_row;
};

// A row with its number, 1-based over the document's rows.
struct ExportRowItem {
    int number = 0;
    ExportRowRef row;
    friend bool operator==(const ExportRowItem&, const ExportRowItem&) = default;
};

// Closes a section after its last row: the work category's title and the
// sum of the line totals of every row of the section.
struct ExportSectionSubtotal {
    QString label;
    double amount = 0;
    friend bool operator==(const ExportSectionSubtotal&, const ExportSectionSubtotal&) = default;
};

using ExportItem = std::variant<ExportCategoryHeader, ExportRowItem, ExportSectionSubtotal>;

template <typename Key>
struct ExportGroupSummary {
    Key key{};
    int rowCount = 0;
    double amount = 0;    // the sum of the group's line totals
    double baseTotal = 0; // the document's base total, the same in every line

    // amount / baseTotal x 100; 0 when the base total is 0.
    double share() const { return baseTotal == 0 ? 0.0 : amount / baseTotal * 100; }

    friend bool operator==(const ExportGroupSummary&, const ExportGroupSummary&) = default;
};

struct ExportDocument {
    QList<ExportItem> items;
    // demolition, renovation, newConstruction, only those that occur.
    QList<ExportGroupSummary<CategoryType>> categorySummaries;
    // One line per section key (the rows without a section included), in
    // order of first occurrence; the key is the first row's section text as
    // stored.
    QList<ExportGroupSummary<QString>> sectionSummaries;
    PricingTotals totals;

private:
    friend ExportDocument buildExportDocument(const QList<ComputationRow>&, double, double);
    // The rows the items point into. Only ever read, so the buffer it shares
    // with the caller's list (and with copies of the document) never moves.
    QList<ComputationRow> m_rows;
};

// The section a row belongs to: its section name trimmed and lower-cased;
// empty for none.
QString exportSectionKey(const ComputationRow& row);

// The document of one project's estimate rows, in their order, with its
// margin and second-tax percents; executed rows (isAccounting) are left
// out, as no document shows them, so a project's whole list will do. Pure;
// never fails. The document shares the list and stays valid whatever
// becomes of the caller's copy.
ExportDocument buildExportDocument(const QList<ComputationRow>& rows, double marginPercent,
                                   double tax2Percent);

} // namespace qd
