#pragma once

// Small pieces shared by the list pages reached from the home screen
// (dashboard, history, recycle bin, settings): emptying a rebuilt layout,
// the home button's way back, the confirmation question, the centred empty
// block and the page body that shows a spinner until its first load.

#include "core/ui/navigator.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <qcoro/qcorotask.h>

class QLayout;
class QStackedLayout;

namespace qd {

class AppContainer;
class Translations;

// Removes every item of a layout; its widgets go at the next turn.
void clearLayout(QLayout* layout);

// Replaces the whole navigation stack with a new home screen.
void goHomeFrom(QWidget* screen, AppContainer& container);

// Asks a confirmation with "cancel" and a filled button; true only when the
// user confirms (a dismissal answers false).
QCoro::Task<bool> confirmAction(QWidget* screen, AppContainer& container, QString titleKey, QString textKey,
                                QString confirmKey, bool danger);

// A centred block: a large icon, a title and, when given, a line under it.
QWidget* emptyStateBlock(char16_t icon, const QString& title, const QString& subtitle, QWidget* parent);

// What the list pages have in common: the background, the current texts,
// actions started from a click, and a rebuild whenever the language changes.
class ListPage : public ui::Page {
    Q_OBJECT
public:
    explicit ListPage(AppContainer& container, QWidget* parent = nullptr);

protected:
    const Translations& texts() const;
    // Runs an action that nobody awaits; what it throws is handled.
    void start(QCoro::Task<> task);
    // Calls rebuild after every change of language.
    void rebuildOnLanguageChange(std::function<void()> rebuild);
    void paintEvent(QPaintEvent* event) override;

    AppContainer& m_container;
};

// A body that shows a centred spinner (page 0) until the content (page 1) is
// shown.
class LoadingBody : public QWidget {
    Q_OBJECT
public:
    explicit LoadingBody(QWidget* parent = nullptr);
    void showLoading(bool loading);
    bool isLoading() const;
    // Puts a new content widget in place of the previous one.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

private:
    QStackedLayout* m_stack;
    QWidget* m_content = nullptr;
};

} // namespace qd
