// The project summary: its figures on small fixture projects (expected
// values worked out by hand), its texts, and the page driven offscreen:
// what the tiles and cards read, the wide and narrow layouts, live rebuilds,
// the back and print buttons.

#include "core/app/app_theme.h"
#include "core/format.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/navigator.h"
#include "core/ui/page_route.h"
#include "pricing/margin_tax_bar.h"
#include "pricing/project_summary_panel.h"
#include "pricing/summary_figures.h"
#include "store/current_project.h"
#include "store/pricing/project_pricing_notifier.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/rows_wiring.h"
#include "tests/store/tst_wiring_support.h"
#include "tests/support/style_faults.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace qd;
using qd::test::StoreContainer;

// Lets the figures table carry whole lists of rows through addColumn and QFETCH.
Q_DECLARE_METATYPE(QList<qd::ComputationRow>)

namespace {

const QString nb(QChar(0x00A0));
// U+2212, written by the signed tiles in both label and value. Amounts that carry their own sign
// use the plain hyphen.
const QString minus(QChar(0x2212));
QString eur(const QString& digits) { return digits + nb + QStringLiteral(" EUR"); }

// A short way to write a row in a table. It has a constructor, so braces call that and the values
// go by position: description, quantity, price, category, section, the four cost percents, then
// the safety and executed flags.
struct RowSpec {
    QString description;
    double quantity = 1;
    double price = 0;
    CategoryType category = CategoryType::newConstruction;
    QString section;
    double labour = 0, material = 0, equipment = 0, overhead = 0;
    bool safety = false;
    bool accounting = false;

    // Its defaults mirror those of the fields, so {"A", 1, 1000} is a plain new-construction row
    // without section, cost shares or flags. Keep the two sets of defaults in step.
    RowSpec(QString d, double q = 1, double p = 0, CategoryType c = CategoryType::newConstruction, QString s = {},
            double l = 0, double m = 0, double e = 0, double o = 0, bool safe = false, bool executed = false)
        : description(std::move(d)), quantity(q), price(p), category(c), section(std::move(s)), labour(l),
          material(m), equipment(e), overhead(o), safety(safe), accounting(executed)
    {
    }
};

// The id comes from a counter that runs on through the whole program, so no two rows share one.
// The same spec turned into a row twice gives different ids; keep the list itself when rows are to
// be compared later.
ComputationRow makeRow(const RowSpec& s)
{
    static int next = 0;
    ComputationRow r;
    r.id = QStringLiteral("row-%1").arg(++next);
    r.projectId = QStringLiteral("p1");
    r.description = s.description;
    r.manualQuantity = s.quantity;
    r.unitPrice = s.price;
    r.category = s.category;
    r.sectionName = s.section;
    r.laborPercent = s.labour;
    r.materialPercent = s.material;
    r.equipmentPercent = s.equipment;
    r.overheadPercent = s.overhead;
    r.isSafety = s.safety;
    r.isAccounting = s.accounting;
    return r;
}

QList<ComputationRow> makeRows(const QList<RowSpec>& specs)
{
    QList<ComputationRow> rows;
    for (const RowSpec& s : specs)
        rows << makeRow(s);
    return rows;
}

// Five estimate rows over three work types and two sections, with every
// kind of cost, a safety row, a free row and a credit.
QList<ComputationRow> mixedProject()
{
    // The amounts add up to 1100. Labour is 300 + 150 + 100 = 550, material 250, equipment 50 and
    // overhead 25 + 20 = 45; several tests rest on these sums, so a change here has to be carried
    // through all of them.
    return makeRows({
        {"Démolition cloison", 10, 50, CategoryType::demolition, "masonry", 60, 0, 0, 0},           // 500
        {"Chape béton", 4, 125, CategoryType::newConstruction, "structure", 30, 50, 10, 5},         // 500
        {"Garde-corps provisoire", 2, 100, CategoryType::renovation, "", 50, 0, 0, 10, true},      // 200
        {"Nettoyage", 1, 0, CategoryType::newConstruction, "masonry", 100},                         // 0
        {"Avoir remise", 1, -100, CategoryType::renovation, ""},                                    // -100
    });
}

// Takes the place of the real rows notifier as the source of the panel. Each call replaces the
// whole state, so a test passes the full list and not just the added row.
class ScriptedRows : public StateHolder<ComputationRowsState> {
public:
    void setRows(const QList<ComputationRow>& rows)
    {
        ComputationRowsState s;
        s.rows = rows;
        setState(s);
    }
};

// Handling an event can post new ones, hence several rounds. Deferred deletes are sent by hand
// because processEvents alone leaves them pending when no event loop is running; widgets already
// given up would otherwise still turn up in findChildren.
void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A summary page in a window of its own, with its own store and sources. Members are destroyed in
// reverse order, so the window, and the panel as its child, goes before the rows, translations and
// store that the panel refers to. Keep the window declared after them.
struct SummaryRig {
    StoreContainer store;
    LanguageNotifier language;
    TranslationsProvider translations{language};
    ScriptedRows rows;
    QWidget window;
    ProjectSummaryPanel* panel = nullptr;
    QList<SummaryPdfRequest> printed;

    // Configuration and rows are in place before the panel is created, so its first build already
    // shows them. The rows are passed on as they are: a caller with executed rows must filter them
    // first.
    explicit SummaryRig(const QList<ComputationRow>& estimate, int width = 1280, double hourlyRate = 0)
    {
        // The tests turn the event loop without waiting for time to pass, so animations must not
        // need any.
        ui::setAnimationSpeedFactor(0.0);
        language.setLanguage(LanguageType::en);
        ProjectConfig config = test::project(QStringLiteral("p1"));
        config.hourlyRate = hourlyRate;
        store.get<ProjectConfigNotifier>().save(config);
        rows.setRows(estimate);
        settle();
        window.resize(width, 800);
        auto* column = new QVBoxLayout(&window);
        // Without margins the panel is as wide as the window, so the width asked for is the one
        // the layout sees.
        column->setContentsMargins(0, 0, 0, 0);
        // The print callback records the request instead of producing a document, so a test can
        // look at what would have been handed over.
        panel = new ProjectSummaryPanel(
            ProjectSummarySources{translations, rows, store.get<ProjectCurrencyProvider>(),
                                  store.get<MarginPercentNotifier>(), store.get<SecondTaxPercentNotifier>(),
                                  store.get<ProjectConfigNotifier>()},
            [this](QWidget*, const SummaryPdfRequest& r) { printed << r; }, &window);
        column->addWidget(panel);
        window.show();
        settle();
    }

