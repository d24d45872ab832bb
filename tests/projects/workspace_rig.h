#pragma once

// The project rig with the rows, zones and signature stores, the real
// workspace registered as the page that opens a project, and stand-ins for
// the grid, the module panels and the price list that record what reaches
// them.

#include "pricing/pricing_wiring.h"
#include "projects/workspace_screen.h"
#include "projects/workspace_state.h"
#include "store/lists_wiring.h"
#include "store/photos/signatures.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/rows_wiring.h"
#include "tests/projects/projects_test_rig.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qd::test {

struct WorkspaceRig : ProjectsRig {
    int gridClicks = 0;
    int gridCtrlN = 0;
    bool gridOwnsCtrlN = false;
    int measurementBookPages = 0;
    std::function<void()> priceListClose;

    WorkspaceRig()
    {
        registerRowsStore(container);
        registerListsAndBillingStore(container);
        registerEstimateRows(container);
        container.get<ProjectPages>().workspace = [this](const WorkspaceOpening& o) {
            workspacesOpened << o;
            return buildProjectWorkspace(container, o);
        };
        WorkspaceSectionBuilders& b = workspaceSectionBuilders(container);
        // A grid with a button, a field and, when asked, its own Ctrl+N.
        b.grid = [this](AppContainer&, QWidget* parent) -> QWidget* {
            auto* grid = new QWidget(parent);
            grid->setObjectName(QStringLiteral("testGrid"));
            auto* column = new QVBoxLayout(grid);
            auto* button = new QPushButton(QStringLiteral("cell"), grid);
            button->setObjectName(QStringLiteral("gridButton"));
            QObject::connect(button, &QPushButton::clicked, grid, [this] { ++gridClicks; });
            column->addWidget(button);
            auto* field = new QLineEdit(grid);
            field->setObjectName(QStringLiteral("gridField"));
            column->addWidget(field);
            if (gridOwnsCtrlN) {
                auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+N")), grid);
                shortcut->setContext(Qt::WidgetWithChildrenShortcut);
                QObject::connect(shortcut, &QShortcut::activated, grid, [this] { ++gridCtrlN; });
            }
            return grid;
        };
        b.priceList = [this](AppContainer& c, std::function<void()> onClose, QWidget* parent) -> QWidget* {
            priceListClose = onClose;
            return workspacePlaceholder(QStringLiteral("priceList"),
                                        c.get<TranslationsProvider>().state().tr(QStringLiteral("priceList")),
                                        parent);
        };
        b.openMeasurementBookPage = [this](AppContainer&, QWidget*) {
            ++measurementBookPages;
            return true;
        };
    }

    ~WorkspaceRig()
    {
        // Pages go before the store they write to.
        delete navigator;
    }

    // A stored project of the signed-out pool with one client name.
    ConfigDraft stored(const QString& id, const QString& status = QStringLiteral("pending"),
                       const QString& client = QStringLiteral("Awa"))
    {
        putDraft(id, QString(), status, QStringLiteral("2025-01-01T10:00:00.000"), {}, client);
        return *service()->loadDraft(id);
    }

    // Makes the project the open one and pushes its workspace.
    ProjectWorkspaceScreen* open(const ConfigDraft& draft, WorkspaceOpening opening)
    {
        get<ProjectConfigNotifier>().save(ProjectConfig::fromDraft(draft));
        navigator->push(ui::slideRightRoute([this, opening] { return container.get<ProjectPages>().workspace(opening); }));
        settle();
        settle();
        return qobject_cast<ProjectWorkspaceScreen*>(navigator->topPage());
    }

    void resizeWindow(int width, int height = 800)
    {
        window.resize(width, height);
        navigator->resize(window.size());
        settle();
    }

    int liveRows(const QString& projectId)
    {
        return int(*db().queryValue(
                        QStringLiteral("SELECT COUNT(*) FROM computation_rows WHERE project_id = ? AND is_deleted = 0"),
                        {projectId})
                        .integer());
    }
};

template <typename T = QWidget>
T* child(QWidget* root, const char* name)
{
    return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// Shown on screen, not only created.
inline bool shown(QWidget* w) { return w && w->isVisibleTo(w->window()) && w->isVisible(); }

} // namespace qd::test
