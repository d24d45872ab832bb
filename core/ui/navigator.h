#pragma once

#include "core/ui/page_route.h"

#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

class QVariantAnimation;

namespace qd::ui {

// A page that wants a say before it is popped (unsaved input, a running
// action) derives from this.
class Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Answer false to refuse a pop asked for by the user.
    virtual bool mayPop() { return true; }
};

// Fires once, when its page leaves the stack (popped, replaced or removed),
// with the result the pop carried (invalid when none).
class PageCompletion : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isDone() const { return m_done; }
    const QVariant& result() const { return m_result; }

Q_SIGNALS:
    void completed(const QVariant& result);

private:
    friend class Navigator;
    void complete(const QVariant& result);
    bool m_done = false;
    QVariant m_result;
};

// Waits for a page to leave; answers its result.
QCoro::Task<QVariant> waitForPage(QPointer<PageCompletion> completion);

// The one stack of pages of the window. The top page fills the navigator;
// changes animate as their route says.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The nearest navigator that holds a widget, if any.
    static Navigator* of(const QWidget* widget);
    // The outermost one: the application's own navigator.
    static Navigator* root(const QWidget* widget);

    PageCompletion* push(const AppPageRoute& route);
    // Replaces the top page (its completion fires with result).
    PageCompletion* pushReplacement(const AppPageRoute& route, const QVariant& result = {});
    // Removes every page, then shows the new one.
    PageCompletion* pushAndRemoveAll(const AppPageRoute& route);

    // Pops the top page when there is one below it and the page agrees.
    bool maybePop(const QVariant& result = {});
    // Pops without asking the page (the page closing itself).
    bool pop(const QVariant& result = {});
    // Removes every page above the first one.
    void popUntilFirst();
    bool canPop() const { return m_entries.size() > 1; }

    int depth() const { return int(m_entries.size()); }
    QWidget* topPage() const;
    QWidget* pageAt(int index) const;
    bool isAnimating() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void stackChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> page;
        QPointer<PageCompletion> completion;
        AppPageRoute route;
    };

    Entry makeEntry(const AppPageRoute& route);
    void showTop();
    void startAnimation();
    void finishAnimation();
    void animateIn(const Entry& entry, QWidget* below);
    void animateOut(QWidget* leaving, const AppPageRoute& route, QWidget* revealed);
    void removeEntry(Entry& entry, const QVariant& result, bool deletePage);
    void retire(QWidget* page);

    std::vector<Entry> m_entries;
    QPointer<QVariantAnimation> m_animation;
    class TransitionOverlay* m_overlay = nullptr;
    QList<QPointer<QWidget>> m_retired;
};

} // namespace qd::ui
