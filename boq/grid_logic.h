#pragma once

// What the computation grid shows and how its gestures map onto the rows
// holder's list, as plain functions over row lists: the filter, the group
// headers with their subtotals, the drop-position mapping, the manual
// reorder and the placement of a row added at a position. No widgets here.

#include "core/enums.h"
#include "store/records/catalog.h"
#include "store/rows/computation_row.h"

#include <QList>
#include <QMimeData>
#include <QSet>
#include <QString>
#include <QVector>

#include <algorithm>
#include <memory>
#include <optional>

namespace qd {

// A row's quantity times its unit price, never rounded (computeRowFigures).
double gridLineTotal(const ComputationRow& row);

// The rows without the accounting flag, in list order, and the others.
QList<ComputationRow> gridEstimateRows(const QList<ComputationRow>& rows);
QList<ComputationRow> gridExecutedRows(const QList<ComputationRow>& rows);

// Trimmed and lower-cased: the key rows group and collapse by.
QString normalizeSectionName(const QString& text);

struct GridFilter {
    QString searchText;               // as typed
    std::optional<QString> zoneFilter; // none: every zone
};

// The zone filter (compared exactly) and the search text, lower-cased,
// against the description or the work-type-prefixed label.
bool matchesFilters(const ComputationRow& row, const GridFilter& filter);

// The listed rows and, for each, its position among the estimate rows.
struct ListedRows {
    QList<ComputationRow> rows;
    QVector<int> estimateIndex;
    bool filtered = false; // some estimate row is not listed
};
ListedRows listRows(const QList<ComputationRow>& estimate, const GridFilter& filter);

// The zone names the filter offers, sorted; and whether some estimate row
// has none.
QStringList zoneNamesOf(const QList<ComputationRow>& estimate, bool* someWithout = nullptr);
// The filter value still valid against the estimate rows, else none.
std::optional<QString> validZoneFilter(const std::optional<QString>& filter,
                                       const QList<ComputationRow>& estimate);
// The same against zone names already gathered (sorted, as zoneNamesOf gives them).
std::optional<QString> validZoneFilter(const std::optional<QString>& filter, const QStringList& zoneNames,
                                       bool someWithout);

// One line of the grid's list.
struct GridItem {
    enum Kind { Section, Category, Row };
    constexpr GridItem() = default;
    constexpr GridItem(Kind kind, int listed, int count, double subtotal, bool collapsed)
        : subtotal(subtotal), listed(listed), count(count), kind(kind), collapsed(collapsed) {}
    // Packed: a big project has a line per row, twice (shown, and kept for
    // the next rebuild), and each page of them is mapped when first written.
    double subtotal = 0;   // headers: sum of their line totals
    int listed = 0;        // the listed row it belongs to (a header: the row below it)
    int count : 29 = 0;    // headers: rows counted
    Kind kind : 2 = Row;
    bool collapsed : 1 = false; // section headers
};
static_assert(sizeof(GridItem) <= 16);

// Section headers (auto-group only, one per run, counting every listed row
// of the section), work-type sub-headers (run up to a change of section or
// work type) and row lines; rows of a collapsed section have no line.
QVector<GridItem> buildGridItems(const QList<ComputationRow>& listed, bool autoGroup,
                                 const QSet<QString>& collapsedSections);
// The least and the most value of each figure column over the listed rows:
// a column's widest text is the text of one of the two, so the columns can
// be fitted to their figures without measuring every row's text.
struct GridFigureRange {
    struct Span {
        double least = 0;
        double most = 0;
        void take(double value)
        {
            least = std::min(least, value);
            most = std::max(most, value);
        }
        friend bool operator==(const Span&, const Span&) = default;
    };
    Span quantity, price, total;
    friend bool operator==(const GridFigureRange&, const GridFigureRange&) = default;
};

// Buffers a build works in, kept from one build to the next: a big
// project's would otherwise be mapped afresh, page by page, at every rebuild.
struct GridItemsScratch {
    QVector<double> quantities;
    QVector<double> totals;
    QVector<int> sectionOf;
    GridFigureRange figures; // of the rows last built
};
// The same lines written into `items` (its old content replaced, its
// memory reused).
void buildGridItems(const QList<ComputationRow>& listed, bool autoGroup, const QSet<QString>& collapsedSections,
                    QVector<GridItem>& items, GridItemsScratch& scratch);

// The side editor's width for a row area w wide, and whether w takes two panes.
int gridSideWidth(int rowAreaWidth);
bool gridIsTwoPane(int rowAreaWidth);

// A drop index among the listed rows as an index among the estimate rows.
qsizetype mapDropIndexToRows(qsizetype index, const QList<ComputationRow>& listed,
                             const QList<ComputationRow>& estimate);

// A new row from a price-list article.
ComputationRow listingItemToRow(const CatalogItem& item);

// The holder's list with the row of id addedId taken out of `current` and
// placed among the estimate rows of `before` (the list before it was added,
// in its order) at estimateIndex (clamped), the executed rows after them in
// their order, renumbered 1..n. None when the row is not in `current`.
std::optional<QList<ComputationRow>> placeAddedRow(const QList<ComputationRow>& before,
                                                   const QList<ComputationRow>& current,
                                                   const QString& addedId, qsizetype estimateIndex);

// The outcome of dragging listed row o to position n (counted before the
// row is taken out).
struct ReorderResult {
    enum Outcome { Refused, Unchanged, Moved };
    Outcome outcome = Unchanged;
    QList<ComputationRow> rows; // Moved: the whole renumbered list for the holder
    // Moved with auto-group on into another section: the new section name
    // (may be empty).
    std::optional<QString> movedToSection;
};
ReorderResult reorderRows(int from, int to, const QList<ComputationRow>& listed,
                          const QList<ComputationRow>& allRows, bool autoGroup);

// The drag payload of a price-list article.
inline constexpr const char* kCatalogItemMime = "application/x-quorel-catalog-item";
QMimeData* catalogItemMimeData(const CatalogItem& item);
std::optional<CatalogItem> catalogItemFromMime(const QMimeData* data);

} // namespace qd
