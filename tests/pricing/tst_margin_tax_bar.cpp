// The totals bar and its margin / second-tax dialog, driven offscreen over a
// real database: what the user reads, what the clicks store, and what
// happens when the store cannot be read or written.

#include "core/app/app_theme.h"
#include "core/translations.h"
#include "core/ui/currency_selector.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/page_route.h"
#include "core/ui/snack.h"
#include "pricing/margin_tax_bar.h"
#include "pricing/pricing_holders.h"
#include "store/current_project.h"
#include "store/pricing/project_pricing_notifier.h"
#include "store/pricing/project_pricing_repository.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"
#include "tests/store/tst_wiring_support.h"
#include "tests/support/style_faults.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QVBoxLayout>
#include "tests/support/contrast.h"

#include <QtTest>

#include <cmath>

using namespace qd;
using qd::test::contrast;
using qd::test::luminance;

namespace qd {
// Readable failures of comparisons of stored percents.
char* toString(const ProjectPricing& p)
{
    // QCOMPARE finds this overload by argument-dependent lookup, which is why it sits in namespace
    // qd beside ProjectPricing. QTest::toString allocates the returned text and the test framework
    // frees it, so a pointer into a local buffer would not do here.
    return QTest::toString(QStringLiteral("{%1, %2, %3}").arg(p.projectId).arg(p.marginPercent).arg(p.tax2Percent));
}
} // namespace qd

using qd::test::project;
using qd::test::StoreContainer;

namespace {

// eur and fcfa put this no-break space in front of their suffix, usd does not. The amounts are
// compared character for character, so an ordinary space in its place would fail the comparison.
const QString nb(QChar(0x00A0));
QString eur(const QString& digits) { return digits + nb + QStringLiteral(" EUR"); }
QString usd(const QString& digits) { return digits + QStringLiteral(" USD"); }
QString fcfa(const QString& digits) { return digits + nb + QStringLiteral(" FCFA"); }

// The rows holder as far as the bar is concerned: a state the test sets.
class ScriptedRows : public StateHolder<ComputationRowsState> {
public:
    // Replaces the whole state rather than adding rows. Tests read the total right after this call
    // without settle, so they also rely on the change reaching the bar synchronously.
    void setRows(const QList<ComputationRow>& rows)
    {
        ComputationRowsState s;
        s.rows = rows;
        setState(s);
    }
};

// The id doubles as the description. With accounting set the row counts as executed, and the
// estimate's total must leave it out.
ComputationRow pricedRow(const QString& id, double quantity, double price, bool accounting = false)
{
    ComputationRow r;
    r.id = id;
    r.description = id;
    r.manualQuantity = quantity;
    r.unitPrice = price;
    r.isAccounting = accounting;
    return r;
}


// Lets queued work finish before a test looks at the result. Handling one event can post another,
// hence several rounds. processEvents does not carry out deleteLater, so deferred deletions are
// sent explicitly; without that a closed dialog could still be found as a child of the window.
void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Everything the bar needs, built around one store of its own. The order of the members matters:
// they are destroyed in reverse, so the window takes the bar down first, then the editor and the
// providers go, and the store they were built from goes last.
struct BarRig {
    StoreContainer store;
    LanguageNotifier language;
    TranslationsProvider translations{language};
    ScriptedRows rows;
    std::unique_ptr<DisplayCurrencyNotifier> display;
    std::unique_ptr<RowsSubtotalProvider> subtotal;
    std::unique_ptr<MarginTaxEditor> editor;
    QWidget window;
    MarginTaxBar* bar = nullptr;

    // Sets up the holders, opens the project and only then creates the bar, so its first texts
    // already belong to an open project. The window is shown because the tests check real
    // geometry, focus and mouse clicks.
    explicit BarRig(const QString& projectId = QStringLiteral("p1"), CurrencyType currency = CurrencyType::eur,
                    int width = 1280)
    {
        // This setting is not tied to the rig. Tests wait only for the few event rounds of settle,
        // not for an animation to run.
        ui::setAnimationSpeedFactor(0.0);
        language.setLanguage(LanguageType::en);
        // Fetched before open, so the pricing holder is in place when the project changes and its
        // reaction to that change is part of what the tests see.
        auto& pricing = store.get<ProjectPricingNotifier>();
        display = std::make_unique<DisplayCurrencyNotifier>(store.get<CurrentProjectIdProvider>());
        subtotal = std::make_unique<RowsSubtotalProvider>(rows);
        editor = std::make_unique<MarginTaxEditor>(pricing, store.get<LoadProjectPricing>());
        open(projectId, currency);

        window.resize(width, 720);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        // The stretch takes the spare height and keeps the bar at the bottom edge of the window.
        column->addStretch(1);
        bar = new MarginTaxBar(sources(), &window);
        column->addWidget(bar);
        window.show();
        settle();
    }

