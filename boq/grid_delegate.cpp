// The computation grid's painted delegate: line heights, and the painting of
// section headers, work-type bands and row tiles.

#include "boq/grid_delegate.h"

#include "boq/card_icons.h"
#include "boq/grid_model.h"
#include "boq/row_text.h"
#include "core/format.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"

#include <QPainter>

namespace qd {

namespace {

QColor primaryBlue() { return QColor::fromRgb(ui::kPrimaryBlue); }
// Blue text on the dark theme's blue-grey bands needs the lighter shade.
QColor blueText() { return ui::surfaceColor().lightnessF() < 0.5 ? QColor::fromRgb(ui::kBlueSwatch.main) : primaryBlue(); }

// The font comes in by value, so the caller's copy stays as it was. The scale multiplies the point
// size, so it needs a font sized in points: pointSizeF() is -1 for one sized in pixels.
QFont withWeight(QFont f, QFont::Weight w, qreal scale = 1.0)
{
    f.setWeight(w);
    if (scale != 1.0)
        f.setPointSizeF(f.pointSizeF() * scale);
    return f;
}

// The advance of a figure's text when each of its digits is as wide as the
// widest digit: what any figure of that many digits takes.
int figureAdvance(const QFontMetrics& fm, QString text)
{
    QChar widest(u'0');
    int widestAdvance = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        const int advance = fm.horizontalAdvance(QChar(d));
        if (advance > widestAdvance) {
            widestAdvance = advance;
            widest = QChar(d);
        }
    }
    // Only digits are swapped; separators, signs and currency marks keep their own widths. If 8 is
    // the widest digit, "1 204" is measured as "8 888", so a column sized by it also holds other
    // four-digit figures in the same format.
    for (QChar& c : text) {
        if (c.isDigit())
            c = widest;
    }
    return fm.horizontalAdvance(text);
}

// The text drawn in a box `width` wide: whole, or elided so that the cut
// shows.
QString fitted(const QFontMetrics& fm, const QString& text, int width)
{
    // Callers pass what other texts have left over, which can be negative; the clamp to 0 keeps
    // such a width out of elidedText.
    return fm.horizontalAdvance(text) <= width ? text : fm.elidedText(text, Qt::ElideRight, std::max(0, width));
}

// figureNeeds measures with these two fonts and paint draws the cells with them. A weight changed
// in only one of the two places would make the columns too narrow or too wide for their figures.
QFont totalFont(const QFont& base) { return withWeight(base, QFont::Bold); }
QFont figureFont(const QFont& base) { return withWeight(base, QFont::Normal); }

} // namespace

// Both ends of each span are measured, because the smaller number can have the longer text:
// "-1500" is wider than "900". The result is bare text width. gridColumnsFor adds kFigureGap to
// it, so a price need of 120 turns the default 104 into a column of 130.
GridFigureNeeds ComputationGridDelegate::figureNeeds(const QFont& base, const GridFigureRange& figures,
                                                     CurrencyType currency)
{
    const QFontMetrics fm(figureFont(base));
    const QFontMetrics bold(totalFont(base));
    const auto widest = [](const QFontMetrics& m, const GridFigureRange::Span& span, auto&& text) {
        return std::max(figureAdvance(m, text(span.least)), figureAdvance(m, text(span.most)));
    };
    // Formatted and trimmed just as the price and total cells are in paint, so that the text
    // measured is the text drawn.
    const auto money = [currency](double v) { return formatCurrencyAmount(currency, v).trimmed(); };
    GridFigureNeeds needs;
    needs.quantity = widest(fm, figures.quantity, [](double v) { return formatAmount(v); });
    needs.price = widest(fm, figures.price, money);
    needs.total = widest(bold, figures.total, money);
    return needs;
}

// The cache holds one entry per description, for one width at a time, and one font for all
// entries. The reference points into the hash, so it holds only until the next call, which may
// insert or clear.
const ComputationGridDelegate::Wrapped& ComputationGridDelegate::wrapped(const QString& description,
                                                                      const QFont& font, int width) const
{
    // Enough for every tile of a few screens; past it, start again.
    constexpr qsizetype kMaxWrapped = 4096;
    // The size is checked before the lookup, so once 4096 entries are stored the next call empties
    // the cache, even for a description it already holds. Clearing here, ahead of the lookup,
    // keeps the entry returned below alive.
    if (font != m_wrappedFont || m_wrapped.size() >= kMaxWrapped) {
        m_wrapped.clear();
        m_wrappedFont = font;
    }
    Wrapped& entry = m_wrapped[description];
    // operator[] makes an entry with no lines for a new description, and that marks it as not yet
    // wrapped. gridDescriptionLines returns at least one line, so a filled entry is wrapped again
    // only when the width differs, and constLast() has a line to read.
    if (entry.lines.isEmpty() || entry.width != width) {
        const QFontMetrics fm(font);
        entry.width = width;
        entry.lines = gridDescriptionLines(description, fm, width);
        entry.lastLineAdvance = fm.horizontalAdvance(entry.lines.constLast());
    }
    return entry;
}

