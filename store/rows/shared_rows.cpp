#include "store/rows/shared_rows.h"

#include "store/rows/prefetch.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>

namespace qd {

namespace {

// Unsigned values packed at a fixed bit width, the smallest that holds the
// largest of them.
class PackedIndexes {
public:
    explicit PackedIndexes(const std::vector<std::uint32_t>& values)
    {
        std::uint32_t highest = 0;
        for (const std::uint32_t v : values)
            highest = std::max(highest, v);
        m_width = std::uint8_t(std::max(1, int(std::bit_width(highest))));
        // One word more: a value may start in the last word and end past it.
        m_words.assign((values.size() * m_width + 31) / 32 + 1, 0);
        for (std::size_t k = 0; k < values.size(); ++k) {
            const std::size_t bit = k * m_width;
            const std::uint64_t v = std::uint64_t(values[k]) << (bit % 32);
            m_words[bit / 32] |= std::uint32_t(v);
            m_words[bit / 32 + 1] |= std::uint32_t(v >> 32);
        }
        m_words.shrink_to_fit();
    }

    std::uint32_t at(std::size_t k) const
    {
        const std::size_t bit = k * m_width;
        const std::uint64_t two =
            std::uint64_t(m_words[bit / 32]) | (std::uint64_t(m_words[bit / 32 + 1]) << 32);
        return std::uint32_t((two >> (bit % 32)) & ((std::uint64_t(1) << m_width) - 1));
    }

private:
    std::vector<std::uint32_t> m_words;
    std::uint8_t m_width = 1;
};

// The headers of a text's buffer: where a copy counts its reference and a
// hash finds the length.
void prefetchHeader(const QString& text)
{
    // data_ptr() only hands out the pointer; nothing is changed.
    prefetch(const_cast<QString&>(text).data_ptr().d_ptr());
}

// A row's own buffers, the ones its copies share.
void prefetchBuffers(const ComputationRow& row)
{
    prefetchHeader(row.id);
    prefetchHeader(row.description);
    prefetch(row.measureLines.constData());
}

// Lets go of each row's buffers in turn, those of the rows a few places on
// asked for ahead: a big list freed as it lies waits for each in turn.
void releaseInOrder(ComputationRow* rows, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 4 < count)
            prefetchBuffers(rows[i + 4]);
        rows[i] = ComputationRow();
    }
}

} // namespace

// A chunk holding renumbered rows, as the history keeps it.
struct SharedRows::LeanChunk {
    std::shared_ptr<const std::vector<RowRef>> pool; // keeps the rows alive
    PackedIndexes rows;                               // indexes into the pool
    std::size_t count = 0;
    int firstNumber = 0;      // numbers firstNumber, +1, ...
    std::vector<int> numbers; // or these
    // The chunk this stands for, while something else holds it.
    mutable std::weak_ptr<Chunk> made;

    int numberAt(std::size_t k) const { return numbers.empty() ? firstNumber + int(k) : numbers[k]; }
    const RowRef& rowAt(std::size_t k) const { return (*pool)[rows.at(k)]; }
};

std::uint32_t RowPool::indexOf(const RowRef& row)
{
    if (!m_rows)
        m_rows = std::make_shared<std::vector<RowRef>>();
    const auto known = m_index.constFind(row.get());
    if (known != m_index.constEnd())
        return *known;
    const auto next = std::uint32_t(m_rows->size());
    m_index.insert(row.get(), next);
    m_rows->push_back(row);
    return next;
}

bool sameFields(const ComputationRow& a, const ComputationRow& b)
{
    if (&a == &b)
        return true;
    if (a.orderNumber == b.orderNumber)
        return a == b;
    ComputationRow c = b;
    c.orderNumber = a.orderNumber;
    return a == c;
}

RowRef numberedRow(const RowSlot& slot)
{
    if (slot.row->orderNumber == slot.number)
        return slot.row;
    ComputationRow copy = *slot.row;
    copy.orderNumber = slot.number;
    return makeRowRef(std::move(copy));
}

