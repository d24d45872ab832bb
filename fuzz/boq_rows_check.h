/*
 * Holds the rows of delimited files and workbooks to the same rules, passing their optional
 * measures through checkDimension; the first broken rule aborts the run.
 */
#pragma once

// What any bill-of-quantities import must give, whatever the file held.

#include "documents/boq_file_reader.h"
#include "fuzz/fuzz_support.h"

namespace qd::fuzz {

inline void checkDimension(const std::optional<double>& value, const char* what)
{
    if (!value)
        return;
    // Must be asked as well as the sign: infinity is above 0 and would pass the next check.
    checkFinite(*value, what);
    check(*value > 0, "a dimension or quantity is set only above 0");
}

inline void checkImportRows(const QList<BoqImportRow>& rows)
{
    for (const BoqImportRow& row : rows) {
        check(!row.description.isEmpty(), "an imported row has a description");
        // Also rules out blanks alone: "  " is not empty but differs from its trimmed text.
        check(row.description == row.description.trimmed(), "the description is trimmed");
        check(row.notes == row.notes.trimmed() && row.section == row.section.trimmed(),
              "notes and section are trimmed");
        check(row.category == CategoryType::newConstruction, "an imported row is new construction");
        // No sign is asked for here: 0 or a negative price passes.
        checkFinite(row.unitPrice, "an imported unit price");
        checkDimension(row.quantity, "an imported quantity");
        checkDimension(row.length, "an imported length");
        checkDimension(row.width, "an imported width");
        checkDimension(row.height, "an imported height");
    }
}

} // namespace qd::fuzz
