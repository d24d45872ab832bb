/*
 * Shows a project's cost figures on a scrolling page and hands the same inputs to a print action.
 * A change in one of the six source holders calls rebuild, which takes a snapshot through
 * printRequest, computes the figures and replaces the whole scroll content with a new tree from
 * buildContent. The painted widgets fix their texts at construction, so new values mean new
 * widgets. Crossing the wide-layout width also rebuilds, through a call queued by the viewport's
 * event filter. openProjectSummary puts the page on the navigator and supplies the print action
 * when an export can be provided.
 */
#include "pricing/project_summary_panel.h"

#include "boq/row_text.h"
#include "core/app_container.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/page_route.h"
#include "core/ui/style.h"
#include "pricing/margin_tax_bar.h"
#include "pricing/money_texts.h"
#include "store/current_project.h"
#include "store/pricing/project_pricing_notifier.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qd {

namespace {

const QColor kDarkPrimaryBlue(0x0D, 0x47, 0xA1);
const QString kMiddleDot = QStringLiteral(" \u00B7 ");

// Works on a copy, so a widget's font() can be passed in and varied without changing the widget.
// Sizes are in pixels, like the gaps they are added to in the size hints.
QFont sized(QFont f, int pixelSize, bool bold = false)
{
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

// The sign comes from moneySign and the figure from the absolute value, so a reduction does not
// get a second minus from the formatter.
QString signedValue(double amount, CurrencyType currency)
{
    return moneySign(currency, amount) + QLatin1Char(' ') + formatCurrencyAmount(currency, std::fabs(amount));
}

} // namespace

// ---- SummaryStatTile ------------------------------------------------------

SummaryStatTile::SummaryStatTile(QString label, QString value, QString currency, bool highlighted, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_value(std::move(value)), m_currency(std::move(currency)),
      m_highlighted(highlighted)
{
    setObjectName(QStringLiteral("summaryTile"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The texts are painted, not held in labels, so assistive tools can read them only from this
    // name.
    setAccessibleName(m_label + QStringLiteral(": ") + m_value.trimmed() +
                      (m_currency.isEmpty() ? QString() : QLatin1Char(' ') + m_currency));
}

// Measured with the value at its full 22 pixels. A label of 80, a value of 100 and a currency of
// 30 give max(80, 100 + 6 + 30) + 32 = 168, where 32 is the padding of 16 on both sides.
QSize SummaryStatTile::sizeHint() const
{
    const QFontMetrics label(sized(font(), 13));
    const QFontMetrics value(sized(font(), 22, true));
    const QFontMetrics currency(sized(font(), 12, true));
    const int w = std::max(label.horizontalAdvance(m_label),
                           value.horizontalAdvance(m_value.trimmed()) +
                               (m_currency.isEmpty() ? 0 : 6 + currency.horizontalAdvance(m_currency)));
    return {w + 32, 16 + label.height() + 6 + value.height() + 16};
}

QSize SummaryStatTile::minimumSizeHint() const
{
    // A layout may squeeze the tile down to 120, where valueFont shrinks the figure. The height
    // stays that of the full-size type, so tiles do not change height as they narrow.
    return {120, sizeHint().height()};
}

// What padding and currency leave for the figure: a tile of 160 with a currency of 30 has 160 - 32
// - 36 = 92. The floor of 10 keeps the width positive on a tiny tile.
int SummaryStatTile::valueRoom() const
{
    int room = width() - 32;
    if (!m_currency.isEmpty())
        room -= 6 + QFontMetrics(sized(font(), 12, true)).horizontalAdvance(m_currency);
    return std::max(room, 10);
}

// A figure is never cut while it can be read: on a narrow tile its type
// gets smaller first.
QFont SummaryStatTile::valueFont() const
{
    const QString value = m_value.trimmed();
    QFont type = sized(font(), 22, true);
    // Goes down one pixel at a time and stops at the first size that fits, or at 11. A figure
    // still too wide at 11 is cut with an ellipsis by shownValue.
    for (int size = 21; size >= 11 && QFontMetrics(type).horizontalAdvance(value) > valueRoom(); --size)
        type = sized(font(), size, true);
    return type;
}

QString SummaryStatTile::shownValue() const
{
    return QFontMetrics(valueFont()).elidedText(m_value.trimmed(), Qt::ElideRight, valueRoom());
}

void SummaryStatTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 pixel border inside the widget and centred on the pixels;
    // without it the outer half of the line would be clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_highlighted) {
        p.setPen(Qt::NoPen);
        p.setBrush(kDarkPrimaryBlue);
    } else {
        p.setPen(QPen(ui::borderColor(), 1));
        p.setBrush(ui::cardColor());
    }
    p.drawRoundedRect(box, 14, 14);

    const QColor main = m_highlighted ? QColor(Qt::white) : ui::primaryTextColor();
    const QColor soft = m_highlighted ? withAlpha(Qt::white, 0.8) : ui::secondaryTextColor();
    const QFont labelFont = sized(font(), 13);
    const QFont currencyFont = sized(font(), 12, true);
    const QRect inner = rect().adjusted(16, 16, -16, -16);
    const QFontMetrics lm(labelFont), cm(currencyFont);
    const QFont valueType = valueFont();
    const QFontMetrics vm(valueType);

    p.setFont(labelFont);
    p.setPen(soft);
    p.drawText(QRect(inner.left(), inner.top(), inner.width(), lm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               lm.elidedText(m_label, Qt::ElideRight, inner.width()));

    // One baseline for the figure and its currency, taken from the bottom padding and the descent
    // of the chosen type. The two stay on one line even when valueFont has made the figure
    // smaller.
    const int baseline = inner.bottom() - vm.descent();
    const QString shown = shownValue();
    p.setFont(valueType);
    p.setPen(main);
    p.drawText(QPoint(inner.left(), baseline), shown);
    if (!m_currency.isEmpty()) {
        p.setFont(currencyFont);
        p.setPen(soft);
        // Follows the text as shown, cut or not, after the same 6 pixel gap that valueRoom set
        // aside.
        p.drawText(QPoint(inner.left() + vm.horizontalAdvance(shown) + 6, baseline), m_currency);
    }
}

// ---- SummaryProgressLine --------------------------------------------------

SummaryProgressLine::SummaryProgressLine(QString label, QString detail, QString value, double percent,
                                         QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_detail(std::move(detail)), m_value(std::move(value)),
      m_percent(percent)
{
    setObjectName(QStringLiteral("summaryProgressLine"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_label + kMiddleDot + m_detail + QStringLiteral(": ") + m_value + QStringLiteral(", ") +
                      percentText());
}

QString SummaryProgressLine::percentText() const
{
    return formatSummaryPercent(m_percent, true);
}

double SummaryProgressLine::fill() const
{
    const double f = m_percent / 100;
    // The part of the track to paint, from 0 to 1: 150 % gives 1 and a negative share 0. NaN is
    // tested first because the comparisons inside clamp would not catch it.
    return std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
}

QSize SummaryProgressLine::sizeHint() const
{
    const QFontMetrics fm(sized(font(), 14, true));
    // One bold text line, a gap of 6 and a track 6 high. paintEvent places the track from the same
    // bold height, so the two must change together.
    return {320, fm.height() + 6 + 6};
}

QSize SummaryProgressLine::minimumSizeHint() const
{
    return {160, sizeHint().height()};
}

void SummaryProgressLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont plain = sized(font(), 14);
    const QFont bold = sized(font(), 14, true);
    const QFont small = sized(font(), 12);
    const QFontMetrics pm(plain), bm(bold), sm(small);
    const int lineH = bm.height();
    const QString percent = percentText();
    // At least as wide as the sample text, so shares of different length keep the same column and
    // the values to their left end at the same place from line to line.
    const int percentW = std::max(sm.horizontalAdvance(percent), sm.horizontalAdvance(QStringLiteral("100,0 %")));
    const int valueW = bm.horizontalAdvance(m_value.trimmed());
    const int right = width() - percentW - 12;

    p.setFont(small);
    p.setPen(ui::secondaryTextColor());
    p.drawText(QRect(width() - percentW, 0, percentW, lineH), Qt::AlignRight | Qt::AlignVCenter, percent);
    p.setFont(bold);
    p.setPen(ui::primaryTextColor());
    p.drawText(QRect(right - valueW, 0, valueW, lineH), Qt::AlignRight | Qt::AlignVCenter, m_value.trimmed());

    // The label and its detail share what the value leaves, cut together.
    int room = right - valueW - 12;
    // The room turns negative when value and percent fill the line, so the width handed to
    // elidedText is held at 0 or more.
    const QString label = pm.elidedText(m_label, Qt::ElideRight, std::max(room, 0));
    p.setFont(plain);
    p.drawText(QRect(0, 0, room, lineH), Qt::AlignLeft | Qt::AlignVCenter, label);
    room -= pm.horizontalAdvance(label);
    // The detail appears only behind an uncut label. Its left edge is counted back from the right
    // and equals the label's width: at 320 wide with a percent of 50, a value of 90 and a label of
    // 60, the room is 156 - 60 = 96 and the edge 320 - 50 - 12 - 90 - 12 - 96 = 60.
    if (label == m_label && room > 0) {
        p.setPen(ui::secondaryTextColor());
        p.drawText(QRect(width() - percentW - 12 - valueW - 12 - room, 0, room, lineH),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   pm.elidedText(kMiddleDot + m_detail, Qt::ElideRight, room));
    }

    const QRectF track(0, lineH + 6, width(), 6);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::tintedSurfaceColor(ui::kBlueSwatch));
    p.drawRoundedRect(track, 3, 3);
    // Nothing is painted for 0, while a small share gets at least 6 pixels, enough for the two
    // rounded ends. On a track of 320 a share of 0.5 % would be 1.6 pixels and shows as 6.
    if (fill() > 0) {
        p.setBrush(QColor::fromRgba(ui::kPrimaryBlue));
        p.drawRoundedRect(QRectF(track.left(), track.top(), std::max(track.width() * fill(), 6.0), track.height()),
                          3, 3);
    }
}

// ---- SummaryRankRow -------------------------------------------------------

namespace {
// Used for measuring as well as painting the rank rows, so a change here moves the text and the
// row height together.
constexpr int kRankCircle = 26;

// The text laid out on at most two lines of `width`, the second cut with an
// ellipsis; answers the lines as they show.
QStringList twoLines(const QString& text, const QFont& font, int width)
{
    QStringList lines;
    // With no width to lay out in, the text comes back whole as one line, so the callers still
    // have a line to count.
    if (width <= 0)
        return {text};
    QTextLayout layout(text, font);
    QTextOption option;
    // Prefers word boundaries but breaks inside a word that is wider than the line, so a long code
    // without spaces does not run under the amount.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    // Answers one empty line rather than an empty list, which keeps the line count at 1. The
    // layout already begun has to be ended on this path too.
    if (!first.isValid()) {
        layout.endLayout();
        return {QString()};
    }
    first.setLineWidth(width);
    lines << text.mid(first.textStart(), first.textLength()).trimmed();
    // Only the first line is laid out. All that follows it is treated as one string, so a text
    // that would need three lines ends with an ellipsis in the second.
    const int rest = first.textStart() + first.textLength();
    layout.endLayout();
    if (rest < text.size())
        lines << QFontMetrics(font).elidedText(text.mid(rest).trimmed(), Qt::ElideRight, width);
    return lines;
}
} // namespace

SummaryRankRow::SummaryRankRow(int rank, QString description, QString amount, bool last, QWidget* parent)
    : QWidget(parent), m_rank(rank), m_description(std::move(description)), m_amount(std::move(amount)),
      m_last(last)
{
    setObjectName(QStringLiteral("summaryRankRow"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The row's height depends on how the description wraps. Without this flag the layout would
    // not ask heightForWidth and would work from the hint made for a width of 320.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QString::number(m_rank) + QStringLiteral(". ") + m_description + QStringLiteral(": ") +
                      m_amount.trimmed());
}

int SummaryRankRow::heightForWidth(int width) const
{
    const QFont text = sized(font(), 14);
    // The same sum as in paintEvent: circle, gap, description, gap, amount. At 320 wide with an
    // amount of 70, 320 - 26 - 12 - 12 - 70 = 200 remain. If the two sums differed, the row could
    // be measured for one line and painted with two.
    const int descW = width - kRankCircle - 12 - 12 - QFontMetrics(sized(font(), 14, true)).horizontalAdvance(m_amount.trimmed());
    const int lines = int(twoLines(m_description, text, descW).size());
    // The circle sets the least height, and 20 is the space above and below together. Two lines of
    // 17 give max(26, 34) + 20 = 54.
    return std::max(kRankCircle, lines * QFontMetrics(text).height()) + 20;
}

QSize SummaryRankRow::sizeHint() const
{
    return {320, heightForWidth(320)};
}

QSize SummaryRankRow::minimumSizeHint() const
{
    return {160, kRankCircle + 20};
}

void SummaryRankRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont text = sized(font(), 14);
    const QFont bold = sized(font(), 14, true);
    const QFont rankFont = sized(font(), 12, true);
    const QFontMetrics tm(text), bm(bold);
    // Sets the bottom pixel aside for the separator, which the last row does not have; circle and
    // texts are centred in what remains.
    const int body = height() - (m_last ? 0 : 1);

    const QRectF circle(0, (body - kRankCircle) / 2.0, kRankCircle, kRankCircle);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::tintedSurfaceColor(ui::kBlueSwatch));
    p.drawEllipse(circle);
    p.setFont(rankFont);
    p.setPen(ui::isDarkTheme() ? ui::accentColor() : QColor::fromRgba(ui::kPrimaryBlue));
    p.drawText(circle, Qt::AlignCenter, QString::number(m_rank));

    const QString amount = m_amount.trimmed();
    const int amountW = bm.horizontalAdvance(amount);
    p.setFont(bold);
    p.setPen(ui::primaryTextColor());
    // The amount takes its full width at the right, and the description is wrapped into what that
    // leaves.
    p.drawText(QRect(width() - amountW, 0, amountW, body), Qt::AlignRight | Qt::AlignVCenter, amount);

    const int left = kRankCircle + 12;
    const int descW = width() - left - 12 - amountW;
    const QStringList lines = twoLines(m_description, text, descW);
    const int textH = int(lines.size()) * tm.height();
    // Centres the lines as one block: two lines of 17 in a body of 53 start at (53 - 34) / 2 = 9,
    // the odd pixel going below.
    int y = (body - textH) / 2;
    p.setFont(text);
    for (const QString& line : lines) {
        p.drawText(QRect(left, y, descW, tm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += tm.height();
    }
    if (!m_last)
        p.fillRect(QRect(0, height() - 1, width(), 1), ui::borderColor());
}

// ---- SummaryValueRow ------------------------------------------------------

SummaryValueRow::SummaryValueRow(QString label, QString value, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_value(std::move(value))
{
    setObjectName(QStringLiteral("summaryValueRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_label + QStringLiteral(": ") + m_value);
}

QSize SummaryValueRow::sizeHint() const
{
    const QFontMetrics fm(sized(font(), 14, true));
    // Both texts are measured in bold, although the label is painted plain. Of the 24 extra
    // pixels, 12 are the gap that paintEvent keeps between them.
    return {fm.horizontalAdvance(m_label + m_value) + 24, fm.height() + 8};
}

void SummaryValueRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFont plain = sized(font(), 14);
    const QFont bold = sized(font(), 14, true);
    const int valueW = QFontMetrics(bold).horizontalAdvance(m_value);
    p.setFont(bold);
    p.setPen(ui::primaryTextColor());
    p.drawText(QRect(width() - valueW, 0, valueW, height()), Qt::AlignRight | Qt::AlignVCenter, m_value);
    p.setFont(plain);
    p.setPen(ui::secondaryTextColor());
    // The value keeps its full width and the label gives way: a row of 300 with a value of 80
    // leaves 300 - 80 - 12 = 208 before the label is cut.
    const int room = width() - valueW - 12;
    p.drawText(QRect(0, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(plain).elidedText(m_label, Qt::ElideRight, room));
}

// ---- CostBreakdownBar -----------------------------------------------------

namespace {
// Shared by sizeHint and paintEvent, which both also put 10 pixels between the strip and the
// legend.
constexpr int kBarHeight = 28;
constexpr int kLegendLine = 24;

// The primary blue at an opacity, as over white: the same four shades on a
// light and a dark card.
QColor blueShade(double opacity)
{
    const QColor blue = QColor::fromRgba(ui::kPrimaryBlue);
    // Mixes one channel with white: 100 at an opacity of 0.5 gives 50 + 127.5 = 177.5, rounded to
    // 178. The resulting colour is opaque, so the card behind does not alter it.
    const auto mix = [opacity](int c) { return int(std::lround(c * opacity + 255 * (1 - opacity))); };
    return QColor(mix(blue.red()), mix(blue.green()), mix(blue.blue()));
}

// Colours both the strip and the legend squares, so the two match. The return after the switch
// answers a value outside the enum.
QColor segmentColour(CostKind kind)
{
    switch (kind) {
    case CostKind::labour: return kDarkPrimaryBlue;
    case CostKind::material: return blueShade(0.75);
    case CostKind::equipment: return blueShade(0.5);
    case CostKind::overhead: return blueShade(0.3);
    }
    return kDarkPrimaryBlue;
}
} // namespace

CostBreakdownBar::CostBreakdownBar(double labour, double material, double equipment, double overhead,
                                   CurrencyType currency, const Translations& t, QWidget* parent)
    : QWidget(parent), m_segments(costBreakdownSegments(labour, material, equipment, overhead))
{
    setObjectName(QStringLiteral("costBreakdownBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Fills two lists parallel to m_segments: one index means the same segment in all three, which
    // legendTexts and paintEvent rely on. The labels are translated here once, so a language
    // change needs a new bar.
    for (const CostSegment& s : m_segments) {
        m_labels << t.tr(costKindLabelKey(s.kind));
        m_money << formatMoney(s.amount, currency);
    }
    setAccessibleName(legendTexts().join(QStringLiteral("; ")));
}

QStringList CostBreakdownBar::legendTexts() const
{
    QStringList out;
    for (int i = 0; i < m_segments.size(); ++i)
        out << m_labels[i] + QLatin1Char(' ') + m_segments[i].legendShare + QLatin1Char(' ') + m_money[i];
    return out;
}

QSize CostBreakdownBar::sizeHint() const
{
    // Without segments the bar asks for no space and paintEvent draws nothing.
    if (m_segments.isEmpty())
        return {0, 0};
    // One legend line per segment: three segments need 28 + 10 + 3 * 24 = 110.
    return {320, kBarHeight + 10 + int(m_segments.size()) * kLegendLine};
}

void CostBreakdownBar::paintEvent(QPaintEvent*)
{
    if (m_segments.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    int flexTotal = 0;
    for (const CostSegment& s : m_segments)
        flexTotal += s.flex;

    QPainterPath strip;
    strip.addRoundedRect(QRectF(0, 0, width(), kBarHeight), 8, 8);
    // The clip gives the row of square segments its rounded outer corners. It has to be undone by
    // restore before the legend, which lies outside the strip and would otherwise be clipped away.
    p.save();
    p.setClipPath(strip);
    const QFont share = sized(font(), 12, true);
    double x = 0;
    for (const CostSegment& s : m_segments) {
        // A segment's width is its flex over the total: 60, 30 and 10 on 320 pixels give 192, 96
        // and 32. Widths and x stay fractional, so whole-pixel rounding does not add up to a gap
        // at the right end.
        const double w = double(width()) * s.flex / flexTotal;
        const QRectF r(x, 0, w, kBarHeight);
        p.fillRect(r, segmentColour(s.kind));
        if (s.showsBarLabel()) {
            p.setFont(share);
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignCenter, s.barLabel);
        }
        x += w;
    }
    p.restore();

    const QFont plain = sized(font(), 13);
    const QFont bold = sized(font(), 13, true);
    int y = kBarHeight + 10;
    for (int i = 0; i < m_segments.size(); ++i) {
        const QRect line(0, y, width(), kLegendLine);
        // The square of 10 is centred in the line of 24, (24 - 10) / 2 = 7 pixels down.
        p.fillRect(QRect(0, y + (kLegendLine - 10) / 2, 10, 10), segmentColour(m_segments[i].kind));
        p.setFont(bold);
        p.setPen(ui::primaryTextColor());
        const int moneyW = QFontMetrics(bold).horizontalAdvance(m_money[i]);
        p.drawText(QRect(width() - moneyW, y, moneyW, kLegendLine), Qt::AlignRight | Qt::AlignVCenter, m_money[i]);
        p.setFont(plain);
        p.setPen(ui::secondaryTextColor());
        // A fixed width for the share, taken from a sample text. It ends 16 pixels before this
        // line's own amount, so its place follows the amount's length.
        const int shareW = QFontMetrics(plain).horizontalAdvance(QStringLiteral("100.0%"));
        p.drawText(QRect(width() - moneyW - 16 - shareW, y, shareW, kLegendLine), Qt::AlignRight | Qt::AlignVCenter,
                   m_segments[i].legendShare);
        p.setPen(ui::primaryTextColor());
        // Starts at 18, after the square of 10 and a gap of 8, and ends 8 pixels before the share.
        p.drawText(line.adjusted(18, 0, -(moneyW + 16 + shareW + 8), 0), Qt::AlignLeft | Qt::AlignVCenter,
                   m_labels[i]);
        y += kLegendLine;
    }
}

// ---- ProjectSummaryPanel --------------------------------------------------

namespace {

// Holds the content with the outer margin on every side, at most maxWidth
// wide and centred.
class CentredBody : public QWidget {
public:
    CentredBody(int margin, int maxWidth) : m_margin(margin), m_maxWidth(maxWidth)
    {
        auto* box = new QHBoxLayout(this);
        box->setSpacing(0);
        box->setContentsMargins(margin, margin, margin, margin);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // Up to maxWidth plus both margins the plain margin holds; beyond that the surplus is
        // split. With a maxWidth of 1000 and a width of 1201 the left side gets 100 and the right
        // 1201 - 1000 - 100 = 101, so the content is exactly 1000 wide.
        const int side = std::max(m_margin, (width() - m_maxWidth) / 2);
        layout()->setContentsMargins(side, m_margin, std::max(m_margin, width() - m_maxWidth - side), m_margin);
        QWidget::resizeEvent(event);
    }

private:
    int m_margin;
    int m_maxWidth;
};

} // namespace

ProjectSummarySources ProjectSummarySources::from(AppContainer& c)
{
    // The entries are matched by position, so their order here has to follow that of the
    // structure.
    return {c.get<TranslationsProvider>(),   c.get<ComputationRowsNotifier>(),  c.get<ProjectCurrencyProvider>(),
            c.get<MarginPercentNotifier>(), c.get<SecondTaxPercentNotifier>(), c.get<ProjectConfigNotifier>()};
}

// Builds the frame once: the header with its buttons and the scroll area. Texts, the back icon and
// the content come from rebuild, run at the end and again on later changes.
ProjectSummaryPanel::ProjectSummaryPanel(const ProjectSummarySources& sources, SummaryPrintAction printAction,
                                         QWidget* parent)
    : ui::Page(parent), m_sources(sources), m_print(std::move(printAction))
{
    setObjectName(QStringLiteral("projectSummaryPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("summaryHeader"));
    ui::setKind(header, ui::kind::appBar);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 8, 16, 8);
    row->setSpacing(8);
    m_back = new QToolButton(header);
    m_back->setObjectName(QStringLiteral("summaryBack"));
    m_back->setAutoRaise(true);
    m_back->setIconSize(QSize(22, 22));
    m_back->setFixedSize(36, 36);
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QToolButton::clicked, this, [this] {
        // Does nothing when the panel sits outside a navigator or is the page with nothing to go
        // back to.
        if (ui::Navigator* nav = ui::Navigator::of(this); nav && nav->canPop())
            nav->pop();
    });
    row->addWidget(m_back);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("summaryTitle"));
    ui::setKind(m_title, ui::kind::appBarTitle);
    titles->addWidget(m_title);
    m_subtitle = new ElidedLabel(header);
    m_subtitle->setObjectName(QStringLiteral("summarySubtitle"));
    m_subtitle->setFont(sized(m_subtitle->font(), 12));
    titles->addWidget(m_subtitle);
    // The stretch gives the titles the spare width, which keeps the print button at the right
    // edge.
    row->addLayout(titles, 1);
    m_printButton = new QPushButton(header);
    m_printButton->setObjectName(QStringLiteral("summaryPrint"));
    ui::setKind(m_printButton, ui::kind::filled);
    ui::setStyleFlag(m_printButton, "dense", true);
    m_printButton->setIcon(ui::materialIcon(ui::icon::print, Qt::white, 18));
    m_printButton->setCursor(Qt::PointingHandCursor);
    connect(m_printButton, &QPushButton::clicked, this, [this] { guarded([this] { print(); }); });
    row->addWidget(m_printButton);
    column->addWidget(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("summaryScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width and cannot be scrolled sideways, so the widgets in it
    // have to fit by cutting, wrapping or shrinking their texts.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport is watched, not the panel, because its width is what the content really gets,
    // for instance beside a vertical scroll bar.
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll, 1);

    // The holders publish different state types, so they are handled through their common base.
    // With this panel as the receiver, the connections end when it is destroyed.
    for (const StateHolderBase* source : std::initializer_list<const StateHolderBase*>{
             &m_sources.translations, &m_sources.rows, &m_sources.projectCurrency, &m_sources.marginPercent,
             &m_sources.secondTaxPercent, &m_sources.projectConfig})
        connect(source, &StateHolderBase::changed, this, guardedSlot([this] { rebuild(); }));
    rebuild();
}

bool ProjectSummaryPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        const bool wide = m_scroll->viewport()->width() >= kWideWidth;
        // Resizes that stay on one side of the limit are left to the layouts. The flag is stored
        // before the rebuild is queued, so further resizes on the new side do not queue another.
        if (wide != m_wide) {
            m_wide = wide;
            // Outside the resize: the content is replaced.
            QTimer::singleShot(0, this, [this] { guarded([this] { rebuild(); }); });
        }
    }
    // The event is passed on in either case, so the scroll area still handles its own resize.
    return ui::Page::eventFilter(watched, event);
}

// One snapshot for the screen and for the export, so both start from the same rows, currency and
// percents. The rows are already filtered to the estimate rows.
SummaryPdfRequest ProjectSummaryPanel::printRequest() const
{
    SummaryPdfRequest r;
    r.config = m_sources.projectConfig.state().config;
    r.rows = collectEstimateRows(m_sources.rows.state());
    r.currency = m_sources.projectCurrency.value();
    r.translations = m_sources.translations.state();
    r.marginPercent = m_sources.marginPercent.value();
    r.tax2Percent = m_sources.secondTaxPercent.value();
    return r;
}

void ProjectSummaryPanel::print()
{
    // An empty action makes the click do nothing. Otherwise the request is read from the holders
    // at the moment of the click.
    if (m_print)
        m_print(this, printRequest());
}

void ProjectSummaryPanel::rebuild()
{
    const Translations& t = m_sources.translations.state();
    const SummaryPdfRequest in = printRequest();
    const SummaryFigures f =
        computeSummaryFigures(in.rows, in.marginPercent, in.tax2Percent, in.config.hourlyRate);

    m_back->setIcon(ui::materialIcon(ui::icon::arrowBack, ui::primaryTextColor(), 22));
    m_back->setToolTip(t.tr(QStringLiteral("navBack")));
    m_title->setText(t.tr(QStringLiteral("summary")));
    // Joined from a list, so a missing client name does not leave a dot at the start.
    QStringList parts;
    if (!in.config.clientDisplayName().isEmpty())
        parts << in.config.clientDisplayName();
    parts << QString::number(f.rowCount) + QLatin1Char(' ') + t.tr(QStringLiteral("rows"));
    parts << currencyLabel(in.currency);
    m_subtitle->setText(parts.join(kMiddleDot));
    m_subtitle->setColor(ui::secondaryTextColor());
    m_printButton->setText(t.tr(QStringLiteral("sumPrint")));

    // Read before the content is replaced, since that can move the scroll bar. It is put back
    // afterwards, and setValue holds it within the bar's current range.
    const int scroll = m_scroll->verticalScrollBar()->value();
    m_scroll->setWidget(buildContent(f)); // deletes the previous content
    m_scroll->verticalScrollBar()->setValue(scroll);
}

// Builds a complete new tree. The returned widget has no parent yet; rebuild hands it to the
// scroll area, which then owns it and, through it, all the rest.
QWidget* ProjectSummaryPanel::buildContent(const SummaryFigures& f)
{
    const Translations& t = m_sources.translations.state();
    const CurrencyType currency = m_sources.projectCurrency.value();
    const QString currencyText = currencyLabel(currency);
    const int margin = m_wide ? 32 : 16;

    auto* holder = new CentredBody(margin, kMaxContentWidth);
    holder->setObjectName(QStringLiteral("summaryBody"));
    auto* content = new QWidget(holder);
    content->setObjectName(QStringLiteral("summaryContent"));
    holder->layout()->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Stat tiles.
    QList<SummaryStatTile*> tiles;
    tiles << new SummaryStatTile(t.tr(QStringLiteral("subtotal")), formatCurrencyAmount(currency, f.totals.base),
                                 currencyText, false);
    // A margin of 0 gets no tile. The label's percent is made from a sign and the absolute value,
    // so -5 is written with a true minus sign before the 5; the amount gets its own sign from
    // signedValue.
    const double m = f.totals.marginPercent;
    if (m != 0)
        tiles << new SummaryStatTile(t.tr(QStringLiteral("marginReduction")) + QLatin1Char(' ') +
                                         (m > 0 ? QStringLiteral("+") : QString(QChar(0x2212))) +
                                         formatSummaryPercent(std::fabs(m)),
                                     signedValue(f.marginAmount(), currency), currencyText, false);
    if (f.totals.tax2Percent != 0)
        tiles << new SummaryStatTile(t.tr(QStringLiteral("tax2")) + QLatin1Char(' ') +
                                         formatSummaryPercent(f.totals.tax2Percent),
                                     signedValue(f.tax2Amount(), currency), currencyText, false);
    tiles << new SummaryStatTile(t.tr(QStringLiteral("grandTotal")), formatCurrencyAmount(currency, f.grandTotal()),
                                 currencyText, true);
    // A count has no currency, and the empty text also keeps valueRoom from setting space aside
    // for one.
    tiles << new SummaryStatTile(capitalizeFirst(t.tr(QStringLiteral("rows"))), QString::number(f.rowCount),
                                 QString(), false);
    auto* tileArea = new QWidget(content);
    tileArea->setObjectName(QStringLiteral("summaryTiles"));
    // The cards' style keeps 8 pixels at their sides: the tiles line up
    // with them.
    if (m_wide) {
        // Three to five tiles share the line in equal widths.
        auto* line = new QHBoxLayout(tileArea);
        line->setContentsMargins(8, 0, 8, 0);
        line->setSpacing(12);
        for (SummaryStatTile* tile : tiles)
            line->addWidget(tile, 1);
    } else {
        auto* grid = new QGridLayout(tileArea);
        grid->setContentsMargins(8, 0, 8, 0);
        grid->setSpacing(12);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        // Fills two columns row by row: the tile at index 3 goes to row 1, column 1. With an odd
        // number the last cell stays empty.
        for (int i = 0; i < tiles.size(); ++i)
            grid->addWidget(tiles[i], i / 2, i % 2);
    }
    column->addWidget(tileArea);

    // The card belongs to the content at once but is not placed; the caller still has to add it to
    // a layout.
    const auto newCard = [content](const char* name) {
        auto* card = new QFrame(content);
        card->setObjectName(QString::fromLatin1(name));
        ui::setKind(card, ui::kind::card);
        auto* v = new QVBoxLayout(card);
        v->setContentsMargins(20, 18, 20, 18);
        v->setSpacing(10);
        return card;
    };
    const auto addTitle = [](QFrame* card, const QString& text) {
        auto* title = new QLabel(text, card);
        title->setObjectName(QStringLiteral("summarySectionTitle"));
        ui::setKind(title, ui::kind::dialogTitle);
        card->layout()->addWidget(title);
    };
    // The percent of the base before margin and second tax, so changing those does not move the
    // lines: 250 of 1000 is 25. A base of 0 answers 0 rather than dividing by it.
    const auto share = [&f](double amount) {
        return f.totals.base == 0 ? 0.0 : amount / f.totals.base * 100;
    };
    const auto detail = [&t](int count) { return QString::number(count) + QLatin1Char(' ') + t.tr(QStringLiteral("rows")); };

    // Work types and sections.
    QFrame* groups = newCard("workTypesCard");
    addTitle(groups, t.tr(QStringLiteral("sumByWorkType")));
    for (const SummaryWorkTypeLine& line : f.workTypes)
        groups->layout()->addWidget(new SummaryProgressLine(t.tr(categoryTypeLabelKey(line.category)),
                                                            detail(line.rowCount), formatMoney(line.amount, currency),
                                                            share(line.amount), groups));
    // The sections go into the same card as the work types, and their heading is left out together
    // with them.
    if (f.hasNamedSection()) {
        addTitle(groups, t.tr(QStringLiteral("sumByTravaux")));
        for (const SummarySectionLine& line : f.sections) {
            QString label = QStringLiteral("\u2014");
            // A key that is empty or just spaces keeps the bare dash; any other is shown as short
            // code, dash and title.
            if (!line.key.trimmed().isEmpty()) {
                const ItemCategory category = parseItemCategory(line.key);
                label = itemCategoryShortCode(category) + QStringLiteral(" \u2014 ") + itemCategoryTitle(category);
            }
            groups->layout()->addWidget(new SummaryProgressLine(label, detail(line.rowCount),
                                                                formatMoney(line.amount, currency),
                                                                share(line.amount), groups));
        }
    }

    // The largest lines.
    QFrame* top = newCard("topLinesCard");
    addTitle(top, t.tr(QStringLiteral("sumTopLines")));
    // The rank rows bring their own space and separators, so the card's spacing of 10 would leave
    // gaps around the lines. It also applies to the gap under the title.
    static_cast<QVBoxLayout*>(top->layout())->setSpacing(0);
    // Index 0 is shown as rank 1, and the final row is told to leave out its separator. The
    // amounts are line totals, before margin and second tax.
    for (int i = 0; i < f.topLines.size(); ++i)
        top->layout()->addWidget(new SummaryRankRow(i + 1, f.topLines[i].description,
                                                    formatCurrencyAmount(currency, lineTotal(f.topLines[i])),
                                                    i == f.topLines.size() - 1, top));

    // Takes up spare height below the rows, so they stay together at the top if a card is taller
    // than its content.
    for (QFrame* card : {groups, top})
        static_cast<QVBoxLayout*>(card->layout())->addStretch(1);
    if (m_wide) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(16);
        // Both cards get half the width, while the top alignment lets each keep its own height
        // instead of stretching to the taller one.
        pair->addWidget(groups, 1, Qt::AlignTop);
        pair->addWidget(top, 1, Qt::AlignTop);
        column->addLayout(pair);
    } else {
        column->addWidget(groups);
        column->addWidget(top);
    }

    // Hours, safety and the cost by type, when there is any of them.
    QList<QWidget*> extras;
    // The working days depend on the hours here: without positive hours neither row is shown.
    if (f.labourHours > 0) {
        extras << new SummaryValueRow(t.tr(QStringLiteral("laborHours")),
                                      fixedDecimalText(f.labourHours, 1) + QStringLiteral(" h"));
        extras << new SummaryValueRow(t.tr(QStringLiteral("workingDays")), fixedDecimalText(f.workingDays, 1));
    }
    if (f.safetyCosts > 0)
        extras << new SummaryValueRow(t.tr(QStringLiteral("safetyCosts")), formatMoney(f.safetyCosts, currency));
    if (f.showsCostBreakdown()) {
        auto* heading = new QLabel(t.tr(QStringLiteral("costBreakdownByType")));
        heading->setObjectName(QStringLiteral("costBreakdownTitle"));
        ui::setKind(heading, ui::kind::dialogTitle);
        extras << heading;
        extras << new CostBreakdownBar(f.labourCost, f.materialCost, f.equipmentCost, f.overheadCost, currency, t);
    }
    // Collected first, so no empty card appears when there is nothing to show. The widgets were
    // made without a parent; the card takes them over here and deletes them with itself.
    if (!extras.isEmpty()) {
        QFrame* card = newCard("hoursCard");
        for (QWidget* w : extras) {
            w->setParent(card);
            card->layout()->addWidget(w);
        }
        column->addWidget(card);
    }
    // Spare height goes below the last card instead of being spread between the cards.
    column->addStretch(1);
    return holder;
}

void openProjectSummary(AppContainer& container, QWidget* screen)
{
    ui::Navigator* nav = ui::Navigator::of(screen);
    if (!nav)
        return;
    // The lambdas copy this pointer and use it later, when the page is built and when print is
    // clicked, so the container must outlive both the route and the page.
    AppContainer* c = &container;
    nav->push(ui::slideUpRoute([c]() -> QWidget* {
        SummaryPrintAction print;
        // Whether an export can be provided is settled when the page is built; the export itself
        // is fetched at the click. Without one the action stays empty, which print tests for.
        if (c->canProvide<SummaryPdfExport>())
            print = [c](QWidget* page, const SummaryPdfRequest& request) {
                c->get<SummaryPdfExport>().exportSummaryPdf(page, request);
            };
        return new ProjectSummaryPanel(ProjectSummarySources::from(*c), std::move(print));
    }));
}

} // namespace qd
