// What the computation grid shows and how its gestures map onto the rows
// holder's list: filters, group headers, drop positions, reordering and
// the articles dragged from the price list.

#include "boq/grid_logic.h"

#include "boq/row_text.h"
#include "core/format.h"
#include "store/rows/row_order.h"

#include <QDataStream>
#include <QHash>
#include <QIODevice>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace qd {

// Turns the holder's row list into what the grid shows, and the grid's gestures back into row
// lists. For display, the estimate rows are split off, filtered into a ListedRows and laid out as
// header and row lines with subtotals. For gestures, a drop index among the listed rows is mapped
// to one among the estimate rows, and adding or moving a row yields a whole renumbered list for
// the holder. Nothing is remembered here between calls; the only memory carried over is the
// buffers a caller hands to buildGridItems.
double gridLineTotal(const ComputationRow& row)
{
    return computeRowFigures(row).total;
}

QList<ComputationRow> gridEstimateRows(const QList<ComputationRow>& rows)
{
    // Most projects have no executed row: share the list as it is.
    if (std::none_of(rows.begin(), rows.end(), [](const ComputationRow& r) { return r.isAccounting; }))
        return rows;
    QList<ComputationRow> out;
    out.reserve(rows.size());
    for (const ComputationRow& r : rows) {
        if (!r.isAccounting)
            out.append(r);
    }
    return out;
}

QList<ComputationRow> gridExecutedRows(const QList<ComputationRow>& rows)
{
    QList<ComputationRow> out;
    for (const ComputationRow& r : rows) {
        if (r.isAccounting)
            out.append(r);
    }
    return out;
}

QString normalizeSectionName(const QString& text)
{
    return text.trimmed().toLower();
}

bool matchesFilters(const ComputationRow& row, const GridFilter& filter)
{
    // An unset filter admits every zone, while one set to an empty name admits only the rows
    // without a zone.
    if (filter.zoneFilter && row.rowZoneName != *filter.zoneFilter)
        return false;
    const QString needle = filter.searchText.toLower();
    if (needle.isEmpty())
        return true;
    if (row.description.toLower().contains(needle))
        return true;
    return categoryPrefixedLabel(row).toLower().contains(needle);
}

ListedRows listRows(const QList<ComputationRow>& estimate, const GridFilter& filter)
{
    ListedRows out;
    if (filter.searchText.isEmpty() && !filter.zoneFilter) {
        // Shares the list instead of copying its rows. The data address stays the same too, which
        // ComputationGridModel::setContent compares to tell an edit made in place from a new list.
        out.rows = estimate;
        out.estimateIndex.resize(estimate.size());
        for (int i = 0; i < estimate.size(); ++i)
            out.estimateIndex[i] = i;
        return out;
    }
    for (int i = 0; i < estimate.size(); ++i) {
        if (matchesFilters(estimate[i], filter)) {
            out.rows.append(estimate[i]);
            out.estimateIndex.append(i);
        }
    }
    // The listed rows are a subset in the same order, so comparing sizes is enough. A filter that
    // happens to match every row does not count as filtering.
    out.filtered = out.rows.size() != estimate.size();
    return out;
}

