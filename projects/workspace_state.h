#pragma once

// The workspace's process-wide holders (visible section, open module, module
// panel width), the read-only scope around its body, the small layout rules
// the screen and its tests share, and the builders of the parts other
// subsystems provide.

#include "core/enums.h"
#include "core/state_holder.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

namespace qd {

class AppContainer;
class Translations;

// The visible section of the workspace; set again by every new workspace.
class ProjectSectionNotifier : public DistinctValueHolder<ProjectTab> {
public:
    explicit ProjectSectionNotifier(QObject* parent = nullptr)
        : DistinctValueHolder(ProjectTab::workspace, parent) {}
    void set(ProjectTab tab) { update(tab); }
};

// The module open in the workspace's module panel, or none. Kept across
// projects for the life of the process.
class ModuleSelectionNotifier : public DistinctValueHolder<std::optional<ModuleType>> {
public:
    using DistinctValueHolder::DistinctValueHolder;
    // Opens the module, or closes it when it is the open one; answers the
    // new value.
    std::optional<ModuleType> toggle(ModuleType module);
    void clear() { update(std::nullopt); }
};

// The module panel's share of the window width, 0.2 to 0.5.
class ModulePanelRatioNotifier : public DistinctValueHolder<double> {
public:
    static constexpr double kMin = 0.2;
    static constexpr double kMax = 0.5;
    explicit ModulePanelRatioNotifier(QObject* parent = nullptr) : DistinctValueHolder(0.3, parent) {}
    void setRatio(double ratio);
};

// The module panel's width in a window that wide: its share of the window,
// but never under kModulePanelMinWidth while that is at most half the
// window, and never so wide that the grid beside it (and the divider) has
// less than kGridLeastWidth, what its narrowest columns and its totals bar
// on two lines need: a panel pushed past the window's edge would hide its
// figures there.
inline constexpr int kModulePanelMinWidth = 600;
inline constexpr int kModuleDividerWidth = 8;
inline constexpr int kGridLeastWidth = 480;
int modulePanelWidth(int windowWidth, double ratio);

// The holders, created on first use.
ProjectSectionNotifier& projectSection(AppContainer& container);
ModuleSelectionNotifier& moduleSelection(AppContainer& container);
ModulePanelRatioNotifier& modulePanelRatio(AppContainer& container);

// The share a divider dragged to window x gives the panel on its right
// (before clamping): 1 - x / W.
double dividerRatio(double windowX, double windowWidth);

// The price-list panel in a body of that size: 460 px wide from a body
// 900 px wide, else 90 % of it; open, flush with the body's right edge,
// else its own width and 24 px more beyond it.
QRect priceListPanelRect(const QSize& body, bool open);

// The view tabs of the toolbar and when each shows as selected.
enum class WorkspaceViewTab { coordinates, workspace, listing, modules };
bool isViewTabSelected(WorkspaceViewTab tab, ProjectTab section, bool moduleSelected);

// The header's second line: "<n> rows · <currency>", or the currency alone
// with no estimate row.
QString workspaceSubtitle(const Translations& t, int estimateRows, CurrencyType currency);

// A module's tab label: fixed, except the variants one.
QString moduleTabLabel(const Translations& t, ModuleType module);

// Holds a part of the workspace's body, on the page background. Read-only,
// the part takes no focus and no pointer or key input and shows at 60 %
// opacity; the look of its widgets stays the enabled one.
class ReadOnlyScope : public QWidget {
    Q_OBJECT
public:
    static constexpr double kContentOpacity = 0.6;

    explicit ReadOnlyScope(bool readOnly, QWidget* parent = nullptr);

    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    bool isReadOnly() const { return m_readOnly; }
    // Announces readOnlyChanged only when the flag differs.
    void setReadOnly(bool readOnly);
    // The flag of the nearest scope holding the widget; false without one.
    static bool of(const QWidget* widget);
    // What lies over the content while read-only; none before.
    QWidget* veil() const;

Q_SIGNALS:
    void readOnlyChanged(bool readOnly);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    bool m_readOnly;
    QWidget* m_content = nullptr;
    QWidget* m_veil = nullptr;
};

// The parts of the workspace that other subsystems build. Each has a stand-in
// until its subsystem registers the real one (set the member in the
// container's entry).
struct WorkspaceSectionBuilders {
    // The computation grid of the open project.
    std::function<QWidget*(AppContainer&, QWidget* parent)> grid;
    // The panel of a module, embedded in the module panel.
    std::function<QWidget*(AppContainer&, ModuleType, QWidget* parent)> modulePanel;
    // The personal price list; its close button runs onClose.
    std::function<QWidget*(AppContainer&, std::function<void()> onClose, QWidget* parent)> priceList;
    // The measurement book as a page of its own (narrow windows); false when
    // there is none.
    std::function<bool(AppContainer&, QWidget* screen)> openMeasurementBookPage;
};

// The container's builders; the stand-ins when nothing was registered.
WorkspaceSectionBuilders& workspaceSectionBuilders(AppContainer& container);

// A stand-in: a centred line on the card colour, named "<name>Placeholder".
QWidget* workspacePlaceholder(const QString& name, const QString& text, QWidget* parent);

} // namespace qd
