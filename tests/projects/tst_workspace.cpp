// The project workspace: its holders and layout rules, the read-only states,
// Ctrl+N, the view tabs and panels across widths, the header menu, and the
// complete and archive flows over a real store.

#include "core/app/app_theme.h"
#include "core/ui/colors.h"
#include "projects/data_form.h"
#include "projects/signature_capture.h"
#include "projects/workspace_actions.h"
#include "tests/projects/workspace_rig.h"
#include "tests/support/contrast.h"
#include "tests/support/menu_place.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QToolButton>

#include <cmath>

using namespace qd;
using namespace qd::test;

namespace {
QColor headerColour(ProjectWorkspaceScreen* screen) { return screen->headerColour(); }

// A translucent colour as it shows over an opaque one.
QColor over(const QColor& top, const QColor& below)
{
    // Source-over blending per channel: the top colour counts with its alpha, the lower one with
    // the rest. A red of 200 at alpha 0.6 over 255 gives 120 + 102 = 222. The lower colour's own
    // alpha is ignored and the result is opaque, so the formula holds only when the lower colour
    // is opaque.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                            float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

// The application's theme for one test; the bare style again afterwards.
struct ThemeScope {
    // Style sheet and palette belong to the application, so they outlive the test that set them.
    // Declare the scope before the widgets or the rig: C++ destroys locals in reverse order, so
    // those are gone before the destructor takes the theme away from under them.
    explicit ThemeScope(bool dark) { applyAppTheme(dark); }
    ~ThemeScope()
    {
        // A sheet and a palette are separate settings in Qt; clearing one leaves the other in
        // force. The dark flag is a third piece of state and has to go back too, or a test after a
        // dark run would start with it still set.
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
        ui::setDarkTheme(false);
    }
};
} // namespace

// The suite keeps no fields: a test that needs a page builds its own WorkspaceRig, so nothing
// passes from one test to the next through this object. Qt Test runs the private slots in
// declaration order and calls a slot once per row of the slot with the same name plus _data. Tests
// on a page act, call settle() so that queued work and layout finish, and only then read widgets
// or the store.
class TestWorkspace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ------------------------------------------------------------ rules

    void ratioIsClampedAndFollowsTheDivider_data()
    {
        // The ratio is the share of the width to the right of the divider: at x 650 of 1000 it is
        // 350 / 1000 = 0.35. At x 100 it would be 0.9 and is held at 0.5; at x 1100 it would be
        // -0.1 and is held at 0.2. The two limit rows land exactly on the bounds and must pass
        // unchanged.
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("ratio");
        QTest::newRow("inside") << 650.0 << 1000.0 << 0.35;
        QTest::newRow("past the grid") << 100.0 << 1000.0 << 0.5;
        QTest::newRow("past the right edge") << 1100.0 << 1000.0 << 0.2;
        QTest::newRow("limit low") << 800.0 << 1000.0 << 0.2;
        QTest::newRow("limit high") << 500.0 << 1000.0 << 0.5;
    }
    void ratioIsClampedAndFollowsTheDivider()
    {
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(double, ratio);
        ModulePanelRatioNotifier holder;
        QCOMPARE(holder.value(), 0.3);
        holder.setRatio(dividerRatio(x, width));
        // A relative comparison, as 0.35 has no exact binary form and the division may differ in
        // the last bits. qFuzzyCompare is unsuited to values at zero, which cannot occur here
        // because the expected ratios run from 0.2 to 0.5.
        QVERIFY2(qFuzzyCompare(holder.value(), ratio), qPrintable(QString::number(holder.value())));
    }

    void ratioSetterClampsDirectValues()
    {
        // The setter keeps the range 0.2 to 0.5 by itself, so a caller that does not go through
        // dividerRatio() cannot store a ratio outside it.
        ModulePanelRatioNotifier holder;
        holder.setRatio(0.1);
        QCOMPARE(holder.value(), 0.2);
        holder.setRatio(0.7);
        QCOMPARE(holder.value(), 0.5);
    }

    void toggleOpensSwitchesAndCloses()
    {
        ModuleSelectionNotifier holder;
        // toggle() returns the selection after the change. A module opens from nothing, another
        // module replaces it without a closed state in between, and the same module a second time
        // leaves an empty optional.
        QCOMPARE(holder.toggle(ModuleType::sal), std::optional<ModuleType>(ModuleType::sal));
        QCOMPARE(holder.toggle(ModuleType::libretto), std::optional<ModuleType>(ModuleType::libretto));
        QCOMPARE(holder.toggle(ModuleType::libretto), std::optional<ModuleType>());
        // The last toggle left nothing selected, so a module is opened again first; otherwise
        // clear() would have nothing to remove and the check would prove nothing.
        holder.toggle(ModuleType::variants);
        holder.clear();
        QCOMPARE(holder.value(), std::optional<ModuleType>());
    }

    void viewTabSelection_data()
    {
        // An open module matters only in the workspace section, where the mark moves from the
        // workspace tab to the modules tab. In the coordinates and listing sections the expected
        // letter is the same with and without a module, so a module left open there marks no
        // second tab.
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("module");
        QTest::addColumn<QString>("selected"); // one letter per tab: c w l m
        QTest::newRow("coordinates") << int(ProjectTab::coordinates) << false << "c";
        QTest::newRow("coordinates, module open") << int(ProjectTab::coordinates) << true << "c";
        QTest::newRow("workspace") << int(ProjectTab::workspace) << false << "w";
        QTest::newRow("workspace, module open") << int(ProjectTab::workspace) << true << "m";
        QTest::newRow("listing") << int(ProjectTab::listing) << false << "l";
        QTest::newRow("listing, module open") << int(ProjectTab::listing) << true << "l";
    }
    void viewTabSelection()
    {
        QFETCH(int, section);
        QFETCH(bool, module);
        QFETCH(QString, selected);
        QString got;
        // The letters of the selected tabs are joined in this order. Exactly one tab must answer:
        // two marked tabs would give a string such as "wm" and none an empty one, and both fail
        // against the single expected letter.
        const std::pair<WorkspaceViewTab, char> tabs[] = {{WorkspaceViewTab::coordinates, 'c'},
                                                          {WorkspaceViewTab::workspace, 'w'},
                                                          {WorkspaceViewTab::listing, 'l'},
                                                          {WorkspaceViewTab::modules, 'm'}};
        for (auto [tab, letter] : tabs)
            if (isViewTabSelected(tab, ProjectTab(section), module))
                got += QLatin1Char(letter);
        QCOMPARE(got, selected);
    }

