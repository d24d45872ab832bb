/*
 * Runs the home screen against a real store on a temporary database, while the pages it leads to
 * and the documents subsystem are replaced by recorders. Building the rig fills the container, an
 * optional installService() or installBin() then swaps in doubles that fail on demand, and
 * showHome() builds the screen and waits for its first load. After that, a test acts through
 * tap(), typeSearch() or refreshNow() and reads the result from the widgets or the recorded lists.
 * The helpers settle the event loop before they return, so a test can compare straight after a
 * call.
 */
#pragma once

// The home screen on the project-screen rig: recording stand-ins for the
// pages it leads to, a scriptable project-file service, and store doubles
// that fail where a test says.

#include "core/app/startup.h"
#include "projects/home_screen.h"
#include "projects/home_screen_parts.h"
#include "store/interfaces/project_documents.h"
#include "store/project/project_config_repository.h"
#include "tests/projects/projects_test_rig.h"

#include <QLineEdit>
#include <QSet>

namespace qd::test {

// Records what the home screen asks of the documents subsystem.
class FakeDocuments final : public ProjectDocuments {
public:
    // One entry per call. An entry of nullopt means the call came without a path, which differs
    // from an empty list, where no call was made.
    QList<std::optional<QString>> opened;
    bool importAnswer = false;
    QStringList saved;
    QStringList sent;

    QCoro::Task<bool> openProjectFile(QWidget*, AppContainer&, std::optional<QString> path) override
    {
        // There is nothing to await here, so the answer is ready as soon as the call has run; set
        // importAnswer before the click that leads here.
        opened << path;
        co_return importAnswer;
    }
    QCoro::Task<> saveProjectFile(QWidget*, AppContainer&, ConfigDraft project) override
    {
        saved << project.draftId;
        co_return;
    }
    QCoro::Task<> sendProjectByEmail(QWidget*, AppContainer&, ConfigDraft project) override
    {
        sent << project.draftId;
        co_return;
    }
    QCoro::Task<> emailCurrentProject(QWidget*, AppContainer&, EmailAttachmentType) override { co_return; }
    QCoro::Task<> openExportPreview(QWidget*) override { co_return; }
    QCoro::Task<> exportBillPdf(QWidget*, AppContainer&) override { co_return; }
};

// The real drafts repository, whose row figures fail for the projects named.
class FailingFigures final : public ConfigDraftsRepository {
public:
    explicit FailingFigures(ConfigDraftsRepository& real) : m_real(real) {}
    QSet<QString> failCount;
    QSet<QString> failSum;
    // Ids in the order asked, including those whose sum then fails, because the id is noted before
    // the check.
    QStringList sumsAsked;

    bool saveDraft(const ConfigDraft& d) override { return m_real.saveDraft(d); }
    bool saveFormFields(const ConfigDraft& d, const QString& u) override { return m_real.saveFormFields(d, u); }
    QList<ConfigDraft> loadAll(const QString& u) override { return m_real.loadAll(u); }
    QList<ConfigDraft> loadHistory(const QString& u) override { return m_real.loadHistory(u); }
    std::optional<ConfigDraft> findById(const QString& id, const QString& u) override { return m_real.findById(id, u); }
    bool hasPendingDraft(const QString& u) override { return m_real.hasPendingDraft(u); }
    std::optional<ConfigDraft> findPendingDraft(const QString& u) override { return m_real.findPendingDraft(u); }
    bool setLastStep(const QString& id, const QString& s, const QString& u) override { return m_real.setLastStep(id, s, u); }
    bool softDelete(const QString& id, const QString& u) override { return m_real.softDelete(id, u); }
    int countLiveRows(const QString& id) override
    {
        // Failure goes by project id, so one row can fail while its neighbours still get their
        // real figures from the store.
        if (failCount.contains(id))
            throw StorageException(QStringLiteral("Failed to count rows"), QStringLiteral("disk I/O error"));
        return m_real.countLiveRows(id);
    }
    double sumLiveRowTotals(const QString& id) override
    {
        sumsAsked << id;
        if (failSum.contains(id))
            throw StorageException(QStringLiteral("Failed to sum rows"), QStringLiteral("disk I/O error"));
        return m_real.sumLiveRowTotals(id);
    }

private:
    // Not owned: the wrapped repository must outlive this object.
    ConfigDraftsRepository& m_real;
};

// The real service over a repository of the test's choice; the pending
// check, the pending load and the listing fail on demand, and the listing
// can answer scripted lists, one per call.
class ScriptedService final : public ConfigDraftService {
public:
    using ConfigDraftService::ConfigDraftService;
    bool failPendingCheck = false;
    bool failPendingLoad = false;
    bool failListing = false;
    // Used up from the front. With two lists set, the first two calls answer them and the third
    // reads the store again.
    QList<QList<ConfigDraft>> listings;
    int listingCalls = 0;