    // The members are filled by position, so the order here must follow the declaration of
    // MarginTaxBarSources. display, subtotal and editor are dereferenced, so this may be called
    // only after the constructor has created them.
    MarginTaxBarSources sources()
    {
        return {translations,
                store.get<ProjectCurrencyProvider>(),
                *display,
                *subtotal,
                store.get<MarginPercentNotifier>(),
                store.get<SecondTaxPercentNotifier>(),
                store.get<ProjectPricingNotifier>(),
                *editor};
    }

    // Saving the configuration is also what makes the project the current one; there is no
    // separate selection step. Calling it with another id therefore switches projects, and going
    // back to the first id switches again.
    void open(const QString& id, CurrencyType currency)
    {
        store.get<ProjectConfigNotifier>().save(project(id, currency));
        settle();
    }

    // Expected texts come from the same translations the bar uses, in the language set at the time
    // of the call. After a language change the same key gives a different expectation.
    QString tr(const char* key) const { return translations.state().tr(QString::fromLatin1(key)); }

    // Searches all descendants of the window by object name and type, and gives null when either
    // does not match. The helpers below use the result directly, so the object names are a
    // contract between the bar and these tests.
    template <typename T = QWidget>
    T* find(const char* name) const
    {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    QString total() const { return find<ShrinkToFitLabel>("grandTotalAmount")->text(); }
    // As the button shows it ("&&" is a literal "&").
    QString buttonText() const { return find<QPushButton>("marginTaxButton")->text().replace("&&", "&"); }
    // The text before any shortening. What is visible at the present width is the label's
    // shownText, which may end in an ellipsis.
    QString breakdownFull() const { return find<ElidedLabel>("pricingBreakdown")->fullText(); }
    // An empty string means that no snack bar is showing, so a test can compare the message
    // without checking for null first.
    QString snack() const
    {
        ui::SnackBar* s = ui::currentSnackBar(&window);
        return s ? s->text() : QString();
    }

    // Reads through the repository instead of the holders, so it tells what the database contains
    // even when the screen shows something else, as after a failed write.
    ProjectPricing stored(const QString& id = QStringLiteral("p1"))
    {
        return store.get<ProjectPricingRepository>().load(id);
    }

    // Clicks the middle of the painted chip. The selector is one widget that draws its chips
    // itself, so the position comes from chipRect and not from a child widget.
    void pickChip(CurrencyType c)
    {
        auto* chips = find<ui::CurrencySelector>("displayCurrencyChips");
        QTest::mouseClick(chips, Qt::LeftButton, {}, chips->chipRect(c).center());
        settle();
    }

    // Opens the dialog with a click on the bar's button.
    ui::OverlayDialog* openDialog()
    {
        QTest::mouseClick(find<QPushButton>("marginTaxButton"), Qt::LeftButton);
        settle();
        // Null when the click opened nothing, which the test of unreadable pricing relies on.
        return window.findChild<ui::OverlayDialog*>();
    }
    QLineEdit* field(ui::OverlayDialog* d, const char* name) const
    {
        return d->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // Clears the prefilled text first, otherwise the new digits would be added to it. Real key
    // events are sent instead of calling setText, so the input takes the same path as a user's
    // typing.
    void type(QLineEdit* f, const QString& text)
    {
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Backspace);
        QTest::keyClicks(f, text);
    }
    // Settles after the click, so the dialog's closing, the store's write and the bar's new texts
    // can be checked at once.
    void press(ui::OverlayDialog* d, const char* button)
    {
        QTest::mouseClick(d->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        settle();
    }

    // Hides the pricing table from every read and write; showTable undoes it.
    void hideTable() { store.db().execScript(QStringLiteral("ALTER TABLE project_pricing RENAME TO pricing_aside")); }
    // Renaming keeps the rows, so values saved before hideTable are there again afterwards. It
    // must follow a hideTable, since the statement needs the table under its other name.
    void showTable() { store.db().execScript(QStringLiteral("ALTER TABLE pricing_aside RENAME TO project_pricing")); }
};

} // namespace

// Each test builds its own rig or store, so no stored value passes from one to the next. The theme
// is shared by the whole process, so the tests that turn it dark have to put the light one back.
class TestMarginTaxBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(false); }

