#pragma once

#include "core/ui/page_route.h"

namespace qd {
class AppContainer;

// The gate's two first pages, built from the container's entries.
ui::PageBuilder homePageBuilder(AppContainer& container);
ui::PageBuilder loginPageBuilder(AppContainer& container);
} // namespace qd
