// The projects dashboard: the state's pure helpers, and the page with its
// key figures, status chips, search and list.

#include "projects/dashboard_screen.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/flow_layout.h"
#include "core/ui/icons.h"
#include "core/ui/page_route.h"
#include "core/ui/responsive_layout.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "projects/home_screen_parts.h"
#include "projects/list_page_kit.h"
#include "projects/project_opening.h"
#include "projects/project_icons.h"
#include "projects/project_widgets.h"
#include "store/project/project_config_notifier.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qd {

// An unset optional stands for "no restriction", so "all" needs no branch and takes the same path
// as an unknown text. The entries keep their order. updateList also calls this without the search,
// to tell a status that has no projects from a search that finds none.
QList<DashboardEntry> filterByStatus(const QList<DashboardEntry>& entries, const QString& filter)
{
    std::optional<ConfigStatus> wanted;
    if (filter == QLatin1String("pending"))
        wanted = ConfigStatus::pending;
    else if (filter == QLatin1String("completed"))
        wanted = ConfigStatus::completed;
    else if (filter == QLatin1String("archived"))
        wanted = ConfigStatus::archived;
    if (!wanted)
        return entries;
    QList<DashboardEntry> kept;
    for (const DashboardEntry& e : entries)
        if (e.draft.status == *wanted)
            kept << e;
    return kept;
}

// The status filter runs first and the search only sees what it leaves. Both steps keep the order
// of state.entries, so the table rows come out in that order.
QList<DashboardEntry> visibleEntries(const ProjectsDashboardScreenState& state)
{
    QList<DashboardEntry> shown;
    for (const DashboardEntry& e : filterByStatus(state.entries, state.statusFilter))
        if (projectMatchesQuery(e.draft, state.searchText))
            shown << e;
    return shown;
}

QString inProgressValueText(const QList<DashboardEntry>& entries, CurrencyType fallback)
{
    // A list with a linear search instead of a map, because the order in which currencies first
    // occur must carry over into the text. Pending totals of 100 in eur, 50 in a second currency
    // and 20 in eur give two sums, 120 and 50.
    QList<std::pair<CurrencyType, double>> sums;
    for (const DashboardEntry& e : entries) {
        if (e.draft.status != ConfigStatus::pending)
            continue;
        auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == e.draft.currency; });
        if (it == sums.end())
            sums.append({e.draft.currency, e.total});
        else
            it->second += e.total;
    }
    QStringList texts;
    // Zero is tested on the finished sum and not per entry, so a currency whose totals cancel out,
    // such as 50 and -50, drops out too.
    for (const auto& [currency, sum] : sums)
        if (sum != 0)
            texts << formatMoney(sum, currency);
    // Reached with no pending entry at all as well as with sums that are all 0, so the tile has an
    // amount to show in both cases.
    if (texts.isEmpty())
        return formatMoney(0, fallback);
    return texts.join(QStringLiteral(" + "));
}

int countWithStatus(const QList<DashboardEntry>& entries, ConfigStatus status)
{
    return int(std::count_if(entries.begin(), entries.end(),
                             [status](const DashboardEntry& e) { return e.draft.status == status; }));
}

// The extra width of the total column is taken off before the band is chosen. With a column of 200
// px against the usual 170, extra is 30: a width of 920 is judged as 890 and stays narrow, while
// 930 is judged as 900 and turns wide.
bool dashboardIsWide(int width, int totalColumnWidth)
{
    // The clamp keeps a narrower column from lowering the limit. Without it, a column of 150 px
    // would make a width of 880 count as 900.
    const int extra = std::max(0, totalColumnWidth - dashboardcolumn::total);
    return ui::ResponsiveLayout::bandForWidth(width - extra) == ui::ResponsiveLayout::Band::desktop;
}

// --- screen

