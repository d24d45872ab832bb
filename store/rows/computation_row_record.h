#pragma once

// The row form of ComputationRow for the table computation_rows: one member
// per written column, in column order. Reading goes map -> record -> row,
// writing row -> record -> map. The map never holds is_deleted or
// deleted_at; the rows repository owns those two.

#include "store/rows/computation_row.h"
#include "store/sqlite/value.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qd {

struct ComputationRowRecord {
    QString rowId;
    QString projectId;
    int orderNumber = 0;
    QString description;
    QString category = QStringLiteral("custom_note"); // the table's default, read as renovation
    std::optional<QString> customNote;
    double multiplier = 1;
    std::optional<double> length;
    std::optional<double> width;
    std::optional<double> height;
    double quantity = 0; // written for SQL sums, never read back
    double unitPrice = 0;
    double total = 0;    // written for SQL sums, never read back
    bool categoryLocked = false;
    QString sectionName;
    std::optional<double> manualQuantity;
    QString rowUnitType = QStringLiteral("m2");
    QString rowZoneId;
    QString rowZoneName;
    QString calcMode = QStringLiteral("volume");
    QString notes;
    bool isAccounting = false;
    std::optional<QString> measurementDate; // ISO-8601 text of local time
    std::optional<qint64> salId;
    bool isExtra = false;
    double laborPercent = 0;
    double materialPercent = 0;
    double equipmentPercent = 0;
    double overheadPercent = 0;
    QString rentalType = QStringLiteral("none");
    bool isSafety = false;
    std::optional<QString> priceListItemId;
    QString measureLines; // JSON text, '' for none
    QString lineNote;
    std::optional<double> calcDensity;
    bool fromListing = false;

    // The 36 columns of the map, in order.
    static const QStringList& columnNames();

    // Missing or NULL columns take their defaults. Throws RecordFormatError
    // (a StorageException) when row_id or project_id holds no text, or a
    // column holds a value of another kind (text where a number belongs, a
    // real in a flag or in sal_id). A flag is true only for the integer 1.
    static ComputationRowRecord fromMap(const sql::Row& map);
    // Computes quantity and total from the row.
    static ComputationRowRecord fromRow(const ComputationRow& row);

    // Enumerations through their read rules, the date parsed leniently (a
    // text that is not ISO-8601 gives none), the lines decoded all or
    // nothing; quantity and total dropped.
    ComputationRow toRow() const;
    // The 36 columns; flags as 1 or 0, absent values as NULL.
    sql::Row toMap() const;
    // The same values as a list in the order of columnNames(), ready to bind.
    QList<sql::Value> toValues() const;

    friend bool operator==(const ComputationRowRecord&, const ComputationRowRecord&) = default;
};

} // namespace qd
