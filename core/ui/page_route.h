#pragma once

#include <QEasingCurve>
#include <functional>

class QWidget;

namespace qd::ui {

// Transition styles of a page change, in declaration order.
enum class TransitionType { fadeSlide, slideRight, fadeThrough, slideUp, scaleReveal };

// How the incoming page is drawn at one point of its animation: opacity,
// offset as a fraction of its own size, and scale around its centre.
struct TransitionFrame {
    double opacity = 1.0;
    double dx = 0.0;
    double dy = 0.0;
    double scale = 1.0;
};

// value runs 0 → 1 while the page comes in and 1 → 0 while it leaves.
TransitionFrame transitionFrame(TransitionType type, double value);

// The curves the transitions use.
QEasingCurve easeOutCubicCurve();
QEasingCurve easeOutCurve();
QEasingCurve revealCurve();

using PageBuilder = std::function<QWidget*()>;

struct AppPageRoute {
    static constexpr int kDefaultForwardMs = 300;
    static constexpr int kReverseMs = 250;

    PageBuilder builder;
    TransitionType transition = TransitionType::fadeSlide;
    int forwardMs = kDefaultForwardMs;
    bool fullScreenDialog = false;

    int reverseMs() const { return kReverseMs; }
};

AppPageRoute makeRoute(PageBuilder builder, TransitionType type, int forwardMs = AppPageRoute::kDefaultForwardMs,
                       bool fullScreenDialog = false);
AppPageRoute fadeThroughRoute(PageBuilder builder); // 350 ms
AppPageRoute fadeSlideRoute(PageBuilder builder);   // 300 ms
AppPageRoute slideRightRoute(PageBuilder builder);  // 300 ms
AppPageRoute scaleRevealRoute(PageBuilder builder); // 400 ms
AppPageRoute slideUpRoute(PageBuilder builder);     // 300 ms, full-screen dialog

// Global factor on every animation's duration; tests set 0 to make
// transitions instant.
double animationSpeedFactor();
void setAnimationSpeedFactor(double factor);
int scaledDuration(int ms);

} // namespace qd::ui
