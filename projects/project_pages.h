#pragma once

// The pages that opening a project leads to. Each is built through a
// builder held in the container (ProjectPages), so that the opening flow
// does not depend on the screens it opens: the project data form and the
// project workspace register their own builders; until they do, plain
// placeholder pages stand in.

#include "core/enums.h"
#include "core/ui/page_route.h"
#include "store/records/config_draft.h"

#include <functional>

class QString;

class QWidget;

namespace qd {

class AppContainer;

// What the workspace is opened with.
struct WorkspaceOpening {
    bool readOnly = false;
    ProjectTab initialSection = ProjectTab::workspace;
    bool completed = false; // chooses the completed or the archived wording

    friend bool operator==(const WorkspaceOpening&, const WorkspaceOpening&) = default;
};

// The workspace for a project: on its workspace section at the measurement
// step or when read-only, else on its coordinates.
WorkspaceOpening workspaceRouteFor(const ConfigDraft& draft, bool readOnly);

struct ProjectPages {
    // The project workspace, for the open project (ProjectConfigNotifier).
    std::function<QWidget*(const WorkspaceOpening&)> workspace;
    // The project data form as a full page (not embedded).
    std::function<QWidget*(const ConfigDraft&)> dataForm;
    // The login screen.
    ui::PageBuilder login;
    // The home screen (a page's home button replaces the whole stack with it).
    ui::PageBuilder home;
};

// Registers ProjectPages with the project data form, the placeholder
// workspace, and the given login and home pages.
void registerProjectPages(AppContainer& container, ui::PageBuilder loginPage, ui::PageBuilder homePage);

// A page with the top bar (home and back), a title and one line of text.
QWidget* placeholderPage(AppContainer& container, const QString& objectName, const QString& title,
                         const QString& line);
// The stand-in, until the workspace is registered.
QWidget* placeholderWorkspacePage(AppContainer& container, const WorkspaceOpening& opening);

} // namespace qd