// The height follows from the kind of line alone, so no text is measured here. The width is left
// at 0 because paint lays everything out from option.rect.
QSize ComputationGridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    switch (index.data(ComputationGridModel::KindRole).toInt()) {
    case GridItem::Section: return {0, kSectionHeight};
    case GridItem::Category: return {0, kCategoryHeight};
    default: return {0, kRowHeight};
    }
}

void ComputationGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cast gives null for an index of another model class, a proxy for instance, and then
    // nothing is drawn. The check for released rows has to come before item() and listedRow(),
    // whose results are used by reference down to the end of the paint.
    const auto* model = qobject_cast<const ComputationGridModel*>(index.model());
    if (!model || model->listedRowsReleased())
        return;
    const GridItem& it = model->item(index.row());
    // A header line refers to a listed row too: the section name and the work-type category are
    // read from it.
    const ComputationRow& row = model->listedRow(it.listed);
    const Translations* t = model->translations();
    const CurrencyType currency = model->currency();
    const QRect r = option.rect;
    // Each of the three kinds of line leaves by its own path, and each path must call restore(),
    // or its pen, brush and font would leak into the next line painted.
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    const QFont base = option.font;

    if (it.kind == GridItem::Section) {
        p->fillRect(r, ui::cardColor());
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), ui::borderColor());
        int x = r.left() + GridColumns::kEdgePad;
        QFont icons(ui::iconFontFamily());
        icons.setPixelSize(20);
        p->setFont(icons);
        p->setPen(ui::secondaryTextColor());
        p->drawText(QRect(x, r.top(), 24, r.height()), Qt::AlignCenter,
                    QString(QChar(it.collapsed ? ui::icon::chevronRight : boq_icon::expandMore)));
        x += 28;
        // Right end first, so the title can be elided to what is left; the
        // subtotal is elided only when the line cannot hold it alone.
        const QFont bold = withWeight(base, QFont::Bold);
        const QFont small = withWeight(base, QFont::Normal, 0.9);
        // From here x is the left edge of the free space and right its right edge. Each part drawn
        // moves one of them inwards, so the order of drawing decides who gets room first.
        const int end = r.right() - GridColumns::kEdgePad - 4;
        const QString subtotal = fitted(QFontMetrics(bold), formatMoney(it.subtotal, currency), end - x);
        const int subtotalW = QFontMetrics(bold).horizontalAdvance(subtotal);
        const QString caption = t ? t->tr(QStringLiteral("subtotalBeforeMargin")) + QLatin1Char(' ') : QString();
        const int captionW = QFontMetrics(small).horizontalAdvance(caption);
        int right = end;
        p->setFont(bold);
        p->setPen(ui::primaryTextColor());
        p->drawText(QRect(right - subtotalW, r.top(), subtotalW, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                    subtotal);
        right -= subtotalW;
        QString count = t ? t->tr(QStringLiteral("nLines")) : QString();
        count.replace(QStringLiteral("{n}"), QString::number(it.count));
        // This is the width the count would like, with 12 pixels of padding, and it serves to
        // share out the line. The width it really gets is worked out again once the title and the
        // badge are placed.
        int countW = QFontMetrics(small).horizontalAdvance(count) + 12;
        QString code;
        if (!row.sectionName.trimmed().isEmpty())
            code = itemCategoryShortCode(parseItemCategory(row.sectionName));
        int codeW = code.isEmpty() ? 0 : QFontMetrics(small).horizontalAdvance(code) + 12;
        const QFont titleFont = withWeight(base, QFont::Bold, 1.05);
        // The caption goes first when the title would not fit whole.
        const int titleNeed = QFontMetrics(titleFont).horizontalAdvance(model->sectionTitle(it.listed));
        // The caption stays only if the space left of it holds the title, count, badge and gaps,
        // and at least 160 pixels. With a title of 200, a count of 60 and a badge of 40, it needs
        // more than 316.
        if (right - captionW > x + std::max(160, titleNeed + countW + codeW + 16)) {
            p->setFont(small);
            p->setPen(ui::secondaryTextColor());
            p->drawText(QRect(right - captionW, r.top(), captionW, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                        caption);
            right -= captionW;
        }
        // Then the badge, then room for the count, never past the subtotal.
        right -= 8;
        // The badge is dropped when it would leave the title under 40 pixels. With 150 free, a
        // count of 70 and a badge of 40, the title would get 24; without the badge it gets 64.
        if (right - x - countW - codeW - 16 < 40) {
            code.clear();
            codeW = 0;
        }
        // The title asks for at least 40 pixels, at the cost of the count, but never for more than
        // the free space less its gap. With 30 pixels free it gets 22, and with 5 it gets 0 rather
        // than a negative width.
        const int titleRoom = std::max(0, std::min(right - x - 8, std::max(40, right - x - countW - codeW - 16)));
        const QString title = QFontMetrics(titleFont).elidedText(model->sectionTitle(it.listed), Qt::ElideRight,
                                                                   titleRoom);
        p->setFont(titleFont);
        p->setPen(ui::primaryTextColor());
        const int titleW = QFontMetrics(titleFont).horizontalAdvance(title);
        p->drawText(QRect(x, r.top(), titleW + 2, r.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        x += titleW + 8;
        if (!code.isEmpty()) {
            const QRect badge(x, r.center().y() - 10, codeW, 20);
            QColor fill = primaryBlue();
            fill.setAlphaF(0.12);
            p->setPen(Qt::NoPen);
            p->setBrush(fill);
            p->drawRoundedRect(badge, 6, 6);
            p->setFont(withWeight(base, QFont::DemiBold, 0.85));
            p->setPen(blueText());
            p->drawText(badge, Qt::AlignCenter, code);
            x += codeW + 8;
        }
        // The count takes what is really left, which may be less than it asked for or nothing; it
        // is then elided.
        countW = std::max(0, right - x);
        count = fitted(QFontMetrics(small), count, countW);
        p->setFont(small);
        p->setPen(ui::secondaryTextColor());
        p->drawText(QRect(x, r.top(), countW, r.height()), Qt::AlignLeft | Qt::AlignVCenter, count);
        p->restore();
        return;
    }

    if (it.kind == GridItem::Category) {
        QColor fill = ui::highlightColor();
        fill.setAlphaF(0.6);
        const QRect band(r.left() + 60, r.top() + 2, r.width() - 60 - GridColumns::kEdgePad, r.height() - 4);
        p->setPen(Qt::NoPen);
        p->setBrush(fill);
        p->drawRoundedRect(band, 4, 4);
        const QString label = (t ? gridCategoryLabel(*t, row.category).toUpper() : QString()) + QStringLiteral(" · ")
            + QString::number(it.count);
        // The subtotal whole at the right end, the label in what is left.
        const QRect inner = band.adjusted(10, 0, -10, 0);
        const QFont amountFont = withWeight(base, QFont::DemiBold, 0.9);
        const QString amount = fitted(QFontMetrics(amountFont), formatCurrencyAmount(currency, it.subtotal).trimmed(),
                                      inner.width());
        const int amountW = QFontMetrics(amountFont).horizontalAdvance(amount);
        const QFont labelFont = withWeight(base, QFont::Bold, 0.85);
        p->setFont(labelFont);
        p->setPen(blueText());
        // The amount is measured first and the label gets the rest less a gap of 12. With 512
        // pixels inside and an amount of 90, the label has 410.
        p->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                    fitted(QFontMetrics(labelFont), label, inner.width() - amountW - 12));
        p->setFont(amountFont);
        p->setPen(ui::primaryTextColor());
        p->drawText(inner, Qt::AlignRight | Qt::AlignVCenter, amount);
        p->restore();
        return;
    }

    // Row tile.
    const bool selected = row.id == model->selectedRowId();
    // The background must come first, since the selection bar, the separator and the texts are all
    // painted over it.
    p->fillRect(r, selected ? ui::highlightColor() : ui::surfaceColor());
    if (selected)
        p->fillRect(QRect(r.left(), r.top(), 3, r.height()), primaryBlue());
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), ui::borderColor());
    const QFont figures = figureFont(base);
    // The check box takes the place of the number in the same box, so the columns do not move when
    // multiple selection is switched. A tick and the selected row are separate states, and a tile
    // can show both.
    if (model->multiSelect()) {
        QFont box(ui::iconFontFamily());
        box.setPixelSize(22);
        p->setFont(box);
        const bool ticked = model->isTicked(row.id);
        p->setPen(ticked ? blueText() : ui::secondaryTextColor());
        p->drawText(QRect(r.left() + 4, r.top(), kNumberWidth - 8, r.height()), Qt::AlignCenter,
                    QString(QChar(ticked ? char16_t(0xE834) : char16_t(0xE835))));
    } else {
        p->setFont(withWeight(base, QFont::DemiBold));
        p->setPen(selected ? blueText() : ui::secondaryTextColor());
        // The number is asked of the model by listed row, because the view's line numbers count
        // the headers as well.
        p->drawText(QRect(r.left() + 4, r.top(), kNumberWidth - 8, r.height()), Qt::AlignCenter,
                    QString::number(model->numberOf(it.listed)));
    }

    const GridColumns& columns = model->columns();
    // The cells are laid out from right to left, each taking its width off this edge. For a tile
    // 800 wide with the default columns it starts at 791 and ends at 403, leaving 355 for the
    // description after the number column, one less than descriptionWidth gives, because
    // QRect::right() is left + width - 1.
    int right = r.right() - GridColumns::kEdgePad;
    // A cell's text whole or elided, never cut by its box: a figure in a
    // column narrower than it stays readable as cut.
    auto cell = [&](int width, const QString& text, Qt::Alignment align, const QFont& font) {
        p->setFont(font);
        const QRect box(right - width, r.top(), width, r.height());
        // A right-aligned figure keeps a little space from its left neighbour.
        const int lead = align & Qt::AlignRight ? 4 : 0;
        p->drawText(box.adjusted(lead, 0, 0, 0), align | Qt::AlignVCenter,
                    fitted(QFontMetrics(font), text, box.width() - lead));
        right -= width;
    };
    p->setPen(ui::primaryTextColor());
    cell(columns.total, formatCurrencyAmount(currency, gridLineTotal(row)).trimmed(), Qt::AlignRight,
         totalFont(base));
    // A price width of 0 marks the narrow layout; the column is skipped and the unit moves up to
    // the total.
    if (columns.price > 0)
        cell(columns.price, formatCurrencyAmount(currency, row.unitPrice).trimmed(), Qt::AlignRight, figures);
    // The 4 pixels taken here and the 4 taken off the unit's box belong together: the column still
    // uses columns.unit in all, with the space on the right of the left-aligned unit.
    right -= 4;
    p->setPen(ui::secondaryTextColor());
    cell(columns.unit - 4, unitLabel(row.rowUnitType), Qt::AlignLeft, figures);
    right -= columns.gap;
    p->setPen(ui::primaryTextColor());
    cell(columns.quantity, formatAmount(computeRowQuantity(row)), Qt::AlignRight, figures);
    right -= GridColumns::kDescriptionGap;

    int left = r.left() + kNumberWidth;
    // Trailing icons after the description.
    QFont icons(ui::iconFontFamily());
    icons.setPixelSize(16);
    QString trailing;
    if (row.fromListing)
        trailing += QChar(boq_icon::lock);
    if (!row.notes.isEmpty())
        trailing += QChar(boq_icon::notes);
    // Each mark is given 20 pixels, taken off the description's width before it is wrapped. A row
    // with both marks has 40 less for its text.
    const int iconsW = trailing.size() * 20;
    const bool empty = row.description.trimmed().isEmpty();
    p->setFont(base);
    p->setPen(empty ? ui::mutedTextColor() : ui::primaryTextColor());
    const QRect textRect(left, r.top() + 4, std::max(20, right - left - iconsW), r.height() - 8);
    // Two lines fit a fixed-height tile; the second is elided.
    const int maxW = textRect.width();
    // The reference is used until the end of the tile, so wrapped() must not be called again
    // before then. Rows with the same text but a different number of marks ask for different
    // widths and replace each other's entry.
    const Wrapped& description = wrapped(empty ? QStringLiteral("—") : row.description, base, maxW);
    const QStringList& lines = description.lines;
    const QString& first = lines.first();
    const QString second = lines.value(1);
    if (second.isEmpty()) {
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, first);
    } else {
        // The first line sits at the bottom of the upper half and the second at the top of the
        // lower half, so the two meet around the middle of the tile.
        p->drawText(QRect(textRect.left(), textRect.top(), maxW, textRect.height() / 2),
                    Qt::AlignLeft | Qt::AlignBottom, first);
        p->drawText(QRect(textRect.left(), textRect.center().y(), maxW, textRect.height() / 2),
                    Qt::AlignLeft | Qt::AlignTop, second);
    }
    if (!trailing.isEmpty()) {
        // The cap keeps an overlong last line from pushing the marks out of their reserved space.
        // At most they reach 4 pixels into the kDescriptionGap of 12, unless the text box is at
        // its minimum of 20.
        const int textW = std::min(maxW, description.lastLineAdvance);
        const QFontMetrics fm(base);
        p->setFont(icons);
        p->setPen(ui::secondaryTextColor());
        // Beside the line it follows: centred on the tile, it would cover the
        // end of the first of two lines.
        const QRect line = second.isEmpty()
                               ? QRect(left + textW + 4, r.top(), iconsW, r.height())
                               : QRect(left + textW + 4, textRect.center().y(), iconsW, fm.height());
        p->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, trailing);
    }
    p->restore();
}

} // namespace qd
