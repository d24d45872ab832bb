#pragma once

// Row lists whose rows are shared by reference. A row, once made, never
// changes: an edit makes a new row and puts it in the place of the old one.
// Two lists that hold the same row object hold equal rows, so lists are
// compared by identity first, and a copy of a list (an undo snapshot) costs
// a few pointers, not the project: the references themselves live in
// fixed-size chunks that copies share until one of them changes a chunk.
//
// A list keeps each row's order number beside its reference: a new order
// renumbers most rows of a project, and a copy of each row only to change
// its number would cost a project's worth of memory per sort.

#include "store/rows/computation_row.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qd {

using RowRef = std::shared_ptr<const ComputationRow>;

class LeanRows;
class RowPool;
class SharedRows;

// How many rows two lists share, as the same objects with the same
// numbers, at their start and (after that) at their end.
struct CommonEnds {
    qsizetype head = 0;
    qsizetype tail = 0;
};

inline RowRef makeRowRef(ComputationRow row)
{
    return std::make_shared<const ComputationRow>(std::move(row));
}

// A row as a list holds it: its fields, and its order number in the list
// (the row object's own orderNumber is not read).
struct RowSlot {
    RowRef row;
    int number = 0;

    friend bool operator==(const RowSlot& a, const RowSlot& b)
    {
        return a.row == b.row && a.number == b.number;
    }
};

// The row with its own number.
inline RowSlot slotOf(RowRef row)
{
    const int number = row->orderNumber;
    return {std::move(row), number};
}

// Whether the two rows are equal in every field but the order number.
bool sameFields(const ComputationRow& a, const ComputationRow& b);

// A reference whose orderNumber is the slot's: the slot's own row when it
// has that number, a new copy otherwise.
RowRef numberedRow(const RowSlot& slot);

class SharedRows {
public:
    SharedRows() = default;
    // New references to copies of the rows, with their numbers.
    explicit SharedRows(const QList<ComputationRow>& rows);
    explicit SharedRows(const std::vector<RowSlot>& list);
    // The rows with their own numbers.
    explicit SharedRows(const std::vector<RowRef>& refs);
    // The list a lean form stands for; rows that are still held elsewhere
    // come back as the same objects.
    explicit SharedRows(const LeanRows& lean);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const RowSlot& at(qsizetype i) const
    {
        return (*m_chunks[std::size_t(i / kChunk)])[std::size_t(i % kChunk)];
    }
    // The fields of the row at i; its number is number(i), whatever the
    // row object's orderNumber says.
    const ComputationRow& fields(qsizetype i) const { return *at(i).row; }
    int number(qsizetype i) const { return at(i).number; }
    // A copy of the row at i, with its number.
    ComputationRow row(qsizetype i) const;
    // Position of the row with this id, or -1; `hint` is looked at first.
    qsizetype indexOf(const QString& id, qsizetype hint = -1) const;

    void set(qsizetype i, RowSlot slot);
    void append(RowSlot slot);
    // The rows after i move up one place, keeping their numbers.
    void remove(qsizetype i);

    std::vector<RowSlot> allSlots() const;
    // Copies of the rows, in order, with their numbers.
    QList<ComputationRow> rows() const;

    // Whether some executed row has no billing stamp. Worked out once per
    // chunk.
    bool holdsUnbilledExecutedRows() const;

    // The form the history keeps (see LeanRows); rows it keeps by index go
    // into the pool.
    LeanRows lean(RowPool& pool) const;

    static constexpr qsizetype kChunk = 256;

private:
    friend class LeanRows;
    friend CommonEnds commonEnds(const SharedRows& a, const SharedRows& b);
    struct LeanChunk;
    struct Chunk : std::vector<RowSlot> {
        // Once the history has looked at a chunk it never changes in place:
        // what it worked out about it stays true.
        mutable bool kept = false;
        mutable bool ownNumbers = false; // known to hold only rows with their own numbers
        mutable signed char unbilled = -1; // holdsUnbilledExecutedRows, once known
        mutable std::shared_ptr<const LeanChunk> lean; // its lean form, once worked out
    };
    // Unshares the chunk before a change.
    Chunk& writable(std::size_t chunk);
    // The chunk's lean form; none when it holds only rows with their own
    // numbers (then it is kept as it is).
    static std::shared_ptr<const LeanChunk> leanOf(const std::shared_ptr<Chunk>& chunk, RowPool& pool);