    void priceListPanelGeometry_data()
    {
        // From a body width of 900 on, the panel is 460 wide and sits at the right edge: 1400 -
        // 460 = 940. Below that it takes nine tenths, rounded down: 899 gives 809 and x 90.
        // Hidden, it keeps its size and starts 24 px past the right edge, at 1424 for a body of
        // 1400 and at 524 for one of 500.
        QTest::addColumn<QSize>("body");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("wide open") << QSize(1400, 600) << true << QRect(940, 0, 460, 600);
        QTest::newRow("wide hidden") << QSize(1400, 600) << false << QRect(1424, 0, 460, 600);
        QTest::newRow("at 900") << QSize(900, 500) << true << QRect(440, 0, 460, 500);
        QTest::newRow("narrow open") << QSize(899, 500) << true << QRect(90, 0, 809, 500);
        QTest::newRow("narrow hidden") << QSize(500, 500) << false << QRect(524, 0, 450, 500);
    }
    void priceListPanelGeometry()
    {
        QFETCH(QSize, body);
        QFETCH(bool, open);
        QFETCH(QRect, rect);
        QCOMPARE(priceListPanelRect(body, open), rect);
    }

    void readOnlyScopeAnswersTheNearestFlag()
    {
        // Two nested scopes with opposite flags. The leaf must get the inner answer although the
        // outer scope is read-only, while the widget that holds the inner scope still belongs to
        // the outer one. A widget in no scope counts as editable.
        ReadOnlyScope outer(true);
        auto* inner = new ReadOnlyScope(false);
        auto* leaf = new QWidget;
        inner->setContent(leaf);
        outer.setContent(inner);
        QVERIFY(!ReadOnlyScope::of(leaf));
        QVERIFY(ReadOnlyScope::of(inner->parentWidget()));
        QWidget loose;
        QVERIFY(!ReadOnlyScope::of(&loose));
        // The signal reports changes only: setting the value the scope already has must stay
        // silent, so the count goes 0 and then 1.
        QSignalSpy changes(inner, &ReadOnlyScope::readOnlyChanged);
        inner->setReadOnly(false);
        QCOMPARE(changes.count(), 0);
        inner->setReadOnly(true);
        QCOMPARE(changes.count(), 1);
        QVERIFY(ReadOnlyScope::of(leaf));
        QVERIFY(!leaf->isEnabled());
        // The scopes are never shown in this test, so isVisible() would be false for the veil in
        // either state. isVisibleTo() asks whether it would show if its scope did.
        QVERIFY(inner->veil() && inner->veil()->isVisibleTo(inner));
        inner->setReadOnly(false);
        // The outer scope is still read-only here and disables what it contains, so the leaf can
        // only be judged relative to the inner scope. A plain isEnabled() is right once the outer
        // flag is cleared as well.
        QVERIFY(leaf->isEnabledTo(inner));
        QVERIFY(!inner->veil()->isVisibleTo(inner));
        outer.setReadOnly(false);
        QVERIFY(leaf->isEnabled());
    }

    // A read-only project can be read to its end: the wheel scrolls the list
    // under the pointer, while clicks and keys still reach nothing.
    void readOnlyContentScrollsWithTheWheel()
    {
        // The editable pass is the control: it shows that the same wheel event and the same click
        // do work, so that a missing click in the read-only pass is due to the scope and not to
        // the way the test sends its input.
        for (bool readOnly : {false, true}) {
            ReadOnlyScope scope(readOnly);
            auto* area = new QScrollArea;
            auto* tall = new QWidget;
            // 3000 px of content in a scope 300 px high leaves plenty to scroll. The scroll range
            // depends on the laid-out size, hence the wait for the exposed window before the bar
            // is read.
            tall->setFixedSize(200, 3000);
            area->setWidget(tall);
            auto* button = new QPushButton(QStringLiteral("edit"), tall);
            int clicks = 0;
            connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
            scope.setContent(area);
            scope.resize(240, 300);
            scope.show();
            QVERIFY(QTest::qWaitForWindowExposed(&scope));
            QScrollBar* bar = area->verticalScrollBar();
            QCOMPARE(bar->value(), 0);
            const QPoint at = area->viewport()->rect().center();
            // An angle delta of -120 is one notch of a common wheel towards the user, which moves
            // a vertical bar to a higher value. The event goes to the viewport directly, so the
            // window's search for the widget under the pointer takes no part.
            QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(area->viewport(), &wheel);
            QVERIFY2(bar->value() > 0, readOnly ? "read-only" : "editable");
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(clicks, readOnly ? 0 : 1);
        }
    }

    // Read-only, the content shows at 60 % on the page background, and the
    // scope is opaque: what the content leaves unpainted is the page
    // background, never what was drawn there before (stale rows after a
    // scroll, a resize or a closed preview).
    void readOnlyScopeFadesOnAnOpaqueBackground_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void readOnlyScopeFadesOnAnOpaqueBackground()
    {
        QFETCH(bool, dark);
        ThemeScope theme(dark);
        const QColor page = ui::backgroundColor();
        const QColor red(200, 30, 30);
        for (bool readOnly : {false, true}) {
            ReadOnlyScope scope(readOnly);
            auto* content = new QWidget;
            auto* block = new QWidget(content); // the only painted part
            block->setAutoFillBackground(true);
            QPalette palette = block->palette();
            palette.setColor(QPalette::Window, red);
            block->setPalette(palette);
            block->setGeometry(0, 0, 40, 40);
            scope.setContent(content);
            scope.resize(120, 80);
            // grab() renders the widget into a pixmap without showing it on screen. The block
            // covers x and y from 0 to 39, so (100, 60) is a point the content leaves unpainted
            // and (20, 20) is the middle of the block.
            const QImage shot = scope.grab().toImage();
            if (readOnly) {
                // Where the content paints nothing: the page background, opaque.
                QVERIFY(scope.autoFillBackground());
                QCOMPARE(shot.pixelColor(100, 60), page);
            }
            // Read-only, the red is expected at 0.6 over the page colour: its red channel is 0.6 x
            // 200 = 120 plus 0.4 of the page's. Editable, the block must keep its full colour,
            // which shows that the fade belongs to the read-only state.
            const QColor expected = readOnly ? over(QColor::fromRgbF(float(red.redF()), float(red.greenF()),
                                                                      float(red.blueF()), 0.6f),
                                                    page)
                                             : red;
            const QColor seen = shot.pixelColor(20, 20);
            // Two levels of play per channel cover the rounding in painting and in over(). The
            // alpha gets none: anything below 255 would let older content show through.
            QVERIFY2(std::abs(seen.red() - expected.red()) <= 2 && std::abs(seen.green() - expected.green()) <= 2
                         && std::abs(seen.blue() - expected.blue()) <= 2 && seen.alpha() == 255,
                     qPrintable(seen.name(QColor::HexArgb) + QStringLiteral(" for ") + expected.name()));
        }
    }

