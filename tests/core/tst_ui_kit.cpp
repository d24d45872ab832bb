/*
 * Tests the shared UI pieces, from theme colours and transition curves to page navigation,
 * dialogs, snack messages and layouts, by driving real widgets and comparing what they report. Qt
 * Test runs the private slots as separate tests, and a slot ending in _data fills the table whose
 * rows its namesake then fetches one at a time. The theme, the animation speed and the build
 * failure view are settings shared across tests, so they are put back around or inside the tests
 * that change them. Checks follow an action directly where the result must be immediate, and use
 * the QTRY macros where it may arrive through the event loop.
 */
#include "core/errors.h"
#include "core/ui/busy_button.h"
#include "core/ui/columns_layout.h"
#include "core/ui/colors.h"
#include "core/ui/error_placeholder.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/page_route.h"
#include "core/ui/responsive_layout.h"
#include "core/ui/snack.h"
#include "core/ui/whole_line_scroll_area.h"
#include "tests/support/layout_faults.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QtTest>

using namespace qd::ui;

namespace {

// Pairs a colour function with the value it must return in each theme. Aggregate initialisation
// follows the field order, so the dark value comes before the light one in each table entry.
struct ColourCase {
    QColor (*helper)();
    QRgb dark;
    QRgb light;
};

QWidget* labelPage(const QString& name)
{
    // The object name repeats the text because the tests tell pages apart by objectName. The label
    // has no parent yet; the navigator or layout that asked for it takes it from here.
    auto* page = new QLabel(name);
    page->setObjectName(name);
    return page;
}

class GuardedPage : public Page {
public:
    // Refuses to be popped until a test sets this to true.
    bool allow = false;
    bool mayPop() override { return allow; }
};

// Cubic Bézier y(x) by bisection on x(t), as a reference for the curves.
double bezierAt(double x1, double y1, double x2, double y2, double x)
{
    // One coordinate of a cubic Bézier whose end points are fixed at 0 and 1, which is why the
    // first term is missing and the last has no factor. With a = 0, b = 0.58 and t = 0.5 it gives
    // 0.375 * 0.58 + 0.125 = 0.3425.
    auto coord = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    double lo = 0, hi = 1;
    // Bisection needs x(t) to rise with t, which holds while x1 and x2 lie between 0 and 1. Sixty
    // halvings narrow the interval to the limit of a double, so the error left here is far below
    // the tolerance of the test that uses it.
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (coord(x1, x2, mid) < x ? lo : hi) = mid;
    }
    return coord(y1, y2, (lo + hi) / 2);
}

} // namespace

