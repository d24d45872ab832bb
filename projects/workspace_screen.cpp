/*
 * Builds the page of one open project: a coloured header, a body holding the grid, the module
 * panel and the sliding price list, then either a toolbar or, for a read-only opening, a banner.
 * The section, the open module and the panel's ratio live in holders taken from the container;
 * clicks write to these, and their changed signals call the refresh functions, which redraw from
 * the held values. Geometry in the body is set by placeBodyParts, since the body has no layout of
 * its own. The constructor builds the widgets first, then connects, then fills them, because the
 * refresh functions use the widgets directly. A read-only page has no toolbar, menu button or
 * module panel, so the pointers to the first two are tested or left unused there.
 */
#include "projects/workspace_screen.h"

#include "core/app_container.h"
#include "core/translations.h"
#include "core/ui/button_text.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/menu_popup.h"
#include "core/ui/page_route.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "projects/data_form.h"
#include "projects/workspace_actions.h"
#include "store/interfaces/estimate_rows.h"
#include "store/photos/signatures.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/computation_rows_use_cases.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace qd {

namespace {
// Opaque here; the header of an editable project uses it as it is, and the read-only banner at 90
// % alpha.
constexpr QRgb kDeepBlue = 0xFF0D47A1;
// Goes through ui::scaledDuration before use; a result of 0 or less places the panel at once
// instead of sliding it.
constexpr int kPriceSlideMs = 220;

namespace glyph {
constexpr char16_t badge = 0xEA67;
constexpr char16_t tableRows = 0xE8EF; // view list
constexpr char16_t list = 0xE896;
constexpr char16_t dashboard = 0xE871;
constexpr char16_t eye = 0xE8F4;
constexpr char16_t pdf = 0xE415;
constexpr char16_t checkCircle = 0xE86C;
constexpr char16_t archive = 0xE149;
constexpr char16_t moreVert = 0xE5D4;
constexpr char16_t lock = 0xE897;
constexpr char16_t email = 0xE0BE;
constexpr char16_t attachEmail = 0xEA5E;
constexpr char16_t pen = 0xE3C9;
constexpr char16_t save = 0xE161;
} // namespace glyph

// A bar that paints its own colour (the header, the banner), asked at each
// paint so that it follows the theme.
class ColourBar : public QFrame {
public:
    // The function must not be empty, since calling an empty std::function throws. It is kept for
    // the life of the bar, so whatever it captures must live as long; the header captures a bool
    // by value for that reason.
    ColourBar(std::function<QColor()> colour, QWidget* parent) : QFrame(parent), m_colour(std::move(colour)) {}
    QColor colour() const { return m_colour(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_colour());
    }

private:
    std::function<QColor()> m_colour;
};

QToolButton* onColorButton(char16_t glyph, const QString& name, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    // The icon is drawn in white once, at creation, and no refresh recolours it; the button suits
    // only a background dark enough for white.
    button->setIcon(ui::materialIcon(glyph, Qt::white, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    ui::setKind(button, ui::kind::text);
    ui::setTone(button, ui::tone::onColor);
    return button;
}

// The open module's pages: the panel scrolls a module only below the least
// height it takes at the panel's width (its lists then scroll within it),
// not below the height it would like, nor that of another module opened
// before.
class ModuleStack : public QStackedWidget {
public:
    ModuleStack()
    {
        // Both size functions below depend on the current page, so the layouts around must drop
        // their cached sizes when another page comes up.
        connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
    }

    // The taller of two minimums: the page's minimum hint and what its layout needs at this width.
    // With a hint of 300, a layout needing 420 at the given width yields 420, and one needing 250
    // yields 300. Without a page, -1 is Qt's answer for a height that does not depend on width.
    int heightForWidth(int width) const override
    {
        const QWidget* page = currentWidget();
        if (!page)
            return -1;
        const QLayout* layout = page->layout();
        const int least = page->minimumSizeHint().height();
        return layout && layout->hasHeightForWidth() ? std::max(least, layout->totalMinimumHeightForWidth(width)) : least;
    }
    // QStackedWidget's own hint covers the largest of its pages, so a tall module opened earlier
    // would force scrolling on a short one. Only the current page counts here.
    QSize minimumSizeHint() const override
    {
        const QWidget* page = currentWidget();
        return page ? page->minimumSizeHint() : QStackedWidget::minimumSizeHint();
    }
};
} // namespace

// The strip between the grid and the module panel; dragging it sets the
// panel's share of the window.
class WorkspaceDivider : public QWidget {
public:
    // The drag flag is kept on the screen and the ratio in its holder, so the strip has no state
    // of its own. The plain screen pointer holds because the strip is a descendant of the screen
    // and is destroyed with it.
    WorkspaceDivider(ProjectWorkspaceScreen* screen, ModulePanelRatioNotifier& ratio, QWidget* parent)
        : QWidget(parent), m_screen(screen), m_ratio(ratio)
    {
        setObjectName(QStringLiteral("modulePanelDivider"));
        setFixedWidth(ProjectWorkspaceScreen::kDividerWidth);
        setCursor(Qt::SplitHCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Other buttons leave the flag unset, so moving with the right button held does not resize
        // the panel.
        if (event->button() == Qt::LeftButton)
            m_screen->setDragging(true);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_screen->isDragging())
            return;
        const QWidget* w = window();
        // The position is taken in window coordinates because the ratio is a share of the window,
        // and because the strip itself moves with every change: a position local to it would shift
        // under a still pointer. Setting the ratio brings the screen to placeBodyParts, which
        // gives the panel its new width.
        m_ratio.setRatio(dividerRatio(mapTo(w, event->position()).x(), w->width()));
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_screen->setDragging(false); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool dragging = m_screen->isDragging();
        const QColor edge = dragging ? QColor::fromRgba(ui::kPrimaryBlue) : ui::borderColor();
        QColor fill = dragging ? QColor::fromRgba(ui::kPrimaryBlue) : ui::surfaceColor();
        // Only the fill turns translucent; the edges and the grip keep the full blue through the
        // separate edge colour.
        if (dragging)
            fill.setAlphaF(0.15);
        p.fillRect(rect(), fill);
        p.fillRect(QRect(0, 0, 1, height()), edge);
        p.fillRect(QRect(width() - 1, 0, 1, height()), edge);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(edge);
        // A grip 3 wide and 32 high, centred: in a strip 12 wide and 600 high it starts at x 4.5
        // and y 284.
        p.drawRoundedRect(QRectF(width() / 2.0 - 1.5, height() / 2.0 - 16, 3, 32), 1.5, 1.5);
    }

private:
    ProjectWorkspaceScreen* m_screen;
    ModulePanelRatioNotifier& m_ratio;
};

ProjectWorkspaceScreen::ProjectWorkspaceScreen(AppContainer& container, const WorkspaceOpening& opening,
                                               QWidget* parent)
    : ui::Page(parent), m_container(container), m_opening(opening), m_section(projectSection(container)),
      m_module(moduleSelection(container)), m_ratio(modulePanelRatio(container))
{
    setObjectName(QStringLiteral("projectWorkspacePage"));
    // Lets the page itself hold the keyboard focus, so that key presses reach keyPressEvent when
    // none of its parts has it.
    setFocusPolicy(Qt::StrongFocus);
    // A project opened again keeps its id, so nothing reloads it: another
    // instance on the same data folder may have written its rows since.
    container.get<ComputationRowsNotifier>().showStoredRows();
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    buildHeader(m_root);
    buildBody(m_root);
    // The header and the body go into the root layout first, so whichever of the two is built here
    // lands below them. In read-only mode m_toolbar is never created, which refreshToolbar tests
    // for.
    if (m_opening.readOnly)
        buildBanner();
    else
        buildToolbar(m_root);

    auto& config = container.get<ProjectConfigNotifier>();
    auto& rows = container.get<ComputationRowsNotifier>();
    auto& translations = container.get<TranslationsProvider>();
    // The connections are collected so that the destructor can cut them before the members go.
    m_watches << connect(&config, &StateHolderBase::changed, this, &ProjectWorkspaceScreen::refreshHeader);
    // Rows affect two places: the count in the subtitle and whether the PDF export is enabled.
    m_watches << connect(&rows, &StateHolderBase::changed, this, [this] {
        refreshHeader();
        refreshToolbar();
    });
    m_watches << connect(&translations, &StateHolderBase::changed, this, [this] {
        refreshHeader();
        refreshToolbar();
        refreshModulePanel();
    });
    m_watches << connect(&m_section, &StateHolderBase::changed, this, &ProjectWorkspaceScreen::refreshSection);
    // The toolbar follows as well, since its modules tab is marked while the panel is on show.
    m_watches << connect(&m_module, &StateHolderBase::changed, this, [this] {
        refreshModulePanel();
        refreshToolbar();
    });
    // Not animated, so the panel stays under the pointer while the divider is dragged.
    m_watches << connect(&m_ratio, &StateHolderBase::changed, this, [this] { placeBodyParts(false); });
    // The signals report later changes only, so the texts, marks and panel are filled once by
    // hand.
    refreshHeader();
    refreshToolbar();
    refreshModulePanel();

    if (!m_opening.readOnly)
        markMeasurementStep(container);
    // The requested section is set on the next turn of the event loop, after construction is over;
    // until then refreshSection below shows whatever section the holder has. With this as the
    // timer's context, the call is dropped if the page is deleted first.
    QTimer::singleShot(0, this, [this] { m_section.set(m_opening.initialSection); });
    refreshSection();
}

// QObject drops connections only in its own destructor, which runs after this class's members are
// destroyed and the child widgets deleted. A change signalled in between would run a handler on a
// half-destroyed page, so the connections are cut here.
ProjectWorkspaceScreen::~ProjectWorkspaceScreen()
{
    for (const QMetaObject::Connection& watch : std::as_const(m_watches))
        disconnect(watch);
}

// --------------------------------------------------------------- header

void ProjectWorkspaceScreen::buildHeader(QVBoxLayout* root)
{
    const Translations& t = m_container.get<TranslationsProvider>().state();
    const bool readOnly = m_opening.readOnly;
    auto* header = new ColourBar(
        [readOnly] { return readOnly ? ui::readOnlyHeaderColor() : QColor::fromRgba(kDeepBlue); }, this);
    m_header = header;
    header->setObjectName(QStringLiteral("workspaceHeader"));
    header->setMinimumHeight(ui::kAppBarHeight + 4);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);

    QToolButton* home = onColorButton(ui::icon::home, QStringLiteral("workspaceHome"), t.tr(QStringLiteral("mainMenu")),
                                      header);
    connect(home, &QToolButton::clicked, this, [this] {
        if (ui::Navigator* nav = ui::Navigator::of(this))
            nav->pushAndRemoveAll(ui::fadeThroughRoute(m_container.get<ProjectPages>().home));
    });
    row->addWidget(home);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* firstLine = new QHBoxLayout;
    firstLine->setSpacing(8);
    if (m_opening.readOnly) {
        // Created only for a read-only project; refreshHeader tests the pointer before it writes
        // the status.
        m_chip = new QLabel(header);
        m_chip->setObjectName(QStringLiteral("workspaceStatusChip"));
        ui::setKind(m_chip, ui::kind::badge);
        ui::setTone(m_chip, ui::tone::onColor);
        m_chip->setContentsMargins(8, 2, 8, 2);
        firstLine->addWidget(m_chip, 0, Qt::AlignVCenter);
    }
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("workspaceTitle"));
    ui::setKind(m_title, ui::kind::title);
    ui::setTone(m_title, ui::tone::onColor);
    // Ignored keeps the text's length out of the layout: a long client name cannot widen the page,
    // and the shortened text set by elideTitle does not change the width it was cut to.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The title's own resize is what calls elideTitle, through eventFilter.
    m_title->installEventFilter(this);
    firstLine->addWidget(m_title, 1);
    texts->addLayout(firstLine);
    m_subtitle = new QLabel(header);
    m_subtitle->setObjectName(QStringLiteral("workspaceSubtitle"));
    ui::setKind(m_subtitle, ui::kind::secondary);
    ui::setTone(m_subtitle, ui::tone::onColor);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    if (!m_opening.readOnly) {
        m_menuButton = onColorButton(glyph::moreVert, QStringLiteral("workspaceMenuButton"), QString(), header);
        connect(m_menuButton, &QToolButton::clicked, this, &ProjectWorkspaceScreen::openMenu);
        row->addWidget(m_menuButton);
    }
    root->addWidget(header);
}

