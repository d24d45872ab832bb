/*
 * Shows a document's progress on a card laid over the foot of its parent window. The constructor
 * builds the label, percentage and bar, then either shows the card or leaves it hidden with its
 * styles already applied. Placement is computed from the parent's current size, on showing and
 * again on each resize caught by the event filter. Progress updates touch just the bar and the
 * percentage, and dismissal ends the card's life.
 */
#include "documents/pdf_progress_card.h"

#include "core/ui/style.h"

#include <QEvent>

#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace qd {

namespace {
constexpr int kWidth = 360;
// Above the message bar's place, so that a message does not hide it.
constexpr int kBottomGap = 88;
} // namespace

PdfProgressCard::PdfProgressCard(QWidget* window, const QString& text, Shown shown) : QFrame(window)
{
    setObjectName(QStringLiteral("pdfProgressCard"));
    ui::setKind(this, ui::kind::card);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 16);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("pdfProgressText"));
    ui::setKind(label, ui::kind::body);
    // A long text (a long translation) goes on two lines rather than being cut.
    label->setWordWrap(true);
    m_percent = new QLabel(this);
    m_percent->setObjectName(QStringLiteral("pdfProgressPercent"));
    ui::setKind(m_percent, ui::kind::secondary);
    top->addWidget(label, 1);
    top->addWidget(m_percent);
    layout->addLayout(top);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("pdfProgressBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    // Busy until the page count is known.
    m_bar->setRange(0, 0);
    layout->addWidget(m_bar);
    // A child widget gets no event when its parent is resized, so the card listens to the window's
    // own events.
    window->installEventFilter(this);
    if (shown == Shown::now) {
        showOverWindow();
        return;
    }
    hide();
    ensurePolished();
    // Styles are resolved while hidden, because the size hints that place() relies on depend on
    // the final fonts.
    for (QWidget* child : findChildren<QWidget*>())
        child->ensurePolished();
    place();
}

void PdfProgressCard::showOverWindow()
{
    place();
    show();
    raise();
}

void PdfProgressCard::setProgress(int done, int total)
{
    // An unknown count leaves the bar busy and avoids a division by zero below.
    if (total <= 0)
        return;
    m_bar->setRange(0, total);
    m_bar->setValue(std::clamp(done, 0, total));
    // Taken from the clamped bar value and truncated: 3 of 7 gives 42 %, and 100 % appears only
    // when done reaches total.
    m_percent->setText(QString::number(int(100.0 * m_bar->value() / total)) + QStringLiteral(" %"));
}

void PdfProgressCard::dismiss()
{
    // deleteLater() waits for the event loop; without its name, the outgoing card is no longer
    // found by a lookup for "pdfProgressCard".
    setObjectName(QString());
    hide();
    deleteLater();
}

void PdfProgressCard::place()
{
    QWidget* w = parentWidget();
    // Leaves 16 points each side in a narrow window: 1000 wide gives 360, 300 gives 268, and 200
    // stops at the floor of 200. The width is fixed before adjustSize() so the height follows the
    // wrapped text.
    setFixedWidth(std::max(200, std::min(kWidth, w->width() - 32)));
    adjustSize();
    move((w->width() - width()) / 2, std::max(0, w->height() - height() - kBottomGap));
}

bool PdfProgressCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

} // namespace qd