QStringList zoneNamesOf(const QList<ComputationRow>& estimate, bool* someWithout)
{
    QSet<QString> names;
    bool without = false;
    // Points into estimate, which does not change during the loop. It survives rows without a
    // zone: for A, none, A the second A is not inserted again.
    const QString* previous = nullptr;
    for (const ComputationRow& r : estimate) {
        if (r.rowZoneName.isEmpty()) {
            without = true;
        } else if (!previous || *previous != r.rowZoneName) {
            // Neighbours mostly share their zone: one insert per run.
            names.insert(r.rowZoneName);
            previous = &r.rowZoneName;
        }
    }
    if (someWithout)
        *someWithout = without;
    QStringList sorted(names.begin(), names.end());
    // validZoneFilter searches these names by bisection, so they must stay in QString's plain
    // order; a locale-aware sort would make it miss names.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

std::optional<QString> validZoneFilter(const std::optional<QString>& filter, const QStringList& zoneNames,
                                       bool someWithout)
{
    if (!filter)
        return std::nullopt;
    // An empty filter means the rows without a zone. zoneNamesOf never lists an empty name, so
    // someWithout decides here instead of the search below.
    if (filter->isEmpty())
        return someWithout ? filter : std::nullopt;
    return std::binary_search(zoneNames.begin(), zoneNames.end(), *filter) ? filter : std::nullopt;
}

std::optional<QString> validZoneFilter(const std::optional<QString>& filter,
                                       const QList<ComputationRow>& estimate)
{
    if (!filter)
        return std::nullopt;
    bool without = false;
    const QStringList names = zoneNamesOf(estimate, &without);
    return validZoneFilter(filter, names, without);
}

namespace {

// Emptied with room for n, keeping the memory it has unless that is far
// too much.
template <typename T>
void emptyWithRoom(QVector<T>& buffer, qsizetype n)
{
    // For n = 1000 the block is dropped once it has room for more than 5024 elements. Without
    // this, one big project would keep its memory claimed through all the small ones after it.
    if (buffer.capacity() > 4 * n + 1024)
        buffer = {};
    buffer.clear();
    buffer.reserve(n);
}

// Each row's quantity and line total. Reading every row's measure lines is
// most of what a rebuild of a big project costs: slices of the list are
// shared out to the pool's threads, and this thread takes the slices nobody
// has started.
void lineTotals(const QList<ComputationRow>& rows, QVector<double>& quantities, QVector<double>& totals)
{
    constexpr qsizetype kSlice = 4096;
    const qsizetype n = rows.size();
    // Rounded up so that a partly filled last slice counts: 10000 rows make 3 slices, the last
    // with 1808 rows.
    const qsizetype slices = (n + kSlice - 1) / kSlice;
    emptyWithRoom(totals, n);
    totals.resize(n);
    emptyWithRoom(quantities, n);
    quantities.resize(n);
    // Taken once, before any helper starts, so no thread goes through the vectors themselves. Each
    // slice writes its own range of indexes, and neither vector may be resized until the wait
    // below is over.
    double* out = totals.data();
    double* outQuantity = quantities.data();
    struct Progress {
        std::atomic<qsizetype> next{0};
        std::atomic<qsizetype> done{0};
        std::mutex mutex;
        std::condition_variable finished;
    };
    // Shared ownership, because the pool may run a helper only after this function has returned,
    // and that helper still has to read the counter.
    const auto progress = std::make_shared<Progress>();
    // A helper that starts once every slice is taken touches nothing else.
    const auto takeSlices = [progress, &rows, out, outQuantity, n, slices] {
        // The atomic increment gives each slice to exactly one thread, whichever asks first.
        for (qsizetype s = progress->next++; s < slices; s = progress->next++) {
            for (qsizetype i = s * kSlice, end = std::min(n, i + kSlice); i < end; ++i) {
                const RowFigures figures = computeRowFigures(rows[i]);
                outQuantity[i] = figures.quantity;
                out[i] = figures.total;
            }
            // Counts finished slices, not taken ones, so only the thread that completes the last
            // slice wakes the waiter. Taking the mutex first keeps the wake-up from falling
            // between the waiter's check and its going to sleep.
            if (++progress->done == slices) {
                const std::lock_guard lock(progress->mutex);
                progress->finished.notify_all();
            }
        }
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    constexpr qsizetype kMostHelpers = 3;
    // This thread works as well, so one helper fewer than slices is enough: 3 slices on a pool of
    // 8 threads start 2. A single slice starts none, and an empty list gives -1, which the loop
    // below treats as none.
    const qsizetype helpers = std::min({slices - 1, qsizetype(pool->maxThreadCount() - 1), kMostHelpers});
    for (qsizetype h = 0; h < helpers; ++h)
        pool->start(takeSlices);
    takeSlices();
    std::unique_lock lock(progress->mutex);
    // This thread can run out of slices while helpers are still computing theirs. Returning
    // earlier would let the caller read unfinished totals, or free the rows and buffers under the
    // helpers.
    progress->finished.wait(lock, [&] { return progress->done == slices; });
}

} // namespace

QVector<GridItem> buildGridItems(const QList<ComputationRow>& listed, bool autoGroup,
                                 const QSet<QString>& collapsedSections)
{
    QVector<GridItem> items;
    // Buffers for this one build; the figure range it gathers is discarded with them.
    GridItemsScratch scratch;
    buildGridItems(listed, autoGroup, collapsedSections, items, scratch);
    return items;
}

// Works in three passes: number the sections and add up their rows, count the lines, then write
// them. The sums must be complete before the first header is written, because a header also covers
// rows of its section that stand further down the list.
void buildGridItems(const QList<ComputationRow>& listed, bool autoGroup, const QSet<QString>& collapsedSections,
                    QVector<GridItem>& items, GridItemsScratch& scratch)
{
    const int n = int(listed.size());
    // Each row's section as a small number: a project has few section
    // names, so each is normalised once and the rows compare numbers.
    struct Section {
        int count = 0;
        DecimalSum subtotal;
        bool collapsed = false;
    };
    QVector<Section> sections;
    QHash<QString, int> sectionOfName; // as written
    QHash<QString, int> sectionOfKey;  // normalised
    QVector<int>& sectionOf = scratch.sectionOf;
    emptyWithRoom(sectionOf, n);
    sectionOf.resize(n);
    lineTotals(listed, scratch.quantities, scratch.totals);
    const QVector<double>& totals = scratch.totals;
    GridFigureRange& figures = scratch.figures;
    // The scratch still holds the range of the previous build. Each span starts at 0, so zero is
    // always inside it: prices 5 and 8 give 0 to 8, not 5 to 8.
    figures = {};
    for (int i = 0; i < n; ++i) {
        figures.quantity.take(scratch.quantities[i]);
        figures.price.take(listed[i].unitPrice);
        figures.total.take(totals[i]);
        const QString& name = listed[i].sectionName;
        int s = 0;
        // The cheapest test comes first: the same name as the row above needs no lookup. Then the
        // spelling is looked up as written, and only a spelling not met before is normalised.
        if (i > 0 && name == listed[i - 1].sectionName) {
            s = sectionOf[i - 1];
        } else if (const auto known = sectionOfName.constFind(name); known != sectionOfName.constEnd()) {
            s = *known;
        } else {
            const QString key = normalizeSectionName(name);
            // Two spellings can share a key: "Walls" and " walls " both give "walls", so the
            // second gets the number of the first and they form one section.
            const auto sameKey = sectionOfKey.constFind(key);
            if (sameKey != sectionOfKey.constEnd()) {
                s = *sameKey;
            } else {
                s = int(sections.size());
                // The lookup uses the normalised key, so collapsedSections must hold normalised
                // names. Without grouping no section counts as collapsed, since there would be no
                // header to open it again.
                sections.append({0, {}, autoGroup && collapsedSections.contains(key)});
                sectionOfKey.insert(key, s);
            }
            sectionOfName.insert(name, s);
        }
        sectionOf[i] = s;
        if (autoGroup) {
            ++sections[s].count;
            sections[s].subtotal += totals[i];
        }
    }

    // The lines row i opens: its section's header, a work-type sub-header
    // (up to a change of section or work type) and its own line.
    struct Opens {
        bool section, category, row;
    };
    const auto opensAt = [&](int i) {
        const int s = sectionOf[i];
        // A header opens at every run, not once per section: sections A, B, A give three headers,
        // and both A headers carry the same count and subtotal.
        const bool sectionStarts = autoGroup && (i == 0 || sectionOf[i - 1] != s);
        const bool shown = !sections[s].collapsed;
        return Opens{sectionStarts,
                     shown && (i == 0 || sectionStarts || listed[i - 1].category != listed[i].category), shown};
    };
    // The exact count first: without grouping, work types can change at
    // most rows, and a list grown by doubling maps its pages twice.
    qsizetype lines = 0;
    for (int i = 0; i < n; ++i) {
        const Opens opens = opensAt(i);
        lines += int(opens.section) + int(opens.category) + int(opens.row);
    }
    emptyWithRoom(items, lines);
    for (int i = 0; i < n; ++i) {
        const int s = sectionOf[i];
        const Opens opens = opensAt(i);
        // Row i is recorded even when the section is collapsed and the row has no line, because
        // the header takes its title from that row.
        if (opens.section)
            items.append({GridItem::Section, i, sections[s].count, sections[s].subtotal.value(), sections[s].collapsed});
        if (opens.category) {
            GridItem sub{GridItem::Category, i, 0, 0, false};
            DecimalSum subtotal;
            for (int j = i; j < n && sectionOf[j] == s && listed[j].category == listed[i].category; ++j) {
                ++sub.count;
                subtotal += totals[j];
            }
            sub.subtotal = subtotal.value();
            items.append(sub);
        }
        if (opens.row)
            items.append({GridItem::Row, i, 0, 0, false});
    }
}

int gridSideWidth(int rowAreaWidth)
{
    // Four tenths of the area, kept within 520 to 600: a width of 1200 gives 480, raised to 520;
    // 1400 gives 560; 1600 gives 640, cut to 600.
    return std::clamp(int(rowAreaWidth * 0.4), 520, 600);
}

bool gridIsTwoPane(int rowAreaWidth)
{
    // The list must keep at least 640 beside the editor. The narrowest area that passes is 1160,
    // where the editor takes 520.
    return rowAreaWidth >= 640 + gridSideWidth(rowAreaWidth);
}

namespace {

qsizetype indexOfId(const QList<ComputationRow>& rows, const QString& id)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].id == id)
            return i;
    }
    return -1;
}

} // namespace

