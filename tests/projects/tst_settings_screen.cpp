/*
 * Opens the settings page in a test window, clicks through it and checks both what the page shows
 * and what the notifiers, navigator and authentication service hold afterwards. Each test builds
 * its own rig, which puts a counting sign-in service and the two preference notifiers into the
 * container before the page is opened. Data such as deleted projects goes in first when a test
 * wants it in the page's first read. Results that may arrive late are polled with the QTRY macros,
 * the others are compared at once.
 */
#include "core/auth/auth_notifier.h"
#include "core/preferences.h"
#include "core/ui/colors.h"
#include "projects/settings_screen.h"
#include "tests/projects/list_pages_rig.h"

#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace qd;
using test::ListPagesRig;
using Close = ListPagesRig::Close;

// Lets Qt Test carry this type in a data column and fetch it again. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<qd::AppUser>)

namespace {

// Signed in as the test says; a sign-out is counted and signs the user out.
class CountingAuth final : public AuthService {
public:
    // The user given here is what currentUser() answers until signOut() empties it.
    explicit CountingAuth(std::optional<AppUser> user) : m_user(std::move(user)) {}
    int signOuts = 0;

    std::optional<AppUser> currentUser() const override { return m_user; }
    // Without a co_return this is an ordinary function, so the exception leaves at the call itself
    // and not at a later co_await.
    QCoro::Task<AppUser> signIn(QString, QString) override { throw std::logic_error("not used"); }
    QCoro::Task<SignUpResult> signUp(std::optional<QString>, QString, QString, QString) override
    {
        throw std::logic_error("not used");
    }
    QCoro::Task<> signOut() override
    {
        ++signOuts;
        // Emptied before the signal goes out, so a listener that asks currentUser() in its handler
        // gets the same answer as the signal carries.
        m_user.reset();
        Q_EMIT userChanged(m_user);
        co_return;
    }
    QCoro::Task<> resetPassword(QString) override { co_return; }
    QCoro::Task<> resendConfirmation(QString) override { co_return; }

private:
    std::optional<AppUser> m_user;
};

struct SettingsRig : ListPagesRig {
    // Borrowed: the container owns the service, so this pointer is good only while the rig lives.
    CountingAuth* counting = nullptr;

    // The same user goes to the base rig and to the counting service, so both start from one
    // account.
    explicit SettingsRig(std::optional<AppUser> user = std::nullopt) : ListPagesRig(user)
    {
        // In place of the store rig's service, before anything reads it.
        if (container.has<AuthNotifier>())
            qFatal("the authentication holder was built before the test's service");
        auto auth = std::make_unique<CountingAuth>(user);
        // Taken before the move below, which leaves auth null.
        counting = auth.get();
        container.set<AuthService>(std::move(auth));
        container.registerFactory<DefaultCurrencyNotifier>(
            [](AppContainer& c) { return std::make_unique<DefaultCurrencyNotifier>(c.get<PreferencesFile>()); });
        container.registerFactory<ThemeModeNotifier>(
            [](AppContainer& c) { return std::make_unique<ThemeModeNotifier>(c.get<PreferencesFile>()); });
    }

