#pragma once

namespace qd {

class AppContainer;

// Registers the follow-up's derived values over the rows, variants and
// billing holders and puts the measurement book, the billing statements, the
// variants, the economic summary and the price revisions into the
// workspace's module panel (the other modules keep the builder registered
// before), with the measurement book's own page for narrow windows. Needs
// the rows and billing store entries.
void registerFollowup(AppContainer& container);

} // namespace qd
