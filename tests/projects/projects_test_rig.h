#pragma once

// A window for the project-screen tests: the real store on a temporary
// database (tests/store/tst_drafts_support.h), the English translations,
// the project pages with recording stand-ins, and a navigator whose first
// page plays the calling list screen.

#include "core/translations.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/page_route.h"
#include "core/ui/snack.h"
#include "projects/project_dialogs.h"
#include "projects/project_pages.h"
#include "store/interfaces/project_file_repository.h"
#include "tests/core/auth_test_helpers.h"
#include "tests/store/tst_drafts_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QtTest>

namespace qd::test {

// Copies the live rows of one project to another, or fails as the test says.
class TestProjectFiles final : public ProjectFileRepository {
public:
    using ProjectFileRepository::ProjectFileRepository;
    bool failCopy = false;
    QStringList copies;

    // Throwing makes a test that strays into this path fail visibly instead of working with an
    // invented result.
    QString buildProjectFileJson(const QString&) override { throw std::logic_error("not used"); }
    QString importProjectFile(const QString&) override { throw std::logic_error("not used"); }
    void copyProjectContent(const QString& source, const QString& target) override
    {
        // Noted before the failure check, so a failed copy is listed too, in the form
        // "source->target".
        copies << source + QStringLiteral("->") + target;
        if (failCopy)
            throw StorageException(QStringLiteral("Failed to copy project content"));
        // Deleted rows are left out, and a row "p1-r1" becomes "p1-r1-copy" so that it does not
        // share its id with the original. The placeholders bind in order of appearance: the target
        // for the selected project_id, then the source for the WHERE clause.
        database().database().exec(
            QStringLiteral("INSERT INTO computation_rows (row_id, project_id, order_number, description, total, "
                           "is_accounting, is_deleted) SELECT row_id || '-copy', ?, order_number, description, "
                           "total, is_accounting, 0 FROM computation_rows WHERE project_id = ? AND is_deleted = 0"),
            {target, source});
    }
};

struct ProjectsRig : DraftsStore {
    // Owned by the container; kept here so a test can switch the language.
    LanguageNotifier* language = nullptr;
    QWidget window;
    // Parented to the window, which deletes it.
    ui::Navigator* navigator = nullptr;
    QPointer<QWidget> screen;
    QList<WorkspaceOpening> workspacesOpened;
    QStringList formsOpened;
    int loginPagesBuilt = 0;

    explicit ProjectsRig(std::optional<AppUser> user = std::nullopt) : DraftsStore(std::move(user))
    {
        // Set before the first push, so that the rig's own navigation already runs under it.
        ui::setAnimationSpeedFactor(0.0);
        auto lang = std::make_unique<LanguageNotifier>();
        lang->setLanguage(LanguageType::en);
        // Taken before the move empties lang.
        language = lang.get();
        container.set<LanguageNotifier>(std::move(lang));
        container.registerFactory<TranslationsProvider>(
            [](AppContainer& c) { return std::make_unique<TranslationsProvider>(c.get<LanguageNotifier>()); });
        registerProjectPages(
            container,
            [this]() -> QWidget* {
                ++loginPagesBuilt;
                return named(new QLabel(QStringLiteral("login")), "loginPage");
            },
            []() -> QWidget* { return named(new QLabel(QStringLiteral("home")), "homePage"); });
        // A reference to the registered pages, so registration must come first and the two
        // builders below replace what it set.
        ProjectPages& pages = container.get<ProjectPages>();
        pages.workspace = [this](const WorkspaceOpening& o) -> QWidget* {
            workspacesOpened << o;
            return named(new QLabel(QStringLiteral("workspace")), "workspacePage");
        };
        pages.dataForm = [this](const ConfigDraft& d) -> QWidget* {
            formsOpened << d.draftId;
            return named(new QLabel(QStringLiteral("form")), "dataFormPage");
        };
        // Puts the test double behind the interface; projectFiles() depends on this registration
        // for its cast.
        registerUserScoped<ProjectFileRepository>(container, [](AppContainer& c, const QString& userId) {
            return std::make_shared<TestProjectFiles>(c.get<AppDatabase>(), userId);
        });

        window.resize(900, 700);
        navigator = new ui::Navigator(&window);
        navigator->resize(window.size());
        // This page stays at the bottom of the stack, so a page pushed by a test sits at depth 2
        // and popping it returns here.
        navigator->push(ui::AppPageRoute{[this]() -> QWidget* {
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("listScreen"));
            screen = page;
            return page;
        }});
        window.show();
        // Visibility checks and simulated input need a window that is really on screen.
        QVERIFY2(QTest::qWaitForWindowExposed(&window), "window not shown");
    }

