#pragma once

// The figures of the contract changes: the variants against their baseline,
// the price revisions with their compensation, and the economic summary.
// Plain functions of the holders' states, computed in double in the order
// written and never rounded; only the texts round.

#include "core/enums.h"
#include "store/billing/billing_records.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace qd {

class Translations;

// Green for savings and falls, red for overruns and rises: the fixed
// colours on the light theme, their lighter shades on the dark one.
QColor savingColor();
QColor overrunColor();

// ---- variants ------------------------------------------------------------------------

struct VariantComparison {
    double baselineAmount = 0;
    double approvedAmount = 0;
    double economies = 0; // lines approved below their baseline, as a positive amount
    double overruns = 0;  // lines approved above their baseline
    double balance = 0;   // approved - baseline

    // p = balance / baseline x 100 when the baseline amount is above 0, else
    // 0, as a decimal value.
    double balancePercent(CurrencyType currency) const;
    // |p| at most 10, judged on the decimal amounts (a balance of 19,99 on
    // 199,90 is within, 19,991 is not); a p that is not a number is outside.
    bool isWithinLimit(CurrencyType currency) const;
    // Both amounts exactly 0: the comparison has nothing to show.
    bool isEmpty() const { return baselineAmount == 0 && approvedAmount == 0; }

    friend bool operator==(const VariantComparison&, const VariantComparison&) = default;
};

VariantComparison compareVariants(const QList<VariantItem>& items);

// Signs and colours below follow the value as shown: a difference of
// -0.0000000000000004 reads "+0,00" and is neither a saving nor an overrun.
// "+" and the money text for a balance of 0 or more, else the money text
// with its own "-".
QString variantBalanceText(double balance, CurrencyType currency);
// The economies after "-" and the overruns after "+", each only when it
// shows as more than zero: a zero reads "0,00", never "-0,00" or "+0,00".
QString variantEconomiesText(double economies, CurrencyType currency);
QString variantOverrunsText(double overruns, CurrencyType currency);
// The balance box is red for a balance above 0, else green.
bool isBalanceOver(double balance, CurrencyType currency);
// p with one decimal and "%": "3.8%", "-10.0%".
QString variantBalancePercentText(const VariantComparison& comparison, CurrencyType currency);
// A line's difference d = approved - baseline: "+" before d when d is 0 or
// more ("+0,00", "-2,00"), and the same rule for its amount in money.
QString variantDifferenceText(double difference);
QString variantDifferenceAmountText(double amount, CurrencyType currency);
// Green below 0, red above, the secondary text colour at 0.
QColor variantDifferenceColor(double difference);

// The approved quantity's field text: the shortest text of its decimal
// value with at least one decimal ("12.0", "2.75"; 1.1 + 2.2 gives "3.3").
QString approvedQuantityPrefill(double quantity);

// What the new-price dialog's fields give; none for an empty description.
struct NewPriceInput {
    QString description;
    double quantity = 0;
    double unitPrice = 0;
    QString justification;
    QString priceReference;

    friend bool operator==(const NewPriceInput&, const NewPriceInput&) = default;
};
std::optional<NewPriceInput> readNewPrice(const QString& description, const QString& quantity,
                                          const QString& unitPrice, const QString& justification,
                                          const QString& priceReference, CurrencyType currency);

// ---- price revisions -----------------------------------------------------------------

// (actual - contract) / contract x 100 when the contract price is above 0,
// else 0, as a decimal value.
double variationPercent(const PriceRevisionItem& item);
// |variation| strictly above the alea in decimal, never the variation as
// shown: 8,70 to 9,135 is exactly 5 % and within an alea of 5; 1 000 to
// 1 050,40 is +5,04 % (shown +5.0%) and over it.
bool isOverThreshold(const PriceRevisionItem& item);
// quantity x (|actual - contract| - alea x contract / 100), positive for a
// rise and negative for a fall; 0 within the alea, and 0 when it would show
// as zero in the currency (under half a cent; exactly half a cent is a cent).
double compensation(const PriceRevisionItem& item, CurrencyType currency);
double totalCompensation(const QList<PriceRevisionItem>& items, CurrencyType currency);

// "+" for 0 or more, then one decimal and "%": "+12.0%", "-0.0%" for a fall
// of 0.04 %.
QString variationText(double variation);
// The alea in its shortest text with at least one decimal and "%": "5.0%".
QString aleaText(double alea);

// What the add-revision dialog's fields give; none for an empty
// description. Unreadable prices and quantity read 0, the alea 5.
std::optional<PriceRevisionItem> readRevision(const QString& description, const QString& contractPrice,
                                              const QString& actualPrice, const QString& quantity,
                                              const QString& alea, CurrencyType currency);

// ---- economic summary ----------------------------------------------------------------

struct EconomicSummaryFigures {
    double discountAmount = 0;     // works x discount / 100
    double afterDiscount = 0;      // works x (1 - discount / 100)
    double totalWorks = 0;         // A: after discount + safety costs + variant balance
    double technicalFees = 0;      // A x fees / 100
    double contingency = 0;        // A x contingency / 100
    double vat = 0;                // (A + fees + contingency) x VAT / 100
    double totalDisposition = 0;   // B: the sum of the three amounts as shown
    double grandTotal = 0;         // A + B as shown: the sum of the two printed amounts
    double executedPercent = 0;    // executed / A x 100 when A > 0, else 0
    double remainingToPay = 0;     // executed - paid, with its sign
};
EconomicSummaryFigures economicSummaryFigures(const EconomicSummary& summary, CurrencyType currency);

// The settings with the open project's amounts put in.
EconomicSummary economicSummaryOf(const EconomicSummary& settings, double worksTotal, double variantBalance,
                                  double executedAmount, double paidAmount);

// A percent in the summary's labels and fields: "10.0", "2.5".
QString summaryPercentText(double percent);

// The settings dialog's five fields as texts. Safety costs and discount are
// empty at 0 and below; safety costs are written so that the money parser
// of the currency reads them back unchanged.
struct EconomicSummaryFields {
    QString safetyCosts;
    QString discount;
    QString technicalFees;
    QString vat;
    QString contingency;
};
EconomicSummaryFields economicSummaryPrefill(const EconomicSummary& settings, CurrencyType currency);
// The settings the fields give: safety costs read as money, the percents as
// numbers; an unreadable field takes its default (0, 0, 10, 10, 5).
EconomicSummary readEconomicSummaryFields(const EconomicSummaryFields& fields, CurrencyType currency);

} // namespace qd