qsizetype mapDropIndexToRows(qsizetype index, const QList<ComputationRow>& listed,
                             const QList<ComputationRow>& estimate)
{
    // The listed rows are a subset of the estimate rows, so equal sizes mean that nothing is
    // hidden and positions agree.
    if (listed.size() == estimate.size())
        return index;
    if (listed.isEmpty())
        return estimate.size();
    if (index < listed.size()) {
        // The drop goes directly before the listed row it points at. With estimate rows A, B, C, D
        // and A, C listed, index 1 means C and gives 2; index 2 is past the last listed row and
        // gives 3, just after C.
        const qsizetype at = indexOfId(estimate, listed[index].id);
        if (at >= 0)
            return at;
    } else {
        const qsizetype at = indexOfId(estimate, listed.last().id);
        if (at >= 0)
            return at + 1;
    }
    // Reached when the listed row is no longer among the estimate rows; the drop then goes to the
    // end.
    return estimate.size();
}

ComputationRow listingItemToRow(const CatalogItem& item)
{
    // The first measure line fills the row's own dimensions and the others go to measureLines, so
    // an article with three lines leaves two there. An article without lines gets an empty first
    // one, hence the defaults below: multiplier 1 and volume mode.
    const MeasureLine first = item.measureLines.isEmpty() ? MeasureLine{} : item.measureLines.first();
    ComputationRow row;
    // Derived from the article alone, so the same article gives the same id every time.
    row.id = QStringLiteral("listing:") + item.id;
    row.orderNumber = 0;
    row.description = item.name.isEmpty() ? item.description : item.name;
    if (!item.description.isEmpty() && item.description != item.name)
        row.customNote = item.description;
    row.category = CategoryType::newConstruction;
    row.sectionName = storedKey(item.category);
    row.multiplier = first.count.value_or(1);
    row.length = first.length;
    row.width = first.width;
    row.height = first.height;
    row.calcMode = first.calcMode.value_or(CalcMode::volume);
    row.lineNote = first.label;
    row.calcDensity = first.density;
    row.measureLines = item.measureLines.mid(1);
    row.unitPrice = item.unitPrice;
    row.rowUnitType = item.unitType;
    row.laborPercent = item.laborPercent;
    row.materialPercent = item.materialPercent;
    row.equipmentPercent = item.equipmentPercent;
    row.overheadPercent = item.overheadPercent;
    row.rentalType = item.rentalType;
    row.isSafety = item.isSafety;
    row.priceListItemId = item.id;
    row.notes = item.itemNotes;
    return row;
}