ProjectsDashboardScreen::ProjectsDashboardScreen(AppContainer& container, QWidget* parent)
    : ListPage(container, parent)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    // Lets the page itself take the focus by Tab or click, so that F5 can reach keyPressEvent when
    // no child has the focus.
    setFocusPolicy(Qt::StrongFocus);
    // rebuild() fills layout() and never creates it, so the column has to be installed before the
    // first call below.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A language change rebuilds the widgets from m_state without loading anything; a user change
    // loads the entries again.
    rebuildOnLanguageChange([this] { rebuild(); });
    reloadOnUserChange(container, this, [this] { start(load()); });
    rebuild();
    // The load starts at the next turn of the event loop, after the constructor has returned, so a
    // caller can connect to stateChanged first. Until then the page built above shows the initial
    // state, in which loading is true.
    QTimer::singleShot(0, this, guardedSlot([this] { start(load()); }));
}

void ProjectsDashboardScreen::keyPressEvent(QKeyEvent* event)
{
    // The desktop's pull-to-refresh.
    if (event->key() == Qt::Key_F5) {
        start(load());
        return;
    }
    // Other keys go on to the base class. F5 ends above, since a key event counts as accepted
    // unless a handler ignores it.
    ListPage::keyPressEvent(event);
}

void ProjectsDashboardScreen::resizeEvent(QResizeEvent* event)
{
    ListPage::resizeEvent(event);
    // Content is built anew only when the new size calls for the other layout; otherwise the
    // existing widgets just stretch. buildContent stores the new m_wide, so the next resize
    // compares with the layout that is really on screen.
    if (wideFor(width()) != m_wide)
        guarded([this] { buildContent(); });
}

// The limit depends on the loaded entries as well as the width, because one large total widens its
// column. All entries are measured, not the filtered ones, so choosing a chip or typing a search
// cannot flip the layout.
bool ProjectsDashboardScreen::wideFor(int width) const
{
    return dashboardIsWide(width, dashboardTotalColumnWidth(m_state.entries, font()));
}

CurrencyType ProjectsDashboardScreen::fallbackCurrency() const
{
    // This value stands if the read below does not get as far as its assignment, so the tile can
    // be built either way.
    CurrencyType currency = CurrencyType::eur;
    guarded([&] { currency = m_container.get<ProjectConfigNotifier>().state().config.currency; });
    return currency;
}

// Builds the whole page from m_state, top bar first, then the body, then its content. The widgets
// hold nothing that m_state lacks, so the filter and the search text survive a rebuild. m_body
// must exist before buildContent, which returns at once without it.
void ProjectsDashboardScreen::rebuild()
{
    // Takes out the bar and body of the previous build; otherwise a language change would stack a
    // second set below the first.
    clearLayout(layout());
    // A QPointer turns null when the screen is destroyed, so a callback that outlives the page
    // finds null instead of a dangling pointer.
    QPointer<ProjectsDashboardScreen> self = this;
    layout()->addWidget(ui::buildTopNavigationBar(
        this, texts(),
        [self] {
            if (self)
                self->goHome();
        },
        texts().tr(QStringLiteral("projectDashboard"))));
    m_body = new LoadingBody(this);
    m_body->setObjectName(QStringLiteral("dashboardBody"));
    // The body is new, so the loading state has to be handed to it again from m_state.
    m_body->showLoading(m_state.loading);
    layout()->addWidget(m_body);
    buildContent();
}

