#include "store/rows/row_order.h"

#include "store/rows/prefetch.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <compare>
#include <vector>

namespace qd {

namespace {

int categoryPosition(CategoryType c)
{
    return static_cast<int>(c);
}

const ComputationRow& rowOf(const ComputationRow& row)
{
    return row;
}

// Sorts by a key computed once per row (10 000-row projects sort on every
// click), keeping equal rows in their order.
template <typename List, typename KeyOf, typename Less>
List sortedBy(List rows, KeyOf keyOf, Less less)
{
    using Key = decltype(keyOf(std::declval<const ComputationRow&>(), 0));
    const auto count = std::size_t(rows.size());
    std::vector<std::pair<Key, std::size_t>> keyed;
    keyed.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ComputationRow& row = rowOf(rows[i]);
        keyed.emplace_back(keyOf(row, row.orderNumber), i);
    }
    const auto before = [&](const auto& a, const auto& b) { return less(a.first, b.first); };
    // The rows shown after a load are this list.
    const auto room = decltype(rows.size())(shownRowsRoom(qsizetype(count)));
    // Rows already in order (a project reopened, a sort asked twice) stay
    // where they are rather than moving into a new list.
    if (std::is_sorted(keyed.begin(), keyed.end(), before)) {
        if (rows.capacity() < room)
            rows.reserve(room);
        return rows;
    }
    std::stable_sort(keyed.begin(), keyed.end(), before);
    // The rows move within their own list: a second list of the project
    // would be fresh memory, a page fault every few rows. A list the caller
    // still holds is copied once, with the room.
    if (!rows.isDetached() || rows.capacity() < room)
        rows.reserve(room);
    std::vector<qsizetype> positions;
    positions.reserve(count);
    for (const auto& k : keyed)
        positions.push_back(qsizetype(k.second));
    moveToPositions(rows, positions);
    return rows;
}

// The same sort over shared rows, answering the positions of the rows in
// their new order. keyAt gives the key of the row at a position.
template <typename KeyAt, typename Less>
std::vector<qsizetype> positionsBy(qsizetype count, KeyAt keyAt, Less less)
{
    using Key = decltype(keyAt(qsizetype()));
    std::vector<std::pair<Key, qsizetype>> keyed;
    keyed.reserve(std::size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        keyed.emplace_back(keyAt(i), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto& a, const auto& b) { return less(a.first, b.first); });
    std::vector<qsizetype> positions;
    positions.reserve(keyed.size());
    for (const auto& k : keyed)
        positions.push_back(k.second);
    return positions;
}

template <typename KeyOf, typename Less>
std::vector<qsizetype> positionsBy(const SharedRows& rows, KeyOf keyOf, Less less)
{
    return positionsBy(rows.size(), [&](qsizetype i) { return keyOf(rows.fields(i), rows.number(i)); }, less);
}

// The lower-cased texts of many rows, kept in one buffer: a sort of a large
// project would otherwise allocate a copy per row. Plain ASCII texts are
// lowered here, straight into the buffer; any other goes through
// QString::toLower, whose result may be longer or shorter.
class LoweredTexts {
public:
    template <typename TextAt>
    LoweredTexts(qsizetype count, TextAt textAt)
    {
        std::size_t chars = 0;
        for (qsizetype i = 0; i < count; ++i)
            chars += std::size_t(textAt(i).size());
        m_buffer.resize(chars);
        m_ends.reserve(std::size_t(count));
        std::size_t end = 0;
        for (qsizetype i = 0; i < count; ++i) {
            if (i + 8 < count)
                prefetch(textAt(i + 8).constData());
            end = append(textAt(i), end);
            m_ends.push_back(end);
        }
    }