    // Returns the widget it was given, so a page can be built and named in one expression.
    static QWidget* named(QWidget* w, const char* name)
    {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }

    TestProjectFiles& projectFiles()
    {
        // The cast is unchecked: it holds as long as the constructor's registration has not been
        // replaced by another type.
        return static_cast<TestProjectFiles&>(*userScoped<ProjectFileRepository>(container));
    }

    // Read afresh on each call, so expected texts follow a language change.
    const Translations& t() { return container.get<TranslationsProvider>().state(); }
    QString tr(const char* key) { return t().tr(QString::fromLatin1(key)); }

    // Lets queued handlers, coroutine continuations and deferred deletes run.
    static void settle()
    {
        // One round can queue work for the next, such as a continuation that posts an event, hence
        // three. Deferred deletes are sent explicitly because processEvents() does not carry them
        // out when called outside a running event loop. Timers are not waited for.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The dialog being shown, if any.
    ui::OverlayDialog* dialog()
    {
        // A finished dialog can remain a child of the window until it is deleted, so those are
        // skipped.
        for (auto* d : window.findChildren<ui::OverlayDialog*>())
            if (!d->isFinished())
                return d;
        return nullptr;
    }

    // How a question can be closed.
    enum class Close { press, outside, escape };
    // Closes the shown dialog: presses the child with that name, clicks
    // the scrim outside the card, or presses Esc.
    void closeDialog(Close how, const QString& buttonName = {})
    {
        ui::OverlayDialog* d = dialog();
        QVERIFY2(d, "no dialog shown");
        switch (how) {
        case Close::press: {
            auto* button = d->findChild<QAbstractButton*>(buttonName);
            QVERIFY2(button, qPrintable(QStringLiteral("no button ") + buttonName));
            QVERIFY(button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
        case Close::outside:
            // A point close to the top left corner, away from the card.
            QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(4, 4));
            break;
        case Close::escape:
            QTest::keyClick(d, Qt::Key_Escape);
            break;
        }
        settle();
    }

    ui::SnackBar* snack() { return ui::currentSnackBar(&window); }
    QString snackText()
    {
        // An empty text can mean that no message is shown; use snack() to tell the two apart.
        ui::SnackBar* bar = snack();
        return bar ? bar->text() : QString();
    }
    void pressSnackAction()
    {
        ui::SnackBar* bar = snack();
        QVERIFY2(bar, "no message shown");
        auto* action = bar->findChild<QAbstractButton*>(QStringLiteral("snackAction"));
        QVERIFY2(action, "the message has no action");
        QTest::mouseClick(action, Qt::LeftButton);
        settle();
    }
};

// A task started now whose outcome the test looks at later.
template <typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
{
    // The task and the test share the outcome, so it stays valid whichever of them lets go first.
    auto out = std::make_shared<Outcome<T>>();
    detail::capture(std::move(task), out);
    return out;
}

// A task without a value gets Done as its result type, so tests can poll finished in the same way.
inline std::shared_ptr<Outcome<Done>> start(QCoro::Task<> task)
{
    auto out = std::make_shared<Outcome<Done>>();
    detail::capture(std::move(task), out);
    return out;
}

} // namespace qd::test
