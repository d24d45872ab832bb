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
#include "core/ui/save_error.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "projects/history_screen.h"
#include "projects/home_screen_parts.h"
#include "projects/list_page_kit.h"
#include "projects/project_actions.h"
#include "projects/project_icons.h"
#include "projects/project_opening.h"
#include "projects/project_pages.h"
#include "projects/project_widgets.h"
#include "store/drafts/config_draft_service.h"
#include "store/interfaces/project_documents.h"
#include "store/project/project_config_notifier.h"
#include "store/project/user_scope.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

namespace qd {

namespace {

// A small square tinted with the primary blue, with the initials.
class ProjectAvatar : public QWidget {
public:
    ProjectAvatar(const QString& initials, QWidget* parent) : QWidget(parent), m_initials(initials)
    {
        setObjectName(QStringLiteral("projectAvatar"));
        setFixedSize(36, 36);
    }
    QString initials() const { return m_initials; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = QColor::fromRgba(ui::kPrimaryBlue);
        tint.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        QFont f = font();
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.setPen(ui::accentColor());
        p.drawText(rect(), Qt::AlignCenter, m_initials);
    }

private:
    QString m_initials;
};

QLabel* figureLabel(const QString& text, const char* name, Qt::Alignment align, bool bold, int width, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    ui::setKind(label, ui::kind::body);
    label->setAlignment(align | Qt::AlignVCenter);
    QFont f = label->font();
    f.setPixelSize(14);
    if (bold)
        f.setBold(true);
    label->setFont(f);
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

} // namespace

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
    for (const auto& [currency, sum] : sums)
        if (sum != 0)
            texts << formatMoney(sum, currency);
    if (texts.isEmpty())
        return formatMoney(0, fallback);
    return texts.join(QStringLiteral(" + "));
}

int countWithStatus(const QList<DashboardEntry>& entries, ConfigStatus status)
{
    return int(std::count_if(entries.begin(), entries.end(),
                             [status](const DashboardEntry& e) { return e.draft.status == status; }));
}

bool dashboardIsWide(int width, int totalColumnWidth)
{
    const int extra = std::max(0, totalColumnWidth - dashboardcolumn::total);
    return ui::ResponsiveLayout::bandForWidth(width - extra) == ui::ResponsiveLayout::Band::desktop;
}

namespace {
QFont totalFont(QFont f)
{
    f.setPixelSize(14);
    f.setBold(true);
    return f;
}
} // namespace

int dashboardTotalColumnWidth(const QList<DashboardEntry>& entries, const QFont& base)
{
    const QFontMetrics fm(totalFont(base));
    int width = dashboardcolumn::total;
    for (const DashboardEntry& entry : entries)
        width = std::max(width, fm.horizontalAdvance(formatMoney(entry.total, entry.draft.currency))
                                    + dashboardcolumn::totalLead);
    return width;
}

// --- row

ProjectTableRow::ProjectTableRow(const DashboardEntry& entry, bool wide, bool last, bool locked,
                                 const Translations& t, const QDateTime& now, Actions actions, int totalWidth,
                                 QWidget* parent)
    : QWidget(parent), m_entry(entry), m_wide(wide), m_last(last), m_actions(std::move(actions))
{
    using namespace dashboardcolumn;
    setObjectName(QStringLiteral("projectRow_") + entry.draft.draftId);
    setCursor(Qt::PointingHandCursor);
    const ConfigDraft& d = entry.draft;
    const bool archived = d.status == ConfigStatus::archived;

    // Avatar and title block.
    auto* identity = new QHBoxLayout;
    identity->setSpacing(12);
    identity->addWidget(new ProjectAvatar(projectInitials(d.clientDisplayName()), this), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addStretch(1);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    if (locked) {
        auto* lock = new QLabel(this);
        lock->setObjectName(QStringLiteral("rowLock"));
        lock->setPixmap(ui::materialIcon(projecticon::lock, ui::secondaryTextColor(), 16).pixmap(16, 16));
        titleRow->addWidget(lock, 0, Qt::AlignTop);
    }
    auto* title = new ElidedText(projectTitle(d), ui::primaryTextColor(), 2, this);
    title->setObjectName(QStringLiteral("rowTitle"));
    QFont tf = title->font();
    tf.setPixelSize(14);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    titleRow->addWidget(title, 1);
    titles->addLayout(titleRow);
    const QString place = projectLocationText(d);
    if (!place.isEmpty()) {
        auto* where = new ElidedText(place, ui::secondaryTextColor(), 2, this);
        where->setObjectName(QStringLiteral("rowPlace"));
        QFont pf = where->font();
        pf.setPixelSize(12);
        where->setFont(pf);
        titles->addWidget(where);
    }
    titles->addStretch(1);
    identity->addLayout(titles, 1);

    // The action buttons.
    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("rowActions"));
    auto* flow = new FlowLayout(buttons, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setAlignment(Qt::AlignRight);
    auto add = [&](char16_t glyph, const char* key, const char* name, std::function<void()> run, bool danger) {
        auto* b = new ProjectActionButton(glyph, t.tr(QString::fromLatin1(key)), std::move(run), danger, buttons);
        b->setObjectName(QString::fromLatin1(name));
        flow->addWidget(b);
    };
    add(projecticon::openInNew, "openAction", "openButton", m_actions.open, false);
    if (!archived)
        add(projecticon::send, "sendAction", "sendButton", m_actions.send, false);
    add(projecticon::copy, "duplicate", "duplicateButton", m_actions.duplicate, false);
    if (archived)
        add(projecticon::unarchive, "unarchive", "unarchiveButton", m_actions.archive, false);
    else
        add(projecticon::archive, "archive", "archiveButton", m_actions.archive, false);
    add(ui::icon::deleteIcon, "delete", "deleteButton", m_actions.remove, true);

    auto* chip = new ProjectStatusChip(d, t, this);
    auto* total = figureLabel(formatMoney(entry.total, d.currency), "rowTotal", Qt::AlignRight, true, 0, this);
    const QString date = projectDateText(d, t, now);

    if (wide) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(0);
        row->addLayout(identity, 1);
        row->addWidget(figureLabel(QString::number(entry.rowCount), "rowCount", Qt::AlignRight, false, rows, this));
        total->setFixedWidth(totalWidth);
        row->addWidget(total);
        row->addSpacing(gap);
        auto* chipCell = new QWidget(this);
        chipCell->setFixedWidth(status);
        auto* chipRow = new QHBoxLayout(chipCell);
        chipRow->setContentsMargins(0, 0, 0, 0);
        chipRow->addWidget(chip, 0, Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(chipCell);
        auto* when = new ElidedText(date, ui::secondaryTextColor(), 1, this);
        when->setObjectName(QStringLiteral("rowDate"));
        when->setFixedWidth(modified);
        row->addWidget(when, 0, Qt::AlignVCenter);
        buttons->setFixedWidth(dashboardcolumn::actions);
        row->addWidget(buttons, 0, Qt::AlignVCenter);
    } else {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(8);
        auto* top = new QHBoxLayout;
        top->setSpacing(12);
        top->addLayout(identity, 1);
        auto* figures = new QVBoxLayout;
        figures->setSpacing(4);
        figures->addWidget(total, 0, Qt::AlignRight);
        figures->addWidget(chip, 0, Qt::AlignRight);
        top->addLayout(figures);
        column->addLayout(top);
        auto* bottom = new QHBoxLayout;
        auto* facts = new ElidedText(QString::number(entry.rowCount) + QLatin1Char(' ') + t.tr(QStringLiteral("rows")) +
                                         QStringLiteral(" \u00B7 ") + date,
                                     ui::secondaryTextColor(), 1, this);
        facts->setObjectName(QStringLiteral("rowFacts"));
        bottom->addWidget(facts, 1, Qt::AlignVCenter);
        bottom->addWidget(buttons, 2, Qt::AlignVCenter);
        column->addLayout(bottom);
    }
    setAccessibleName(projectAccessibleName(entry, t));
}

void ProjectTableRow::paintEvent(QPaintEvent*)
{
    if (m_last)
        return;
    QPainter p(this);
    p.fillRect(QRect(16, height() - 1, width() - 32, 1), ui::borderColor());
}

void ProjectTableRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_actions.open)
        guarded(m_actions.open);
}

