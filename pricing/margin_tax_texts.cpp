/*
 * Turns the rows subtotal, the two percents and the currencies into the texts of a totals bar, and
 * reads its dialog's input back into percents. marginTaxFigures fixes the effective display
 * currency and converts the subtotal first; the text functions then take every amount from those
 * figures, so the breakdown and the grand total agree. Nothing is kept between calls.
 */
#include "pricing/margin_tax_texts.h"

#include "core/format.h"
#include "core/json_writer.h"
#include "core/translations.h"
#include "pricing/money_texts.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace qd {

namespace {

QString withoutPlus(QString text)
{
    // formatSignedPercent gives "+18" for a tax of 18 and this makes it "18"; a minus in front
    // stays.
    if (text.startsWith(QLatin1Char('+')))
        text.remove(0, 1);
    return text;
}

double readClamped(const QString& text, double low, double high)
{
    // Text without a value counts as 0 before the clamp, and a parsed 150 with the limits -100 and
    // 100 gives 100.
    return std::clamp(parseNumber(text).value_or(0.0), low, high);
}

} // namespace

MarginTaxFigures marginTaxFigures(double rowsSubtotal, CurrencyType projectCurrency,
                                  std::optional<CurrencyType> displayCurrency, double marginPercent,
                                  double tax2Percent)
{
    MarginTaxFigures f;
    f.projectCurrency = projectCurrency;
    f.displayCurrency = displayCurrency.value_or(projectCurrency);
    // Only the subtotal needs converting: the percents are ratios, and the amounts taken from them
    // follow the converted base.
    f.totals = {convertForDisplay(rowsSubtotal, projectCurrency, f.displayCurrency), marginPercent,
                tax2Percent};
    return f;
}

std::optional<CurrencyType> displayCurrencyFor(CurrencyType picked, CurrencyType projectCurrency)
{
    // Picking the project's currency clears the choice instead of storing it, so marginTaxFigures
    // falls back to whatever currency the project has then.
    if (picked == projectCurrency)
        return std::nullopt;
    return picked;
}

QString pricingAdjustmentsText(const MarginTaxFigures& f, const Translations& t)
{
    const CurrencyType cur = f.displayCurrency;
    QStringList items;
    items << t.tr(QStringLiteral("subtotalBeforeMargin")) + QLatin1Char(' ')
                 + formatMoney(f.totals.base, cur);
    // A percent of exactly 0 leaves its item out, so with both at 0 the line is the subtotal
    // alone, without a separator.
    if (f.totals.marginPercent != 0)
        items << t.tr(QStringLiteral("marginShort")) + QLatin1Char(' ')
                     + formatSignedPercent(f.totals.marginPercent) + QStringLiteral(" % ")
                     + signedMoneyText(cur, f.totals.marginAmount());
    if (f.totals.tax2Percent != 0)
        items << t.tr(QStringLiteral("tax2")) + QLatin1Char(' ')
                     + withoutPlus(formatSignedPercent(f.totals.tax2Percent)) + QStringLiteral(" % ")
                     + signedMoneyText(cur, f.totals.tax2Amount());
    return items.join(QStringLiteral("   \u00B7   "));
}

QString marginTaxButtonText(double marginPercent, double tax2Percent, const Translations& t)
{
    if (marginPercent == 0 && tax2Percent == 0)
        return t.tr(QStringLiteral("marginTax"));
    QStringList items;
    if (marginPercent != 0)
        items << t.tr(QStringLiteral("marginShort")) + QLatin1Char(' ')
                     + formatSignedPercent(marginPercent) + QStringLiteral(" %");
    if (tax2Percent != 0)
        items << t.tr(QStringLiteral("tax2")) + QLatin1Char(' ')
                     + withoutPlus(formatSignedPercent(tax2Percent)) + QStringLiteral(" %");
    return items.join(QStringLiteral(" \u00B7 "));
}

QString grandTotalText(const MarginTaxFigures& f)
{
    const QString money = formatMoney(f.totals.grandTotal(), f.displayCurrency);
    return f.isConverted() ? QStringLiteral("\u2248 ") + money : money;
}

QString grandTotalAccessibleName(const MarginTaxFigures& f, const Translations& t)
{
    return t.tr(QStringLiteral("grandTotal")) + QStringLiteral(": ")
           + formatMoney(f.totals.grandTotal(), f.displayCurrency);
}

QString marginPrefillText(double marginPercent)
{
    // NaN passes the test against 0, so isfinite is what keeps it out of the field.
    return marginPercent != 0 && std::isfinite(marginPercent) ? jsonRealText(marginPercent) : QString();
}

QString tax2PrefillText(double tax2Percent)
{
    // NaN already fails the comparison here; isfinite is needed for infinity.
    return tax2Percent > 0 && std::isfinite(tax2Percent) ? jsonRealText(tax2Percent) : QString();
}

double readMarginInput(const QString& text)
{
    return readClamped(text, -100, 100);
}

double readTax2Input(const QString& text)
{
    return readClamped(text, 0, 100);
}

} // namespace qd
