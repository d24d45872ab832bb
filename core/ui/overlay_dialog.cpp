#include "core/ui/overlay_dialog.h"

#include "core/ui/style.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <qcoro/qcorosignal.h>

namespace qd::ui {

namespace {

bool isEnterKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// A button in a scrolled list (a tile, an empty list's offer) is one of
// many choices, not the dialog's answer.
bool insideScrolledList(const QWidget* widget, const QWidget* content)
{
    for (const QWidget* w = widget->parentWidget(); w && w != content; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(w))
            return true;
    }
    return false;
}

} // namespace

OverlayDialog::OverlayDialog(QWidget* anchor, QWidget* content)
    : QWidget(anchor->window()), m_content(content), m_returnFocus(QApplication::focusWidget())
{
    setObjectName(QStringLiteral("overlayDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    content->setParent(this);
    content->adjustSize();
    window()->installEventFilter(this);
    // Sees Enter before the focused field does (see armEnter).
    qApp->installEventFilter(this);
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
    // Hidden, the dialog would hand the focus to whatever follows it in the
    // window; it goes back where it was (a card under it keeps its Esc),
    // before the answer lets a flow move it on.
    hide();
    if (m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled())
        m_returnFocus->setFocus(Qt::OtherFocusReason);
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
    if (isEnterKey(event)) {
        // Taken here in every case: the page under the scrim never gets it.
        event->accept();
        pressEnter(event);
        return;
    }
    QWidget::keyPressEvent(event);
}

QPushButton* OverlayDialog::primaryButton() const
{
    const QList<QPushButton*> buttons = m_content->findChildren<QPushButton*>();
    for (QPushButton* b : buttons) {
        if (b->isDefault() && b->isVisibleTo(m_content))
            return b->isEnabled() ? b : nullptr;
    }
    QPushButton* primary = nullptr;
    for (QPushButton* b : buttons) {
        if (!b->isVisibleTo(m_content) || b->property(kKindProperty).toString() != QLatin1String(kind::filled)
            || insideScrolledList(b, m_content))
            continue;
        if (primary)
            return nullptr; // two candidates: the dialog has no single answer
        primary = b;
    }
    return primary && primary->isEnabled() ? primary : nullptr;
}

void OverlayDialog::armEnter()
{
    // The button is chosen before the field has the key: a returnPressed
    // handler that presses it (or closes the dialog) has then answered.
    disconnect(m_enterWatch);
    m_enterPressedByField = false;
    m_enterTarget = primaryButton();
    if (m_enterTarget)
        m_enterWatch = connect(m_enterTarget, &QAbstractButton::clicked, this, [this] { m_enterPressedByField = true; });
}

void OverlayDialog::pressEnter(QKeyEvent* event)
{
    const bool pressedByField = m_enterPressedByField;
    const QPointer<QAbstractButton> armed = m_enterTarget;
    disconnect(m_enterWatch);
    m_armedKey = nullptr;
    m_enterPressedByField = false;
    // A held key does not confirm this dialog and then the next one.
    if (m_finished || event->isAutoRepeat())
        return;
    QAbstractButton* button = nullptr;
    // A focused plain button answers for itself, as Space would.
    auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (focused && !focused->isCheckable() && m_content->isAncestorOf(focused))
        button = focused;
    else
        button = primaryButton();
    if (!button || !button->isEnabled() || (button == armed && pressedByField))
        return;
    button->click();
}

bool OverlayDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == this || isAncestorOf(widget)) {
            if (type == QEvent::KeyRelease)
                m_armedKey = nullptr;
            else if (isEnterKey(static_cast<QKeyEvent*>(event)) && event != m_armedKey) {
                // The first widget of this key's way up to the dialog.
                m_armedKey = event;
                armEnter();
            }
        }
    }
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
