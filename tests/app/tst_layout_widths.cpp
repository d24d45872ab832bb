// The workspace at every window width from 500 to 1 600 px, with each
// module pane open, on projects whose figures run to 14 digits (in EUR and
// in FCFA, which has no decimals), in French and Italian, light and dark:
// every figure of the grid (rows, subtotals, totals bar) and of every module
// is drawn whole, over no other text, without a sideways scroll, and the
// screen keeps the layout check's rules.
//
// One window is resized through the widths; each look opens its project
// once. With QD_LAYOUT_SHOTS set to a folder, each case saves a picture.

#include "app/composition.h"
#include "app/pages.h"
#include "core/app/app_theme.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "core/platform/secret_store.h"
#include "core/translations.h"
#include "core/ui/navigator.h"
#include "core/ui/page_route.h"
#include "projects/project_pages.h"
#include "projects/workspace_screen.h"
#include "projects/workspace_state.h"
#include "store/billing/billing_notifiers.h"
#include "store/drafts/config_draft_service.h"
#include "store/project/project_config_notifier.h"
#include "store/project/user_scope.h"
#include "store/records/project_config.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/computation_rows_repository.h"
#include "tests/app/composed_container.h"
#include "tests/support/figure_faults.h"
#include "tests/support/layout_faults.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <optional>

using namespace qd;

namespace {

constexpr int kHeight = 720;

struct Figures {
    double quantity; // of an estimate row
    double unitPrice;
};

// Rows whose totals take 14 digits (the project's total too): in EUR
// 231.672.… ,xx; in FCFA 20.560.… with no decimals.
Figures figuresFor(CurrencyType currency)
{
    return currency == CurrencyType::fcfa ? Figures{2345678, 8765432} : Figures{187654.32, 1234567.89};
}

const char* const kDescriptions[] = {
    "Fourniture et pose de cloisons en plaques de plâtre BA13 sur ossature métallique",
    "Béton armé pour semelles filantes ; dosage 350 kg/m³, coffrage et ferraillage compris",
    "Étanchéité de toiture-terrasse par membrane bitumineuse bicouche avec relevés",
    "Mur",
};

ComputationRow sweepRow(const QString& projectId, int i, CurrencyType currency, bool executed)
{
    const Figures f = figuresFor(currency);
    ComputationRow row;
    row.id = QStringLiteral("%1-%2-%3").arg(projectId, executed ? QStringLiteral("exec") : QStringLiteral("row")).arg(i);
    row.projectId = projectId;
    row.orderNumber = i + 1;
    row.description = QString::fromUtf8(kDescriptions[i % std::size(kDescriptions)]);
    row.category = kCategoryTypes[std::size_t(i % 2)];
    row.sectionName = storedKey(kItemCategories[std::size_t(i % 2)]);
    row.rowUnitType = UnitType::m2;
    row.unitPrice = f.unitPrice;
    // The executed quantities pass the estimate's: the book's percents run
    // past 100 and its figures are as long as the budget's.
    row.manualQuantity = executed ? f.quantity * 1.15 : f.quantity;
    row.isAccounting = executed;
    if (executed)
        row.measurementDate = QDateTime(QDate(2025, 3, 1 + i), QTime(9, 0));
    return row;
}

const ModuleType* const kNoModule = nullptr;

} // namespace