QColor ProjectWorkspaceScreen::headerColour() const
{
    // The cast holds as long as buildHeader stores nothing but a ColourBar in m_header.
    return static_cast<const ColourBar*>(m_header)->colour();
}

int ProjectWorkspaceScreen::estimateRowCount() const
{
    // Without pricing registered there is no estimate to count or export.
    if (!m_container.canProvide<EstimateRows>())
        return 0;
    return m_container.get<EstimateRows>().count(m_container.get<ComputationRowsNotifier>().state().rows);
}

// Cut to the width the title has once laid out: the page's own resize
// comes before its header's layout, when the title still has its old width.
void ProjectWorkspaceScreen::elideTitle()
{
    // The whole title is kept in a property because the label's text may already be cut; eliding
    // that again would lose letters for good when the page grows. A label narrower than 80 px,
    // such as 50, still gets text cut for 80.
    const QString title = m_title->property("fullText").toString();
    m_title->setText(m_title->fontMetrics().elidedText(title, Qt::ElideRight, std::max(m_title->width(), 80)));
}

// Runs on changes of the project's configuration, rows and language, and on each resize of the
// page. An empty client name falls back to a translated label, so the title has a text to show.
// The fullText property must be set before elideTitle, which reads it.
void ProjectWorkspaceScreen::refreshHeader()
{
    const Translations& t = m_container.get<TranslationsProvider>().state();
    const ProjectConfig& config = m_container.get<ProjectConfigNotifier>().state().config;
    const QString name = config.clientDisplayName();
    const QString title = name.isEmpty() ? t.tr(QStringLiteral("pavanelLabel")) : name;
    m_title->setToolTip(title);
    m_title->setProperty("fullText", title);
    elideTitle();
    m_subtitle->setText(workspaceSubtitle(t, estimateRowCount(), config.currency));
    if (m_chip)
        m_chip->setText(t.tr(m_opening.completed ? QStringLiteral("completed") : QStringLiteral("archived")));
}

