/*
 * Exercises the shared building blocks of the application: a container that builds services on
 * demand, state holders that signal changes, error texts, and guards that keep exceptions out of
 * the event loop. The small types at the top are test doubles that count, fake or hold just enough
 * to make each behaviour visible. The guard tests replace one program-wide error handler, so each
 * of them sets the handler it needs first and those that install their own clear it at the end.
 */
#include "core/app_container.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/state_holder.h"

#include <QSignalSpy>
#include <qcoro/qcorosignal.h>
#include <QTimer>
#include <QtTest>

using namespace qd;

namespace {

// The counts belong to the class and not to an object, so they outlive the container and can be
// read after it is gone. A test has to reset them before use.
struct Counter {
    static inline int built = 0;
    static inline int destroyed = 0;
    Counter() { ++built; }
    ~Counter() { ++destroyed; }
};

struct Service {
    // The fake is handed over as a std::unique_ptr<Service>, and deleting it through that base
    // type requires a virtual destructor.
    virtual ~Service() = default;
    virtual QString name() const { return QStringLiteral("real"); }
};
struct FakeService : Service {
    QString name() const override { return QStringLiteral("fake"); }
};

struct Dependent {
    explicit Dependent(Clock& c) : clock(c) {}
    // A reference, so the clock must live as long as this object, and later changes to the clock
    // are seen through it.
    Clock& clock;
};

struct Totals {
    int count = 0;
    QString label;
};

class TotalsHolder : public StateHolder<Totals> {
public:
    using StateHolder::StateHolder;
    // Builds the complete new state from the current one and hands it over in a single step, so
    // count and label never change separately.
    void bump(const QString& label) { setState({state().count + 1, label}); }
};

} // namespace

