/*
 * Describes page changes and computes how they look. The route functions bundle a page builder
 * with a transition and its duration; transitionFrame() turns a progress value into opacity,
 * offset and scale through easing curves. A speed factor shared by the whole program stretches or
 * shortens the durations passed through scaledDuration().
 */
#include "core/ui/page_route.h"

#include <QPointF>

#include <algorithm>

namespace qd::ui {

namespace {
double g_speedFactor = 1.0;

// The curve runs from (0, 0) to (1, 1); the arguments are its two control points.
QEasingCurve bezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1.0, 1.0));
    return c;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
} // namespace

QEasingCurve easeOutCubicCurve() { return bezier(0.215, 0.61, 0.355, 1.0); }
QEasingCurve easeOutCurve() { return bezier(0.0, 0.0, 0.58, 1.0); }
QEasingCurve revealCurve() { return bezier(0.19, 1.0, 0.22, 1.0); }

TransitionFrame transitionFrame(TransitionType type, double value)
{
    // Built on the first call and then kept, as this function runs for each painted frame.
    static const QEasingCurve cubic = easeOutCubicCurve();
    static const QEasingCurve easeOut = easeOutCurve();
    static const QEasingCurve reveal = revealCurve();
    const double v = clamp01(value);
    TransitionFrame f;
    switch (type) {
    case TransitionType::fadeSlide: {
        const double e = cubic.valueForProgress(v);
        f.opacity = e;
        // The offset is a fraction of the page: one 600 high starts 24 pixels low and settles at
        // 0.
        f.dy = 0.04 * (1.0 - e);
        break;
    }
    case TransitionType::slideRight: {
        const double e = cubic.valueForProgress(v);
        f.opacity = e;
        f.dx = 0.15 * (1.0 - e);
        break;
    }
    case TransitionType::fadeThrough:
        // The fade is over at three quarters of the way: v = 0.375 gives the curve 0.5, and from
        // 0.75 on it gets 1. The scale goes on growing from 0.96 to 1 until the end.
        f.opacity = easeOut.valueForProgress(clamp01(v / 0.75));
        f.scale = 0.96 + 0.04 * cubic.valueForProgress(v);
        break;
    case TransitionType::slideUp: {
        const double e = cubic.valueForProgress(v);
        f.opacity = e;
        f.dy = 0.15 * (1.0 - e);
        break;
    }
    case TransitionType::scaleReveal:
        f.opacity = easeOut.valueForProgress(clamp01(v / 0.6));
        f.scale = 0.92 + 0.08 * reveal.valueForProgress(v);
        break;
    }
    return f;
}

AppPageRoute makeRoute(PageBuilder builder, TransitionType type, int forwardMs, bool fullScreenDialog)
{
    AppPageRoute r;
    r.builder = std::move(builder);
    r.transition = type;
    r.forwardMs = forwardMs;
    r.fullScreenDialog = fullScreenDialog;
    return r;
}

AppPageRoute fadeThroughRoute(PageBuilder b) { return makeRoute(std::move(b), TransitionType::fadeThrough, 350); }
AppPageRoute fadeSlideRoute(PageBuilder b) { return makeRoute(std::move(b), TransitionType::fadeSlide, 300); }
AppPageRoute slideRightRoute(PageBuilder b) { return makeRoute(std::move(b), TransitionType::slideRight, 300); }
AppPageRoute scaleRevealRoute(PageBuilder b) { return makeRoute(std::move(b), TransitionType::scaleReveal, 400); }
AppPageRoute slideUpRoute(PageBuilder b) { return makeRoute(std::move(b), TransitionType::slideUp, 300, true); }

double animationSpeedFactor() { return g_speedFactor; }
void setAnimationSpeedFactor(double factor) { g_speedFactor = std::max(0.0, factor); }
// Adding 0.5 rounds to the nearest millisecond: 250 at a factor of 0.25 is 62.5 and gives 63. A
// factor of 0 gives 0, which the navigator takes as no animation.
int scaledDuration(int ms) { return int(ms * g_speedFactor + 0.5); }

} // namespace qd::ui
