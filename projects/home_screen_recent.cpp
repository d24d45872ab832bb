// The home screen's recent list: its title and search, then the projects
// as a table on a wide page or as cards on a narrow one.

#include "projects/home_screen.h"

#include "core/ui/style.h"
#include "core/app_container.h"
#include "core/auth/auth_notifier.h"
#include "core/clock.h"
#include "core/guard.h"
#include "core/screens/auth_widgets.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/save_error.h"
#include "projects/home_screen_parts.h"
#include "projects/list_page_kit.h"
#include "projects/project_actions.h"
#include "projects/project_dialogs.h"
#include "projects/project_icons.h"
#include "projects/project_opening.h"
#include "projects/project_pages.h"
#include "store/drafts/config_draft_service.h"
#include "store/interfaces/project_documents.h"
#include "store/project/project_config_notifier.h"
#include "store/project/user_scope.h"
#include "store/records/project_config.h"
#include "store/recycle_bin/recycle_bin_repository.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qd {

// Rebuilds the whole recent area from m_state: heading, search field, list body and the link to
// all projects. Does nothing until m_recent exists. updateRecentBody alone refills the rows, so a
// change to the heading row, such as the first project arriving and needing a search field, takes
// a full build.
void HomeScreen::buildRecentProjects()
{
    if (!m_recent)
        return;
    const Translations& t = texts();
    const bool table = recentTable();
    // Kept for updateRecentBody, so the rows use the same layout as the heading row built here,
    // even when they are refilled later.
    m_table = table;
    // Focus and cursor are read before the layout is cleared, because the old field does not
    // outlive the clear. Without them a rebuild in the middle of typing would throw the user out
    // of the search.
    const bool searchHadFocus = m_search && m_search->hasFocus();
    const int cursor = m_search ? m_search->cursorPosition() : 0;
    clearLayout(m_recent->layout());

    auto* scroll = new QScrollArea(m_recent);
    scroll->setObjectName(QStringLiteral("recentScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* innerRow = new QHBoxLayout(inner);
    innerRow->setContentsMargins(0, 0, 0, 0);
    auto* columnWidget = new QWidget(inner);
    columnWidget->setObjectName(QStringLiteral("recentColumn"));
    columnWidget->setProperty("table", table);
    columnWidget->setMaximumWidth(1000);
    // At most 1000 px wide, at the left; the rest of the width stays empty.
    innerRow->addWidget(columnWidget, 1);
    // With a stretch factor of 0 this spacer gets only what the column cannot take: in a 1400 px
    // viewport the column stops at 1000 and the spacer fills 400, while below 1000 the column has
    // it all.
    innerRow->addStretch(0);
    // The scroll area takes ownership of inner here and expects its layout to be installed
    // already, which is why innerRow comes first.
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    m_recent->layout()->addWidget(scroll);

    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(table ? QMargins(40, 36, 40, 32) : QMargins(16, 20, 16, 20));
    column->setSpacing(16);

    auto* heading = new QLabel(t.tr(QStringLiteral("recentProjects")), columnWidget);
    heading->setObjectName(QStringLiteral("recentHeading"));
    heading->setProperty("kind", QStringLiteral("title"));
    QFont hf = heading->font();
    hf.setPixelSize(20);
    hf.setWeight(QFont::DemiBold);
    heading->setFont(hf);

    m_search = nullptr;
    // Decided by the full list, not by the matches, so the field stays in place when a search
    // finds nothing and the text can still be corrected.
    if (!m_state.recentEntries.isEmpty()) {
        m_search = new QLineEdit(columnWidget);
        m_search->setObjectName(QStringLiteral("recentSearch"));
        m_search->setPlaceholderText(t.tr(QStringLiteral("searchProjects")));
        m_search->addAction(ui::materialIcon(projecticon::search, ui::secondaryTextColor(), 20),
                            QLineEdit::LeadingPosition);
        // The text is restored before textChanged is connected, so a rebuild does not count as
        // typing and call setSearchText. The cursor follows the text because setText moves it to
        // the end.
        m_search->setText(m_state.searchText);
        m_search->setCursorPosition(cursor);
        connect(m_search, &QLineEdit::textChanged, this, guardedSlot([this](const QString& s) { setSearchText(s); }));
        if (table)
            m_search->setFixedWidth(320);
    }
    if (table) {
        auto* row = new QHBoxLayout;
        row->addWidget(heading, 1);
        if (m_search)
            row->addWidget(m_search, 0, Qt::AlignVCenter);
        column->addLayout(row);
    } else {
        column->addWidget(heading);
        if (m_search)
            column->addWidget(m_search);
    }

    auto* body = new QWidget(columnWidget);
    body->setObjectName(QStringLiteral("recentBody"));
    // The list has a layout of its own so that updateRecentBody can swap the rows while the search
    // field beside it keeps its text, cursor and focus.
    m_recentBody = new QVBoxLayout(body);
    m_recentBody->setContentsMargins(0, 0, 0, 0);
    m_recentBody->setSpacing(0);
    column->addWidget(body);

    auto* seeAll = new QPushButton(ui::materialIcon(projecticon::dashboard, QColor::fromRgba(ui::kPrimaryBlue), 18),
                                   t.tr(QStringLiteral("seeAllProjects")), columnWidget);
    seeAll->setObjectName(QStringLiteral("seeAllProjects"));
    seeAll->setProperty("kind", QStringLiteral("text"));
    seeAll->setCursor(Qt::PointingHandCursor);
    QPointer<HomeScreen> self = this;
    connect(seeAll, &QPushButton::clicked, this, guardedSlot([self](bool) {
                if (self)
                    self->openAllProjects();
            }));
    column->addWidget(seeAll, 0, Qt::AlignLeft);
    column->addStretch(1);

    // Needs m_recentBody and m_table, both set above.
    updateRecentBody();
    if (searchHadFocus && m_search)
        m_search->setFocus();
}

// Chooses between table and cards from the width of m_recent and the widths its columns need, so a
// very long total or a long translated column title can also change the answer. The totals
// measured are those of all recent entries, so typing in the search does not switch the layout.
// m_recent must exist; the caller checks it.
bool HomeScreen::recentTable() const
{
    return recentListUsesTable(m_recent->width(), recentTotalColumnWidth(m_state.recentEntries, font()),
                               recentTitleColumnWidth(texts(), font()));
}

// Refills the list below the search with one of three contents: an invitation to create a project,
// a line saying that nothing matches, or the rows. Only the layout's content is cleared; the
// layout and its widget stay and are used again.
void HomeScreen::updateRecentBody()
{
    if (!m_recentBody)
        return;
    clearLayout(m_recentBody);
    const Translations& t = texts();
    QWidget* body = m_recentBody->parentWidget();
    // The row callbacks are plain functions with no receiver that would disconnect them, so each
    // checks this pointer before it touches the screen.
    QPointer<HomeScreen> self = this;

    // Tested before the search is applied, to tell a user without projects from one whose search
    // has no hits.
    if (m_state.recentEntries.isEmpty()) {
        auto* empty = new QWidget(body);
        empty->setObjectName(QStringLiteral("recentEmpty"));
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(0, 32, 0, 32);
        column->setSpacing(16);
        auto* icon = new QLabel(empty);
        icon->setPixmap(ui::materialIcon(projecticon::folderOpen, ui::mutedTextColor(), 64).pixmap(64, 64));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto* text = new QLabel(t.tr(QStringLiteral("noProjectsYet")), empty);
        text->setObjectName(QStringLiteral("recentEmptyText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        QFont tf = text->font();
        tf.setPixelSize(15);
        text->setFont(tf);
        column->addWidget(text);
        auto* create = new QPushButton(ui::materialIcon(ui::icon::add, Qt::white, 20),
                                       t.tr(QStringLiteral("newProject")), empty);
        create->setObjectName(QStringLiteral("recentNewProject"));
        create->setProperty("kind", QStringLiteral("filled"));
        create->setCursor(Qt::PointingHandCursor);
        connect(create, &QPushButton::clicked, this, guardedSlot([self](bool) {
                    if (self)
                        self->start(self->startNewProject());
                }));
        column->addWidget(create, 0, Qt::AlignHCenter);
        m_recentBody->addWidget(empty);
        return;
    }

    const QList<RecentProjectEntry> shown = shownRecentEntries(m_state);
    if (shown.isEmpty()) {
        auto* none = new QLabel(t.tr(QStringLiteral("noMatchingProject")), body);
        none->setObjectName(QStringLiteral("recentNoMatch"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 32, 0, 32);
        m_recentBody->addWidget(none);
        return;
    }

    const bool table = m_table.value_or(false);
    // One total column for the header and every card, wide enough for the
    // largest total shown.
    const int totalWidth = recentTotalColumnWidth(m_state.recentEntries, font());
    if (table)
        m_recentBody->addWidget(new RecentProjectsTableHeader(t, totalWidth, body));
    auto* card = new QFrame(body);
    card->setObjectName(QStringLiteral("recentCard"));
    ui::setKind(card, ui::kind::card);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    // Read once, so every row is given the same moment.
    const QDateTime now = m_container.get<Clock>().now();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // A copy, since the callbacks below keep it and run long after the local list is gone.
        const ConfigDraft draft = shown.at(i).draft;
        // The value the row gets when the guarded check ends without assigning one.
        bool locked = false;
        guarded([&] { locked = isLoginRequiredFor(m_container, draft); });
        // The last flag counts within the rows shown, not all entries: with three matches it is
        // the one at index 2.
        rows->addWidget(new RecentProjectCard(
            shown.at(i), table, locked, i == shown.size() - 1, t, now,
            [self, draft] {
                if (self)
                    self->start(self->openProject(draft));
            },
            [self, draft](const QString& key) {
                if (self)
                    self->start(self->onProjectMenuAction(key, draft));
            },
            totalWidth, card));
    }
    m_recentBody->addWidget(card);
}

} // namespace qd