    bool hasPendingDraft() override
    {
        if (failPendingCheck)
            throw StorageException(QStringLiteral("Failed to check pending draft"), QStringLiteral("disk I/O error"));
        return ConfigDraftService::hasPendingDraft();
    }
    std::optional<ConfigDraft> loadPendingDraft() override
    {
        if (failPendingLoad)
            throw StorageException(QStringLiteral("Failed to load pending draft"), QStringLiteral("disk I/O error"));
        return ConfigDraftService::loadPendingDraft();
    }
    QList<ConfigDraft> loadAllDrafts() override
    {
        // Counted before a possible failure, so a call that throws is counted too.
        ++listingCalls;
        // Checked ahead of the scripted lists, so a failing call leaves them untouched for later
        // calls.
        if (failListing)
            throw StorageException(QStringLiteral("Failed to load drafts"), QStringLiteral("disk I/O error"));
        if (!listings.isEmpty())
            return listings.takeFirst();
        return ConfigDraftService::loadAllDrafts();
    }
};

// A bin whose purge fails a number of times before it succeeds, with a
// count the test sets (or a failing count).
class ScriptedBin final : public RecycleBinRepository {
public:
    using RecycleBinRepository::RecycleBinRepository;
    // With 2 here, the first two purges throw and the third returns 0, leaving purges at 3.
    int purgeFailures = 0;
    int purges = 0;
    // The count to answer; nullopt makes countItems() throw instead.
    std::optional<int> items = 0;

    int purgeExpired() override
    {
        ++purges;
        if (purgeFailures > 0) {
            --purgeFailures;
            throw std::runtime_error("database is locked");
        }
        // Success removes nothing from the database; the bin's own purge is not called.
        return 0;
    }
    int countItems() override
    {
        if (!items)
            throw std::runtime_error("database is locked");
        return *items;
    }
};

struct HomeRig : ProjectsRig {
    QStringList pagesOpened;
    // Turns null by itself when navigation destroys the screen, which the lookups below rely on.
    QPointer<HomeScreen> home;
    // Owned by the container, and null when the rig was built without documents.
    FakeDocuments* documents = nullptr;
    // Kept by the rig because the scripted service is given a reference to it, not ownership.
    std::unique_ptr<FailingFigures> figures;

    explicit HomeRig(std::optional<AppUser> user = std::nullopt, bool withDocuments = true)
        : ProjectsRig(std::move(user))
    {
        // This state lives outside the rig, so a file left pending by an earlier test has to be
        // cleared before a new home screen can pick it up.
        setPendingProjectFile(std::nullopt);
        registerHomePages(container);
        // Taken by reference after registration, so the assignments below change the instance that
        // the container hands out.
        HomePages& pages = container.get<HomePages>();
        pages.settings = recorder("settings");
        pages.history = recorder("history");
        pages.recycleBin = recorder("recycleBin");
        pages.dashboard = recorder("dashboard");
        if (withDocuments) {
            auto docs = std::make_unique<FakeDocuments>();
            // The plain pointer is taken before the move, which leaves docs empty.
            documents = docs.get();
            container.set<ProjectDocuments>(std::move(docs));
        }
    }

    // The name is recorded when the page is built. recorder("settings") notes "settings" and names
    // its widget "settingsPage", the text topPageName() then returns. The builder captures the rig
    // and must not outlive it.
    ui::PageBuilder recorder(const QString& name)
    {
        return [this, name]() -> QWidget* {
            pagesOpened << name;
            auto* page = new QLabel(name);
            page->setObjectName(name + QStringLiteral("Page"));
            return page;
        };
    }

