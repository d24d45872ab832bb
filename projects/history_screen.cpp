/*
 * Builds the page of finished projects from m_state and runs the actions offered on its cards.
 * reload() fills m_state from the draft service and showEntries() turns it into cards, so a
 * language change redraws the page without another read of the store. A card button starts an
 * action coroutine, which changes the store, in some cases after a question, and then reloads; a
 * successful reopening instead replaces the page with the workspace or the form. The page can be
 * destroyed while an action waits, so the actions hold a QPointer to it and test that before they
 * touch a member again.
 */
#include "projects/history_screen.h"

#include "core/app_container.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/page_route.h"
#include "core/ui/save_error.h"
#include "core/ui/snack.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "projects/home_screen_parts.h"
#include "projects/list_page_kit.h"
#include "projects/project_actions.h"
#include "projects/project_entries.h"
#include "projects/project_icons.h"
#include "projects/project_pages.h"
#include "projects/project_widgets.h"
#include "store/drafts/config_draft_service.h"
#include "store/project/project_config_notifier.h"
#include "store/project/user_scope.h"
#include "store/records/project_config.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qd {

namespace {
constexpr int kColumnMaxWidth = 1000;

// The colour passed to the icon is fixed when the button is made, so a button has to be built
// again to take on other theme colours.
QPushButton* textAction(char16_t glyph, const QString& label, const char* name, bool blue, QWidget* parent)
{
    const QColor color = blue ? QColor::fromRgba(ui::kPrimaryBlue) : ui::secondaryTextColor();
    auto* b = new QPushButton(ui::materialIcon(glyph, color, 18), label, parent);
    b->setObjectName(QString::fromLatin1(name));
    ui::setKind(b, ui::kind::text);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
} // namespace

QString historySubtitle(const ConfigDraft& entry, const Translations& t)
{
    QStringList parts;
    // Every status but archived reads as completed here, so the caller has to pass finished
    // projects only.
    parts << t.tr(entry.status == ConfigStatus::archived ? QStringLiteral("archived") : QStringLiteral("completed"));
    const QString place = projectLocationText(entry);
    // An empty place is left out of the list rather than added as an empty part; the join then
    // puts one separator between status and time instead of two in a row.
    if (!place.isEmpty())
        parts << place;
    const QDateTime when = entry.completedAt.value_or(entry.updatedAt);
    parts << when.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    return parts.join(QStringLiteral("  \u00B7  "));
}

QCoro::Task<bool> unarchiveProject(QWidget* screen, AppContainer& container, ConfigDraft entry)
{
    QPointer<QWidget> self = screen;
    const Translations t = container.get<TranslationsProvider>().state();
    // The status from before the archiving is not looked up but inferred: a completion time means
    // the project had been completed, without one it goes back to pending.
    const ConfigStatus next = entry.completedAt ? ConfigStatus::completed : ConfigStatus::pending;
    bool changed = false;
    try {
        changed = userScoped<ConfigDraftService>(container)->setDraftStatus(entry.draftId, next);
    } catch (...) {
        ui::reportSaveError(self, t, std::current_exception());
        // False keeps the caller from reloading, since a failed write gives the list nothing new
        // to show.
        co_return false;
    }
    // A project that is no longer stored was not unarchived: no success
    // message, but the list is stale and reloads.
    if (changed && self)
        ui::showSnackMessage(self, t.tr(QStringLiteral("projectUnarchived")));
    co_return true;
}

// The layout has to be installed before rebuild(), which clears and refills it. The first reload
// waits for the event loop, so the creator of the page can connect to stateChanged before it is
// emitted, and the timer does nothing if the page is destroyed first.
ProjectHistoryScreen::ProjectHistoryScreen(AppContainer& container, QWidget* parent)
    : ListPage(container, parent)
{
    setObjectName(QStringLiteral("historyScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    rebuildOnLanguageChange([this] { rebuild(); });
    reloadOnUserChange(container, this, [this] { start(reload()); });
    rebuild();
    QTimer::singleShot(0, this, guardedSlot([this] { start(reload()); }));
}

// Replaces the bar and the body with new ones in the current language and fills them from the
// m_state already held. m_body must point to the new body before showEntries() runs.
void ProjectHistoryScreen::rebuild()
{
    clearLayout(layout());
    QPointer<ProjectHistoryScreen> self = this;
    layout()->addWidget(ui::buildTopNavigationBar(
        this, texts(),
        [self] {
            if (self)
                goHomeFrom(self, self->m_container);
        },
        texts().tr(QStringLiteral("history")), {}, true));
    m_body = new LoadingBody(this);
    m_body->setObjectName(QStringLiteral("historyBody"));
    // QLayout::addWidget() takes no stretch factor, hence the cast; it holds because the
    // constructor installs a QVBoxLayout. The stretch of 1 gives the body all the height the bar
    // leaves.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_body, 1);
    showEntries();
}

void ProjectHistoryScreen::showEntries()
{
    if (!m_body)
        return;
    // The loading state is handed over before the content is chosen, so it is also up to date when
    // the list is empty and the method returns early.
    m_body->showLoading(m_state.loading);
    const Translations& t = texts();
    if (m_state.entries.isEmpty()) {
        QWidget* empty =
            emptyStateBlock(projecticon::history, t.tr(QStringLiteral("historyEmpty")),
                            t.tr(QStringLiteral("historyEmptySubtitle")), m_body);
        empty->setObjectName(QStringLiteral("historyEmpty"));
        m_body->setContent(empty);
        return;
    }
    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("historyScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* centre = new QHBoxLayout(inner);
    centre->setContentsMargins(16, 16, 16, 16);
    auto* list = new QWidget(inner);
    list->setObjectName(QStringLiteral("historyList"));
    // The list takes the full width until it reaches this limit, and only then do the stretches on
    // both sides share the rest. With inner 1232 wide, the margins leave 1200, the list gets 1000
    // and about 100 stays free on each side.
    list->setMaximumWidth(kColumnMaxWidth);
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(8);
    for (const ConfigDraft& entry : m_state.entries)
        cards->addWidget(buildEntryCard(entry, list));
    // Takes up the spare height, so a few cards stay together at the top instead of being spread
    // over the page.
    cards->addStretch(1);
    centre->addStretch(0);
    centre->addWidget(list, 1);
    centre->addStretch(0);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns this property on, so it can only be switched off after that
    // call; otherwise inner would paint over the page background.
    inner->setAutoFillBackground(false);
    m_body->setContent(scroll);
}

// The click handlers each hold their own copy of the entry, because a reload replaces
// m_state.entries while a card may still be in use. An archived project offers unarchive and
// delete, any other one reopen, archive and delete.
QWidget* ProjectHistoryScreen::buildEntryCard(const ConfigDraft& entry, QWidget* parent)
{
    const Translations& t = texts();
    const bool archived = entry.status == ConfigStatus::archived;
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("historyEntry_") + entry.draftId);
    ui::setKind(card, ui::kind::card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);

    auto* icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("historyEntryIcon"));
    // A pixmap no longer tells which glyph it was drawn from, so the glyph is also kept as a
    // number on the label. Both expressions have to choose the same icon.
    icon->setProperty("glyph", int(archived ? projecticon::archive : projecticon::folderOpen));
    icon->setPixmap(ui::materialIcon(archived ? projecticon::archive : projecticon::folderOpen,
                                     archived ? ui::mutedTextColor() : ui::accentColor(), 28)
                        .pixmap(28, 28));
    row->addWidget(icon, 0, Qt::AlignVCenter);

    // From here on this local name hides the method texts(), which is why the translations are
    // fetched into t at the top.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedText(projectTitle(entry), ui::primaryTextColor(), 1, card);
    title->setObjectName(QStringLiteral("historyEntryTitle"));
    QFont tf = title->font();
    tf.setPixelSize(15);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    auto* subtitle = new ElidedText(historySubtitle(entry, t), ui::secondaryTextColor(), 1, card);
    subtitle->setObjectName(QStringLiteral("historyEntrySubtitle"));
    QFont sf = subtitle->font();
    sf.setPixelSize(13);
    subtitle->setFont(sf);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    QPointer<ProjectHistoryScreen> self = this;
    if (archived) {
        auto* b = textAction(projecticon::unarchive, t.tr(QStringLiteral("unarchive")), "unarchiveButton", true, card);
        connect(b, &QPushButton::clicked, this, guardedSlot([self, entry](bool) {
                    if (self)
                        self->start(self->unarchive(entry));
                }));
        row->addWidget(b, 0, Qt::AlignVCenter);
    } else {
        auto* reopen = textAction(projecticon::edit, t.tr(QStringLiteral("reopen")), "reopenButton", true, card);
        connect(reopen, &QPushButton::clicked, this, guardedSlot([self, entry](bool) {
                    if (self)
                        self->start(self->reopenProject(entry));
                }));
        row->addWidget(reopen, 0, Qt::AlignVCenter);
        auto* archive =
            textAction(projecticon::archive, t.tr(QStringLiteral("archiveAction")), "archiveButton", false, card);
        connect(archive, &QPushButton::clicked, this, guardedSlot([self, entry](bool) {
                    if (self)
                        self->start(self->archiveProject(entry));
                }));
        row->addWidget(archive, 0, Qt::AlignVCenter);
    }
    auto* remove = new ProjectActionButton(
        ui::icon::deleteIcon, t.tr(QStringLiteral("delete")),
        [self, entry] {
            if (self)
                self->start(self->deleteProject(entry));
        },
        true, card);
    remove->setObjectName(QStringLiteral("deleteButton"));
    row->addWidget(remove, 0, Qt::AlignVCenter);
    return card;
}

QCoro::Task<> ProjectHistoryScreen::reload()
{
    QPointer<ProjectHistoryScreen> self = this;
    // Numbers this reload. If another one has started by the time the result is in, m_generation
    // is higher and this result is dropped: number 4 gives way once the counter stands at 5.
    const quint64 generation = ++m_generation;
    std::optional<QList<ConfigDraft>> loaded;
    try {
        loaded = userScoped<ConfigDraftService>(m_container)->loadHistory();
    } catch (...) {
    }
    if (!self || generation != m_generation)
        co_return;
    // A failed read leaves loaded empty. The entries shown before then stay, and loading still
    // ends, so the page does not wait for ever.
    if (loaded)
        m_state.entries = *loaded;
    m_state.loading = false;
    showEntries();
    Q_EMIT stateChanged();
}

QCoro::Task<> ProjectHistoryScreen::deleteProject(ConfigDraft entry)
{
    QPointer<ProjectHistoryScreen> self = this;
    // The undo can come long after this coroutine has ended, so the callback carries its own
    // QPointer and starts a separate reload.
    auto reloadAfterUndo = [self] {
        if (self)
            self->start(self->reload());
    };
    const bool changed = co_await confirmDeleteProject(this, m_container, entry, reloadAfterUndo);
    // The page may have been destroyed during the confirmation, so self is tested before the list
    // is read again.
    if (changed && self)
        co_await self->reload();
}

QCoro::Task<> ProjectHistoryScreen::archiveProject(ConfigDraft entry)
{
    QPointer<ProjectHistoryScreen> self = this;
    AppContainer* c = &m_container;
    const QString titleKey = QStringLiteral("archiveConfirmTitle");
    const QString textKey = QStringLiteral("archiveConfirmContent");
    const QString confirmKey = QStringLiteral("archiveAction");
    const bool yes = co_await confirmAction(this, *c, titleKey,
                                            textKey, confirmKey,
                                            false);
    // Leaving here changes nothing in the store, both when the user declines and when the page
    // went away while the question was open.
    if (!yes || !self)
        co_return;
    bool archived = false;
    try {
        archived = userScoped<ConfigDraftService>(*c)->archiveDraft(entry.draftId);
    } catch (...) {
        ui::reportSaveError(self.data(), texts(), std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    // When the draft was not archived, the message is left out but the list is still reloaded,
    // since the card no longer matches the store.
    if (archived)
        ui::showSnackMessage(self.data(), texts().tr(QStringLiteral("configurationArchived")));
    co_await reload();
}

QCoro::Task<> ProjectHistoryScreen::unarchive(ConfigDraft entry)
{
    // The store change and its messages are left to unarchiveProject(); this method adds only the
    // reload of its own list.
    QPointer<ProjectHistoryScreen> self = this;
    const bool changed = co_await unarchiveProject(this, m_container, entry);
    if (changed && self)
        co_await self->reload();
}

QCoro::Task<> ProjectHistoryScreen::reopenProject(ConfigDraft entry)
{
    QPointer<ProjectHistoryScreen> self = this;
    AppContainer* c = &m_container;
    bool pending = false;
    // Held across the question, so the service stays alive and the reopening goes to the same one
    // that was asked about the pending draft.
    std::shared_ptr<ConfigDraftService> service;
    try {
        service = userScoped<ConfigDraftService>(*c);
        pending = service->hasPendingDraft();
    } catch (...) {
        ui::reportSaveError(self.data(), texts(), std::current_exception());
        co_return;
    }
    // A pending draft does not forbid the reopening; it only changes the question to one that
    // warns the user.
    const QString text = pending ? QStringLiteral("reopenWarningPending") : QStringLiteral("reopenConfirmContent");
    const QString titleKey = QStringLiteral("reopenConfirmTitle");
    const QString confirmKey = QStringLiteral("reopen");
    const bool yes = co_await confirmAction(this, *c, titleKey, text,
                                            confirmKey, false);
    if (!yes || !self)
        co_return;
    std::optional<ConfigDraft> reopened;
    try {
        reopened = service->reopenDraft(entry.draftId);
    } catch (...) {
        ui::reportSaveError(self.data(), texts(), std::current_exception());
        co_return;
    }
    // Without a reopened draft there is no project to open, so the page stays as it is and shows
    // no success message.
    if (!reopened || !self)
        co_return;
    ui::showSnackMessage(self.data(), texts().tr(QStringLiteral("configurationReopened")));
    const ProjectPages& pages = c->get<ProjectPages>();
    // The last step decides where the project opens: "metrics" leads to the workspace, any other
    // value to the data form.
    if (reopened->lastStep == QLatin1String("metrics")) {
        try {
            // The builder of the workspace is given no draft, only the opening options, so the
            // project has to be saved in the notifier before the page is pushed.
            c->get<ProjectConfigNotifier>().save(ProjectConfig::fromDraft(*reopened));
        } catch (...) {
            // Opening now would show another project's data.
            ui::reportSaveError(self.data(), texts(), std::current_exception());
            co_return;
        }
        if (ui::Navigator* nav = self ? ui::Navigator::of(self) : nullptr) {
            // The route holds copies of the builder and the options and nothing of this page,
            // which it is about to replace.
            const WorkspaceOpening opening{false, ProjectTab::workspace, false};
            nav->pushReplacement(ui::fadeSlideRoute([builder = pages.workspace, opening] { return builder(opening); }));
        }
    } else if (ui::Navigator* nav = ui::Navigator::of(self)) {
        // The form receives the draft itself, so this path leaves the notifier untouched.
        nav->pushReplacement(ui::fadeSlideRoute([builder = pages.dataForm, d = *reopened] { return builder(d); }));
    }
}

} // namespace qd
