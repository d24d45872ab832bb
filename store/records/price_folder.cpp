/*
 * Reads and writes the folders that place a work category in a catalogue. The record holds plain
 * texts, and parsing waits until toFolder, which replaces a bad time instead of failing.
 */
#include "store/records/price_folder.h"

#include "store/records/record_format.h"
#include "store/records/stored_time.h"

namespace qd {

const QStringList& PriceFolderRecord::columns()
{
    static const QStringList columns{QStringLiteral("folder_id"), QStringLiteral("catalog_id"),
                                     QStringLiteral("item_category"), QStringLiteral("created_at")};
    return columns;
}

PriceFolderRecord PriceFolderRecord::fromMap(const sql::Row& row)
{
    const ColumnReader r(row, QStringLiteral("price_folders"));
    PriceFolderRecord rec;
    rec.folderId = r.requiredText(QStringLiteral("folder_id"));
    rec.catalogId = r.text(QStringLiteral("catalog_id"));
    rec.itemCategory = r.text(QStringLiteral("item_category"));
    rec.createdAt = r.text(QStringLiteral("created_at"));
    return rec;
}

PriceFolder PriceFolderRecord::toFolder() const
{
    PriceFolder folder;
    folder.id = folderId;
    folder.catalogId = catalogId;
    folder.category = parseItemCategory(itemCategory);
    // A fixed fallback, unlike the current time, makes repeated reads of the same row compare
    // equal. Saving such a folder stores the 1970 time in place of the unreadable text.
    folder.createdAt = parseStoredTime(createdAt).value_or(
        QDateTime::fromMSecsSinceEpoch(0).toLocalTime());
    return folder;
}

PriceFolderRecord PriceFolderRecord::fromDomain(const PriceFolder& folder)
{
    // Filled by position in member order; all four are QString, so a swapped pair would still
    // compile.
    return {folder.id, folder.catalogId, storedKey(folder.category), storedTimeText(folder.createdAt)};
}

sql::Row PriceFolderRecord::toMap() const
{
    return {{QStringLiteral("folder_id"), folderId},
            {QStringLiteral("catalog_id"), catalogId},
            {QStringLiteral("item_category"), itemCategory},
            {QStringLiteral("created_at"), createdAt}};
}

} // namespace qd
