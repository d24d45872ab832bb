/*
 * Draws and measures the building blocks of the home page: the side panel's action cards and
 * shortcut buttons, and the header and rows of the recent list. Text goes through elidedLines both
 * when a widget computes its size and when the cards and shortcuts paint, so the two have to use
 * the same font, width and line limit. The table's header and rows share the recentcolumn widths
 * and one total width, measured beforehand from the entries. Clicks and menu choices leave through
 * callbacks given at construction; nothing here changes a project itself.
 */
#include "projects/home_screen_parts.h"

#include "core/ui/style.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/button_text.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/page_route.h"
#include "projects/project_icons.h"
#include "projects/project_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QWidgetAction>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qd {

namespace {
// Replaces the colour's alpha rather than multiplying it. The colour is a copy, so the caller's
// stays as it was.
QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return c;
}

QColor blend(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

QFont sized(QFont f, int pixels, QFont::Weight weight = QFont::Normal)
{
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

// Only the left, top and width of the rectangle count: lines run down from the top, one font
// height each, and are not cut at its bottom. Callers must limit the number of lines themselves.
// The step equals the line height used in the size calculations, so painted and reserved heights
// agree.
void paintLines(QPainter& p, const QRect& rect, const QStringList& lines, const QFont& font, const QColor& color,
                Qt::Alignment alignment = Qt::AlignLeft)
{
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(color);
    int y = rect.top();
    for (const QString& line : lines) {
        p.drawText(QRect(rect.left(), y, rect.width(), fm.height()), int(alignment | Qt::AlignVCenter), line);
        y += fm.height();
    }
}
} // namespace

// Breaks the text at the given width and returns at most maxLines lines. Empty text, or a width or
// limit of zero or less, gives an empty list, so callers that need a minimum height must add it
// themselves.
QStringList elidedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return lines;
    const QFontMetrics fm(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With maxLines 2 the first pass appends a normal line; on the second the list holds 1 = 2
        // - 1 lines, so everything from that line's start is joined into one string and elided. A
        // rest that fits comes through uncut. With maxLines 1 this already happens on the first
        // pass.
        if (lines.size() == maxLines - 1) {
            // The last line shown takes the rest, cut with an ellipsis.
            lines.append(fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

ElidedText::ElidedText(const QString& text, const QColor& color, int maxLines, QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color), m_maxLines(maxLines)
{
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth, without which a text that wraps would be given the height
    // of a single line.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// An empty text still takes one line, so the widget does not collapse to no height.
int ElidedText::heightForWidth(int width) const
{
    return std::max(1, int(elidedLines(m_text, font(), width, m_maxLines).size())) * QFontMetrics(font()).height();
}

// Asks for the text's width on one line but for no more than 400 px, plus one pixel of slack: a
// text of 250 px asks for 251, one of 900 px for 401 and then wraps or is elided. The height is
// that of one line; heightForWidth gives the real one.
QSize ElidedText::sizeHint() const
{
    const QFontMetrics fm(font());
    return {std::min(fm.horizontalAdvance(m_text), 400) + 1, fm.height()};
}

// The small width lets a layout squeeze the text far below its natural length; it then wraps and
// elides instead of widening the page.
QSize ElidedText::minimumSizeHint() const { return {24, QFontMetrics(font()).height()}; }

void ElidedText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintLines(p, rect(), shownLines(), font(), m_color, m_alignment);
}

// --- HomeActionCard

namespace {
constexpr int kCardPadding = 16;
constexpr int kCardIcon = 24;
constexpr int kCardChevron = 20;
constexpr int kCardGap = 14;
} // namespace

// The progress starts at its end value, so a card created highlighted is painted white at once,
// without an animation. The title is kept as the button's text, which paintEvent reads back. An
// empty onTap is allowed and makes a click do nothing.
HomeActionCard::HomeActionCard(char16_t icon, const QString& title, const std::optional<QString>& subtitle,
                               bool highlighted, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_subtitle(subtitle), m_highlighted(highlighted),
      m_progress(highlighted ? 1.0 : 0.0)
{
    setText(title);
    setAccessibleName(subtitle ? title + QStringLiteral(", ") + *subtitle : title);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is fixed for a given width but depends on it, because a narrower card may break
    // the subtitle into two lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QAbstractButton::clicked, this, guardedSlot([onTap = std::move(onTap)](bool) {
                if (onTap)
                    onTap();
            }));
}

void HomeActionCard::setSubtitle(const std::optional<QString>& subtitle)
{
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    setAccessibleName(subtitle ? text() + QStringLiteral(", ") + *subtitle : text());
    // A subtitle that appears, goes or wraps differently changes the card's height, so the layout
    // has to measure again; a repaint alone would draw into the old height.
    updateGeometry();
    update();
}

// Moves m_progress between 0 (outlined on the blue panel) and 1 (filled white), and paintEvent
// derives its colours from it. The running animation is stopped first, so that two of them never
// write the progress in turn.
void HomeActionCard::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    if (m_animation)
        m_animation->stop();
    auto* animation = new QVariantAnimation(this);
    // Starting from the current progress avoids a jump when the direction turns midway: a card
    // stopped at 0.6 on its way to 1 goes back from 0.6 to 0.
    animation->setStartValue(m_progress);
    animation->setEndValue(highlighted ? 1.0 : 0.0);
    animation->setDuration(ui::scaledDuration(200));
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toDouble();
        update();
    });
    m_animation = animation;
    // With no duration the end value is set directly. The animation has not been started, so
    // DeleteWhenStopped would not free it and it is deleted by hand.
    if (animation->duration() <= 0) {
        m_progress = highlighted ? 1.0 : 0.0;
        delete animation;
        update();
        return;
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QFont HomeActionCard::titleFont() const { return sized(font(), 15, QFont::DemiBold); }
QFont HomeActionCard::subtitleFont() const { return sized(font(), 12); }

// What remains beside both paddings, the icon, the chevron and the two gaps: at 280 px that is 280
// - 32 - 24 - 20 - 28 = 176. Measuring and painting both use it, which keeps their line breaks the
// same.
int HomeActionCard::textWidth(int width) const
{
    return width - 2 * kCardPadding - kCardIcon - kCardChevron - 2 * kCardGap;
}

// The title counts as one line, since it is elided and never wrapped. With a title 18 px high and
// two subtitle lines of 15 px, the text takes 18 + 2 + 30 = 50 and the card 82; without a subtitle
// the 24 px icon decides and the card is 56 high.
int HomeActionCard::heightForWidth(int width) const
{
    int height = QFontMetrics(titleFont()).height();
    if (m_subtitle)
        height += 2 + int(elidedLines(*m_subtitle, subtitleFont(), textWidth(width), 2).size())
                          * QFontMetrics(subtitleFont()).height();
    return std::max(height, kCardIcon) + 2 * kCardPadding;
}

QSize HomeActionCard::sizeHint() const { return {280, heightForWidth(280)}; }

// The fill depends on underMouse(), so entering and leaving must each ask for a repaint.
void HomeActionCard::enterEvent(QEnterEvent* event)
{
    update();
    QAbstractButton::enterEvent(event);
}

void HomeActionCard::leaveEvent(QEvent* event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

void HomeActionCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = m_progress;
    const QColor white(Qt::white);
    const QColor blue = QColor::fromRgba(kHomePanelBlue);
    // Half a pixel inwards, so that the one-pixel outline lies on whole pixels and is not cut at
    // the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    // At progress 0 the fill is fully transparent and the outline white at alpha 0.35; at 1 the
    // fill is opaque white and the outline has faded out.
    QColor fill = withAlpha(white, t);
    // Hover and press need opposite effects on the two looks: past half the progress the white
    // card is darkened slightly, before that a thin white veil lightens the blue panel behind it.
    if (underMouse() || isDown())
        fill = t > 0.5 ? white.darker(isDown() ? 108 : 103) : withAlpha(white, isDown() ? 0.16 : 0.08);
    p.setBrush(fill);
    p.setPen(QPen(withAlpha(white, 0.35 * (1.0 - t)), 1));
    p.drawRoundedRect(box, 14, 14);

    const QColor accent = blend(white, blue, t);
    const QColor subtitleColor = blend(withAlpha(white, 0.8), QColor::fromRgba(0xFF4B5563), t);
    const int iconY = (height() - kCardIcon) / 2;
    ui::materialIcon(m_icon, accent, kCardIcon).paint(&p, QRect(kCardPadding, iconY, kCardIcon, kCardIcon));
    ui::materialIcon(ui::icon::chevronRight, accent, kCardChevron)
        .paint(&p, QRect(width() - kCardPadding - kCardChevron, (height() - kCardChevron) / 2, kCardChevron,
                         kCardChevron));

    const int x = kCardPadding + kCardIcon + kCardGap;
    const int w = textWidth(width());
    const QFontMetrics tfm(titleFont());
    const QStringList sub = m_subtitle ? elidedLines(*m_subtitle, subtitleFont(), w, 2) : QStringList();
    const int textHeight =
        tfm.height() + (sub.isEmpty() ? 0 : 2 + int(sub.size()) * QFontMetrics(subtitleFont()).height());
    // Title and subtitle are centred as one block. In a card 56 px high a lone title of 18 px
    // starts at (56 - 18) / 2 = 19.
    int y = (height() - textHeight) / 2;
    paintLines(p, QRect(x, y, w, tfm.height()), {tfm.elidedText(text(), Qt::ElideRight, w)}, titleFont(), accent);
    y += tfm.height() + 2;
    // The rectangle reaches below the card, which does no harm because paintLines ignores its
    // height and sub holds two lines at most.
    paintLines(p, QRect(x, y, w, height()), sub, subtitleFont(), subtitleColor);
}

// --- HomeShortcutButton

namespace {
constexpr int kShortcutIcon = 20;
constexpr int kShortcutPadX = 12;
constexpr int kShortcutMaxLabel = 150;
} // namespace

// The fixed size policy holds the button at its sizeHint, so each setter that changes the label or
// the badge also has to call updateGeometry. As on the action card, an empty onTap is allowed.
HomeShortcutButton::HomeShortcutButton(char16_t icon, const QString& label, const std::optional<QString>& badge,
                                       std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_badge(badge)
{
    setLabel(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, guardedSlot([onTap = std::move(onTap)](bool) {
                if (onTap)
                    onTap();
            }));
}

// nullopt removes the badge and gives its width back.
void HomeShortcutButton::setBadge(const std::optional<QString>& badge)
{
    m_badge = badge;
    updateGeometry();
    update();
}

// No new layout is needed here: every icon is drawn in the same 20 px square.
void HomeShortcutButton::setIcon(char16_t icon)
{
    m_icon = icon;
    update();
}

// The raw label is kept for measuring and painting, while the button's text gets the literal form.
// The tooltip carries the whole label, which the button itself may show elided.
void HomeShortcutButton::setLabel(const QString& label)
{
    m_label = label;
    setText(ui::literalButtonText(label));
    setAccessibleName(label);
    setToolTip(label);
    updateGeometry();
}

QFont HomeShortcutButton::labelFont() const { return sized(font(), 13, QFont::Medium); }
QFont HomeShortcutButton::badgeFont() const { return sized(font(), 11, QFont::Bold); }

// Never narrower than the pill is high, so a short number gets a round badge rather than an
// upright oval. With a font height of 14 the minimum is 18; a number 20 px wide gives 32. Zero
// means there is no badge.
int HomeShortcutButton::badgeWidth() const
{
    if (!m_badge)
        return 0;
    const QFontMetrics fm(badgeFont());
    return std::max(fm.height() + 4, fm.horizontalAdvance(*m_badge) + 12);
}

QSize HomeShortcutButton::sizeHint() const
{
    const QFontMetrics fm(labelFont());
    // A little slack: the line breaker measures a hair wider than the
    // metrics, and a short label must not wrap.
    const int label = std::min(fm.horizontalAdvance(m_label) + 4, kShortcutMaxLabel);
    // A label of 100 px gets 104, one line and a button 12 + 20 + 8 + 104 + 12 = 156 wide. One of
    // 200 px is held to 150 and takes a second line, which with a 16 px font height makes the
    // button 48 high instead of the minimum 40.
    const int lines = int(elidedLines(m_label, labelFont(), label, 2).size());
    const int badge = m_badge ? badgeWidth() + 8 : 0;
    return {2 * kShortcutPadX + kShortcutIcon + 8 + label + badge,
            std::max(40, std::max(1, lines) * fm.height() + 16)};
}

void HomeShortcutButton::enterEvent(QEnterEvent* event)
{
    update();
    QAbstractButton::enterEvent(event);
}

void HomeShortcutButton::leaveEvent(QEvent* event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

void HomeShortcutButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor white(Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(white, isDown() ? 0.22 : underMouse() ? 0.16 : 0.10));
    p.drawRoundedRect(QRectF(rect()), 10, 10);

    int x = kShortcutPadX;
    ui::materialIcon(m_icon, white, kShortcutIcon)
        .paint(&p, QRect(x, (height() - kShortcutIcon) / 2, kShortcutIcon, kShortcutIcon));
    x += kShortcutIcon + 8;
    const int badge = m_badge ? badgeWidth() + 8 : 0;
    // The reverse of the sum in sizeHint, and the two must change together: a button of 156 px
    // without a badge leaves 156 - 40 - 12 = 104 for the label. The floor of 1 matters when the
    // button is squeezed, as elidedLines returns no lines for a width of zero.
    const int labelWidth = std::max(1, width() - x - kShortcutPadX - badge);
    const QStringList lines = elidedLines(m_label, labelFont(), labelWidth, 2);
    const int textHeight = int(lines.size()) * QFontMetrics(labelFont()).height();
    paintLines(p, QRect(x, (height() - textHeight) / 2, labelWidth, textHeight), lines, labelFont(), white);
    if (m_badge) {
        const QFontMetrics fm(badgeFont());
        const QRectF pill(width() - kShortcutPadX - badgeWidth(), (height() - fm.height() - 4) / 2.0, badgeWidth(),
                          fm.height() + 4);
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        p.setFont(badgeFont());
        p.setPen(QColor::fromRgba(kHomePanelBlue));
        p.drawText(pill, Qt::AlignCenter, *m_badge);
    }
}

// --- recent list

namespace {
// Shared by the header's labels and by recentTitleColumnWidth, so that the width is measured in
// the font that is drawn.
QFont columnTitleFont(const QFont& base) { return sized(base, 11, QFont::DemiBold); }

// A width of 0 leaves the label free to stretch. The accessible name keeps the original spelling,
// as only the visible text is set in capitals.
QLabel* columnTitle(const QString& text, Qt::Alignment alignment, int width, QWidget* parent)
{
    auto* label = new QLabel(text.toUpper(), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(text);
    ui::setKind(label, ui::kind::secondary);
    label->setFont(columnTitleFont(label->font()));
    label->setAlignment(alignment | Qt::AlignVCenter);
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

// A text in a fixed colour on one line (figures and dates of the cards).
QLabel* figureLabel(const QString& text, const QColor& color, QFont font, Qt::Alignment alignment, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    // The text is placed into markup, so it is escaped; otherwise a "<" or "&" in it would be read
    // as HTML. Both arguments are filled in one call, so a "%1" inside the text is not replaced.
    label->setText(QStringLiteral("<span style=\"color:%1\">%2</span>").arg(color.name(), text.toHtmlEscaped()));
    label->setAccessibleName(text);
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
} // namespace

namespace {
// A menu entry in a colour of its own (a plain menu entry takes the menu's
// text colour): icon and text, highlighted under the pointer; a click
// triggers the action and closes the menu.
class ColoredMenuRow : public QWidget {
public:
    ColoredMenuRow(QWidgetAction* action, QMenu* menu, char16_t icon, const QColor& color)
        : QWidget(menu), m_action(action), m_menu(menu), m_icon(icon), m_color(color)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
        QFont f = font();
        f.setPixelSize(13);
        setFont(f);
    }
    // The first three numbers are the left margin, the icon and the gap; their sum, 48, is where
    // paintEvent starts the text.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return {16 + 20 + 12 + fm.horizontalAdvance(m_action->text()) + 24, std::max(36, fm.height() + 16)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (underMouse())
            p.fillRect(rect(), ui::highlightColor());
        ui::materialIcon(m_icon, m_color, 20).paint(&p, QRect(16, (height() - 20) / 2, 20, 20));
        p.setPen(m_color);
        p.drawText(QRect(48, 0, width() - 56, height()), Qt::AlignVCenter | Qt::AlignLeft, m_action->text());
    }
    // A release outside the row does nothing, so the user can still drag away from a pressed
    // entry.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!rect().contains(event->position().toPoint()))
            return;
        // The triggered handler may destroy the menu, and this row with it. The guarded pointer is
        // therefore a local variable, and no member is touched after the trigger.
        QPointer<QMenu> menu = m_menu;
        m_action->trigger();
        if (menu)
            menu->close();
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QWidgetAction* m_action;
    QMenu* m_menu;
    char16_t m_icon;
    QColor m_color;
};
} // namespace

namespace {
QFont recentTotalFont(const QFont& base) { return sized(base, 14, QFont::Bold); }
} // namespace

// Finds one width for the whole list, so that the totals line up: the usual column width, or the
// widest formatted amount plus its lead where that is more. The header and every card must be
// given this same result. An empty list gives the usual width.
int recentTotalColumnWidth(const QList<RecentProjectEntry>& entries, const QFont& base)
{
    const QFontMetrics fm(recentTotalFont(base));
    int width = recentcolumn::total;
    for (const RecentProjectEntry& entry : entries)
        width = std::max(width, fm.horizontalAdvance(formatMoney(entry.total, entry.draft.currency))
                                    + recentcolumn::totalLead);
    return width;
}

int recentTitleColumnWidth(const Translations& t, const QFont& base)
{
    const QFontMetrics fm(columnTitleFont(base));
    int widest = 0;
    // The title wraps only at its blanks, so its longest word, not its whole length, sets the
    // narrowest column. Words of 60 and 95 px give 97 with the slack. The capitals are measured
    // because columnTitle shows capitals.
    for (const QString& word : t.tr(QStringLiteral("colClientProject")).toUpper().split(QLatin1Char(' ')))
        widest = std::max(widest, fm.horizontalAdvance(word));
    // The line breaker measures a hair wider than the metrics.
    return widest + 2;
}

// Repeats the column order and widths of a RecentProjectCard in table form; a column changed in
// one has to be changed in the other. Only the first column stretches and takes up the width left
// over.
RecentProjectsTableHeader::RecentProjectsTableHeader(const Translations& t, int totalWidth, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("recentTableHeader"));
    using namespace recentcolumn;
    auto* row = new QHBoxLayout(this);
    // The card's outline and padding, so that the titles stand over their
    // columns.
    row->setContentsMargins(cardPadding + 1, 0, cardPadding + 1, 4);
    row->setSpacing(0);
    // Wrapped at its blanks where the column is narrow (the Italian title
    // is wider than the column at 1280 px beside a long total).
    QLabel* first = columnTitle(t.tr(QStringLiteral("colClientProject")), Qt::AlignLeft, 0, this);
    first->setWordWrap(true);
    row->addWidget(first, 1);
    row->addWidget(columnTitle(t.tr(QStringLiteral("rows")), Qt::AlignRight, rows, this));
    row->addWidget(columnTitle(t.tr(QStringLiteral("total")), Qt::AlignRight, totalWidth, this));
    row->addSpacing(gap);
    row->addWidget(columnTitle(t.tr(QStringLiteral("colStatus")), Qt::AlignLeft, status, this));
    row->addWidget(columnTitle(t.tr(QStringLiteral("colModified")), Qt::AlignLeft, modified, this));
    // Room for the cards' menu button, which has no title; without it the titles would shift to
    // the right of their columns.
    row->addSpacing(menu);
}

// Says which actions a project offers, not their order on screen: showMenu walks its own list and
// keeps the entries whose key is in here. An archived project loses "send" and "archive". Each key
// must also be handled by HomeScreen::onProjectMenuAction.
QStringList RecentProjectCard::menuKeys(const ConfigDraft& draft)
{
    if (draft.status == ConfigStatus::archived)
        return {QStringLiteral("copy"), QStringLiteral("save"), QStringLiteral("delete")};
    return {QStringLiteral("send"), QStringLiteral("copy"), QStringLiteral("save"), QStringLiteral("archive"),
            QStringLiteral("delete")};
}

// Builds one entry of the recent list, either as a table row or as a card with the total above the
// status. The choice is final for the object, so switching between the two means building new
// cards. Being locked only adds an icon here; a click still calls onTap.
RecentProjectCard::RecentProjectCard(const RecentProjectEntry& entry, bool table, bool locked, bool last,
                                     const Translations& t, const QDateTime& now, std::function<void()> onTap,
                                     std::function<void(const QString&)> onMenu, int totalWidth, QWidget* parent)
    : QAbstractButton(parent), m_entry(entry), m_table(table), m_locked(locked), m_last(last),
      m_onMenu(std::move(onMenu))
{
    setObjectName(QStringLiteral("recentProjectCard"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setAccessibleName(projectAccessibleName(entry, t));
    // The title is data ("Dupont & Fils"): no shortcut mark.
    setText(ui::literalButtonText(projectTitle(entry.draft)));
    connect(this, &QAbstractButton::clicked, this, guardedSlot([onTap = std::move(onTap)](bool) {
                if (onTap)
                    onTap();
            }));

    using namespace recentcolumn;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(cardPadding, 12, table ? cardPadding : 8, 12);
    row->setSpacing(0);

    // Title block: lock, title, place.
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(2);
    // This stretch and the one after the place centre the title block vertically, also when there
    // is no place to show.
    titleBlock->addStretch(1);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    if (locked) {
        auto* lock = new QLabel(this);
        lock->setObjectName(QStringLiteral("recentLock"));
        lock->setPixmap(ui::materialIcon(projecticon::lock, ui::secondaryTextColor(), 16).pixmap(16, 16));
        lock->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Aligned to the top, so that the lock stays beside the first line of a title that takes
        // two.
        titleRow->addWidget(lock, 0, Qt::AlignTop);
    }
    auto* title = new ElidedText(projectTitle(entry.draft), ui::primaryTextColor(), 2, this);
    title->setObjectName(QStringLiteral("recentTitle"));
    title->setFont(sized(title->font(), 15, QFont::DemiBold));
    // Lets the mouse through to the card, so that a click on the text counts as a click on the
    // card; the other labels do the same.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleRow->addWidget(title, 1);
    titleBlock->addLayout(titleRow);
    const QString place = projectLocationText(entry.draft);
    if (!place.isEmpty()) {
        auto* location = new ElidedText(place, ui::secondaryTextColor(), 2, this);
        location->setObjectName(QStringLiteral("recentLocation"));
        location->setFont(sized(location->font(), 13));
        location->setAttribute(Qt::WA_TransparentForMouseEvents);
        titleBlock->addWidget(location);
    }
    titleBlock->addStretch(1);
    row->addLayout(titleBlock, 1);

    const QFont figures = sized(font(), 14);
    QLabel* totalLabel = figureLabel(formatMoney(entry.total, entry.draft.currency), ui::primaryTextColor(),
                                     recentTotalFont(font()), Qt::AlignRight, this);
    totalLabel->setObjectName(QStringLiteral("recentTotal"));
    auto* chip = new ProjectStatusChip(entry.draft, t, this);
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The table form gives the figures the header's fixed widths. The card form leaves out the row
    // count and the date and sets no widths, as there are no titles to line up with.
    if (table) {
        QLabel* rowCount =
            figureLabel(QString::number(entry.rowCount), ui::primaryTextColor(), figures, Qt::AlignRight, this);
        rowCount->setObjectName(QStringLiteral("recentRowCount"));
        rowCount->setFixedWidth(rows);
        totalLabel->setFixedWidth(totalWidth);
        row->addWidget(rowCount);
        row->addWidget(totalLabel);
        row->addSpacing(gap);
        // The box holds the column's width while the chip inside keeps its own; a fixed width on
        // the chip itself would stretch its shape.
        auto* chipBox = new QWidget(this);
        chipBox->setFixedWidth(status);
        chipBox->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* chipRow = new QHBoxLayout(chipBox);
        chipRow->setContentsMargins(0, 0, 0, 0);
        chipRow->addWidget(chip, 0, Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(chipBox);
        QLabel* date = figureLabel(projectDateText(entry.draft, t, now), ui::secondaryTextColor(), sized(font(), 13),
                                   Qt::AlignLeft, this);
        date->setObjectName(QStringLiteral("recentDate"));
        date->setFixedWidth(modified);
        row->addWidget(date);
    } else {
        auto* figuresBlock = new QVBoxLayout;
        figuresBlock->setSpacing(6);
        figuresBlock->addWidget(totalLabel, 0, Qt::AlignRight);
        figuresBlock->addWidget(chip, 0, Qt::AlignRight);
        row->addSpacing(12);
        row->addLayout(figuresBlock);
        row->addSpacing(4);
    }

    // The menu is built at each press, with the texts of that moment.
    const Translations* translations = &t;
    // The button's callback needs the button as anchor, but is created before the button exists.
    // It therefore shares this holder, which is filled right afterwards; were it empty, the card
    // itself would be the anchor. The callback also keeps the address of the translations, so they
    // must outlive the card.
    auto anchor = std::make_shared<QPointer<QWidget>>();
    auto* menuButton = new ProjectActionButton(
        projecticon::moreVert, t.tr(QStringLiteral("menuMore")),
        [this, anchor, translations] { showMenu(*anchor ? anchor->data() : this, *translations); }, false, this);
    menuButton->setObjectName(QStringLiteral("recentMenuButton"));
    *anchor = menuButton;
    row->addWidget(menuButton, 0, Qt::AlignVCenter);
}

// Replaces the menu of an earlier press. That one is released through deleteLater, so it is not
// destroyed in the middle of an event it may still be handling.
void RecentProjectCard::showMenu(QWidget* anchor, const Translations& t)
{
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("recentMenu"));
    struct Item {
        const char* key;
        const char* textKey;
        char16_t icon;
    };
    static constexpr Item items[] = {{"send", "sendAction", projecticon::send},
                                     {"copy", "duplicate", projecticon::copy},
                                     {"save", "saveProjectFile", projecticon::saveToDisk},
                                     {"archive", "archive", projecticon::archive},
                                     {"delete", "delete", ui::icon::deleteIcon}};
    const QStringList keys = menuKeys(m_entry.draft);
    // The order of items is the order on screen: for an archived project copy, save, a separator
    // and delete.
    for (const Item& item : items) {
        const QString key = QString::fromLatin1(item.key);
        if (!keys.contains(key))
            continue;
        const bool danger = key == QLatin1String("delete");
        if (danger)
            m_menu->addSeparator();
        const QString label = t.tr(QString::fromLatin1(item.textKey));
        QAction* action = nullptr;
        if (danger) {
            // Icon and text in the error red.
            auto* row = new QWidgetAction(m_menu);
            // The label is set on the action because ColoredMenuRow reads its text from there, for
            // measuring as well as for painting.
            row->setText(label);
            row->setDefaultWidget(new ColoredMenuRow(row, m_menu, item.icon, QColor::fromRgba(ui::kErrorRed)));
            m_menu->addAction(row);
            action = row;
        } else {
            action = m_menu->addAction(ui::materialIcon(item.icon, ui::secondaryTextColor(), 20), label);
        }
        action->setObjectName(key);
        action->setProperty("danger", danger);
        // The key is captured by value, as the loop's variable is gone by the time an entry is
        // chosen. The card is the connection's context, so nothing is called once it has been
        // destroyed.
        connect(action, &QAction::triggered, this, guardedSlot([this, key](bool) {
                    if (m_onMenu)
                        m_onMenu(key);
                }));
    }
    // popup returns at once, unlike exec, so the menu has to live on as a member after this
    // function has ended. It opens at the lower left corner of the anchor.
    m_menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

void RecentProjectCard::enterEvent(QEnterEvent* event)
{
    update();
    QAbstractButton::enterEvent(event);
}

void RecentProjectCard::leaveEvent(QEvent* event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

// Paints only the background and the dividing line; the texts are child widgets drawn on top. The
// last entry has no line, since nothing follows it to be divided from.
void RecentProjectCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (underMouse() || isDown())
        p.fillRect(rect(), withAlpha(ui::accentColor(), isDown() ? 0.08 : 0.04));
    if (!m_last)
        p.fillRect(QRect(0, height() - 1, width(), 1), ui::borderColor());
}

} // namespace qd