// Replaces everything below the top bar. The tool row is completed here, while the figures and the
// list are only empty holders that updateList fills. This split keeps the search field alive while
// the list changes: if updateList rebuilt it too, each typed letter would cost the field its focus
// and cursor.
void ProjectsDashboardScreen::buildContent()
{
    if (!m_body)
        return;
    // Set before any widget is made, because the margins, the search width, the tiles per row and
    // the table rows all read it.
    m_wide = wideFor(width());
    const Translations& t = texts();
    QPointer<ProjectsDashboardScreen> self = this;

    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With this bar off, content wider than the viewport would be cut with no way to scroll to it,
    // so the wide table depends on the width that dashboardIsWide demands.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("dashboardContent"));
    inner->setProperty("wide", m_wide);
    auto* column = new QVBoxLayout(inner);
    // The wide margins leave the one-line table whole from a 900 px body,
    // with a scroll bar beside it.
    column->setContentsMargins(m_wide ? QMargins(20, 24, 20, 32) : QMargins(12, 16, 12, 24));
    column->setSpacing(16);

    // Tool row.
    auto* tools = new QWidget(inner);
    auto* toolFlow = new FlowLayout(tools, 8);
    // In line with the cards, which stand 8 px in.
    toolFlow->setContentsMargins(8, 0, 8, 0);
    m_search = new QLineEdit(tools);
    m_search->setObjectName(QStringLiteral("dashboardSearch"));
    m_search->setPlaceholderText(t.tr(QStringLiteral("searchProjects")));
    m_search->addAction(ui::materialIcon(projecticon::search, ui::secondaryTextColor(), 20), QLineEdit::LeadingPosition);
    // Restored from the state before textChanged is connected, so refilling a new field does not
    // count as typing.
    m_search->setText(m_state.searchText);
    // In the wide layout minimum and maximum are both 420, which fixes the width; in the narrow
    // one the field can range from 240 to 420.
    m_search->setMinimumWidth(m_wide ? 420 : 240);
    m_search->setMaximumWidth(420);
    connect(m_search, &QLineEdit::textChanged, this, guardedSlot([self](const QString& s) {
                if (self)
                    self->setSearchText(s);
            }));
    toolFlow->addWidget(m_search);
    auto* open = new QPushButton(ui::materialIcon(projecticon::folderOpen, ui::accentColor(), 18),
                                 t.tr(QStringLiteral("openProjectFile")), tools);
    open->setObjectName(QStringLiteral("openProjectFileButton"));
    ui::setKind(open, ui::kind::outlined);
    connect(open, &QPushButton::clicked, this, guardedSlot([self](bool) {
                if (self)
                    self->start(self->openProjectFileAndRefresh());
            }));
    toolFlow->addWidget(open);
    auto* create = new QPushButton(ui::materialIcon(ui::icon::add, Qt::white, 18), t.tr(QStringLiteral("newProject")),
                                   tools);
    create->setObjectName(QStringLiteral("newProjectButton"));
    ui::setKind(create, ui::kind::filled);
    connect(create, &QPushButton::clicked, this, guardedSlot([self](bool) {
                if (self)
                    self->start(self->createProjectAndRefresh());
            }));
    toolFlow->addWidget(create);
    column->addWidget(tools);

    // Left empty here; updateList puts the key figures and the chips into its layout.
    m_figures = new QWidget(inner);
    m_figures->setObjectName(QStringLiteral("dashboardFigures"));
    auto* figures = new QVBoxLayout(m_figures);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(16);
    column->addWidget(m_figures);

    auto* list = new QWidget(inner);
    list->setObjectName(QStringLiteral("dashboardList"));
    // The member is the layout, not the widget around it; updateList gets that widget back through
    // parentWidget().
    m_listHost = new QVBoxLayout(list);
    m_listHost->setContentsMargins(0, 0, 0, 0);
    m_listHost->setSpacing(0);
    column->addWidget(list);
    // Takes up the spare height, so a short list stays at the top instead of being spread over the
    // page.
    column->addStretch(1);

    // The scroll area owns inner from here on, which was created without a parent. Qt wants the
    // layout of inner to be in place before this call.
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which switches this property on for the widget it receives; set
    // earlier, it would be undone and the content would paint its own background.
    inner->setAutoFillBackground(false);
    m_body->setContent(scroll);
    updateList();
}