    // Anything the page should find on its first read must be stored before this call. The short
    // wait runs the event loop once before settle() is asked to finish the rest.
    SettingsScreen* openSettings(int width = 1000, int height = 760)
    {
        auto* page = open<SettingsScreen>(width, height);
        QTest::qWait(1);
        settle();
        return page;
    }
    // An empty string means no such tile, no value label, a hidden label or a label without text;
    // a test that must tell these apart has to look at the tile itself.
    QString tileValue(const char* tile)
    {
        auto* value = on(tile) ? on(tile)->findChild<QLabel*>(QStringLiteral("tileValue")) : nullptr;
        return value && value->isVisibleTo(&window) ? value->text() : QString();
    }
    // Unlike tileValue() this needs the tile to exist, so check on(tile) first where it may be
    // absent.
    QString tileTitle(const char* tile)
    {
        return on(tile)->findChild<QLabel*>(QStringLiteral("tileTitle"))->text();
    }
};

// No name and an empty name are different inputs here, and accountEntry() tries both. The id is
// the one looks() gives as the owner of its projects.
AppUser accountNamed(const std::optional<QString>& name)
{
    AppUser u = test::account(QStringLiteral("acc-1"));
    u.email = QStringLiteral("jean@example.com");
    u.displayName = name;
    return u;
}

// Ids run from d0 to d(n-1) and start again at d0 on each call. The owner stays empty for a rig
// with nobody signed in and is the account's id otherwise.
void deletedProjects(ListPagesRig& rig, int n, const QString& owner = {})
{
    for (int i = 0; i < n; ++i)
        rig.putDraft(QStringLiteral("d%1").arg(i), owner, QStringLiteral("pending"),
                     QStringLiteral("2025-03-01T10:00:00.000"), rig.daysAgo(1));
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the one
// it is named after.
class TestSettingsScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sectionsAndFooter()
    {
        SettingsRig rig;
        rig.openSettings();
        QStringList titles;
        for (const char* name : {"generalSection", "appearanceSection", "dataSection", "aboutSection"})
            titles << rig.on(name)->findChild<QLabel*>(QStringLiteral("sectionTitle"))->text();
        // The section labels hold the text already in capitals, so the translations are raised
        // before comparing.
        QCOMPARE(titles, (QStringList{rig.tr("general").toUpper(), rig.tr("appearance").toUpper(),
                                      rig.tr("dataManagement").toUpper(), rig.tr("about").toUpper()}));
        QCOMPARE(rig.on<QLabel>("settingsFooter")->text(), QStringLiteral("Quorel Devis 1.4.3 \u00B7 QUORELSOFT"));
        QCOMPARE(rig.tileValue("versionTile"), rig.tr("version") + QStringLiteral(" 1.4.3"));
        QCOMPARE(rig.tileTitle("makerTile"), QStringLiteral("QUORELSOFT"));
        // The link entries have no address, so they are not shown.
        QVERIFY(!rig.on("linkTile_rateApp"));
        // Theme chips in the order light, system, dark.
        QStringList themes;
        // findChildren() follows the order of the child widgets, so this checks the order in which
        // the chips stand under their parent.
        for (auto* b : rig.on("themeChips")->findChildren<QPushButton*>())
            themes << b->text();
        QCOMPARE(themes, (QStringList{rig.tr("setThemeLight"), rig.tr("setThemeSystem"), rig.tr("setThemeDark")}));
    }

    void accountEntry_data()
    {
        QTest::addColumn<std::optional<AppUser>>("user");
        QTest::addColumn<QString>("shown"); // empty: no entry
        QTest::newRow("signed out") << std::optional<AppUser>() << QString();
        // A user is present in this row, yet no entry is expected: having a user is not enough to
        // show the account.
        QTest::newRow("offline user") << std::optional<AppUser>(AppUser{QStringLiteral("offline-user"), QString(),
                                                                         QStringLiteral("Offline")})
                                      << QString();
        // Qt Test turns a plain literal into a QString for the column, so it matches the type
        // QFETCH asks for.
        QTest::newRow("named account") << std::optional(accountNamed(QStringLiteral("Jean Dupont"))) << "Jean Dupont";
        QTest::newRow("empty name") << std::optional(accountNamed(QString())) << "jean@example.com";
        QTest::newRow("no name") << std::optional(accountNamed(std::nullopt)) << "jean@example.com";
    }
    void accountEntry()
    {
        QFETCH(std::optional<AppUser>, user);
        QFETCH(QString, shown);
        SettingsRig rig(user);
        rig.openSettings();
        // A failed comparison ends the test here, so tileTitle() below is reached only with a tile
        // to read.
        QCOMPARE(rig.on("accountTile") != nullptr, !shown.isEmpty());
        if (!shown.isEmpty()) {
            QCOMPARE(rig.tileTitle("accountTile"), shown);
            QCOMPARE(rig.on<QPushButton>("signOutButton")->text(), rig.tr("signOut"));
        }
    }

    // The count before the first read, empty, three; and read again when
    // the user comes back from the bin.
    void binCount()
    {
        // Not yet read gives no text at all, which keeps it apart from a bin known to be empty.
        QCOMPARE(binCountText(std::nullopt, SettingsRig().t()), QString());
        SettingsRig rig;
        deletedProjects(rig, 3);
        SettingsScreen* page = rig.openSettings();
        // The count is polled because it may arrive after the page is already open.
        QTRY_COMPARE(page->binCount(), std::optional(3));
        QCOMPARE(rig.tileValue("recycleBinTile"), QStringLiteral("3"));

        rig.click("recycleBinTile");
        QCOMPARE(rig.pagesOpened, QStringList{"recycleBin"});
        // The bin is emptied behind the page's back, so the new text can come only from reading
        // again on return.
        rig.bin()->emptyBin();
        rig.navigator->pop();
        rig.settle();
        QTRY_COMPARE(rig.tileValue("recycleBinTile"), rig.tr("setBinEmpty"));

        rig.click("historyTile");
        QCOMPARE(rig.pagesOpened, (QStringList{"recycleBin", "history"}));
        // The bin was emptied above, so this one project makes the count 1 and not 4. Coming back
        // from the history page has to read again too.
        deletedProjects(rig, 1);
        rig.navigator->pop();
        QTRY_COMPARE(rig.tileValue("recycleBinTile"), QStringLiteral("1"));
    }

    void choices()
    {
        SettingsRig rig;
        rig.openSettings();
        rig.click("languageChips_FR");
        QCOMPARE(rig.language->state(), LanguageType::fr);
        // The expected text is looked up after the click, so it is in the new language and the
        // open page must have followed.
        QCOMPARE(rig.on<QLabel>("topBarTitle")->text(), rig.tr("settings"));
        QCOMPARE(rig.on<QLabel>("settingsFooter")->text(), rig.tr("appTitle") + QStringLiteral(" 1.4.3 \u00B7 QUORELSOFT"));
        rig.click("languageChips_EN");
        // A fixed English word, so the test would also notice if the page and tr() both stayed in
        // French.
        QCOMPARE(rig.on<QLabel>("topBarTitle")->text(), QStringLiteral("Settings"));
        QVERIFY(rig.on<QPushButton>("languageChips_EN")->isChecked());

        auto* currency = rig.on<QComboBox>("currencyDropDown");
        QCOMPARE(currency->count(), 3);
        QCOMPARE(currency->itemText(1), QStringLiteral("FCFA"));
        currency->setCurrentIndex(1);
        // Setting the index from code does not emit activated(), which Qt keeps for a choice by
        // the user, so the test emits it.
        Q_EMIT currency->activated(1);
        rig.settle();
        QCOMPARE(rig.get<DefaultCurrencyNotifier>().state(), CurrencyType::fcfa);
        // The box is looked up again instead of trusting the earlier pointer to outlive the
        // change.
        QCOMPARE(rig.on<QComboBox>("currencyDropDown")->currentText(), QStringLiteral("FCFA"));

        // Position 2 is dark, in the order that sectionsAndFooter() checks.
        rig.click(rig.on("themeChips")->findChildren<QPushButton*>().at(2));
        QCOMPARE(rig.get<ThemeModeNotifier>().state(), ThemeMode::dark);
    }

    void sideIndex_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::newRow("699") << 699 << false;
        // 700 is the first width with the index beside the cards; one pixel less puts it above
        // them.
        QTest::newRow("700") << 700 << true;
    }
    void sideIndex()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        SettingsRig rig;
        // The low window leaves the page something to scroll, which the last check needs.
        SettingsScreen* page = rig.openSettings(width, 420);
        QCOMPARE(rig.on("settingsBody")->property("indexBeside").toBool(), beside);
        QCOMPARE(rig.on("settingsIndexStrip") != nullptr, !beside);
        QWidget* index = rig.on("settingsIndex");
        QWidget* general = rig.on("generalSection");
        if (beside) {
            QCOMPARE(index->width(), 170);
            // The card starts after the index and a gap: 170 + 24 puts its left edge at 194 or
            // more.
            QVERIFY(general->mapTo(page, QPoint()).x() >= 170 + 24);
        } else {
            // y + height - 1 is the last row of the index. With the index at 60 and 40 high that
            // is 99, so the card may start at 100.
            QVERIFY(general->mapTo(page, QPoint()).y() > index->mapTo(page, QPoint()).y() + index->height() - 1);
        }
        QVERIFY(general->width() <= 720);

