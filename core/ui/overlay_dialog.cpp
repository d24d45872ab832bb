#include "core/ui/overlay_dialog.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <qcoro/qcorosignal.h>

namespace qd::ui {

OverlayDialog::OverlayDialog(QWidget* anchor, QWidget* content)
    : QWidget(anchor->window()), m_content(content)
{
    setObjectName(QStringLiteral("overlayDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    content->setParent(this);
    content->adjustSize();
    window()->installEventFilter(this);
    place();
    show();
    raise();
    content->show();
    setFocus();
}

OverlayDialog::~OverlayDialog()
{
    // Closed with its window: whoever waits still gets an answer.
    if (!m_finished) {
        m_finished = true;
        Q_EMIT finished({});
    }
}

void OverlayDialog::place()
{
    setGeometry(parentWidget()->rect());
    const QSize hint = m_content->sizeHint().boundedTo(size());
    m_content->resize(hint.expandedTo(m_content->minimumSizeHint()).boundedTo(size()));
    m_content->move((width() - m_content->width()) / 2, (height() - m_content->height()) / 2);
}

void OverlayDialog::finish(const QVariant& answer)
{
    if (m_finished)
        return;
    m_finished = true;
    Q_EMIT finished(answer);
    close();
}

bool OverlayDialog::event(QEvent* event)
{
    // Content whose size hint changed (a dialog that shows a new step)
    // asks its parent to lay out again: it is centred anew.
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

void OverlayDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Content may ask for a scrim of its own with a QColor property
    // "scrimColor" (the full-screen viewers darken the window more).
    const QVariant scrim = m_content->property("scrimColor");
    p.fillRect(rect(), scrim.isValid() ? scrim.value<QColor>() : QColor(0, 0, 0, 138));
}

void OverlayDialog::mousePressEvent(QMouseEvent* event)
{
    if (m_closesOnOutsideClick && !m_content->geometry().contains(event->position().toPoint()))
        finish({});
}

void OverlayDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        finish({});
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OverlayDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<std::optional<QVariant>> showOverlayDialog(QWidget* anchor, QWidget* content)
{
    return showOverlayDialog(anchor, content, OverlayOptions{});
}

QCoro::Task<std::optional<QVariant>> showOverlayDialog(QWidget* anchor, QWidget* content, OverlayOptions options)
{
    auto* dialog = new OverlayDialog(anchor, content);
    dialog->setClosesOnOutsideClick(options.closesOnOutsideClick);
    const QVariant answer = co_await qCoro(dialog, &OverlayDialog::finished);
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer;
}

} // namespace qd::ui