    // Both percents are set before the events are handled, so the page is read when both have
    // arrived.
    void setPercents(double margin, double tax)
    {
        store.get<MarginPercentNotifier>().setMarginPercent(margin);
        store.get<SecondTaxPercentNotifier>().setSecondTaxPercent(tax);
        settle();
    }
    // Sets the width that the layout decides on, which can be smaller than the window by a
    // vertical scroll bar. The comparison at the end marks the running test as failed but returns
    // from this helper alone.
    void resizeBody(int bodyWidth)
    {
        // The body is the scroll area's viewport; reach the width asked.
        for (int i = 0; i < 3; ++i) {
            // The window moves by the missing difference: with a bar of 15 px, a window of 1280
            // has a body of 1265, and asking for 900 makes the window 915. The new width can show
            // or hide the bar, so the step is repeated.
            const int now = viewport()->width();
            window.resize(window.width() + bodyWidth - now, window.height());
            settle();
        }
        QCOMPARE(viewport()->width(), bodyWidth);
    }
    // Looked up anew on each call. The scroll area must exist, since the result of the search is
    // used without a check.
    QWidget* viewport() const { return panel->findChild<QScrollArea*>(QStringLiteral("summaryScroll"))->viewport(); }

    // Collects the panel's widgets of one type, or those with the given object name when there is
    // one. The list follows the order of the child tree, on which the tests that read tiles and
    // lines by index rely.
    template <typename T>
    QList<T*> all(const char* name = nullptr) const
    {
        QList<T*> out;
        for (T* w : panel->findChildren<T*>())
            if (!name || w->objectName() == QLatin1String(name))
                out << w;
        return out;
    }
    // Gives null when nothing has that name, which is how the tests check that a card is absent.
    template <typename T = QWidget>
    T* find(const char* name) const
    {
        return panel->findChild<T*>(QString::fromLatin1(name));
    }
    // One text per tile, as label|value|currency, with |* added to the highlighted one. The tile
    // that counts rows has no currency, so its text ends in a bare bar, as in Rows|5|.
    QStringList tileTexts() const
    {
        QStringList out;
        for (SummaryStatTile* t : all<SummaryStatTile>())
            out << t->label() + QLatin1Char('|') + t->value() + QLatin1Char('|') + t->currency() +
                       (t->isHighlighted() ? QStringLiteral("|*") : QString());
        return out;
    }
    // Searches inside the given card, which must not be null. The panel builds its titles in
    // reading order, so the list can be compared as a whole.
    QStringList titles(QWidget* card) const
    {
        QStringList out;
        for (QLabel* l : card->findChildren<QLabel*>(QStringLiteral("summarySectionTitle")))
            out << l->text();
        return out;
    }
    // Uses the language set at the moment of the call, so an expected text has to be fetched after
    // a change of language.
    QString tr(const char* key) const { return translations.state().tr(QString::fromLatin1(key)); }
};

// Brings widgets with different parents into one coordinate system so that their places can be
// compared. The root must be an ancestor of the widget, or mapTo has no meaning.
QRect geometryIn(QWidget* w, QWidget* root)
{
    return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
}

} // namespace