        // Choosing "about" selects it and brings its card to the top.
        QCOMPARE(page->selectedSection(), 0);
        rig.click("navItem_about");
        // Sections count from 0: general, appearance, data, about.
        QCOMPARE(page->selectedSection(), 3);
        QVERIFY(rig.on<SettingsNavItem>("navItem_about")->isSelected());
        QVERIFY(!rig.on<SettingsNavItem>("navItem_general")->isSelected());
        // Polled, as the scroll may still be under way after the click; any value above 0 means
        // the view has left the top.
        QTRY_VERIFY(rig.on<QScrollArea>("settingsScroll")->verticalScrollBar()->value() > 0);
    }

    void signOut_data()
    {
        // Other rows hold a Close value as an int. Telling them from -1 by sign relies on those
        // values not being negative.
        QTest::addColumn<int>("close"); // -1: confirm
        QTest::newRow("cancel") << int(Close::press);
        QTest::newRow("outside") << int(Close::outside);
        QTest::newRow("confirm") << -1;
    }
    void signOut()
    {
        QFETCH(int, close);
        SettingsRig rig(accountNamed(QStringLiteral("Jean")));
        rig.openSettings();
        const int depth = rig.navigator->depth();
        // With only one page open, the return to depth 1 after signing out would prove nothing.
        QVERIFY(depth > 1);
        rig.click("signOutButton");
        QVERIFY(rig.dialog());
        QCOMPARE(rig.dialog()->findChild<QLabel*>(QStringLiteral("dialogText"))->text(), rig.tr("signOutConfirm"));
        if (close < 0)
            rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
        else
            rig.closeDialog(Close(close), QStringLiteral("dialogCancel"));
        // Both ways of dismissing the dialog must leave the service uncalled, the pages open and
        // the account shown.
        if (close >= 0) {
            QCOMPARE(rig.counting->signOuts, 0);
            QCOMPARE(rig.navigator->depth(), depth);
            QVERIFY(rig.on("accountTile"));
            return;
        }
        QCOMPARE(rig.counting->signOuts, 1);
        // Signing out takes the user back to the first page, here the list, without a login page
        // being built.
        QTRY_COMPARE(rig.navigator->depth(), 1);
        QCOMPARE(rig.topPageName(), QStringLiteral("listScreen"));
        QCOMPARE(rig.loginPagesBuilt, 0);
        // The holder must have followed the service to no user, not just the page.
        QCOMPARE(rig.get<AuthNotifier>().state().user, std::optional<AppUser>());
    }

    void looks()
    {
        for (bool dark : {false, true}) {
            // Set before the rig is built, so the page is created under the theme it is pictured
            // in.
            applyAppTheme(dark);
            for (int width : {1280, 560}) {
                SettingsRig rig(accountNamed(QStringLiteral("Jean Dupont")));
                deletedProjects(rig, 2, QStringLiteral("acc-1"));
                SettingsScreen* page = rig.openSettings(width, 900);
                // Waits for the count so that the picture shows it. Two themes and two widths give
                // four names, such as settings_560_dark.
                QTRY_COMPARE(page->binCount(), std::optional(2));
                rig.look(QStringLiteral("settings_%1_%2").arg(width).arg(dark ? "dark" : "light"));
            }
        }
        // The theme belongs to the whole process, so light is put back for whatever runs next.
        applyAppTheme(false);
    }
};

// The macro supplies main() with an application object. The moc output is included below because
// the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
