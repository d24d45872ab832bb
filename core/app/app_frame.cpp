#include "core/app/app_frame.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

namespace qd {

AppFrame::AppFrame(QWidget* content, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("appFrame"));
    setFrameShape(QFrame::NoFrame);
    // Only scrolls sideways; taking the focus of clicks is not its job.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (!content)
        content = new QWidget;
    content->setMinimumWidth(kMinimumWidth);
    setWidget(content);
    qApp->installEventFilter(this);
}

void AppFrame::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The content is always as high as the frame; only the width scrolls.
    int height = viewport()->height();
    if (horizontalScrollBar()->isVisible())
        height = this->height() - horizontalScrollBar()->height();
    widget()->setFixedHeight(std::max(0, height));
}

namespace {
// Something the user clicks to act, not to type into: a button, a slider, or
// a custom control that shows the pointing hand (the currency selector).
bool isControl(const QWidget* widget, const QWidget* stop)
{
    for (const QWidget* w = widget; w && w != stop; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w))
            return true;
        if (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor)
            return true;
    }
    return false;
}
} // namespace

// A click on empty space takes the focus from the field being edited; a
// click on a control leaves it there (the style keeps buttons from taking
// it), and a click on another field moves it as usual.
bool AppFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        // A press that its widget ignores comes again to each parent; the
        // widget under the pointer is the one clicked.
        auto* receiver = static_cast<QWidget*>(watched);
        QWidget* target = receiver->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (!target)
            target = receiver;
        QWidget* focused = QApplication::focusWidget();
        if (target && focused && isAncestorOf(target) && target != focused && !focused->isAncestorOf(target)
            && !(target->focusPolicy() & Qt::ClickFocus) && !isControl(target, this))
            focused->clearFocus();
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace qd
