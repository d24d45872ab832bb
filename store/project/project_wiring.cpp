/*
 * Tells the container how to build the project and pricing stores, from the repositories through
 * the load and save calls up to the notifiers. Each factory gets its dependencies from the
 * container, so asking for a percent holder reaches back through the pricing notifier and the
 * project id to the configuration notifier. The built objects keep references to these
 * dependencies, which must therefore outlive them.
 */
#include "store/project/project_wiring.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "store/app_database.h"
#include "store/current_project.h"
#include "store/pricing/project_pricing_notifier.h"
#include "store/pricing/project_pricing_repository.h"
#include "store/project/price_analysis_repository.h"
#include "store/project/project_config_notifier.h"
#include "store/project/project_config_repository.h"
#include "store/project/user_scope.h"

namespace qd {

void registerProjectStore(AppContainer& container)
{
    registerUserScope(container);

    // Registered under the interface type, because that is the type the load and save factories
    // ask for.
    container.registerFactory<ProjectConfigRepository>([](AppContainer& c) {
        return std::make_unique<SqliteProjectConfigRepository>(c.get<AppDatabase>(), c.get<Clock>());
    });
    container.registerFactory<LoadProjectConfig>([](AppContainer& c) {
        // The lambda is kept inside LoadProjectConfig and runs after this factory has returned, so
        // the container must outlive that object. The user id is looked up at each load, not fixed
        // when the object is built.
        AppContainer* container = &c;
        return std::make_unique<LoadProjectConfig>(c.get<ProjectConfigRepository>(),
                                                   [container] { return currentUserIdForStore(*container); });
    });
    container.registerFactory<SaveProjectConfig>([](AppContainer& c) {
        return std::make_unique<SaveProjectConfig>(c.get<ProjectConfigRepository>(), c.get<Clock>());
    });
    container.registerFactory<ProjectConfigNotifier>([](AppContainer& c) {
        return std::make_unique<ProjectConfigNotifier>(c.get<LoadProjectConfig>(),
                                                       c.get<SaveProjectConfig>(), c.get<Clock>());
    });
    container.registerFactory<PriceAnalysisRepository>(
        [](AppContainer& c) { return std::make_unique<PriceAnalysisRepository>(c.get<AppDatabase>()); });
    container.registerFactory<CurrentProjectIdProvider>([](AppContainer& c) {
        auto& config = c.get<ProjectConfigNotifier>();
        auto provider = std::make_unique<CurrentProjectIdProvider>();
        // Following starts before the provider is handed out, so it already holds the open
        // project's id when the ProjectPricingNotifier constructor reads it. Returning the
        // unique_ptr moves the pointer, not the provider, and the connection stays valid.
        followProjectId(config, *provider);
        return provider;
    });
    container.registerFactory<ProjectCurrencyProvider>([](AppContainer& c) {
        auto& config = c.get<ProjectConfigNotifier>();
        auto provider = std::make_unique<ProjectCurrencyProvider>();
        followProjectCurrency(config, *provider);
        return provider;
    });

    container.registerFactory<ProjectPricingRepository>([](AppContainer& c) {
        return std::make_unique<ProjectPricingRepository>(c.get<AppDatabase>());
    });
    container.registerFactory<LoadProjectPricing>([](AppContainer& c) {
        return std::make_unique<LoadProjectPricing>(c.get<ProjectPricingRepository>());
    });
    container.registerFactory<SaveProjectPricing>([](AppContainer& c) {
        return std::make_unique<SaveProjectPricing>(c.get<ProjectPricingRepository>());
    });
    container.registerFactory<ProjectPricingNotifier>([](AppContainer& c) {
        return std::make_unique<ProjectPricingNotifier>(
            c.get<CurrentProjectIdProvider>(), c.get<LoadProjectPricing>(), c.get<SaveProjectPricing>());
    });
    // Both percent holders must work on the same ProjectPricingNotifier. With separate ones, a
    // margin edit would save the row with a second tax that misses the other holder's latest
    // change.
    container.registerFactory<MarginPercentNotifier>([](AppContainer& c) {
        return std::make_unique<MarginPercentNotifier>(c.get<ProjectPricingNotifier>());
    });
    container.registerFactory<SecondTaxPercentNotifier>([](AppContainer& c) {
        return std::make_unique<SecondTaxPercentNotifier>(c.get<ProjectPricingNotifier>());
    });
}

} // namespace qd