    QStringView at(qsizetype i) const
    {
        const std::size_t start = i == 0 ? 0 : m_ends[std::size_t(i - 1)];
        return QStringView(m_buffer.data() + start, qsizetype(m_ends[std::size_t(i)] - start));
    }

private:
    // Writes the lowered text at `at`, where its own length is free;
    // answers where it ends.
    std::size_t append(const QString& text, std::size_t at)
    {
        const char16_t* from = reinterpret_cast<const char16_t*>(text.constData());
        char16_t* to = m_buffer.data() + at;
        const auto size = std::size_t(text.size());
        char16_t high = 0;
        for (std::size_t k = 0; k < size; ++k) {
            const char16_t u = from[k];
            high |= u;
            to[k] = u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
        }
        if (high < 0x80)
            return at + size;
        if (high < 0x100) {
            // Latin-1 keeps its length: only À to Þ (× aside) have lower cases.
            for (std::size_t k = 0; k < size; ++k) {
                const char16_t u = to[k];
                if (u >= 0xC0 && u <= 0xDE && u != 0xD7)
                    to[k] = char16_t(u + 0x20);
            }
            return at + size;
        }
        // Beyond Latin-1 (a dash, a quote mark, œ) a unit lowers to one unit,
        // except İ, whose lower case is two, and surrogate pairs: those texts
        // go whole through QString::toLower, which costs an allocation each.
        bool perUnit = true;
        for (std::size_t k = 0; k < size && perUnit; ++k) {
            const char16_t u = to[k];
            if (u >= 0x80) {
                if (u == 0x130 || QChar::isSurrogate(u))
                    perUnit = false;
                else
                    to[k] = QChar::toLower(u);
            }
        }
        if (perUnit)
            return at + size;
        const QString lowered = text.toLower();
        const auto loweredSize = std::size_t(lowered.size());
        if (loweredSize != size) {
            // The rest of the buffer keeps exactly the room the later texts need.
            m_buffer.resize(m_buffer.size() + loweredSize - size);
        }
        std::copy_n(reinterpret_cast<const char16_t*>(lowered.constData()), loweredSize,
                    m_buffer.data() + at);
        return at + loweredSize;
    }

