#pragma once

class QWidget;

namespace qd::ui {

// The view that replaces a page whose build failed: an error icon and the
// untranslated "Something went wrong"; the failure itself is not shown.
QWidget* buildErrorPlaceholder(QWidget* parent = nullptr);

} // namespace qd::ui
