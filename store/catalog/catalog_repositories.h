#pragma once

// The SQL of the personal price list: catalogues, articles and folders.

#include "store/records/catalog.h"
#include "store/records/price_folder.h"

#include <QList>
#include <QString>

namespace qd {

class AppDatabase;

// Catalogues and reading or adding articles. Every failure is a
// StorageException with the caught error as cause.
class CatalogRepository {
public:
    explicit CatalogRepository(AppDatabase& database) : m_database(database) {}

    // Preloaded first, then by name. "Failed to load catalogs".
    QList<Catalog> listCatalogs();
    // The catalogue's articles by category, then description. "Failed to
    // load catalog items".
    QList<CatalogItem> listItems(const QString& catalogId);
    // Plain insert: an existing item_id fails. "Failed to insert catalog item".
    void insertItem(const CatalogItem& item);

private:
    AppDatabase& m_database;
};

// Changing and deleting articles.
class PriceListItemsRepository {
public:
    explicit PriceListItemsRepository(AppDatabase& database) : m_database(database) {}

    // Rewrites every column of the article's row. "Failed to update price
    // list item".
    void update(const CatalogItem& item);
    // "Failed to delete price list item".
    void remove(const QString& itemId);

private:
    AppDatabase& m_database;
};

// Folders of a catalogue. Failures are StorageExceptions whose message ends
// with the error's text and that carry no cause.
class PriceFoldersRepository {
public:
    explicit PriceFoldersRepository(AppDatabase& database) : m_database(database) {}

    // Oldest first. "Failed to load price folders: ..."
    QList<PriceFolder> listByCatalog(const QString& catalogId);
    // Nothing happens when a folder with that id exists. "Failed to create
    // price folder: ..."
    void insert(const PriceFolder& folder);
    // "Failed to delete price folder: ..."
    void remove(const QString& folderId);

private:
    AppDatabase& m_database;
};

class DeletePriceListItem {
public:
    explicit DeletePriceListItem(PriceListItemsRepository& repository) : m_repository(repository) {}
    void call(const QString& itemId) { m_repository.remove(itemId); }

private:
    PriceListItemsRepository& m_repository;
};

class UpdatePriceListItem {
public:
    explicit UpdatePriceListItem(PriceListItemsRepository& repository) : m_repository(repository) {}
    void call(const CatalogItem& item) { m_repository.update(item); }

private:
    PriceListItemsRepository& m_repository;
};

} // namespace qd