SharedRows::SharedRows(const QList<ComputationRow>& rows)
{
    // The copies live in one block that each reference keeps alive: a load
    // of 10 000 rows allocates once, not 10 000 times. A copy counts one
    // more reference in each of the row's own buffers, which lie all over
    // the heap: those of the rows a few places on are asked for ahead.
    const std::shared_ptr<std::vector<ComputationRow>> block(new std::vector<ComputationRow>,
                                                             [](std::vector<ComputationRow>* copies) {
                                                                 releaseInOrder(copies->data(), copies->size());
                                                                 delete copies;
                                                             });
    block->reserve(std::size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i + 4 < rows.size())
            prefetchBuffers(rows[i + 4]);
        block->push_back(rows[i]);
    }
    m_chunks.reserve(std::size_t((rows.size() + kChunk - 1) / kChunk));
    for (const ComputationRow& row : *block)
        append({RowRef(block, &row), row.orderNumber});
    // Rows made here carry their own numbers: a history keeps these chunks
    // as they are without looking at them. Whether they hold unbilled
    // executed rows is seen here too, while the rows are at hand.
    for (std::size_t c = 0; c < m_chunks.size(); ++c) {
        Chunk& chunk = *m_chunks[c];
        chunk.ownNumbers = true;
        const auto first = rows.cbegin() + qsizetype(c) * kChunk;
        chunk.unbilled = std::any_of(first, first + qsizetype(chunk.size()), [](const ComputationRow& row) {
            return row.isAccounting && !row.salId;
        });
    }
}

SharedRows::SharedRows(const std::vector<RowSlot>& list)
{
    m_chunks.reserve((list.size() + std::size_t(kChunk) - 1) / std::size_t(kChunk));
    for (const RowSlot& slot : list)
        append(slot);
}

SharedRows::SharedRows(const std::vector<RowRef>& refs)
{
    m_chunks.reserve((refs.size() + std::size_t(kChunk) - 1) / std::size_t(kChunk));
    for (const RowRef& row : refs)
        append(slotOf(row));
}

SharedRows::SharedRows(const LeanRows& lean)
{
    m_size = lean.m_size;
    m_chunks.reserve(lean.m_pieces.size());
    for (const LeanRows::Piece& piece : lean.m_pieces) {
        if (piece.same) {
            m_chunks.push_back(piece.same);
            continue;
        }
        if (auto made = piece.lean->made.lock()) {
            m_chunks.push_back(std::move(made));
            continue;
        }
        const LeanChunk& l = *piece.lean;
        auto chunk = std::make_shared<Chunk>();
        chunk->reserve(std::size_t(kChunk));
        for (std::size_t k = 0; k < l.count; ++k)
            chunk->push_back({l.rowAt(k), l.numberAt(k)});
        // Made from the same lean piece: kept again, it costs nothing new.
        chunk->kept = true;
        chunk->lean = piece.lean;
        piece.lean->made = chunk;
        m_chunks.push_back(std::move(chunk));
    }
}

ComputationRow SharedRows::row(qsizetype i) const
{
    const RowSlot& slot = at(i);
    ComputationRow copy = *slot.row;
    copy.orderNumber = slot.number;
    return copy;
}

qsizetype SharedRows::indexOf(const QString& id, qsizetype hint) const
{
    if (hint >= 0 && hint < m_size && fields(hint).id == id)
        return hint;
    for (qsizetype i = 0; i < m_size; ++i) {
        if (fields(i).id == id)
            return i;
    }
    return -1;
}

SharedRows::Chunk& SharedRows::writable(std::size_t chunk)
{
    std::shared_ptr<Chunk>& c = m_chunks[chunk];
    if (c.use_count() > 1 || c->kept) {
        auto copy = std::make_shared<Chunk>();
        copy->reserve(std::size_t(kChunk));
        copy->assign(c->cbegin(), c->cend());
        c = std::move(copy);
    }
    // Until looked at again.
    c->ownNumbers = false;
    c->unbilled = -1;
    return *c;
}

std::shared_ptr<const SharedRows::LeanChunk> SharedRows::leanOf(const std::shared_ptr<Chunk>& chunk,
                                                                RowPool& pool)
{
    if (chunk->ownNumbers || chunk->lean)
        return chunk->lean;
    chunk->kept = true;
    if (std::all_of(chunk->cbegin(), chunk->cend(),
                    [](const RowSlot& s) { return s.row->orderNumber == s.number; })) {
        chunk->ownNumbers = true;
        return nullptr;
    }
    std::vector<std::uint32_t> indexes;
    indexes.reserve(chunk->size());
    for (const RowSlot& slot : *chunk)
        indexes.push_back(pool.indexOf(slot.row));
    auto lean = std::make_shared<LeanChunk>(LeanChunk{pool.m_rows, PackedIndexes(indexes), chunk->size(), 0, {}, {}});
    const int first = chunk->front().number;
    bool consecutive = true;
    for (std::size_t k = 0; k < chunk->size() && consecutive; ++k)
        consecutive = qint64((*chunk)[k].number) == qint64(first) + qint64(k);
    if (consecutive) {
        lean->firstNumber = first;
    } else {
        lean->numbers.reserve(chunk->size());
        for (const RowSlot& slot : *chunk)
            lean->numbers.push_back(slot.number);
    }
    lean->made = chunk;
    chunk->lean = lean;
    return lean;
}