class TestFoundation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void containerCreatesOnceAndKeeps()
    {
        Counter::built = Counter::destroyed = 0;
        {
            AppContainer c;
            c.registerFactory<Counter>([](AppContainer&) { return std::make_unique<Counter>(); });
            // Registering a factory builds nothing, and has() reports only an instance that
            // exists.
            QVERIFY(!c.has<Counter>());
            Counter* a = &c.get<Counter>();
            Counter* b = &c.get<Counter>();
            QCOMPARE(a, b);
            QCOMPARE(Counter::built, 1);
            // Removing destroys the instance but keeps the factory, which is why the next get()
            // can build a second one.
            c.remove<Counter>();
            QCOMPARE(Counter::destroyed, 1);
            c.get<Counter>();
            QCOMPARE(Counter::built, 2);
        }
        // Checked after the inner block, because the second instance is destroyed along with its
        // container.
        QCOMPARE(Counter::destroyed, 2);
    }

    void containerPrefersInjectedFake()
    {
        AppContainer c;
        c.registerFactory<Service>([](AppContainer&) { return std::make_unique<Service>(); });
        // The instance that was set wins over the factory registered before it, so a test can swap
        // a service without touching the registration.
        c.set<Service>(std::make_unique<FakeService>());
        QCOMPARE(c.get<Service>().name(), QStringLiteral("fake"));
    }

    void containerResolvesDependenciesAndRefusesUnknown()
    {
        AppContainer c;
        // The container takes ownership below. This plain pointer is kept to move the clock
        // forward and is valid only while the container holds it.
        auto* clock = new FakeClock(QDateTime(QDate(2025, 3, 1), QTime(8, 0)));
        c.set<Clock>(std::unique_ptr<Clock>(clock));
        c.registerFactory<Dependent>(
            [](AppContainer& c) { return std::make_unique<Dependent>(c.get<Clock>()); });
        clock->advanceSecs(90);
        // 8:00:00 plus 90 seconds is 8:01:30. The factory asked the container for its clock, so
        // the dependent reads the very clock that was advanced.
        QCOMPARE(c.get<Dependent>().clock.now(), QDateTime(QDate(2025, 3, 1), QTime(8, 1, 30)));
        // Service has neither an instance nor a factory here, and asking for it throws instead of
        // returning something empty.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, c.get<Service>());
    }

    void holderPublishesWholeStateOncePerChange()
    {
        TotalsHolder holder(Totals{5, QStringLiteral("start")});
        QSignalSpy spy(&holder, &StateHolderBase::changed);
        QCOMPARE(holder.state().count, 5);
        QStringList seen;
        // Reads the state from inside the signal, which proves that the new state is already in
        // place when listeners are called. From a start of 5, the two bumps are seen as 6 and 7.
        connect(&holder, &StateHolderBase::changed, [&] {
            seen << QStringLiteral("%1:%2").arg(holder.state().count).arg(holder.state().label);
        });
        holder.bump(QStringLiteral("a"));
        holder.bump(QStringLiteral("b"));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(seen, (QStringList{"6:a", "7:b"}));
    }

    void distinctValueWakesOnlyOnChange()
    {
        DistinctValueHolder<QString> id(QString(""));
        QSignalSpy spy(&id, &StateHolderBase::changed);
        id.update(QStringLiteral("p1"));
        id.update(QString::fromUtf8("p1")); // equal by content
        id.update(QStringLiteral("p2"));
        id.update(QString(""));
        // Four updates give three signals: the second "p1" equals the current value and is silent,
        // while going back to the empty text counts as a change.
        QCOMPARE(spy.count(), 3);
        QCOMPARE(id.value(), QString(""));
    }

    void errorTextForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The cause is appended in brackets. Without a cause no brackets appear, and an auth error
        // leaves its second argument out of the text.
        QTest::newRow("storage with cause")
            << StorageException(QStringLiteral("Failed to load computation rows"),
                                QStringLiteral("database is locked (code 5)"))
                   .toString()
            << QStringLiteral("AppException: Failed to load computation rows (database is locked (code 5))");
        QTest::newRow("folder error without cause")
            << StorageException(QStringLiteral("Failed to load price folders: disk I/O error")).toString()
            << QStringLiteral("AppException: Failed to load price folders: disk I/O error");
        QTest::newRow("auth") << AuthException(QStringLiteral("Invalid login"), QStringLiteral("invalid_credentials")).toString()
                              << QStringLiteral("AppException: Invalid login");
    }
    void errorTextForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void guardKeepsExceptionsInsideTimers()
    {
        QStringList handled;
        setUnexpectedErrorHandler([&](std::exception_ptr e) { handled << errorText(e); });
        bool after = false;
        // Qt does not support exceptions leaving a slot, so the guard has to catch this one before
        // it reaches the event loop.
        QTimer::singleShot(0, this, guardedSlot([] {
            throw StorageException(QStringLiteral("Failed to save row"), QStringLiteral("(code 14)"));
        }));
        // Queued behind the throwing timer, so once it has run, the first has run too and the
        // event loop has survived it.
        QTimer::singleShot(0, this, [&] { after = true; });
        QTRY_VERIFY(after);
        // The cause already has brackets of its own and is not tidied, hence the doubled pair.
        QCOMPARE(handled, QStringList{QStringLiteral("AppException: Failed to save row ((code 14))")});
        QVERIFY(guarded([] {}));
        // The return value tells whether the call finished without throwing. An exception from
        // outside the application's own types is reported by its plain message.
        QVERIFY(!guarded([] { throw std::runtime_error("boom"); }));
        QCOMPARE(handled.last(), QStringLiteral("boom"));
        setUnexpectedErrorHandler({});
    }

    void guardCatchesWhatACoroutineThrowsLater()
    {
        QStringList handled;
        setUnexpectedErrorHandler([&](std::exception_ptr e) { handled << errorText(e); });
        QObject trigger;
        // The trigger is passed as a parameter because parameters are copied into the coroutine. A
        // capture would live in the lambda, a temporary that is gone by the time the coroutine
        // resumes.
        runGuarded([](QObject* t) -> QCoro::Task<> {
            co_await qCoro(t, &QObject::objectNameChanged);
            throw StorageException(QStringLiteral("Failed to load rows"));
        }(&trigger));
        // The coroutine has run only up to its wait, so nothing has been thrown yet. Renaming the
        // object emits the awaited signal, and the exception comes after runGuarded has already
        // returned.
        QVERIFY(handled.isEmpty());
        trigger.setObjectName(QStringLiteral("go"));
        QTRY_COMPARE(handled, QStringList{QStringLiteral("AppException: Failed to load rows")});
        setUnexpectedErrorHandler({});
    }

    void guardDefaultLogsSaveLine()
    {
        // An empty handler brings back the default, which writes a debug line.
        setUnexpectedErrorHandler({});
        // Must be announced before the call. The test fails if exactly this message does not
        // appear.
        QTest::ignoreMessage(QtDebugMsg, "[save] AppException: Failed to x");
        guarded([] { throw StorageException(QStringLiteral("Failed to x")); });
    }
};

QTEST_MAIN(TestFoundation)
#include "tst_foundation.moc"
