#pragma once

// Small pieces the row card's boxes are built from: icon labels, icons in
// the theme's secondary colour (drawn again when the theme changes),
// captions and a box's title line.

#include <QString>

class QColor;
class QLabel;
class QWidget;

namespace qd::card_parts {

QLabel* iconLabel(char16_t glyph, const QColor& color, int size, QWidget* parent);
// An icon in the secondary text colour; recolourThemedIcons draws it again.
QLabel* themedIcon(char16_t glyph, int size, QWidget* parent);
// Draws every themed icon below root again in the current theme's colour.
void recolourThemedIcons(QWidget* root);
QLabel* caption(QWidget* parent);
// A box's title line: a themed icon and a caption, answered in `title`.
QWidget* titled(char16_t glyph, QLabel*& title, QWidget* parent);

} // namespace qd::card_parts
