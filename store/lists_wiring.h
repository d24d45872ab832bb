#pragma once

namespace qd {

class AppContainer;

// Registers the price-list, zone, photo, signature, billing and variant
// stores and holders. The article, billing and variant holders also need the
// open project's rows: whoever composes the container registers
// LinkedRowsUpdater and OpenProjectRows over the rows holder.
void registerListsAndBillingStore(AppContainer& container);

} // namespace qd
