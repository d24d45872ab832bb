#pragma once

// The figures of the contract follow-up, as pure functions of the open
// project's rows: the estimate and executed rows, their totals, the
// measurement book's lines and the rows no billing statement has billed yet.
// Everything is computed in double in the order written and never rounded;
// the texts round when they print.

#include "core/enums.h"
#include "store/rows/computation_row.h"

#include <QColor>
#include <QList>
#include <QString>

namespace qd {

// The figures as the screen prints them, for the sign or the colour of a
// text that prints them: a figure shown as 0,00 is neither a saving nor an
// overrun. Limits are never judged on these but on decimal values
// (core/format.h), so a percent of +5,04 shown as 5.0 is still above 5.
// A quantity as formatAmount prints it (2 decimals).
double shownQuantity(double quantity);
// An amount as formatMoney prints it in the currency (2 decimals, 0 for fcfa).
double shownMoney(double amount, CurrencyType currency);
// An executed percent above 100 in decimal: 1.1 + 2.2 executed against 3.3
// is 100, not above.
bool isAboveHundred(double percent);

// The sum of quantity x unit price over the rows; 0 for none.
double sumLineTotals(const QList<ComputationRow>& rows);
// executed / budget x 100 clamped to 0..999 when the budget is above 0,
// else 0.
double executedPercent(double budgetTotal, double executedTotal);

// One description of the measurement book.
struct MeasurementBookLine {
    QString description;
    double budgetQuantity = 0;
    double executedQuantity = 0;
    double unitPrice = 0;
    double percent = 0;
    bool isNewPrice = false;

    // More executed than budgeted, against a budget above 0, in decimal
    // quantities.
    bool isOverBudget() const;

    friend bool operator==(const MeasurementBookLine&, const MeasurementBookLine&) = default;
};

// One line per exact description (letter case and blanks count), sorted by
// description in character order. Quantities add up per group; the unit
// price is the last estimate row's; the percent is executed / budget x 100,
// 999 with executed work and no budget, else 0 (never clamped).
QList<MeasurementBookLine> measurementBookLines(const QList<ComputationRow>& rows);

// The lines whose description contains the search text, letter case
// ignored; all of them for an empty search.
QList<MeasurementBookLine> matchingLines(const QList<MeasurementBookLine>& lines, const QString& search);

enum class LineStatus { onTrack, nearlyDone, overBudget };
// Over budget; else nearly done when the percent is above 80 in decimal;
// else on track.
LineStatus lineStatus(const MeasurementBookLine& line);
// Red, orange and green.
QColor lineStatusColor(LineStatus status);

// Fixed English, for assistive technology: "Walls, 120% complete, over
// budget".
QString lineAccessibleLabel(const MeasurementBookLine& line);

// A value with exactly `decimals` decimals, "." as mark, ties away from
// zero, then "%": "42.5%", "120%".
QString fixedPercentText(double value, int decimals);

// The executed rows without a billing statement, in list order.
QList<ComputationRow> collectUnbilledExecutedRows(const QList<ComputationRow>& rows);

// A percent typed in the billing dialog: parseNumber, 0 for no value,
// clamped to 0..100.
double readBillingPercent(const QString& text);
// The net payable of an amount: A = amount x (1 - discount / 100), then
// A - withholding x A / 100.
double netPayablePreview(double amount, double discountPercent, double withholdingPercent);
// A statement's percent as its shortest text with at least one decimal and
// "%": "5.0%", "0.5%", "12.75%".
QString statementPercentText(double percent);

} // namespace qd
