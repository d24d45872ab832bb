/*
 * Turns the variant lines, price revisions and summary settings into figures, and those figures
 * into the texts and colours that go on screen. Amounts pass through unrounded. Rounding enters
 * where a sign, a colour or a zero is decided, so that each of these agrees with the printed
 * digits, and in the summary's two totals, which add amounts as printed. The functions keep no
 * state, so the order of calls is free. Dialog fields come in through the read functions, where
 * unreadable numbers fall back to a default and an empty description gives no item.
 */
#include "followup/contract_values.h"

#include "core/format.h"
#include "core/json_writer.h"
#include "core/ui/colors.h"
#include "followup/followup_values.h"
#include "pricing/price_list_logic.h"

#include <cmath>

namespace qd {

namespace {

constexpr double kVariantLimitPercent = 10;
constexpr double kDefaultAlea = 5;

// The value only decides the sign and the text carries the digits. Callers pass the value already
// rounded as shown, so -0.004 in euros arrives as 0 and reads "+0,00". A negative text brings its
// own "-".
QString signedPlus(double value, const QString& text)
{
    return value >= 0 ? QLatin1Char('+') + text : text;
}

// The sign before an amount that shows as more than zero; a zero goes bare.
QString withFixedSign(QChar sign, double amount, CurrencyType currency)
{
    // The amount has to be a magnitude: formatMoney writes a "-" of its own, which would follow
    // the sign put here.
    const QString text = formatMoney(amount, currency);
    return shownMoney(amount, currency) != 0 ? sign + text : text;
}

} // namespace

// The theme is read on each call, so a widget that stored the colour has to ask again after a
// theme change.
QColor savingColor()
{
    return QColor::fromRgba(ui::isDarkTheme() ? ui::kGreenSwatch.main : ui::kSuccessGreen);
}

QColor overrunColor()
{
    return QColor::fromRgba(ui::isDarkTheme() ? ui::kRedSwatch.main : ui::kErrorRed);
}

// ---- variants ------------------------------------------------------------------------

double VariantComparison::balancePercent(CurrencyType) const
{
    return baselineAmount > 0 ? decimalValue(balance / baselineAmount * 100) : 0;
}

bool VariantComparison::isWithinLimit(CurrencyType) const
{
    // Without a baseline there is nothing to take 10 % of: a project made only of added lines is
    // within the limit whatever its balance, just as its percentage is 0.
    if (!(baselineAmount > 0))
        return true;
    // |balance| x 100 <= 10 x baseline, both read as decimals, so that a
    // balance of exactly 10 % is within. Written so that a NaN fails.
    return decimalValue(std::abs(balance) * 100) <= decimalValue(kVariantLimitPercent * baselineAmount);
}

VariantComparison compareVariants(const QList<VariantItem>& items)
{
    // Economies and overruns are gathered line by line and never cancel out. At a price of 5, a
    // line going from 10 to 8 and one going from 4 to 7 give economies 10 and overruns 15, with a
    // baseline of 70, an approved amount of 75 and a balance of 5.
    DecimalSum baseline, approved, economies, overruns;
    for (const VariantItem& item : items) {
        baseline += item.baselineQuantity * item.unitPrice;
        approved += item.approvedQuantity * item.unitPrice;
        // The difference in decimal: 3.3 approved against 1.1 + 2.2 is none.
        const double difference = decimalDifference(item.approvedQuantity, item.baselineQuantity);
        if (difference < 0)
            economies += std::abs(difference * item.unitPrice);
        else if (difference > 0)
            overruns += difference * item.unitPrice;
    }
    VariantComparison c;
    c.baselineAmount = baseline.value();
    c.approvedAmount = approved.value();
    c.economies = economies.value();
    c.overruns = overruns.value();
    c.balance = decimalDifference(c.approvedAmount, c.baselineAmount);
    return c;
}

QString variantBalanceText(double balance, CurrencyType currency)
{
    return signedPlus(shownMoney(balance, currency), formatMoney(balance, currency));
}

QString variantEconomiesText(double economies, CurrencyType currency)
{
    return withFixedSign(QLatin1Char('-'), economies, currency);
}

QString variantOverrunsText(double overruns, CurrencyType currency)
{
    return withFixedSign(QLatin1Char('+'), overruns, currency);
}

bool isBalanceOver(double balance, CurrencyType currency)
{
    // The same rounding as in variantBalanceText, so a balance that prints as zero does not turn
    // the box red.
    return shownMoney(balance, currency) > 0;
}

QString variantBalancePercentText(const VariantComparison& comparison, CurrencyType currency)
{
    return fixedPercentText(comparison.balancePercent(currency), 1);
}

QString variantDifferenceText(double difference)
{
    return signedPlus(shownQuantity(difference), formatAmount(difference));
}

QString variantDifferenceAmountText(double amount, CurrencyType currency)
{
    return signedPlus(shownMoney(amount, currency), formatMoney(amount, currency));
}

QColor variantDifferenceColor(double difference)
{
    const double shown = shownQuantity(difference);
    if (shown < 0)
        return savingColor();
    if (shown > 0)
        return overrunColor();
    return ui::secondaryTextColor();
}

QString approvedQuantityPrefill(double quantity)
{
    return shortestDecimalText(quantity);
}

std::optional<NewPriceInput> readNewPrice(const QString& description, const QString& quantity,
                                          const QString& unitPrice, const QString& justification,
                                          const QString& priceReference, CurrencyType currency)
{
    const QString name = description.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // The values go in by position, and quantity and unit price are both doubles: swapping them
    // would still compile. Only the price is read by the currency's rules.
    return NewPriceInput{name, parseNumber(quantity).value_or(0), parseAmount(unitPrice, currency).value_or(0),
                         justification.trimmed(), priceReference.trimmed()};
}

// ---- price revisions -----------------------------------------------------------------

double variationPercent(const PriceRevisionItem& item)
{
    // Also keeps the division below away from zero, and a price that is not a number ends here
    // too.
    if (!(item.contractPrice > 0))
        return 0;
    return decimalValue(decimalDifference(item.actualPrice, item.contractPrice) / item.contractPrice * 100);
}

bool isOverThreshold(const PriceRevisionItem& item)
{
    // The real variation, never its one-decimal text: +5,04 % is over an
    // alea of 5 although it shows 5.0 %.
    return std::abs(variationPercent(item)) > decimalValue(item.aleaPercent);
}

double compensation(const PriceRevisionItem& item, CurrencyType currency)
{
    if (!isOverThreshold(item))
        return 0;
    const double change = std::abs(decimalDifference(item.actualPrice, item.contractPrice));
    // What lies beyond the alea, per unit. For a contract price of 100, an actual price of 112, an
    // alea of 5 and a quantity of 10, the change is 12, the excess 7 and the result 70; a fall to
    // 88 gives -70.
    const double excess = decimalDifference(change, decimalValue(item.aleaPercent * item.contractPrice / 100));
    // The threshold was judged on percentages and the excess on prices, so the last digits can
    // disagree. This keeps a zero or negative excess from being paid with the wrong sign.
    if (!(excess > 0))
        return 0;
    const double sign = item.actualPrice > item.contractPrice ? 1 : -1;
    const double amount = decimalValue(item.quantity * excess) * sign;
    return shownMoney(amount, currency) == 0 ? 0 : amount;
}

double totalCompensation(const QList<PriceRevisionItem>& items, CurrencyType currency)
{
    DecimalSum total;
    // Adds the unrounded compensations, so two rows of 10,004 that each print 10,00 total 20,008
    // and print 20,01.
    for (const PriceRevisionItem& item : items)
        total += compensation(item, currency);
    return total.value();
}

QString variationText(double variation)
{
    // The digits of the magnitude, so that a small fall keeps its "-".
    const QString digits = fixedPercentText(std::abs(variation), 1);
    // Unlike signedPlus callers, this takes the sign from the real variation: a fall that rounds
    // to zero is still marked as a fall.
    return (variation >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + digits;
}

QString aleaText(double alea)
{
    return jsonRealText(alea) + QLatin1Char('%');
}

std::optional<PriceRevisionItem> readRevision(const QString& description, const QString& contractPrice,
                                              const QString& actualPrice, const QString& quantity,
                                              const QString& alea, CurrencyType currency)
{
    const QString name = description.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // A readable alea of 0 is kept, and then any change of price counts as over the threshold;
    // only an unreadable one becomes 5.
    return PriceRevisionItem{name, parseAmount(contractPrice, currency).value_or(0),
                             parseAmount(actualPrice, currency).value_or(0), parseNumber(quantity).value_or(0),
                             parseNumber(alea).value_or(kDefaultAlea)};
}

// ---- economic summary ----------------------------------------------------------------

EconomicSummaryFigures economicSummaryFigures(const EconomicSummary& s, CurrencyType currency)
{
    EconomicSummaryFigures f;
    // The discount touches the works alone; safety costs and variants join after it. Works of 1000
    // at 10 % off, safety costs of 50 and a variant balance of -50 give A = 900.
    f.discountAmount = s.worksTotal * s.discountPercent / 100;
    f.afterDiscount = s.worksTotal * (1 - s.discountPercent / 100);
    f.totalWorks = f.afterDiscount + s.safetyCosts + s.variantBalance;
    const double a = f.totalWorks;
    f.technicalFees = a * s.technicalFeesPercent / 100;
    f.contingency = a * s.contingencyPercent / 100;
    // VAT is charged on fees and contingency too, so both must be set first. With A = 900, fees of
    // 10 %, contingency of 5 % and VAT of 10 %, they are 90 and 45, VAT is 103.50, B is 238.50 and
    // the grand total 1138.50.
    f.vat = (a + f.technicalFees + f.contingency) * s.vatPercent / 100;
    // Each total is what the amounts printed above it add up to, so that a
    // reader who adds them finds the same cent.
    f.totalDisposition = shownMoney(f.technicalFees, currency) + shownMoney(f.contingency, currency)
        + shownMoney(f.vat, currency);
    f.grandTotal = shownMoney(a, currency) + f.totalDisposition;
    f.executedPercent = a > 0 ? s.executedAmount / a * 100 : 0;
    f.remainingToPay = decimalDifference(s.executedAmount, s.paidAmount);
    return f;
}

EconomicSummary economicSummaryOf(const EconomicSummary& settings, double worksTotal, double variantBalance,
                                  double executedAmount, double paidAmount)
{
    // Whatever amounts the settings carry are overwritten; only their safety costs and percentages
    // matter.
    EconomicSummary s = settings;
    s.worksTotal = worksTotal;
    s.variantBalance = variantBalance;
    s.executedAmount = executedAmount;
    s.paidAmount = paidAmount;
    return s;
}

QString summaryPercentText(double percent)
{
    return jsonRealText(percent);
}

EconomicSummaryFields economicSummaryPrefill(const EconomicSummary& s, CurrencyType currency)
{
    EconomicSummaryFields f;
    // Read back with the money parser, which takes "2.125" as 2125 in euros.
    f.safetyCosts = roundTripPrefill(s.safetyCosts, [currency](const QString& text) {
        return parseAmount(text, currency);
    });
    f.discount = s.discountPercent > 0 ? summaryPercentText(s.discountPercent) : QString();
    f.technicalFees = summaryPercentText(s.technicalFeesPercent);
    f.vat = summaryPercentText(s.vatPercent);
    f.contingency = summaryPercentText(s.contingencyPercent);
    return f;
}

EconomicSummary readEconomicSummaryFields(const EconomicSummaryFields& f, CurrencyType currency)
{
    // A default-constructed record supplies the three fallback percentages, so they are kept in
    // one place. A readable 0 stays 0. The project's amounts are not set here; economicSummaryOf
    // puts them in.
    const EconomicSummary defaults;
    EconomicSummary s;
    s.safetyCosts = parseAmount(f.safetyCosts, currency).value_or(0);
    s.discountPercent = parseNumber(f.discount).value_or(0);
    s.technicalFeesPercent = parseNumber(f.technicalFees).value_or(defaults.technicalFeesPercent);
    s.vatPercent = parseNumber(f.vat).value_or(defaults.vatPercent);
    s.contingencyPercent = parseNumber(f.contingency).value_or(defaults.contingencyPercent);
    return s;
}

} // namespace qd
