/*
 * Tells the container how to build the rows store: the factories written here only run when
 * called, and those with dependencies fetch them by type from the container handed to them.
 */
#include "store/rows/rows_wiring.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "store/app_database.h"
#include "store/current_project.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/computation_rows_repository.h"
#include "store/rows/computation_rows_use_cases.h"
#include "store/rows/stored_rows_changes.h"
#include "store/templates/project_templates.h"

namespace qd {

namespace {

// Fits only a use case that can be built from the rows repository alone; one that needs more has
// to get its own factory.
template <typename UseCase>
void registerUseCase(AppContainer& container)
{
    container.registerFactory<UseCase>([](AppContainer& c) {
        return std::make_unique<UseCase>(c.get<ComputationRowsRepository>());
    });
}

} // namespace

void registerRowsStore(AppContainer& container)
{
    // Sees only what is registered before this call, so a caller with its own provider has to
    // register it first.
    if (!container.canProvide<CurrentProjectIdProvider>()) {
        container.registerFactory<CurrentProjectIdProvider>(
            [](AppContainer&) { return std::make_unique<CurrentProjectIdProvider>(); });
    }
    registerStoredRowsChanges(container);
    // Registered under the base type: code asks for ComputationRowsRepository and gets the SQLite
    // one without naming it.
    container.registerFactory<ComputationRowsRepository>([](AppContainer& c) {
        return std::make_unique<SqliteComputationRowsRepository>(c.get<AppDatabase>(), c.get<Clock>());
    });
    registerUseCase<LoadComputationRows>(container);
    registerUseCase<AddComputationRow>(container);
    registerUseCase<UpdateComputationRow>(container);
    registerUseCase<DeleteComputationRow>(container);
    registerUseCase<BatchUpdateComputationRows>(container);
    container.registerFactory<ProjectTemplateRepository>([](AppContainer& c) {
        return std::make_unique<ProjectTemplateRepository>(c.get<AppDatabase>(), c.get<Clock>());
    });
    container.registerFactory<ProjectTemplateService>(
        [](AppContainer& c) { return std::make_unique<ProjectTemplateService>(c.get<ProjectTemplateRepository>()); });
    // Takes the container itself, so what it depends on does not show here.
    container.registerFactory<ComputationRowsNotifier>(
        [](AppContainer& c) { return std::make_unique<ComputationRowsNotifier>(c); });
}

} // namespace qd
