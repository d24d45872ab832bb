// The bottom sheet of a narrow grid: its scrim, its panel with the close
// button, and their placement over the window.

#include "boq/row_sheet.h"

#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/style.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qd {

RowSheet::RowSheet(QWidget* window)
    : QWidget(window), m_window(window)
{
    setObjectName(QStringLiteral("gridSheetScrim"));
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("gridRowSheet"));
    // A surface without the card's outer margin: the row card inside keeps
    // the width of a narrow window.
    ui::setKind(m_panel, ui::kind::dialog);
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 4, 0, 0);
    auto* close = new QToolButton(m_panel);
    close->setObjectName(QStringLiteral("gridSheetClose"));
    ui::setKind(close, ui::kind::text);
    close->setIcon(ui::materialIcon(ui::icon::close, ui::secondaryTextColor()));
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QToolButton::clicked, this, &RowSheet::closeRequested);
    hide();
    window->installEventFilter(this);
}

RowSheet::~RowSheet()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void RowSheet::setContent(QWidget* content)
{
    if (content)
        static_cast<QVBoxLayout*>(m_panel->layout())->addWidget(content, 1);
}

void RowSheet::open()
{
    place();
    show();
    raise();
    // Esc reaches the sheet from wherever the focus is inside it.
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

void RowSheet::place()
{
    if (!m_window)
        return;
    setGeometry(m_window->rect());
    const int h = int(height() * kHeightShare);
    m_panel->setGeometry(0, height() - h, width(), h);
}

void RowSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

void RowSheet::mousePressEvent(QMouseEvent* event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        Q_EMIT closeRequested();
    event->accept();
}

void RowSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Q_EMIT closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool RowSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize && isVisible())
        place();
    // Esc typed outside the sheet (the focus left it) closes it too: the
    // sheet is modal.
    if (watched == m_window && event->type() == QEvent::KeyPress && isVisible()
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Q_EMIT closeRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qd
