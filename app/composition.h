#pragma once

namespace qd {
class AppContainer;

// Registers every container entry of every subsystem. The composition root
// is the one place that knows all subsystems, so higher subsystems can hand
// their implementations of lower subsystems' interfaces to the container.
void composeContainer(AppContainer& container);
} // namespace qd
