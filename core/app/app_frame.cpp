#include "core/app/app_frame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

namespace qd {

AppFrame::AppFrame(QWidget* content, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("appFrame"));
    setFrameShape(QFrame::NoFrame);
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

bool AppFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* target = qobject_cast<QWidget*>(watched);
        QWidget* focused = QApplication::focusWidget();
        if (target && focused && isAncestorOf(target) && target != focused
            && !(target->focusPolicy() & Qt::ClickFocus) && !qobject_cast<QAbstractButton*>(target))
            focused->clearFocus();
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace qd