LeanRows SharedRows::lean(RowPool& pool) const
{
    LeanRows lean;
    lean.m_size = m_size;
    lean.m_pieces.reserve(m_chunks.size());
    for (const auto& chunk : m_chunks) {
        if (auto l = leanOf(chunk, pool))
            lean.m_pieces.push_back({nullptr, std::move(l)});
        else
            lean.m_pieces.push_back({chunk, nullptr});
    }
    return lean;
}

void SharedRows::set(qsizetype i, RowSlot slot)
{
    writable(std::size_t(i / kChunk))[std::size_t(i % kChunk)] = std::move(slot);
}

void SharedRows::append(RowSlot slot)
{
    if (m_size % kChunk == 0) {
        m_chunks.push_back(std::make_shared<Chunk>());
        m_chunks.back()->reserve(std::size_t(kChunk));
    }
    writable(m_chunks.size() - 1).push_back(std::move(slot));
    ++m_size;
}

void SharedRows::remove(qsizetype i)
{
    // Each chunk from i's on gives up its first row to the one before.
    const auto first = std::size_t(i / kChunk);
    Chunk& at = writable(first);
    at.erase(at.begin() + std::ptrdiff_t(i % kChunk));
    for (std::size_t c = first + 1; c < m_chunks.size(); ++c) {
        RowSlot moved = m_chunks[c]->front();
        writable(c - 1).push_back(std::move(moved));
        Chunk& next = writable(c);
        next.erase(next.begin());
    }
    if (m_chunks.back()->empty())
        m_chunks.pop_back();
    --m_size;
}

void releaseRows(QList<ComputationRow>& rows)
{
    // A list held elsewhere too only loses this reference.
    if (rows.isDetached())
        releaseInOrder(rows.data(), std::size_t(rows.size()));
    rows = QList<ComputationRow>();
}

std::vector<RowSlot> SharedRows::allSlots() const
{
    std::vector<RowSlot> all;
    all.reserve(std::size_t(m_size));
    for (const auto& chunk : m_chunks)
        all.insert(all.end(), chunk->begin(), chunk->end());
    return all;
}

QList<ComputationRow> SharedRows::rows() const
{
    QList<ComputationRow> all;
    all.reserve(m_size);
    for (const auto& chunk : m_chunks) {
        for (const RowSlot& slot : *chunk) {
            all.append(*slot.row);
            all.last().orderNumber = slot.number;
        }
    }
    return all;
}

bool SharedRows::holdsUnbilledExecutedRows() const
{
    for (const auto& chunk : m_chunks) {
        if (chunk->unbilled < 0) {
            chunk->unbilled = std::any_of(chunk->cbegin(), chunk->cend(), [](const RowSlot& s) {
                return s.row->isAccounting && !s.row->salId;
            });
        }
        if (chunk->unbilled)
            return true;
    }
    return false;
}

CommonEnds commonEnds(const SharedRows& a, const SharedRows& b)
{
    constexpr qsizetype K = SharedRows::kChunk;
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype head = 0;
    // Whole chunks that both lists hold are skipped unseen.
    while (head + K <= common && a.m_chunks[std::size_t(head / K)] == b.m_chunks[std::size_t(head / K)])
        head += K;
    while (head < common && a.at(head) == b.at(head))
        ++head;
    qsizetype tail = 0;
    // From the end, chunks line up only in lists of one size.
    if (a.size() == b.size()) {
        for (qsizetype c = (a.size() - 1) / K; c > head / K; --c) {
            if (a.m_chunks[std::size_t(c)] != b.m_chunks[std::size_t(c)])
                break;
            tail = a.size() - c * K;
        }
    }
    while (tail < common - head && a.at(a.size() - 1 - tail) == b.at(b.size() - 1 - tail))
        ++tail;
    return {head, tail};
}

void patchRows(QList<ComputationRow>& rows, const SharedRows& from, const SharedRows& to)
{
    patchRows(rows, from, to, commonEnds(from, to));
}

