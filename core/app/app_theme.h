#pragma once

#include <QPalette>
#include <QString>

namespace qd {

// The application's look for one brightness: a palette for the widgets that
// draw from it and one style sheet for the shapes (radii, paddings, borders).
QPalette buildAppPalette(bool dark);
QString buildAppStyleSheet(bool dark);

// Applies both to the whole application and makes the colour helpers follow.
void applyAppTheme(bool dark);

} // namespace qd
