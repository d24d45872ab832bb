#pragma once

// The check of a list row's figures in the follow-up panels: each text of
// the row is inside it and over no other, and each figure reads whole or
// shows its cut with an ellipsis.

#include "followup/followup_widgets.h"
#include "pricing/margin_tax_bar.h"
#include "projects/home_screen_parts.h"
#include "tests/support/drawn_text.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace qd::test {

// The text a widget draws, as it draws it at its present width; null for a
// widget that draws none.
inline QString drawnText(const QWidget* w)
{
    if (const auto* coloured = qobject_cast<const ColouredText*>(w)) {
        // As it paints itself: the runs of text, and whether its box cuts one.
        TextRecorder recorder(coloured->size());
        const_cast<ColouredText*>(coloured)->render(&recorder);
        QString text;
        bool cut = false;
        for (const DrawnText& run : recorder.runs()) {
            text += run.text;
            cut = cut || !run.whole() || run.rect.left() < -0.5 || run.rect.right() > coloured->width() + 0.5;
        }
        return cut ? text + QStringLiteral("<cut>") : text.isNull() ? QStringLiteral("") : text;
    }
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty())
            return {};
        // A one-line label cuts what its box does not hold.
        if (!label->wordWrap()
            && label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
            return label->text() + QStringLiteral("<cut>");
        return label->text();
    }
    if (const auto* elided = qobject_cast<const ElidedLabel*>(w))
        return elided->shownText();
    if (const auto* elidedText = qobject_cast<const ElidedText*>(w))
        return elidedText->shownLines().join(QLatin1Char('\n'));
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text().isEmpty() ? QStringLiteral(" ") : button->text(); // its icon
    return {};
}

// What is wrong with the row's figures (`figures`: the texts each figure
// widget, by name, should show); empty when nothing is.
inline QStringList rowFigureFaults(const QWidget* row, const QList<std::pair<QString, QString>>& figures)
{
    QStringList faults;
    const QRect inRow = row->rect();
    QList<std::pair<const QWidget*, QRect>> texts;
    for (const QWidget* w : row->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(row) || drawnText(w).isNull())
            continue;
        const QRect r(w->mapTo(row, QPoint(0, 0)), w->size());
        if (!inRow.contains(r))
            faults << QStringLiteral("%1 \"%2\" not inside its row").arg(w->objectName(), drawnText(w));
        texts.append({w, r});
    }
    for (int i = 0; i < texts.size(); ++i) {
        for (int j = i + 1; j < texts.size(); ++j) {
            const QWidget* a = texts[i].first;
            const QWidget* b = texts[j].first;
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            if (texts[i].second.intersects(texts[j].second))
                faults << QStringLiteral("\"%1\" over \"%2\"").arg(drawnText(a), drawnText(b));
        }
    }
    for (const auto& [name, figure] : figures) {
        const QWidget* w = row->findChild<QWidget*>(name);
        if (!w || !w->isVisibleTo(row)) {
            faults << QStringLiteral("%1 not shown").arg(name);
            continue;
        }
        const QString shown = drawnText(w);
        const QChar ellipsis(0x2026);
        const bool elided = shown.endsWith(ellipsis) && shown.size() > 1 && figure.startsWith(shown.chopped(1));
        if (shown != figure && !elided)
            faults << QStringLiteral("%1 shows \"%2\" for \"%3\"").arg(name, shown, figure);
    }
    return faults;
}

} // namespace qd::test