std::optional<QList<ComputationRow>> placeAddedRow(const QList<ComputationRow>& before,
                                                   const QList<ComputationRow>& current,
                                                   const QString& addedId, qsizetype estimateIndex)
{
    const qsizetype at = indexOfId(current, addedId);
    if (at < 0)
        return std::nullopt;
    QList<ComputationRow> estimate;
    QList<ComputationRow> executed;
    // The rows as stored now (ids of `before`, values of `current`).
    QHash<QString, qsizetype> now;
    for (qsizetype i = 0; i < current.size(); ++i)
        now.insert(current[i].id, i);
    for (const ComputationRow& r : before) {
        // A row that has gone from current since then is dropped. The added row is skipped because
        // it is inserted separately below and would otherwise appear twice.
        const auto it = now.constFind(r.id);
        if (it == now.constEnd() || r.id == addedId)
            continue;
        const ComputationRow& cur = current[*it];
        (cur.isAccounting ? executed : estimate).append(cur);
    }
    // Rows the holder knows that `before` did not (none expected) go last.
    QSet<QString> placed;
    for (const ComputationRow& r : before)
        placed.insert(r.id);
    // A negative index puts the row first and one past the end puts it last among the estimate
    // rows, still ahead of the executed ones.
    estimate.insert(std::clamp<qsizetype>(estimateIndex, 0, estimate.size()), current[at]);
    QList<ComputationRow> out = estimate + executed;
    for (const ComputationRow& r : current) {
        if (!placed.contains(r.id) && r.id != addedId)
            out.append(r);
    }
    return renumberRows(out);
}

