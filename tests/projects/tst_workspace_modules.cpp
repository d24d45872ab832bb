// The workspace as the application composes it, with its own module panels
// and a project of long French rows: in the default 1280 x 720 window the
// module panel shows its tabs, the measurement book's descriptions and the
// variants' amounts whole.

#include "app/composition.h"
#include "core/app/app_theme.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "core/platform/secret_store.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/navigator.h"
#include "core/ui/page_route.h"
#include "followup/followup_widgets.h"
#include "followup/measurement_book_panel.h"
#include "pricing/margin_tax_bar.h"
#include "projects/project_pages.h"
#include "projects/workspace_screen.h"
#include "projects/workspace_state.h"
#include "store/billing/billing_notifiers.h"
#include "store/project/project_config_notifier.h"
#include "store/records/project_config.h"
#include "store/rows/computation_rows_notifier.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qd;

namespace {

// Builds the application's real container and workspace page over a temporary folder, fills it
// with one project of long French rows, and measures the module panel's widgets. A test first puts
// a ThemeScope in place, then a ComposedWorkspace, which stores the project and shows a 1280 x 720
// window; open() picks a module and pushes the workspace page. The tests then look widgets up by
// object name or type and compare shown text with full text, or pass them to verifyWhole. The
// theme and the animation speed are application-wide state, so the theme has to be set before
// widgets exist and put back after they are gone.
const char* const kDescriptions[] = {
    "Mur en maçonnerie de parpaings creux de 15 cm, y compris chaînages et enduit",
    "Mur de clôture en agglomérés pleins de 20 cm hourdés au mortier de ciment",
    "Béton armé dosé à 350 kg/m³ pour poteaux, poutres et linteaux, coffrage compris",
    "Carrelage grès cérame 60×60 posé à la colle sur chape, plinthes comprises",
};

// What a line of the measurement book must show of its description for two
// lines that start alike to be told apart.
QString distinguishingStart(const QString& description)
{
    // Takes the first four words, sections 0 to 3. The two wall rows both begin with "Mur" but
    // give "Mur en maçonnerie de" and "Mur de clôture en", so four words are enough to separate
    // them.
    return description.section(QLatin1Char(' '), 0, 3);
}

// Members are destroyed in reverse order: the window goes before the container its pages use, and
// the temporary folder goes last, after the container whose folders point into it.
struct ComposedWorkspace {
    QTemporaryDir dir;
    AppContainer container;
    QWidget window;
    ui::Navigator* navigator = nullptr;