    // The header of a completed or archived project under its white texts:
    // the title, the smaller line and the status chip all read at 4.5:1 at
    // least, in both themes; so does the editable header's.
    void headerTextsAreReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("status");
        // Two themes by three statuses give six rows. In this test every status but pending opens
        // the page read-only.
        for (bool dark : {false, true})
            for (const char* status : {"pending", "completed", "archived"})
                QTest::addRow("%s %s", dark ? "dark" : "light", status) << dark << QString::fromLatin1(status);
    }
    void headerTextsAreReadable()
    {
        QFETCH(bool, dark);
        QFETCH(QString, status);
        ThemeScope theme(dark);
        WorkspaceRig rig;
        const ConfigDraft draft = rig.stored(QStringLiteral("p1"), status);
        const bool readOnly = status != QLatin1String("pending");
        ProjectWorkspaceScreen* screen =
            rig.open(draft, {readOnly, ProjectTab::workspace, status == QLatin1String("completed")});
        const QColor bar = headerColour(screen);
        // The bar is the backdrop for the blending below, and over() ignores the alpha of its
        // lower colour. With a translucent bar the ratios would be worked out on a colour nobody
        // sees.
        QCOMPARE(bar.alpha(), 255);
        QList<QLabel*> texts{child<QLabel>(screen, "workspaceTitle"), child<QLabel>(screen, "workspaceSubtitle")};
        if (readOnly)
            texts << child<QLabel>(screen, "workspaceStatusChip");
        for (QLabel* label : texts) {
            // Colours from a style sheet may reach a widget's palette only when it is polished,
            // which otherwise happens just before it is first shown. Reading the palette earlier
            // could give the default colours.
            label->ensurePolished();
            // A chip lies on its own translucent fill.
            QColor below = bar;
            if (label->objectName() == QLatin1String("workspaceStatusChip"))
                below = over(label->palette().color(QPalette::Window), bar);
            // The text colour may be translucent too, so it is blended with what lies under it
            // before the contrast is taken. For the chip that means two blends: its fill over the
            // bar, then the text over that result.
            const QColor ink = over(label->palette().color(QPalette::WindowText), below);
            const double ratio = contrast(ink, below);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                                  .arg(label->objectName(), ink.name(), below.name())
                                                  .arg(ratio, 0, 'f', 2)));
        }
    }

    // The bottom bar shows labels only while every labelled button fits
    // whole; otherwise icons (with the label as tooltip), never a cut text
    // or a button past the window's edge, in every language.
    void toolbarButtonsAreNeverCut_data()
    {
        QTest::addColumn<LanguageType>("language");
        QTest::addColumn<int>("width");
        // Each language gets 16 widths in steps of 10 from 1250 to 1400, then six single widths on
        // either side, 66 rows in all. The two lists share no width, so the row names stay unique.
        for (LanguageType language : {LanguageType::fr, LanguageType::en, LanguageType::it}) {
            for (int width = 1250; width <= 1400; width += 10)
                QTest::addRow("%s %d", qPrintable(valueName(language)), width) << language << width;
            for (int width : {720, 900, 1000, 1100, 1249, 1600})
                QTest::addRow("%s %d", qPrintable(valueName(language)), width) << language << width;
        }
    }
    void toolbarButtonsAreNeverCut()
    {
        QFETCH(LanguageType, language);
        QFETCH(int, width);
        ThemeScope theme(false);
        WorkspaceRig rig;
        // Language and window size are set before the page opens, so the toolbar is built and laid
        // out with the labels and the room under test. The settle() after opening lets the layout
        // finish before sizes are read.
        rig.language->setLanguage(language);
        rig.resizeWindow(width, 720);
        ProjectWorkspaceScreen* screen = rig.open(rig.stored(QStringLiteral("p1")), {});
        rig.settle();
        auto* bar = child(screen, "projectToolbar");
        // right() is the last pixel column inside the rectangle, x + width - 1. A bar filling a
        // page 1400 wide ends at 1399, so a plain less-than is the exact limit.
        QVERIFY(bar->geometry().right() < screen->width());
        // Counts the buttons that show text. Without the final count of 8 from 1400 px up, a bar
        // that always fell back to icons would pass every other check in the loop.
        int labelled = 0;
        for (QAbstractButton* button : bar->findChildren<QAbstractButton*>()) {
            // Buttons may sit in nested containers, so their position is translated to the page
            // before it is held against the page's rectangle. A button narrower than its size hint
            // would have to cut its icon or text.
            const QRect onPage(button->mapTo(screen, QPoint(0, 0)), button->size());
            QVERIFY2(button->width() >= button->sizeHint().width(),
                     qPrintable(button->objectName() + QStringLiteral(" ") + button->text()));
            QVERIFY2(screen->rect().contains(onPage), qPrintable(button->objectName()));
            // A tool button may have a text and still paint only its icon, so its style decides.
            // Other buttons show whatever text they have. A button without a visible label has to
            // explain itself by a tooltip.
            const auto* tool = qobject_cast<QToolButton*>(button);
            const bool showsText =
                tool ? tool->toolButtonStyle() != Qt::ToolButtonIconOnly : !button->text().isEmpty();
            if (showsText)
                ++labelled;
            else
                QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
        }
        // Wide enough, the labels are there.
        if (width >= 1400)
            QCOMPARE(labelled, 8);
    }

    // The module panel takes at least 600 px while half the window allows
    // it, and never so much that the grid beside it is squeezed below its
    // least width (its content stacks its figures to fit).
    void modulePanelWidthRule_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("width");
        // 1280 x 0.3 = 384 and 1920 x 0.3 = 576 are raised to the least width; 2560 x 0.3 = 768 is
        // above it and stays. At 1000 the least width does not fit into half the window, so half
        // wins: 500. At 900 the smallest and the largest ratio end alike, at what the divider and
        // the grid's least width leave over.
        QTest::newRow("1280 default") << 1280 << 0.3 << kModulePanelMinWidth;
        QTest::newRow("1920 default") << 1920 << 0.3 << kModulePanelMinWidth;
        QTest::newRow("2560 default") << 2560 << 0.3 << 768;
        QTest::newRow("1280 half") << 1280 << 0.5 << 640;
        QTest::newRow("1000 default") << 1000 << 0.3 << 500;
        QTest::newRow("900 least") << 900 << 0.2 << 900 - kModuleDividerWidth - kGridLeastWidth;
        QTest::newRow("900 half") << 900 << 0.5 << 900 - kModuleDividerWidth - kGridLeastWidth;
        QTest::newRow("1000 half") << 1000 << 0.5 << 500;
    }
    void modulePanelWidthRule()
    {
        QFETCH(int, window);
        QFETCH(double, ratio);
        QFETCH(int, width);
        QCOMPARE(qd::modulePanelWidth(window, ratio), width);
    }

    // ------------------------------------------------------ header texts

    void headerCountsEstimateRowsOnly()
    {
        WorkspaceRig rig;
        const ConfigDraft draft = rig.stored(QStringLiteral("p1"));
        // Rows of the measurement book count neither for the header nor
        // for the export.
        rig.putRow(QStringLiteral("a1"), QStringLiteral("p1"), 1, 10, {}, true);
        ProjectWorkspaceScreen* screen = rig.open(draft, {});
        QVERIFY(screen);
        // With no estimate rows the subtitle drops the count altogether instead of showing a zero,
        // and the export stays disabled although the project does hold a row.
        QCOMPARE(child<QLabel>(screen, "workspaceSubtitle")->text(), QStringLiteral("EUR"));
        QVERIFY(!child<QPushButton>(screen, "actionExportPdf")->isEnabled());
        // Positions run from 2 to 13, after the measurement book row at 1. The rows are put in
        // after the page has opened, so the notifier has to load them before the header can count
        // them: 12, not 13.
        for (int i = 0; i < 12; ++i)
            rig.putRow(QStringLiteral("e%1").arg(i), QStringLiteral("p1"), i + 2, 5);
        rig.get<ComputationRowsNotifier>().loadRows();
        rig.settle();
        QCOMPARE(child<QLabel>(screen, "workspaceSubtitle")->text(), QStringLiteral("12 rows · EUR"));
        QVERIFY(child<QPushButton>(screen, "actionExportPdf")->isEnabled());
    }

    void emptyClientNameShowsTheDefaultTitle()
    {
        WorkspaceRig rig;
        ProjectWorkspaceScreen* screen = rig.open(rig.stored(QStringLiteral("p1"), QStringLiteral("pending"), {}), {});
        // The title is read from the fullText property and not from the label's text(), so the
        // result does not depend on how much of it the label has room to show.
        QCOMPARE(child<QLabel>(screen, "workspaceTitle")->property("fullText").toString(), rig.tr("pavanelLabel"));
    }

    // ------------------------------------------------------- read-only

    void readOnlyMatrix_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("width");
        for (const char* status : {"pending", "completed", "archived"})
            for (int width : {1400, 800, 500})
                QTest::addRow("%s at %d", status, width) << QString::fromLatin1(status) << width;
    }
    void readOnlyMatrix()
    {
        QFETCH(QString, status);
        QFETCH(int, width);
        WorkspaceRig rig;
        rig.resizeWindow(width);
        // A module is selected before the page opens, in the read-only rows too. A missing panel
        // further down is therefore due to the read-only state or the width, not to an empty
        // selection.
        moduleSelection(rig.container).toggle(ModuleType::sal);
        const ConfigDraft draft = rig.stored(QStringLiteral("p1"), status);
        const bool readOnly = status != QLatin1String("pending");
        // The third value tells completed from archived, as both are read-only: the chip and the
        // banner must name the right one of the two.
        ProjectWorkspaceScreen* screen =
            rig.open(draft, {readOnly, ProjectTab::workspace, status == QLatin1String("completed")});
        QVERIFY(screen);
        QCOMPARE(screen->isReadOnly(), readOnly);

        // No theme is applied in this test. The editable header has a fixed colour, while the
        // read-only one comes from the colour functions.
        QCOMPARE(headerColour(screen), readOnly ? ui::readOnlyHeaderColor() : QColor::fromRgba(0xFF0D47A1));
        auto* chip = child<QLabel>(screen, "workspaceStatusChip");
        QCOMPARE(shown(chip), readOnly);
        if (readOnly)
            QCOMPARE(chip->text(), rig.tr(status == QLatin1String("completed") ? "completed" : "archived"));
        QCOMPARE(shown(child(screen, "workspaceMenuButton")), !readOnly);
        QCOMPARE(shown(child(screen, "projectToolbar")), !readOnly);
        auto* banner = child(screen, "readOnlyBanner");
        QCOMPARE(shown(banner), readOnly);
        if (readOnly) {
            QCOMPARE(child<QLabel>(banner, "readOnlyText")->text(),
                     rig.tr(status == QLatin1String("completed") ? "readOnlyCompleted" : "readOnlyArchived"));
            // Wide: the bottom bar; narrower: over the body's bottom edge.
            QCOMPARE(banner->parentWidget() == child(screen, "workspaceBody"), width < 900);
        }
        QCOMPARE(shown(child(screen, "workspaceModulePanel")), !readOnly && width >= 900);
        // The modules change the project: read-only with the grid.
        QCOMPARE(ReadOnlyScope::of(child(screen, "moduleStack")), readOnly);

        // The body takes no pointer or key input and no focus.
        QTest::mouseClick(child(screen, "gridButton"), Qt::LeftButton);
        QCOMPARE(rig.gridClicks, readOnly ? 0 : 1);
        auto* field = child<QLineEdit>(screen, "gridField");
        // A disabled widget does not take the focus, and it ignores keys even when they are sent
        // straight to it. Both are checked, since a field without focus could still accept text
        // from a direct event.
        field->setFocus();
        QCOMPARE(field->hasFocus(), !readOnly);
        QTest::keyClicks(field, QStringLiteral("x"));
        QCOMPARE(field->text(), readOnly ? QString() : QStringLiteral("x"));

        // The focus goes to the page itself first, so that Ctrl+N is tried on the page's own
        // binding and not on the grid's field.
        screen->setFocus();
        QTest::keyClick(screen, Qt::Key_N, Qt::ControlModifier);
        rig.settle();
        QCOMPARE(rig.liveRows(QStringLiteral("p1")), readOnly ? 0 : 1);
        // Adding a row also moves the project's stored step from config to metrics. A read-only
        // project must keep its old step, so the shortcut may write nothing at all, not merely
        // skip the row.
        QCOMPARE(rig.draftColumn(QStringLiteral("p1"), QStringLiteral("last_step")).text().value_or(QString()),
                 readOnly ? QStringLiteral("config") : QStringLiteral("metrics"));
    }

    // ----------------------------------------------------------- Ctrl+N

    void ctrlNWorksAcrossThePageAndRepeats()
    {
        WorkspaceRig rig;
        ProjectWorkspaceScreen* screen = rig.open(rig.stored(QStringLiteral("p1")), {});
        // The page takes the focus on opening, so the shortcut works before the user has clicked
        // anywhere.
        QVERIFY(screen->hasFocus());
        QTest::keyClick(screen, Qt::Key_N, Qt::ControlModifier);
        // Shift changes the combination: not ours.
        QTest::keyClick(screen, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::sendKeyEvent(QTest::KeyAction::Press, screen, Qt::Key_N, QChar(), Qt::ControlModifier);
        // The last constructor argument marks the press as an auto-repeat, as from a key held
        // down. The total of 3 is made up of the first click, the single press and this repeat;
        // the press with Shift adds nothing.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, QString(), true);
        QCoreApplication::sendEvent(screen, &repeat);
        rig.settle();
        QCOMPARE(rig.liveRows(QStringLiteral("p1")), 3);

        // In the coordinates section, from a text field of the form.
        child<QToolButton>(screen, "viewTab_coordinates")->click();
        rig.settle();
        // Any line edit of the form will do: the shortcut has to reach the page from a text field
        // as well, and it adds the fourth row while the coordinates are showing.
        auto* fieldInForm = child(screen, "coordinatesScope")->findChild<QLineEdit*>();
        QVERIFY(fieldInForm);
        fieldInForm->setFocus();
        QTest::keyClick(fieldInForm, Qt::Key_N, Qt::ControlModifier);
        rig.settle();
        QCOMPARE(rig.liveRows(QStringLiteral("p1")), 4);
    }

    void gridsOwnCtrlNWins()
    {
        WorkspaceRig rig;
        rig.gridOwnsCtrlN = true;
        ProjectWorkspaceScreen* screen = rig.open(rig.stored(QStringLiteral("p1")), {});
        auto* field = child<QLineEdit>(screen, "gridField");
        field->setFocus();
        QTest::keyClick(field, Qt::Key_N, Qt::ControlModifier);
        rig.settle();
        // Exactly one side may act. A grid count of 1 with no new row shows that the page did not
        // answer the same key press a second time. Later the grid's count stays at 1 while the row
        // count rises to 1.
        QCOMPARE(rig.gridCtrlN, 1);
        QCOMPARE(rig.liveRows(QStringLiteral("p1")), 0);
        // Outside the grid the page's binding answers.
        child<QToolButton>(screen, "viewTab_workspace")->setFocus();
        QTest::keyClick(child(screen, "viewTab_workspace"), Qt::Key_N, Qt::ControlModifier);
        rig.settle();
        QCOMPARE(rig.gridCtrlN, 1);
        QCOMPARE(rig.liveRows(QStringLiteral("p1")), 1);
    }

    // ----------------------------------------------- sections and panels

    void openingAppliesTheInitialSection()
    {
        WorkspaceRig rig;
        // The section holder lives in the container and may keep a value from an earlier page. It
        // is set to listing on purpose, so the test can tell the section given on opening from a
        // leftover one.
        projectSection(rig.container).set(ProjectTab::listing);
        ProjectWorkspaceScreen* screen =
            rig.open(rig.stored(QStringLiteral("p1")), {false, ProjectTab::coordinates, false});
        QCOMPARE(projectSection(rig.container).value(), ProjectTab::coordinates);
        QVERIFY(shown(child(screen, "coordinatesScope")));
        QVERIFY(!shown(child(screen, "workspaceMain")));
        QVERIFY(child<QToolButton>(screen, "viewTab_coordinates")->isChecked());
    }

    void priceListTabOpensAndCloses()
    {
        WorkspaceRig rig;
        rig.resizeWindow(1400);
        ProjectWorkspaceScreen* screen = rig.open(rig.stored(QStringLiteral("p1")), {});
        auto* panel = child(screen, "workspacePriceListPanel");
        auto* body = child(screen, "workspaceBody");
        auto* tab = child<QToolButton>(screen, "viewTab_priceList");
        QVERIFY(!shown(panel));
        tab->click();
        rig.settle();
        QVERIFY(shown(panel));
        // The panel must follow the geometry rule for the body's actual size; in a body 1400 wide
        // that puts it at x 940 with a width of 460.
        QCOMPARE(panel->geometry(), priceListPanelRect(body->size(), true));
        QVERIFY(tab->isChecked());
        tab->click();
        rig.settle();
        QVERIFY(!shown(panel));
        QCOMPARE(projectSection(rig.container).value(), ProjectTab::workspace);
        // The price list's own close returns to the workspace as well.
        tab->click();
        rig.settle();
        // The rig keeps the close callback that the page gives to the price list. It must be set
        // before it is called, which also proves that the page handed one over.
        QVERIFY(rig.priceListClose);
        rig.priceListClose();
        rig.settle();
        QVERIFY(!shown(panel));
        QVERIFY(child<QToolButton>(screen, "viewTab_workspace")->isChecked());
    }

    void coordinatesHideThePanelsAndGiveThemBack()
    {
        WorkspaceRig rig;
        rig.resizeWindow(1400);
        ProjectWorkspaceScreen* screen = rig.open(rig.stored(QStringLiteral("p1")), {});
        // The module panel and the price list can be open together. The coordinates section only
        // hides them: the selection stays sal, and that is what brings the module panel back once
        // the section changes.
        moduleSelection(rig.container).toggle(ModuleType::sal);
        child<QToolButton>(screen, "viewTab_priceList")->click();
        rig.settle();
        QVERIFY(shown(child(screen, "workspaceModulePanel")));
        QVERIFY(shown(child(screen, "workspacePriceListPanel")));
        child<QToolButton>(screen, "viewTab_coordinates")->click();
        rig.settle();
        QVERIFY(!shown(child(screen, "workspaceModulePanel")));
        QVERIFY(!shown(child(screen, "workspacePriceListPanel")));
        QVERIFY(!shown(child(screen, "gridScope")));
        QCOMPARE(moduleSelection(rig.container).value(), std::optional<ModuleType>(ModuleType::sal));
        child<QToolButton>(screen, "viewTab_priceList")->click();
        rig.settle();
        QVERIFY(shown(child(screen, "workspaceModulePanel")));
        QVERIFY(shown(child(screen, "workspacePriceListPanel")));
    }

    void modulePanelFollowsWidthRatioAndTabs()
    {
        WorkspaceRig rig;
        rig.resizeWindow(1400);
        ProjectWorkspaceScreen* screen = rig.open(rig.stored(QStringLiteral("p1")), {});
        auto* panel = child(screen, "workspaceModulePanel");
        QVERIFY(!shown(panel));
        auto* modules = child<QToolButton>(screen, "viewTab_modules");
        modules->click();
        rig.settle();
        QCOMPARE(moduleSelection(rig.container).value(), std::optional<ModuleType>(ModuleType::libretto));
        QVERIFY(shown(panel));
        QCOMPARE(panel->width(), kModulePanelMinWidth); // 1400 x 0.3 would cut its content
        QVERIFY(modules->isChecked());
        QVERIFY(!child<QToolButton>(screen, "viewTab_workspace")->isChecked());
        // The modules tab closes an open libretto and switches from another
        // module to it.
        modules->click();
        rig.settle();
        QCOMPARE(moduleSelection(rig.container).value(), std::optional<ModuleType>());
        // With another module open, the modules tab must not act as a plain close button: it
        // switches to libretto. Only an open libretto is closed by it, as the step before has
        // shown.
        moduleSelection(rig.container).toggle(ModuleType::sal);
        rig.settle();
        modules->click();
        rig.settle();
        QCOMPARE(moduleSelection(rig.container).value(), std::optional<ModuleType>(ModuleType::libretto));
        // The strip's open tab closes the panel.
        child<QToolButton>(screen, "moduleTab_libretto")->click();
        rig.settle();
        QVERIFY(!shown(panel));
        moduleSelection(rig.container).toggle(ModuleType::priceAnalysis);
        rig.settle();
        QVERIFY(child<QToolButton>(screen, "moduleTab_priceAnalysis")->isChecked());
        QCOMPARE(child<QToolButton>(screen, "moduleTab_priceAnalysis")->toolTip(), QStringLiteral("A.P."));
        QCOMPARE(child<QToolButton>(screen, "moduleTab_variants")->toolTip(), rig.tr("variantManagement"));

        // Dragging the divider far left gives half the window.
        auto* divider = child(screen, "modulePanelDivider");
        // The press alone starts the drag, and the page reports it until the release. The point
        // (4, 100) is in the divider's own coordinates.
        QTest::mousePress(divider, Qt::LeftButton, {}, QPoint(4, 100));
        QVERIFY(screen->isDragging());
        // The move names no button as its cause but the left one as held, which is what makes it a
        // drag. The target is x 100 in the window; seen from the divider, far to the right of it,
        // the local x is negative. The share (1400 - 100) / 1400 is about 0.93 and is held at 0.5,
        // so the panel becomes 700 wide.
        QMouseEvent move(QEvent::MouseMove, QPointF(divider->mapFrom(&rig.window, QPoint(100, 100))),
                         divider->mapToGlobal(divider->mapFrom(&rig.window, QPoint(100, 100))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(divider, &move);
        // The window point is mapped afresh, because the divider may have moved with the drag and
        // the local position from before would then mean another place.
        QTest::mouseRelease(divider, Qt::LeftButton, {}, divider->mapFrom(&rig.window, QPoint(100, 100)));
        rig.settle();
        QVERIFY(!screen->isDragging());
        QCOMPARE(modulePanelRatio(rig.container).value(), 0.5);
        QCOMPARE(panel->width(), 700);

        // Narrower than 900: no panel, and no modules tab marked for a pane
        // that does not show; the grid's tab is. Wide again, both come back.
        for (const int narrow : {899, 800}) {
            // 899 is one pixel below the limit. The selection is kept while the window is narrow,
            // so the panel and its tab mark return at 1400 without a click.
            rig.resizeWindow(narrow);
            QVERIFY(!shown(panel));
            QVERIFY(!modules->isChecked());
            QVERIFY(child<QToolButton>(screen, "viewTab_workspace")->isChecked());
            rig.resizeWindow(1400);
            QVERIFY(shown(panel));
            QVERIFY(modules->isChecked());
            QVERIFY(!child<QToolButton>(screen, "viewTab_workspace")->isChecked());
        }
        // In a narrow window the workspace tab still clears the hidden selection. The modules tab
        // then opens the measurement book as a page of its own and leaves the selection empty, so
        // no panel springs open when the window grows again.
        rig.resizeWindow(800);
        child<QToolButton>(screen, "viewTab_workspace")->click();
        rig.settle();
        QCOMPARE(moduleSelection(rig.container).value(), std::optional<ModuleType>());
        modules->click();
        rig.settle();
        QCOMPARE(rig.measurementBookPages, 1);
        QCOMPARE(moduleSelection(rig.container).value(), std::optional<ModuleType>());
    }

    void moduleStaysOpenForTheNextProject()
    {
        WorkspaceRig rig;
        rig.resizeWindow(1400);
        rig.open(rig.stored(QStringLiteral("a")), {});
        // The selection is kept in the container and not in the page, so it survives the pop and
        // applies to the next project opened there.
        moduleSelection(rig.container).toggle(ModuleType::variants);
        rig.navigator->pop();
        rig.settle();
        ProjectWorkspaceScreen* next = rig.open(rig.stored(QStringLiteral("b")), {});
        QVERIFY(shown(child(next, "workspaceModulePanel")));
        QVERIFY(child<QToolButton>(next, "moduleTab_variants")->isChecked());
    }

    // -------------------------------------------------------------- menu

    void menuMarksSignedRolesAndReportsMissingServices()
    {
        WorkspaceRig rig;
        ProjectWorkspaceScreen* screen = rig.open(rig.stored(QStringLiteral("p1")), {});
        // Only the client's signature is stored, so one role must carry the tick and the other
        // must not.
        rig.get<SignaturesNotifier>().saveSignature(SignatureRole::client, QByteArray("png"));
        QMenu* menu = screen->buildWorkspaceMenu();
        // Object names identify the actions independently of the language, and a dash stands for a
        // separator, so the comparison fixes both the order and the grouping. The same names are
        // what onWorkspaceMenuAction() takes to choose the action.
        QStringList keys;
        for (QAction* a : menu->actions())
            keys << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        QCOMPARE(keys, QStringList({"email_pdf", "email_excel", "email_both", "-", "sig_technician", "sig_client",
                                    "-", "save_file"}));
        QCOMPARE(menu->findChild<QAction*>(QStringLiteral("sig_client"))->text(),
                 QStringLiteral("✓ ") + rig.tr("signatureClient"));
        QCOMPARE(menu->findChild<QAction*>(QStringLiteral("sig_technician"))->text(), rig.tr("signatureTechnician"));
        delete menu;
        // Nothing behind the project file yet: said so, never a silent success.
        start(onWorkspaceMenuAction(screen, rig.container, QStringLiteral("save_file")));
        rig.settle();
        QCOMPARE(rig.snackText(), rig.tr("errorOccurred"));
    }

    void headerMenuOpensInsideTheWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1280") << 1280;
        QTest::newRow("800") << 800;
        QTest::newRow("500") << 500;
    }
    void headerMenuOpensInsideTheWindow()
    {
        QFETCH(int, width);
        WorkspaceRig rig;
        rig.resizeWindow(width, 720);
        ProjectWorkspaceScreen* screen = rig.open(rig.stored(QStringLiteral("p1")), {});
        QApplication::setActiveWindow(&rig.window);
        child<QToolButton>(screen, "workspaceMenuButton")->click();
        rig.settle();
        QMenu* menu = nullptr;
        // An open menu is a top-level window of its own, so it is looked for among those, by
        // visibility and name. The test gets this far only if the click returns while the menu is
        // still open.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible() && m->objectName() == QLatin1String("workspaceMenu"))
                menu = m;
        }
        QVERIFY(menu);
        // The helper returns an empty string for a well-placed menu and otherwise a description,
        // which becomes the failure message.
        const QString fault = menuPlaceFault(menu, child<QToolButton>(screen, "workspaceMenuButton"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        menu->close();
        rig.settle();
    }

    // --------------------------------------------------- complete, archive

    void completeReturnsHome()
    {
        WorkspaceRig rig;
        ProjectWorkspaceScreen* screen = rig.open(rig.stored(QStringLiteral("p1")), {});
        child<QPushButton>(screen, "actionComplete")->click();
        // Two rounds are needed: the first lets the confirmation dialog appear, the second lets
        // the write, the message and the return to the home page finish after the button is
        // pressed.
        rig.settle();
        rig.closeDialog(WorkspaceRig::Close::press, QStringLiteral("dialogConfirm"));
        rig.settle();
        QCOMPARE(rig.draftColumn(QStringLiteral("p1"), QStringLiteral("status")).text(), QStringLiteral("completed"));
        QVERIFY(!rig.draftColumn(QStringLiteral("p1"), QStringLiteral("completed_at")).isNull());
        QCOMPARE(rig.snackText(), rig.tr("projectCompleted"));
        QCOMPARE(rig.navigator->depth(), 1);
        QCOMPARE(rig.navigator->topPage()->objectName(), QStringLiteral("homePage"));
    }

    void completeOrArchiveDismissedChangesNothing()
    {
        WorkspaceRig rig;
        ProjectWorkspaceScreen* screen = rig.open(rig.stored(QStringLiteral("p1")), {});
        child<QPushButton>(screen, "actionArchive")->click();
        rig.settle();
        // Archive is dismissed by a click outside and complete by the cancel button, so both ways
        // out are covered. Neither may write the status, leave the page or show a message.
        rig.closeDialog(WorkspaceRig::Close::outside);
        child<QPushButton>(screen, "actionComplete")->click();
        rig.settle();
        rig.closeDialog(WorkspaceRig::Close::press, QStringLiteral("dialogCancel"));
        QCOMPARE(rig.draftColumn(QStringLiteral("p1"), QStringLiteral("status")).text(), QStringLiteral("pending"));
        QCOMPARE(rig.navigator->topPage(), screen);
        QCOMPARE(rig.snackText(), QString());
    }

    void failuresAreReportedAndThePageStays_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("failure");
        // Five rows: two failures for each of the two actions, and one that only archiving can
        // meet, because it breaks the second of its two steps.
        for (const char* action : {"actionComplete", "actionArchive"}) {
            QTest::addRow("%s, blocked store", action) << action << "blocked";
            QTest::addRow("%s, project gone", action) << action << "gone";
        }
        QTest::newRow("archive step fails after completing") << "actionArchive" << "archive only";
    }
    void failuresAreReportedAndThePageStays()
    {
        QFETCH(QString, action);
        QFETCH(QString, failure);
        WorkspaceRig rig;
        ProjectWorkspaceScreen* screen = rig.open(rig.stored(QStringLiteral("p1")), {});
        // Work started by opening the page is finished before the fault is put in place, so the
        // failure hits the action under test and not the opening.
        rig.settle();
        if (failure == QLatin1String("blocked")) {
            rig.failWritesTo(QStringLiteral("config_drafts"));
        } else if (failure == QLatin1String("gone")) {
            // The project is only flagged as deleted. Its row stays in the table, so the status
            // and completion time can still be read at the end.
            rig.db().exec(QStringLiteral("UPDATE config_drafts SET is_deleted = 1 WHERE draft_id = 'p1'"));
        } else {
            // These triggers let the completed status through and refuse only the archived one.
            // Both INSERT and UPDATE are covered, so the refusal does not depend on which
            // statement the store uses. RAISE(ABORT) undoes just the failing statement, so an
            // earlier completion is taken back only if both steps share a transaction that is
            // rolled back.
            rig.db().execScript(QStringLiteral(
                "CREATE TRIGGER no_archive BEFORE INSERT ON config_drafts WHEN NEW.status = 'archived' BEGIN "
                "SELECT RAISE(ABORT, 'disk I/O error'); END; "
                "CREATE TRIGGER no_archive_u BEFORE UPDATE ON config_drafts WHEN NEW.status = 'archived' BEGIN "
                "SELECT RAISE(ABORT, 'disk I/O error'); END;"));
        }
        child<QPushButton>(screen, qPrintable(action))->click();
        rig.settle();
        rig.closeDialog(WorkspaceRig::Close::press, QStringLiteral("dialogConfirm"));
        rig.settle();
        QCOMPARE(rig.snackText(), rig.tr("errorOccurred"));
        QCOMPARE(rig.navigator->topPage(), screen);
        // Nothing half done: a pending project is not left completed.
        QCOMPARE(rig.draftColumn(QStringLiteral("p1"), QStringLiteral("status")).text(), QStringLiteral("pending"));
        QVERIFY(rig.draftColumn(QStringLiteral("p1"), QStringLiteral("completed_at")).isNull());
    }

    void archiveCompletesOnlyPendingProjects_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("completionTime");
        // Archiving a pending project passes through completion and so records a completion time.
        // Active and variant projects go to archived directly, and their completed_at must stay
        // null instead of claiming a completion that never took place.
        QTest::newRow("pending") << "pending" << true;
        QTest::newRow("active") << "active" << false;
        QTest::newRow("variant") << "variant" << false;
    }
    void archiveCompletesOnlyPendingProjects()
    {
        QFETCH(QString, status);
        QFETCH(bool, completionTime);
        WorkspaceRig rig;
        ProjectWorkspaceScreen* screen = rig.open(rig.stored(QStringLiteral("p1"), status), {});
        child<QPushButton>(screen, "actionArchive")->click();
        rig.settle();
        rig.closeDialog(WorkspaceRig::Close::press, QStringLiteral("dialogConfirm"));
        rig.settle();
        QCOMPARE(rig.draftColumn(QStringLiteral("p1"), QStringLiteral("status")).text(), QStringLiteral("archived"));
        QCOMPARE(!rig.draftColumn(QStringLiteral("p1"), QStringLiteral("completed_at")).isNull(), completionTime);
        QCOMPARE(rig.snackText(), rig.tr("configurationArchived"));
        QCOMPARE(rig.navigator->topPage()->objectName(), QStringLiteral("homePage"));
    }

    void embeddedFormsClosingSaveKeepsTheNewStatus()
    {
        WorkspaceRig rig;
        ProjectWorkspaceScreen* screen =
            rig.open(rig.stored(QStringLiteral("p1")), {false, ProjectTab::coordinates, false});
        auto* form = child(screen, "coordinatesScope")->findChild<ProjectDataForm*>();
        QVERIFY(form);
        auto* field = form->findChild<QLineEdit*>();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Z"));
        // Guards the premise: without a pending edit the form would have nothing to save on
        // closing, and the test would pass without trying the conflict.
        QVERIFY(form->hasUnsavedChanges());
        child<QPushButton>(screen, "actionComplete")->click();
        rig.settle();
        rig.closeDialog(WorkspaceRig::Close::press, QStringLiteral("dialogConfirm"));
        rig.settle();
        // The second round gives a save triggered by the closing page time to reach the store.
        // Were the status read before it, a late write putting pending back would go unnoticed.
        rig.settle();
        QCOMPARE(rig.navigator->topPage()->objectName(), QStringLiteral("homePage"));
        QCOMPARE(rig.draftColumn(QStringLiteral("p1"), QStringLiteral("status")).text(), QStringLiteral("completed"));
    }

    // -------------------------------------------------------- the look

    void setsNoSheetOfItsOwn()
    {
        WorkspaceRig rig;
        for (const char* status : {"pending", "archived"}) {
            const ConfigDraft d = rig.stored(QString::fromLatin1(status), QString::fromLatin1(status));
            ProjectWorkspaceScreen* screen = rig.open(d, workspaceRouteFor(d, d.status == ConfigStatus::archived));
            // findChildren() returns descendants but not the widget itself, so the page is added
            // by hand. The exception below covers the form and its direct children only; widgets
            // deeper inside the form are still checked.
            QList<QWidget*> all = screen->findChildren<QWidget*>();
            all << screen;
            // The project data form in the coordinates section is styled on its own.
            for (QWidget* w : all)
                if (!qobject_cast<ProjectDataForm*>(w) && !(w->parentWidget() && qobject_cast<ProjectDataForm*>(w->parentWidget())))
                    QVERIFY2(w->styleSheet().isEmpty(), qPrintable(w->objectName()));
            rig.navigator->pop();
            rig.settle();
        }
    }
    // Writes the workspace and the signature dialog as pictures for a look
    // (QD_SHOTS=<folder>).
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("QD_SHOTS");
        if (dir.isEmpty())
            QSKIP("set QD_SHOTS to a folder to write the screenshots");
        for (bool dark : {false, true}) {
            // The theme is set by hand for each pass and put back to light after the loops. This
            // is the last slot, so no later test runs with the application's sheet still in place.
            applyAppTheme(dark);
            for (int width : {1400, 800, 500}) {
                for (const char* status : {"pending", "completed", "archived"}) {
                    WorkspaceRig rig;
                    rig.resizeWindow(width, 640);
                    const ConfigDraft d =
                        rig.stored(QStringLiteral("p1"), QString::fromLatin1(status), QStringLiteral("Awa Diallo"));
                    for (int i = 0; i < 3; ++i)
                        rig.putRow(QStringLiteral("r%1").arg(i), QStringLiteral("p1"), i, 10);
                    const bool ro = d.status != ConfigStatus::pending;
                    // Only an editable project shows the module panel, so a module is selected
                    // only there; of the three widths it is visible at 1400.
                    if (!ro)
                        moduleSelection(rig.container).toggle(ModuleType::sal);
                    rig.open(d, {ro, ProjectTab::workspace, d.status == ConfigStatus::completed});
                    rig.get<ComputationRowsNotifier>().loadRows();
                    rig.settle();
                    // One picture per theme, width and status, 18 in all, named like
                    // workspace_pending_1400_dark.png. QPixmap::save() creates no folders, so the
                    // folder in QD_SHOTS must exist beforehand.
                    rig.window.grab().save(QStringLiteral("%1/workspace_%2_%3_%4.png")
                                               .arg(dir, QString::fromLatin1(status), QString::number(width),
                                                    dark ? QStringLiteral("dark") : QStringLiteral("light")));
                    // The price list and the signature dialog are taken once per theme, from the
                    // pending project at 800, which adds four pictures.
                    if (!ro && width == 800) {
                        child<QToolButton>(rig.navigator->topPage(), "viewTab_priceList")->click();
                        rig.settle();
                        rig.window.grab().save(QStringLiteral("%1/workspace_pricelist_800_%2.png")
                                                   .arg(dir, dark ? QStringLiteral("dark") : QStringLiteral("light")));
                        // The call returns while the dialog is still open, so the test can find
                        // the dialog and draw on its pad.
                        auto done = start(captureSignature(rig.navigator->topPage(), rig.container,
                                                           SignatureRole::technician));
                        rig.settle();
                        auto* dialog = rig.window.findChild<SignatureDialog*>();
                        QTest::mousePress(dialog->pad(), Qt::LeftButton, {}, QPoint(30, 60));
                        for (int x = 30; x < 300; x += 10) {
                            const QPoint p(x, 60 + int(25 * std::sin(x / 25.0)));
                            QMouseEvent move(QEvent::MouseMove, QPointF(p), dialog->pad()->mapToGlobal(QPointF(p)),
                                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                            QCoreApplication::sendEvent(dialog->pad(), &move);
                        }
                        QTest::mouseRelease(dialog->pad(), Qt::LeftButton, {}, QPoint(300, 60));
                        rig.settle();
                        rig.window.grab().save(QStringLiteral("%1/signature_%2.png")
                                                   .arg(dir, dark ? QStringLiteral("dark") : QStringLiteral("light")));
                        // The dialog is closed before the pages are popped, so it is not left open
                        // over a page that is going away.
                        rig.closeDialog(WorkspaceRig::Close::escape);
                    }
                    rig.navigator->popUntilFirst();
                    rig.settle();
                }
            }
        }
        applyAppTheme(false);
    }
};

// Creates the QApplication that the widgets need and runs the slots. The class with Q_OBJECT is
// defined in this source file and not in a header, so the generated moc code has to be included
// after it, or its meta-object would be missing at link time.
QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
