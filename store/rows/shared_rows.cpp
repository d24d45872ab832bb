#include "store/rows/shared_rows.h"

#include <algorithm>

namespace qd {

SharedRows::SharedRows(const QList<ComputationRow>& rows)
{
    // The copies live in one block that each reference keeps alive: a load
    // of 10 000 rows allocates once, not 10 000 times.
    const auto block = std::make_shared<const std::vector<ComputationRow>>(rows.cbegin(), rows.cend());
    m_chunks.reserve(std::size_t((rows.size() + kChunk - 1) / kChunk));
    for (const ComputationRow& row : *block)
        append(RowRef(block, &row));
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

SharedRows::Chunk& SharedRows::writable(std::size_t chunk)
{
    std::shared_ptr<Chunk>& c = m_chunks[chunk];
    if (c.use_count() > 1)
        c = std::make_shared<Chunk>(*c);
    return *c;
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
    ComputationRow renumbered = *row;
    renumbered.orderNumber = orderNumber;
    return makeRowRef(std::move(renumbered));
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
    // Copied in the order the rows lie in memory, which is close to the
    // order their texts were made in: a new order would otherwise visit the
    // texts of a large project at random. All copies share one block, kept
    // alive by any of its rows.
    std::sort(renumbered.begin(), renumbered.end());
    auto block = std::make_shared<std::vector<ComputationRow>>();
    block->reserve(renumbered.size());
    for (const auto& [row, at] : renumbered) {
        block->push_back(*row);
        block->back().orderNumber = int(at + 1);
    }
    for (std::size_t k = 0; k < renumbered.size(); ++k)
        rows[renumbered[k].second] = RowRef(block, &(*block)[k]);
    changed.reserve(changed.size() + places.size());
    for (const std::size_t at : places)
        changed.push_back(rows[at]);
}

} // namespace qd
