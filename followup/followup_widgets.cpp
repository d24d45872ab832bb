/*
 * Paints and arranges the small widgets of the follow-up panels and manages the content of their
 * lists. The painted widgets keep their colours and text as members, and the setters only store
 * and ask for a repaint, plus a new layout where the size may change. FigureGrid picks its
 * arrangement from its width on every resize. To refill a list, a KeptListPlace is created first,
 * replaceListContent then swaps the content, and the scroll position returns when the
 * KeptListPlace goes out of scope.
 */
#include "followup/followup_widgets.h"

#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/style.h"
#include "core/ui/whole_line_scroll_area.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace qd {

FilledBox::FilledBox(QColor fill, QWidget* parent, int radius) : QFrame(parent), m_fill(fill), m_radius(radius) {}

void FilledBox::setFill(QColor fill)
{
    m_fill = fill;
    update();
}

void FilledBox::setBorder(std::optional<QColor> border)
{
    m_border = border;
    update();
}

void FilledBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards on each side, so that the 1 pixel border, centred on the path, stays
    // whole inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(m_border ? QPen(*m_border, 1) : Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(box, m_radius, m_radius);
}

ColouredText::ColouredText(QWidget* parent) : QWidget(parent), m_color(ui::primaryTextColor())
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
}

void ColouredText::setText(const QString& text)
{
    // An unchanged text costs neither a new layout of the parent nor a repaint.
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ColouredText::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ColouredText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ColouredText::setEmphasis(bool bold, int pixelSize)
{
    QFont f = font();
    f.setBold(bold);
    // Size 0 keeps the font's present size, so emphasis can change the weight alone.
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    setFont(f);
    updateGeometry();
}

void ColouredText::setElidable(bool elidable)
{
    m_elidable = elidable;
    updateGeometry();
}

// At the width sizeHint asks for, the text comes back whole, since the hint adds 2 pixels to the
// measured advance.
QString ColouredText::shownText() const
{
    if (fontMetrics().horizontalAdvance(m_text) <= width())
        return m_text;
    return fontMetrics().elidedText(m_text, Qt::ElideRight, width());
}

QSize ColouredText::sizeHint() const
{
    // The font is read when asked: the style sheet may change it when the
    // widget is polished.
    return {fontMetrics().horizontalAdvance(m_text) + 2, fontMetrics().height()};
}

QSize ColouredText::minimumSizeHint() const
{
    if (!m_elidable)
        return sizeHint();
    // A few characters and the ellipsis.
    const QString least = m_text.left(3) + QChar(0x2026);
    // The smaller of the two, because a short text such as "7" is narrower than "7" with an
    // ellipsis and must not ask for more than it needs.
    return {std::min(sizeHint().width(), fontMetrics().horizontalAdvance(least) + 2), fontMetrics().height()};
}

void ColouredText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(m_color);
    // Too narrow, the text shows its cut rather than losing its ends.
    p.drawText(rect(), int(m_alignment), shownText());
}

namespace {

// A minimum width set on the widget is not part of its size hint, so the larger of both is what
// the layout will really need.
int hintWidth(const QWidget* w)
{
    return std::max(w->minimumWidth(), w->sizeHint().width());
}

} // namespace

FigureGrid::FigureGrid(QWidget* parent, bool rules, int spacing)
    : QWidget(parent), m_grid(new QGridLayout(this)), m_withRules(rules)
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(spacing);
    m_grid->setVerticalSpacing(1);
}

void FigureGrid::addGroup(const QList<QWidget*>& texts)
{
    // A rule is added before each group but the first, so rule g - 1 always stands to the left of
    // group g; arrange relies on this index.
    if (!m_groups.isEmpty() && m_withRules) {
        auto* rule = new FilledBox(outlineColor(), this, 0);
        rule->setFixedWidth(1);
        m_rules << rule;
    }
    m_groups << texts;
    for (QWidget* w : texts)
        w->setParent(this);
    const Arrangement now = m_arrangement;
    m_arrangement = Arrangement::Stacked; // anything else, so that it is laid out anew
    arrange(now);
}

// The width all groups need side by side, each as wide as its widest text. Groups of 60 and 80
// with spacing 8 and a rule need 140 + 8 + 9 = 157.
int FigureGrid::columnsWidth() const
{
    int width = 0;
    for (const QList<QWidget*>& group : m_groups) {
        int widest = 0;
        for (const QWidget* w : group)
            widest = std::max(widest, hintWidth(w));
        width += widest;
    }
    // Spacing between two groups, and a rule with spacing on its far side.
    const int spacing = m_grid->horizontalSpacing();
    return width + std::max(0, int(m_groups.size()) - 1) * spacing + int(m_rules.size()) * (1 + spacing);
}

// Here the texts at the same position in each group share a column. Groups of widths 50, 30 and
// 40, 45 need 50 + 45 and one spacing of 8, so 103.
int FigureGrid::linesWidth() const
{
    QList<int> widest;
    for (const QList<QWidget*>& group : m_groups) {
        for (int k = 0; k < group.size(); ++k) {
            if (widest.size() <= k)
                widest << 0;
            widest[k] = std::max(widest[k], hintWidth(group[k]));
        }
    }
    int width = 0;
    for (int w : widest)
        width += w;
    return width + std::max(0, int(widest.size()) - 1) * m_grid->horizontalSpacing();
}

