/*
 * Reads and writes the rows of catalogues, articles and folders, turning each row into a domain
 * object through its record class and back again for writes. Each method hands its SQL as a lambda
 * to storing or storingFolders, which decide how a failure looks to the caller. The repositories
 * hold no data of their own, so every list comes fresh from the database.
 */
#include "store/catalog/catalog_repositories.h"

#include "core/errors.h"
#include "store/app_database.h"

namespace qd {

namespace {

// Runs one operation; any failure becomes the operation's StorageException
// with the caught error as cause.
template <typename Fn>
auto storing(const char* message, Fn fn) -> decltype(fn())
{
    try {
        // Returning a void call is legal when the return type is void, so one helper serves both
        // the lists and the writes. The try also covers the row conversion, so a row that throws
        // there fails the whole list.
        return fn();
    } catch (const std::exception& e) {
        throw StorageException(QString::fromLatin1(message), errorText(e));
    }
}

// The folders' failures carry the error in the message itself.
template <typename Fn>
auto storingFolders(const char* message, Fn fn) -> decltype(fn())
{
    try {
        return fn();
    } catch (const std::exception& e) {
        // The text is appended directly, so each message passed in has to end with its own colon
        // and space.
        throw StorageException(QString::fromLatin1(message) + errorText(e));
    }
}

} // namespace

QList<Catalog> CatalogRepository::listCatalogs()
{
    return storing("Failed to load catalogs", [&] {
        QList<Catalog> catalogs;
        // DESC puts a stored 1 before a 0, and names order the catalogues within each group.
        for (const sql::Row& row : m_database.database().query(QStringLiteral(
                 "SELECT * FROM item_catalogs ORDER BY is_preloaded DESC, catalog_name ASC")))
            catalogs << CatalogRecord::fromMap(row).toCatalog();
        return catalogs;
    });
}

QList<CatalogItem> CatalogRepository::listItems(const QString& catalogId)
{
    return storing("Failed to load catalog items", [&] {
        QList<CatalogItem> items;
        // An id without articles gives an empty list, not an error.
        for (const sql::Row& row : m_database.database().query(
                 QStringLiteral("SELECT * FROM price_list_items WHERE catalog_id = ? "
                                "ORDER BY item_category ASC, description ASC"),
                 {catalogId}))
            items << CatalogItemRecord::fromMap(row).toItem();
        return items;
    });
}

void CatalogRepository::insertItem(const CatalogItem& item)
{
    storing("Failed to insert catalog item", [&] {
        m_database.database().insert(QStringLiteral("price_list_items"),
                                     CatalogItemRecord::fromDomain(item).toMap());
    });
}

void PriceListItemsRepository::update(const CatalogItem& item)
{
    // The id selects the row, so an article's id can't be changed this way.
    storing("Failed to update price list item", [&] {
        m_database.database().update(QStringLiteral("price_list_items"),
                                     CatalogItemRecord::fromDomain(item).toMap(),
                                     QStringLiteral("item_id = ?"), {item.id});
    });
}

void PriceListItemsRepository::remove(const QString& itemId)
{
    storing("Failed to delete price list item", [&] {
        m_database.database().exec(QStringLiteral("DELETE FROM price_list_items WHERE item_id = ?"),
                                   {itemId});
    });
}

QList<PriceFolder> PriceFoldersRepository::listByCatalog(const QString& catalogId)
{
    return storingFolders("Failed to load price folders: ", [&] {
        QList<PriceFolder> folders;
        // Folders with equal created_at values have no guaranteed order among themselves.
        for (const sql::Row& row : m_database.database().query(
                 QStringLiteral("SELECT * FROM price_folders WHERE catalog_id = ? ORDER BY created_at"),
                 {catalogId}))
            folders << PriceFolderRecord::fromMap(row).toFolder();
        return folders;
    });
}

void PriceFoldersRepository::insert(const PriceFolder& folder)
{
    // Nothing is returned, so a caller can't tell an ignored duplicate from a new row.
    storingFolders("Failed to create price folder: ", [&] {
        m_database.database().insert(QStringLiteral("price_folders"),
                                     PriceFolderRecord::fromDomain(folder).toMap(),
                                     sql::Conflict::Ignore);
    });
}

void PriceFoldersRepository::remove(const QString& folderId)
{
    storingFolders("Failed to delete price folder: ", [&] {
        m_database.database().exec(QStringLiteral("DELETE FROM price_folders WHERE folder_id = ?"),
                                   {folderId});
    });
}

} // namespace qd
