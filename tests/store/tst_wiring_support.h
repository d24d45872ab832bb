/*
 * Lets a store test run the real registration functions over replaced surroundings.
 * StoreContainer's constructor puts the folders, the clock, a database factory and the
 * authentication service into the container, then calls registerAuth and registerProjectStore.
 * Entries are built when a test first asks for them through get, db or count. The test steers them
 * from outside: auth->setUser announces a new user by signal, failWritesTo makes a table refuse
 * inserts, and settle runs the queued work.
 */
#pragma once

// A container wired like the application's for the store tests: a real
// database in a temporary data folder, a fake clock and an authentication
// service whose user the test sets.

#include "core/app_container.h"
#include "core/auth/auth_providers.h"
#include "core/auth/auth_service.h"
#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "store/app_database.h"
#include "store/project/project_wiring.h"
#include "store/records/project_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qd::test {

// Signed in as whoever the test says; the account flows are not used here.
class FakeAuthService final : public AuthService {
public:
    explicit FakeAuthService(std::optional<AppUser> user) : m_user(std::move(user)) {}

    std::optional<AppUser> currentUser() const override { return m_user; }
    // The user is stored before the signal goes out, so a slot that calls currentUser() reads the
    // new one. The signal is emitted even when the user is the same.
    void setUser(std::optional<AppUser> user)
    {
        m_user = std::move(user);
        Q_EMIT userChanged(m_user);
    }

    // These overrides contain no co_await or co_return, so they are plain functions: the exception
    // leaves the call itself, not a later await.
    QCoro::Task<AppUser> signIn(QString, QString) override { throw notUsed(); }
    QCoro::Task<SignUpResult> signUp(std::optional<QString>, QString, QString, QString) override
    {
        throw notUsed();
    }
    QCoro::Task<> signOut() override { throw notUsed(); }
    QCoro::Task<> resetPassword(QString) override { throw notUsed(); }
    QCoro::Task<> resendConfirmation(QString) override { throw notUsed(); }

private:
    static std::logic_error notUsed() { return std::logic_error("not used by the store tests"); }

    std::optional<AppUser> m_user;
};

inline AppUser account(const QString& id)
{
    return AppUser{id, id + QStringLiteral("@example.com"), std::nullopt};
}

// The container is declared last and so destroyed first, while the folder with the database file
// and the counter used by the factory still exist. The factory captures this, so the object must
// not be copied or moved.
struct StoreContainer {
    QTemporaryDir tmp;
    // Both pointers only observe: the container owns the objects, and the constructor takes each
    // address before handing over its unique_ptr.
    FakeClock* clock = nullptr;
    FakeAuthService* auth = nullptr;
    int databasesBuilt = 0;
    AppContainer container;

    explicit StoreContainer(std::optional<AppUser> user = std::nullopt)
    {
        QDir().mkpath(tmp.filePath(QStringLiteral("Documents")));
        container.set<KnownFolders>(std::make_unique<FixedKnownFolders>(
            tmp.filePath(QStringLiteral("Documents")), tmp.filePath(QStringLiteral("Downloads")),
            tmp.filePath(QStringLiteral("AppData"))));
        auto fakeClock = std::make_unique<FakeClock>(
            QDateTime(QDate(2025, 3, 10), QTime(8, 30, 0), Qt::LocalTime));
        clock = fakeClock.get();
        container.set<Clock>(std::move(fakeClock));
        container.registerFactory<AppDatabase>([this](AppContainer& c) {
            ++databasesBuilt;
            return std::make_unique<AppDatabase>(c.get<KnownFolders>(), c.get<Clock>());
        });
        auto fakeAuth = std::make_unique<FakeAuthService>(std::move(user));
        auth = fakeAuth.get();
        container.set<AuthService>(std::move(fakeAuth));
        registerAuth(container, [] { return QStringLiteral("fr"); });
        registerProjectStore(container);
    }

    template <typename T>
    T& get() { return container.get<T>(); }

    sql::Database& db() { return container.get<AppDatabase>().database(); }
    // A table name cannot be bound as a parameter, so it is joined into the SQL; pass plain table
    // names only. COUNT(*) gives one integer even for an empty table, so there is a value to
    // dereference.
    qint64 count(const QString& table)
    {
        return *db().queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).integer();
    }
    // Every write to the table fails from now on, as on a file that became
    // read-only.
    void failWritesTo(const QString& table)
    {
        // arg() fills in both markers, so table "t" gets the trigger fail_t. ABORT undoes the
        // failing statement but leaves a surrounding transaction open. Calling this twice for a
        // table without allowWritesTo in between is an SQL error, as the trigger already exists.
        db().execScript(QStringLiteral("CREATE TRIGGER fail_%1 BEFORE INSERT ON %1 BEGIN "
                                       "SELECT RAISE(ABORT, 'attempt to write a readonly database'); END")
                            .arg(table));
    }
    void allowWritesTo(const QString& table)
    {
        db().execScript(QStringLiteral("DROP TRIGGER fail_%1").arg(table));
    }
};

// Lets the work scheduled so far (first loads) run.
inline void settle()
{
    // Work run in one pass may queue more, hence several passes. The number is fixed, so a longer
    // chain may still be pending afterwards.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The dates are constants, so two calls with the same arguments give equal values to compare. For
// id "p1" the client is "Client p1"; fields not set here keep their defaults.
inline ProjectConfig project(const QString& id, CurrencyType currency = CurrencyType::eur)
{
    ProjectConfig config;
    config.projectId = id;
    config.clientName = QStringLiteral("Client ") + id;
    config.currency = currency;
    config.createdAt = QDateTime(QDate(2025, 1, 2), QTime(9, 0), Qt::LocalTime);
    config.updatedAt = config.createdAt;
    return config;
}

} // namespace qd::test