// Reports the width of the stacked arrangement even while columns are shown. Otherwise the present
// arrangement would hold the grid wide, and it could never be made narrow enough to switch.
QSize FigureGrid::minimumSizeHint() const
{
    int width = 0;
    for (const QList<QWidget*>& group : m_groups) {
        for (const QWidget* w : group)
            width = std::max(width, w->minimumSizeHint().width());
    }
    return {width, m_grid->minimumSize().height()};
}

void FigureGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Tries the widest arrangement first. Both limits come from the texts and rules and not from
    // the current arrangement, so a switch does not change the limits that led to it.
    arrange(width() >= columnsWidth() ? Arrangement::Columns
            : width() >= linesWidth() ? Arrangement::Lines
                                      : Arrangement::Stacked);
}

void FigureGrid::arrange(Arrangement arrangement)
{
    // Most resizes end here. It also stops a loop, as the updateGeometry below may bring another
    // resize at the same width.
    if (arrangement == m_arrangement)
        return;
    m_arrangement = arrangement;
    // Stretches belong to the grid and outlive the widgets removed from it, so those of the
    // previous arrangement are cleared first.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    for (const QList<QWidget*>& group : std::as_const(m_groups)) {
        for (QWidget* w : group)
            m_grid->removeWidget(w);
    }
    for (QWidget* rule : std::as_const(m_rules)) {
        m_grid->removeWidget(rule);
        rule->setVisible(arrangement == Arrangement::Columns);
    }
    int row = 0;
    for (int g = 0; g < m_groups.size(); ++g) {
        const QList<QWidget*>& group = m_groups[g];
        for (int k = 0; k < group.size(); ++k) {
            switch (arrangement) {
            case Arrangement::Columns: m_grid->addWidget(group[k], k, 2 * g); break;
            // Values right-aligned, so that their digits line up.
            case Arrangement::Lines: m_grid->addWidget(group[k], g, k, k > 0 ? Qt::AlignRight : Qt::Alignment()); break;
            case Arrangement::Stacked: m_grid->addWidget(group[k], row++, 0); break;
            }
        }
        // Groups take the even columns and rules the odd ones between: group 1 is in column 2,
        // with rule 0 in column 1, spanning as many rows as group 1 has texts.
        if (arrangement == Arrangement::Columns) {
            m_grid->setColumnStretch(2 * g, 1);
            if (g > 0 && m_withRules)
                m_grid->addWidget(m_rules[g - 1], 0, 2 * g - 1, int(group.size()), 1);
        }
    }
    // One group a line: the captions take what the values leave.
    if (arrangement == Arrangement::Lines)
        m_grid->setColumnStretch(0, 1);
    updateGeometry();
}

ProgressLine::ProgressLine(int height, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressLine::setProgress(double share, QColor fill, QColor track)
{
    // A share from a division by zero may be NaN or infinite; clamping would let NaN through, so
    // both count as empty.
    m_share = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
    m_fill = fill;
    m_track = track;
    update();
}

void ProgressLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal r = height() / 2.0;
    p.setBrush(m_track);
    p.drawRoundedRect(QRectF(rect()), r, r);
    if (m_share > 0) {
        p.setBrush(m_fill);
        // The fill is at least as wide as it is high, so its round ends keep their shape. At
        // height 6 and width 200, a share of 0.01 would be 2 pixels and is drawn as 6.
        p.drawRoundedRect(QRectF(0, 0, std::max(height() * 1.0, width() * m_share), height()), r, r);
    }
}

QToolButton* iconButton(const QString& name, char16_t glyph, const QColor& colour, const QString& tip,
                        QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(ui::materialIcon(glyph, colour, 20));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    ui::setKind(button, ui::kind::text);
    return button;
}

