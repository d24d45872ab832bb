/*
 * A test builds the rig, which fills the container inherited from its store base, shows a window
 * and pushes a base page. It then stores a draft, pushes a form over it, drives the form by typing
 * and clicking, and reads the result from the database column, the snack bar or the recorded
 * workspace openings. The failure switches sit on the one service object that rig and container
 * share, so a test can flip them while a form is open. Pushing a form and clicking end with
 * settle(); typing does not.
 */
#pragma once

// A window with the application's navigator over a real project store: a
// draft service whose writes can be made to fail, the translations in
// English, and the routes of the data form recorded.

#include "core/errors.h"
#include "core/translations.h"
#include "core/ui/navigator.h"
#include "core/ui/page_route.h"
#include "core/ui/snack.h"
#include "projects/data_form.h"
#include "projects/project_pages.h"
#include "store/project/project_config_notifier.h"
#include "store/project/project_config_repository.h"
#include "store/zones/zones_store.h"
#include "tests/projects/data_form_typing.h"
#include "tests/store/tst_drafts_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QtTest>

namespace qd::test {

// The real service, with switches that make its calls fail as a blocked
// database file would.
class SwitchableDraftService : public ConfigDraftService {
public:
    using ConfigDraftService::ConfigDraftService;

    bool failSaves = false;
    bool failSteps = false;
    bool failCounts = false;
    // Counts attempts, not successes: the increment comes before the throw, so two saves with
    // failSaves on leave 2 here though neither reached the real service.
    int saveCalls = 0;
    int stepCalls = 0;

    bool saveFormFields(const ConfigDraft& draft) override
    {
        ++saveCalls;
        if (failSaves)
            throw StorageException(QStringLiteral("Failed to save config draft"),
                                   QStringLiteral("disk I/O error (code 10)"));
        return ConfigDraftService::saveFormFields(draft);
    }
    bool setLastStep(const QString& id, const QString& step) override
    {
        ++stepCalls;
        if (failSteps)
            throw StorageException(QStringLiteral("Failed to set last step"), QStringLiteral("disk I/O error"));
        return ConfigDraftService::setLastStep(id, step);
    }
    int countProjectRows(const QString& id) override
    {
        if (failCounts)
            throw StorageException(QStringLiteral("Failed to count rows"), QStringLiteral("disk I/O error"));
        return ConfigDraftService::countProjectRows(id);
    }
};

struct DataFormRig : DraftsStore {
    std::shared_ptr<SwitchableDraftService> service;
    QWidget window;
    ui::Navigator* nav = nullptr;
    // Filled together with workspaceOpenings, so the same index in both lists describes the same
    // opening.
    QList<QString> workspaceOpenedFor;
    QList<WorkspaceOpening> workspaceOpenings;

    DataFormRig()
    {
        ui::setAnimationSpeedFactor(0.0);
        auto language = std::make_unique<LanguageNotifier>();
        language->setLanguage(LanguageType::en);
        // Taken before the pointer is moved into the container; the object keeps its address, so
        // the provider can be built on this reference.
        LanguageNotifier& lang = *language;
        container.set<LanguageNotifier>(std::move(language));
        container.set<TranslationsProvider>(std::make_unique<TranslationsProvider>(lang));
        container.set<ZonesRepository>(std::make_unique<ZonesRepository>(get<AppDatabase>(), *clock));
        container.set<ZonesNotifier>(std::make_unique<ZonesNotifier>(get<ZonesRepository>()));
        service = std::make_shared<SwitchableDraftService>(
            QString(), drafts(), get<ProjectConfigRepository>(), [] { return CurrencyType::eur; }, *clock);
        // Registered under the base type, so code that asks for the ordinary service reaches the
        // overrides through virtual calls. The container takes a unique_ptr, hence the boxed
        // shared_ptr.
        container.set<std::shared_ptr<ConfigDraftService>>(
            std::make_unique<std::shared_ptr<ConfigDraftService>>(service));
        auto pages = std::make_unique<ProjectPages>();
        pages->home = [] {
            auto* home = new QWidget;
            home->setObjectName(QStringLiteral("homePage"));
            return home;
        };
        // The workspace shows the open project: record which one it is.
        pages->workspace = [this](const WorkspaceOpening& opening) {
            // Read while the page is being built, so it records the project open at that moment.
            workspaceOpenedFor.append(get<ProjectConfigNotifier>().state().config.projectId);
            workspaceOpenings.append(opening);
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("workspacePage"));
            return page;
        };
        container.set<ProjectPages>(std::move(pages));
        window.resize(900, 1400);
        // The window has no layout, so the navigator is sized by hand, after the window has its
        // 900 by 1400.
        nav = new ui::Navigator(&window);
        nav->resize(window.size());
        nav->push(ui::AppPageRoute{[] {
            auto* base = new QWidget;
            base->setObjectName(QStringLiteral("basePage"));
            return base;
        }});
        window.show();
        settle();
    }

