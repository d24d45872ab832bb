/*
 * Tells the container how to build the drafts repository, the project service and the recycle bin.
 * The repository is shared, while the other two are bound to a user id and take their database,
 * clock and repositories from the container.
 */
#include "store/drafts/drafts_wiring.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "core/preferences.h"
#include "store/app_database.h"
#include "store/drafts/config_draft_service.h"
#include "store/drafts/config_drafts_repository.h"
#include "store/project/project_config_repository.h"
#include "store/project/user_scope.h"
#include "store/recycle_bin/recycle_bin_repository.h"
#include "store/rows/stored_rows_changes.h"

namespace qd {

void registerDraftsStore(AppContainer& container)
{
    // No user id goes in here: callers pass it with each owner-bound call, so one instance serves
    // successive users.
    container.registerFactory<ConfigDraftsRepository>([](AppContainer& c) {
        return std::make_unique<SqliteConfigDraftsRepository>(c.get<AppDatabase>(), c.get<Clock>());
    });

    registerUserScoped<ConfigDraftService>(container, [](AppContainer& c, const QString& userId) {
        // The preference is read when a project is created, so a currency
        // chosen in the settings meanwhile applies.
        AppContainer* prefsSource = &c;
        // The currency lambda keeps a pointer to the container, which must therefore outlive the
        // service.
        return std::make_shared<ConfigDraftService>(
            userId, c.get<ConfigDraftsRepository>(), c.get<ProjectConfigRepository>(),
            [prefsSource] { return loadDefaultCurrency(prefsSource->get<PreferencesFile>()); },
            c.get<Clock>());
    });

    registerStoredRowsChanges(container);
    registerUserScoped<RecycleBinRepository>(container, [](AppContainer& c, const QString& userId) {
        return std::make_shared<RecycleBinRepository>(c.get<AppDatabase>(), userId, c.get<Clock>(),
                                                      c.get<KnownFolders>(), &c.get<StoredRowsChanges>());
    });
}

} // namespace qd