    void showsTheTotalsOfTheEstimate()
    {
        BarRig rig;
        QCOMPARE(rig.find<QLabel>("grandTotalLabel")->text(), rig.tr("grandTotal"));
        QCOMPARE(rig.buttonText(), rig.tr("marginTax"));
        // Makes sure the label really has an ampersand; without one the next comparison would pass
        // without testing the doubling. A single "&" in a button's text would be taken as a
        // mnemonic and not be shown.
        QVERIFY(rig.tr("marginTax").contains('&'));
        QCOMPARE(rig.find<QPushButton>("marginTaxButton")->text(), QString(rig.tr("marginTax")).replace("&", "&&"));
        QCOMPARE(rig.find<QPushButton>("marginTaxButton")->toolTip(), rig.tr("setMarginTax"));
        // No rows and no percents give a plain zero with an empty breakdown, not a missing amount.
        QCOMPARE(rig.total(), eur("0,00"));
        QVERIFY(rig.breakdownFull().isEmpty());

        // Executed rows do not count.
        rig.rows.setRows({pricedRow("a", 4, 125), pricedRow("b", 1, 500), pricedRow("done", 10, 99, true)});
        // 4 x 125 + 1 x 500 = 1000. The executed row would have added 10 x 99 = 990.
        QCOMPARE(rig.total(), eur("1.000,00"));
        QVERIFY(rig.breakdownFull().isEmpty());
        QCOMPARE(rig.bar->accessibleName(), rig.tr("grandTotal") + ": " + eur("1.000,00"));

        // The second tax is charged on the amount after the margin: 1000 + 10 % = 1100, and 20 %
        // of that is 220, not 200, which gives 1320.
        rig.store.get<MarginPercentNotifier>().setMarginPercent(10);
        rig.store.get<SecondTaxPercentNotifier>().setSecondTaxPercent(20);
        settle();
        QCOMPARE(rig.total(), eur("1.320,00"));
        QCOMPARE(rig.buttonText(), rig.tr("marginShort") + " +10 % \u00B7 " + rig.tr("tax2") + " 20 %");
        const QString breakdown = rig.tr("subtotalBeforeMargin") + " " + eur("1.000,00") + "   \u00B7   "
                                  + rig.tr("marginShort") + " +10 % + " + eur("100,00") + "   \u00B7   "
                                  + rig.tr("tax2") + " 20 % + " + eur("220,00");
        QCOMPARE(rig.breakdownFull(), breakdown);
        // The breakdown may be shortened at the rig's usual width, so the window is widened before
        // the visible text is compared with the full one.
        rig.window.resize(1900, 720);
        settle();
        QCOMPARE(rig.find<ElidedLabel>("pricingBreakdown")->shownText(), breakdown); // room enough

        // A new language rebuilds the texts.
        rig.language.setLanguage(LanguageType::fr);
        settle();
        QCOMPARE(rig.find<QLabel>("grandTotalLabel")->text(), QStringLiteral("Total général"));
    }

    void chipsConvertOnlyTheDisplay()
    {
        // The expected amounts rest on 700 FCFA and 1.08 USD to the euro: 700000 FCFA is 1000 EUR
        // or 1080 USD. With 10 % and 20 % on top that becomes 924000 FCFA, 1320 EUR or 1425.60
        // USD.
        BarRig rig(QStringLiteral("p1"), CurrencyType::fcfa);
        rig.rows.setRows({pricedRow("a", 1, 700000)});
        rig.store.get<MarginPercentNotifier>().setMarginPercent(10);
        rig.store.get<SecondTaxPercentNotifier>().setSecondTaxPercent(20);
        settle();
        QCOMPARE(rig.total(), fcfa("924.000"));
        QCOMPARE(rig.find<ui::CurrencySelector>("displayCurrencyChips")->toolTip(),
                 rig.tr("currencyDisplayOnly").replace("{cur}", "FCFA"));

        rig.pickChip(CurrencyType::usd);
        QCOMPARE(rig.display->state(), std::optional(CurrencyType::usd));
        QCOMPARE(rig.total(), QStringLiteral("\u2248 ") + usd("1,425.60"));
        QVERIFY(rig.breakdownFull().contains(usd("1,080.00")));
        // The accessible name carries the converted amount without the sign for "about" that the
        // visible total has in front.
        QCOMPARE(rig.bar->accessibleName(), rig.tr("grandTotal") + ": " + usd("1,425.60"));
        QCOMPARE(rig.find<ui::CurrencySelector>("displayCurrencyChips")->current(), CurrencyType::usd);
        // Nothing of the project changed.
        QCOMPARE(rig.stored(), (ProjectPricing{"p1", 10, 20}));

        rig.pickChip(CurrencyType::eur);
        QCOMPARE(rig.total(), QStringLiteral("\u2248 ") + eur("1.320,00"));

        // The project's own currency: back to none, no "≈ ".
        rig.pickChip(CurrencyType::fcfa);
        // Picking the project's own currency clears the choice instead of storing it, so the state
        // is empty and the total counts as exact again.
        QCOMPARE(rig.display->state(), std::nullopt);
        QCOMPARE(rig.total(), fcfa("924.000"));

        // Another project starts in its own currency again.
        rig.pickChip(CurrencyType::usd);
        rig.open(QStringLiteral("p2"), CurrencyType::eur);
        QCOMPARE(rig.display->state(), std::nullopt);
        // The scripted rows stay the same across projects, so 700000 is now read as euros. The
        // plain amount also shows that the 10 % and 20 % of p1 did not come along to p2.
        QCOMPARE(rig.total(), eur("700.000,00"));
    }

