/*
 * Teaches the container how to build the price-list, zone, photo, signature and billing objects
 * and how they depend on one another. The layers run from repositories over the database, through
 * the two price-list item operations, up to the notifiers that hold state. Dependencies are looked
 * up inside the factory lambdas, when a factory runs, so the registration lines themselves fetch
 * nothing. Notifiers that need the open project's rows get them through LinkedRowsUpdater or
 * OpenProjectRows, both answered by RowsHolderAccess over ComputationRowsNotifier, which must be
 * available by the time such a factory runs.
 */
#include "store/lists_wiring.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "store/app_database.h"
#include "store/billing/billing_notifiers.h"
#include "store/billing/billing_repositories.h"
#include "store/billing/open_project_rows.h"
#include "store/catalog/catalog_notifiers.h"
#include "store/catalog/catalog_repositories.h"
#include "store/catalog/linked_rows_updater.h"
#include "store/current_project.h"
#include "store/photos/row_photos.h"
#include "store/photos/signatures.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows_holder_access.h"
#include "store/zones/zones_store.h"

namespace qd {

namespace {

// An entry built from the database holder alone.
template <typename T>
void registerOverDatabase(AppContainer& container)
{
    // T needs a constructor that accepts the database holder as its one required argument; a type
    // that also needs the clock goes through the helper below.
    container.registerFactory<T>([](AppContainer& c) { return std::make_unique<T>(c.get<AppDatabase>()); });
}

// For types whose constructor takes the database holder first and the clock second; the argument
// order is fixed here, so a new type must follow it.
template <typename T>
void registerOverDatabaseAndClock(AppContainer& container)
{
    container.registerFactory<T>(
        [](AppContainer& c) { return std::make_unique<T>(c.get<AppDatabase>(), c.get<Clock>()); });
}

} // namespace

void registerListsAndBillingStore(AppContainer& container)
{
    // A provider the container can already supply is kept, so one registered before this call
    // wins. The check sees just what is there at this moment, which makes the order of the calls
    // matter.
    if (!container.canProvide<CurrentProjectIdProvider>()) {
        container.registerFactory<CurrentProjectIdProvider>(
            [](AppContainer&) { return std::make_unique<CurrentProjectIdProvider>(); });
    }

    // The open project's rows, as the holders below reach them.
    container.registerFactory<LinkedRowsUpdater>([](AppContainer& c) {
        return std::make_unique<RowsHolderAccess>(c.get<ComputationRowsNotifier>());
    });
    // The same adapter class as above under a second interface: billing and variant holders see
    // the rows as OpenProjectRows, the article holder as LinkedRowsUpdater. Both wrap the rows
    // holder that the container answers, so neither needs a row list of its own.
    container.registerFactory<OpenProjectRows>([](AppContainer& c) {
        return std::make_unique<RowsHolderAccess>(c.get<ComputationRowsNotifier>());
    });

    // Price list.
    registerOverDatabase<CatalogRepository>(container);
    registerOverDatabase<PriceListItemsRepository>(container);
    registerOverDatabase<PriceFoldersRepository>(container);
    container.registerFactory<DeletePriceListItem>([](AppContainer& c) {
        return std::make_unique<DeletePriceListItem>(c.get<PriceListItemsRepository>());
    });
    container.registerFactory<UpdatePriceListItem>([](AppContainer& c) {
        return std::make_unique<UpdatePriceListItem>(c.get<PriceListItemsRepository>());
    });
    container.registerFactory<CatalogNotifier>(
        [](AppContainer& c) { return std::make_unique<CatalogNotifier>(c.get<CatalogRepository>()); });
    // The article holder combines the catalog holder, its repository, the two item operations and
    // the linked-rows updater, through which it reaches the open project's rows.
    container.registerFactory<CatalogItemsNotifier>([](AppContainer& c) {
        return std::make_unique<CatalogItemsNotifier>(c.get<CatalogNotifier>(), c.get<CatalogRepository>(),
                                                      c.get<UpdatePriceListItem>(),
                                                      c.get<DeletePriceListItem>(),
                                                      c.get<LinkedRowsUpdater>());
    });
    container.registerFactory<PriceFoldersNotifier>([](AppContainer& c) {
        return std::make_unique<PriceFoldersNotifier>(c.get<CatalogNotifier>(),
                                                      c.get<PriceFoldersRepository>(), c.get<Clock>());
    });

    // Zones, photos, signatures.
    registerOverDatabaseAndClock<ZonesRepository>(container);
    container.registerFactory<ZonesNotifier>(
        [](AppContainer& c) { return std::make_unique<ZonesNotifier>(c.get<ZonesRepository>()); });
    registerOverDatabaseAndClock<RowPhotosRepository>(container);
    // RowPhotosNotifier and its repository keep references to what they are given here, so those
    // objects must outlive them.
    container.registerFactory<RowPhotosNotifier>([](AppContainer& c) {
        return std::make_unique<RowPhotosNotifier>(c.get<RowPhotosRepository>(), c.get<KnownFolders>(),
                                                   c.get<Clock>());
    });
    // No repository here: signatures are plain files, found from the data folder and the current
    // project id.
    container.registerFactory<SignaturesNotifier>([](AppContainer& c) {
        return std::make_unique<SignaturesNotifier>(c.get<CurrentProjectIdProvider>(), c.get<KnownFolders>());
    });

    // Billing, variants, revisions, economic summary.
    registerOverDatabaseAndClock<SalRepository>(container);
    registerOverDatabase<VariantsRepository>(container);
    container.registerFactory<SalNotifier>([](AppContainer& c) {
        return std::make_unique<SalNotifier>(c.get<SalRepository>(), c.get<OpenProjectRows>(), c.get<Clock>());
    });
    container.registerFactory<VariantsNotifier>([](AppContainer& c) {
        return std::make_unique<VariantsNotifier>(c.get<VariantsRepository>(), c.get<OpenProjectRows>(),
                                                  c.get<CurrentProjectIdProvider>(), c.get<Clock>());
    });
    container.registerFactory<PriceRevisionsNotifier>(
        [](AppContainer&) { return std::make_unique<PriceRevisionsNotifier>(); });
    container.registerFactory<EconomicSummarySettingsNotifier>(
        [](AppContainer&) { return std::make_unique<EconomicSummarySettingsNotifier>(); });
}

} // namespace qd