std::optional<std::vector<qsizetype>> newOrderOf(const SharedRows& from, const SharedRows& to,
                                                 qsizetype head, qsizetype count)
{
    // Where each row object is in `from`, in a flat table probed in line:
    // a node per row would cost a project's worth of allocations per undo.
    const std::size_t capacity = std::bit_ceil(std::size_t(count) * 2);
    const int shift = 64 - std::countr_zero(capacity);
    struct Entry {
        const ComputationRow* row = nullptr;
        qsizetype at = 0;
    };
    std::vector<Entry> table(capacity);
    // The row's entry, or the empty one where it would go.
    const auto entryOf = [&](const ComputationRow* row) -> Entry& {
        std::size_t k =
            std::size_t((std::uint64_t(reinterpret_cast<std::uintptr_t>(row)) * 0x9E3779B97F4A7C15ull) >> shift);
        while (table[k].row && table[k].row != row)
            k = (k + 1) & (capacity - 1);
        return table[k];
    };
    for (qsizetype i = 0; i < count; ++i) {
        const ComputationRow* row = from.at(head + i).row.get();
        if (!row)
            return std::nullopt;
        Entry& entry = entryOf(row);
        if (entry.row) // the same row twice
            return std::nullopt;
        entry = {row, i};
    }
    std::vector<qsizetype> positions;
    positions.reserve(std::size_t(count));
    std::vector<bool> taken(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        const ComputationRow* row = to.at(head + i).row.get();
        const Entry& entry = entryOf(row);
        if (!row || !entry.row || taken[std::size_t(entry.at)])
            return std::nullopt;
        taken[std::size_t(entry.at)] = true;
        positions.push_back(entry.at);
    }
    return positions;
}

std::vector<qsizetype> patchRows(QList<ComputationRow>& rows, const SharedRows& from, const SharedRows& to,
                                 const CommonEnds& ends)
{
    if (rows.size() != from.size()) {
        rows = to.rows();
        return {};
    }
    const auto [head, tail] = ends;
    const qsizetype fromMiddle = from.size() - head - tail;
    const qsizetype toMiddle = to.size() - head - tail;

    if (fromMiddle == toMiddle) {
        // A new order of many rows (an undo of a sort) moves the rows in
        // place instead of copying each into the place of another.
        if (toMiddle > SharedRows::kChunk) {
            if (auto positions = newOrderOf(from, to, head, toMiddle)) {
                moveToPositions(rows, *positions, head);
                for (qsizetype i = head; i < head + toMiddle; ++i)
                    rows[i].orderNumber = to.number(i);
                return std::move(*positions);
            }
        }
        for (qsizetype i = head; i < head + toMiddle; ++i) {
            const RowSlot& slot = to.at(i);
            if (from.at(i) == slot)
                continue;
            if (from.at(i).row != slot.row)
                rows[i] = *slot.row;
            rows[i].orderNumber = slot.number;
        }
        return {};
    }
    // Rows added or removed in one place (an add, a delete, an undo of
    // either): the rest moves as memory, without copying a row.
    rows.remove(head, fromMiddle);
    if (toMiddle > 0) {
        rows.insert(head, toMiddle, ComputationRow{});
        for (qsizetype i = head; i < head + toMiddle; ++i) {
            rows[i] = *to.at(i).row;
            rows[i].orderNumber = to.number(i);
        }
    }
    return {};
}

// Puts the row found at positions[i] into place i, within the list's own
// memory: the rows are relocatable, so their bytes move along each cycle of
// the new order and no row is built or destroyed. A new list would take a
// fresh block of the project's size for every sort.
void moveToPositions(QList<ComputationRow>& rows, const std::vector<qsizetype>& positions, qsizetype offset)
{
    static_assert(QTypeInfo<ComputationRow>::isRelocatable);
    ComputationRow* const data = rows.data() + offset;
    const auto bytes = [&](std::size_t i) { return static_cast<void*>(data + i); };
    std::vector<bool> placed(positions.size());
    alignas(ComputationRow) unsigned char held[sizeof(ComputationRow)];
    for (std::size_t start = 0; start < positions.size(); ++start) {
        if (placed[start] || std::size_t(positions[start]) == start)
            continue;
        std::memcpy(held, bytes(start), sizeof(ComputationRow));
        for (std::size_t at = start;;) {
            placed[at] = true;
            const auto from = std::size_t(positions[at]);
            if (from == start) {
                std::memcpy(bytes(at), held, sizeof(ComputationRow));
                break;
            }
            // The cycle visits rows all over the list: the row a few steps
            // on is asked for now.
            std::size_t ahead = from;
            for (int step = 0; step < 3; ++step)
                ahead = std::size_t(positions[ahead]);
            for (std::size_t line = 0; line < sizeof(ComputationRow); line += 64)
                prefetch(static_cast<const char*>(bytes(ahead)) + line);
            std::memcpy(bytes(at), bytes(from), sizeof(ComputationRow));
            at = from;
        }
    }
}

