#pragma once

namespace qd {

class AppContainer;

// Registers the price-list, zone, photo, signature, billing and variant
// stores and holders. The article, billing and variant holders reach the open
// project's rows through LinkedRowsUpdater and OpenProjectRows, registered
// here over the rows holder (registerRowsStore); a test may set its own.
void registerListsAndBillingStore(AppContainer& container);

} // namespace qd