class TestLayoutWidths : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<AppContainer> m_c;
    std::unique_ptr<QWidget> m_window;
    ui::Navigator* m_nav = nullptr;

    AppContainer& c() { return *m_c; }

    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // A project of 14-digit figures in the currency, open in the workspace,
    // with a billing statement, executed rows still unbilled, a baseline
    // with approved changes and a new price, and price revisions.
    bool openSweepProject(CurrencyType currency)
    {
        auto drafts = userScoped<ConfigDraftService>(c());
        if (!drafts)
            return false;
        const QString id = QStringLiteral("sweep-") + valueName(currency);
        ConfigDraft draft = newConfigDraft(id, drafts->userId(), currency, c().get<Clock>().now());
        draft.lastStep = QStringLiteral("metrics");
        draft.clientType = ClientType::legal;
        draft.companyName = QStringLiteral("Consorzio Autostrade & Infrastrutture del Mezzogiorno");
        if (!drafts->saveDraft(draft))
            return false;
        auto& repository = c().get<ComputationRowsRepository>();
        auto& rows = c().get<ComputationRowsNotifier>();
        const bool fresh = repository.loadByProject(id).isEmpty();
        if (fresh) {
            for (int i = 0; i < 4; ++i)
                repository.insert(sweepRow(id, i, currency, false));
            for (int i = 0; i < 2; ++i) {
                ComputationRow executed = sweepRow(id, i, currency, true);
                executed.orderNumber = 5 + i;
                repository.insert(executed);
            }
        }
        c().get<ProjectConfigNotifier>().save(ProjectConfig::fromDraft(draft));
        if (!QTest::qWaitFor([&] { return !rows.state().loading && rows.state().rows.size() >= 6; }, 5000))
            return false;
        moduleSelection(c()).clear();
        AppContainer* container = m_c.get();
        m_nav->pushAndRemoveAll(ui::AppPageRoute{[container] { return container->get<ProjectPages>().workspace({}); }});
        settle();
        if (!fresh)
            return true;

        // Two executed rows billed with a discount and a withholding, two
        // more waiting for the next statement.
        const auto statement = c().get<SalNotifier>().closePeriod(
            {id, QDateTime(QDate(2025, 3, 1), QTime()), QDateTime(QDate(2025, 3, 31), QTime()), 5, 0.5, QString()});
        if (!statement)
            return false;
        for (int i = 2; i < 4; ++i) {
            ComputationRow executed = sweepRow(id, i, currency, true);
            executed.orderNumber = 5 + i;
            repository.insert(executed);
        }
        rows.loadRows();
        if (!QTest::qWaitFor([&] { return !rows.state().loading && rows.state().rows.size() == 8; }, 5000))
            return false;
        auto& variants = c().get<VariantsNotifier>();
        if (!variants.snapshotBaseline(id) || variants.state().items.size() < 2)
            return false;
        const Figures f = figuresFor(currency);
        variants.setApprovedQuantity(variants.state().items.at(0).id, f.quantity * 1.4);
        variants.setApprovedQuantity(variants.state().items.at(1).id, f.quantity * 0.6);
        variants.addNewPrice(QStringLiteral("Reprise en sous-œuvre par micropieux"), QStringLiteral("Sol instable"),
                             QStringLiteral("DEI 2025 - A.01.10"), f.quantity, f.unitPrice);
        settle();
        return true;
    }

    // Every fault of the window as it stands, and of the open module's
    // buttons whatever the width.
    QStringList faultsNow(int width)
    {
        QStringList faults = test::layoutFaults(m_window.get(), {.buttonTexts = width >= 1280})
                             + test::drawnFigureFaults(m_window.get()) + test::cutFieldTextFaults(m_window.get());
        auto* panel = m_window->findChild<QWidget*>(QStringLiteral("workspaceModulePanel"));
        // The pane scrolls a module as a whole only where the module's lists
        // cannot scroll instead: two bars one in the other leave the list's
        // foot to the pane's edge and its bar useless.
        if (auto* pane = panel ? panel->findChild<QScrollArea*>(QStringLiteral("moduleScroll")) : nullptr;
            pane && pane->isVisible() && pane->verticalScrollBar()->isVisible()) {
            for (const QScrollArea* list : pane->widget()->findChildren<QScrollArea*>()) {
                if (list->isVisible() && list->verticalScrollBar()->isVisible())
                    faults << QStringLiteral("the module pane scrolls its module as a whole, and %1 inside it")
                                  .arg(list->objectName());
            }
        }
        if (width < 1280 && panel && panel->isVisible()) {
            for (const QString& fault : test::layoutFaults(panel, {.buttonTexts = true}))
                if (fault.contains(QLatin1String(" cuts its text")))
                    faults << fault;
        }
        return faults;
    }

    void shoot(const QString& name)
    {
        if (const QByteArray shots = qgetenv("QD_LAYOUT_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(shots));
            m_window->grab().save(QStringLiteral("%1/%2.png").arg(QString::fromLocal8Bit(shots), name));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ui::setAnimationSpeedFactor(0.0);
        m_c = test::composedContainer(m_dir.path());
        QDir().mkpath(m_dir.filePath("Documents"));

        // Revisions are one list for the run: long prices, one over the
        // alea and one within it.
        auto& revisions = c().get<PriceRevisionsNotifier>();
        revisions.add({QStringLiteral("Acier pour béton armé HA FeE500"), 1234567.89, 1456789.01, 187654.32, 5});
        revisions.add({QStringLiteral("Ciment CEM II 42,5"), 8765432, 8865432, 2345678, 5});
        // A discount and safety costs: the summary shows every line.
        auto& settings = c().get<EconomicSummarySettingsNotifier>();
        settings.setDiscountPercent(4.5);
        settings.setSafetyCosts(12345678901.23);

        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_nav = new ui::Navigator(m_window.get());
        layout->addWidget(m_nav);
        m_window->resize(1280, kHeight);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_c.reset();
    }

    void everyWidthShowsEveryFigure_data()
    {
        QTest::addColumn<int>("currency");
        QTest::addColumn<bool>("italian");
        QTest::addColumn<bool>("dark");
        for (const CurrencyType currency : {CurrencyType::eur, CurrencyType::fcfa})
            for (const bool italian : {false, true})
                for (const bool dark : {false, true})
                    QTest::addRow("%s %s %s", qPrintable(currencyLabel(currency)), italian ? "it" : "fr",
                                  dark ? "dark" : "light")
                        << int(currency) << italian << dark;
    }

    void everyWidthShowsEveryFigure()
    {
        QFETCH(int, currency);
        QFETCH(bool, italian);
        QFETCH(bool, dark);
        c().get<LanguageNotifier>().setLanguage(italian ? LanguageType::it : LanguageType::fr);
        applyAppTheme(dark);
        m_window->resize(1280, kHeight);
        settle();
        QVERIFY(openSweepProject(CurrencyType(currency)));
        const QString look = QStringLiteral("%1_%2_%3")
                                 .arg(currencyLabel(CurrencyType(currency)), italian ? "it" : "fr", dark ? "dark" : "light");

        QStringList faults;
        QList<const ModuleType*> modules{kNoModule};
        for (const ModuleType& module : kModuleTypes)
            modules << &module;
        for (const ModuleType* module : modules) {
            auto& selection = moduleSelection(c());
            if (module)
                selection.toggle(*module);
            else
                selection.clear();
            settle();
            const QString name = module ? valueName(*module) : QStringLiteral("grid");
            for (int width = 500; width <= 1600; width += 100) {
                m_window->resize(width, kHeight);
                settle();
                // The pane is there wherever the window is wide enough.
                auto* panel = m_window->findChild<QWidget*>(QStringLiteral("workspaceModulePanel"));
                if (module && (width >= 900) != (panel && panel->isVisible()))
                    faults << QStringLiteral("%1 at %2: the module pane is %3").arg(name).arg(width)
                                  .arg(width >= 900 ? QStringLiteral("not shown") : QStringLiteral("shown"));
                for (const QString& fault : faultsNow(width))
                    faults << QStringLiteral("%1 at %2: %3").arg(name).arg(width).arg(fault);
                shoot(QStringLiteral("%1_%2_%3").arg(name, look).arg(width));
            }
        }
        moduleSelection(c()).clear();
        c().get<LanguageNotifier>().setLanguage(LanguageType::fr);
        applyAppTheme(false);
        settle();
        faults.removeDuplicates();
        // One line each: a failure message would be cut short.
        for (const QString& fault : std::as_const(faults))
            qWarning().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, listed above").arg(faults.size())));
    }
};

QTEST_MAIN(TestLayoutWidths)
#include "tst_layout_widths.moc"