// --- screen

ProjectsDashboardScreen::ProjectsDashboardScreen(AppContainer& container, QWidget* parent)
    : ListPage(container, parent)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    rebuildOnLanguageChange([this] { rebuild(); });
    reloadOnUserChange(container, this, [this] { start(load()); });
    rebuild();
    QTimer::singleShot(0, this, guardedSlot([this] { start(load()); }));
}

void ProjectsDashboardScreen::keyPressEvent(QKeyEvent* event)
{
    // The desktop's pull-to-refresh.
    if (event->key() == Qt::Key_F5) {
        start(load());
        return;
    }
    ListPage::keyPressEvent(event);
}

void ProjectsDashboardScreen::resizeEvent(QResizeEvent* event)
{
    ListPage::resizeEvent(event);
    if (wideFor(width()) != m_wide)
        guarded([this] { buildContent(); });
}

bool ProjectsDashboardScreen::wideFor(int width) const
{
    return dashboardIsWide(width, dashboardTotalColumnWidth(m_state.entries, font()));
}

CurrencyType ProjectsDashboardScreen::fallbackCurrency() const
{
    CurrencyType currency = CurrencyType::eur;
    guarded([&] { currency = m_container.get<ProjectConfigNotifier>().state().config.currency; });
    return currency;
}

