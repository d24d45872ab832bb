#pragma once

// The check that a screen holds at the window size it is shown at: nothing
// squeezed below what it needs, nothing drawn over another field, nothing
// cut by its parent, and, on wide windows, no button whose text is cut.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace qd::test {

namespace layout {

// A field the user reads or fills in: these must neither overlap nor be
// squeezed.
inline bool isField(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w)
        || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTextEdit*>(w)
        || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QProgressBar*>(w)
        || qobject_cast<const QTabBar*>(w);
}

// Parts a composite widget draws inside itself (a line edit's clear button,
// a combo box's editor, a spin box's field): judged with their owner.
inline bool isInnerPart(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(p) || qobject_cast<const QComboBox*>(p)
            || qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QTabBar*>(p)
            || qobject_cast<const QScrollBar*>(p))
            return true;
        if (qobject_cast<const QAbstractScrollArea*>(p) && !qobject_cast<const QTextEdit*>(p)
            && !qobject_cast<const QPlainTextEdit*>(p))
            return false;
    }
    return false;
}

// The scroll bars and corner of a scroll area are placed by it, not by a layout.
inline bool isScrollAreaChrome(const QWidget* w)
{
    const QWidget* p = w->parentWidget();
    if (!p)
        return false;
    if (qobject_cast<const QScrollBar*>(w))
        return true;
    const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
    return area && p != area->viewport() && (p->findChild<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly));
}

inline bool isViewport(const QWidget* w)
{
    const auto* area = w ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w;
}

// Scrolled content may lie beyond the window; its scroll area does not.
inline bool isAncestorViewportContent(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (isViewport(p))
            return true;
    return false;
}

// The widget's own size needs, as a layout gives them (policy-aware).
inline QSize neededSize(const QWidget* w)
{
    const QSizePolicy policy = w->sizePolicy();
    const QSize hint = w->sizeHint();
    const QSize minHint = w->minimumSizeHint();
    QSize s(0, 0);
    if (policy.horizontalPolicy() != QSizePolicy::Ignored)
        s.setWidth(policy.horizontalPolicy() & QSizePolicy::ShrinkFlag ? minHint.width()
                                                                        : std::max(hint.width(), minHint.width()));
    if (policy.verticalPolicy() != QSizePolicy::Ignored)
        s.setHeight(policy.verticalPolicy() & QSizePolicy::ShrinkFlag ? minHint.height()
                                                                      : std::max(hint.height(), minHint.height()));
    // A widget whose height follows its width (wrapped text) needs the
    // height of the width it has.
    if (policy.verticalPolicy() != QSizePolicy::Ignored && w->hasHeightForWidth()) {
        const int forWidth = w->heightForWidth(w->width());
        if (forWidth > 0)
            s.setHeight(forWidth);
    }
    if (w->minimumWidth() > 0)
        s.setWidth(w->minimumWidth());
    if (w->minimumHeight() > 0)
        s.setHeight(w->minimumHeight());
    return s.boundedTo(w->maximumSize());
}

// The room a label's text takes, whatever size limits the label has: its
// own size hint, or for wrapped text the height at its width (and the
// longest word's width).
inline QSize labelTextSize(const QLabel* label)
{
    if (!label->wordWrap())
        return label->sizeHint();
    return {label->minimumSizeHint().width(), label->heightForWidth(label->width())};
}

inline bool holdsFigure(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// The line of the label's text (from 0) whose glyphs stand whole above
// `shownBottom` (label coordinates) while what hangs under its base line is
// cut off there; -1 when there is none.
inline int lineCutUnderItsText(const QLabel* label, int shownBottom)
{
    const QFontMetrics fm = label->fontMetrics();
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                      -label->margin());
    const int textHeight = labelTextSize(label).height() - (label->height() - room.height());
    const int lines = std::max(1, (textHeight + fm.leading()) / std::max(1, fm.lineSpacing()));
    const int height = lines * fm.lineSpacing() - fm.leading();
    int top = room.top();
    if (label->alignment() & Qt::AlignBottom)
        top = room.bottom() + 1 - height;
    else if (label->alignment() & Qt::AlignVCenter)
        top = room.top() + (room.height() - height) / 2;
    for (int i = 0; i < lines; ++i) {
        const int baseline = top + i * fm.lineSpacing() + fm.ascent();
        if (shownBottom >= baseline && shownBottom < baseline + fm.descent())
            return i;
    }
    return -1;
}

