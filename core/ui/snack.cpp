/*
 * Floats a message bar over the bottom of a window and removes it after a timeout, an action click
 * or a sideways drag. showSnackMessage finds the bar already there by its object name and
 * dismisses it before making the next. Window resizes and drags both end in place(), which works
 * out size and position afresh.
 */
#include "core/ui/snack.h"

#include "core/ui/button_text.h"
#include "core/ui/colors.h"
#include "core/ui/style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace qd::ui {

namespace {
constexpr int kMargin = 16;
constexpr int kMaxWidth = 640;
const char* const kObjectName = "snackBar";
constexpr qreal kRadius = 8;
} // namespace

// The window must not be null: it becomes the parent, and its resize events are watched through
// the event filter.
SnackBar::SnackBar(QWidget* window, const QString& text, const SnackOptions& options)
    : QFrame(window), m_durationMs(options.durationMs),
      m_background(options.background.value_or(QColor(0xFF323232)))
{
    setObjectName(QString::fromLatin1(kObjectName));
    // The sheet styles the text and the action; the background is each
    // message's own colour, painted here.
    setKind(this, kind::messageBar);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 8, 10);
    m_label = new QLabel(text, this);
    m_label->setObjectName(QStringLiteral("snackText"));
    m_label->setWordWrap(true);
    layout->addWidget(m_label, 1);
    if (options.action) {
        auto* button = new QPushButton(literalButtonText(options.action->label), this);
        button->setObjectName(QStringLiteral("snackAction"));
        button->setCursor(Qt::PointingHandCursor);
        auto callback = options.action->onPressed;
        // The callback is held by copy, since options is only a reference. The bar is dismissed
        // first, so a message shown by the callback finds no old bar to replace.
        connect(button, &QPushButton::clicked, this, [this, callback] {
            dismiss();
            if (callback)
                callback();
        });
        layout->addWidget(button);
    }
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SnackBar::dismiss);
    m_timer->start(m_durationMs);
    window->installEventFilter(this);
    place();
    show();
    raise();
}

void SnackBar::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_background);
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    QFrame::paintEvent(event);
}

QString SnackBar::text() const { return m_label->text(); }

void SnackBar::dismiss()
{
    // Without its name the bar is no longer found by currentSnackBar, though it lives on until the
    // event loop deletes it. The delay lets the bar's own click or mouse handler finish.
    setObjectName(QString());
    hide();
    deleteLater();
}

void SnackBar::place()
{
    QWidget* w = parentWidget();
    // A window 1000 wide gives 640, one 400 wide gives 368, and one 100 wide gives 68, which is
    // raised to 120. The width is fixed before adjustSize() so that the height can follow the
    // wrapped text.
    const int width = std::min(kMaxWidth, w->width() - 2 * kMargin);
    setFixedWidth(std::max(120, width));
    adjustSize();
    move((w->width() - this->width()) / 2 + m_dragX, w->height() - height() - kMargin);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

// Dragging the bar sideways past a third of its width dismisses it.
void SnackBar::mousePressEvent(QMouseEvent* event) { m_pressX = int(event->globalPosition().x()); }

void SnackBar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressX < 0)
        return;
    // Global coordinates, because the bar moves with the pointer and local ones would shift under
    // it.
    m_dragX = int(event->globalPosition().x()) - m_pressX;
    place();
}

void SnackBar::mouseReleaseEvent(QMouseEvent*)
{
    // Read before the reset below. At a width of 640 the limit is 213: a drag of 214 dismisses,
    // one of 213 lets the bar return to the centre.
    const bool away = std::abs(m_dragX) > width() / 3;
    m_pressX = -1;
    m_dragX = 0;
    if (away)
        dismiss();
    else
        place();
}

SnackBar* currentSnackBar(const QWidget* window)
{
    if (!window)
        return nullptr;
    return window->findChild<SnackBar*>(QString::fromLatin1(kObjectName), Qt::FindDirectChildrenOnly);
}

void showSnackMessage(const QPointer<QWidget>& screen, const QString& text, const SnackOptions& options)
{
    if (!screen)
        return;
    QWidget* window = screen->window();
    if (SnackBar* old = currentSnackBar(window))
        old->dismiss();
    new SnackBar(window, text, options);
}

} // namespace qd::ui