FilledBox* newPriceBadge(const QString& name, QWidget* parent)
{
    auto* badge = new FilledBox(ui::tintedSurfaceColor(ui::kOrangeSwatch), parent, 4);
    badge->setObjectName(name);
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(6, 1, 6, 1);
    auto* np = new ColouredText(badge);
    np->setText(QStringLiteral("NP"));
    np->setColor(QColor::fromRgba(ui::kDeepOrange));
    np->setEmphasis(true, 11);
    row->addWidget(np);
    return badge;
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

ColouredText* colouredText(const QString& text, const QColor& colour, const QString& name, QWidget* parent, bool bold)
{
    auto* label = new ColouredText(parent);
    label->setObjectName(name);
    label->setText(text);
    label->setColor(colour);
    label->setEmphasis(bold);
    return label;
}

QWidget* addEmptyView(QVBoxLayout* column, const QString& name, char16_t glyph, const QList<EmptyViewLine>& lines)
{
    auto* empty = new QWidget(column->parentWidget());
    empty->setObjectName(name);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(12);
    auto* icon = new QLabel(empty);
    icon->setPixmap(ui::materialIcon(glyph, ui::mutedTextColor(), 64).pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(icon);
    for (const EmptyViewLine& line : lines) {
        auto* text = new QLabel(line.text, empty);
        text->setObjectName(line.name);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        ui::setKind(text, line.kind);
        emptyColumn->addWidget(text);
    }
    // The spare height is split 1 to 2, which sets the view above the middle: of 300 free pixels,
    // 100 go above and 200 below.
    column->addStretch(1);
    column->addWidget(empty);
    column->addStretch(2);
    return empty;
}

QLabel* addEmptyText(QVBoxLayout* column, const QString& name, const QString& text)
{
    auto* empty = new QLabel(text, column->parentWidget());
    empty->setObjectName(name);
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    ui::setKind(empty, ui::kind::secondary);
    column->addStretch(1);
    column->addWidget(empty);
    column->addStretch(2);
    return empty;
}

QColor outlineColor()
{
    QColor c = ui::borderColor();
    // Scales the border's own alpha instead of replacing it, so a border already at 0.2 becomes
    // 0.1 and not stronger.
    c.setAlphaF(c.alphaF() * 0.5);
    return c;
}

namespace {

// Watches one panel's events and runs its rebuild after a theme flip. It is a child of the panel,
// so it goes with it, and a rebuild still queued is then dropped because the timer has this object
// as context.
class ThemeFollower : public QObject {
public:
    ThemeFollower(QWidget* panel, std::function<void()> rebuild)
        : QObject(panel), m_rebuild(std::move(rebuild)), m_dark(ui::isDarkTheme())
    {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The application's new style sheet reaches every widget as a style
        // change; the flag tells whether the theme itself flipped.
        if (event->type() == QEvent::StyleChange && ui::isDarkTheme() != m_dark && !m_queued) {
            // One flip can bring several style changes; the flag folds them into one rebuild. That
            // runs from the event loop, so the panel's children are not replaced while the style
            // change is still being delivered.
            m_queued = true;
            QTimer::singleShot(0, this, [this] {
                m_queued = false;
                // The theme may have flipped back before the timer fired; the cards then still
                // have the right colours.
                if (ui::isDarkTheme() == m_dark)
                    return;
                // Stored before the rebuild, so that style changes the rebuild itself causes do
                // not queue another.
                m_dark = ui::isDarkTheme();
                m_rebuild();
            });
        }
        // The event is only observed; the panel must still handle its style change.
        return false;
    }

private:
    std::function<void()> m_rebuild;
    bool m_dark;
    bool m_queued = false;
};

} // namespace

void rebuildOnThemeChange(QWidget* panel, std::function<void()> rebuild)
{
    // Not kept here, as the panel owns it. Each call adds a follower, so a panel calls this once,
    // or its rebuild runs several times for a flip.
    new ThemeFollower(panel, std::move(rebuild));
}

QWidget* captionedFigure(const QString& caption, QWidget* value, QWidget* parent, Qt::Alignment side)
{
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* label = new QLabel(caption, cell);
    ui::setKind(label, ui::kind::caption);
    column->addWidget(label, 0, side);
    value->setParent(cell);
    column->addWidget(value, 0, side);
    return cell;
}

QScrollArea* verticalList(const QString& name, QWidget* parent)
{
    auto* list = new WholeLineScrollArea(parent);
    list->setObjectName(name);
    list->setWidgetResizable(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

QVBoxLayout* replaceListContent(QScrollArea* list, const QString& name, int spacing)
{
    // takeWidget passes ownership to this function, which must therefore delete the old content.
    // Without it, setWidget would delete that content at once.
    if (QWidget* old = list->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    auto* content = new QWidget;
    content->setObjectName(name);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(spacing);
    // The layout is already on the content at this point, as the scroll area requires; lines added
    // to the returned column later still count.
    list->setWidget(content);
    return column;
}

// Reads the scroll position on construction, so it must exist before the list's content is
// replaced.
KeptListPlace::KeptListPlace(QScrollArea* list) : m_list(list), m_place(list->verticalScrollBar()->value()) {}

KeptListPlace::~KeptListPlace()
{
    // The list may have been destroyed in the meantime; the guarded pointer is then null.
    if (!m_list)
        return;
    // The scroll range follows the new lines once they are shown and laid
    // out, which the toolkit leaves for later: a first frame would show the
    // list's top. Both are done now.
    if (QWidget* content = m_list->widget(); content && content->layout()) {
        for (QWidget* line : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Lines hidden or shown on purpose carry this attribute and are left as they are.
            if (!line->testAttribute(Qt::WA_WState_ExplicitShowHide))
                line->show();
        }
        content->layout()->activate();
    }
    QEvent relayout(QEvent::LayoutRequest);
    // Sent and not posted, so the scroll area updates its range before the next statement. The
    // scroll bar limits the value to that range: a place of 500 in a list that now ends at 300
    // becomes 300.
    QCoreApplication::sendEvent(m_list, &relayout);
    m_list->verticalScrollBar()->setValue(m_place);
}

} // namespace qd