void ProjectsDashboardScreen::rebuild()
{
    clearLayout(layout());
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
    m_body->showLoading(m_state.loading);
    layout()->addWidget(m_body);
    buildContent();
}

void ProjectsDashboardScreen::buildContent()
{
    if (!m_body)
        return;
    m_wide = wideFor(width());
    const Translations& t = texts();
    QPointer<ProjectsDashboardScreen> self = this;

    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("dashboardContent"));
    inner->setProperty("wide", m_wide);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(m_wide ? QMargins(32, 24, 32, 32) : QMargins(12, 16, 12, 24));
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
    m_search->setText(m_state.searchText);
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

    m_figures = new QWidget(inner);
    m_figures->setObjectName(QStringLiteral("dashboardFigures"));
    auto* figures = new QVBoxLayout(m_figures);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(16);
    column->addWidget(m_figures);

    auto* list = new QWidget(inner);
    list->setObjectName(QStringLiteral("dashboardList"));
    m_listHost = new QVBoxLayout(list);
    m_listHost->setContentsMargins(0, 0, 0, 0);
    m_listHost->setSpacing(0);
    column->addWidget(list);
    column->addStretch(1);

    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    m_body->setContent(scroll);
    updateList();
}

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
        c->addStretch(1);
        cells->addWidget(tile, i / perRow, i % perRow);
    }
    for (int col = 0; col < perRow; ++col)
        cells->setColumnStretch(col, 1);
    return grid;
}

QWidget* ProjectsDashboardScreen::buildChips(QWidget* parent)
{
    const Translations& t = texts();
    const QList<DashboardEntry>& all = m_state.entries;
    struct Chip {
        const char* label;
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
        b->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, guardedSlot([self, filter](bool) {
                    if (self)
                        self->setStatusFilter(filter);
                }));
        flow->addWidget(b);
    }
    return row;
}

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

void ProjectsDashboardScreen::updateList()
{
    if (!m_figures || !m_listHost)
        return;
    clearLayout(m_figures->layout());
    m_figures->layout()->addWidget(buildKpiGrid(m_figures));
    m_figures->layout()->addWidget(buildChips(m_figures));

    clearLayout(m_listHost);
    QWidget* host = m_listHost->parentWidget();
    const Translations& t = texts();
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
        h->setContentsMargins(16, 10, 16, 10);
        h->setSpacing(0);
        auto title = [&](const char* key, int width, Qt::Alignment align) {
            auto* label = new QLabel(t.tr(QString::fromLatin1(key)).toUpper(), header);
            ui::setKind(label, ui::kind::caption);
            label->setAlignment(align | Qt::AlignVCenter);
            if (width > 0)
                label->setFixedWidth(width);
            h->addWidget(label, width > 0 ? 0 : 1);
        };
        title("colClientProject", 0, Qt::AlignLeft);
        title("rows", dashboardcolumn::rows, Qt::AlignRight);
        title("total", totalWidth, Qt::AlignRight);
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
    const QDateTime now = m_container.get<Clock>().now();
    QPointer<ProjectsDashboardScreen> self = this;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const ConfigDraft d = shown.at(i).draft;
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
        rows->addWidget(
            new ProjectTableRow(shown.at(i), m_wide, i == shown.size() - 1, locked, t, now, a, totalWidth, card));
    }
    m_listHost->addWidget(card);
}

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
    m_state.searchText = text;
    if (m_search && m_search->text() != text)
        m_search->setText(text);
    updateList();
    Q_EMIT stateChanged();
}

// --- load and actions

