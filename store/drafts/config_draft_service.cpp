#include "store/drafts/config_draft_service.h"

#include "core/clock.h"
#include "store/drafts/config_drafts_repository.h"
#include "store/project/project_config_repository.h"

#include <QUuid>
#include <stdexcept>

namespace qd {

namespace {
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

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

std::optional<ConfigDraft> ConfigDraftService::loadDraft(const QString& draftId)
{
    return m_drafts.findById(draftId);
}

int ConfigDraftService::countProjectRows(const QString& projectId)
{
    return m_drafts.countLiveRows(projectId);
}

void ConfigDraftService::saveDraft(const ConfigDraft& draft)
{
    m_drafts.saveDraft(draft.copyWith(m_clock.now()));
}

bool ConfigDraftService::saveFormFields(const ConfigDraft& draft)
{
    return m_drafts.saveFormFields(draft.copyWith(m_clock.now()));
}

void ConfigDraftService::setLastStep(const QString& draftId, const QString& step)
{
    m_drafts.setLastStep(draftId, step);
}

bool ConfigDraftService::deleteDraft(const QString& draftId)
{
    return m_drafts.softDelete(draftId);
}

std::optional<ConfigDraft> ConfigDraftService::saveWithStatus(const QString& draftId,
                                                              ConfigStatus status)
{
    const std::optional<ConfigDraft> found = m_drafts.findById(draftId);
    if (!found)
        return std::nullopt;
    const ConfigDraft copy = found->copyWith(m_clock.now(), {.status = status});
    m_drafts.saveDraft(copy);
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
    const std::optional<ConfigDraft> found = m_drafts.findById(draftId);
    if (!found || found->status != ConfigStatus::completed)
        return std::nullopt;
    const ConfigDraft copy = found->copyWith(m_clock.now(), {.status = ConfigStatus::pending});
    m_drafts.saveDraft(copy);
    return copy;
}

std::optional<ProjectConfig> ConfigDraftService::completeDraft(const ConfigDraft& draft)
{
    // The caller's copy is what gets stored; the lookup only makes sure the
    // project is still there and live, so that a completion is not reported
    // for a project that went to the bin meanwhile.
    if (!m_drafts.findById(draft.draftId))
        return std::nullopt;
    const QDateTime now = m_clock.now();
    const ConfigDraft completed =
        draft.copyWith(now, {.status = ConfigStatus::completed, .completedAt = now});
    m_drafts.saveDraft(completed);
    const ProjectConfig config = ProjectConfig::fromDraft(completed);
    m_configs.save(config);
    return config;
}

ConfigDraft ConfigDraftService::duplicateDraft(const QString& sourceDraftId)
{
    const std::optional<ConfigDraft> source = m_drafts.findById(sourceDraftId);
    if (!source)
        throw std::runtime_error("Source project not found");
    const QDateTime now = m_clock.now();
    ConfigDraft copy = source->copyWith(
        now, {.draftId = newId(), .status = ConfigStatus::pending, .createdAt = now});
    copy.completedAt = std::nullopt;
    m_drafts.saveDraft(copy);
    return copy;
}

ConfigDraft ConfigDraftService::createEmptyProject()
{
    const ConfigDraft draft = newConfigDraft(newId(), m_userId, m_defaultCurrency(), m_clock.now());
    m_drafts.saveDraft(draft);
    return draft;
}

} // namespace qd