    ~DataFormRig()
    {
        // Pages go before the store they write to.
        delete nav;
    }

    static void settle()
    {
        // processEvents() leaves deleteLater() objects alone, so they are flushed explicitly.
        // Later rounds pick up what earlier handlers posted; nothing here waits for a timer that
        // is not yet due.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    const Translations& t() { return get<TranslationsProvider>().state(); }
    QString tr(const char* key) { return t().tr(QString::fromLatin1(key)); }

    // A stored project, as creating one leaves it, with a few fields set.
    ConfigDraft storedDraft(const QString& id = QStringLiteral("p1"))
    {
        // The row must exist first, since the UPDATE changes only a row with this id. Loading
        // comes last so the returned draft carries the new values.
        putDraft(id, QString());
        db().exec(QStringLiteral("UPDATE config_drafts SET client_name = 'Awa', client_surname = 'Diallo', "
                                 "technician_name = 'Koffi', country = 'Togo', city = 'Lome', last_step = 'metrics' "
                                 "WHERE draft_id = ?"),
                  {id});
        return *service->loadDraft(id);
    }

    // The form as a full page above the base page.
    ProjectDataForm* pushForm(const ConfigDraft& draft, int periodMs = 0)
    {
        // Becomes null if the page is deleted while settling, so the caller gets null and not a
        // dangling pointer. The builder writes to this local, so it must run before the function
        // returns.
        QPointer<ProjectDataForm> form;
        nav->push(ui::AppPageRoute{[&, draft, periodMs] {
            form = new ProjectDataForm(container, draft, false, periodMs);
            return form.data();
        }});
        settle();
        return form;
    }

    // The form embedded in a plain widget of the window.
    ProjectDataForm* embeddedForm(const ConfigDraft& draft, int periodMs = 0)
    {
        // Built before the push, unlike in pushForm, so the route can hand over this one form only
        // once.
        auto* form = new ProjectDataForm(container, draft, true, periodMs);
        nav->push(ui::AppPageRoute{[form] { return form; }});
        settle();
        return form;
    }

    QString stored(const QString& id, const char* column)
    {
        const sql::Value v = draftColumn(id, QString::fromLatin1(column));
        if (v.isNull())
            return QStringLiteral("<null>");
        if (v.text())
            return *v.text();
        // Six significant digits: 2.5 reads "2.5", but 1234567.0 reads "1.23457e+06".
        if (v.real())
            return QString::number(*v.real());
        return v.debugText();
    }

    QString snackText()
    {
        ui::SnackBar* bar = ui::currentSnackBar(&window);
        return bar ? bar->text() : QString();
    }
};

template <typename T = QWidget>
T* find(QWidget* screen, const QString& name)
{
    // Searches all descendants but not the screen itself; a child with the right name but another
    // type also gives null.
    T* w = screen ? screen->findChild<T*>(name) : nullptr;
    if (!w)
        qWarning("no child named %s", qPrintable(name));
    return w;
}

inline void typeInto(QWidget* screen, const QString& name, const QString& text)
{
    QWidget* w = find(screen, name);
    // On failure this leaves only the helper; the calling test carries on.
    QVERIFY(w);
    w->setFocus();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        // Text is appended to what the editor holds; other widgets receive it at their current
        // cursor.
        plain->moveCursor(QTextCursor::End);
        typeText(plain, text);
        return;
    }
    typeText(w, text);
}

inline void clickOn(QWidget* screen, const QString& name)
{
    auto* b = find<QAbstractButton>(screen, name);
    QVERIFY(b);
    // Fails if the button or a parent below the window is hidden.
    QVERIFY(b->isVisibleTo(screen->window()));
    QTest::mouseClick(b, Qt::LeftButton);
    DataFormRig::settle();
}

} // namespace qd::test
