/*
 * Keeps a plain-text field as tall as its laid-out lines, between a minimum and a maximum count.
 * Text changes, resizes and font or style changes lead to fitHeight(), which picks the scroll bar
 * policy and fixes the height that fittedHeight() works out; both size hints report that same
 * height to layouts.
 */
#include "core/ui/lines_text_edit.h"

#include <QEvent>
#include <algorithm>

namespace qd::ui {

// std::clamp in fittedHeight() needs ordered bounds, so a maxLines below minLines is raised to it:
// (3, 1) gives 3 and 3.
LinesTextEdit::LinesTextEdit(int minLines, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent), m_minLines(minLines), m_maxLines(std::max(minLines, maxLines))
{
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(1);
    connect(document(), &QTextDocument::contentsChanged, this, &LinesTextEdit::fitHeight);
    fitHeight();
}

void LinesTextEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void LinesTextEdit::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    // The style sheet sets the font and the padding when it polishes.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitHeight();
}

int LinesTextEdit::fittedHeight() const
{
    // The plain-text layout measures its document in lines.
    const int lines = std::clamp(int(document()->size().height()), m_minLines, m_maxLines);
    // The frame width holds the style's border and padding.
    return lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + 2 * frameWidth() + 2;
}

QSize LinesTextEdit::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), fittedHeight()};
}

QSize LinesTextEdit::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(), fittedHeight()};
}

void LinesTextEdit::fitHeight()
{
    setVerticalScrollBarPolicy(int(document()->size().height()) > m_maxLines ? Qt::ScrollBarAsNeeded
                                                                               : Qt::ScrollBarAlwaysOff);
    const int height = fittedHeight();
    // setFixedHeight() resizes the widget and so leads back here through resizeEvent(); the
    // comparison ends that round once the height fits.
    if (height != this->height())
        setFixedHeight(height);
}

} // namespace qd::ui
