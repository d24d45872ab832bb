#pragma once

// What the billing and variant holders need of the open project's rows
// holder. The rows holder implements it.

#include "store/rows/computation_row.h"

#include <QList>

namespace qd {

class OpenProjectRows {
public:
    virtual ~OpenProjectRows() = default;
    // The rows as the holder shows them, in its list order.
    virtual QList<ComputationRow> rows() const = 0;
    // Reads the rows again from the store after a write that went around
    // the holder (the billing stamps). No undo step is involved.
    virtual void reload() = 0;
};

} // namespace qd
