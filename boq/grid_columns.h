#pragma once

// The geometry of the computation grid's lines: the widths of the list's
// columns for a list width, and how a row's description is broken onto the
// two lines of its tile.

#include <QString>
#include <QStringList>

class QFontMetrics;

namespace qd {

// The widths of the list's columns. A narrow list drops the unit price and
// tightens the figures, so that the description keeps room for whole words.
struct GridColumns {
    // The margin after the last figure, in the tiles and in the header.
    static constexpr int kEdgePad = 8;
    // The space between the description and the quantity.
    static constexpr int kDescriptionGap = 12;

    int quantity = 96;
    int gap = 8; // between the quantity and the unit
    int unit = 52;
    int price = 104; // 0: not shown
    int total = 116;
    // What is left for the description in a list w wide.
    int descriptionWidth(int listWidth) const;
    friend bool operator==(const GridColumns&, const GridColumns&) = default;
};
GridColumns gridColumnsFor(int listWidth);

// The description of a row tile as it is drawn in a text box `width` wide:
// the first line broken between words, the rest elided onto a second.
QStringList gridDescriptionLines(const QString& description, const QFontMetrics& metrics, int width);

} // namespace qd
