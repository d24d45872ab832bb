/*
 * Derives changed copies of a row, its quantity and total, and the measure lines to print. Figures
 * are computed afresh on each call from the count, dimensions, formula, density and lines, so a
 * changed copy needs no recalculation step. The total and the finiteness check both go through
 * computeRowQuantity, which keeps them in agreement.
 */
#include "store/rows/computation_row.h"

#include <cmath>

namespace qd {

// The manual quantity is not among the changes and is carried over: in a row without lines, one
// above 0 still decides the quantity after new dimensions are taken.
ComputationRow ComputationRow::copyWith(const ComputationRowChanges& c) const
{
    ComputationRow r = *this;
    auto take = [](auto& field, const auto& change) {
        if (change)
            field = *change;
    };
    take(r.orderNumber, c.orderNumber);
    take(r.description, c.description);
    take(r.category, c.category);
    take(r.multiplier, c.multiplier);
    take(r.length, c.length);
    take(r.width, c.width);
    take(r.height, c.height);
    take(r.unitPrice, c.unitPrice);
    take(r.sectionName, c.sectionName);
    take(r.rowUnitType, c.rowUnitType);
    take(r.rowZoneId, c.rowZoneId);
    take(r.rowZoneName, c.rowZoneName);
    take(r.calcMode, c.calcMode);
    take(r.notes, c.notes);
    take(r.isAccounting, c.isAccounting);
    take(r.measurementDate, c.measurementDate);
    take(r.salId, c.salId);
    take(r.laborPercent, c.laborPercent);
    take(r.materialPercent, c.materialPercent);
    take(r.equipmentPercent, c.equipmentPercent);
    take(r.overheadPercent, c.overheadPercent);
    take(r.rentalType, c.rentalType);
    take(r.isSafety, c.isSafety);
    take(r.priceListItemId, c.priceListItemId);
    take(r.measureLines, c.measureLines);
    take(r.lineNote, c.lineNote);
    take(r.calcDensity, c.calcDensity);
    take(r.fromListing, c.fromListing);
    return r;
}

ComputationRow ComputationRow::withDimensions(QList<MeasureLine> lines, double newMultiplier,
                                              std::optional<double> newLength,
                                              std::optional<double> newWidth,
                                              std::optional<double> newHeight,
                                              std::optional<double> newManualQuantity) const
{
    ComputationRow r = *this;
    r.measureLines = std::move(lines);
    r.multiplier = newMultiplier;
    r.length = newLength;
    r.width = newWidth;
    r.height = newHeight;
    r.manualQuantity = newManualQuantity;
    return r;
}

QString ComputationRow::sectionSortKey() const
{
    return sectionName.trimmed().toLower();
}

double ComputationRow::ownQuantity() const
{
    return applyCalcMode(calcMode, multiplier, length, width, height, calcDensity);
}

QList<MeasureLine> ComputationRow::displayMeasureLines() const
{
    const bool plainVolume = lineNote.trimmed().isEmpty() && calcMode == CalcMode::volume;
    // An unnoted volume row without lines gives an empty list even when it has dimensions of its
    // own, such as 2 x 3 x 4.
    if (measureLines.isEmpty() && plainVolume)
        return {};

    QList<MeasureLine> shown;
    // A note or another formula is enough to show the own measurement, even a neutral one.
    if (!(ownMeasurementIsNeutral() && plainVolume)) {
        MeasureLine own;
        if (multiplier != 1)
            own.count = multiplier;
        own.length = length;
        own.width = width;
        own.height = height;
        own.label = lineNote;
        own.calcMode = calcMode;
        own.density = calcDensity;
        shown.append(own);
    }
    for (const MeasureLine& line : measureLines) {
        if (line.hasAnyValue())
            shown.append(line);
    }
    return shown;
}

double computeRowQuantity(const ComputationRow& row)
{
    if (row.measureLines.isEmpty()) {
        if (row.manualQuantity && *row.manualQuantity > 0)
            return *row.manualQuantity;
        return row.ownQuantity();
    }
    // A neutral own measurement counts as 0 instead of going through the formula: lines of 4 and 6
    // give 10. A multiplier of 2 without dimensions is not neutral, so its own quantity is added.
    double quantity = row.ownMeasurementIsNeutral() ? 0.0 : row.ownQuantity();
    for (const MeasureLine& line : row.measureLines)
        quantity += line.quantity(row.calcMode, row.calcDensity);
    return quantity;
}

RowFigures computeRowFigures(const ComputationRow& row)
{
    const double quantity = computeRowQuantity(row);
    return {quantity, quantity * row.unitPrice};
}

bool measuresFinite(const ComputationRow& row)
{
    // Checked separately because a manual quantity of 5 would hide an overflowing own measurement
    // from the check on the row's quantity below.
    if (!std::isfinite(row.ownQuantity()))
        return false;
    for (const MeasureLine& line : row.measureLines)
        if (!std::isfinite(line.quantity(row.calcMode, row.calcDensity)))
            return false;
    // Finite parts can still overflow when combined: two lines of 1e308 add up to infinity, as
    // does a quantity of 1e200 times a price of 1e200.
    const double quantity = computeRowQuantity(row);
    return std::isfinite(quantity) && std::isfinite(quantity * row.unitPrice);
}

} // namespace qd
