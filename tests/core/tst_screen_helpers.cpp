/*
 * Checks the small pieces that screens share: telling a blocked write from other failures,
 * reporting a failed save, building the top bar and picking a currency. The rows of the data
 * functions feed the test of the same name, so a new case is usually just a new row. Widgets are
 * built inside each test and driven with real clicks, while the translations are shared and only
 * read. Results are checked straight after the call or click, which relies on the animation factor
 * set before each test.
 */
#include "core/errors.h"
#include "core/translations.h"
#include "core/ui/currency_selector.h"
#include "core/ui/navigator.h"
#include "core/ui/page_route.h"
#include "core/ui/save_error.h"
#include "core/ui/snack.h"
#include "core/ui/top_bar.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

using namespace qd;
using namespace qd::ui;

// Expected messages and tooltips go through the same French translations as the code under test,
// so rewording a text breaks nothing here, while using the wrong key does.
class TestScreenHelpers : public QObject {
    Q_OBJECT
    Translations m_tr{LanguageType::fr};

private Q_SLOTS:
    // Runs before each test and each data row. The tests read the navigator's depth right after a
    // click, without waiting for a transition.
    void init() { setAnimationSpeedFactor(0.0); }

    void writeBlockedMarkers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("sqlite cannot open") << "AppException: Failed to initialize database (unable to open database file (code 14))" << true;
        QTest::newRow("code 14 alone") << "SqliteError (code 14)" << true;
        QTest::newRow("windows access") << "PathAccessException: Access is denied" << true;
        QTest::newRow("errno") << "FileSystemException: Cannot open file, errno = 5" << true;
        // The wording is matched with its letter case: "Access is denied" in the row above counts
        // as blocked, this one does not.
        QTest::newRow("lower-case access") << "access is denied" << false;
        QTest::newRow("errno without blanks") << "errno=5" << false;
        QTest::newRow("other code") << "database is locked (code 5)" << false;
        // The closing bracket belongs to the marker. A search for "code 14" alone would also hit
        // "code 140".
        QTest::newRow("code 140") << "(code 140)" << false;
    }
    void writeBlockedMarkers()
    {
        QFETCH(QString, text);
        QFETCH(bool, blocked);
        QCOMPARE(isWriteBlockedError(text), blocked);
    }

    void reportShowsMessageAndLogs_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("duration");
        QTest::newRow("blocked") << "x unable to open database file y" << "writeBlocked" << 15000;
        QTest::newRow("other") << "AppException: Failed to save row" << "errorOccurred" << 6000;
    }
    void reportShowsMessageAndLogs()
    {
        QFETCH(QString, failure);
        QFETCH(QString, key);
        QFETCH(int, duration);
        QWidget window;
        window.resize(800, 600);
        auto* screen = new QWidget(&window);
        window.show();
        // Must come before the call that logs. It also acts as a check, since Qt fails the test if
        // the message does not arrive.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("[save] ") + failure));
        reportSaveError(screen, m_tr, failure);
        SnackBar* bar = currentSnackBar(&window);
        QVERIFY(bar);
        QCOMPARE(bar->text(), m_tr.tr(key));
        QCOMPARE(bar->durationMs(), duration);
        // Read as alpha, red, green, blue: FF is fully opaque, followed by the red D3 2F 2F.
        QCOMPARE(bar->background().rgba(), 0xFFD32F2Fu);
    }

    void reportForClosedScreenOnlyLogs()
    {
        QWidget window;
        QPointer<QWidget> screen = new QWidget(&window);
        // Deleting the widget empties the QPointer, so the report below receives a null screen, as
        // when a save fails after its screen was closed.
        delete screen.data();
        QTest::ignoreMessage(QtDebugMsg, "[save] AppException: Failed to x");
        // This call passes an exception instead of a text. The log line gains the "AppException: "
        // prefix that the message itself does not have.
        reportSaveError(screen, m_tr, std::make_exception_ptr(StorageException(QStringLiteral("Failed to x"))));
        QVERIFY(!currentSnackBar(&window));
    }

    void topBarForms_data()
    {
        QTest::addColumn<bool>("showBack");
        QTest::addColumn<int>("leadingWidth");
        QTest::newRow("house only") << false << 56;
        QTest::newRow("house and back") << true << 78;
    }
    void topBarForms()
    {
        QFETCH(bool, showBack);
        QFETCH(int, leadingWidth);
        // Declared before the navigator, so it outlives the page whose home callback counts into
        // it.
        int homes = 0;
        Navigator nav;
        nav.resize(800, 600);
        // A page underneath gives the back button somewhere to return to: the depth goes from 2 to
        // 1.
        nav.push(fadeSlideRoute([] { return new QLabel("home"); }));
        QWidget* bar = nullptr;
        auto* extra = new QToolButton;
        extra->setObjectName("extraAction");
        // The builder stores the bar in the outer variable, which is read right after the push, so
        // the page has to be built during that call.
        nav.push(slideRightRoute([&] {
            auto* page = new QWidget;
            bar = buildTopNavigationBar(page, m_tr, [&] { ++homes; }, QStringLiteral("Historique"), {extra}, showBack);
            return page;
        }));
        QCOMPARE(bar->findChild<QWidget*>("topBarLeading")->width(), leadingWidth);
        QCOMPARE(bar->findChild<QLabel*>("topBarTitle")->text(), QStringLiteral("Historique"));
        QVERIFY(bar->findChild<QToolButton*>("extraAction"));
        auto* home = bar->findChild<QToolButton*>("navHomeButton");
        QCOMPARE(home->toolTip(), m_tr.tr("navHome"));
        QCOMPARE(home->size(), QSize(32, 32));
        // Home is clicked before back because back removes the page that holds both buttons. The
        // callback here just counts, so the page stays.
        home->click();
        QCOMPARE(homes, 1);
        auto* back = bar->findChild<QToolButton*>("navBackButton");
        // Without the back arrow the button does not exist at all, rather than being hidden, and
        // the search yields null.
        QCOMPARE(back != nullptr, showBack);
        if (back) {
            QCOMPARE(back->toolTip(), m_tr.tr("navBack"));
            back->click();
            QCOMPARE(nav.depth(), 1);
        }
    }

    void currencyChipsReportEveryTap()
    {
        QList<CurrencyType> taps;
        CurrencySelector selector(CurrencyType::eur, [&](CurrencyType c) { taps << c; });
        selector.resize(selector.sizeHint());
        selector.show();
        QVERIFY(selector.chipRect(CurrencyType::eur).right() < selector.chipRect(CurrencyType::fcfa).left());
        QVERIFY(selector.chipRect(CurrencyType::fcfa).right() < selector.chipRect(CurrencyType::usd).left());
        QTest::mouseClick(&selector, Qt::LeftButton, {}, selector.chipRect(CurrencyType::usd).center());
        // The second tap on the chip that is already selected is reported too, so the list below
        // holds usd twice.
        QTest::mouseClick(&selector, Qt::LeftButton, {}, selector.chipRect(CurrencyType::usd).center());
        QTest::mouseClick(&selector, Qt::LeftButton, {}, selector.chipRect(CurrencyType::fcfa).center());
        QCOMPARE(taps, (QList<CurrencyType>{CurrencyType::usd, CurrencyType::usd, CurrencyType::fcfa}));
        QCOMPARE(selector.current(), CurrencyType::fcfa);
    }
};

QTEST_MAIN(TestScreenHelpers)
#include "tst_screen_helpers.moc"