    explicit ComposedWorkspace(LanguageType language)
    {
        ui::setAnimationSpeedFactor(0.0);
        composeContainer(container);
        // These replacements come after composeContainer, so they take the place of what it
        // registered, and before the first get below. They keep folders, time and secrets off the
        // real machine.
        container.set<KnownFolders>(std::make_unique<FixedKnownFolders>(
            dir.filePath("Documents"), dir.filePath("Downloads"), dir.filePath("AppData")));
        container.set<Clock>(std::make_unique<FakeClock>());
        container.set<SecretStore>(std::make_unique<MemorySecretStore>());
        container.get<LanguageNotifier>().setLanguage(language);

        ProjectConfig project = ProjectConfig::empty(container.get<Clock>());
        project.projectId = QStringLiteral("p1");
        project.clientName = QStringLiteral("Dupont & Fils");
        container.get<ProjectConfigNotifier>().save(project);
        auto& rows = container.get<ComputationRowsNotifier>();
        // Runs the event loop until the rows store has finished its own loading, so the rows below
        // are appended to a loaded list.
        QTRY_VERIFY(!rows.state().loading);
        QList<ComputationRow> list;
        int order = 0;
        for (const char* description : kDescriptions) {
            // An estimate row and its executed row, three measure lines each.
            for (bool executed : {false, true}) {
                ComputationRow row;
                row.id = QStringLiteral("r%1").arg(order);
                row.projectId = project.projectId;
                // The id above uses the value before the increment, the number and price the value
                // after it: the first row is r0, number 1, at 12500.75 + 731 = 13231.75, and the
                // eighth is r7, number 8, at 18348.75.
                row.orderNumber = ++order;
                row.description = QString::fromUtf8(description);
                row.unitPrice = 12500.75 + 731 * order;
                row.isAccounting = executed;
                for (int l = 0; l < 3; ++l)
                    row.measureLines.append(MeasureLine{.count = double(l + 1), .length = 4.5 + l, .width = 0.2,
                                                        .height = 2.8, .label = QStringLiteral("Façade %1").arg(l)});
                list << row;
            }
        }
        rows.appendRows(list);
        settle();

        window.resize(1280, 720);
        navigator = new ui::Navigator(&window);
        // No layout manages the navigator, so it is given the window's size by hand.
        navigator->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Runs before any member is destroyed, so the pages go while the container is still complete.
    // Deleting a child also detaches it from the window, which therefore does not delete it again.
    ~ComposedWorkspace() { delete navigator; }

    static void settle()
    {
        // Handling one event may post another, hence several passes. Deferred deletions are sent
        // explicitly because processEvents alone does not carry them out when no event loop is
        // running, as in a test function.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    ProjectWorkspaceScreen* open(ModuleType module)
    {
        // The module is chosen before the push, so the workspace is built with the selection
        // already made.
        moduleSelection(container).toggle(module);
        AppContainer* c = &container;
        navigator->push(ui::slideRightRoute(
            [c] { return c->get<ProjectPages>().workspace({false, ProjectTab::workspace, false}); }));
        settle();
        settle();
        // Gives null when the page on top is of another type, which is why the tests check the
        // result before using it.
        return qobject_cast<ProjectWorkspaceScreen*>(navigator->topPage());
    }
};

// The application's theme for one test; the bare style again afterwards.
struct ThemeScope {
    explicit ThemeScope(bool dark) { applyAppTheme(dark); }
    ~ThemeScope()
    {
        // An empty style sheet and a default palette undo the application-wide look, so the next
        // test does not inherit it.
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
        ui::setDarkTheme(false);
    }
};

// Laid out no narrower than it asks, and inside the panel's visible width.
void verifyWhole(QWidget* widget, QScrollArea* scroll, const QString& what)
{
    // A failed QVERIFY2 returns from this helper only: the failure is recorded, and the caller's
    // loop goes on to the next widget.
    QVERIFY2(widget->width() >= widget->sizeHint().width(),
             qPrintable(QStringLiteral("%1 is %2 px of %3").arg(what).arg(widget->width()).arg(widget->sizeHint().width())));
    const QRect shown(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
    // QRect::right() is left + width - 1, so the strict comparison is exact: in a viewport 300
    // wide, a widget 100 wide at x = 200 ends at 299 and passes, while at x = 201 it fails. Only
    // the horizontal extent is checked.
    QVERIFY2(shown.left() >= 0 && shown.right() < scroll->viewport()->width(), qPrintable(what));
}

} // namespace

class TestWorkspaceModules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void measurementBookShowsDescriptionsAndTabsWhole_data()
    {
        QTest::addColumn<LanguageType>("language");
        // Only the interface language varies; the row descriptions stay French in each run.
        QTest::newRow("fr") << LanguageType::fr;
        QTest::newRow("en") << LanguageType::en;
        QTest::newRow("it") << LanguageType::it;
    }
    void measurementBookShowsDescriptionsAndTabsWhole()
    {
        QFETCH(LanguageType, language);
        // Declared before the rig so that it is destroyed after it, once the widgets are gone.
        ThemeScope theme(false);
        ComposedWorkspace rig(language);
        ProjectWorkspaceScreen* screen = rig.open(ModuleType::libretto);
        QVERIFY(screen);
        auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("moduleScroll"));
        QVERIFY(scroll);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());

        for (ModuleType module : kModuleTypes) {
            auto* tab = screen->findChild<QToolButton*>(QStringLiteral("moduleTab_") + valueName(module));
            QCOMPARE(tab->text(), tab->property("fullText").toString());
        }

        const QList<MeasurementBookLineCard*> cards = screen->findChildren<MeasurementBookLineCard*>();
        // Eight rows are stored but four cards expected: an estimate row and its executed row
        // share one card.
        QCOMPARE(cards.size(), int(std::size(kDescriptions)));
        for (MeasurementBookLineCard* card : cards) {
            auto* description = card->findChild<ElidedLabel*>(QStringLiteral("lineDescription"));
            const QString start = distinguishingStart(description->fullText());
            QVERIFY2(description->shownText().startsWith(start),
                     qPrintable(description->shownText() + QStringLiteral(" for ") + start));
            for (QAbstractButton* button : card->findChildren<QAbstractButton*>())
                verifyWhole(button, scroll, button->objectName());
        }
    }

    void variantAmountsShowWhole()
    {
        ThemeScope theme(false);
        ComposedWorkspace rig(LanguageType::fr);
        auto& variants = rig.container.get<VariantsNotifier>();
        QVERIFY(variants.snapshotBaseline(QStringLiteral("p1")));
        QVERIFY(!variants.state().items.isEmpty());
        // A quantity in the millions makes the figures long, which is the hard case for the
        // panel's width.
        variants.setApprovedQuantity(variants.state().items.first().id, 1234567.5);
        ProjectWorkspaceScreen* screen = rig.open(ModuleType::variants);
        QVERIFY(screen);
        auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("moduleScroll"));
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        const QList<ColouredText*> figures = screen->findChild<QWidget*>(QStringLiteral("moduleStack"))
                                                 ->findChildren<ColouredText*>();
        QVERIFY(!figures.isEmpty());
        for (ColouredText* figure : figures)
            if (figure->isVisibleTo(screen))
                verifyWhole(figure, scroll, figure->objectName());
    }
};

QTEST_MAIN(TestWorkspaceModules)
#include "tst_workspace_modules.moc"
