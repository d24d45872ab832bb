#include "store/rows/shared_rows.h"

#include <algorithm>
#include <cstdint>

namespace qd {

namespace {

// Renumbered copies made together, each beside the row it was made from. A
// reference to a copy finds its block through the block's deleter.
struct Renumbered {
    std::vector<ComputationRow> copies;
    std::vector<RowRef> bases; // at the copies' positions
};

struct RenumberedOwner {
    Renumbered* block = nullptr;
    void operator()(Renumbered* b) const { delete b; }
};

// Copies of the rows, each with its number, in one block; a copy of a copy
// remembers the first row.
std::vector<RowRef> renumberedCopies(const std::vector<std::pair<RowRef, int>>& wanted)
{
    if (wanted.empty())
        return {};
    auto* raw = new Renumbered;
    const std::shared_ptr<Renumbered> block(raw, RenumberedOwner{raw});
    raw->copies.reserve(wanted.size());
    raw->bases.reserve(wanted.size());
    for (const auto& [row, number] : wanted) {
        raw->bases.push_back(baseOf(row));
        raw->copies.push_back(*row);
        raw->copies.back().orderNumber = number;
    }
    std::vector<RowRef> refs;
    refs.reserve(wanted.size());
    for (const ComputationRow& copy : raw->copies)
        refs.emplace_back(block, &copy);
    return refs;
}

bool sameOwner(const std::shared_ptr<const void>& a, const std::shared_ptr<const void>& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

} // namespace

// A chunk holding renumbered copies, as the history keeps it.
struct SharedRows::LeanChunk {
    std::vector<const ComputationRow*> rows; // the rows the copies were made from
    std::vector<std::uint8_t> ownerOf;        // empty: all owned by owners[0]
    std::vector<std::shared_ptr<const void>> owners; // keep those rows alive
    int firstNumber = 0;                      // numbers firstNumber, +1, ...
    std::vector<int> numbers;                 // or these
    // The chunk this stands for, while something else holds it.
    mutable std::weak_ptr<Chunk> made;