    std::vector<char16_t> m_buffer;
    std::vector<std::size_t> m_ends;
};

// The positions of the texts in code-unit order, equal texts in their
// order. Texts of one project often share long beginnings (a description
// repeated with a different article number at its end): a comparison sort
// would read those again at every comparison, so this sorts three code
// units at a time, each group of texts equal so far on its own, and reads
// each text's units about once.
template <typename TextAt>
std::vector<qsizetype> positionsByText(qsizetype count, TextAt textAt)
{
    struct Item {
        std::uint64_t key; // the next three units, each + 1; 0 past the end
        qsizetype at;
    };
    constexpr int kUnits = 3;
    constexpr std::uint64_t kLastUnit = (std::uint64_t(1) << 17) - 1;
    std::vector<Item> items(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        items[std::size_t(i)] = {0, i};
    struct Group {
        std::size_t begin, end;
        qsizetype depth;
    };
    // Every group is in position order: the first, and each run of equal
    // keys of a group sorted by (key, position).
    std::vector<Group> groups;
    if (count > 1)
        groups.push_back({0, std::size_t(count), 0});
    while (!groups.empty()) {
        Group g = groups.back();
        groups.pop_back();
        // Past what every text of the group shares, in one read of each:
        // going a few units at a time would fetch each text again per step.
        const QStringView first = textAt(items[g.begin].at);
        qsizetype shared = first.size() - std::min(g.depth, first.size());
        for (std::size_t k = g.begin + 1; k < g.end && shared > 0; ++k) {
            const QStringView text = textAt(items[k].at);
            qsizetype n = 0;
            const qsizetype most = std::min(shared, text.size() - std::min(g.depth, text.size()));
            while (n < most && text[g.depth + n] == first[g.depth + n])
                ++n;
            shared = n;
        }
        g.depth += shared;
        bool same = true;
        for (std::size_t k = g.begin; k < g.end; ++k) {
            const QStringView text = textAt(items[k].at);
            std::uint64_t key = 0;
            for (int u = 0; u < kUnits; ++u) {
                const qsizetype at = g.depth + u;
                key = (key << 17) | (at < text.size() ? std::uint64_t(text[at].unicode()) + 1 : 0);
            }
            items[k].key = key;
            same = same && key == items[g.begin].key;
        }
        if (!same) {
            std::sort(items.begin() + std::ptrdiff_t(g.begin), items.begin() + std::ptrdiff_t(g.end),
                      [](const Item& a, const Item& b) { return a.key != b.key ? a.key < b.key : a.at < b.at; });
        }
        for (std::size_t k = g.begin; k < g.end;) {
            std::size_t j = k + 1;
            while (j < g.end && items[j].key == items[k].key)
                ++j;
            // Texts that ended here are equal and already in position order.
            if (j - k > 1 && (items[k].key & kLastUnit) != 0)
                groups.push_back({k, j, g.depth + kUnits});
            k = j;
        }
    }
    std::vector<qsizetype> positions;
    positions.reserve(items.size());
    for (const Item& item : items)
        positions.push_back(item.at);
    return positions;
}

struct SectionKey {
    bool noSection;
    int categoryIndex;
    QString section;
    int workType;
    int orderNumber;
};

std::weak_ordering compareTexts(QStringView a, QStringView b)
{
    const int c = a.compare(b, Qt::CaseSensitive);
    return c < 0 ? std::weak_ordering::less
                 : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

bool sectionLess(const SectionKey& a, const SectionKey& b)
{
    if (a.noSection != b.noSection)
        return !a.noSection;
    if (a.categoryIndex != b.categoryIndex)
        return a.categoryIndex < b.categoryIndex;
    if (const auto c = compareTexts(a.section, b.section); c != 0)
        return c < 0;
    if (a.workType != b.workType)
        return a.workType < b.workType;
    return a.orderNumber < b.orderNumber;
}

SectionKey sectionKeyOf(const ComputationRow& row, int number)
{
    const QString key = row.sectionSortKey();
    return {key.isEmpty(), itemCategoryIndexOfSection(key), key, categoryPosition(row.category), number};
}

// sectionKeyOf, with the parts that come from the section's name worked
// out once per name: a project has few sections and many rows.
class SectionKeys {
public:
    SectionKey operator()(const ComputationRow& row, int number)
    {
        auto known = m_bySection.constFind(row.sectionName);
        if (known == m_bySection.constEnd())
            known = m_bySection.insert(row.sectionName, sectionKeyOf(row, 0));
        SectionKey key = *known;
        key.workType = categoryPosition(row.category);
        key.orderNumber = number;
        return key;
    }

private:
    QHash<QString, SectionKey> m_bySection;
};

double totalKey(const ComputationRow& r, int)
{
    // A NaN total would break the ordering; it goes last.
    const double total = computeRowQuantity(r) * r.unitPrice;
    return std::isnan(total) ? -std::numeric_limits<double>::infinity() : total;
}

bool totalLess(double a, double b)
{
    return a > b;
}

QString descriptionKey(const ComputationRow& r, int)
{
    return r.description.toLower();
}

bool textLess(QStringView a, QStringView b)
{
    return compareTexts(a, b) < 0;
}

std::pair<int, int> categoryKey(const ComputationRow& r, int number)
{
    return std::pair(categoryPosition(r.category), number);
}

struct ZoneKey {
    bool noZone;
    QString zone;
    QString section;
    int workType;
    int orderNumber;
};

ZoneKey zoneKey(const ComputationRow& r, int number)
{
    return ZoneKey{r.rowZoneName.isEmpty(), r.rowZoneName.toLower(), r.sectionSortKey(),
                   categoryPosition(r.category), number};
}

bool zoneLess(const ZoneKey& a, const ZoneKey& b)
{
    if (a.noZone != b.noZone)
        return !a.noZone;
    if (const auto c = compareTexts(a.zone, b.zone); c != 0)
        return c < 0;
    if (const auto c = compareTexts(a.section, b.section); c != 0)
        return c < 0;
    if (a.workType != b.workType)
        return a.workType < b.workType;
    return a.orderNumber < b.orderNumber;
}

} // namespace

int itemCategoryIndexOfSection(const QString& sectionKey)
{
    // Only a key equal to a category's own key counts: findItemCategory also
    // accepts blanks and capitals around it, which a sort key never has.
    if (const auto c = findItemCategory(sectionKey); c && storedKey(*c) == sectionKey)
        return itemCategoryPosition(*c);
    return int(kItemCategoryCount);
}

qsizetype shownRowsRoom(qsizetype count)
{
    return count + count / 32 + 16;
}

QList<ComputationRow> sortComputationRows(QList<ComputationRow> rows)
{
    return sortedBy(std::move(rows), SectionKeys(), sectionLess);
}

QList<ComputationRow> renumberRows(QList<ComputationRow> rows)
{
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].orderNumber = int(i + 1);
    return rows;
}

QList<ComputationRow> groupRowsBySection(const QList<ComputationRow>& rows)
{
    return renumberRows(sortComputationRows(rows));
}

QList<ComputationRow> sortRowsByTotal(const QList<ComputationRow>& rows)
{
    return renumberRows(sortedBy(rows, totalKey, totalLess));
}

QList<ComputationRow> topRowsByTotal(const QList<ComputationRow>& rows, const std::vector<qsizetype>& positions,
                                     qsizetype count)
{
    std::vector<std::pair<double, std::size_t>> keyed;
    keyed.reserve(positions.size());
    for (std::size_t k = 0; k < positions.size(); ++k)
        keyed.emplace_back(totalKey(rows[positions[k]], 0), k);
    // Equal totals keep their order, as the stable sort keeps them.
    const auto before = [](const auto& a, const auto& b) {
        if (totalLess(a.first, b.first) || totalLess(b.first, a.first))
            return totalLess(a.first, b.first);
        return a.second < b.second;
    };
    const std::size_t taken = std::min(keyed.size(), std::size_t(std::max<qsizetype>(count, 0)));
    std::partial_sort(keyed.begin(), keyed.begin() + std::ptrdiff_t(taken), keyed.end(), before);
    QList<ComputationRow> top;
    top.reserve(qsizetype(taken));
    for (std::size_t i = 0; i < taken; ++i)
        top.append(rows[positions[keyed[i].second]]);
    return renumberRows(std::move(top));
}

QList<ComputationRow> sortRowsByDescription(const QList<ComputationRow>& rows)
{
    return renumberRows(sortedBy(rows, descriptionKey, textLess));
}

QList<ComputationRow> sortRowsByCategory(const QList<ComputationRow>& rows)
{
    return renumberRows(sortedBy(rows, categoryKey, std::less<>()));
}

QList<ComputationRow> sortRowsByZone(const QList<ComputationRow>& rows)
{
    return renumberRows(sortedBy(rows, zoneKey, zoneLess));
}

std::vector<qsizetype> orderPositionsBySection(const SharedRows& rows)
{
    SectionKeys keys;
    return positionsBy(rows.size(), [&](qsizetype i) { return keys(rows.fields(i), rows.number(i)); }, sectionLess);
}

std::vector<qsizetype> orderPositionsByTotal(const SharedRows& rows)
{
    return positionsBy(rows, totalKey, totalLess);
}

std::vector<qsizetype> orderPositionsByDescription(const SharedRows& rows)
{
    const LoweredTexts lowered(rows.size(),
                               [&](qsizetype i) -> const QString& { return rows.fields(i).description; });
    return positionsByText(rows.size(), [&](qsizetype i) { return lowered.at(i); });
}

std::vector<qsizetype> orderPositionsByCategory(const SharedRows& rows)
{
    return positionsBy(rows, categoryKey, std::less<>());
}

std::vector<qsizetype> orderPositionsByZone(const SharedRows& rows)
{
    return positionsBy(rows, zoneKey, zoneLess);
}

} // namespace qd