// The first half checks computeSummaryFigures and the text helpers on plain row lists, with no
// page involved. The second half builds a rig per test, changes an input or clicks a button, lets
// the events settle and reads the widgets back as short texts. Widgets must be looked up again
// after a change, since the page may have been rebuilt. The tests share nothing but the theme and
// the animation speed.
class TestProjectSummary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all tests. They count on the light theme, so a test that switches it has to
    // switch back.
    void initTestCase() { applyAppTheme(false); }

    void figures_data()
    {
        QTest::addColumn<QList<ComputationRow>>("rows");
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("rate");
        // base, margin amount, tax amount, grand total
        QTest::addColumn<QList<double>>("totals");
        // labour, material, equipment, overhead, safety, hours, days
        QTest::addColumn<QList<double>>("costs");
        QTest::addColumn<bool>("breakdown");
        QTest::addColumn<QStringList>("top");

        // 10 % of 1100 is 110 and 20 % of 1210 is 242. Labour of 550 at 40 an hour makes 13.75
        // hours, or 1.71875 days of 8 hours. The safety cost is the full 200 of the flagged row,
        // counted besides its labour and overhead and not taken out of them.
        QTest::newRow("mixed project") << mixedProject() << 10.0 << 20.0 << 40.0
                                       << QList<double>{1100, 110, 242, 1452}
                                       << QList<double>{550, 250, 50, 45, 200, 13.75, 1.71875} << true
                                       << QStringList{"Démolition cloison", "Chape béton", "Garde-corps provisoire"};
        // Without rows the percents and the rate have nothing to work on. Everything stays 0 and
        // no breakdown is offered.
        QTest::newRow("no rows") << QList<ComputationRow>{} << 10.0 << 20.0 << 40.0 << QList<double>{0, 0, 0, 0}
                                 << QList<double>{0, 0, 0, 0, 0, 0, 0} << false << QStringList{};
        // A row without cost percents counts in the totals but adds to none of the four costs, so
        // there is no breakdown.
        QTest::newRow("second tax on margin") << makeRows({{"A", 1, 1000}}) << 10.0 << 20.0 << 0.0
                                              << QList<double>{1000, 100, 220, 1320}
                                              << QList<double>{0, 0, 0, 0, 0, 0, 0} << false << QStringList{"A"};
        QTest::newRow("reduction") << makeRows({{"A", 1, 1000}}) << -5.0 << 0.0 << 0.0
                                   << QList<double>{1000, -50, 0, 950} << QList<double>{0, 0, 0, 0, 0, 0, 0} << false
                                   << QStringList{"A"};
        // 1200 / 40 = 30 hours, and 30 / 8 = 3.75 days.
        QTest::newRow("labour 1200 at 40 an hour")
            << makeRows({{"Pose", 3, 400, CategoryType::newConstruction, "", 100}}) << 0.0 << 0.0 << 40.0
            << QList<double>{1200, 0, 0, 1200} << QList<double>{1200, 0, 0, 0, 0, 30, 3.75} << true
            << QStringList{"Pose"};
        // A rate of 0 means that none is set: hours and days stay 0 instead of dividing by it,
        // while the labour cost and the breakdown remain.
        QTest::newRow("no hourly rate") << makeRows({{"Pose", 3, 400, CategoryType::newConstruction, "", 100}})
                                        << 0.0 << 0.0 << 0.0 << QList<double>{1200, 0, 0, 1200}
                                        << QList<double>{1200, 0, 0, 0, 0, 0, 0} << true << QStringList{"Pose"};
        // The overhead is counted in full, yet overhead by itself is not enough for a breakdown.
        QTest::newRow("overhead alone") << makeRows({{"Frais", 1, 1000, CategoryType::newConstruction, "", 0, 0, 0, 100}})
                                        << 0.0 << 0.0 << 40.0 << QList<double>{1000, 0, 0, 1000}
                                        << QList<double>{0, 0, 0, 1000, 0, 0, 0} << false << QStringList{"Frais"};
        // The positive rows add up to 280 and the credit takes 5 off, so the base is 275. The five
        // largest are listed in falling order; 20 and 10 are cut off, and the rows at 0 and -5 are
        // left out of the ranking whatever their number.
        QTest::newRow("seven positive rows and two that never rank")
            << makeRows({{"t10", 1, 10}, {"t70", 7, 10}, {"t30", 3, 10}, {"t50", 5, 10}, {"t0", 3, 0},
                         {"neg", 1, -5}, {"t60", 2, 30}, {"t20", 4, 5}, {"t40", 8, 5}})
            << 0.0 << 0.0 << 0.0 << QList<double>{275, 0, 0, 275} << QList<double>{0, 0, 0, 0, 0, 0, 0} << false
            << QStringList{"t70", "t60", "t50", "t40", "t30"};
    }

    void figures()
    {
        QFETCH(QList<ComputationRow>, rows);
        QFETCH(double, margin);
        QFETCH(double, tax);
        QFETCH(double, rate);
        QFETCH(QList<double>, totals);
        QFETCH(QList<double>, costs);
        QFETCH(bool, breakdown);
        QFETCH(QStringList, top);

        const SummaryFigures f = computeSummaryFigures(rows, margin, tax, rate);
        // QCOMPARE wants the same type on both sides, hence the cast. The count takes in free rows
        // and credits too.
        QCOMPARE(qsizetype(f.rowCount), rows.size());
        QCOMPARE(f.totals.base, totals[0]);
        QCOMPARE(f.marginAmount(), totals[1]);
        QCOMPARE(f.tax2Amount(), totals[2]);
        QCOMPARE(f.grandTotal(), totals[3]);
        // The order must match that of the costs column: labour, material, equipment, overhead,
        // safety, hours, days.
        const QList<double> got{f.labourCost, f.materialCost, f.equipmentCost, f.overheadCost,
                                f.safetyCosts, f.labourHours, f.workingDays};
        QCOMPARE(got, costs);
        QCOMPARE(f.showsCostBreakdown(), breakdown);
        // Compared by description because the ids come from a running counter and cannot be
        // written into the table.
        QStringList topDescriptions;
        for (const ComputationRow& r : f.topLines)
            topDescriptions << r.description;
        QCOMPARE(topDescriptions, top);
    }

    // On a narrow window the tiles' figures get smaller type, never a cut.
    void tileFiguresAreNeverCut_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("width");
        QTest::newRow("wide tile") << QStringLiteral("4.737.717,60") << 320;
        QTest::newRow("half of 500 px") << QStringLiteral("4.737.717,60") << 214;
        QTest::newRow("13 digits") << QStringLiteral("1.234.567.890.123,45") << 214;
    }
    // Works on a single tile without a page. The width stands for the share that a tile gets in a
    // narrow window.
    void tileFiguresAreNeverCut()
    {
        QFETCH(QString, value);
        QFETCH(int, width);
        SummaryStatTile tile(QStringLiteral("Total général"), value, QStringLiteral("EUR"), true);
        tile.resize(width, tile.sizeHint().height());
        // The figure must still be whole after the resize, with nothing replaced by an ellipsis.
        QCOMPARE(tile.shownValue(), value);
        // The tile keeps 32 px of its width free, so at 214 the figure has 182 px to fit into.
        // Measuring with the tile's own font shows that it was reduced far enough.
        QVERIFY(QFontMetrics(tile.valueFont()).horizontalAdvance(value) <= width - 32);
        // The other limit: the type may shrink, but not below 11 px.
        QVERIFY(tile.valueFont().pixelSize() >= 11);
    }

    void workTypesAndSections()
    {
        // Renovation nets the 200 row against the credit of 100 and still counts two rows. The
        // free row likewise counts in new construction and in masonry without changing an amount.
        const SummaryFigures f = computeSummaryFigures(mixedProject(), 0, 0, 0);
        // The screen's fixed order and the order of first occurrence.
        QCOMPARE(f.workTypes, (QList<SummaryWorkTypeLine>{{CategoryType::demolition, 1, 500},
                                                          {CategoryType::renovation, 2, 100},
                                                          {CategoryType::newConstruction, 2, 500}}));
        // The same sums in the other order: new construction comes before renovation here because
        // its first row does.
        QCOMPARE(f.workTypesByFirstRow, (QList<SummaryWorkTypeLine>{{CategoryType::demolition, 1, 500},
                                                                    {CategoryType::newConstruction, 2, 500},
                                                                    {CategoryType::renovation, 2, 100}}));
        QCOMPARE(f.sections, (QList<SummarySectionLine>{{"masonry", 2, 500}, {"structure", 1, 500}, {"", 2, 100}}));
        // These lines carry the title in place of the key, and rows without a section appear under
        // a dash.
        QCOMPARE(f.sectionTitles, (QList<SummaryTitledAmount>{
                                      {"Maçonnerie", 500}, {"Fondation & Structure", 500}, {"\u2014", 100}}));
        // One named section is enough for this to be true, even with rows that have none.
        QVERIFY(f.hasNamedSection());
    }

    // The rows cost 10, 20 and 30 in turn, so an amount tells which rows went into a line: 30 from
    // two rows is the first and the second together. The screen groups by key, the page by title.
    void sectionGrouping_data()
    {
        QTest::addColumn<QStringList>("sections");
        // key:count:amount per screen line; label:amount per page line
        QTest::addColumn<QStringList>("screen");
        QTest::addColumn<QStringList>("page");
        QTest::addColumn<bool>("named");
        QTest::newRow("no section anywhere") << QStringList{"", ""} << QStringList{":2:30"} << QStringList{"—:30"}
                                             << false;
        QTest::newRow("all with a section") << QStringList{"masonry", "structure"}
                                            << QStringList{"masonry:1:10", "structure:1:20"}
                                            << QStringList{"Maçonnerie:10", "Fondation & Structure:20"} << true;
        // Keys are compared trimmed and without regard to case. The line keeps the key masonry of
        // the first row.
        QTest::newRow("case and blanks share a section")
            << QStringList{"masonry", " MASONRY "} << QStringList{"masonry:2:30"} << QStringList{"Maçonnerie:30"}
            << true;
        // Neither key has a title of its own, so both resolve to the same one. The screen keeps
        // two lines and the page joins them into 10 + 20 = 30.
        QTest::newRow("unknown key joins the unclassified title")
            << QStringList{"chantier nord", "elenco_prezzi"}
            << QStringList{"chantier nord:1:10", "elenco_prezzi:1:20"} << QStringList{"Elenco Prezzi:30"} << true;
        // The screen keeps the order of first occurrence even when the unnamed rows come first;
        // the page moves them to the end.
        QTest::newRow("rows without section come last on the page")
            << QStringList{"", "masonry", "structure"} << QStringList{":1:10", "masonry:1:20", "structure:1:30"}
            << QStringList{"Maçonnerie:20", "Fondation & Structure:30", "—:10"} << true;
        // The screen tests the trimmed name, the page the name as stored.
        QTest::newRow("blank-only name") << QStringList{"  "} << QStringList{"  :1:10"}
                                         << QStringList{"Elenco Prezzi:10"} << false;
    }

    void sectionGrouping()
    {
        QFETCH(QStringList, sections);
        QFETCH(QStringList, screen);
        QFETCH(QStringList, page);
        QFETCH(bool, named);
        QList<RowSpec> specs;
        // The price grows with the index, 10.0 * (i + 1), which gives the amounts that the table
        // expects.
        for (int i = 0; i < sections.size(); ++i)
            specs << RowSpec{QStringLiteral("r%1").arg(i), 1, 10.0 * (i + 1), CategoryType::newConstruction,
                             sections[i]};
        const SummaryFigures f = computeSummaryFigures(makeRows(specs), 0, 0, 0);
        QStringList gotScreen, gotPage;
        // A line of the screen is written with its key as stored, blanks included, which is why
        // the blank-only row expects two spaces before the colon.
        for (const auto& s : f.sections)
            gotScreen << QStringLiteral("%1:%2:%3").arg(s.key).arg(s.rowCount).arg(s.amount);
        for (const auto& s : f.sectionTitles)
            gotPage << QStringLiteral("%1:%2").arg(s.label).arg(s.amount);
        QCOMPARE(gotScreen, screen);
        QCOMPARE(gotPage, page);
        QCOMPARE(f.hasNamedSection(), named);
    }

    // Without a wish for decimals the text has one only when the value needs it: 5 stays 5 while
    // 7.5 gets its decimal. These texts use a decimal comma and a space before the percent sign.
    void texts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimal"); // -1: not given
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 5.0 << -1 << "5 %";
        QTest::newRow("fraction") << 7.5 << -1 << "7,5 %";
        QTest::newRow("decimal asked") << 42.5 << 1 << "42,5 %";
        QTest::newRow("whole with decimal") << 20.0 << 1 << "20,0 %";
        QTest::newRow("rounded half away") << 45.45 << 1 << "45,5 %";
        // Turning the decimal off applies even to a value that has one, so 12.34 reads 12.
        QTest::newRow("no decimal asked") << 12.34 << 0 << "12 %";
    }

    void texts()
    {
        QFETCH(double, value);
        QFETCH(int, decimal);
        QFETCH(QString, expected);
        // A table column cannot leave a value out, so the number stands for three states: -1 for
        // no wish, 0 for no decimals and 1 for one decimal.
        const std::optional<bool> flag = decimal < 0 ? std::nullopt : std::optional<bool>(decimal == 1);
        QCOMPARE(formatSummaryPercent(value, flag), expected);
    }

    void smallTexts()
    {
        QCOMPARE(capitalizeFirst(QStringLiteral("rows")), QStringLiteral("Rows"));
        // The first letter is raised as a Unicode character, so accented letters work, and an
        // empty text comes back empty.
        QCOMPARE(capitalizeFirst(QStringLiteral("éléments")), QStringLiteral("Éléments"));
        QCOMPARE(capitalizeFirst(QString()), QString());
        QCOMPARE(fixedDecimalText(30, 1), QStringLiteral("30.0"));
        // Both this value and the 62.5 below are exact ties and go up. Half to even would give 62
        // for the second. The decimal mark is a dot here, unlike in the summary percents.
        QCOMPARE(fixedDecimalText(3.75, 1), QStringLiteral("3.8"));
        QCOMPARE(fixedDecimalText(62.5, 0), QStringLiteral("63"));
        // An empty name and an unknown one differ: the first gives an empty label, the second the
        // title for unclassified items.
        QCOMPARE(itemCategoryLabel(QString()), QString());
        QCOMPARE(itemCategoryLabel(QStringLiteral("masonry")), QStringLiteral("Maçonnerie"));
        QCOMPARE(itemCategoryLabel(QStringLiteral("nowhere")), QStringLiteral("Elenco Prezzi"));
    }

    // The kinds are numbered 0 labour, 1 material, 2 equipment, 3 overhead. The flex is the share
    // in thousandths, 940 of 1000 being 940; the bar label is rounded to whole percents and the
    // legend to one decimal.
    void costSegments_data()
    {
        QTest::addColumn<QList<double>>("costs");
        // kind:flex:bar label (empty when hidden):legend
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("labour 940 material 60")
            << QList<double>{940, 60, 0, 0} << QStringList{"0:940:94%:94.0%", "1:60::6.0%"};
        // The two bar labels add up to 101 because each is rounded by itself. Costs of 0 get no
        // segment, and the remaining ones keep the number of their kind.
        QTest::newRow("shares of 0.625 and 0.375")
            << QList<double>{0, 625, 0, 375} << QStringList{"1:625:63%:62.5%", "3:375:38%:37.5%"};
        // This pins the limit: a segment shows its label above a flex of 80, not at it. The legend
        // gives the share either way.
        QTest::newRow("flex 81 shows its share, 80 does not")
            << QList<double>{81, 80, 839, 0} << QStringList{"0:81:8%:8.1%", "1:80::8.0%", "2:839:84%:83.9%"};
        // 1 of 100000 rounds to a flex of 0, which would make the segment disappear, so it is
        // raised to 1. The flexes then add up to 1001, so nothing may assume a sum of 1000.
        QTest::newRow("a sliver keeps a width of 1")
            << QList<double>{99999, 0, 0, 1} << QStringList{"0:1000:100%:100.0%", "3:1::0.0%"};
        // With no positive cost there is no total to divide by, and the list is empty.
        QTest::newRow("nothing positive") << QList<double>{0, -10, 0, 0} << QStringList{};
    }

    void costSegments()
    {
        QFETCH(QList<double>, costs);
        QFETCH(QStringList, expected);
        QStringList got;
        // A label that the bar hides is written as an empty text, so the table checks the limit
        // and the label in one go.
        for (const CostSegment& s : costBreakdownSegments(costs[0], costs[1], costs[2], costs[3]))
            got << QStringLiteral("%1:%2:%3:%4")
                       .arg(int(s.kind))
                       .arg(s.flex)
                       .arg(s.showsBarLabel() ? s.barLabel : QString())
                       .arg(s.legendShare);
        QCOMPARE(got, expected);
    }

    // ---- the page ------------------------------------------------------

    void showsTheFigures()
    {
        QList<ComputationRow> rows = mixedProject();
        // An executed row of 2500 with full labour and the safety flag. If it got past the filter,
        // the subtotal, the hours and the safety costs would all be off.
        rows << makeRow({"Exécuté", 50, 50, CategoryType::demolition, "masonry", 100, 0, 0, 0, true, true});
        SummaryRig rig(collectEstimateRows(rows), 1280, 40);
        rig.setPercents(10, 20);

        QCOMPARE(rig.find<QLabel>("summaryTitle")->text(), QStringLiteral("Summary"));
        // Client name, number of rows and currency. The number is that of the estimate, five,
        // without the executed row.
        QCOMPARE(rig.find<ElidedLabel>("summarySubtitle")->fullText(), QStringLiteral("Client p1 · 5 rows · EUR"));
        QCOMPARE(rig.find<QPushButton>("summaryPrint")->text(), QStringLiteral("Print"));
        QCOMPARE(rig.find<QToolButton>("summaryBack")->toolTip(), rig.tr("navBack"));
        // The currency is a text of its own, so the value ends in the no-break space that the
        // formatter leaves behind the digits. Margin and tax carry their sign apart; the subtotal
        // and grand total do not.
        QCOMPARE(rig.tileTexts(), (QStringList{"Subtotal|1.100,00" + nb + "|EUR",
                                               "Margin / Discount +10 %|+ 110,00" + nb + "|EUR",
                                               "Tax 20 %|+ 242,00" + nb + "|EUR",
                                               "Grand Total|1.452,00" + nb + "|EUR|*", "Rows|5|"}));

        auto* groups = rig.find("workTypesCard");
        QCOMPARE(rig.titles(groups), (QStringList{"By work type", "By works"}));
        QStringList lines;
        // The percent is the share of the subtotal: 500 / 1100 = 45.45..., shown as 45,5, and 100
        // / 1100 as 9,1. Rounded one by one, the three come to 100,1.
        for (auto* l : groups->findChildren<SummaryProgressLine*>())
            lines << l->label() + "|" + l->detail() + "|" + l->value() + "|" + l->percentText();
        QCOMPARE(lines, (QStringList{"Demolition|1 rows|" + eur("500,00") + "|45,5 %",
                                     "Renovation|2 rows|" + eur("100,00") + "|9,1 %",
                                     "New Construction|2 rows|" + eur("500,00") + "|45,5 %",
                                     "MAÇ — Maçonnerie|2 rows|" + eur("500,00") + "|45,5 %",
                                     "FOND — Fondation & Structure|1 rows|" + eur("500,00") + "|45,5 %",
                                     "—|2 rows|" + eur("100,00") + "|9,1 %"}));

        auto* top = rig.find("topLinesCard");
        // The title names the limit of five even when fewer rows rank, as here with three.
        QCOMPARE(rig.titles(top), QStringList{"Top 5 rows"});
        QStringList ranks;
        // The last field is 1 for the row that closes the list and 0 for the others. The two rows
        // of 500 stay in the order of the project.
        for (auto* r : top->findChildren<SummaryRankRow*>())
            ranks << QStringLiteral("%1|%2|%3|%4").arg(r->rank()).arg(r->description(), r->amount()).arg(r->isLast());
        QCOMPARE(ranks, (QStringList{"1|Démolition cloison|500,00" + nb + "|0", "2|Chape béton|500,00" + nb + "|0",
                                     "3|Garde-corps provisoire|200,00" + nb + "|1"}));

        auto* hours = rig.find("hoursCard");
        QVERIFY(hours);
        QStringList values;
        for (auto* v : hours->findChildren<SummaryValueRow*>())
            values << v->label() + "|" + v->value();
        // The hours and days are rounded for display alone: 13.75 reads 13.8 and 1.71875 reads
        // 1.7.
        QCOMPARE(values, (QStringList{"Labour hours|13.8 h", "Working days|1.7", "Safety costs|" + eur("200,00")}));
        QCOMPARE(rig.find<QLabel>("costBreakdownTitle")->text(), QStringLiteral("Cost breakdown by type"));
        auto* bar = rig.find<CostBreakdownBar>("costBreakdownBar");
        // The shares are taken on the sum of the four costs, 895, and not on the subtotal of 1100:
        // 550 / 895 = 61.45..., shown as 61.5.
        QCOMPARE(bar->legendTexts(), (QStringList{"Labour 61.5% " + eur("550,00"), "Material 27.9% " + eur("250,00"),
                                                  "Equipment 5.6% " + eur("50,00"), "Overhead 5.0% " + eur("45,00")}));
        QCOMPARE(bar->segments()[0].flex, 615);
        // Labour at 615 is above the limit of 80 for a label. Equipment, at 50 / 895 or about 56
        // thousandths, is below it.
        QVERIFY(bar->segments()[0].showsBarLabel() && !bar->segments()[2].showsBarLabel());
        QVERIFY(bar->height() > 0);

        // The faults are joined into the failure message, so a failing run names them.
        QVERIFY2(test::styleFaults(rig.panel).isEmpty(), qPrintable(test::styleFaults(rig.panel).join('\n')));
    }

    // The label uses the true minus and a decimal comma, so -5 % does not look here as it does in
    // the totals bar, which writes a hyphen and a dot.
    void signedTiles_data()
    {
        QTest::addColumn<double>("margin");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::newRow("reduction") << -5.0 << "Margin / Discount " + minus + "5 %" << minus + " 50,00" + nb;
        QTest::newRow("fractional margin") << 7.5 << "Margin / Discount +7,5 %" << "+ 75,00" + nb;
    }

    void signedTiles()
    {
        QFETCH(double, margin);
        QFETCH(QString, label);
        QFETCH(QString, value);
        SummaryRig rig(makeRows({{"A", 1, 1000}}));
        rig.setPercents(margin, 0);
        const QStringList tiles = rig.tileTexts();
        // A tax of 0 has no tile, which leaves the subtotal, the margin, the grand total and the
        // row count.
        QCOMPARE(tiles.size(), 4); // no second-tax tile
        QCOMPARE(tiles[1], label + "|" + value + "|EUR");
    }

    void creditsKeepTheirSign()
    {
        // Only the signed tiles write the sign apart; a total below 0 keeps
        // its minus sign rather than reading as a positive amount.
        SummaryRig rig(makeRows({{"Avoir", 1, -100}}));
        rig.setPercents(10, 0);
        // 10 % of -100 is -10, so the margin tile shows a minus although the percent is positive.
        // The grand total is -110.
        QCOMPARE(rig.tileTexts(), (QStringList{"Subtotal|-100,00" + nb + "|EUR",
                                               "Margin / Discount +10 %|" + minus + " 10,00" + nb + "|EUR",
                                               "Grand Total|-110,00" + nb + "|EUR|*", "Rows|1|"}));
    }

    void emptyProject()
    {
        SummaryRig rig({});
        QCOMPARE(rig.tileTexts(), (QStringList{"Subtotal|0,00" + nb + "|EUR", "Grand Total|0,00" + nb + "|EUR|*",
                                               "Rows|0|"}));
        QCOMPARE(rig.find<ElidedLabel>("summarySubtitle")->fullText(), QStringLiteral("Client p1 · 0 rows · EUR"));
        // The second title, for works, needs a named section. The card itself stays, with its
        // title and no lines.
        QCOMPARE(rig.titles(rig.find("workTypesCard")), QStringList{"By work type"});
        QVERIFY(rig.all<SummaryProgressLine>().isEmpty());
        QCOMPARE(rig.titles(rig.find("topLinesCard")), QStringList{"Top 5 rows"});
        QVERIFY(rig.all<SummaryRankRow>().isEmpty());
        // This card is left out entirely, unlike the two others, which stay with empty contents.
        QVERIFY(!rig.find("hoursCard"));

        // Percents set on an empty project still show their tiles, at 0.
        rig.setPercents(10, 20);
        QCOMPARE(rig.tileTexts().size(), 5);
        QCOMPARE(rig.tileTexts()[2], "Tax 20 %|+ 0,00" + nb + "|EUR");
    }

    // The card needs hours, a breakdown or safety costs. The rigs differ in one of these at a
    // time, and each has its own window and store, so they can live side by side.
    void hoursCardParts()
    {
        // Overhead alone: the card is absent although the overhead is positive.
        SummaryRig overhead(makeRows({{"Frais", 1, 1000, CategoryType::newConstruction, "", 0, 0, 0, 100}}), 1280, 40);
        QVERIFY(!overhead.find("hoursCard"));
        // Labour without an hourly rate: only the cost breakdown.
        SummaryRig noRate(makeRows({{"Pose", 3, 400, CategoryType::newConstruction, "", 100}}), 1280, 0);
        QVERIFY(noRate.find("hoursCard"));
        // Neither the hours nor the safety costs have anything to show, so no value row is built,
        // while the breakdown still is.
        QVERIFY(noRate.all<SummaryValueRow>().isEmpty());
        QVERIFY(noRate.find<CostBreakdownBar>("costBreakdownBar"));
        // Labour 1200 at 40 an hour.
        SummaryRig rated(makeRows({{"Pose", 3, 400, CategoryType::newConstruction, "", 100}}), 1280, 40);
        QStringList values;
        for (auto* v : rated.all<SummaryValueRow>())
            values << v->label() + "|" + v->value();
        // 1200 / 40 = 30 hours and 30 / 8 = 3.75 days, shown as 3.8. There is no line for safety
        // because no row is flagged.
        QCOMPARE(values, (QStringList{"Labour hours|30.0 h", "Working days|3.8"}));
    }

    // Changes one source at a time and reads the page after each: rows, percents, configuration,
    // language. The changes pile up, so every expected text includes the earlier ones.
    void rebuildsOnEveryInput()
    {
        SummaryRig rig(makeRows({{"A", 1, 100}}));
        QCOMPARE(rig.tileTexts().first(), "Subtotal|100,00" + nb + "|EUR");
        // The second row adds 2 x 50 = 100 and brings the first named section, which makes the
        // title for works appear.
        rig.rows.setRows(makeRows({{"A", 1, 100}, {"B", 2, 50, CategoryType::demolition, "masonry"}}));
        settle();
        QCOMPARE(rig.tileTexts().first(), "Subtotal|200,00" + nb + "|EUR");
        QCOMPARE(rig.tileTexts().last(), QStringLiteral("Rows|2|"));
        QCOMPARE(rig.titles(rig.find("workTypesCard")), (QStringList{"By work type", "By works"}));

        rig.setPercents(10, 0);
        // The margin follows the new rows: 10 % of 200 is 20.
        QCOMPARE(rig.tileTexts()[1], "Margin / Discount +10 %|+ 20,00" + nb + "|EUR");

        // The same project id with another currency and client, so the save updates the open
        // project. The amounts are not converted: 200 stays 200.
        ProjectConfig usd = test::project(QStringLiteral("p1"), CurrencyType::usd);
        usd.clientName = QStringLiteral("Acme");
        rig.store.get<ProjectConfigNotifier>().save(usd);
        settle();
        // The USD value has no trailing no-break space, since in that currency a plain space
        // stands before the code.
        QCOMPARE(rig.tileTexts().first(), QStringLiteral("Subtotal|200.00|USD"));
        QCOMPARE(rig.find<ElidedLabel>("summarySubtitle")->fullText(), QStringLiteral("Acme · 2 rows · USD"));

        // The language changes last. The titles and tile labels must follow it without a new
        // panel.
        rig.language.setLanguage(LanguageType::fr);
        settle();
        QCOMPARE(rig.find<QLabel>("summaryTitle")->text(), QStringLiteral("Récapitulatif"));
        QCOMPARE(rig.tileTexts().last(), QStringLiteral("Lignes|2|"));
    }

    // The layout turns at a body width of 900: that width is still wide and 899 is narrow. Both
    // sides of the limit are tested so that a shift by one pixel shows.
    void wideAndNarrowLayouts()
    {
        SummaryRig rig(mixedProject(), 1280, 40);
        rig.setPercents(10, 20);
        rig.resizeBody(900);
        QVERIFY(rig.panel->isWide());
        auto* content = rig.find("summaryContent");
        QWidget* root = rig.panel;
        QCOMPARE(geometryIn(content, rig.viewport()).left(), 32);
        QList<SummaryStatTile*> tiles = rig.all<SummaryStatTile>();
        QCOMPARE(tiles.size(), 5);
        for (SummaryStatTile* t : tiles) {
            QCOMPARE(geometryIn(t, root).top(), geometryIn(tiles[0], root).top());
            QCOMPARE(t->height(), tiles[0]->height());
            // The width left after the gaps may not divide by five, so tiles may differ by one
            // pixel.
            QVERIFY(std::abs(t->width() - tiles[0]->width()) <= 1);
        }
        // QRect::right() is left + width - 1, so one more is taken off to get the real gap of 12
        // px.
        QCOMPARE(geometryIn(tiles[1], root).left() - geometryIn(tiles[0], root).right() - 1, 12);
        const QRect groups = geometryIn(rig.find("workTypesCard"), root);
        const QRect top = geometryIn(rig.find("topLinesCard"), root);
        QCOMPARE(groups.top(), top.top());
        // Side by side: same top, one to the right of the other. In the narrow layout they stand
        // below each other with the same left edge.
        QVERIFY(top.left() > groups.right());
        QVERIFY(std::abs(groups.width() - top.width()) <= 1);
        const QRect hours = geometryIn(rig.find("hoursCard"), root);
        QVERIFY(hours.top() > std::max(groups.bottom(), top.bottom()));
        // The card for hours lies under both and takes the full width of the content.
        QCOMPARE(hours.width(), content->width());

        rig.resizeBody(899);
        QVERIFY(!rig.panel->isWide());
        // Fetched again because the change of layout may have replaced the widgets; the pointers
        // taken before the resize must not be used any more.
        content = rig.find("summaryContent");
        QCOMPARE(geometryIn(content, rig.viewport()).left(), 16);
        tiles = rig.all<SummaryStatTile>();
        QCOMPARE(tiles.size(), 5);
        // Two per line, each (width - 2 x 16 - 12) / 2 wide, less the 8 at
        // each side that the cards' style keeps too.
        const int expected = (899 - 2 * 16 - 2 * 8 - 12) / 2;
        // The expected width is 839 / 2, cut to 419, hence the tolerance of one pixel. The index i
        // - i % 2 is the first tile of the line, 2 for both 2 and 3; the fifth tile stands alone
        // and keeps the width of the others.
        for (int i = 0; i < tiles.size(); ++i) {
            QVERIFY2(std::abs(tiles[i]->width() - expected) <= 1, qPrintable(QString::number(tiles[i]->width())));
            QCOMPARE(geometryIn(tiles[i], root).top(), geometryIn(tiles[i - i % 2], root).top());
        }
        QVERIFY(geometryIn(tiles[2], root).top() >= geometryIn(tiles[0], root).bottom() + 12);
        const QRect g2 = geometryIn(rig.find("workTypesCard"), root);
        const QRect t2 = geometryIn(rig.find("topLinesCard"), root);
        QCOMPARE(g2.left(), t2.left());
        QVERIFY(t2.top() > g2.bottom());
        // The content is never wider than 1100, and centred.
        rig.resizeBody(1500);
        content = rig.find("summaryContent");
        // At 1500 the limit applies and 400 px are left over, 200 on each side. The last check
        // compares the two sides, with one pixel allowed for an odd rest.
        QCOMPARE(content->width(), 1100);
        const QRect c = geometryIn(content, rig.viewport());
        QVERIFY(std::abs(c.left() - (1500 - c.right() - 1)) <= 1);
    }

    void printHandsTheCurrentInputs()
    {
        // Kept in a variable because building the rows again would give them new ids and the
        // comparison below would fail.
        QList<ComputationRow> rows = mixedProject();
        SummaryRig rig(rows);
        rig.setPercents(-5, 18);
        QTest::mouseClick(rig.find<QPushButton>("summaryPrint"), Qt::LeftButton);
        QCOMPARE(rig.printed.size(), 1);
        const SummaryPdfRequest& r = rig.printed.first();
        // The request carries the inputs, not the figures shown: rows, percents, currency,
        // configuration and translations. Whoever prints works the totals out from these.
        QCOMPARE(r.rows, rows);
        QCOMPARE(r.marginPercent, -5.0);
        QCOMPARE(r.tax2Percent, 18.0);
        QCOMPARE(r.currency, CurrencyType::eur);
        QCOMPARE(r.config.projectId, QStringLiteral("p1"));
        QCOMPARE(r.translations.tr(QStringLiteral("summary")), QStringLiteral("Summary"));
    }

    // Goes through openProjectSummary and a real navigator instead of the rig, so it also checks
    // what the page takes from the container.
    void openedOverTheScreenAndClosedByBack()
    {
        struct FakeExport : SummaryPdfExport {
            QList<SummaryPdfRequest>* calls;
            void exportSummaryPdf(QWidget*, const SummaryPdfRequest& r) override { calls->append(r); }
        };
        // Declared before the store so that it outlives the export object in the container, which
        // keeps a pointer to it.
        QList<SummaryPdfRequest> calls;
        StoreContainer store;
        registerRowsStore(store.container);
        store.container.set<LanguageNotifier>(std::make_unique<LanguageNotifier>());
        // The translations are built from the language notifier of the same container, so that one
        // must be registered as well.
        store.container.registerFactory<TranslationsProvider>(
            [](AppContainer& c) { return std::make_unique<TranslationsProvider>(c.get<LanguageNotifier>()); });
        auto fake = std::make_unique<FakeExport>();
        // Has to be set before the object is moved into the container; afterwards this pointer is
        // empty.
        fake->calls = &calls;
        store.container.set<SummaryPdfExport>(std::move(fake));
        ui::setAnimationSpeedFactor(0.0);

        ui::Navigator nav;
        nav.resize(1000, 700);
        QWidget* base = nullptr;
        // The route's builder hands the page out through the captured variable. The events are
        // settled before the variable is used below.
        nav.push(ui::fadeSlideRoute([&base] { return base = new QWidget; }));
        nav.show();
        settle();
        openProjectSummary(store.container, base);
        settle();
        // The summary lies on top of the first page and does not replace it.
        QCOMPARE(nav.depth(), 2);
        auto* panel = qobject_cast<ProjectSummaryPanel*>(nav.topPage());
        QVERIFY(panel);
        QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("summaryPrint")), Qt::LeftButton);
        // The click must reach the export registered in the container, exactly once.
        QCOMPARE(calls.size(), 1);
        QTest::mouseClick(panel->findChild<QToolButton*>(QStringLiteral("summaryBack")), Qt::LeftButton);
        settle();
        QCOMPARE(nav.depth(), 1);
        // The very same widget is back on top, so the screen below was kept and not built anew.
        QCOMPARE(nav.topPage(), base);
    }

    // QD_SUMMARY_SHOTS=<folder> saves the page in both themes and layouts.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("QD_SUMMARY_SHOTS");
        // Without a folder the test is skipped and not failed, so a normal run writes no files.
        if (folder.isEmpty())
            QSKIP("set QD_SUMMARY_SHOTS to save the screenshots");
        for (bool dark : {false, true}) {
            // The theme is set before the rig is created, so the widgets are built with its
            // colours.
            applyAppTheme(dark);
            // One width on each side of the 900 limit, so both layouts are saved for each theme.
            for (int width : {1280, 700}) {
                SummaryRig rig(mixedProject(), width, 40);
                rig.setPercents(10, 20);
                // Taller than the rig's usual 800, so that more of the page gets into the picture.
                rig.window.resize(width, 1100);
                settle();
                rig.window.grab().save(QStringLiteral("%1/summary_%2_%3.png")
                                           .arg(folder, dark ? "dark" : "light")
                                           .arg(width));
            }
        }
        // Back to the light theme that the other tests start from.
        applyAppTheme(false);
    }
};

// The page needs widgets, so this main creates a QApplication, unlike the one without a user
// interface that pure arithmetic tests can use.
QTEST_MAIN(TestProjectSummary)
#include "tst_project_summary.moc"
