/*
 * Exercises the config of the open project: its deferred load at start-up, explicit saves, and the
 * id and currency derived from it. Building ProjectConfigNotifier schedules a load that runs in
 * settle(); an explicit save wins over that load, whether it comes before the query or during it.
 * A save publishes the new config even when the write fails, and then throws.
 * CurrentProjectIdProvider and ProjectCurrencyProvider follow the holder and signal just when
 * their own value differs. Tests of plain saves therefore call settle() first, so that the
 * start-up load is out of the way.
 */
#include "core/errors.h"
#include "store/current_project.h"
#include "store/project/project_config_notifier.h"
#include "store/project/project_config_repository.h"
#include "store/records/stored_time.h"
#include "tests/store/tst_wiring_support.h"

#include <QSignalSpy>
#include <QUuid>
#include <QtTest>
#include <functional>

using namespace qd;
using qd::test::project;
using qd::test::settle;
using qd::test::StoreContainer;

// Needed to pass the currency through addColumn and QFETCH.
Q_DECLARE_METATYPE(qd::CurrencyType)

namespace {

// Records every state the holder publishes.
struct StateLog {
    explicit StateLog(const ProjectConfigNotifier& holder)
    {
        // Sender and receiver are the same object, so the slot runs directly inside the emission
        // and copies the state of that moment. A queued call would see later states instead.
        QObject::connect(&holder, &StateHolderBase::changed, &holder,
                         [this, &holder] { states.push_back(holder.state()); });
    }
    // Matches on the id alone, so a state that is still loading counts as published too.
    bool published(const QString& projectId) const
    {
        for (const auto& s : states)
            if (s.config.projectId == projectId)
                return true;
        return false;
    }
    std::vector<ProjectConfigState> states;
};

// A repository that runs `duringLoad` while its query is under way.
class InterruptedLoad final : public ProjectConfigRepository {
public:
    // Keeps a reference to inner, which must outlive this object.
    InterruptedLoad(ProjectConfigRepository& inner, std::function<void()> duringLoad)
        : m_inner(inner), m_duringLoad(std::move(duringLoad)) {}

    std::optional<ProjectConfig> load(const QString& userId) override
    {
        // The row is fetched before the callback runs and returned after it. A save made in the
        // callback thus falls between reading and publishing, and the result handed back is
        // already out of date.
        auto result = m_inner.load(userId);
        m_duringLoad();
        return result;
    }
    void save(const ProjectConfig& config) override { m_inner.save(config); }

private:
    ProjectConfigRepository& m_inner;
    std::function<void()> m_duringLoad;
};

} // namespace

class TestProjectConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freshDatabaseGivesEmptyConfigWithNewId()
    {
        StoreContainer s;
        auto& holder = s.get<ProjectConfigNotifier>();
        // Nothing is loaded while the holder is being built; until settle() it shows an empty id
        // and is not loading.
        QCOMPARE(holder.state().isLoading, false);
        QCOMPARE(holder.state().config.projectId, QString());
        StateLog log(holder);

        settle();

        // Two states are published: loading, then the result.
        QCOMPARE(log.states.size(), size_t(2));
        QCOMPARE(log.states[0].isLoading, true);
        const ProjectConfigState& after = holder.state();
        QCOMPARE(after.isLoading, false);
        // With no stored row the holder gives the project a random UUID. QUuid parses either
        // letter case, so lower case is checked separately.
        const QUuid id(after.config.projectId);
        QVERIFY2(!id.isNull() && id.version() == QUuid::Random, qPrintable(after.config.projectId));
        QCOMPARE(after.config.projectId, after.config.projectId.toLower());
        // The id is random and cannot be predicted, so it is blanked before the rest is compared
        // with the empty config.
        QCOMPARE(after.config.copyWith({.projectId = QString()}), ProjectConfig::empty(*s.clock));
        // The new project lives in memory until it is saved, and a load does not count as an
        // explicit choice.
        QCOMPARE(s.count(QStringLiteral("project_config")), 0);
        QVERIFY(!holder.explicitlySet());
    }

    void startUpLoadTakesFirstLiveRow()
    {
        StoreContainer s;
        auto& repo = s.get<ProjectConfigRepository>();
        repo.save(project(QStringLiteral("gone")));
        // The update has no WHERE clause and marks every row, so it must run before the live
        // project is saved.
        s.db().exec(QStringLiteral("UPDATE project_config SET is_deleted = 1"));
        repo.save(project(QStringLiteral("live"), CurrencyType::fcfa));

        auto& holder = s.get<ProjectConfigNotifier>();
        settle();

        QCOMPARE(holder.state().config, project(QStringLiteral("live"), CurrencyType::fcfa));
        QCOMPARE(holder.state().isLoading, false);
        QCOMPARE(s.get<CurrentProjectIdProvider>().value(), QStringLiteral("live"));
        QCOMPARE(s.get<ProjectCurrencyProvider>().value(), CurrencyType::fcfa);
    }

    void failedStartUpLoadOnlyClearsLoading()
    {
        StoreContainer s;
        // A row whose id is not a text cannot be read.
        s.db().exec(QStringLiteral("INSERT INTO project_config (project_id, created_at, updated_at) "
                                   "VALUES (?, '', '')"),
                    {QByteArray("\x01\x02", 2)});
        try {
            // Shows first that this row really makes the load fail; otherwise the checks on the
            // holder could pass for another reason.
            s.get<ProjectConfigRepository>().load(QString());
            QFAIL("the load should fail");
        } catch (const StorageException& e) {
            QCOMPARE(e.message(), QStringLiteral("Failed to load project config"));
        }

        auto& holder = s.get<ProjectConfigNotifier>();
        // Taken before settle(), while the deferred load has not run yet.
        const ProjectConfig before = holder.state().config;
        settle();

        QCOMPARE(holder.state().isLoading, false);
        // The holder swallows the load error and keeps its config, id included. It does not create
        // a new id as it does for an empty table.
        QCOMPARE(holder.state().config, before);
    }

    void saveDuringStartUpLoadWins_data()
    {
        QTest::addColumn<bool>("whileQueryRuns");
        QTest::newRow("before the load starts") << false;
        QTest::newRow("while the query runs") << true;
    }
    void saveDuringStartUpLoadWins()
    {
        QFETCH(bool, whileQueryRuns);
        StoreContainer s;
        auto& sqlite = s.get<ProjectConfigRepository>();
        sqlite.save(project(QStringLiteral("stored")));

        // The holder needs the repository, and the repository's callback needs the holder. The
        // pointer breaks this circle; it is set before settle() starts the load that runs the
        // callback.
        ProjectConfigNotifier* holderPtr = nullptr;
        InterruptedLoad repo(sqlite, [&] {
            if (whileQueryRuns)
                holderPtr->save(project(QStringLiteral("opened")));
        });
        LoadProjectConfig load(repo, [] { return QString(); });
        SaveProjectConfig save(repo, *s.clock);
        // Built by hand instead of taken from the container, so that its load goes through
        // InterruptedLoad. The objects it uses are declared before it and so outlive it.
        ProjectConfigNotifier holder(load, save, *s.clock);
        holderPtr = &holder;
        StateLog log(holder);

        // settle() has not run yet, so this save comes ahead of the scheduled load.
        if (!whileQueryRuns)
            holder.save(project(QStringLiteral("opened")));
        settle();

        QVERIFY(holder.explicitlySet());
        QCOMPARE(holder.state().config.projectId, QStringLiteral("opened"));
        QCOMPARE(holder.state().isLoading, false);
        // The stored project must not show up even briefly, which the end state alone would not
        // reveal.
        QVERIFY(!log.published(QStringLiteral("stored")));

        // The load never runs again once a save happened.
        const size_t published = log.states.size();
        holder.loadSaved();
        QCOMPARE(log.states.size(), published);
    }

    void saveStoresLiveRowAndPublishesIt()
    {
        StoreContainer s;
        auto& holder = s.get<ProjectConfigNotifier>();
        settle();
        auto& repo = s.get<ProjectConfigRepository>();
        // Written through the repository, so the holder does not know of it. The row is then
        // marked as deleted, and the save below has to bring it back: is_deleted 0, deleted_at
        // NULL, and still one row.
        repo.save(project(QStringLiteral("p1")));
        s.db().exec(QStringLiteral("UPDATE project_config SET is_deleted = 1, deleted_at = 'x'"));

        // The milliseconds matter: the time is stored as text and must read back equal, 345 ms
        // included.
        const QDateTime now(QDate(2025, 4, 1), QTime(16, 45, 12, 345), Qt::LocalTime);
        s.clock->set(now);
        ProjectConfig changed = project(QStringLiteral("p1"));
        changed.hourlyRate = 42.5;
        QSignalSpy spy(&holder, &StateHolderBase::changed);
        holder.save(changed);

        QCOMPARE(spy.count(), 1);
        // The published config carries the time of the clock, not the updatedAt that the caller
        // passed in.
        QCOMPARE(holder.state(), (ProjectConfigState{changed.copyWith({.updatedAt = now}), false}));
        QVERIFY(holder.explicitlySet());
        auto rows = s.db().query(QStringLiteral("SELECT * FROM project_config"));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].value(QStringLiteral("is_deleted")), sql::Value(0));
        QVERIFY(rows[0].value(QStringLiteral("deleted_at")).isNull());
        QCOMPARE(rows[0].value(QStringLiteral("updated_at")), sql::Value(storedTimeText(now)));
        QCOMPARE(rows[0].value(QStringLiteral("hourly_rate")), sql::Value(42.5));
        QCOMPARE(repo.load(changed.userId), std::optional(changed.copyWith({.updatedAt = now})));
    }

    // A failed write must neither pass for a success nor leave the previous
    // project open.
    void failedSaveOpensProjectAndReportsFailure()
    {
        StoreContainer s;
        auto& holder = s.get<ProjectConfigNotifier>();
        auto& projectId = s.get<CurrentProjectIdProvider>();
        settle();
        holder.save(project(QStringLiteral("A")));
        s.failWritesTo(QStringLiteral("project_config"));

        // Created after A is open, so one change means the step from A to B.
        QSignalSpy idSpy(&projectId, &StateHolderBase::changed);
        try {
            // Two effects are expected at once: the exception for the caller, and B published as
            // the open project.
            holder.save(project(QStringLiteral("B"), CurrencyType::usd));
            QFAIL("the failed save passed for a success");
        } catch (const StorageException& e) {
            QCOMPARE(e.message(), QStringLiteral("Failed to save project config"));
            QVERIFY2(e.cause() && e.cause()->contains(QStringLiteral("readonly database"))
                         && e.cause()->contains(QStringLiteral("(code 19)")),
                     qPrintable(e.toString()));
        }

        QCOMPARE(holder.state().config.projectId, QStringLiteral("B"));
        QCOMPARE(holder.state().config.updatedAt, s.clock->now());
        QCOMPARE(holder.state().isLoading, false);
        QCOMPARE(idSpy.count(), 1);
        QCOMPARE(projectId.value(), QStringLiteral("B"));
        QCOMPARE(s.get<ProjectCurrencyProvider>().value(), CurrencyType::usd);
        // Lists all stored ids in one value: "A" shows that B was not written, where a stored B
        // would have added its id.
        QCOMPARE(s.db().queryValue(QStringLiteral("SELECT group_concat(project_id) FROM project_config")),
                 sql::Value("A"));
    }

    // The open project's id and currency wake their watchers only when they
    // change.
    void derivedValuesChangeOnlyWhenDifferent_data()
    {
        QTest::addColumn<QString>("nextId");
        QTest::addColumn<CurrencyType>("nextCurrency");
        QTest::addColumn<double>("nextRate");
        QTest::addColumn<int>("idChanges");
        QTest::addColumn<int>("currencyChanges");

        // Project A in euros is open before each row is applied. Moving to B in usd changes id and
        // currency once each, while A in fcfa changes the currency alone.
        QTest::newRow("same project saved again") << "A" << CurrencyType::eur << 0.0 << 0 << 0;
        QTest::newRow("same project, other fields") << "A" << CurrencyType::eur << 35.0 << 0 << 0;
        QTest::newRow("currency only") << "A" << CurrencyType::fcfa << 0.0 << 0 << 1;
        QTest::newRow("another project") << "B" << CurrencyType::eur << 0.0 << 1 << 0;
        QTest::newRow("another project and currency") << "B" << CurrencyType::usd << 0.0 << 1 << 1;
    }
    void derivedValuesChangeOnlyWhenDifferent()
    {
        QFETCH(QString, nextId);
        QFETCH(CurrencyType, nextCurrency);
        QFETCH(double, nextRate);
        QFETCH(int, idChanges);
        QFETCH(int, currencyChanges);

        StoreContainer s;
        auto& holder = s.get<ProjectConfigNotifier>();
        auto& projectId = s.get<CurrentProjectIdProvider>();
        auto& currency = s.get<ProjectCurrencyProvider>();
        settle();
        holder.save(project(QStringLiteral("A")));

        QSignalSpy idSpy(&projectId, &StateHolderBase::changed);
        QSignalSpy currencySpy(&currency, &StateHolderBase::changed);
        // Moves updatedAt on, so the config itself differs even when the same project is saved
        // again; the derived values must still stay silent.
        s.clock->advanceSecs(5);
        ProjectConfig next = project(nextId, nextCurrency);
        next.hourlyRate = nextRate;
        holder.save(next);

        QCOMPARE(idSpy.count(), idChanges);
        QCOMPARE(currencySpy.count(), currencyChanges);
        QCOMPARE(projectId.value(), nextId);
        QCOMPARE(currency.value(), nextCurrency);
    }

    void derivedValuesBuiltLateStartFromCurrentConfig()
    {
        StoreContainer s;
        auto& holder = s.get<ProjectConfigNotifier>();
        settle();
        holder.save(project(QStringLiteral("late"), CurrencyType::usd));

        // The providers are first asked for after the save, so no change signal could have told
        // them the values; they have to start from the holder's current config.
        QCOMPARE(s.get<CurrentProjectIdProvider>().value(), QStringLiteral("late"));
        QCOMPARE(s.get<ProjectCurrencyProvider>().value(), CurrencyType::usd);
    }
};

QTEST_MAIN(TestProjectConfig)
#include "tst_project_config.moc"