// A "&" not doubled: a button draws the letter after it underlined and
// drops the "&".
inline bool hasShortcutMark(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

inline QString describe(const QWidget* w)
{
    QString text;
    if (const auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (const auto* e = qobject_cast<const QLineEdit*>(w))
        text = e->text().isEmpty() ? e->placeholderText() : e->text();
    if (text.size() > 40)
        text = text.left(40) + QStringLiteral("…");
    QStringList path;
    for (const QWidget* p = w->parentWidget(); p && path.size() < 3; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
            path.prepend(p->objectName());
    return QStringLiteral("%1#%2%3 in %4")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
             text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text.simplified()),
             path.isEmpty() ? QStringLiteral("?") : path.join(QLatin1Char('/')));
}

inline QString rectText(const QRect& r)
{
    return QStringLiteral("%1x%2@%3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// The part of the widget that can be seen: its rectangle clipped by every
// parent up to the root, in the root's coordinates.
inline QRect visiblePart(const QWidget* w, const QWidget* root)
{
    QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        r &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
        if (p == root)
            break;
    }
    return r;
}

inline bool isAncestor(const QWidget* a, const QWidget* of)
{
    for (const QWidget* p = of->parentWidget(); p; p = p->parentWidget())
        if (p == a)
            return true;
    return false;
}

// A panel placed by hand over its siblings (a sliding panel, a sheet) is
// drawn above what it covers by design: fields under it are hidden, not
// overlapped.
inline bool onFloatingPanel(const QWidget* w, const QWidget* other)
{
    // Up to the branch right under the ancestor both share.
    for (const QWidget* branch = w; branch->parentWidget(); branch = branch->parentWidget()) {
        const QWidget* parent = branch->parentWidget();
        if (!isField(branch) && !isViewport(parent) && parent->layout() && parent->layout()->indexOf(branch) < 0
            && !qobject_cast<const QAbstractScrollArea*>(parent))
            return true;
        if (isAncestor(parent, other) || parent == other)
            return false;
    }
    return false;
}

} // namespace layout

struct LayoutCheck {
    // Button texts must not be cut (the wide windows: from 1280 px on).
    bool buttonTexts = true;
};

inline QStringList layoutFaults(QWidget* root, LayoutCheck check = {})
{
    using namespace layout;
    QStringList faults;
    QList<QWidget*> shown;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->isVisible() && !w->isWindow() && !w->objectName().startsWith(QLatin1String("qt_scrollarea")))
            shown << w;
    }
    QWidget* window = root->window();
    const QRect windowRect(QPoint(0, 0), window->size());
    QList<QWidget*> fields;
    for (QWidget* w : shown) {
        const QRect seen = visiblePart(w, root);
        // Scrolled out of view: nothing of it is on screen to judge. A field
        // squeezed to nothing is judged all the same.
        if (seen.isEmpty() && !(isField(w) && (w->width() <= 1 || w->height() <= 1)))
            continue;
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        QWidget* parent = w->parentWidget();
        // Inside its parent: a parent that cuts its child without scrolling hides part of it.
        if (parent && !isViewport(parent) && !isScrollAreaChrome(w) && !isInnerPart(w)
            && !parent->rect().adjusted(-1, -1, 1, 1).contains(w->geometry()))
            faults << QStringLiteral("%1 (%2) sticks out of its parent (%3)")
                          .arg(describe(w), rectText(w->geometry()), rectText(parent->rect()));
        if (!isInnerPart(w) && !isAncestorViewportContent(w)
            && !windowRect.adjusted(-1, -1, 1, 1).contains(inWindow))
            faults << QStringLiteral("%1 (%2) lies outside its window").arg(describe(w), rectText(inWindow));
        // Content that a scroll area cuts without a bar to reach the rest.
        if (const auto* area = qobject_cast<const QScrollArea*>(w); area && area->widget()) {
            const QWidget* content = area->widget();
            const QSize room = area->viewport()->size();
            if (content->width() > room.width() + 1 && !area->horizontalScrollBar()->isVisible())
                faults << QStringLiteral("%1 cuts its content sideways: %2 px in %3")
                              .arg(describe(w))
                              .arg(content->width())
                              .arg(room.width());
            if (content->height() > room.height() + 1 && !area->verticalScrollBar()->isVisible())
                faults << QStringLiteral("%1 cuts its content at the foot: %2 px in %3")
                              .arg(describe(w))
                              .arg(content->height())
                              .arg(room.height());
        }
        if (!isField(w) || isInnerPart(w) || isScrollAreaChrome(w))
            continue;
        fields << w;
        const QSize needed = neededSize(w);
        if (w->width() + 1 < needed.width() || w->height() + 1 < needed.height())
            faults << QStringLiteral("%1 is squeezed to %2x%3, needs %4x%5")
                          .arg(describe(w))
                          .arg(w->width())
                          .arg(w->height())
                          .arg(needed.width())
                          .arg(needed.height());
        // A label draws its whole text: whatever fixed, minimum or maximum
        // size it was given, it is as tall as its text and, on one line, as
        // wide ("1.050,00" cut at the foot reads "1.050.00").
        if (const auto* label = qobject_cast<const QLabel*>(w); label && !label->text().isEmpty()) {
            const QSize text = labelTextSize(label);
            if (w->height() + 1 < text.height() || w->width() + 1 < text.width())
                faults << QStringLiteral("%1 is drawn %2x%3 of its text's %4x%5")
                              .arg(describe(w))
                              .arg(w->width())
                              .arg(w->height())
                              .arg(text.width())
                              .arg(text.height());
        }
        // A figure at the edge of a scroll area is hidden or shown, never cut
        // under its line: digits whole with the comma's tail gone read
        // "1.050.00" for 1.050,00.
        if (const auto* label = qobject_cast<const QLabel*>(w); label && holdsFigure(label->text())) {
            const QRect shownHere(w->mapFrom(root, seen.topLeft()), seen.size());
            if (const int line = lineCutUnderItsText(label, shownHere.bottom() + 1); line >= 0)
                faults << QStringLiteral("%1 is cut under line %2 of its text: it reads whole, its foot is gone")
                              .arg(describe(w))
                              .arg(line + 1);
        }
        // A button shows its text as written: a lone "&" would turn into a
        // shortcut underline.
        if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && hasShortcutMark(button->text()))
            faults << QStringLiteral("%1 shows \"&\" as a shortcut mark").arg(describe(w));
        // A label cut shorter than the room it has (cut once, at an old width).
        if (const auto* label = qobject_cast<const QLabel*>(w); label && label->text().endsWith(QChar(0x2026))) {
            QString full = label->property("fullText").toString();
            if (full.isEmpty())
                full = label->toolTip();
            const int room = label->contentsRect().width();
            if (!full.isEmpty() && full != label->text() && !full.contains(QLatin1Char('\n'))
                && label->fontMetrics().horizontalAdvance(full) <= room)
                faults << QStringLiteral("%1 is cut although \"%2\" fits in %3 px").arg(describe(w), full).arg(room);
        }
        if (check.buttonTexts) {
            // Standard buttons clip a text that does not fit; the application's
            // own buttons elide theirs and are judged by their size needs above.
            const bool standard = qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w);
            if (const auto* button = qobject_cast<const QAbstractButton*>(w); standard && !button->text().isEmpty()) {
                const auto* tool = qobject_cast<const QToolButton*>(w);
                const bool textShown = !tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly;
                if (textShown && w->width() + 1 < w->sizeHint().width())
                    faults << QStringLiteral("%1 cuts its text: %2 px of %3")
                                  .arg(describe(w))
                                  .arg(w->width())
                                  .arg(w->sizeHint().width());
            }
        }
    }
    // No field drawn over another one (a field inside another, as a label
    // inside a button, is part of it).
    for (int i = 0; i < fields.size(); ++i) {
        const QRect a = visiblePart(fields[i], root);
        for (int j = i + 1; j < fields.size(); ++j) {
            if (isAncestor(fields[i], fields[j]) || isAncestor(fields[j], fields[i])
                || onFloatingPanel(fields[i], fields[j]) || onFloatingPanel(fields[j], fields[i]))
                continue;
            const QRect both = a & visiblePart(fields[j], root);
            if (both.width() > 2 && both.height() > 2)
                faults << QStringLiteral("%1 and %2 overlap (%3)")
                              .arg(describe(fields[i]), describe(fields[j]), rectText(both));
        }
    }
    return faults;
}

// A figure in a field shown whole: the field's text fits the room the
// field gives it, so nothing of it is scrolled away.
inline QStringList cutFieldTextFaults(const QWidget* root)
{
    QStringList faults;
    for (const QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        if (!edit->isVisible() || edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal)
            continue;
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        const QMargins margins = edit->textMargins();
        // The line edit keeps 2 px either side of its text.
        const int room = contents.width() - margins.left() - margins.right() - 4;
        const int needed = edit->fontMetrics().horizontalAdvance(edit->text());
        if (needed > room)
            faults << QStringLiteral("%1 shows %2 px of \"%3\" in %4 px")
                          .arg(edit->objectName())
                          .arg(room)
                          .arg(edit->text())
                          .arg(needed);
    }
    return faults;
}

} // namespace qd::test
