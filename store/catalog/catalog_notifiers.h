#pragma once

// The state holders of the personal price list: the catalogues with the
// selected one's articles, the articles with their write operations, and the
// folders of the selected catalogue.

#include "core/state_holder.h"
#include "store/catalog/retry.h"
#include "store/records/catalog.h"
#include "store/records/price_folder.h"

#include <QList>
#include <QString>
#include <optional>

namespace qd {

class CatalogRepository;
class Clock;
class DeletePriceListItem;
class LinkedRowsUpdater;
class PriceFoldersRepository;
class UpdatePriceListItem;

// The preset catalogue as the lists show it, also when the table lacks it.
Catalog standardCatalog();

// Waits after the first, second and third failed catalogue load.
inline const QList<int> kCatalogRetryDelaysMs{200, 400, 600};

struct CatalogStateChanges {
    std::optional<QList<Catalog>> catalogs{};
    std::optional<QString> selectedCatalogId{};
    std::optional<QList<CatalogItem>> items{};
    std::optional<bool> isLoading{};
    std::optional<QString> error{};
};

struct CatalogState {
    QList<Catalog> catalogs;
    QString selectedCatalogId = QStringLiteral("default_catalog");
    QList<CatalogItem> items;
    bool isLoading = false;
    std::optional<QString> error;

    // Replaces the first four fields when given; the error is always the
    // given one, so a copy made without one clears it.
    CatalogState copyWith(const CatalogStateChanges& changes) const;

    friend bool operator==(const CatalogState&, const CatalogState&) = default;
};

struct CatalogItemsState {
    QList<CatalogItem> items;
    bool isLoading = true;
    std::optional<QString> error;

    // Keeps the items, replaces the loading flag when given, and always
    // replaces the error.
    CatalogItemsState copyWith(std::optional<bool> isLoading = std::nullopt,
                               std::optional<QString> error = std::nullopt) const;

    friend bool operator==(const CatalogItemsState&, const CatalogItemsState&) = default;
};

// The catalogues, the selected catalogue and its articles. Loads the
// catalogues (with retries) as soon as the event loop runs after creation.
// Failures are kept as text in `error`; nothing is thrown.
class CatalogNotifier : public StateHolder<CatalogState> {
public:
    // wait defaults to a timer; tests pass one that does not really wait.
    explicit CatalogNotifier(CatalogRepository& repository, RetryWait wait = {},
                             QObject* parent = nullptr);

    // At most three loads, waiting 200, 400 and 600 ms after each one that
    // left the catalogue list empty.
    void loadCatalogsWithRetry();
    // The catalogues, the standard entry put first when missing, then the
    // selected catalogue's articles. On failure the list is the standard
    // entry alone, with the error.
    void loadCatalogs();
    // The catalogue's articles into `items`; a failure keeps the articles.
    void loadItems(const QString& catalogId);
    void selectCatalog(const QString& catalogId);

    // The selected id alone: it announces only a change of selection, which
    // is all the articles and folders holders follow.
    const DistinctValueHolder<QString>& selectedCatalogId() const { return m_selectedId; }

private:
    void publish(const CatalogStateChanges& changes);

    CatalogRepository& m_repository;
    RetryWait m_wait;
    DistinctValueHolder<QString> m_selectedId;
};

// The selected catalogue's articles, with the article writes. Every new
// selection resets the state and loads that catalogue's articles. The write
// operations never throw: a failure is published as `error`.
class CatalogItemsNotifier : public StateHolder<CatalogItemsState> {
public:
    CatalogItemsNotifier(CatalogNotifier& catalogs, CatalogRepository& repository,
                         UpdatePriceListItem& updateItem, DeletePriceListItem& deleteItem,
                         LinkedRowsUpdater& linkedRows, QObject* parent = nullptr);

    void reload();
    // A new article goes into the selected catalogue, whatever catalogue it
    // names; an existing one is updated.
    void saveArticle(const CatalogItem& item, bool isNew);
    // Writes the article, reloads, then rewrites the open project's rows
    // linked to it.
    void updateArticle(const CatalogItem& item);
    // Linked rows are left as they are.
    void deleteArticle(const QString& itemId);

private:
    void build();
    void publishLoaded(const QString& catalogId, bool keepOnFailure);
    void publishError(const std::exception& error);
    void reloadCatalogsLater();

    CatalogNotifier& m_catalogs;
    CatalogRepository& m_repository;
    UpdatePriceListItem& m_updateItem;
    DeletePriceListItem& m_deleteItem;
    LinkedRowsUpdater& m_linkedRows;
};

// The folders of the selected catalogue. Every new selection empties the
// list and loads the new catalogue's folders. ensureFolder and deleteFolder
// let store failures reach the caller.
class PriceFoldersNotifier : public StateHolder<QList<PriceFolder>> {
public:
    PriceFoldersNotifier(CatalogNotifier& catalogs, PriceFoldersRepository& repository,
                         const Clock& clock, QObject* parent = nullptr);

    // Adds a folder of the category to the selected catalogue unless one is
    // listed.
    void ensureFolder(ItemCategory category);
    // Deletes every listed folder of the category.
    void deleteFolder(ItemCategory category);

private:
    void build();
    void load(const QString& catalogId);

    CatalogNotifier& m_catalogs;
    PriceFoldersRepository& m_repository;
    const Clock& m_clock;
};

} // namespace qd
