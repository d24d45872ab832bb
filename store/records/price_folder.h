#pragma once

// A folder of the price list: places a work category in a catalogue.

#include "core/enums.h"
#include "store/sqlite/value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qd {

struct PriceFolder {
    QString id;
    QString catalogId;
    ItemCategory category = ItemCategory::elencoPrezzi;
    QDateTime createdAt;

    friend bool operator==(const PriceFolder&, const PriceFolder&) = default;
};

// Row form of PriceFolder for price_folders; all texts.
struct PriceFolderRecord {
    QString folderId;
    QString catalogId;
    QString itemCategory;
    QString createdAt;

    // The four columns of toMap, in order.
    static const QStringList& columns();

    // folder_id must hold a text; the others default to ''.
    static PriceFolderRecord fromMap(const sql::Row& row);
    // An empty or unreadable created_at gives the start of 1970 (time value
    // 0), in local time.
    PriceFolder toFolder() const;
    static PriceFolderRecord fromDomain(const PriceFolder& folder);
    sql::Row toMap() const;

    friend bool operator==(const PriceFolderRecord&, const PriceFolderRecord&) = default;
};

} // namespace qd
