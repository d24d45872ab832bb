#include "app/composition.h"

#include "core/app_container.h"
#include "core/auth/auth_providers.h"
#include "core/clock.h"
#include "core/language_type.h"

namespace qd {

void composeContainer(AppContainer& container)
{
    container.registerFactory<Clock>([](AppContainer&) { return std::make_unique<SystemClock>(); });
    // The interface starts in French at every start; the translations'
    // current language takes over here once the language can be switched.
    registerAuth(container, [] { return languageCode(LanguageType::fr); });
}

} // namespace qd
