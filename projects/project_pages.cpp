/*
 * Supplies the builders that the opening flow uses and chooses which workspace section a project
 * starts on. registerProjectPages puts a factory in the container; the ProjectPages it makes hold
 * lambdas that create a screen from the opening values or the draft passed in. The two placeholder
 * functions build a plain titled page, and the workspace one also publishes its opening values as
 * widget properties.
 */
#include "projects/project_pages.h"

#include "core/app_container.h"
#include "core/translations.h"
#include "core/ui/navigator.h"
#include "core/ui/top_bar.h"
#include "projects/data_form.h"
#include "projects/workspace_screen.h"
#include "store/project/project_config_notifier.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace qd {

WorkspaceOpening workspaceRouteFor(const ConfigDraft& draft, bool readOnly)
{
    const bool atMeasurements = draft.lastStep == QLatin1String("metrics");
    // The conditional applies to the whole of atMeasurements || readOnly. A completed draft passed
    // with readOnly true gives {true, workspace, true}; an unfinished one at another step with
    // readOnly false gives {false, coordinates, false}.
    return {readOnly, atMeasurements || readOnly ? ProjectTab::workspace : ProjectTab::coordinates,
            draft.status == ConfigStatus::completed};
}

void registerProjectPages(AppContainer& container, ui::PageBuilder loginPage, ui::PageBuilder homePage)
{
    container.registerFactory<ProjectPages>(
        [loginPage = std::move(loginPage), homePage = std::move(homePage)](AppContainer& c) {
            // The lambdas keep the container's address, so the container must outlive the builders
            // made here.
            AppContainer* ctx = &c;
            auto pages = std::make_unique<ProjectPages>();
            pages->workspace = [ctx](const WorkspaceOpening& o) { return buildProjectWorkspace(*ctx, o); };
            pages->dataForm = [ctx](const ConfigDraft& d) -> QWidget* { return new ProjectDataForm(*ctx, d, false); };
            pages->login = loginPage;
            pages->home = homePage;
            return pages;
        });
}

QWidget* placeholderPage(AppContainer& container, const QString& objectName, const QString& title,
                         const QString& line)
{
    const Translations& t = container.get<TranslationsProvider>().state();
    auto* page = new ui::Page;
    page->setObjectName(objectName);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    // The home button's callback runs later, so it holds a QPointer rather than the bare page.
    QPointer<QWidget> self = page;
    column->addWidget(ui::buildTopNavigationBar(
        page, t,
        [self] {
            if (ui::Navigator* nav = self ? ui::Navigator::of(self) : nullptr)
                nav->popUntilFirst();
        },
        title, {}, true));
    auto* label = new QLabel(line, page);
    label->setObjectName(QStringLiteral("placeholderText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label, 1);
    return page;
}

QWidget* placeholderWorkspacePage(AppContainer& container, const WorkspaceOpening& opening)
{
    const Translations& t = container.get<TranslationsProvider>().state();
    // The text and id come from the open project, not from opening, so it must be stored before
    // this page is built.
    const ProjectConfig& open = container.get<ProjectConfigNotifier>().state().config;
    QWidget* page = placeholderPage(container, QStringLiteral("projectWorkspacePage"),
                                    t.tr(QStringLiteral("tabWorkspace")), open.clientDisplayName());
    page->setProperty("readOnly", opening.readOnly);
    page->setProperty("initialSection", valueName(opening.initialSection));
    page->setProperty("completed", opening.completed);
    page->setProperty("projectId", open.projectId);
    return page;
}

} // namespace qd