// The figures are taken from all entries, so they stay the same whatever chip or search is active.
// Each tile's key serves twice, as its object name and as the translation key of its label.
QWidget* ProjectsDashboardScreen::buildKpiGrid(QWidget* parent)
{
    const Translations& t = texts();
    const QList<DashboardEntry>& all = m_state.entries;
    const QList<std::pair<const char*, QString>> tiles{
        {"kpiInProgress", QString::number(countWithStatus(all, ConfigStatus::pending))},
        {"kpiValueInProgress", inProgressValueText(all, fallbackCurrency())},
        {"kpiCompleted", QString::number(countWithStatus(all, ConfigStatus::completed))},
        {"kpiArchived", QString::number(countWithStatus(all, ConfigStatus::archived))},
    };
    auto* grid = new QWidget(parent);
    grid->setObjectName(QStringLiteral("kpiGrid"));
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(0);
    // The index is turned into a cell by division and remainder: with 2 per row, tile 3 lands in
    // row 1, column 1; with 4 per row, in row 0, column 3.
    const int perRow = m_wide ? 4 : 2;
    for (int i = 0; i < tiles.size(); ++i) {
        auto* tile = new QFrame(grid);
        tile->setObjectName(QString::fromLatin1(tiles[i].first));
        ui::setKind(tile, ui::kind::card);
        auto* c = new QVBoxLayout(tile);
        c->setContentsMargins(16, 14, 16, 14);
        c->setSpacing(6);
        auto* label = new QLabel(t.tr(QString::fromLatin1(tiles[i].first)), tile);
        label->setObjectName(QStringLiteral("kpiLabel"));
        ui::setKind(label, ui::kind::secondary);
        label->setWordWrap(true);
        auto* value = new QLabel(tiles[i].second, tile);
        value->setObjectName(QStringLiteral("kpiValue"));
        ui::setKind(value, ui::kind::title);
        value->setWordWrap(true);
        c->addWidget(label);
        c->addWidget(value);
        // When a neighbour in the same grid row is taller because its text wraps, this keeps the
        // label and value at the top of the tile.
        c->addStretch(1);
        cells->addWidget(tile, i / perRow, i % perRow);
    }
    // Equal stretch lets the tiles share the width evenly instead of by the length of their texts.
    for (int col = 0; col < perRow; ++col)
        cells->setColumnStretch(col, 1);
    return grid;
}

// The counts cover all entries and ignore the search, so a chip can show 3 while the list below
// finds no match.
QWidget* ProjectsDashboardScreen::buildChips(QWidget* parent)
{
    const Translations& t = texts();
    const QList<DashboardEntry>& all = m_state.entries;
    struct Chip {
        const char* label;
        // Must be one of the texts filterByStatus compares with, or "all"; another spelling would
        // show every project. It also ends the button's object name.
        const char* filter;
        int count;
    };
    const QList<Chip> chips{
        {"inProgress", "pending", countWithStatus(all, ConfigStatus::pending)},
        {"allProjects", "all", int(all.size())},
        {"kpiCompleted", "completed", countWithStatus(all, ConfigStatus::completed)},
        {"kpiArchived", "archived", countWithStatus(all, ConfigStatus::archived)},
    };
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("statusChips"));
    auto* flow = new FlowLayout(row, 8);
    flow->setContentsMargins(8, 0, 8, 0);
    QPointer<ProjectsDashboardScreen> self = this;
    for (const Chip& chip : chips) {
        const QString filter = QString::fromLatin1(chip.filter);
        // With a filter text that no chip carries, the list shows all entries but no chip is
        // marked, not even "all".
        const bool selected = m_state.statusFilter == filter;
        auto* b = new QPushButton(
            t.tr(QString::fromLatin1(chip.label)) + QStringLiteral(" \u00B7 ") + QString::number(chip.count), row);
        b->setObjectName(QStringLiteral("chip_") + filter);
        ui::setKind(b, ui::kind::chip);
        ui::setStyleFlag(b, "selected", selected);
        if (selected) {
            QFont f = b->font();
            f.setWeight(QFont::DemiBold);
            b->setFont(f);
        }
        // Puts the choice into words for screen readers, which the colour and weight of the chip
        // do not reach.
        b->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        b->setCursor(Qt::PointingHandCursor);
        // The handler keeps its own copy of filter, since the loop variable is gone by the time of
        // a click.
        connect(b, &QPushButton::clicked, this, guardedSlot([self, filter](bool) {
                    if (self)
                        self->setStatusFilter(filter);
                }));
        flow->addWidget(b);
    }
    return row;
}

