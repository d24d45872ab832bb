/*
 * Carries out one user's project operations by handing them to the drafts repository together with
 * the stored user id. Changes of status follow one path: loadDraft fetches the live project,
 * copyWith makes an altered copy stamped from the clock, and saveDraft of the repository writes
 * that copy whole. completeDraft goes one step further and stores a ProjectConfig built from the
 * completed copy, after the project itself. Nothing is cached between calls, so each load asks the
 * repository again.
 */
#include "store/drafts/config_draft_service.h"

#include "core/clock.h"
#include "store/drafts/config_drafts_repository.h"
#include "store/drafts/owner_scope.h"
#include "store/project/project_config_repository.h"

#include <QUuid>
#include <stdexcept>

namespace qd {

namespace {
// The text form has 36 characters, hyphens included.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

// Fields not set here keep the initial values of ConfigDraft, so a change of those defaults also
// changes what a new project holds.
ConfigDraft newConfigDraft(const QString& draftId, const QString& userId, CurrencyType currency,
                           const QDateTime& now)
{
    ConfigDraft draft;
    draft.draftId = draftId;
    draft.userId = userId;
    draft.status = ConfigStatus::pending;
    draft.lastStep = QStringLiteral("config");
    draft.clientType = ClientType::physical;
    draft.currency = currency;
    draft.language = LanguageType::fr;
    draft.createdAt = now;
    draft.updatedAt = now;
    return draft;
}

// The repositories and the clock are held by reference and must outlive the service; the user id
// and the loader are its own.
ConfigDraftService::ConfigDraftService(QString userId, ConfigDraftsRepository& draftsRepository,
                                       ProjectConfigRepository& configRepository,
                                       CurrencyLoader defaultCurrencyLoader, const Clock& clock)
    : m_userId(std::move(userId)),
      m_drafts(draftsRepository),
      m_configs(configRepository),
      m_defaultCurrency(std::move(defaultCurrencyLoader)),
      m_clock(clock)
{
}

QList<ConfigDraft> ConfigDraftService::loadAllDrafts() { return m_drafts.loadAll(m_userId); }
QList<ConfigDraft> ConfigDraftService::loadHistory() { return m_drafts.loadHistory(m_userId); }
bool ConfigDraftService::hasPendingDraft() { return m_drafts.hasPendingDraft(m_userId); }

std::optional<ConfigDraft> ConfigDraftService::loadPendingDraft()
{
    return m_drafts.findPendingDraft(m_userId);
}

// The operations that read before they write go through this lookup, so a deleted project or one
// of another owner stops them before any write.
std::optional<ConfigDraft> ConfigDraftService::loadDraft(const QString& draftId)
{
    return m_drafts.findById(draftId, m_userId);
}

int ConfigDraftService::countProjectRows(const QString& projectId)
{
    return m_drafts.countLiveRows(projectId);
}

bool ConfigDraftService::ownsDraft(const ConfigDraft& draft) const
{
    // The two offline ids count as one owner: with m_userId '' a draft of "offline-user" is owned,
    // a draft of "u1" is not.
    if (isOfflineUserScope(m_userId))
        return isOfflineUserScope(draft.userId);
    return draft.userId == m_userId;
}

bool ConfigDraftService::saveDraft(const ConfigDraft& draft)
{
    // Whatever owner the copy names, it is saved as this owner's: a new
    // project becomes theirs, and another owner's stored project is left
    // as it is (the repository checks the stored owner).
    ConfigDraft mine = draft.copyWith(m_clock.now());
    // An offline id already on the copy is kept, so a draft of "offline-user" saved under '' stays
    // "offline-user".
    if (!ownsDraft(mine))
        mine.userId = m_userId;
    return m_drafts.saveDraft(mine);
}

bool ConfigDraftService::saveFormFields(const ConfigDraft& draft)
{
    return m_drafts.saveFormFields(draft.copyWith(m_clock.now()), m_userId);
}

bool ConfigDraftService::setLastStep(const QString& draftId, const QString& step)
{
    return m_drafts.setLastStep(draftId, step, m_userId);
}

bool ConfigDraftService::deleteDraft(const QString& draftId)
{
    return m_drafts.softDelete(draftId, m_userId);
}

// Passes only the status, so the completion time stays as loaded. Setting completed this way
// writes no configuration; completeDraft does that.
std::optional<ConfigDraft> ConfigDraftService::saveWithStatus(const QString& draftId,
                                                              ConfigStatus status)
{
    const std::optional<ConfigDraft> found = loadDraft(draftId);
    if (!found)
        return std::nullopt;
    const ConfigDraft copy = found->copyWith(m_clock.now(), {.status = status});
    if (!m_drafts.saveDraft(copy))
        return std::nullopt;
    return copy;
}

bool ConfigDraftService::setDraftStatus(const QString& draftId, ConfigStatus status)
{
    return saveWithStatus(draftId, status).has_value();
}

bool ConfigDraftService::archiveDraft(const QString& draftId)
{
    return saveWithStatus(draftId, ConfigStatus::archived).has_value();
}

std::optional<ConfigDraft> ConfigDraftService::reopenDraft(const QString& draftId)
{
    const std::optional<ConfigDraft> found = loadDraft(draftId);
    // The status has to be tested on the loaded project before the write, which saveWithStatus
    // does not do. An archived project gives none here.
    if (!found || found->status != ConfigStatus::completed)
        return std::nullopt;
    const ConfigDraft copy = found->copyWith(m_clock.now(), {.status = ConfigStatus::pending});
    if (!m_drafts.saveDraft(copy))
        return std::nullopt;
    return copy;
}

std::optional<ProjectConfig> ConfigDraftService::completeDraft(const ConfigDraft& draft)
{
    // The caller's copy is what gets stored; the lookup only makes sure the
    // project is still there and live, so that a completion is not reported
    // for a project that went to the bin meanwhile, or that belongs to
    // another user.
    const std::optional<ConfigDraft> found = loadDraft(draft.draftId);
    if (!found)
        return std::nullopt;
    // Read once, so that the update and completion times are equal.
    const QDateTime now = m_clock.now();
    ConfigDraft completed = draft.copyWith(now, {.status = ConfigStatus::completed, .completedAt = now});
    // The repository's upsert checks the stored owner against the one on the copy, so the stored
    // id is used whatever the caller's copy says.
    completed.userId = found->userId;
    // The caller's copy may predate the last change of the price analysis.
    completed.hourlyRate = found->hourlyRate;
    completed.kSg = found->kSg;
    completed.kUi = found->kUi;
    if (!m_drafts.saveDraft(completed))
        return std::nullopt;
    // Built from the corrected copy, not from the argument: with a stored hourlyRate of 42 and 40
    // in the caller's copy, the configuration is made from 42.
    const ProjectConfig config = ProjectConfig::fromDraft(completed);
    m_configs.save(config);
    return config;
}

ConfigDraft ConfigDraftService::duplicateDraft(const QString& sourceDraftId)
{
    const std::optional<ConfigDraft> source = loadDraft(sourceDraftId);
    if (!source)
        throw std::runtime_error("Source project not found");
    const QDateTime now = m_clock.now();
    // Only the project record is duplicated; no computation rows are written for the new id.
    ConfigDraft copy = source->copyWith(
        now, {.draftId = newId(), .status = ConfigStatus::pending, .createdAt = now});
    // A completion time left out of the copyWith overrides is carried over, as reopenDraft relies
    // on, so it is cleared by hand to keep a pending copy from looking finished.
    copy.completedAt = std::nullopt;
    m_drafts.saveDraft(copy);
    return copy;
}

ConfigDraft ConfigDraftService::createEmptyProject()
{
    // The loader runs on each creation and must not be empty, since calling an empty std::function
    // throws. Whatever it throws leaves before anything is stored.
    const ConfigDraft draft = newConfigDraft(newId(), m_userId, m_defaultCurrency(), m_clock.now());
    m_drafts.saveDraft(draft);
    return draft;
}

} // namespace qd