    std::vector<std::shared_ptr<Chunk>> m_chunks;
    qsizetype m_size = 0;
};

// The rows a history's lean lists stand for, each at a fixed index: a list
// of a project in a new order is kept as indexes into it (two bytes a row
// for a project of 50 000 rows) and the numbers, not as references.
class RowPool {
public:
    qsizetype size() const { return m_rows ? qsizetype(m_rows->size()) : 0; }

private:
    friend class SharedRows;
    std::uint32_t indexOf(const RowRef& row);
    // Shared with the lean chunks made from it, which outlive the pool.
    std::shared_ptr<std::vector<RowRef>> m_rows;
    QHash<const ComputationRow*, std::uint32_t> m_index;
};

// A row list as the undo history keeps it. Chunks that hold renumbered rows
// (a new order renumbers most rows of a project) are kept as indexes of
// their rows in a pool, with their numbers; the other chunks are kept as
// they are, shared with the lists that hold them.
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

CommonEnds commonEnds(const SharedRows& a, const SharedRows& b);

// Empties the list. When nobody else holds it, its rows let go of their
// texts and lines in order, faster than the list's own destructor for a
// big project.
void releaseRows(QList<ComputationRow>& rows);

// Makes `rows` (a copy of what `from` held, in the same order) hold what
// `to` holds, touching only the places where the two differ.
void patchRows(QList<ComputationRow>& rows, const SharedRows& from, const SharedRows& to);
// The same with the lists' common ends already worked out. When the rows
// between the ends were moved in place as a new order of the same rows,
// answers where each came from (see moveToPositions); nothing otherwise.
std::vector<qsizetype> patchRows(QList<ComputationRow>& rows, const SharedRows& from, const SharedRows& to,
                                 const CommonEnds& ends);

// Where each row of to[head, head + count) is in from[head, head + count),
// relative to head, when the one is a new order of the same row objects;
// none otherwise.
std::optional<std::vector<qsizetype>> newOrderOf(const SharedRows& from, const SharedRows& to,
                                                 qsizetype head, qsizetype count);

// Puts the row found at offset + positions[i] into place offset + i.
void moveToPositions(QList<ComputationRow>& rows, const std::vector<qsizetype>& positions,
                     qsizetype offset = 0);

// Where each row of a list is, by id. An id maps to a fixed key and a key
// to a place, so a new order of the same rows rewrites integers only, and
// nothing is hashed. Answers may be stale for rows no longer shown: the
// caller checks the row found.
class RowPositions {
public:
    // Every row of the list, from scratch.
    void reset(const SharedRows& rows);
    // Positions already worked out by id for a list of `size` rows.
    void adopt(QHash<QString, qsizetype> byId, qsizetype size);
    // Place offset + i now holds the row that was at offset + positions[i].
    void permute(const std::vector<qsizetype>& positions, qsizetype offset = 0);
    // `next` differs from `before` (the list placed so far) only between
    // the ends.
    void place(const SharedRows& before, const SharedRows& next, const CommonEnds& ends);
    // `rows` is the list placed so far with one row appended: the same as
    // place() with the list before, without a second list.
    void append(const SharedRows& rows);
    // The place of the row with this id, or -1.
    qsizetype find(const QString& id) const;

private:
    qsizetype keyOf(const QString& id);

    QHash<QString, qsizetype> m_keys;
    std::vector<qsizetype> m_keyAt;    // by place; -1 when none
    std::vector<qsizetype> m_placeOf;  // by key; -1 when not shown
};

// Numbers the rows 1..n in list order, in place; each slot whose number
// changes is also appended to `changed`.
void numberInOrder(std::vector<RowSlot>& rows, std::vector<RowSlot>& changed);

} // namespace qd