// Used when the status filter alone leaves nothing; the search plays no part. The values set first
// are those for "pending", and the branches change only what differs. A new project is offered for
// "pending" and "all", but not for "completed" or "archived".
QWidget* ProjectsDashboardScreen::buildEmptyState(QWidget* parent)
{
    const Translations& t = texts();
    const QString& filter = m_state.statusFilter;
    char16_t icon = projecticon::checkCircle;
    QString text = t.tr(QStringLiteral("noProjectsInProgress"));
    bool offerNew = true;
    if (filter == QLatin1String("completed")) {
        text = t.tr(QStringLiteral("noProjectsCompleted"));
        offerNew = false;
    } else if (filter == QLatin1String("archived")) {
        icon = projecticon::archive;
        text = t.tr(QStringLiteral("noProjectsArchived"));
        offerNew = false;
    } else if (filter != QLatin1String("pending")) {
        // "all" and unknown filters end here, as they do in filterByStatus, so the text speaks of
        // projects in general.
        icon = projecticon::folderOpen;
        text = t.tr(QStringLiteral("noProjects"));
    }
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("dashboardEmpty"));
    ui::setKind(card, ui::kind::card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(12);
    QWidget* block =
        emptyStateBlock(icon, text, offerNew ? t.tr(QStringLiteral("noProjectsHint")) : QString(), card);
    // The card already has margins of its own; without this the two would add up.
    block->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(block);
    if (offerNew) {
        auto* create = new QPushButton(ui::materialIcon(ui::icon::add, Qt::white, 18),
                                       t.tr(QStringLiteral("newProject")), card);
        create->setObjectName(QStringLiteral("emptyNewProjectButton"));
        ui::setKind(create, ui::kind::filled);
        QPointer<ProjectsDashboardScreen> self = this;
        connect(create, &QPushButton::clicked, this, guardedSlot([self](bool) {
                    if (self)
                        self->start(self->createProjectAndRefresh());
                }));
        column->addWidget(create, 0, Qt::AlignHCenter);
    }
    return card;
}