    void layoutFollowsTheWidth()
    {
        BarRig rig(QStringLiteral("p1"), CurrencyType::eur, 1280);
        // A long amount, a negative margin with a decimal and a second tax make a breakdown long
        // enough to need shortening at 600 pixels.
        rig.rows.setRows({pricedRow("a", 1, 1234567.89)});
        rig.store.get<MarginPercentNotifier>().setMarginPercent(-7.5);
        rig.store.get<SecondTaxPercentNotifier>().setSecondTaxPercent(18);
        settle();
        QVERIFY(rig.bar->isOneLine());
        auto* breakdown = rig.find<ElidedLabel>("pricingBreakdown");
        auto* total = rig.find<ShrinkToFitLabel>("grandTotalAmount");
        // Centres are compared with a tolerance of a few pixels, since the two labels differ in
        // font and height and need not line up exactly.
        QVERIFY(qAbs(breakdown->geometry().center().y() - total->geometry().center().y()) < 8); // side by side

        rig.window.resize(600, 720);
        settle();
        QVERIFY(!rig.bar->isOneLine());
        QVERIFY(breakdown->geometry().top() > rig.find<QPushButton>("marginTaxButton")->geometry().bottom());
        QVERIFY(breakdown->shownText().endsWith(QChar(0x2026))); // cut with an ellipsis
        // Shortening may only drop the end: the first 20 characters must be those of the full
        // text.
        QCOMPARE(rig.breakdownFull().left(20), breakdown->shownText().left(20));

    }

