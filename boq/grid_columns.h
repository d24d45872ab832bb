#pragma once

// The geometry of the computation grid's lines: the widths of the list's
// columns for a list width and the figures they show, and how a row's
// description is broken onto the two lines of its tile.

#include <QString>
#include <QStringList>

class QFontMetrics;

namespace qd {

// The room the widest text of each figure column takes (its header's
// included), in pixels.
struct GridFigureNeeds {
    int quantity = 0;
    int price = 0;
    int total = 0;
    friend bool operator==(const GridFigureNeeds&, const GridFigureNeeds&) = default;
};

// The widths of the list's columns. Each figure column is at least as wide
// as its widest figure and a gap, so that no figure runs into the next. A
// narrow list drops the unit price and tightens the figures, so that the
// description keeps room for whole words; a list too narrow for even those
// gives its figure columns what is left, and the figures that do not fit
// are drawn elided.
struct GridColumns {
    // The margin after the last figure, in the tiles and in the header.
    static constexpr int kEdgePad = 8;
    // The space between the description and the quantity.
    static constexpr int kDescriptionGap = 12;
    // The least space before a right-aligned figure, so that it never
    // touches the figure on its left.
    static constexpr int kFigureGap = 10;
    // The least a description keeps on a list too narrow for its figures.
    static constexpr int kLeastDescription = 72;
    // The least a figure column keeps: a digit or two and the ellipsis.
    static constexpr int kLeastFigure = 40;

    int quantity = 96;
    int gap = 8; // between the quantity and the unit
    int unit = 52;
    int price = 104; // 0: not shown
    int total = 116;
    // What is left for the description in a list w wide.
    int descriptionWidth(int listWidth) const;
    friend bool operator==(const GridColumns&, const GridColumns&) = default;
};
GridColumns gridColumnsFor(int listWidth, const GridFigureNeeds& needs = {});

// The description of a row tile as it is drawn in a text box `width` wide:
// the first line broken between words, the rest elided onto a second.
QStringList gridDescriptionLines(const QString& description, const QFontMetrics& metrics, int width);

} // namespace qd
