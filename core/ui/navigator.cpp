/*
 * Keeps a stack of page widgets, shows the last one and animates the changes. A push builds a page
 * in makeEntry(), then animateIn() draws a grabbed picture of it over the page below; a pop fires
 * the entry's completion, then animateOut() draws a picture of the leaving page over the revealed
 * one. A set m_animation means a transition is running: the event filter then blocks input, and
 * retire() holds pages back until finishAnimation() clears up. A running transition is ended
 * before the next one starts, since they share one overlay and one animation.
 */
#include "core/ui/navigator.h"

#include "core/ui/error_placeholder.h"

#include <QApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <qcoro/qcorosignal.h>

namespace qd::ui {

// The flag and the result are set before the signal, so a slot that comes back here returns at
// once and one that asks isDone() gets the right answer. deleteLater() keeps the object alive
// while its slots run.
void PageCompletion::complete(const QVariant& result)
{
    if (m_done)
        return;
    m_done = true;
    m_result = result;
    Q_EMIT completed(result);
    deleteLater();
}

QCoro::Task<QVariant> waitForPage(QPointer<PageCompletion> completion)
{
    if (!completion)
        co_return QVariant();
    // The signal fires once, so a wait begun after it would miss it; the stored result is used
    // instead.
    if (completion->isDone())
        co_return completion->result();
    const auto result = co_await qCoro(completion.data(), &PageCompletion::completed);
    co_return result;
}

// Draws a grabbed picture of a page while it moves in or out, so that the
// page itself never has to be transformed.
class TransitionOverlay : public QWidget {
public:
    TransitionOverlay(QWidget* parent, QPixmap pixmap, TransitionType type)
        : QWidget(parent), m_pixmap(std::move(pixmap)), m_type(type)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
    }
    void setValue(double v)
    {
        m_value = v;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TransitionFrame f = transitionFrame(m_type, m_value);
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(f.opacity);
        // The painter works in logical pixels: an 800 by 600 picture with a device pixel ratio of
        // 2 is drawn as 400 by 300.
        const QSizeF size = QSizeF(m_pixmap.size()) / m_pixmap.devicePixelRatio();
        p.translate(f.dx * size.width(), f.dy * size.height());
        // Moving the origin to the centre and back makes the scale act around the middle: at 0.96,
        // a picture 400 wide starts at x = 200 - 192 = 8.
        p.translate(size.width() / 2, size.height() / 2);
        p.scale(f.scale, f.scale);
        p.translate(-size.width() / 2, -size.height() / 2);
        p.drawPixmap(QPointF(0, 0), m_pixmap);
    }

private:
    QPixmap m_pixmap;
    TransitionType m_type;
    double m_value = 0.0;
};

Navigator::Navigator(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("navigator"));
}

// The completions are children of this widget and would be deleted with it without firing.
// Completing them here gives whoever waits an invalid result.
Navigator::~Navigator()
{
    for (auto& e : m_entries)
        if (e.completion)
            e.completion->complete({});
}

namespace {
// A page may be leaving because of a click inside it: it goes once the
// current event is over, never while its own code is still running.
void dispose(QWidget* page)
{
    if (!page)
        return;
    page->hide();
    page->deleteLater();
}

} // namespace


// The walk goes on to the top of the parent chain, so the last navigator met, the outermost, wins.
// It starts at the parent: a navigator passed in is not its own answer.
Navigator* Navigator::root(const QWidget* widget)
{
    Navigator* found = nullptr;
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* n = qobject_cast<Navigator*>(w))
            found = n;
    return found;
}

Navigator* Navigator::of(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* n = qobject_cast<Navigator*>(w))
            return n;
    return nullptr;
}

QWidget* Navigator::topPage() const { return m_entries.empty() ? nullptr : m_entries.back().page.data(); }

QWidget* Navigator::pageAt(int index) const
{
    return index >= 0 && index < depth() ? m_entries[size_t(index)].page.data() : nullptr;
}

bool Navigator::isAnimating() const { return m_animation != nullptr; }

