// The clickable header line of a foldable panel of the row card.

#include "boq/panel_fold_header.h"

#include "boq/card_icons.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace qd {

// Shows a title, a summary and an arrow in one row, and turns a left click into a toggle of the
// fold state it shares with its owner. The state lives in the notifier, held by reference, so that
// must outlive the header. A click changes only the notifier; its changed signal then redraws the
// header and emits foldChanged, so changes made elsewhere take the same path.
PanelFoldHeader::PanelFoldHeader(PanelFoldNotifier& fold, QWidget* title, QWidget* parent)
    : QWidget(parent), m_fold(fold)
{
    setObjectName(QStringLiteral("foldHeader_") + valueName(fold.panel()));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    row->addWidget(title, 0);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("foldSummary"));
    m_summary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_summary->setWordWrap(true);
    QFont bold = m_summary->font();
    bold.setBold(true);
    bold.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    m_summary->setFont(bold);
    // Caps the wrapped summary at two text lines: with a line spacing of 17 the limit is 36
    // pixels.
    m_summary->setMaximumHeight(2 * QFontMetrics(bold).lineSpacing() + 2);
    row->addWidget(m_summary, 1);
    m_arrow = new QLabel(this);
    m_arrow->setFixedSize(20, 20);
    row->addWidget(m_arrow);
    // Refreshing first means foldChanged listeners find the header already in its new state.
    connect(&m_fold, &StateHolderBase::changed, this, [this] {
        refresh();
        Q_EMIT foldChanged(isFolded());
    });
    refresh();
}

bool PanelFoldHeader::isFolded() const { return m_fold.state(); }

void PanelFoldHeader::setSummary(const QString& summary)
{
    if (m_summary->text() != summary)
        m_summary->setText(summary);
}

QString PanelFoldHeader::summary() const { return m_summary->text(); }

void PanelFoldHeader::setTexts(const QString& unfoldText, const QString& foldText)
{
    m_unfoldText = unfoldText;
    m_foldText = foldText;
    // The tooltip is set only in refresh, so new texts need this call to show.
    refresh();
}

void PanelFoldHeader::refresh()
{
    const bool folded = isFolded();
    // Hiding keeps the label's text, so setSummary also works while unfolded.
    m_summary->setVisible(folded);
    m_arrow->setPixmap(ui::materialIcon(folded ? boq_icon::expandMore : boq_icon::expandLess,
                                        ui::secondaryTextColor(), 20)
                           .pixmap(20, 20));
    setToolTip(folded ? m_unfoldText : m_foldText);
}

void PanelFoldHeader::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        refresh(); // the arrow's colour follows the theme
}

void PanelFoldHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // The pressed widget keeps the mouse until release, so dragging off the header cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_fold.toggle();
    QWidget::mouseReleaseEvent(event);
}

} // namespace qd