// Built anew for each opening, so the language and the signature ticks are current without any
// refresh. The menu deletes itself on closing. A read-only project gets null, which openMenu
// accepts.
QMenu* ProjectWorkspaceScreen::buildWorkspaceMenu()
{
    if (m_opening.readOnly)
        return nullptr;
    const Translations& t = m_container.get<TranslationsProvider>().state();
    const SignaturesState& signatures = m_container.get<SignaturesNotifier>().state();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("workspaceMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QColor plain = ui::secondaryTextColor();
    // The key serves both as object name and as the action's data. The data is what reaches
    // onWorkspaceMenuAction, so a key spelled differently there would make the entry do nothing.
    const auto add = [&](const char* key, char16_t glyph, const char* label, bool signed_ = false) {
        const QString text = t.tr(QString::fromLatin1(label));
        QAction* action = menu->addAction(
            ui::materialIcon(glyph, signed_ ? QColor::fromRgba(ui::kTealAccent) : plain, 20),
            signed_ ? QStringLiteral("✓ ") + text : text);
        action->setObjectName(QString::fromLatin1(key));
        action->setData(QString::fromLatin1(key));
    };
    add("email_pdf", glyph::email, "sendPdfByEmail");
    add("email_excel", glyph::email, "sendExcelByEmail");
    add("email_both", glyph::attachEmail, "sendBothByEmail");
    menu->addSeparator();
    // A signature that is present gives the entry a tick and a teal icon; the entry stays usable
    // either way.
    add("sig_technician", glyph::pen, "signatureTechnician", signatures.technician.has_value());
    add("sig_client", glyph::pen, "signatureClient", signatures.client.has_value());
    menu->addSeparator();
    add("save_file", glyph::save, "saveProjectFile");
    QPointer<ProjectWorkspaceScreen> self = this;
    connect(menu, &QMenu::triggered, this, [self](QAction* action) {
        // The task is not awaited: a QCoro task starts at once, and this handler returns when the
        // task first waits. The same holds for the toolbar's actions.
        if (self)
            onWorkspaceMenuAction(self, self->m_container, action->data().toString());
    });
    return menu;
}

void ProjectWorkspaceScreen::openMenu()
{
    // A menu still open is closed first, so two are never on show; WA_DeleteOnClose then disposes
    // of the old one.
    if (m_menu)
        m_menu->close();
    m_menu = buildWorkspaceMenu();
    if (m_menu)
        ui::popupMenuUnder(m_menu, m_menuButton);
}

// ----------------------------------------------------------------- body

void ProjectWorkspaceScreen::buildBody(QVBoxLayout* root)
{
    WorkspaceSectionBuilders& builders = workspaceSectionBuilders(m_container);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("workspaceBody"));
    // Without a layout in m_body, the main part, the price list and the coordinates page get their
    // place only from placeBodyParts, which this filter calls whenever the body changes size.
    m_body->installEventFilter(this);
    root->addWidget(m_body, 1);

    m_main = new QWidget(m_body);
    m_main->setObjectName(QStringLiteral("workspaceMain"));
    auto* row = new QHBoxLayout(m_main);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The scope is created before its content because the builder needs it as the parent. The
    // modules, the price list and the coordinates page are wrapped in the same way.
    m_gridScope = new ReadOnlyScope(m_opening.readOnly, m_main);
    m_gridScope->setObjectName(QStringLiteral("gridScope"));
    m_gridScope->setContent(builders.grid(m_container, m_gridScope));
    // The stretch gives the grid all the width that the divider and the fixed-width panel leave.
    row->addWidget(m_gridScope, 1);

    m_divider = new WorkspaceDivider(this, m_ratio, m_main);
    row->addWidget(m_divider);
    m_modulePanel = new QFrame(m_main);
    m_modulePanel->setObjectName(QStringLiteral("workspaceModulePanel"));
    m_modulePanel->installEventFilter(this);
    ui::setKind(m_modulePanel, ui::kind::card);
    auto* panelColumn = new QVBoxLayout(m_modulePanel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(0);
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(4, 4, 4, 4);
    strip->setSpacing(2);
    for (ModuleType module : kModuleTypes) {
        auto* tab = new QToolButton(m_modulePanel);
        tab->setObjectName(QStringLiteral("moduleTab_") + valueName(module));
        tab->setCheckable(true);
        // Ignoring the label's width, together with the equal stretch below, makes the tabs
        // equally wide in every language; elideModuleTabs then cuts the labels to fit.
        tab->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        ui::setKind(tab, ui::kind::chip);
        // The click changes only the holder. The tab's check mark is set from there in
        // refreshModulePanel, so clicking the open module's tab can close it and clear the mark.
        connect(tab, &QToolButton::clicked, this, [this, module] { m_module.toggle(module); });
        strip->addWidget(tab, 1);
        m_moduleTabs.insert(module, tab);
    }
    auto* close = new QToolButton(m_modulePanel);
    // refreshModulePanel looks the button up by this name to set its tooltip, so the name must
    // stay the same in both places.
    close->setObjectName(QStringLiteral("moduleClose"));
    close->setIcon(ui::materialIcon(ui::icon::close, ui::secondaryTextColor(), 18));
    close->setAutoRaise(true);
    ui::setKind(close, ui::kind::text);
    connect(close, &QToolButton::clicked, this, [this] { m_module.clear(); });
    strip->addWidget(close);
    panelColumn->addLayout(strip);
    // The modules change the project (executed rows, statements) as the
    // grid does: read-only with it.
    auto* moduleScope = new ReadOnlyScope(m_opening.readOnly, m_modulePanel);
    moduleScope->setObjectName(QStringLiteral("moduleScope"));
    // A module takes the panel's width: its figures stack or wrap where
    // they do not fit side by side, so none of them is read by scrolling
    // sideways. A panel shorter than the module scrolls it down.
    auto* moduleScroll = new QScrollArea(moduleScope);
    moduleScroll->setObjectName(QStringLiteral("moduleScroll"));
    moduleScroll->setWidgetResizable(true);
    moduleScroll->setFrameShape(QFrame::NoFrame);
    // Lets the card's own background show behind the module.
    moduleScroll->viewport()->setAutoFillBackground(false);
    // Created without a parent; setWidget below hands it over to the scroll area, which then owns
    // it.
    m_moduleStack = new ModuleStack;
    m_moduleStack->setObjectName(QStringLiteral("moduleStack"));
    moduleScroll->setWidget(m_moduleStack);
    moduleScope->setContent(moduleScroll);
    panelColumn->addWidget(moduleScope, 1);
    row->addWidget(m_modulePanel);

    m_pricePanel = new QFrame(m_body);
    m_pricePanel->setObjectName(QStringLiteral("workspacePriceListPanel"));
    ui::setKind(m_pricePanel, ui::kind::card);
    auto* priceColumn = new QVBoxLayout(m_pricePanel);
    priceColumn->setContentsMargins(0, 0, 0, 0);
    auto* priceScope = new ReadOnlyScope(m_opening.readOnly, m_pricePanel);
    priceScope->setObjectName(QStringLiteral("priceListScope"));
    QPointer<ProjectWorkspaceScreen> self = this;
    // The price list closes itself through this callback by setting the section back to the grid;
    // the panel then slides out as for any other change of section. The QPointer makes a call
    // after the page is gone do nothing.
    priceScope->setContent(builders.priceList(
        m_container,
        [self] {
            if (self)
                self->m_section.set(ProjectTab::workspace);
        },
        priceScope));
    priceColumn->addWidget(priceScope);
    // placeBodyParts shows it once the section becomes listing.
    m_pricePanel->hide();
}

// The coordinates page is built on the first visit and only hidden afterwards, so what was typed
// or scrolled there stays. While it shows, the grid and the module panel are hidden together
// through m_main.
void ProjectWorkspaceScreen::refreshSection()
{
    const bool coordinates = m_section.value() == ProjectTab::coordinates;
    if (coordinates && !m_coordinatesScope) {
        m_coordinatesScope = new ReadOnlyScope(m_opening.readOnly, m_body);
        m_coordinatesScope->setObjectName(QStringLiteral("coordinatesScope"));
        m_coordinatesScope->setContent(new ProjectCoordinatesPage(m_container, m_coordinatesScope));
    }
    if (m_coordinatesScope)
        m_coordinatesScope->setVisible(coordinates);
    m_main->setVisible(!coordinates);
    // The one call that allows the slide: the price list moves gently on a change of section,
    // while resizes and module changes place it at once.
    placeBodyParts(true);
    refreshToolbar();
}

void ProjectWorkspaceScreen::refreshModulePanel()
{
    const Translations& t = m_container.get<TranslationsProvider>().state();
    const std::optional<ModuleType> open = m_module.value();
    for (auto it = m_moduleTabs.begin(); it != m_moduleTabs.end(); ++it) {
        it.value()->setProperty("fullText", moduleTabLabel(t, it.key()));
        it.value()->setToolTip(moduleTabLabel(t, it.key()));
        // With no module open the optional is empty and equals none of the keys, so all tabs are
        // unchecked.
        it.value()->setChecked(open == it.key());
    }
    elideModuleTabs();
    // The word comes from Qt's own translations; where none are loaded, translate returns the
    // English text.
    m_modulePanel->findChild<QToolButton*>(QStringLiteral("moduleClose"))
        ->setToolTip(QCoreApplication::translate("QPlatformTheme", "Close"));
    // A module's page is built the first time it opens and then reused, so its state survives
    // switching. It is built even while the window is too narrow for the panel, so that widening
    // the window has a page to show. Read-only projects never show the panel and build none.
    if (open && !m_opening.readOnly) {
        QWidget* panel = m_modulePanels.value(*open);
        if (!panel) {
            panel = workspaceSectionBuilders(m_container).modulePanel(m_container, *open, m_moduleStack);
            m_moduleStack->addWidget(panel);
            m_modulePanels.insert(*open, panel);
        }
        m_moduleStack->setCurrentWidget(panel);
    }
    placeBodyParts(false);
}

void ProjectWorkspaceScreen::elideModuleTabs()
{
    // Equal tabs on one line: a label that does not fit ends in an ellipsis.
    for (QToolButton* tab : std::as_const(m_moduleTabs)) {
        const QString full = tab->property("fullText").toString();
        // Keeps 16 px of the tab free of text, with a floor of 12: a tab 90 wide leaves 74 for the
        // label, one 20 wide leaves 12.
        const int room = std::max(tab->width() - 16, 12);
        tab->setText(tab->fontMetrics().elidedText(full, Qt::ElideRight, room));
    }
}

// Decides both whether the panel is placed and which toolbar tab is marked, so the two cannot
// disagree. The module stays chosen in its holder on a narrow window, and the panel returns when
// the window is wide again.
bool ProjectWorkspaceScreen::modulePanelShown() const
{
    return m_band == ui::ResponsiveLayout::Band::desktop && !m_opening.readOnly && m_module.value().has_value();
}

void ProjectWorkspaceScreen::placeModulePanel()
{
    const bool panel = modulePanelShown();
    m_divider->setVisible(panel);
    m_modulePanel->setVisible(panel);
    if (!panel)
        return;
    // Uses the window's width, not the body's, to match the divider, which computes the ratio
    // against the window.
    m_modulePanel->setFixedWidth(modulePanelWidth(window()->width(), m_ratio.value()));
}

// Places everything in the body for the current size, section and module. It can be called at any
// time and ends with the price list in its right place; animate only permits a slide, which also
// needs a real change between open and closed.
void ProjectWorkspaceScreen::placeBodyParts(bool animate)
{
    if (!m_body)
        return;
    const QRect area = m_body->rect();
    if (m_coordinatesScope)
        m_coordinatesScope->setGeometry(area);
    m_main->setGeometry(area);

    placeModulePanel();

    // The price list slides over the grid; out of sight it is hidden, so
    // that it leaves the focus chain but keeps its state.
    const bool coordinates = m_section.value() == ProjectTab::coordinates;
    const bool open = m_section.value() == ProjectTab::listing;
    const QRect target = priceListPanelRect(area.size(), open);
    const bool moving = open != m_priceOpen;
    // Updated on every pass, before the early returns. Going from the list to the coordinates
    // records it as closed, so coming back to the list counts as a move and slides in again.
    m_priceOpen = open;
    // The coordinates page covers the whole body, so the list disappears at once, already put at
    // its closed place for the next slide.
    if (coordinates) {
        if (m_priceSlide)
            m_priceSlide->stop();
        m_pricePanel->hide();
        m_pricePanel->setGeometry(target);
        return;
    }
    const int duration = ui::scaledDuration(kPriceSlideMs);
    // A resize during a slide also ends here: the slide stops and the panel jumps to its final
    // place, since the end value of the running slide was computed for the old size.
    if (!animate || !moving || duration <= 0 || !isVisible()) {
        if (m_priceSlide)
            m_priceSlide->stop();
        m_pricePanel->setGeometry(target);
        m_pricePanel->setVisible(open);
        if (open)
            m_pricePanel->raise();
        return;
    }
    // stop() does not emit finished, so closing the list and reopening it halfway does not let the
    // first slide hide the panel.
    if (m_priceSlide)
        m_priceSlide->stop();
    // A hidden panel starts from its closed place at the present size; one caught in mid-slide
    // goes on from where it is.
    if (!m_pricePanel->isVisible())
        m_pricePanel->setGeometry(priceListPanelRect(area.size(), false));
    m_pricePanel->show();
    m_pricePanel->raise();
    auto* slide = new QPropertyAnimation(m_pricePanel, "geometry", this);
    slide->setDuration(duration);
    slide->setEasingCurve(ui::easeOutCubicCurve());
    // No start value is set, so QPropertyAnimation begins at the panel's geometry at the moment it
    // starts.
    slide->setEndValue(target);
    connect(slide, &QPropertyAnimation::finished, this, [this, open] {
        if (!open)
            m_pricePanel->hide();
    });
    m_priceSlide = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// -------------------------------------------------------------- toolbar

void ProjectWorkspaceScreen::buildToolbar(QVBoxLayout* root)
{
    m_toolbar = new QFrame(this);
    m_toolbar->setObjectName(QStringLiteral("projectToolbar"));
    ui::setKind(m_toolbar, ui::kind::card);
    auto* row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    // The order here is the order on the bar. A new tab also needs a label key in
    // applyToolbarTexts.
    const struct {
        WorkspaceViewTab tab;
        const char* name;
        char16_t glyph;
    } tabs[] = {
        {WorkspaceViewTab::coordinates, "viewTab_coordinates", glyph::badge},
        {WorkspaceViewTab::workspace, "viewTab_workspace", glyph::tableRows},
        {WorkspaceViewTab::listing, "viewTab_priceList", glyph::list},
        {WorkspaceViewTab::modules, "viewTab_modules", glyph::dashboard},
    };
    for (const auto& spec : tabs) {
        auto* tab = new QToolButton(m_toolbar);
        tab->setObjectName(QString::fromLatin1(spec.name));
        tab->setCheckable(true);
        // Kept on the button so that applyToolbarTexts can redraw the icon in another colour when
        // the selection changes.
        tab->setProperty("glyph", int(spec.glyph));
        ui::setKind(tab, ui::kind::chip);
        const WorkspaceViewTab which = spec.tab;
        connect(tab, &QToolButton::clicked, this, [this, which] { onViewTab(which); });
        row->addWidget(tab);
        m_viewTabs.insert(spec.tab, tab);
    }
    row->addStretch(1);

    // The object name is also the key to the label in applyToolbarTexts; a button with a name not
    // listed there would have no label. A null tone leaves the default one.
    const auto action = [this, row](const char* name, char16_t glyph, const char* kind, const char* tone) {
        auto* button = new QPushButton(m_toolbar);
        button->setObjectName(QString::fromLatin1(name));
        button->setProperty("glyph", int(glyph));
        ui::setKind(button, kind);
        if (tone)
            ui::setTone(button, tone);
        row->addWidget(button);
        m_actions << button;
        return button;
    };
    QPointer<ProjectWorkspaceScreen> self = this;
    QPushButton* preview = action("actionPreview", glyph::eye, ui::kind::outlined, nullptr);
    connect(preview, &QPushButton::clicked, this, [self] {
        if (self)
            openWorkspaceExportPreview(self, self->m_container);
    });
    // Kept as a member because refreshToolbar enables it only while there are estimate rows.
    m_exportPdf = action("actionExportPdf", glyph::pdf, ui::kind::filled, nullptr);
    connect(m_exportPdf, &QPushButton::clicked, this, [self] {
        if (self)
            exportWorkspaceBillPdf(self, self->m_container);
    });
    auto* separator = new QFrame(m_toolbar);
    separator->setObjectName(QStringLiteral("toolbarSeparator"));
    separator->setFixedSize(1, 28);
    ui::setKind(separator, ui::kind::divider);
    row->addWidget(separator);
    QPushButton* complete = action("actionComplete", glyph::checkCircle, ui::kind::outlined, ui::tone::success);
    connect(complete, &QPushButton::clicked, this, [self] {
        if (self)
            completeFromWorkspace(self, self->m_container);
    });
    QPushButton* archive = action("actionArchive", glyph::archive, ui::kind::outlined, nullptr);
    connect(archive, &QPushButton::clicked, this, [self] {
        if (self)
            archiveFromWorkspace(self, self->m_container);
    });
    root->addWidget(m_toolbar);
}

// Fits the labels by trial: set them, measure, and drop some if the bar needs more than the page
// has. Given a page 1000 wide that passes both width limits and labels needing 1100, the actions
// lose theirs; if the bar then still needs 1020, the tabs lose theirs too.
void ProjectWorkspaceScreen::refreshToolbar()
{
    if (!m_toolbar)
        return;
    // The bar spans the page; its own width follows its content.
    const int room = width();
    bool tabLabels = room >= kTabLabelsFromWidth;
    bool actionLabels = room >= kActionLabelsFromWidth;
    applyToolbarTexts(tabLabels, actionLabels);
    // Labels that would not fit whole give way to icons, the actions'
    // first: no button is ever cut, whatever the language.
    if (actionLabels && toolbarWidthNeeded() > room) {
        actionLabels = false;
        applyToolbarTexts(tabLabels, actionLabels);
    }
    if (tabLabels && toolbarWidthNeeded() > room)
        applyToolbarTexts(false, actionLabels);
    m_exportPdf->setEnabled(estimateRowCount() > 0);
}

int ProjectWorkspaceScreen::toolbarWidthNeeded() const
{
    // The texts have just changed within the same call, and without this the layout could answer
    // with the minimum it cached for the old ones.
    m_toolbar->layout()->invalidate();
    // The layout's minimum leaves out the frame around it, so the difference between the bar and
    // its contents is added: a minimum of 900 in a bar 1000 wide with contents of 998 gives 902.
    return m_toolbar->layout()->minimumSize().width() + m_toolbar->width() - m_toolbar->contentsRect().width();
}

void ProjectWorkspaceScreen::applyToolbarTexts(bool tabLabels, bool actionLabels)
{
    const Translations& t = m_container.get<TranslationsProvider>().state();
    const ProjectTab section = m_section.value();
    // A module chosen on a wide window shows no pane on a narrow one: the
    // grid is what shows then, and its tab is the one marked.
    const bool moduleOpen = modulePanelShown();
    const QHash<WorkspaceViewTab, QString> tabLabelKeys{
        {WorkspaceViewTab::coordinates, QStringLiteral("tabCoordinates")},
        {WorkspaceViewTab::workspace, QStringLiteral("tabWorkspace")},
        {WorkspaceViewTab::listing, QStringLiteral("priceList")},
        {WorkspaceViewTab::modules, QStringLiteral("menuModules")},
    };
    for (auto it = m_viewTabs.begin(); it != m_viewTabs.end(); ++it) {
        QToolButton* tab = it.value();
        // Taken from the section and the panel, not from the button, whose own check mark has
        // already flipped when it was clicked.
        const bool selected = isViewTabSelected(it.key(), section, moduleOpen);
        const QString label = t.tr(tabLabelKeys.value(it.key()));
        tab->setChecked(selected);
        tab->setIcon(ui::materialIcon(char16_t(tab->property("glyph").toInt()),
                                      selected ? QColor(Qt::white) : ui::secondaryTextColor(), 20));
        tab->setText(ui::literalButtonText(label));
        // The tooltip carries the label only while the bar does not show it; the accessible name
        // is set in both cases, so screen readers can name an icon without text.
        tab->setToolTip(tabLabels ? QString() : label);
        tab->setAccessibleName(label);
        tab->setToolButtonStyle(tabLabels ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }
    const QHash<QString, QString> actionKeys{
        {QStringLiteral("actionPreview"), QStringLiteral("preview")},
        {QStringLiteral("actionExportPdf"), QStringLiteral("exportPdf")},
        {QStringLiteral("actionComplete"), QStringLiteral("completeProject")},
        {QStringLiteral("actionArchive"), QStringLiteral("archiveFromMetrics")},
    };
    for (QPushButton* button : m_actions) {
        const QString label = t.tr(actionKeys.value(button->objectName()));
        QColor colour = ui::primaryTextColor();
        if (button == m_exportPdf)
            colour = Qt::white;
        else if (button->objectName() == QLatin1String("actionComplete"))
            colour = QColor::fromRgba(ui::kTealAccent);
        button->setIcon(ui::materialIcon(char16_t(button->property("glyph").toInt()), colour, 18));
        // "&" is a mnemonic marker on buttons ("Archive & Return Home").
        button->setText(actionLabels ? ui::literalButtonText(label) : QString());
        button->setToolTip(actionLabels ? QString() : label);
        button->setAccessibleName(label);
    }
}

// Changes the holders, not the widgets; their signals then bring the page up to date.
void ProjectWorkspaceScreen::onViewTab(WorkspaceViewTab tab)
{
    switch (tab) {
    case WorkspaceViewTab::coordinates:
        m_section.set(ProjectTab::coordinates);
        break;
    case WorkspaceViewTab::workspace:
        m_section.set(ProjectTab::workspace);
        // Returning to the grid also closes the module beside it, so this tab ends up as the
        // marked one.
        if (m_module.value())
            m_module.clear();
        break;
    case WorkspaceViewTab::listing:
        // The price list tab is a switch: a second click closes the list and returns to the grid.
        m_section.set(m_section.value() == ProjectTab::listing ? ProjectTab::workspace : ProjectTab::listing);
        break;
    case WorkspaceViewTab::modules:
        // Set before the measurement book opens, because its panel sits beside the grid and would
        // stay hidden with it under the coordinates page.
        m_section.set(ProjectTab::workspace);
        openMeasurementBook(this, m_container);
        break;
    }
    // A click flips a checkable button's own mark even when no holder changes, so the marks are
    // set again here from the held state.
    refreshToolbar(); // a tab clicked again keeps its look
}

// ------------------------------------------------------------- banner

void ProjectWorkspaceScreen::buildBanner()
{
    auto* banner = new ColourBar(
        [] {
            QColor blue = QColor::fromRgba(kDeepBlue);
            // Slightly see-through, so the body shows behind the banner where it lies over it on
            // narrower windows.
            blue.setAlphaF(0.9f);
            return blue;
        },
        this);
    m_banner = banner;
    banner->setObjectName(QStringLiteral("readOnlyBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 10, 16, 10);
    row->addStretch(1);
    auto* lock = new QLabel(banner);
    lock->setObjectName(QStringLiteral("readOnlyLock"));
    QColor white70(Qt::white);
    white70.setAlphaF(0.7);
    lock->setPixmap(ui::materialIcon(glyph::lock, white70, 18).pixmap(18, 18));
    row->addWidget(lock);
    const Translations& t = m_container.get<TranslationsProvider>().state();
    auto* text = new QLabel(t.tr(m_opening.completed ? QStringLiteral("readOnlyCompleted")
                                                     : QStringLiteral("readOnlyArchived")),
                            banner);
    text->setObjectName(QStringLiteral("readOnlyText"));
    text->setWordWrap(true);
    ui::setTone(text, ui::tone::onColor);
    row->addWidget(text);
    row->addStretch(1);
    placeBanner();
}

// Moves the banner between two homes: a row of the root layout on a desktop-wide window, and an
// overlay at the bottom of the body otherwise. It can be called repeatedly, as it changes the
// parent only when the banner is not where it belongs.
void ProjectWorkspaceScreen::placeBanner()
{
    if (!m_banner)
        return;
    // One line while it fits; wrapped only on narrow windows.
    if (auto* text = m_banner->findChild<QLabel*>(QStringLiteral("readOnlyText")))
        text->setMinimumWidth(std::min(text->fontMetrics().horizontalAdvance(text->text()) + 4,
                                       std::max(width() - 80, 100)));
    if (m_band == ui::ResponsiveLayout::Band::desktop) {
        // The bottom bar of the page.
        if (m_banner->parentWidget() != this || m_root->indexOf(m_banner) < 0) {
            m_banner->setParent(this);
            m_root->addWidget(m_banner);
            // setParent hides a widget, so it has to be shown again after each move.
            m_banner->show();
        }
        return;
    }
    // Over the bottom edge of the body, across its whole width.
    if (m_banner->parentWidget() != m_body) {
        // Taken out of the root layout first, so that the layout neither keeps room for the banner
        // nor moves it.
        m_root->removeWidget(m_banner);
        m_banner->setParent(m_body);
        m_banner->show();
    }
    // A wrapped text is taller on a narrow body, so the height is asked for this width; when the
    // answer is not positive, the size hint stands in. With a body 600 high and a banner of 40,
    // the banner starts at y 560.
    const int height = m_banner->heightForWidth(m_body->width());
    const int h = height > 0 ? height : m_banner->sizeHint().height();
    m_banner->setGeometry(0, m_body->height() - h, m_body->width(), h);
    m_banner->raise();
}

// ------------------------------------------------------ events and state

void ProjectWorkspaceScreen::setDragging(bool dragging)
{
    // The divider calls this on every release, also without a drag, and repaints only on a real
    // change.
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    m_divider->update();
}

void ProjectWorkspaceScreen::updateBand()
{
    // Measured on the window, not on the page, as is the panel's width.
    const ui::ResponsiveLayout::Band band = ui::ResponsiveLayout::bandForWidth(window()->width());
    if (band == m_band)
        return;
    // Stored before the calls below, since placeBanner and modulePanelShown read it.
    m_band = band;
    placeBanner();
    placeBodyParts(false);
    refreshToolbar(); // the modules tab follows its pane
}

bool ProjectWorkspaceScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_body) {
            // The banner comes after the body's parts, because placing an open price list raises
            // it and would leave it above the banner.
            placeBodyParts(false);
            placeBanner();
        } else if (watched == m_modulePanel) {
            elideModuleTabs();
        } else if (watched == m_title) {
            elideTitle();
        }
    }
    // The event is only observed: it goes on to the watched widget unless the base class decides
    // otherwise.
    return ui::Page::eventFilter(watched, event);
}

// The toolbar's labels depend on the page's width even within one band, so they are fitted again
// on each resize, after updateBand has settled whether the module panel shows.
void ProjectWorkspaceScreen::resizeEvent(QResizeEvent* event)
{
    ui::Page::resizeEvent(event);
    updateBand();
    refreshHeader();
    refreshToolbar();
}

void ProjectWorkspaceScreen::showEvent(QShowEvent* event)
{
    ui::Page::showEvent(event);
    // Before the page is put into its window, window() is the page itself or some other parent, so
    // the band and the panel's width are worked out again now.
    updateBand();
    placeBodyParts(false);
    // A child that had the focus before keeps it; otherwise the page takes it, so that Ctrl+N
    // works without a click first.
    if (!focusWidget())
        setFocus(Qt::OtherFocusReason);
}

void ProjectWorkspaceScreen::keyPressEvent(QKeyEvent* event)
{
    // Reached only when no focused part handled Ctrl+N itself (the grid
    // does): one handler, never two competing shortcuts.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_N && mods == Qt::ControlModifier) {
        // On a read-only project the key is still accepted, so it adds no row and does not travel
        // on to a parent widget.
        if (!m_opening.readOnly) {
            // The grid on show adds it, so that its editor opens as for its
            // own button (the focus may be in a module's pane beside it).
            auto* grid = findChild<QWidget*>(QStringLiteral("computationGrid"));
            // The grid is found by object name and its method called by name, so this page does
            // not depend on its class. invokeMethod returns false when the method cannot be
            // called; then, or with the grid hidden behind the coordinates page, the row is added
            // directly, without an editor opening.
            if (!grid || !grid->isVisible() || !QMetaObject::invokeMethod(grid, "addEmptyRow"))
                addEmptyRow();
        }
        event->accept();
        return;
    }
    ui::Page::keyPressEvent(event);
}

// The fallback for Ctrl+N: sets the category, an empty description and a price of 0, and leaves
// the other fields at their defaults.
void ProjectWorkspaceScreen::addEmptyRow()
{
    NewRowFields fields;
    fields.basic.category = CategoryType::newConstruction;
    fields.basic.description = QString();
    fields.basic.unitPrice = 0;
    m_container.get<ComputationRowsNotifier>().addRow(fields);
}

QWidget* buildProjectWorkspace(AppContainer& container, const WorkspaceOpening& opening)
{
    // No parent is passed; whoever asked for the page puts it into a window and takes charge of
    // it.
    return new ProjectWorkspaceScreen(container, opening);
}

} // namespace qd
