#pragma once

// What has to be written to take the table from one row list to another,
// when the table is known to hold the first one. Rows are compared by
// identity first (shared rows), then by content.

#include "store/rows/shared_rows.h"

#include <QStringList>

#include <vector>

namespace qd {

// From the live rows shown to a restored list (undo, redo).
struct RowsDelta {
    SharedRows target; // the whole list the project's live rows become
    QStringList removed; // live rows missing from target, soft-deleted
    struct Written {
        RowRef row; // with its number in target
        bool live = false; // live in the table before; else revived or inserted
    };
    std::vector<Written> written; // in target order
    // Live rows whose fields stay as they are: only their number changes.
    std::vector<RowSlot> renumbered;
};

RowsDelta rowsDelta(const SharedRows& shown, const SharedRows& target);

// From the rows stored to a new order of them, numbered 1..n.
struct OrderDelta {
    SharedRows target; // in the new order, numbered 1..n
    std::vector<RowSlot> renumbered; // only their order number changes
    std::vector<RowRef> rewritten; // written whole, with their numbers
};

// Numbers the rows 1..n; every row whose number changes goes to
// `renumbered`. For rows that come from the stored list.
OrderDelta renumberedOrder(std::vector<RowSlot> rows);
OrderDelta renumberedOrder(const std::vector<RowRef>& rows);
// Any list against the stored one: the list is stored numbered 1..n.
OrderDelta orderDelta(const SharedRows& stored, const SharedRows& target);

} // namespace qd
