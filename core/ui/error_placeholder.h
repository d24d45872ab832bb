#pragma once

#include <functional>

class QWidget;

namespace qd::ui {

// The view that replaces a page whose build failed: an error icon and the
// untranslated "Something went wrong"; the failure itself is not shown.
QWidget* buildErrorPlaceholder(QWidget* parent = nullptr);

// What stands in for a page or a page part whose builder threw; start-up
// installs it once. Before that the navigator lets a page's failure reach
// its caller.
using FailureViewBuilder = std::function<QWidget*()>;
void setBuildFailureView(FailureViewBuilder builder);
bool hasBuildFailureView();

// Every builder the screen kit runs goes through this: what the builder
// throws is written to the debug output and the failure view (the error
// placeholder when none is installed) takes the part's place.
QWidget* buildOrPlaceholder(const std::function<QWidget*()>& builder);

} // namespace qd::ui
