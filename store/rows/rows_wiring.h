#pragma once

namespace qd {
class AppContainer;

// Registers the rows repository, the five row use cases, the row templates
// and the rows holder.
// They need AppDatabase and Clock from the container, and follow
// CurrentProjectIdProvider (registered here only when nothing else provides
// it).
void registerRowsStore(AppContainer& container);
} // namespace qd
