#pragma once

// The small texts through which quantities, dimensions, counts, money,
// section codes and descriptions are printed by the grid, the preview, the
// PDF documents and the workbook. Pure functions; they never fail.

#include "core/enums.h"
#include "store/rows/computation_row.h"

#include <QString>

#include <optional>

namespace qd {

// The currency's number format without its label: "1.234,50" + U+00A0 for
// eur, "1.234" + U+00A0 for fcfa, "1,234.50" for usd.
QString formatCurrencyAmount(CurrencyType currency, double amount);

// The editable text of a price: '' for exactly 0, else formatCurrencyAmount
// trimmed (which drops the U+00A0).
QString formatPriceInput(CurrencyType currency, double amount);

// "[DEMOLIZIONE]", "[RISTRUTTURAZIONE]" or "[NUOVA COSTRUZIONE]", a blank,
// then the description.
QString categoryPrefixedLabel(const ComputationRow& row);

// "-" for absent or 0; else 2 decimals with a decimal comma and no grouping
// (1234.5 gives "1234,50"), rounded on the decimal value (1.005 gives
// "1,01"; -0.001 gives "0,00").
QString formatDimension(std::optional<double> value);

// '' for exactly 1; else 0 decimals for a whole number, 2 otherwise, with a
// decimal comma (3 gives "3", 2.5 gives "2,50").
QString formatMultiplier(double value);

// '' for a blank key; else the short code of the work category it names,
// that of elencoPrezzi ("EP") when it names none.
QString sectionCodeOf(const QString& sectionKey);

// Re-flows a description typed or pasted on several lines: wrapped lines are
// joined with a blank, an empty line keeps one paragraph break, and label
// lines ("Dimensions: 2 x 3") stay on lines of their own.
QString normalizeDescription(const QString& text);

} // namespace qd
