#include "app/composition.h"

#include "core/app_container.h"
#include "core/clock.h"

namespace qd {

void composeContainer(AppContainer& container)
{
    container.registerFactory<Clock>([](AppContainer&) { return std::make_unique<SystemClock>(); });
}

} // namespace qd