    int numberAt(std::size_t k) const { return numbers.empty() ? firstNumber + int(k) : numbers[k]; }
    RowRef rowAt(std::size_t k) const
    {
        return RowRef(owners[ownerOf.empty() ? 0 : ownerOf[k]], rows[k]);
    }
};

bool isRenumberedCopy(const RowRef& row)
{
    return std::get_deleter<RenumberedOwner>(row) != nullptr;
}

RowRef baseOf(const RowRef& row)
{
    if (const auto* owner = std::get_deleter<RenumberedOwner>(row)) {
        const Renumbered& block = *owner->block;
        return block.bases[std::size_t(row.get() - block.copies.data())];
    }
    return row;
}

SharedRows::SharedRows(const QList<ComputationRow>& rows)
{
    // The copies live in one block that each reference keeps alive: a load
    // of 10 000 rows allocates once, not 10 000 times.
    const auto block = std::make_shared<const std::vector<ComputationRow>>(rows.cbegin(), rows.cend());
    m_chunks.reserve(std::size_t((rows.size() + kChunk - 1) / kChunk));
    for (const ComputationRow& row : *block)
        append(RowRef(block, &row));
    // Rows made here are no one's copies: a history keeps these chunks as
    // they are without looking at them.
    for (const auto& chunk : m_chunks)
        chunk->holdsNoCopies = true;
}

SharedRows::SharedRows(const std::vector<RowRef>& refs)
{
    m_chunks.reserve((refs.size() + std::size_t(kChunk) - 1) / std::size_t(kChunk));
    for (const RowRef& row : refs)
        append(row);
}

qsizetype SharedRows::indexOf(const QString& id, qsizetype hint) const
{
    if (hint >= 0 && hint < m_size && at(hint)->id == id)
        return hint;
    for (qsizetype i = 0; i < m_size; ++i) {
        if (at(i)->id == id)
            return i;
    }
    return -1;
}

SharedRows::SharedRows(const LeanRows& lean)
{
    m_size = lean.m_size;
    m_chunks.reserve(lean.m_pieces.size());
    // The copies to make, all in one block, and where they go.
    std::vector<std::pair<RowRef, int>> wanted;
    std::vector<std::pair<std::size_t, std::size_t>> places;
    std::vector<std::size_t> built;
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
        chunk->reserve(l.rows.size());
        for (std::size_t k = 0; k < l.rows.size(); ++k) {
            RowRef row = l.rowAt(k);
            const int number = l.numberAt(k);
            if (row->orderNumber != number) {
                places.emplace_back(m_chunks.size(), k);
                wanted.emplace_back(std::move(row), number);
                row = nullptr;
            }
            chunk->push_back(std::move(row));
        }
        built.push_back(m_chunks.size());
        m_chunks.push_back(std::move(chunk));
    }
    const std::vector<RowRef> copies = renumberedCopies(wanted);
    for (std::size_t i = 0; i < copies.size(); ++i)
        (*m_chunks[places[i].first])[places[i].second] = copies[i];
    // The chunks made here stand for the same lean pieces: kept again, they
    // cost nothing new.
    for (const std::size_t c : built) {
        const Chunk& chunk = *m_chunks[c];
        chunk.kept = true;
        chunk.lean = lean.m_pieces[c].lean;
        chunk.lean->made = m_chunks[c];
    }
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
    c->holdsNoCopies = false; // until looked at again
    return *c;
}

std::shared_ptr<const SharedRows::LeanChunk> SharedRows::leanOf(const std::shared_ptr<Chunk>& chunk)
{
    if (chunk->holdsNoCopies || chunk->lean)
        return chunk->lean;
    chunk->kept = true;
    if (std::none_of(chunk->cbegin(), chunk->cend(), isRenumberedCopy)) {
        chunk->holdsNoCopies = true;
        return nullptr;
    }
    std::vector<RowRef> bases;
    bases.reserve(chunk->size());
    for (const RowRef& row : *chunk)
        bases.push_back(baseOf(row));
    auto lean = std::make_shared<LeanChunk>();
    lean->rows.reserve(bases.size());
    std::vector<std::uint8_t> ownerOf;
    ownerOf.reserve(bases.size());
    for (const RowRef& base : bases) {
        lean->rows.push_back(base.get());
        const std::shared_ptr<const void> owner(base, base.get());
        std::size_t at = lean->owners.size();
        // Rows of one load or one block share their owner; look at the
        // latest one first.
        if (at > 0 && sameOwner(lean->owners[ownerOf.back()], owner)) {
            at = ownerOf.back();
        } else {
            for (std::size_t o = 0; o < lean->owners.size(); ++o) {
                if (sameOwner(lean->owners[o], owner)) {
                    at = o;
                    break;
                }
            }
        }
        if (at == lean->owners.size())
            lean->owners.push_back(owner);
        ownerOf.push_back(std::uint8_t(at));
    }
    if (lean->owners.size() > 1)
        lean->ownerOf = std::move(ownerOf);
    const int first = (*chunk)[0]->orderNumber;
    bool consecutive = true;
    for (std::size_t k = 0; k < chunk->size() && consecutive; ++k)
        consecutive = qint64((*chunk)[k]->orderNumber) == qint64(first) + qint64(k);
    if (consecutive) {
        lean->firstNumber = first;
    } else {
        lean->numbers.reserve(chunk->size());
        for (const RowRef& row : *chunk)
            lean->numbers.push_back(row->orderNumber);
    }
    lean->made = chunk;
    chunk->lean = lean;
    return lean;
}

LeanRows SharedRows::lean() const
{
    LeanRows lean;
    lean.m_size = m_size;
    lean.m_pieces.reserve(m_chunks.size());
    for (const auto& chunk : m_chunks) {
        if (auto l = leanOf(chunk))
            lean.m_pieces.push_back({nullptr, std::move(l)});
        else
            lean.m_pieces.push_back({chunk, nullptr});
    }
    return lean;
}

void SharedRows::set(qsizetype i, RowRef row)
{
    writable(std::size_t(i / kChunk))[std::size_t(i % kChunk)] = std::move(row);
}

void SharedRows::append(RowRef row)
{
    if (m_size % kChunk == 0) {
        m_chunks.push_back(std::make_shared<Chunk>());
        m_chunks.back()->reserve(std::size_t(kChunk));
    }
    writable(m_chunks.size() - 1).push_back(std::move(row));
    ++m_size;
}

std::vector<RowRef> SharedRows::refs() const
{
    std::vector<RowRef> all;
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
        for (const RowRef& row : *chunk)
            all.append(*row);
    }
    return all;
}