void numberInOrder(std::vector<RowSlot>& rows, std::vector<RowSlot>& changed)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].number != int(i + 1)) {
            rows[i].number = int(i + 1);
            changed.push_back(rows[i]);
        }
    }
}

} // namespace qd

namespace qd {

void RowPositions::reset(const SharedRows& rows)
{
    m_keys.clear();
    m_keys.reserve(rows.size());
    const std::size_t count = std::size_t(rows.size());
    m_keyAt.resize(count);
    std::iota(m_keyAt.begin(), m_keyAt.end(), qsizetype(0));
    m_placeOf = m_keyAt;
    // Each id is hashed once; only a repeated id (it keeps its last place,
    // as a plain map would) sends the rows back to the index.
    bool repeated = false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i + 8 < rows.size())
            prefetch(rows.fields(i + 8).id.constData());
        const qsizetype before = m_keys.size();
        m_keys.insert(rows.fields(i).id, i);
        repeated = repeated || m_keys.size() == before;
    }
    if (repeated) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            m_keyAt[std::size_t(i)] = m_keys.value(rows.fields(i).id);
    }
}

void RowPositions::adopt(QHash<QString, qsizetype> byId, qsizetype size)
{
    m_keys = std::move(byId);
    m_keyAt.assign(std::size_t(size), -1);
    m_placeOf.assign(std::size_t(size), -1);
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
        if (it.value() >= 0 && it.value() < size) {
            m_keyAt[std::size_t(it.value())] = it.value();
            m_placeOf[std::size_t(it.value())] = it.value();
        }
    }
}

void RowPositions::permute(const std::vector<qsizetype>& positions, qsizetype offset)
{
    std::vector<qsizetype> keys(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        keys[i] = m_keyAt[std::size_t(offset + positions[i])];
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const qsizetype place = offset + qsizetype(i);
        m_keyAt[std::size_t(place)] = keys[i];
        if (keys[i] >= 0)
            m_placeOf[std::size_t(keys[i])] = place;
    }
}

void RowPositions::place(const SharedRows& before, const SharedRows& next, const CommonEnds& ends)
{
    const qsizetype oldEnd = before.size() - ends.tail;
    for (qsizetype i = ends.head; i < oldEnd; ++i) {
        const qsizetype key = m_keyAt[std::size_t(i)];
        if (key >= 0 && m_placeOf[std::size_t(key)] == i)
            m_placeOf[std::size_t(key)] = -1;
    }
    // The rows after the middle move with it as it grows or shrinks.
    const qsizetype shift = next.size() - before.size();
    if (shift > 0) {
        m_keyAt.insert(m_keyAt.begin() + oldEnd, std::size_t(shift), -1);
    } else if (shift < 0) {
        m_keyAt.erase(m_keyAt.begin() + oldEnd + shift, m_keyAt.begin() + oldEnd);
    }
    if (shift != 0) {
        for (qsizetype i = next.size() - ends.tail; i < next.size(); ++i) {
            const qsizetype key = m_keyAt[std::size_t(i)];
            if (key >= 0)
                m_placeOf[std::size_t(key)] = i;
        }
    }
    for (qsizetype i = ends.head; i < next.size() - ends.tail; ++i) {
        const qsizetype key = keyOf(next.fields(i).id);
        m_keyAt[std::size_t(i)] = key;
        m_placeOf[std::size_t(key)] = i;
    }
}

void RowPositions::append(const SharedRows& rows)
{
    const qsizetype at = rows.size() - 1;
    const qsizetype key = keyOf(rows.fields(at).id);
    m_keyAt.push_back(key);
    m_placeOf[std::size_t(key)] = at;
}

qsizetype RowPositions::keyOf(const QString& id)
{
    const auto found = m_keys.constFind(id);
    if (found != m_keys.constEnd())
        return *found;
    const auto key = qsizetype(m_placeOf.size());
    m_keys.insert(id, key);
    m_placeOf.push_back(-1);
    return key;
}

qsizetype RowPositions::find(const QString& id) const
{
    const auto found = m_keys.constFind(id);
    if (found == m_keys.constEnd())
        return -1;
    return m_placeOf[std::size_t(*found)];
}

} // namespace qd
