#pragma once

// The page on which one project is worked: a header with the project's
// title, a body showing one section (coordinates, or the computation grid
// with the price-list panel over it and, on wide windows, the module panel
// beside it), and at the bottom either the toolbar or, for a completed or
// archived project, the read-only banner.

#include "core/ui/navigator.h"
#include "core/ui/responsive_layout.h"
#include "projects/project_pages.h"
#include "projects/workspace_state.h"

#include <QFrame>
#include <QHash>
#include <QPointer>

class QBoxLayout;
class QLabel;
class QMenu;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qd {

class AppContainer;
class ProjectCoordinatesPage;
class WorkspaceDivider;

class ProjectWorkspaceScreen : public ui::Page {
    Q_OBJECT
public:
    static constexpr int kTabLabelsFromWidth = 720;
    static constexpr int kActionLabelsFromWidth = 1250;
    static constexpr int kDividerWidth = kModuleDividerWidth;

    ProjectWorkspaceScreen(AppContainer& container, const WorkspaceOpening& opening, QWidget* parent = nullptr);
    ~ProjectWorkspaceScreen() override;

    const WorkspaceOpening& opening() const { return m_opening; }
    bool isReadOnly() const { return m_opening.readOnly; }
    ui::ResponsiveLayout::Band band() const { return m_band; }
    // The header's menu as it would open now; entries named by their keys.
    QMenu* buildWorkspaceMenu();
    // What the header is painted with now.
    QColor headerColour() const;
    // While the divider is dragged.
    bool isDragging() const { return m_dragging; }

    void setDragging(bool dragging);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(QVBoxLayout* root);
    void buildBody(QVBoxLayout* root);
    void buildToolbar(QVBoxLayout* root);
    void buildBanner();
    void refreshHeader();
    void elideTitle();
    void refreshToolbar();
    void applyToolbarTexts(bool tabLabels, bool actionLabels);
    int toolbarWidthNeeded() const;
    void refreshSection();
    void refreshModulePanel();
    void elideModuleTabs();
    // The module panel shows beside the grid: a module is open and the
    // window is wide enough.
    bool modulePanelShown() const;
    void placeModulePanel();
    void placeBodyParts(bool animate);
    void placeBanner();
    void updateBand();
    void onViewTab(WorkspaceViewTab tab);
    void openMenu();
    void addEmptyRow();
    int estimateRowCount() const;

    AppContainer& m_container;
    const WorkspaceOpening m_opening;
    ProjectSectionNotifier& m_section;
    ModuleSelectionNotifier& m_module;
    ModulePanelRatioNotifier& m_ratio;
    ui::ResponsiveLayout::Band m_band = ui::ResponsiveLayout::Band::desktop;
    bool m_dragging = false;

    QVBoxLayout* m_root = nullptr;
    QFrame* m_header = nullptr;
    QLabel* m_chip = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QToolButton* m_menuButton = nullptr;
    QPointer<QMenu> m_menu;

    QWidget* m_body = nullptr;
    QWidget* m_main = nullptr;
    ReadOnlyScope* m_gridScope = nullptr;
    ReadOnlyScope* m_coordinatesScope = nullptr;
    WorkspaceDivider* m_divider = nullptr;
    QFrame* m_modulePanel = nullptr;
    QHash<ModuleType, QToolButton*> m_moduleTabs;
    QStackedWidget* m_moduleStack = nullptr;
    QHash<ModuleType, QWidget*> m_modulePanels;
    QFrame* m_pricePanel = nullptr;
    QPointer<QPropertyAnimation> m_priceSlide;
    bool m_priceOpen = false;

    QFrame* m_toolbar = nullptr;
    QHash<WorkspaceViewTab, QToolButton*> m_viewTabs;
    QList<QPushButton*> m_actions;
    QPushButton* m_exportPdf = nullptr;
    QFrame* m_banner = nullptr;
    // To the holders: cut before the children go, whose last saves publish.
    QList<QMetaObject::Connection> m_watches;
};

// Registers the workspace as the page that opening a project pushes.
QWidget* buildProjectWorkspace(AppContainer& container, const WorkspaceOpening& opening);

} // namespace qd
