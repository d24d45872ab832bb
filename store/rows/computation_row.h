#pragma once

// One line of a project's bill of quantities, as an immutable value. Its
// quantity and total are never held: computeRowQuantity() is the one place a
// row's quantity comes from, and the total is that times unitPrice.

#include "core/enums.h"
#include "store/rows/measure_line.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace qd {

// The fields ComputationRow::copyWith can replace, each only when given. An
// absent member keeps the row's value, so an optional field cannot be cleared
// this way (that is withDimensions' job).
struct ComputationRowChanges {
    std::optional<int> orderNumber{};
    std::optional<QString> description{};
    std::optional<CategoryType> category{};
    std::optional<double> multiplier{};
    std::optional<double> length{};
    std::optional<double> width{};
    std::optional<double> height{};
    std::optional<double> unitPrice{};
    std::optional<QString> sectionName{};
    std::optional<UnitType> rowUnitType{};
    std::optional<QString> rowZoneId{};
    std::optional<QString> rowZoneName{};
    std::optional<CalcMode> calcMode{};
    std::optional<QString> notes{};
    std::optional<bool> isAccounting{};
    std::optional<QDateTime> measurementDate{};
    std::optional<qint64> salId{};
    std::optional<double> laborPercent{};
    std::optional<double> materialPercent{};
    std::optional<double> equipmentPercent{};
    std::optional<double> overheadPercent{};
    std::optional<RentalType> rentalType{};
    std::optional<bool> isSafety{};
    std::optional<QString> priceListItemId{};
    std::optional<QList<MeasureLine>> measureLines{};
    std::optional<QString> lineNote{};
    std::optional<double> calcDensity{};
    std::optional<bool> fromListing{};
};

struct ComputationRow {
    // Members that need no more than 4 bytes come last, so that a row (a
    // project holds several copies of each) carries no padding.
    QString id;
    QString projectId;
    QString description;
    std::optional<QString> customNote;
    double multiplier = 1;     // the count n of the row's own measurement
    std::optional<double> length; // L, or the radius R of the circle forms
    std::optional<double> width;  // l
    std::optional<double> height; // H
    double unitPrice = 0;
    QString sectionName;       // an ItemCategory key, free text, or '' for none
    std::optional<double> manualQuantity;
    QString rowZoneId;
    QString rowZoneName;
    QString notes;
    std::optional<QDateTime> measurementDate;
    std::optional<qint64> salId; // the billing statement that billed the row
    double laborPercent = 0;
    double materialPercent = 0;
    double equipmentPercent = 0;
    double overheadPercent = 0;
    std::optional<QString> priceListItemId;
    QList<MeasureLine> measureLines;
    QString lineNote;          // label of the row's own measurement
    std::optional<double> calcDensity;

    int orderNumber = 0;       // 1..n among the project's live rows
    CategoryType category = CategoryType::newConstruction;
    UnitType rowUnitType = UnitType::m2;
    CalcMode calcMode = CalcMode::volume;
    RentalType rentalType = RentalType::none;
    bool categoryLocked = false;
    bool isAccounting = false; // an executed row of the measurement book
    bool isExtra = false;
    bool isSafety = false;
    bool fromListing = false;

    ComputationRow copyWith(const ComputationRowChanges& changes) const;

    // A copy whose six measurement fields take exactly these values, absent
    // ones included; the only copy that can clear a dimension, the manual
    // quantity or the lines.
    ComputationRow withDimensions(QList<MeasureLine> lines, double multiplier,
                                  std::optional<double> length, std::optional<double> width,
                                  std::optional<double> height,
                                  std::optional<double> manualQuantity) const;

    // sectionName trimmed and lower-cased.
    QString sectionSortKey() const;

    // No own dimension at all.
    bool hasNoOwnDimensions() const { return !length && !width && !height; }
    // The own measurement adds nothing to the lines: no own dimension and a
    // multiplier of exactly 1 (the formula plays no part).
    bool ownMeasurementIsNeutral() const { return hasNoOwnDimensions() && multiplier == 1; }

    // The row's own count and dimensions through its formula and density.
    double ownQuantity() const;

    // What documents print as the row's measure lines: the own measurement
    // as a first line (unless it is neutral, unnoted and under volume), then
    // the stored lines that hold a value or a label.
    QList<MeasureLine> displayMeasureLines() const;

    friend bool operator==(const ComputationRow&, const ComputationRow&) = default;
};

// The effective quantity of a row. Without lines: the manual quantity when
// it is above 0, else the own measurement. With lines the manual quantity is
// ignored: the lines' quantities are added, in order, to 0 when the own
// measurement is neutral and to the own quantity otherwise.
double computeRowQuantity(const ComputationRow& row);

// A row's quantity (computeRowQuantity) and line total (that x unitPrice,
// not rounded): what its stored quantity and total columns hold, whoever
// writes them (the row form, a project file's open, the check at start).
struct RowFigures {
    double quantity = 0;
    double total = 0;
};
RowFigures computeRowFigures(const ComputationRow& row);

// Every figure the row's measurement gives is finite: its own measurement,
// each measure line, its quantity and its total (quantity x unit price).
// Values that are each finite can still overflow together (1e300 x 1e300 x
// 1e300, or a count of 1e308 over a zero length): such a row is refused
// where it comes in, so no total ever adds up an infinity or a NaN.
bool measuresFinite(const ComputationRow& row);

} // namespace qd

// Its members hold no pointers into themselves: lists of rows move them
// with memmove instead of one by one.
Q_DECLARE_TYPEINFO(qd::ComputationRow, Q_RELOCATABLE_TYPE);
