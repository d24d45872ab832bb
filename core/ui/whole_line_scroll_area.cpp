#include "core/ui/whole_line_scroll_area.h"

#include <QEvent>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>

namespace qd {

namespace {

// A line of text that stands no taller than this many lines (a button, a
// one-line text drawn by hand) is shown whole or not at all.
constexpr int kLineLikeLines = 3;

// Where a widget that draws text itself stops being cut at foot (in its
// coordinates): the top of the line the foot goes through.
int leafFoot(const QWidget* w, int foot)
{
    const QFontMetrics fm = w->fontMetrics();
    const auto* label = qobject_cast<const QLabel*>(w);
    if (label && !label->text().isEmpty() && label->textFormat() != Qt::RichText) {
        const int margin = label->margin();
        const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const int textHeight = fm.boundingRect(room, flags, label->text()).height();
        const int lines = std::max(1, (textHeight + fm.leading()) / std::max(1, fm.lineSpacing()));
        const int height = lines * fm.lineSpacing() - fm.leading();
        int top = room.top();
        if (label->alignment() & Qt::AlignBottom)
            top = room.bottom() + 1 - height;
        else if (label->alignment() & Qt::AlignVCenter)
            top = room.top() + (room.height() - height) / 2;
        for (int i = 0; i < lines; ++i) {
            const int lineTop = top + i * fm.lineSpacing();
            if (lineTop < foot && foot < lineTop + fm.height())
                return lineTop;
        }
        return foot;
    }
    return w->height() <= kLineLikeLines * fm.lineSpacing() ? 0 : foot;
}

// One pass down the widgets the foot goes through.
int footAbove(const QWidget* w, int foot)
{
    bool leaf = true;
    int result = foot;
    for (QObject* object : w->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || child->isHidden())
            continue;
        leaf = false;
        const QRect g = child->geometry();
        if (g.top() < foot && g.top() + g.height() > foot)
            result = std::min(result, g.top() + footAbove(child, foot - g.top()));
    }
    return leaf ? leafFoot(w, foot) : result;
}

} // namespace

int wholeLineFoot(const QWidget* root, int foot)
{
    // A line moved above can be cut by another widget's line beside it:
    // a few passes settle it.
    for (int pass = 0; pass < 8; ++pass) {
        const int above = footAbove(root, foot);
        if (above == foot)
            break;
        foot = above;
    }
    return foot;
}

WholeLineScrollArea::WholeLineScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    viewport()->installEventFilter(this);
    // Scrolling moves the lines under the foot: the foot follows at once.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fitFoot(); });
}

bool WholeLineScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport, and the content (the base class watches it): a new
    // content or a new size puts other lines at the foot.
    const QEvent::Type type = event->type();
    if ((watched == viewport() && type == QEvent::ChildAdded) || type == QEvent::Resize || type == QEvent::Show)
        scheduleFit();
    return QScrollArea::eventFilter(watched, event);
}

void WholeLineScrollArea::scheduleFit()
{
    // Once the content's layout has followed the new size.
    if (m_fitPending || m_fitting)
        return;
    m_fitPending = true;
    QMetaObject::invokeMethod(this, [this] { fitFoot(); }, Qt::QueuedConnection);
}

void WholeLineScrollArea::fitFoot()
{
    m_fitPending = false;
    const int full = viewport()->height() + viewportMargins().bottom();
    int bottom = 0;
    if (const QWidget* content = widget(); content && !content->isHidden()) {
        const int foot = content->y() + wholeLineFoot(content, full - content->y());
        bottom = full - foot;
        // A line that tall is rather left cut than the list shrunk for it.
        if (bottom > full / 3)
            bottom = 0;
    }
    if (bottom == viewportMargins().bottom())
        return;
    m_fitting = true;
    setViewportMargins(0, 0, 0, bottom);
    m_fitting = false;
}

} // namespace qd
