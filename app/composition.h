#pragma once

namespace qd {
class AppContainer;

// Registers every container entry of every subsystem. The composition root
// is the one place that knows all subsystems, so higher subsystems can hand
// their implementations of lower subsystems' interfaces to the container.
void composeContainer(AppContainer& container);

// Finishes or undoes what a crash or a kill left half done (an import's
// signature files); run at start, before any screen. Marks the data folder
// as used by this process for its life, and leaves everything as it is while
// another running instance uses it. Failures are thrown.
void finishInterruptedWork(AppContainer& container);
} // namespace qd
