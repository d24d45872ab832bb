#include "app/composition.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "store/app_database.h"

namespace qd {

void composeContainer(AppContainer& container)
{
    container.registerFactory<Clock>([](AppContainer&) { return std::make_unique<SystemClock>(); });
    container.registerFactory<KnownFolders>([](AppContainer&) { return createSystemKnownFolders(); });
    container.registerFactory<AppDatabase>([](AppContainer& c) {
        return std::make_unique<AppDatabase>(c.get<KnownFolders>(), c.get<Clock>());
    });
}

} // namespace qd
