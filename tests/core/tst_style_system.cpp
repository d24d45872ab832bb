// One style sheet serves every screen: no screen part brings a sheet of its
// own, every role it asks for is one the sheet knows, and the roles look as
// the theme says in both brightnesses.

#include "screen_test_rig.h"

#include "core/app/app_theme.h"
#include "core/screens/login_screen.h"
#include "core/screens/signup_screen.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/currency_selector.h"
#include "core/ui/error_placeholder.h"
#include "core/ui/responsive_layout.h"
#include "core/ui/snack.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "tests/support/style_faults.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qd;
using namespace qd::test;

namespace {

// The whole widget is rendered again on each call, children included, and the point indexes the
// grabbed image. It equals a widget coordinate as long as the device pixel ratio is 1. Places
// where nothing was painted come back with alpha 0, which the divider checks rely on.
QColor pixel(QWidget* w, QPoint at) { return w->grab().toImage().pixelColor(at); }

} // namespace

// Two kinds of check complement each other here: styleFaults() inspects the sheets of built
// widgets, and pixel grabs inspect what the application's sheet really draws. The theme is
// application-wide state, so the tests depend on init() for a known start.
class TestStyleSystem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before every data row as well, so a row that ended dark does not colour
    // the next one.
    void init()
    {
        ui::setAnimationSpeedFactor(0.0);
        applyAppTheme(false);
    }
    // init() resets before a row, not after the last one, so the light theme is put back once more
    // at the end.
    void cleanupTestCase() { applyAppTheme(false); }

    void noScreenSetsItsOwnSheet_data()
    {
        // The name doubles as the switch in the test: its beginning picks the widget and its
        // ending picks the state, as in "login with error". A name that matches no branch there
        // builds the spinner, so a new part needs a branch of its own.
        QTest::addColumn<QString>("part");
        for (const char* part : {"login", "login with error", "sign-up", "sign-up confirmation", "top bar",
                                 "message bar", "error placeholder", "currency selector", "spinner"})
            QTest::newRow(part) << part;
    }
    void noScreenSetsItsOwnSheet()
    {
        QFETCH(QString, part);
        ScreenRig rig;
        QWidget* built = nullptr;
        if (part.startsWith(QLatin1String("login"))) {
            if (part.endsWith(QLatin1String("error"))) {
                // The failure is armed and the sign-in attempted before the screen exists, so
                // LoginScreen is built over an auth object that has already been through it.
                rig.service.failWith(QStringLiteral("no"), QStringLiteral("email_not_confirmed"));
                rig.auth.signIn(QStringLiteral("a@b.c"), QStringLiteral("x"));
                ScreenRig::settle();
            }
            built = new LoginScreen(rig.auth, rig.translations, rig.clock, [] { return new QWidget; });
        } else if (part.startsWith(QLatin1String("sign-up"))) {
            if (part.endsWith(QLatin1String("confirmation"))) {
                rig.service.signUpResult = {SignUpOutcome::confirmationSent, std::nullopt};
                rig.auth.signUp(std::nullopt, QStringLiteral("new@example.com"), QStringLiteral("0123456789"));
                ScreenRig::settle();
            }
            built = new SignUpScreen(rig.auth, rig.translations, rig.clock);
        } else if (part == QLatin1String("top bar")) {
            auto* action = new QToolButton;
            ui::setKind(action, ui::kind::text);
            built = ui::buildTopNavigationBar(nullptr, rig.t(), [] {}, QStringLiteral("Historique"), {action}, true);
        } else if (part == QLatin1String("message bar")) {
            ui::showSnackMessage(rig.root, QStringLiteral("Saved"), {std::nullopt, 10000, ui::SnackAction{QStringLiteral("Undo"), {}}});
            built = ui::currentSnackBar(&rig.window);
            // Without a parent the bar is a top-level widget like the other parts, and `owner`
            // alone deletes it. setParent() also hides a widget, which the show() below undoes.
            built->setParent(nullptr);
        } else if (part == QLatin1String("error placeholder")) {
            built = ui::buildErrorPlaceholder();
        } else if (part == QLatin1String("currency selector")) {
            built = new ui::CurrencySelector(CurrencyType::eur, [](CurrencyType) {});
        } else {
            built = new ui::Spinner;
        }
        // Declared after the rig, the widget is destroyed before it, while the auth, translations
        // and clock it was built with still exist. This also holds when QVERIFY2 returns early.
        std::unique_ptr<QWidget> owner(built);
        built->resize(480, 800);
        built->show();
        ScreenRig::settle();
        const QStringList faults = styleFaults(built, qApp->styleSheet());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // The roles as the theme gives them, in both brightnesses.
    void rolesLookAsTheThemeSays_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void rolesLookAsTheThemeSays()
    {
        QFETCH(bool, dark);
        applyAppTheme(dark);
        // The expected colours come from the same table for the same flag, so a row compares the
        // drawing with the theme and not with literals repeated here.
        const ui::ThemeColours c = ui::themeColours(dark);
        QWidget page;
        page.resize(600, 700);
        // The widgets below are created without a parent. addWidget() hands them to the page,
        // which deletes them when it goes out of scope.
        auto* column = new QVBoxLayout(&page);
        auto* card = new QFrame;
        ui::setKind(card, ui::kind::card);
        // A height of 80 puts the samples at y = 40 in the middle of the card, away from its top
        // and bottom edges.
        card->setFixedHeight(80);
        // The plain property works as well as the helper.
        auto* plainCard = new QFrame;
        plainCard->setProperty("kind", "card");
        plainCard->setFixedHeight(80);
        auto* filled = new QPushButton(QStringLiteral("Save"));
        ui::setKind(filled, ui::kind::filled);
        auto* danger = new QPushButton(QStringLiteral("Delete"));
        ui::setKind(danger, ui::kind::filled);
        // Danger is a tone laid over the filled kind, not a kind of its own. The red expected
        // below shows that the tone wins over the blue.
        ui::setTone(danger, ui::tone::danger);
        auto* outlined = new QPushButton(QStringLiteral("Export"));
        ui::setKind(outlined, ui::kind::outlined);
        auto* title = new QLabel(QStringLiteral("Supprimer ?"));
        ui::setKind(title, ui::kind::dialogTitle);
        auto* chip = new QLabel(QStringLiteral("EUR"));
        ui::setKind(chip, ui::kind::chip);
        auto* divider = new QFrame;
        ui::setKind(divider, ui::kind::divider);
        auto* field = new QLineEdit;
        auto* filterChip = new QPushButton(QStringLiteral("Maçonnerie"));
        ui::setKind(filterChip, ui::kind::chip);
        // setChecked() does nothing on a button that is not checkable, so this comes first. The
        // blue expected below belongs to the checked state.
        filterChip->setCheckable(true);
        filterChip->setChecked(true);
        // A plain widget draws its kind's background too.
        auto* bar = new QWidget;
        ui::setKind(bar, ui::kind::appBar);
        bar->setFixedHeight(20);
        for (QWidget* w : std::initializer_list<QWidget*>{card, plainCard, filled, danger, outlined, title, chip,
                                                           divider, field, filterChip, bar})
            column->addWidget(w);
        // The stretch takes the spare height of the page, so the rows above are not pulled taller
        // than they ask to be.
        column->addStretch();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ScreenRig::settle();

        // Cards: 8 pixels of margin at the sides, a 1-pixel border, the card
        // colour inside.
        QCOMPARE(pixel(card, {8, 40}).rgb(), c.border.rgb());
        QCOMPARE(pixel(card, {12, 40}).rgb(), c.card.rgb());
        QCOMPARE(pixel(plainCard, {12, 40}).rgb(), c.card.rgb());
        // Row 4 is the top border, so the margin above a card is 4 pixels against 8 at the sides.
        QCOMPARE(pixel(card, {card->width() / 2, 4}).rgb(), c.border.rgb());
        // Column 6 lies between the button's edge and its centred label, so the sample meets the
        // fill and not a letter.
        QCOMPARE(pixel(filled, {6, filled->height() / 2}).rgb(), QColor::fromRgba(ui::kPrimaryBlue).rgb());
        QCOMPARE(pixel(danger, {6, danger->height() / 2}).rgb(), QColor::fromRgba(ui::kErrorRed).rgb());
        QCOMPARE(pixel(outlined, {0, outlined->height() / 2}).rgb(), c.border.rgb());
        // The sheet's font and text colour reach font() and palette() when the widget is polished,
        // which is why these checks come after show().
        QCOMPARE(filled->font().pixelSize(), 15);
        QCOMPARE(filled->font().weight(), QFont::DemiBold);
        QCOMPARE(title->font().pixelSize(), 16);
        QCOMPARE(title->font().weight(), QFont::DemiBold);
        QCOMPARE(title->palette().color(QPalette::WindowText).rgb(), c.primaryText.rgb());
        QCOMPARE(chip->font().pixelSize(), 12);
        QCOMPARE(divider->height(), 24);
        // The divider is one faint line in the middle of its space.
        QCOMPARE(pixel(divider, {20, 4}).alpha(), 0);
        // The 24 rows run from 0 to 23. Row 11 holds the line, and row 12 being transparent again
        // shows that it is one pixel thick.
        QCOMPARE(pixel(divider, {20, 12}).alpha(), 0);
        QCOMPARE(pixel(divider, {20, 11}).rgba(), c.surface.rgba());
        QCOMPARE(pixel(filterChip, {filterChip->width() / 2, 3}).rgb(), QColor::fromRgba(ui::kPrimaryBlue).rgb());
        QCOMPARE(filterChip->font().pixelSize(), 12);
        QCOMPARE(pixel(bar, {10, 10}).rgb(), c.appBar.rgb());
        // A focused field gets the blue border.
        field->setFocus();
        // Focus is granted through the event loop once the window is active, so it has to be
        // waited for.
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(pixel(field, {field->width() / 2, 0}).rgb(), QColor::fromRgba(ui::kPrimaryBlue).rgb());
        // 1.5 pixels wide: the second row is half border, half fill.
        const QColor second = pixel(field, {field->width() / 2, 1});
        QVERIFY(second.rgb() != QColor::fromRgba(ui::kPrimaryBlue).rgb() && second.rgb() != c.inputFill.rgb());
        field->clearFocus();
        QTRY_VERIFY(!field->hasFocus());
        QCOMPARE(pixel(field, {field->width() / 2, 0}).rgb(), c.border.rgb());
        // Without focus the border is a single pixel: row 1 is already pure fill, unlike the
        // blended row above.
        QCOMPARE(pixel(field, {field->width() / 2, 1}).rgb(), c.inputFill.rgb());
        // Tooltips come after half a second.
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
    }

    // The second row puts a back button on one side and two actions on the other, so the title has
    // to stay centred between unequal neighbours.
    void appBarIsCentredAt52Pixels_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("showBack");
        QTest::newRow("light, house only") << false << false;
        QTest::newRow("dark, back and actions") << true << true;
    }
    void appBarIsCentredAt52Pixels()
    {
        QFETCH(bool, dark);
        QFETCH(bool, showBack);
        applyAppTheme(dark);
        const Translations t(LanguageType::fr);
        QList<QWidget*> actions;
        if (showBack)
            actions = {new QToolButton, new QToolButton};
        std::unique_ptr<QWidget> bar(ui::buildTopNavigationBar(nullptr, t, [] {}, QStringLiteral("Historique"), actions, showBack));
        // The height of 100 is asked for on purpose: the bar has to hold its own 52 against it.
        bar->resize(700, 100);
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
        QCOMPARE(bar->height(), 52);
        auto* title = bar->findChild<QLabel*>("topBarTitle");
        // QRect::center() rounds down. A width of 700 covers columns 0 to 699 with the centre at
        // 349, which is 700 / 2 - 1; a width of 701 has it at 350, which is 701 / 2.
        QCOMPARE(title->mapTo(bar.get(), title->rect().center()).x(), bar->width() / 2 - (bar->width() % 2 ? 0 : 1));
        QCOMPARE(title->font().pixelSize(), 16);
        QCOMPARE(title->font().weight(), QFont::DemiBold);
        // A spacing of -0.2 is 12.8 sixty-fourths, so it is stored as -12/64 (-0.1875) or -13/64
        // (-0.203). Both lie within the tolerance of 0.02.
        QVERIFY(qAbs(title->font().letterSpacing() + 0.2) < 0.02); // kept in 64ths of a pixel
        QCOMPARE(title->palette().color(QPalette::WindowText).rgb(), ui::themeColours(dark).appBarText.rgb());
        QCOMPARE(pixel(bar.get(), {bar->width() / 2, 2}).rgb(), ui::themeColours(dark).appBar.rgb());
    }

    // The builders read no global state and change none.
    void buildersArePure()
    {
        // The global flag says light while the dark sheet is built. A builder that read the flag
        // would return the wrong sheet, and one that set it would be caught by isDarkTheme()
        // below.
        ui::setDarkTheme(false);
        const QString dark = buildAppStyleSheet(true);
        const QPalette darkPalette = buildAppPalette(true);
        QVERIFY(!ui::isDarkTheme());
        QCOMPARE(darkPalette.color(QPalette::Window).rgba(), 0xFF121218u);
        QCOMPARE(buildAppPalette(false).color(QPalette::Window).rgba(), 0xFFFAFAFAu);
        QCOMPARE(buildAppStyleSheet(true), dark);
        QVERIFY(dark != buildAppStyleSheet(false));
        QVERIFY(dark.contains(QStringLiteral("#0d1b2a")));
        QVERIFY(buildAppStyleSheet(false).contains(QStringLiteral("#f9fafb")));
        QVERIFY(dark.contains(QStringLiteral("#252535")));
        ui::setDarkTheme(true);
        QCOMPARE(buildAppStyleSheet(false), buildAppStyleSheet(false));
        // inputFillColor() takes no argument and does follow the flag, giving the same #252535
        // that the dark sheet contains.
        QCOMPARE(ui::inputFillColor().rgba(), 0xFF252535u);
        QVERIFY(ui::isDarkTheme());
        ui::setDarkTheme(false);
    }
};

QTEST_MAIN(TestStyleSystem)
#include "tst_style_system.moc"
#include "moc_fake_auth_service.cpp"
