/*
 * Works out what changes between two row lists, matching rows by id through a hash of the old
 * side, so moved rows are still recognised. One path compares a shown list with a target and keeps
 * the target's own numbers; the others number rows by their place. Each result carries the target
 * list along with the differences.
 */
#include "store/rows/rows_delta.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace qd {

RowsDelta rowsDelta(const SharedRows& shown, const SharedRows& target)
{
    RowsDelta delta;
    delta.target = target;
    // Most restores change one place of the list; the rows around it are
    // the same objects on both sides.
    const auto [head, tail] = commonEnds(shown, target);

    QHash<QString, RowSlot> before;
    // Head and tail rows are left out of the hash, so both loops below must skip the same ends.
    before.reserve(shown.size() - head - tail);
    for (qsizetype i = head; i < shown.size() - tail; ++i)
        before.insert(shown.fields(i).id, shown.at(i));

    QSet<QString> kept;
    kept.reserve(target.size() - head - tail);
    for (qsizetype i = head; i < target.size() - tail; ++i) {
        const RowSlot& slot = target.at(i);
        kept.insert(slot.row->id);
        const auto was = before.constFind(slot.row->id);
        // The tests run from largest change to smallest, so a row enters one list at most: one
        // with new fields and a new number is only written. The flag tells whether the id was
        // already shown.
        if (was == before.constEnd())
            delta.written.push_back({numberedRow(slot), false});
        else if (!sameFields(*was->row, *slot.row))
            delta.written.push_back({numberedRow(slot), true});
        else if (was->number != slot.number)
            delta.renumbered.push_back(slot);
    }
    for (qsizetype i = head; i < shown.size() - tail; ++i) {
        if (!kept.contains(shown.fields(i).id))
            delta.removed << shown.fields(i).id;
    }
    return delta;
}

OrderDelta renumberedOrder(std::vector<RowSlot> rows)
{
    OrderDelta delta;
    // Numbering comes before the target is built, so the target holds the rows as numbered.
    numberInOrder(rows, delta.renumbered);
    delta.target = SharedRows(rows);
    return delta;
}

OrderDelta renumberedOrder(const std::vector<RowRef>& rows)
{
    std::vector<RowSlot> given;
    given.reserve(rows.size());
    for (const RowRef& row : rows)
        given.push_back(slotOf(row));
    return renumberedOrder(std::move(given));
}

OrderDelta orderDelta(const SharedRows& stored, const SharedRows& target)
{
    QHash<QString, RowSlot> before;
    before.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i)
        before.insert(stored.fields(i).id, stored.at(i));

    OrderDelta delta;
    std::vector<RowSlot> numbered;
    numbered.reserve(std::size_t(target.size()));
    for (qsizetype i = 0; i < target.size(); ++i) {
        // The target's own numbers are ignored: stored A=1, B=2, C=3 against the order C, A, B
        // gives C=1, A=2, B=3, all renumbered if their fields are equal.
        const RowSlot slot{target.at(i).row, int(i + 1)};
        numbered.push_back(slot);
        const auto was = before.constFind(slot.row->id);
        if (was == before.constEnd() || !sameFields(*was->row, *slot.row))
            delta.rewritten.push_back(numberedRow(slot));
        else if (was->number != slot.number)
            delta.renumbered.push_back(slot);
    }
    delta.target = SharedRows(numbered);
    return delta;
}

} // namespace qd