// Redraws the figures, the chips and the list from m_state, and leaves the search field alone. The
// list part ends in one of three ways: the empty state, a line saying nothing matches, or the
// table.
void ProjectsDashboardScreen::updateList()
{
    // Both pointers are null until buildContent has run, and again once their widgets are
    // destroyed, which a delayed call from setStatusFilter may meet.
    if (!m_figures || !m_listHost)
        return;
    clearLayout(m_figures->layout());
    m_figures->layout()->addWidget(buildKpiGrid(m_figures));
    m_figures->layout()->addWidget(buildChips(m_figures));

    clearLayout(m_listHost);
    QWidget* host = m_listHost->parentWidget();
    const Translations& t = texts();
    // Tested without the search, and before it. With no completed project the "completed" chip
    // shows the empty state even if a search is typed; with three that all fail the search, the
    // line below appears instead.
    if (filterByStatus(m_state.entries, m_state.statusFilter).isEmpty()) {
        m_listHost->addWidget(buildEmptyState(host));
        return;
    }
    const QList<DashboardEntry> shown = visibleEntries(m_state);
    if (shown.isEmpty()) {
        auto* none = new QLabel(t.tr(QStringLiteral("noMatchingProject")), host);
        none->setObjectName(QStringLiteral("dashboardNoMatch"));
        ui::setKind(none, ui::kind::secondary);
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 32, 0, 32);
        m_listHost->addWidget(none);
        return;
    }
    auto* card = new QFrame(host);
    card->setObjectName(QStringLiteral("projectTable"));
    ui::setKind(card, ui::kind::card);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    // One total column for the header and every row, wide enough for the
    // largest total of the projects.
    const int totalWidth = dashboardTotalColumnWidth(m_state.entries, font());
    if (m_wide) {
        using namespace dashboardcolumn;
        auto* header = new QWidget(card);
        header->setObjectName(QStringLiteral("projectTableHeader"));
        auto* h = new QHBoxLayout(header);
        // Margins, zero spacing, column order and widths repeat the wide layout of
        // ProjectTableRow. A change on one side needs the same on the other, or the titles drift
        // off their columns.
        h->setContentsMargins(16, 10, 16, 10);
        h->setSpacing(0);
        auto title = [&](const char* key, int width, Qt::Alignment align) {
            auto* label = new QLabel(t.tr(QString::fromLatin1(key)).toUpper(), header);
            ui::setKind(label, ui::kind::caption);
            label->setAlignment(align | Qt::AlignVCenter);
            if (width > 0)
                label->setFixedWidth(width);
            // A fixed column gets no stretch; a width of 0 would make the title share the free
            // space.
            h->addWidget(label, width > 0 ? 0 : 1);
        };
        // The free column's title gives way to the row's own minimum, cut with
        // an ellipsis, so the header never widens the table.
        auto* clientTitle =
            new ElidedText(t.tr(QStringLiteral("colClientProject")).toUpper(), ui::secondaryTextColor(), 1, header);
        // This title is not a caption label like the others, so its font is set by hand.
        QFont captionFont = clientTitle->font();
        captionFont.setPixelSize(11);
        captionFont.setWeight(QFont::Bold);
        clientTitle->setFont(captionFont);
        h->addWidget(clientTitle, 1, Qt::AlignVCenter);
        title("rows", dashboardcolumn::rows, Qt::AlignRight);
        title("total", totalWidth, Qt::AlignRight);
        // Keeps the right-aligned totals apart from the left-aligned status next to them.
        h->addSpacing(dashboardcolumn::gap);
        title("colStatus", dashboardcolumn::status, Qt::AlignLeft);
        title("colModified", dashboardcolumn::modified, Qt::AlignLeft);
        title("colActions", dashboardcolumn::actions, Qt::AlignRight);
        rows->addWidget(header);
        auto* rule = new QFrame(card);
        rule->setObjectName(QStringLiteral("projectTableRule"));
        ui::setKind(rule, ui::kind::divider);
        rows->addWidget(rule);
    }
    // Read once for all rows, so their date texts refer to the same moment even if midnight passes
    // during the loop.
    const QDateTime now = m_container.get<Clock>().now();
    QPointer<ProjectsDashboardScreen> self = this;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // A copy, because the actions below outlive shown, and a later load may replace
        // m_state.entries. Each action therefore works on the draft as it was when the row was
        // built.
        const ConfigDraft d = shown.at(i).draft;
        // Stays false if the check does not complete; the row uses it to add a lock icon beside
        // the title.
        bool locked = false;
        guarded([&] { locked = isLoginRequiredFor(m_container, d); });
        ProjectTableRow::Actions a;
        a.open = [self, d] {
            if (self)
                self->start(self->openProjectAndRefresh(d));
        };
        a.send = [self, d] {
            if (self)
                self->start(self->sendProject(d));
        };
        a.duplicate = [self, d] {
            if (self)
                self->start(self->duplicateProjectAndRefresh(d));
        };
        // One action for both directions: the status of the copied draft decides, and the row
        // labels its button by the same status.
        a.archive = [self, d] {
            if (!self)
                return;
            if (d.status == ConfigStatus::archived)
                self->start(self->unarchiveProjectAndRefresh(d));
            else
                self->start(self->archiveProjectAndRefresh(d));
        };
        a.remove = [self, d] {
            if (self)
                self->start(self->deleteProjectAndRefresh(d));
        };
        // The last row is told so because it draws no dividing line. The row keeps copies of the
        // entry and the actions, not references into this loop.
        rows->addWidget(
            new ProjectTableRow(shown.at(i), m_wide, i == shown.size() - 1, locked, t, now, a, totalWidth, card));
    }
    m_listHost->addWidget(card);
}

// The state changes at once but the widgets follow one turn later, so a receiver of stateChanged
// already reads the new filter while the old chips and list are still on screen. Clicking the
// selected chip does nothing.
void ProjectsDashboardScreen::setStatusFilter(const QString& filter)
{
    if (filter == m_state.statusFilter)
        return;
    m_state.statusFilter = filter;
    // At the next turn: the chip that asked is still running.
    QTimer::singleShot(0, this, guardedSlot([this] { updateList(); }));
    Q_EMIT stateChanged();
}

void ProjectsDashboardScreen::setSearchText(const QString& text)
{
    if (text == m_state.searchText)
        return;
    // Stored before the field is touched. When the call comes from code, setText below emits
    // textChanged and enters this method again; the inner call finds the text already stored and
    // returns, so the list is built once.
    m_state.searchText = text;
    if (m_search && m_search->text() != text)
        m_search->setText(text);
    // Can run directly, unlike the update after a chip click, because the search field that may
    // have called is not among the widgets replaced.
    updateList();
    Q_EMIT stateChanged();
}

} // namespace qd