class TestUiKit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test and every data row. A factor of 0 lets the tests check the outcome
    // right after a push or pop; those that need a running transition set 1.0 themselves, and the
    // next init undoes it.
    void init() { setAnimationSpeedFactor(0.0); }
    // Runs even after a failed check, which leaves its test early, so a test that stopped in the
    // dark theme does not pass it on to the next one.
    void cleanup() { setDarkTheme(false); }

    void colourRolesFollowTheme()
    {
        const ColourCase cases[] = {
            {borderColor, 0xFF363648, 0xFFE5E7EB},     {secondaryTextColor, 0xFFA0A0B0, 0xFF6B7280},
            {surfaceColor, 0xFF2A2A3A, 0xFFF3F4F6},    {cardColor, 0xFF1E1E2A, 0xFFFFFFFF},
            {primaryTextColor, 0xFFE8E8EE, 0xFF1A1A2E}, {accentColor, 0xFF90CAF9, 0xFF0D47A1},
            {backgroundColor, 0xFF121218, 0xFFFAFAFA}, {mutedTextColor, 0xFF707080, 0xFF80868F},
            {highlightColor, 0xFF1A2744, 0xFFE3F2FD},
        };
        // Each function is called in both themes within one pass, so a colour remembered from the
        // first call would fail the second comparison.
        for (const auto& c : cases) {
            setDarkTheme(false);
            QCOMPARE(c.helper().rgba(), c.light);
            setDarkTheme(true);
            QCOMPARE(c.helper().rgba(), c.dark);
        }
    }

    void tintedSurfaceAndShadow()
    {
        setDarkTheme(false);
        QCOMPARE(tintedSurfaceColor(kGreenSwatch).rgba(), kGreenSwatch.shade50);
        setDarkTheme(true);
        const QColor dark = tintedSurfaceColor(kGreenSwatch);
        // In the dark theme the tint is the main colour made translucent, so rgb() is compared
        // without alpha and the alpha follows on its own. Rounding to whole percent absorbs what
        // QColor loses by storing channels as integers.
        QCOMPARE(dark.rgb(), QColor::fromRgba(kGreenSwatch.main).rgb());
        QCOMPARE(qRound(dark.alphaF() * 100), 14);
        const auto shadows = cardShadow();
        QCOMPARE(shadows.size(), 1);
        QCOMPARE(qRound(shadows[0].color.alphaF() * 100), 4);
        QCOMPARE(shadows[0].offset, QPointF(0, 1));
        QCOMPARE(shadows[0].blurRadius, 8.0);
        QCOMPARE(shadows[0].spreadRadius, 0.0);
    }

    void routeDurations_data()
    {
        QTest::addColumn<int>("forward");
        QTest::addColumn<int>("expectedForward");
        QTest::addColumn<int>("transition");
        QTest::addColumn<int>("expectedTransition");
        QTest::addColumn<bool>("fullScreen");
        const PageBuilder b = [] { return new QWidget; };
        auto row = [](const char* name, const AppPageRoute& r, int ms, TransitionType t, bool fs) {
            // The last column holds the outcome of the comparison, not the flag itself: a route
            // that is not full screen, with fs false, stores true. The enums are stored as int to
            // match the declared column type.
            QTest::newRow(name) << r.forwardMs << ms << int(r.transition) << int(t) << (r.fullScreenDialog == fs);
        };
        row("default", makeRoute(b, TransitionType::slideUp), 300, TransitionType::slideUp, false);
        row("fadeThrough", fadeThroughRoute(b), 350, TransitionType::fadeThrough, false);
        row("fadeSlide", fadeSlideRoute(b), 300, TransitionType::fadeSlide, false);
        row("slideRight", slideRightRoute(b), 300, TransitionType::slideRight, false);
        row("scaleReveal", scaleRevealRoute(b), 400, TransitionType::scaleReveal, false);
        // The only row that expects a full-screen dialog. The first row uses the same slideUp
        // transition through makeRoute and expects the flag to be off, so the flag cannot be
        // derived from the transition.
        row("slideUp page", slideUpRoute(b), 300, TransitionType::slideUp, true);
    }
    void routeDurations()
    {
        QFETCH(int, forward);
        QFETCH(int, expectedForward);
        QFETCH(int, transition);
        QFETCH(int, expectedTransition);
        QFETCH(bool, fullScreen);
        QCOMPARE(forward, expectedForward);
        QCOMPARE(transition, expectedTransition);
        QVERIFY(fullScreen);
        QCOMPARE(AppPageRoute{}.reverseMs(), 250);
    }

    void transitionFrames()
    {
        // Casting 0 to 4 relies on the transition types being numbered without gaps from 0. A type
        // added after them needs a higher limit here to be covered.
        for (int t = 0; t <= 4; ++t) {
            const auto type = TransitionType(t);
            const TransitionFrame start = transitionFrame(type, 0.0);
            const TransitionFrame end = transitionFrame(type, 1.0);
            // QCOMPARE on doubles allows a relative error, and relative to 0 that leaves no room:
            // the zeros here and below must be exact. An offset of 1e-15 at the end of a
            // transition would fail.
            QCOMPARE(start.opacity, 0.0);
            QCOMPARE(end.opacity, 1.0);
            QCOMPARE(end.dx, 0.0);
            QCOMPARE(end.dy, 0.0);
            QVERIFY(qFuzzyCompare(end.scale, 1.0));
        }
        QCOMPARE(transitionFrame(TransitionType::fadeSlide, 0).dy, 0.04);
        QCOMPARE(transitionFrame(TransitionType::slideRight, 0).dx, 0.15);
        QCOMPARE(transitionFrame(TransitionType::slideUp, 0).dy, 0.15);
        QCOMPARE(transitionFrame(TransitionType::fadeThrough, 0).scale, 0.96);
        QCOMPARE(transitionFrame(TransitionType::scaleReveal, 0).scale, 0.92);
        // Fully faded in once 75 % (fadeThrough) or 60 % (scaleReveal) has passed.
        QCOMPARE(transitionFrame(TransitionType::fadeThrough, 0.75).opacity, 1.0);
        // Together with the check at 0.75 this pins the end of the fade: still incomplete at 0.7,
        // complete at 0.75. The scaleReveal pair does the same with 0.55 and 0.6.
        QVERIFY(transitionFrame(TransitionType::fadeThrough, 0.7).opacity < 1.0);
        QCOMPARE(transitionFrame(TransitionType::scaleReveal, 0.6).opacity, 1.0);
        QVERIFY(transitionFrame(TransitionType::scaleReveal, 0.55).opacity < 1.0);
    }

    void curvesMatchReferenceBezier()
    {
        // The control points passed to bezierAt are the expected definition of each curve. The
        // tolerance of 1e-3 leaves room for the curve and the reference solving x(t) by different
        // numerical means.
        for (double x : {0.1, 0.25, 0.5, 0.8}) {
            QVERIFY(qAbs(easeOutCubicCurve().valueForProgress(x) - bezierAt(0.215, 0.61, 0.355, 1.0, x)) < 1e-3);
            QVERIFY(qAbs(easeOutCurve().valueForProgress(x) - bezierAt(0.0, 0.0, 0.58, 1.0, x)) < 1e-3);
            QVERIFY(qAbs(revealCurve().valueForProgress(x) - bezierAt(0.19, 1.0, 0.22, 1.0, x)) < 1e-3);
        }
    }

    void navigatorCompletesWithPopResult()
    {
        Navigator nav;
        nav.resize(400, 300);
        // isVisible() is true only when all ancestors are shown too, so the navigator must be
        // shown for the visibility checks below to mean anything.
        nav.show();
        nav.push(fadeSlideRoute([] { return labelPage("home"); }));
        PageCompletion* done = nav.push(slideRightRoute([] { return labelPage("form"); }));
        // The spy records only what is emitted after it is attached, so it has to be in place
        // before the pop.
        QSignalSpy spy(done, &PageCompletion::completed);
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.topPage()->objectName(), QStringLiteral("form"));
        QVERIFY(nav.topPage()->isVisible());
        QVERIFY(!nav.pageAt(0)->isVisible());
        QVERIFY(nav.pop(QStringLiteral("saved")));
        QCOMPARE(spy.count(), 1);
        // The first index picks the emission, the second its argument: the value given to pop()
        // arrives as the argument of completed.
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("saved"));
        QCOMPARE(nav.depth(), 1);
        QVERIFY(nav.topPage()->isVisible());
        // Only the home page is left, and pop() reports false rather than emptying the navigator.
        QVERIFY(!nav.pop());
    }

    void pageMayRefusePop()
    {
        Navigator nav;
        nav.push(fadeSlideRoute([] { return labelPage("home"); }));
        // Created outside the builder so that the test keeps a pointer to it. The builder hands
        // out this one object, so the route is good for a single push.
        auto* guardedPage = new GuardedPage;
        nav.push(slideRightRoute([guardedPage] { return guardedPage; }));
        // maybePop() consults the page's mayPop(), and a refusal leaves the stack as it was. The
        // page therefore still exists when allow is changed below.
        QVERIFY(!nav.maybePop());
        QCOMPARE(nav.depth(), 2);
        guardedPage->allow = true;
        QVERIFY(nav.maybePop());
        QCOMPARE(nav.depth(), 1);
    }

    void homeFromThreeDeepLeavesOneFreshPage()
    {
        Navigator nav;
        nav.resize(400, 300);
        nav.show();
        QList<PageCompletion*> completions;
        for (const char* name : {"home", "dashboard", "form"})
            completions << nav.push(fadeSlideRoute([name] { return labelPage(name); }));
        // The old and the new page are both named "home", so the name cannot tell them apart. This
        // pointer turns null when the old widget is destroyed, which shows that the page on top is
        // a new one.
        QPointer<QWidget> oldHome = nav.pageAt(0);
        QList<QSignalSpy*> spies;
        // All spies must be attached before the pages are removed. They are kept by pointer
        // because QSignalSpy, being a QObject, cannot be copied into the list.
        for (auto* c : completions)
            spies << new QSignalSpy(c, &PageCompletion::completed);
        nav.pushAndRemoveAll(fadeThroughRoute([] { return labelPage("home"); }));
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.topPage()->objectName(), QStringLiteral("home"));
        // Waits instead of checking at once, because the removed page may be destroyed later from
        // the event loop.
        QTRY_VERIFY(oldHome.isNull());
        // Every removed page completes exactly once, including the two that were covered by
        // another page.
        for (auto* s : spies)
            QCOMPARE(s->count(), 1);
        qDeleteAll(spies);
    }

    void animatedPushEndsOnTopPage()
    {
        setAnimationSpeedFactor(1.0);
        Navigator nav;
        nav.resize(400, 300);
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        nav.push(fadeSlideRoute([] { return labelPage("home"); }));
        nav.push(scaleRevealRoute([] { return labelPage("next"); }));
        // Has to hold straight after the push, before any event is processed; otherwise the wait
        // that follows would succeed without a transition having run.
        QVERIFY(nav.isAnimating());
        QTRY_VERIFY(!nav.isAnimating());
        QVERIFY(nav.topPage()->isVisible());
        QVERIFY(!nav.pageAt(0)->isVisible());
        nav.pop();
        QVERIFY(nav.isAnimating());
        QTRY_VERIFY(!nav.isAnimating());
        QCOMPARE(nav.depth(), 1);
        QVERIFY(nav.topPage()->isVisible());
    }

    void overlayDialogAnswers()
    {
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Esc answers none.
        std::optional<std::optional<QVariant>> got;
        // The outer optional of got is empty until the dialog reports back, the inner one is empty
        // when it closed without an answer. Clearing got first keeps the previous dialog's result
        // from satisfying the next wait.
        auto run = [&](QWidget* content) {
            got.reset();
            auto task = showOverlayDialog(&window, content);
            task.then([&](std::optional<QVariant> a) { got = a; });
        };
        auto* content = new QLabel(QStringLiteral("question"));
        content->setFixedSize(200, 100);
        run(content);
        auto* dialog = window.findChild<OverlayDialog*>();
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(got.has_value());
        QVERIFY(!got->has_value());

        // A click outside the content answers none; a click inside does not.
        content = new QLabel(QStringLiteral("question"));
        content->setFixedSize(200, 100);
        run(content);
        // The dialog answered before may still be a child of the window, so findChild can return
        // it. The condition is evaluated again on each try, assigning dialog anew, until an
        // unfinished one turns up.
        QTRY_VERIFY((dialog = window.findChild<OverlayDialog*>()) && !dialog->isFinished());
        // The event goes to the dialog itself with a position over the content, so the dialog has
        // to tell inside from outside by position.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->content()->geometry().center());
        QVERIFY(!got.has_value());
        // The content is 200 by 100 in a window of 600 by 400, which leaves the corner at (5, 5)
        // free.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(got.has_value());
        QVERIFY(!got->has_value());

        // An explicit answer comes back.
        content = new QLabel(QStringLiteral("question"));
        run(content);
        QTRY_VERIFY((dialog = window.findChild<OverlayDialog*>()) && !dialog->isFinished());
        dialog->finish(true);
        QTRY_VERIFY(got.has_value());
        QVERIFY(got->has_value());
        QCOMPARE((*got)->toBool(), true);
    }

    void snackReplacesAndRespectsScreen()
    {
        QWidget window;
        window.resize(800, 600);
        // The messages are requested through this child, while the bar is looked up on the window
        // that contains it.
        auto* screen = new QWidget(&window);
        window.show();
        showSnackMessage(screen, QStringLiteral("first"));
        showSnackMessage(screen, QStringLiteral("second"),
                         {QColor(0xFFD32F2F), 6000, SnackAction{QStringLiteral("Undo"), {}}});
        SnackBar* bar = currentSnackBar(&window);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("second"));
        QCOMPARE(bar->durationMs(), 6000);
        QCOMPARE(bar->background().rgba(), 0xFFD32F2Fu);
        // The second bar must be current at once, but the replaced one may take a moment to
        // disappear, hence the wait for a single remaining bar.
        QTRY_COMPARE(window.findChildren<SnackBar*>().size(), 1);
        QVERIFY(bar->findChild<QWidget*>(QStringLiteral("snackAction")));

        // Deleting the widget turns the QPointer null, as when a screen closes before its message
        // is due. The late request must leave the bar on show untouched.
        QPointer<QWidget> gone = new QWidget(&window);
        delete gone.data();
        showSnackMessage(gone, QStringLiteral("late"));
        QCOMPARE(currentSnackBar(&window)->text(), QStringLiteral("second"));
        QCOMPARE(SnackOptions{}.durationMs, 10000);
    }

    // A label from data ("Dupont & Fils") reads as written on the shared
    // buttons: its "&" is no shortcut mark that would vanish and underline
    // the next letter.
    void buttonLabelsKeepTheirAmpersand_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("one") << QStringLiteral("Dupont & Fils");
        QTest::newRow("before a letter") << QStringLiteral("R&D");
        QTest::newRow("doubled") << QStringLiteral("A && B");
    }
    void buttonLabelsKeepTheirAmpersand()
    {
        QFETCH(QString, label);
        QWidget window;
        window.resize(800, 600);
        window.show();
        showSnackMessage(&window, QStringLiteral("Projet supprimé"), {std::nullopt, 10000, SnackAction{label, {}}});
        auto* action = currentSnackBar(&window)->findChild<QPushButton*>(QStringLiteral("snackAction"));
        QVERIFY(action);

        BusyButton busy(&window);
        busy.setLabel(label);
        QCOMPARE(busy.label(), label);
        QList<QPushButton*> buttons{action, &busy};
        // Going busy empties the button's text, so leaving that state sets the text anew. The loop
        // below then checks that the restored text is still escaped.
        busy.setBusy(true);
        QCOMPARE(busy.text(), QString());
        busy.setBusy(false);
        for (QPushButton* button : buttons) {
            QString shown = button->text();
            // Undoes the doubling that makes Qt draw a plain "&": "A && B" is expected as "A &&&&
            // B" and folds back to "A && B".
            shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
            QCOMPARE(shown, label);
            // Needed besides the comparison, because an unescaped "R&D" has no pair to fold and
            // would compare equal, yet its mnemonic would be Alt+D.
            QVERIFY2(QKeySequence::mnemonic(button->text()).isEmpty(), qPrintable(button->text()));
        }
    }

    void responsiveBands_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        // The rows sit on both sides of each limit: 600 is the first tablet width and 900 the
        // first desktop width.
        QTest::newRow("900") << 900 << "desktop";
        QTest::newRow("899") << 899 << "tablet";
        QTest::newRow("600") << 600 << "tablet";
        QTest::newRow("599") << 599 << "mobile";
    }
    void responsiveBands()
    {
        QFETCH(int, width);
        QFETCH(QString, expected);
        QStringList built;
        // The outer call fixes the name, the returned builder records it when run. The list is
        // declared before the layout, so it outlives the builders that refer to it.
        auto builder = [&built](const char* name) {
            return [&built, name]() -> QWidget* {
                built << QString::fromLatin1(name);
                return labelPage(name);
            };
        };
        ResponsiveLayout layout(builder("mobile"), builder("tablet"), builder("desktop"));
        layout.resize(width, 300);
        layout.show();
        // Comparing the whole list shows that only the matching part was built, and only once.
        QTRY_COMPARE(built, QStringList{expected});
        QCOMPARE(layout.current()->objectName(), expected);
    }

    // Figures side by side while their least widths fit, the spare width
    // shared out; one under the other at the full width below that, the
    // dividers folded away. Three columns of at least 100 with two dividers
    // of 1 and spacings of 8 fit in 334.
    void columnsStackWhenTheyDoNotFit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("wide") << 600 << false;
        // Three columns of 100, two dividers of 1 and the four gaps of 8 between these five items:
        // 300 + 2 + 32 = 334.
        QTest::newRow("just fits") << 334 << false;
        QTest::newRow("one short") << 333 << true;
        QTest::newRow("narrow") << 150 << true;
    }
    void columnsStackWhenTheyDoNotFit()
    {
        QFETCH(int, width);
        QFETCH(bool, stacked);
        QWidget panel;
        auto* layout = new qd::ColumnsLayout(&panel, 8);
        QList<QWidget*> columns, dividers;
        for (int i = 0; i < 3; ++i) {
            // A divider goes in front of every column but the first, which makes two for three
            // columns.
            if (i > 0) {
                dividers << new QFrame;
                dividers.last()->setFixedWidth(1);
                layout->addDivider(dividers.last());
            }
            columns << new QLabel(QStringLiteral("1.050,00"));
            columns.last()->setMinimumSize(100, 20);
            layout->addWidget(columns.last());
        }
        QCOMPARE(layout->stacksAt(width), stacked);
        // The layout is asked for its height and then placed by hand, so the panel need not be
        // shown and the width is exactly that of the row.
        const int height = layout->heightForWidth(width);
        layout->setGeometry(QRect(0, 0, width, height));

        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QRect g = columns.at(i)->geometry();
            QVERIFY2(g.width() >= 100, qPrintable(QString::number(g.width())));
            // QRect::bottom() is the last row inside the rectangle, so an item that fills the
            // height ends at height - 1. The strict comparisons between neighbours below rely on
            // the same convention.
            QVERIFY(g.bottom() < height);
            if (stacked) {
                QCOMPARE(g.x(), 0);
                QCOMPARE(g.width(), width);
                if (i > 0)
                    QVERIFY(g.top() > columns.at(i - 1)->geometry().bottom());
            } else {
                QCOMPARE(g.y(), 0);
                if (i > 0)
                    QVERIFY(g.left() > columns.at(i - 1)->geometry().right());
            }
        }
        // Side by side, the last column must end on the last pixel of the width, so no spare width
        // is left over at the right.
        if (!stacked)
            QCOMPARE(columns.last()->geometry().right(), width - 1);
        // A divider keeps its fixed width; stacked, it has no height.
        for (QWidget* divider : std::as_const(dividers))
            QCOMPARE(divider->geometry().height(), stacked ? 0 : height);
    }

    // The page being left takes no input while the transition runs: a
    // double click on the button that pushes a page pushes it once.
    // A list of cards with figures, one line and two lines high: at every
    // height and scroll position its foot never cuts a figure under its
    // digits ("1.050,00" would read "1.050.00"), and it gives up no more
    // than the line it would have cut.
    void scrollFootEndsOnWholeLine_data()
    {
        QTest::addColumn<int>("scrolled");
        QTest::newRow("at the top") << 0;
        QTest::newRow("scrolled") << 37;
    }

    void scrollFootEndsOnWholeLine()
    {
        QFETCH(int, scrolled);
        QWidget window;
        auto* area = new qd::WholeLineScrollArea(&window);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setSpacing(5);
        for (int i = 0; i < 12; ++i) {
            auto* card = new QWidget(content);
            auto* lines = new QVBoxLayout(card);
            lines->setContentsMargins(8, 3, 8, 6);
            lines->addWidget(new QLabel(QStringLiteral("%1. 1.050,00 EUR").arg(i + 1), card));
            auto* wrapped = new QLabel(QStringLiteral("Budget: 1.234.567,89 EUR Exécuté: 1.419.752,07 EUR"), card);
            wrapped->setWordWrap(true);
            // Two thirds of the width the text needs on one line forces a wrap whatever the font:
            // a text of 300 px gets 200 px.
            wrapped->setFixedWidth(wrapped->fontMetrics().horizontalAdvance(wrapped->text()) * 2 / 3);
            lines->addWidget(wrapped);
            column->addWidget(card);
        }
        area->setWidget(content);
        window.resize(320, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int lineSpacing = content->fontMetrics().lineSpacing();

        // Faults are collected over all heights and reported together, so one run shows every
        // height that goes wrong.
        QStringList faults;
        // Steps of one pixel move the foot of the area through every position relative to the
        // lines of text.
        for (int height = 120; height <= 260; ++height) {
            area->setGeometry(0, 0, 320, height);
            area->verticalScrollBar()->setValue(scrolled);
            // Two rounds, because handling the resize and scroll events can post further events,
            // such as layout requests.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            for (const QLabel* label : content->findChildren<QLabel*>()) {
                const QRect seen = qd::test::layout::visiblePart(label, &window);
                if (seen.isEmpty())
                    continue;
                // The visible part is in window coordinates and is mapped back to the label's own,
                // in which its lines are measured. bottom() + 1 is then the first row that is no
                // longer seen.
                const QRect shown(label->mapFrom(&window, seen.topLeft()), seen.size());
                if (qd::test::layout::lineCutUnderItsText(label, shown.bottom() + 1) >= 0)
                    faults << QStringLiteral("at %1 px: \"%2\" cut under its digits").arg(height).arg(label->text());
            }
            // The opposite limit: without it, an area that hid far too much would pass. There is
            // no frame, so the difference is what the area gave up; with a line spacing of 16 and
            // a height of 200, a viewport of 184 passes and one of 183 is a fault.
            if (area->viewport()->height() < height - lineSpacing)
                faults << QStringLiteral("at %1 px: the list ends %2 px short").arg(height).arg(height - area->viewport()->height());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void doubleClickDuringTransitionPushesOnce()
    {
        setAnimationSpeedFactor(1.0);
        Navigator nav;
        nav.resize(400, 300);
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        // Counts how often the second page is built, which shows a repeated push directly, apart
        // from the depth of the stack.
        int built = 0;
        nav.push(fadeSlideRoute([&nav, &built] {
            auto* page = new QWidget;
            page->setObjectName("home");
            auto* open = new QPushButton(QStringLiteral("Open"), page);
            open->setObjectName("open");
            open->setGeometry(10, 10, 120, 40);
            QObject::connect(open, &QPushButton::clicked, &nav, [&nav, &built] {
                nav.push(slideRightRoute([&built] {
                    ++built;
                    return labelPage(QStringLiteral("next"));
                }));
            });
            return page;
        }));
        // The first push has to be over before the clicks start, or its own transition could
        // swallow the click that should open the next page.
        QTRY_VERIFY(!nav.isAnimating());
        auto* open = nav.topPage()->findChild<QPushButton*>("open");
        // The first click starts the transition. The rest of the double click, the extra click and
        // the space key all reach the same button while it runs and must have no effect.
        QTest::mouseDClick(open, Qt::LeftButton);
        QTest::mouseClick(open, Qt::LeftButton);
        QTest::keyClick(open, Qt::Key_Space);
        QCOMPARE(built, 1);
        QCOMPARE(nav.depth(), 2);
        QTRY_VERIFY(!nav.isAnimating());
        QCOMPARE(nav.topPage()->objectName(), QStringLiteral("next"));
        // Once it is over, input reaches the pages again.
        nav.pop();
        QTRY_VERIFY(!nav.isAnimating());
        // The button is still valid because its page stayed in the navigator beneath the popped
        // one.
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(built, 2);
    }

    // A builder that throws, of a whole page or of a responsive part, leaves
    // the failure view in its place; nothing escapes the event handler.
    void throwingBuildersShowThePlaceholder()
    {
        // Two of the builders throw, one a standard exception and one an AppException, so both
        // kinds are covered. The widths set below reach the parts in turn: 1000 desktop, 700
        // tablet, 400 mobile.
        ResponsiveLayout layout([]() -> QWidget* { throw std::runtime_error("mobile part broke"); },
                                [] { return labelPage(QStringLiteral("tablet")); },
                                []() -> QWidget* { throw qd::AppException(QStringLiteral("desktop part broke")); });
        layout.resize(1000, 300);
        layout.show();
        QTRY_VERIFY(layout.current());
        QCOMPARE(layout.current()->objectName(), QStringLiteral("errorPlaceholder"));
        QVERIFY(layout.current()->isVisible());
        auto* text = layout.current()->findChild<QLabel*>("errorPlaceholderText");
        QVERIFY(text);
        // The placeholder shows a general text, not the message carried by the exception.
        QCOMPARE(text->text(), QStringLiteral("Something went wrong"));
        layout.resize(700, 300);
        // A failed part does not stick: at a width whose builder works, the real part replaces the
        // placeholder.
        QTRY_COMPARE(layout.current()->objectName(), QStringLiteral("tablet"));
        layout.resize(400, 300);
        QTRY_COMPARE(layout.current()->objectName(), QStringLiteral("errorPlaceholder"));

        // With start-up's view installed, a page behaves the same.
        setBuildFailureView([] { return buildErrorPlaceholder(); });
        Navigator nav;
        nav.push(fadeSlideRoute([]() -> QWidget* { throw std::runtime_error("page broke"); }));
        // The failed page still counts as pushed, with the placeholder standing as the page on the
        // stack.
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.topPage()->objectName(), QStringLiteral("errorPlaceholder"));
        // The view is not tied to this navigator, so it is cleared here to keep it from applying
        // to later tests.
        setBuildFailureView({});
    }
};

QTEST_MAIN(TestUiKit)
#include "tst_ui_kit.moc"