QCoro::Task<> ProjectsDashboardScreen::load()
{
    QPointer<ProjectsDashboardScreen> self = this;
    const quint64 generation = ++m_generation;
    m_state.loading = true;
    if (m_body)
        m_body->showLoading(true);
    QList<DashboardEntry> entries;
    try {
        const std::shared_ptr<ConfigDraftService> service = userScoped<ConfigDraftService>(m_container);
        entries = loadProjectEntries(service->draftsRepository(), service->loadAllDrafts(), FigureFailure::zeroBoth);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Dashboard load error: ") + QString::fromUtf8(e.what());
        entries.clear();
    }
    // Let the spinner show before the list comes back.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self || generation != m_generation)
        co_return;
    m_state.entries = entries;
    m_state.loading = false;
    m_body->showLoading(false);
    // A much larger total may leave no room for the one-line table.
    if (wideFor(width()) != m_wide)
        buildContent();
    else
        updateList();
    Q_EMIT stateChanged();
}

QCoro::Task<> ProjectsDashboardScreen::openProjectAndRefresh(ConfigDraft draft)
{
    QPointer<ProjectsDashboardScreen> self = this;
    co_await openProjectInSavedStep(this, m_container, std::move(draft));
    if (self)
        co_await self->load();
}

QCoro::Task<> ProjectsDashboardScreen::sendProject(ConfigDraft draft)
{
    QPointer<ProjectsDashboardScreen> self = this;
    if (!m_container.canProvide<ProjectDocuments>()) {
        const QString failure = QString::fromLatin1("Project documents are not available in this build");
        ui::reportSaveError(self.data(), texts(), failure);
        co_return;
    }
    co_await m_container.get<ProjectDocuments>().sendProjectByEmail(this, m_container, std::move(draft));
}

QCoro::Task<> ProjectsDashboardScreen::duplicateProjectAndRefresh(ConfigDraft draft)
{
    QPointer<ProjectsDashboardScreen> self = this;
    const bool changed = co_await duplicateProject(this, m_container, std::move(draft));
    if (changed && self)
        co_await self->load();
}

QCoro::Task<> ProjectsDashboardScreen::archiveProjectAndRefresh(ConfigDraft draft)
{
    QPointer<ProjectsDashboardScreen> self = this;
    auto reloadAfterUndo = [self] {
        if (self)
            self->start(self->load());
    };
    const bool changed = co_await archiveProjectWithUndo(this, m_container, std::move(draft), reloadAfterUndo);
    if (changed && self)
        co_await self->load();
}

QCoro::Task<> ProjectsDashboardScreen::unarchiveProjectAndRefresh(ConfigDraft draft)
{
    QPointer<ProjectsDashboardScreen> self = this;
    const bool changed = co_await unarchiveProject(this, m_container, std::move(draft));
    if (changed && self)
        co_await self->load();
}

QCoro::Task<> ProjectsDashboardScreen::deleteProjectAndRefresh(ConfigDraft draft)
{
    QPointer<ProjectsDashboardScreen> self = this;
    auto reloadAfterUndo = [self] {
        if (self)
            self->start(self->load());
    };
    const bool changed = co_await confirmDeleteProject(this, m_container, std::move(draft), reloadAfterUndo);
    if (changed && self)
        co_await self->load();
}

QCoro::Task<> ProjectsDashboardScreen::createProjectAndRefresh()
{
    QPointer<ProjectsDashboardScreen> self = this;
    AppContainer* c = &m_container;
    ConfigDraft draft;
    try {
        draft = userScoped<ConfigDraftService>(*c)->createEmptyProject();
    } catch (...) {
        ui::reportSaveError(self.data(), texts(), std::current_exception());
        co_return;
    }
    ui::Navigator* nav = self ? ui::Navigator::of(self) : nullptr;
    if (!nav)
        co_return;
    // Built before the co_await: GCC 12 destroys a capturing lambda
    // temporary of an awaited expression twice, and the draft's texts with it.
    auto route = ui::fadeSlideRoute([builder = c->get<ProjectPages>().dataForm, draft] { return builder(draft); });
    auto page = nav->push(std::move(route));
    co_await ui::waitForPage(page);
    if (self)
        co_await self->load();
}

QCoro::Task<> ProjectsDashboardScreen::openProjectFileAndRefresh()
{
    QPointer<ProjectsDashboardScreen> self = this;
    AppContainer* c = &m_container;
    if (!c->canProvide<ProjectDocuments>()) {
        const QString failure = QString::fromLatin1("Project files cannot be opened: no project-file service");
        ui::reportSaveError(self.data(), texts(), failure);
        co_return;
    }
    const bool imported = co_await c->get<ProjectDocuments>().openProjectFile(this, *c, std::nullopt);
    if (imported && self)
        co_await self->load();
}

void ProjectsDashboardScreen::goHome() { goHomeFrom(this, m_container); }

} // namespace qd