    // The service and bin doubles in place of the store's own.
    std::shared_ptr<ScriptedService> installService()
    {
        // Created before the service that refers to it. Call this once per rig, since a second
        // call destroys the wrapper the first service uses.
        figures = std::make_unique<FailingFigures>(drafts());
        auto service = std::make_shared<ScriptedService>(auth->currentUser() ? auth->currentUser()->id : QString(),
                                                         *figures, get<ProjectConfigRepository>(),
                                                         [] { return CurrencyType::eur; }, get<Clock>());
        // The registered type is itself a shared_ptr, hence the pointer inside a pointer. The test
        // keeps a share of the same object, so flags it sets later affect the service the screens
        // use.
        container.set<std::shared_ptr<ConfigDraftService>>(
            std::make_unique<std::shared_ptr<ConfigDraftService>>(service));
        return service;
    }
    std::shared_ptr<ScriptedBin> installBin()
    {
        auto bin = std::make_shared<ScriptedBin>(get<AppDatabase>(), QString(), get<Clock>(), get<KnownFolders>());
        container.set<std::shared_ptr<RecycleBinRepository>>(
            std::make_unique<std::shared_ptr<RecycleBinRepository>>(bin));
        return bin;
    }

    void resizeTo(int width, int height = 800)
    {
        window.resize(width, height);
        // The navigator does not follow the window by itself here, so both are resized, and
        // settle() lets the new layout take effect.
        navigator->resize(width, height);
        settle();
    }

    // Replaces the whole stack with a new home screen, as the home buttons
    // of the other pages do, and waits for its first refresh.
    HomeScreen* showHome(int width = 1280, int height = 800)
    {
        // Sized before the screen is built, so its first layout already has the wanted width.
        resizeTo(width, height);
        navigator->pushAndRemoveAll(ui::AppPageRoute{[this]() -> QWidget* {
            home = new HomeScreen(container);
            return home;
        }});
        settle();
        waitLoaded();
        return home;
    }

    void waitLoaded()
    {
        // Testing home first guards against a screen that was never built or is already gone. On a
        // timeout the macro leaves just this helper, and the calling test runs on.
        QTRY_VERIFY(home && !home->state().loading);
        settle();
    }

    // Lets a refresh that was started run to its end.
    void refreshNow()
    {
        // Needs a shown home screen; the outcome is held here until the refresh reports that it
        // has finished.
        auto out = start(home->refresh());
        QTRY_VERIFY(out->finished);
        settle();
    }

    template <typename T = QWidget>
    T* find(const char* name)
    {
        // Searches the whole widget tree below the screen, and gives null when there is no screen
        // or no match.
        return home ? home->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    bool visible(const char* name)
    {
        QWidget* w = find(name);
        // Asks whether the widget or a parent below the window is hidden, so being scrolled out of
        // view still counts as visible.
        return w && w->isVisibleTo(&window);
    }
    void tap(const char* name)
    {
        auto* b = find<QAbstractButton>(name);
        QVERIFY2(b, name);
        // A simulated click reaches a hidden widget as well, so visibility has to be checked
        // first.
        QVERIFY2(b->isVisibleTo(&window), name);
        // Clicks near the left edge at half height: (8, 20) on a button 40 pixels tall.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
        settle();
    }

    QList<RecentProjectCard*> cards()
    {
        QList<RecentProjectCard*> shown;
        if (auto* card = find("recentCard"))
            for (auto* c : card->findChildren<RecentProjectCard*>())
                if (c->isVisibleTo(&window))
                    shown << c;
        // Child order need not match screen order, so the cards are sorted top to bottom. Their y
        // values compare because the cards share a parent.
        std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        return shown;
    }
    QStringList cardIds()
    {
        QStringList ids;
        for (RecentProjectCard* c : cards())
            ids << c->entry().draft.draftId;
        return ids;
    }

    void typeSearch(const QString& text)
    {
        auto* edit = find<QLineEdit>("recentSearch");
        QVERIFY(edit);
        // Clearing first makes the typed text the whole query; real key events then drive the
        // field as a user would.
        edit->clear();
        QTest::keyClicks(edit, text);
        settle();
    }

    QString topPageName() { return navigator->topPage() ? navigator->topPage()->objectName() : QString(); }
};

} // namespace qd::test