CommonEnds commonEnds(const SharedRows& a, const SharedRows& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype head = 0;
    while (head < common && a.at(head) == b.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < common - head && a.at(a.size() - 1 - tail) == b.at(b.size() - 1 - tail))
        ++tail;
    return {head, tail};
}

void patchRows(QList<ComputationRow>& rows, const SharedRows& from, const SharedRows& to)
{
    if (rows.size() != from.size()) {
        rows = to.rows();
        return;
    }
    const auto [head, tail] = commonEnds(from, to);
    const qsizetype fromMiddle = from.size() - head - tail;
    const qsizetype toMiddle = to.size() - head - tail;

    if (fromMiddle == toMiddle) {
        for (qsizetype i = head; i < head + toMiddle; ++i) {
            if (from.at(i) != to.at(i))
                rows[i] = to.row(i);
        }
        return;
    }
    // Rows added or removed in one place (an add, a delete, an undo of
    // either): the rest moves as memory, without copying a row.
    rows.remove(head, fromMiddle);
    if (toMiddle > 0) {
        rows.insert(head, toMiddle, ComputationRow{});
        for (qsizetype i = head; i < head + toMiddle; ++i)
            rows[i] = to.row(i);
    }
}

RowRef withOrderNumber(const RowRef& row, int orderNumber)
{
    if (row->orderNumber == orderNumber)
        return row;
    RowRef base = baseOf(row);
    if (base->orderNumber == orderNumber)
        return base;
    return renumberedCopies({{row, orderNumber}}).front();
}

void numberInOrder(std::vector<RowRef>& rows, std::vector<RowRef>& changed)
{
    std::vector<std::pair<const ComputationRow*, std::size_t>> renumbered;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->orderNumber != int(i + 1))
            renumbered.emplace_back(rows[i].get(), i);
    }
    if (renumbered.empty())
        return;
    // `changed` lists them in the new order, as the positions come.
    std::vector<std::size_t> places;
    places.reserve(renumbered.size());
    for (const auto& entry : renumbered)
        places.push_back(entry.second);
    // A new order of most rows also copies again the rows that an earlier
    // order copied and that keep their place: a block of copies lives as
    // long as any of its rows, and a few rows would keep a whole project's
    // worth of them.
    if (renumbered.size() * 2 >= rows.size()) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->orderNumber == int(i + 1) && baseOf(rows[i]) != rows[i])
                renumbered.emplace_back(rows[i].get(), i);
        }
    }
    // Copied in the order the rows lie in memory, which is close to the
    // order their texts were made in: a new order would otherwise visit the
    // texts of a large project at random. All copies share one block, kept
    // alive by any of its rows. A row that had this number before it was
    // copied comes back as itself.
    std::sort(renumbered.begin(), renumbered.end());
    std::vector<std::pair<RowRef, int>> wanted;
    std::vector<std::size_t> copied;
    wanted.reserve(renumbered.size());
    copied.reserve(renumbered.size());
    for (const auto& [row, at] : renumbered) {
        RowRef base = baseOf(rows[at]);
        if (base->orderNumber == int(at + 1)) {
            rows[at] = std::move(base);
        } else {
            wanted.emplace_back(rows[at], int(at + 1));
            copied.push_back(at);
        }
    }
    const std::vector<RowRef> copies = renumberedCopies(wanted);
    for (std::size_t k = 0; k < copies.size(); ++k)
        rows[copied[k]] = copies[k];
    changed.reserve(changed.size() + places.size());
    for (const std::size_t at : places)
        changed.push_back(rows[at]);
}

} // namespace qd
