#pragma once

// The price list's catalogues and articles.

#include "core/enums.h"
#include "store/rows/measure_line.h"
#include "store/sqlite/value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qd {

// An article of the personal price list.
struct CatalogItem {
    QString id; // UUID v4 text; "seed_" + three digits for the preset articles
    QString name;
    QString description;
    double unitPrice = 0;
    UnitType unitType = UnitType::m2;
    ItemCategory category = ItemCategory::elencoPrezzi;
    QString catalogId;
    double laborPercent = 0;
    double materialPercent = 0;
    double equipmentPercent = 0;
    double overheadPercent = 0;
    RentalType rentalType = RentalType::none;
    bool isSafety = false;
    QList<MeasureLine> measureLines;
    QString itemNotes;

    // The fields that copyWith can replace; the id, the four percentages,
    // the rental type, the safety flag and the measure lines always stay.
    struct Changes {
        std::optional<QString> name{};
        std::optional<QString> description{};
        std::optional<double> unitPrice{};
        std::optional<UnitType> unitType{};
        std::optional<ItemCategory> category{};
        std::optional<QString> catalogId{};
        std::optional<QString> itemNotes{};
    };
    CatalogItem copyWith(const Changes& changes) const;

    friend bool operator==(const CatalogItem&, const CatalogItem&) = default;
};

// Row form of CatalogItem for price_list_items: the enumerations as stored
// texts (the unit by its value name), the measure lines as JSON text.
struct CatalogItemRecord {
    QString itemId;
    QString catalogId;
    QString itemName;
    QString description;
    double unitPrice = 0;
    QString unitType;
    QString itemCategory;
    double laborPercent = 0;
    double materialPercent = 0;
    double equipmentPercent = 0;
    double overheadPercent = 0;
    QString rentalType;
    bool isSafety = false;
    QString measureLines;
    QString itemNotes;

    // The 15 columns of toMap, in order.
    static const QStringList& columns();

    // item_id must hold a text; missing or NULL columns take the defaults
    // (unit "m2", category "other", rental "none"); a value of the wrong
    // kind, a real in is_safety included, fails with RecordFormatError.
    static CatalogItemRecord fromMap(const sql::Row& row);
    // "other" and unknown categories read as elencoPrezzi; unreadable
    // measure lines read as none.
    CatalogItem toItem() const;
    static CatalogItemRecord fromDomain(const CatalogItem& item);
    // is_safety as 1 or 0, measure_lines '' when there are none.
    sql::Row toMap() const;

    friend bool operator==(const CatalogItemRecord&, const CatalogItemRecord&) = default;
};

// A catalogue of the price list; only its id and name are used.
struct Catalog {
    QString id;
    QString name;

    friend bool operator==(const Catalog&, const Catalog&) = default;
};

// Row form of Catalog: reads every item_catalogs column, keeps two. Only
// the seeding writes catalogues, so there is no write direction.
struct CatalogRecord {
    QString catalogId;
    QString catalogName;
    QString catalogDescription;
    qint64 isPreloaded = 0;
    QString createdAt;
    QString updatedAt;

    // catalog_id must hold a text; is_preloaded an integer (0 when missing).
    static CatalogRecord fromMap(const sql::Row& row);
    Catalog toCatalog() const;

    friend bool operator==(const CatalogRecord&, const CatalogRecord&) = default;
};

} // namespace qd
