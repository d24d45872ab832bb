#pragma once

// Which of a project's rows make its estimate (and so its quote and its
// export), decided by the pricing subsystem and registered in the container
// as EstimateRows.

#include "store/rows/computation_row.h"

#include <QList>

namespace qd {

class EstimateRows {
public:
    virtual ~EstimateRows() = default;

    // How many of the rows are estimate rows.
    virtual int count(const QList<ComputationRow>& rows) const = 0;
};

} // namespace qd