Navigator::Entry Navigator::makeEntry(const AppPageRoute& route)
{
    Entry e;
    e.route = route;
    if (!route.builder)
        e.page = new QWidget;
    else if (hasBuildFailureView())
        e.page = buildOrPlaceholder(route.builder);
    else
        e.page = route.builder(); // before start-up installs the view, the caller hears of it
    e.page->setParent(this);
    e.page->setGeometry(rect());
    e.page->hide();
    e.completion = new PageCompletion(this);
    return e;
}

// Pages are held by QPointer, so one deleted elsewhere reads as null and is skipped.
void Navigator::showTop()
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        QWidget* page = m_entries[i].page;
        if (!page)
            continue;
        const bool top = i + 1 == m_entries.size();
        page->setGeometry(rect());
        page->setVisible(top);
        if (top)
            page->raise();
    }
}

bool Navigator::eventFilter(QObject* watched, QEvent* event)
{
    // While a transition runs, the page being left (and anything else
    // inside this navigator) takes no input: a second click on the button
    // that started it must not start another.
    if (m_animation && watched->isWidgetType()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ShortcutOverride:
            // The filter is installed on the application, so widgets outside this navigator come
            // by too and must keep their input. Accepting the event as well as returning true
            // stops Qt from offering it to the parent widget next.
            if (isAncestorOf(static_cast<QWidget*>(watched))) {
                event->accept();
                return true;
            }
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Navigator::startAnimation()
{
    qApp->installEventFilter(this);
    m_animation->start();
}

// Serves both an animation that ran out and one cut short, and does nothing harmful when none
// runs. It can be called from the animation's own finished signal, hence deleteLater() there.
// Stopping midway does not emit finished, so a caller that cuts a transition short has to show the
// right page itself.
void Navigator::finishAnimation()
{
    qApp->removeEventFilter(this);
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    delete m_overlay;
    m_overlay = nullptr;
    for (auto& page : m_retired)
        dispose(page);
    m_retired.clear();
}

// Call this after animateIn(), which decides whether an animation runs; called earlier, it would
// hide the old page at once and leave nothing under the incoming picture.
void Navigator::retire(QWidget* page)
{
    if (!page)
        return;
    // A page that left the stack stays drawn under an incoming one until
    // the animation ends.
    if (m_animation)
        m_retired.append(page);
    else
        dispose(page);
}

void Navigator::animateIn(const Entry& entry, QWidget* below)
{
    finishAnimation();
    const int duration = scaledDuration(entry.route.forwardMs);
    // With no time to fill, no page to cover or nobody to see it, the change is made at once.
    if (duration <= 0 || !below || !isVisible()) {
        showTop();
        return;
    }
    // Keep the page below on screen and draw the incoming one over it.
    entry.page->setGeometry(rect());
    // The page is still hidden and may never have been styled; without this the picture could show
    // it unstyled. The page itself appears when showTop() runs at the end.
    entry.page->ensurePolished();
    const QPixmap picture = entry.page->grab();
    below->show();
    m_overlay = new TransitionOverlay(this, picture, entry.route.transition);
    m_overlay->show();
    m_overlay->raise();
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(duration);
    auto* overlay = m_overlay;
    connect(m_animation, &QVariantAnimation::valueChanged, overlay,
            [overlay](const QVariant& v) { overlay->setValue(v.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        finishAnimation();
        showTop();
    });
    startAnimation();
}

void Navigator::animateOut(QWidget* leaving, const AppPageRoute& route, QWidget* revealed)
{
    finishAnimation();
    const int duration = scaledDuration(route.reverseMs());
    if (duration <= 0 || !leaving || !revealed || !isVisible()) {
        dispose(leaving);
        showTop();
        return;
    }
    // The picture has to be taken before dispose() hides the page. From then on only the picture
    // moves, over the page that showTop() has revealed, so the end of the animation needs no
    // second showTop().
    const QPixmap picture = leaving->grab();
    dispose(leaving);
    showTop();
    m_overlay = new TransitionOverlay(this, picture, route.transition);
    // A new overlay stands at 0.0, which for a fadeSlide means opacity 0; starting at 1.0 keeps
    // the leaving page from blinking out first.
    m_overlay->setValue(1.0);
    m_overlay->show();
    m_overlay->raise();
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(0.0);
    m_animation->setDuration(duration);
    auto* overlay = m_overlay;
    connect(m_animation, &QVariantAnimation::valueChanged, overlay,
            [overlay](const QVariant& v) { overlay->setValue(v.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] { finishAnimation(); });
    startAnimation();
}

// Pass false for deletePage when the page is still needed for a transition; the caller then
// disposes of it through retire() or animateOut().
void Navigator::removeEntry(Entry& entry, const QVariant& result, bool deletePage)
{
    if (entry.completion)
        entry.completion->complete(result);
    if (deletePage)
        dispose(entry.page);
}

PageCompletion* Navigator::push(const AppPageRoute& route)
{
    // Read before the new entry goes on, since topPage() looks at the last one.
    QWidget* below = topPage();
    m_entries.push_back(makeEntry(route));
    // The completion belongs to the navigator and deletes itself after firing, so callers that
    // keep it should hold a QPointer, as waitForPage() does.
    PageCompletion* completion = m_entries.back().completion;
    animateIn(m_entries.back(), below);
    Q_EMIT stackChanged();
    return completion;
}

PageCompletion* Navigator::pushReplacement(const AppPageRoute& route, const QVariant& result)
{
    if (m_entries.empty())
        return push(route);
    finishAnimation();
    // The copy keeps the old page and completion within reach once the slot is overwritten. The
    // depth stays the same.
    Entry old = m_entries.back();
    m_entries.back() = makeEntry(route);
    PageCompletion* completion = m_entries.back().completion;
    animateIn(m_entries.back(), old.page);
    // The old page stays under the incoming one until the animation has
    // started; it goes once it is no longer drawn.
    removeEntry(old, result, false);
    retire(old.page);
    Q_EMIT stackChanged();
    return completion;
}

PageCompletion* Navigator::pushAndRemoveAll(const AppPageRoute& route)
{
    finishAnimation();
    QWidget* below = topPage();
    std::vector<Entry> old;
    // The swap leaves the stack empty, so the new page becomes its only entry. With A, B and C on
    // it, D slides in over C, then C, B and A complete in that order with invalid results.
    old.swap(m_entries);
    m_entries.push_back(makeEntry(route));
    PageCompletion* completion = m_entries.back().completion;
    animateIn(m_entries.back(), below);
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        removeEntry(*it, {}, false);
        retire(it->page);
    }
    Q_EMIT stackChanged();
    return completion;
}

bool Navigator::maybePop(const QVariant& result)
{
    if (!canPop())
        return false;
    // A top page that does not derive from Page has no say and is popped.
    if (auto* page = qobject_cast<Page*>(topPage()); page && !page->mayPop())
        return false;
    return pop(result);
}

bool Navigator::pop(const QVariant& result)
{
    if (!canPop())
        return false;
    // The entry leaves the stack before its completion fires, so at depth 3 a listener already
    // sees 2. The copy still holds the page and route that animateOut() needs.
    Entry leaving = m_entries.back();
    m_entries.pop_back();
    removeEntry(leaving, result, false);
    animateOut(leaving.page, leaving.route, topPage());
    Q_EMIT stackChanged();
    return true;
}

void Navigator::popUntilFirst()
{
    if (!canPop())
        return;
    finishAnimation();
    // Pages go from the top down without a transition, and stackChanged is emitted once after the
    // loop, not per page.
    while (m_entries.size() > 1) {
        Entry leaving = m_entries.back();
        m_entries.pop_back();
        removeEntry(leaving, {}, true);
    }
    showTop();
    Q_EMIT stackChanged();
}

void Navigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Hidden pages are resized too, so they fit when revealed. The overlay's picture is not
    // grabbed again and keeps its old size until the transition ends.
    for (auto& e : m_entries)
        if (e.page)
            e.page->setGeometry(rect());
    if (m_overlay)
        m_overlay->setGeometry(rect());
}

} // namespace qd::ui
