// The geometry of the computation grid's lines: column widths for a list
// width and the description's two lines.

#include "boq/grid_columns.h"

#include "boq/grid_delegate.h"

#include <QFontMetrics>

namespace qd {

namespace {

// Below this description width the list takes its narrow columns.
constexpr int kRoomyDescription = 240;

} // namespace

int GridColumns::descriptionWidth(int listWidth) const
{
    return listWidth - ComputationGridDelegate::kNumberWidth - kDescriptionGap - quantity - gap - unit - price - total
        - kEdgePad;
}

GridColumns gridColumnsFor(int listWidth)
{
    const GridColumns roomy;
    if (roomy.descriptionWidth(listWidth) >= kRoomyDescription)
        return roomy;
    GridColumns narrow;
    narrow.quantity = 84;
    narrow.unit = 48;
    narrow.price = 0;
    narrow.total = 104;
    return narrow;
}

QStringList gridDescriptionLines(const QString& description, const QFontMetrics& fm, int width)
{
    const QString text = description.simplified();
    if (fm.horizontalAdvance(text) <= width)
        return {text};
    // The first line ends at the last blank that fits; a word wider than
    // the line is cut.
    int cut = int(text.size());
    while (cut > 0 && fm.horizontalAdvance(text.left(cut)) > width)
        cut = int(text.lastIndexOf(QLatin1Char(' '), cut - 1));
    if (cut <= 0)
        cut = std::max(1, int(text.size() * width / std::max(1, fm.horizontalAdvance(text))));
    const QString rest = text.mid(cut).trimmed();
    if (fm.horizontalAdvance(rest) <= width)
        return {text.left(cut), rest};
    // The second line ends after a whole word too, then the ellipsis.
    const QString ellipsis(QChar(0x2026));
    qsizetype end = rest.lastIndexOf(QLatin1Char(' '));
    while (end > 0 && fm.horizontalAdvance(rest.left(end) + ellipsis) > width)
        end = rest.lastIndexOf(QLatin1Char(' '), end - 1);
    if (end <= 0)
        return {text.left(cut), fm.elidedText(rest, Qt::ElideRight, width)};
    return {text.left(cut), rest.left(end) + ellipsis};
}

} // namespace qd
