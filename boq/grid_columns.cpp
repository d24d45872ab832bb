// The geometry of the computation grid's lines: column widths for a list
// width and the description's two lines.

#include "boq/grid_columns.h"

#include "boq/grid_delegate.h"

#include <QFontMetrics>

#include <algorithm>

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

GridColumns gridColumnsFor(int listWidth, const GridFigureNeeds& needs)
{
    const auto fit = [](int width, int need) { return std::max(width, need + GridColumns::kFigureGap); };
    GridColumns roomy;
    roomy.quantity = fit(roomy.quantity, needs.quantity);
    roomy.price = fit(roomy.price, needs.price);
    roomy.total = fit(roomy.total, needs.total);
    if (roomy.descriptionWidth(listWidth) >= kRoomyDescription)
        return roomy;
    GridColumns narrow;
    narrow.quantity = fit(84, needs.quantity);
    narrow.unit = 48;
    narrow.price = 0;
    narrow.total = fit(104, needs.total);
    const int over = GridColumns::kLeastDescription - narrow.descriptionWidth(listWidth);
    if (over <= 0)
        return narrow;
    // Too narrow for whole figures: the quantity gives way first, then the
    // total; what does not fit is elided.
    const int quantity = std::max(GridColumns::kLeastFigure, narrow.quantity - over);
    const int rest = over - (narrow.quantity - quantity);
    narrow.quantity = quantity;
    if (rest > 0)
        narrow.total = std::max(GridColumns::kLeastFigure, narrow.total - rest);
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
