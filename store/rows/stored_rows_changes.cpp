/*
 * Gives the container a factory for the object that announces changed rows, leaving an existing
 * registration in force.
 */
#include "store/rows/stored_rows_changes.h"

#include "core/app_container.h"

namespace qd {

void registerStoredRowsChanges(AppContainer& container)
{
    if (!container.canProvide<StoredRowsChanges>())
        container.registerFactory<StoredRowsChanges>([](AppContainer&) { return std::make_unique<StoredRowsChanges>(); });
}

} // namespace qd
