#pragma once

// Row lists whose rows are shared by reference. A row, once made, never
// changes: an edit makes a new row and puts it in the place of the old one.
// Two lists that hold the same row object hold equal rows, so lists are
// compared by identity first, and a copy of a list (an undo snapshot) costs
// a few pointers, not the project: the references themselves live in
// fixed-size chunks that copies share until one of them changes a chunk.

#include "store/rows/computation_row.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace qd {

using RowRef = std::shared_ptr<const ComputationRow>;

class LeanRows;

inline RowRef makeRowRef(ComputationRow row)
{
    return std::make_shared<const ComputationRow>(std::move(row));
}

class SharedRows {
public:
    SharedRows() = default;
    // New references to copies of the rows.
    explicit SharedRows(const QList<ComputationRow>& rows);
    explicit SharedRows(const std::vector<RowRef>& refs);
    // The list a lean form stands for; rows that are still held elsewhere
    // come back as the same objects.
    explicit SharedRows(const LeanRows& lean);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const RowRef& at(qsizetype i) const { return (*m_chunks[std::size_t(i / kChunk)])[std::size_t(i % kChunk)]; }
    const ComputationRow& row(qsizetype i) const { return *at(i); }
    // Position of the row with this id, or -1; `hint` is looked at first.
    qsizetype indexOf(const QString& id, qsizetype hint = -1) const;

    void set(qsizetype i, RowRef row);
    void append(RowRef row);

    std::vector<RowRef> refs() const;
    // Copies of the rows, in order.
    QList<ComputationRow> rows() const;

    // The form the history keeps (see LeanRows).
    LeanRows lean() const;

private:
    friend class LeanRows;
    static constexpr qsizetype kChunk = 128;
    struct LeanChunk;
    struct Chunk : std::vector<RowRef> {
        // Once the history has looked at a chunk it never changes in place:
        // what it worked out about it stays true.
        mutable bool kept = false;
        mutable bool holdsNoCopies = false; // known to hold no renumbered copy
        mutable std::shared_ptr<const LeanChunk> lean; // its lean form, once worked out
    };
    // Unshares the chunk before a change.
    Chunk& writable(std::size_t chunk);
    // The chunk's lean form; none when it holds no renumbered copies.
    static std::shared_ptr<const LeanChunk> leanOf(const std::shared_ptr<Chunk>& chunk);

    std::vector<std::shared_ptr<Chunk>> m_chunks;
    qsizetype m_size = 0;
};

// A row list as the undo history keeps it. A new order renumbers most rows
// of a project, each into a copy that differs from its row in the number
// only; a list kept whole would keep those copies (a project's size for
// every sort). Here the chunks holding such copies are kept as the rows
// they were copied from, by address, beside their numbers; the other
// chunks are kept as they are, shared with the lists that hold them.
// Only SharedRows(const LeanRows&) reads it.
class LeanRows {
public:
    qsizetype size() const { return m_size; }

private:
    friend class SharedRows;
    struct Piece {
        std::shared_ptr<SharedRows::Chunk> same; // or:
        std::shared_ptr<const SharedRows::LeanChunk> lean;
    };
    std::vector<Piece> m_pieces;
    qsizetype m_size = 0;
};

// How many rows two lists share, as the same objects, at their start and
// (after that) at their end.
struct CommonEnds {
    qsizetype head = 0;
    qsizetype tail = 0;
};
CommonEnds commonEnds(const SharedRows& a, const SharedRows& b);

// Makes `rows` (a copy of what `from` held, in the same order) hold what
// `to` holds, touching only the places where the two differ by identity.
void patchRows(QList<ComputationRow>& rows, const SharedRows& from, const SharedRows& to);

// A row with another order number, when it differs; the same row otherwise.
RowRef withOrderNumber(const RowRef& row, int orderNumber);

// Whether the row is a renumbered copy (of withOrderNumber, numberInOrder
// or a lean list brought back).
bool isRenumberedCopy(const RowRef& row);
// The row a renumbered copy (of withOrderNumber, numberInOrder or a lean
// list brought back) was made from; any other row is its own.
RowRef baseOf(const RowRef& row);

// Numbers the rows 1..n in list order, in place: each row whose number
// changes is replaced by a copy with its new number (or by the row it was
// copied from, when that one has the number), also appended to `changed`.
// A new order renumbers most rows of a project at once, so the copies are
// made in blocks of rows, one allocation each; a block lives as long as any
// of its rows.
void numberInOrder(std::vector<RowRef>& rows, std::vector<RowRef>& changed);

} // namespace qd