    // On a narrow window the button keeps its whole label in every
    // language: where title, button and chips do not fit on the first line,
    // the chips go down to the second; a language change re-lays it out.
    void narrowBarKeepsTheButtonWhole_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("width");
        for (LanguageType language : {LanguageType::en, LanguageType::fr, LanguageType::it})
            for (int width : {800, 500})
                QTest::addRow("%s %d", qPrintable(languageCode(language)), width) << int(language) << width;
    }
    void narrowBarKeepsTheButtonWhole()
    {
        QFETCH(int, language);
        QFETCH(int, width);
        BarRig rig(QStringLiteral("p1"), CurrencyType::eur, width);
        // As in the workspace, whose narrow window the bar is given whatever
        // it asks for.
        rig.window.layout()->setSizeConstraint(QLayout::SetNoConstraint);
        // Must come after the constraint is lifted. Until then the layout could hold the window at
        // its minimum width, and the bar would never get as narrow as the test wants.
        rig.window.resize(width, 720);
        rig.rows.setRows({pricedRow("a", 1, 1234567.89)});
        settle();
        // The language is changed after the first layout, so a longer label has to make the bar
        // arrange itself anew. Building the rig in that language would not test this.
        rig.language.setLanguage(LanguageType(language));
        settle();
        // Guards the test itself: if the bar were wider than asked for, the checks below would
        // pass without a narrow bar.
        QCOMPARE(rig.bar->width(), width);
        auto* button = rig.find<QPushButton>("marginTaxButton");
        auto* chips = rig.bar->findChild<ui::CurrencySelector*>();
        QVERIFY(chips);
        // A width below the size hint would mean a clipped label. The chips are held to the same
        // rule and must also lie inside the bar without covering the button.
        QVERIFY2(button->width() >= button->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 of %2").arg(button->width()).arg(button->sizeHint().width())));
        QVERIFY(chips->width() >= chips->sizeHint().width());
        QVERIFY(rig.bar->rect().contains(chips->geometry()));
        QVERIFY(!button->geometry().intersects(chips->geometry()));
    }

    void totalShrinksRatherThanBeingCut()
    {
        ShrinkToFitLabel label;
        label.setText(QStringLiteral("\u2248 ") + usd("1,234,567,890.12"));
        label.resize(label.sizeHint());
        QCOMPARE(label.fittedPixelSize(), 26);
        // Measures the text independently of the label, in bold at the size the label claims to
        // use, so a wrong claim about the fitted size is noticed.
        const auto fits = [&label] {
            QFont f = label.font();
            f.setPixelSize(label.fittedPixelSize());
            f.setBold(true);
            return QFontMetrics(f).horizontalAdvance(label.text()) <= label.width();
        };
        QVERIFY(fits());
        // With two thirds of the width the size should fall to roughly 26 x 2 / 3, about 17
        // pixels, well between the two bounds checked below.
        label.resize(label.sizeHint().width() * 2 / 3, label.height());
        QVERIFY(label.fittedPixelSize() < 26);
        QVERIFY(label.fittedPixelSize() > 11);
        QVERIFY(fits());
        QCOMPARE(label.text(), QStringLiteral("\u2248 ") + usd("1,234,567,890.12")); // never cut
    }

    // An empty typed column means that the field is left as prefilled. The ranges these rows
    // expect are -100 to 100 for the margin and 0 to 100 for the second tax.
    void dialogStoresWhatIsConfirmed_data()
    {
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("tax2");
        QTest::addColumn<QString>("marginPrefill");
        QTest::addColumn<QString>("taxPrefill");
        QTest::addColumn<QString>("marginTyped");
        QTest::addColumn<QString>("taxTyped");
        QTest::addColumn<double>("storedMargin");
        QTest::addColumn<double>("storedTax");

        // The prefill keeps the second decimal. Were it rounded to one, confirming an untouched
        // dialog would silently change the stored margin. Whole numbers get one decimal, as in
        // "18.0", and zero gives an empty field.
        QTest::newRow("unchanged 7.25 stays 7.25") << 7.25 << 18.0 << "7.25" << "18.0" << "" << "" << 7.25 << 18.0;
        QTest::newRow("above the ranges") << 0.0 << 0.0 << "" << "" << "150" << "120" << 100.0 << 100.0;
        QTest::newRow("below the ranges") << 5.0 << 2.0 << "5.0" << "2.0" << "-250" << "-3" << -100.0 << 0.0;
        // Text that is no number counts as 0 and does not fall back to the stored 5 and 2.
        QTest::newRow("unreadable is 0") << 5.0 << 2.0 << "5.0" << "2.0" << "abc" << "x" << 0.0 << 0.0;
        QTest::newRow("decimal comma") << -2.5 << 0.0 << "-2.5" << "" << "12,5" << "5,5" << 12.5 << 5.5;
    }
    void dialogStoresWhatIsConfirmed()
    {
        QFETCH(double, margin);
        QFETCH(double, tax2);
        BarRig rig;
        // Saved behind the holders' backs, straight to the repository. Opening p2 and then p1
        // again makes them read the new values; without the detour they could still have the old
        // ones.
        rig.store.get<ProjectPricingRepository>().save({"p1", margin, tax2});
        rig.open(QStringLiteral("p2"), CurrencyType::eur);
        rig.open(QStringLiteral("p1"), CurrencyType::eur);

        ui::OverlayDialog* dialog = rig.openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("marginTaxDialogTitle")->text(), rig.tr("marginTax"));
        QCOMPARE(dialog->findChild<QLabel*>("marginFieldLabel")->text(), rig.tr("marginReduction"));
        QCOMPARE(dialog->findChild<QLabel*>("tax2FieldLabel")->text(), rig.tr("tax2"));
        QLineEdit* m = rig.field(dialog, "marginField");
        QLineEdit* t = rig.field(dialog, "tax2Field");
        QTEST(m->text(), "marginPrefill");
        QTEST(t->text(), "taxPrefill");
        QCOMPARE(m->placeholderText(), QStringLiteral("0.0 / -5.0"));
        QCOMPARE(t->placeholderText(), QStringLiteral("0.0"));
        // Focus may arrive only some events after the dialog opens, so this waits for it instead
        // of checking once.
        QTRY_VERIFY(m->hasFocus());

        QFETCH(QString, marginTyped);
        QFETCH(QString, taxTyped);
        if (!marginTyped.isEmpty())
            rig.type(m, marginTyped);
        if (!taxTyped.isEmpty())
            rig.type(t, taxTyped);
        rig.press(dialog, "confirmButton");
        QVERIFY(!rig.window.findChild<ui::OverlayDialog*>());

        QFETCH(double, storedMargin);
        QFETCH(double, storedTax);
        // Checks the database first and then both holders, so a value that was clamped in only one
        // of the two places is noticed.
        QCOMPARE(rig.stored(), (ProjectPricing{"p1", storedMargin, storedTax}));
        QCOMPARE(rig.store.get<MarginPercentNotifier>().value(), storedMargin);
        QCOMPARE(rig.store.get<SecondTaxPercentNotifier>().value(), storedTax);
    }

    void clearAllAndDismiss()
    {
        BarRig rig;
        rig.store.get<MarginPercentNotifier>().setMarginPercent(12);
        rig.store.get<SecondTaxPercentNotifier>().setSecondTaxPercent(5);

        // Esc changes nothing, whatever was typed.
        ui::OverlayDialog* dialog = rig.openDialog();
        rig.type(rig.field(dialog, "marginField"), QStringLiteral("50"));
        // The key goes to the field that has the typed text, as it would for a user, and has to
        // close the dialog from there.
        QTest::keyClick(rig.field(dialog, "marginField"), Qt::Key_Escape);
        settle();
        QVERIFY(!rig.window.findChild<ui::OverlayDialog*>());
        QCOMPARE(rig.stored(), (ProjectPricing{"p1", 12, 5}));

        // A click beside the dialog neither.
        dialog = rig.openDialog();
        // The overlay covers more than its panel, so a point near its top left corner lies beside
        // the panel. The click must close it without storing anything.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        settle();
        QCOMPARE(rig.stored(), (ProjectPricing{"p1", 12, 5}));

        dialog = rig.openDialog();
        rig.press(dialog, "clearAllButton");
        // Clearing stores 0 / 0 at once, with no confirmation, and the button goes back to its
        // neutral label.
        QCOMPARE(rig.stored(), (ProjectPricing{"p1", 0, 0}));
        QCOMPARE(rig.buttonText(), rig.tr("marginTax"));

        // Opening with 0 / 0 shows two empty fields.
        dialog = rig.openDialog();
        QVERIFY(rig.field(dialog, "marginField")->text().isEmpty());
        QVERIFY(rig.field(dialog, "tax2Field")->text().isEmpty());
        // Closes the dialog with an empty result, so it is gone before the rig is taken down.
        dialog->finish({});
        settle();
    }

    void failedWriteIsReportedAndTheValueKept()
    {
        BarRig rig;
        // Stored while writes still work, so the failed write has an earlier value, 3, that must
        // survive in the database.
        rig.store.get<MarginPercentNotifier>().setMarginPercent(3);
        rig.store.failWritesTo(QStringLiteral("project_pricing"));
        ui::OverlayDialog* dialog = rig.openDialog();
        rig.type(rig.field(dialog, "marginField"), QStringLiteral("9"));
        rig.press(dialog, "confirmButton");

        QCOMPARE(rig.snack(), rig.tr("errorOccurred"));
        // Screen and store differ on purpose here: the bar shows the 9 just entered while the
        // database still has 3.
        QCOMPARE(rig.buttonText(), rig.tr("marginShort") + " +9 %"); // shown as entered
        rig.store.allowWritesTo(QStringLiteral("project_pricing"));
        QCOMPARE(rig.stored(), (ProjectPricing{"p1", 3, 0}));
    }

    void unreadablePricingIsShownAndNeverOverwritten()
    {
        // Starts on p0 so that p1 is not read while the table is still there. Its values are saved
        // first, the table is then hidden, and opening p1 makes its first read fail.
        BarRig rig(QStringLiteral("p0"));
        rig.rows.setRows({pricedRow("a", 1, 1000)});
        rig.store.get<ProjectPricingRepository>().save({"p1", 10, 20});
        rig.hideTable();
        rig.open(QStringLiteral("p1"), CurrencyType::eur);

        // The bar says so instead of a total built on 0 / 0.
        QVERIFY(rig.editor->loadFailed());
        QCOMPARE(rig.total(), QStringLiteral("\u2014"));
        QCOMPARE(rig.breakdownFull(), rig.tr("errorOccurred"));
        QCOMPARE(rig.bar->accessibleName(), rig.tr("grandTotal") + QStringLiteral(": \u2014"));
        const QString dir = qEnvironmentVariable("QD_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(rig.window.grab().save(dir + QStringLiteral("/totals_bar_unreadable.png")));

        // Still unreadable: the button reports it and opens nothing.
        QVERIFY(!rig.openDialog());
        QCOMPARE(rig.snack(), rig.tr("errorOccurred"));

        // An edit of the margin alone while unreadable writes nothing.
        QVERIFY(rig.editor->apply(5, 0).has_value());
        rig.showTable();
        QCOMPARE(rig.stored(), (ProjectPricing{"p1", 10, 20}));

        // Readable again: the edit builds on the stored second tax.
        QVERIFY(!rig.editor->apply(5, 0).has_value());
        QCOMPARE(rig.stored(), (ProjectPricing{"p1", 5, 20}));
        QVERIFY(!rig.editor->loadFailed());
        QCOMPARE(rig.total(), eur("1.260,00"));
    }

    void buttonReadsAgainOnceTheStoreIsBack()
    {
        BarRig rig(QStringLiteral("p0"));
        rig.store.get<ProjectPricingRepository>().save({"p1", 10, 20});
        rig.hideTable();
        rig.open(QStringLiteral("p1"), CurrencyType::eur);
        QVERIFY(rig.editor->loadFailed());
        rig.showTable();

        // Opening the dialog reads the pricing once more, so it is prefilled with the stored 10
        // and 20 and not with the zeros left by the failed read.
        ui::OverlayDialog* dialog = rig.openDialog();
        QVERIFY(dialog);
        QCOMPARE(rig.field(dialog, "marginField")->text(), QStringLiteral("10.0"));
        QCOMPARE(rig.field(dialog, "tax2Field")->text(), QStringLiteral("20.0"));
        rig.type(rig.field(dialog, "tax2Field"), QStringLiteral("5"));
        rig.press(dialog, "confirmButton");
        // Only the second tax was typed; the margin of 10 must come through from the new read.
        QCOMPARE(rig.stored(), (ProjectPricing{"p1", 10, 5}));
    }

    void holderThatMissedTheStoredValuesReadsAgain()
    {
        // The pricing holder's own read failed; the editor, built later,
        // finds the values readable and has the holder read them again
        // instead of leaving 0 / 0 on screen.
        StoreContainer store;
        auto& pricing = store.get<ProjectPricingNotifier>();
        store.get<ProjectPricingRepository>().save({"p1", 10, 20});
        store.db().execScript(QStringLiteral("ALTER TABLE project_pricing RENAME TO pricing_aside"));
        store.get<ProjectConfigNotifier>().save(project(QStringLiteral("p1")));
        settle();
        // Confirms the starting point: the holder fell back to 0 / 0 although 10 and 20 are
        // stored.
        QCOMPARE(pricing.state().pricing, (ProjectPricing{"p1", 0, 0}));
        store.db().execScript(QStringLiteral("ALTER TABLE pricing_aside RENAME TO project_pricing"));

        MarginTaxEditor editor(pricing, store.get<LoadProjectPricing>());
        settle();
        QVERIFY(!editor.loadFailed());
        QCOMPARE(pricing.state().pricing, (ProjectPricing{"p1", 10, 20}));
    }

    // The bar and its dialog keep to the application's one sheet in both
    // themes; the button's text stays white on the blue bar.
    void keepToTheOneSheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void keepToTheOneSheet()
    {
        QFETCH(bool, dark);
        applyAppTheme(dark);
        // Restores the light theme on every way out, including a failed check, which returns from
        // the function early.
        const auto restore = qScopeGuard([] { applyAppTheme(false); });
        BarRig rig;
        rig.store.get<MarginPercentNotifier>().setMarginPercent(10);
        settle();
        // Collected before the dialog opens, so only the bar is judged, but checked after the
        // screenshots, so the pictures exist even when a fault is found.
        QStringList faults = test::styleFaults(rig.bar);
        ui::OverlayDialog* dialog = rig.openDialog();
        QVERIFY(dialog);
        const QString dir = qEnvironmentVariable("QD_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QVERIFY(rig.window.grab().save(dir + QStringLiteral("/margin_tax_dialog_%1.png").arg(dark ? "dark" : "light")));
            QVERIFY(rig.bar->grab().save(dir + QStringLiteral("/totals_bar_%1.png").arg(dark ? "dark" : "light")));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        auto* button = rig.find<QPushButton>("marginTaxButton");
        QCOMPARE(button->palette().color(QPalette::ButtonText).rgb(), QColor(Qt::white).rgb());
        faults = test::styleFaults(dialog);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        // The dialog's corners show the scrim, not a square of window colour.
        const QImage shot = rig.window.grab().toImage();
        // A point just inside the content's bounding rectangle but outside its rounded corner. It
        // must have the same colour as a pixel at the window's edge, where only the scrim lies
        // over the background.
        const QPoint corner = dialog->content()->mapTo(&rig.window, QPoint(1, 1));
        QCOMPARE(shot.pixelColor(corner).rgb(), shot.pixelColor(2, 2).rgb());
        dialog->finish({});
        settle();
    }

    // The selected currency's label reads on its white chip at 4.5:1 at
    // least, in both themes: measured on the painted chip, its darkest pixel
    // (the label's ink) against the chip's fill.
    void selectedCurrencyIsReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<CurrencyType>("display");
        for (bool dark : {false, true})
            for (CurrencyType c : kCurrencyTypes)
                QTest::addRow("%s %s", dark ? "dark" : "light", qPrintable(currencyLabel(c))) << dark << c;
    }
    void selectedCurrencyIsReadable()
    {
        QFETCH(bool, dark);
        QFETCH(CurrencyType, display);
        applyAppTheme(dark);
        const auto restore = qScopeGuard([] { applyAppTheme(false); });
        BarRig rig;
        rig.pickChip(display);
        auto* chips = rig.find<ui::CurrencySelector>("displayCurrencyChips");
        // Holds for the project's own euro as well: picking it leaves no display currency chosen,
        // yet its chip is still the one marked as current.
        QCOMPARE(chips->current(), display);
        const QImage shot = chips->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        // Drawn in by 3 pixels on each side to keep the chip's edge out of the measurement; a dark
        // pixel there would pass for the label's ink.
        const QRect chip = chips->chipRect(display).adjusted(3, 3, -3, -3);
        // Chip positions are in logical pixels and the image is in device pixels, so they are
        // scaled by the ratio. At a ratio of 2, a chip starting at 10 is read from 20.
        const QColor fill = shot.pixelColor(QPoint(chip.left(), chip.top()) * ratio);
        // Starting from the fill means that a chip without any visible label gives a contrast of
        // 1:1 and fails.
        QColor ink = fill;
        for (int y = int(chip.top() * ratio); y < int(chip.bottom() * ratio); ++y)
            for (int x = int(chip.left() * ratio); x < int(chip.right() * ratio); ++x)
                if (luminance(shot.pixelColor(x, y)) < luminance(ink))
                    ink = shot.pixelColor(x, y);
        QVERIFY2(contrast(ink, fill) >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                                             .arg(ink.name(), fill.name())
                                                             .arg(contrast(ink, fill), 0, 'f', 2)));
    }

    void screenshotOfTheGridWithItsTotalsInUsd()
    {
        // The grid does not exist yet: a plain table stands in for its rows.
        BarRig rig(QStringLiteral("p1"), CurrencyType::eur, 1280);
        auto* grid = new QTableWidget(4, 4, &rig.window);
        grid->setHorizontalHeaderLabels({"Description", "Quantity", "Unit price", "Total"});
        const QList<ComputationRow> rows{pricedRow("Demolition of partition walls", 42.5, 18.4),
                                         pricedRow("Concrete slab C25/30", 12, 135),
                                         pricedRow("Interior painting", 180, 9.75),
                                         pricedRow("Site installation", 1, 850)};
        for (int i = 0; i < rows.size(); ++i) {
            grid->setItem(i, 0, new QTableWidgetItem(rows[i].description));
            grid->setItem(i, 1, new QTableWidgetItem(QString::number(*rows[i].manualQuantity)));
            grid->setItem(i, 2, new QTableWidgetItem(QString::number(rows[i].unitPrice)));
            grid->setItem(i, 3, new QTableWidgetItem(QString::number(*rows[i].manualQuantity * rows[i].unitPrice)));
        }
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setColumnWidth(0, 500);
        // Placed above the stretch with a factor of 10, so the table takes the free height and the
        // bar stays below it.
        static_cast<QVBoxLayout*>(rig.window.layout())->insertWidget(0, grid, 10);
        rig.rows.setRows(rows);
        rig.store.get<MarginPercentNotifier>().setMarginPercent(10);
        rig.store.get<SecondTaxPercentNotifier>().setSecondTaxPercent(20);
        rig.pickChip(CurrencyType::usd);
        settle();
        // 782 + 1620 + 1755 + 850 = 5007 EUR; x 1.08 = 5407.56 USD; + 10 % + 20 %.
        QCOMPARE(rig.total(), QStringLiteral("\u2248 ") + usd("7,137.98"));
        const QImage shot = rig.window.grab().toImage();
        QVERIFY(!shot.isNull());
        const QString dir = qEnvironmentVariable("QD_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QVERIFY(shot.save(dir + QStringLiteral("/totals_bar_usd.png")));
            // The window is made narrow only for the pictures, after the total has been checked at
            // full width.
            rig.window.resize(700, 500);
            settle();
            QVERIFY(rig.window.grab().save(dir + QStringLiteral("/totals_bar_usd_narrow.png")));
            ui::OverlayDialog* dialog = rig.openDialog();
            QVERIFY(dialog);
            QVERIFY(rig.window.grab().save(dir + QStringLiteral("/margin_tax_dialog.png")));
            dialog->finish({});
            settle();
        }
    }
};

// Creates the application object and runs the private slots as tests. The moc output is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestMarginTaxBar)
#include "tst_margin_tax_bar.moc"