ReorderResult reorderRows(int from, int to, const QList<ComputationRow>& listed,
                          const QList<ComputationRow>& allRows, bool autoGroup)
{
    ReorderResult result;
    const QList<ComputationRow> estimate = gridEstimateRows(allRows);
    // The result is built from listed, so with a filter on, the hidden rows would be missing from
    // the list handed to the holder.
    if (listed.size() != estimate.size()) {
        result.outcome = ReorderResult::Refused;
        return result;
    }
    // Taking the row out shifts everything below it up by one: dragging row 1 to position 4 lands
    // at 3, while dragging row 4 to position 1 needs no correction. Dropping at from or from + 1
    // therefore changes nothing.
    const int target = from < to ? to - 1 : to;
    if (target == from || from < 0 || from >= listed.size()) {
        result.outcome = ReorderResult::Unchanged;
        return result;
    }
    QList<ComputationRow> rows = listed;
    ComputationRow moved = rows.takeAt(from);
    const int at = std::clamp(target, 0, int(rows.size()));
    if (autoGroup && !rows.isEmpty()) {
        // The row joins the section of the row above it, or of the row below when dropped at the
        // very top. If it kept its old section, it would split the run it lands in and open
        // headers of its own.
        const ComputationRow& neighbour = at >= 1 ? rows[at - 1] : rows.first();
        // Normalised names are compared, so a mere difference in case or outer spaces neither
        // rewrites the row's section nor reports a move.
        if (normalizeSectionName(neighbour.sectionName) != normalizeSectionName(moved.sectionName)) {
            moved = moved.copyWith({.sectionName = neighbour.sectionName});
            result.movedToSection = neighbour.sectionName;
        }
    }
    rows.insert(at, moved);
    // The listed rows are estimate rows only; the executed ones must be put back or the holder
    // would lose them.
    rows += gridExecutedRows(allRows);
    result.rows = renumberRows(rows);
    result.outcome = ReorderResult::Moved;
    return result;
}

QMimeData* catalogItemMimeData(const CatalogItem& item)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream carries no field names, so catalogItemFromMime must read exactly these fields in
    // this order; a field added or moved here has to change there as well. Enums travel as ints.
    // The caller owns the returned object.
    out << item.id << item.name << item.description << item.unitPrice << int(item.unitType)
        << int(item.category) << item.catalogId << item.laborPercent << item.materialPercent
        << item.equipmentPercent << item.overheadPercent << int(item.rentalType) << item.isSafety
        << encodeMeasureLines(item.measureLines) << item.itemNotes;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kCatalogItemMime), bytes);
    return data;
}

std::optional<CatalogItem> catalogItemFromMime(const QMimeData* data)
{
    if (!data || !data->hasFormat(QString::fromLatin1(kCatalogItemMime)))
        return std::nullopt;
    QDataStream in(data->data(QString::fromLatin1(kCatalogItemMime)));
    CatalogItem item;
    int unit = 0, category = 0, rental = 0;
    QString lines;
    in >> item.id >> item.name >> item.description >> item.unitPrice >> unit >> category >> item.catalogId
        >> item.laborPercent >> item.materialPercent >> item.equipmentPercent >> item.overheadPercent >> rental
        >> item.isSafety >> lines >> item.itemNotes;
    // A payload that ends early shows in the stream's status. The ints are checked before the
    // casts below, so that a number outside an enum's range rejects the whole article.
    if (in.status() != QDataStream::Ok || unit < 0 || unit >= int(kUnitTypes.size()) || category < 0
        || category >= int(kItemCategoryCount) || rental < 0 || rental >= int(kRentalTypes.size()))
        return std::nullopt;
    item.unitType = UnitType(unit);
    item.category = ItemCategory(category);
    item.rentalType = RentalType(rental);
    item.measureLines = parseMeasureLinesJson(lines);
    return item;
}

} // namespace qd
