#pragma once

// The one service through which screens create, save, list and change
// projects, for one owner: every list it returns holds that owner's projects
// only (the offline pool for '' and "offline-user"). It is built anew when
// the signed-in user changes.

#include "core/enums.h"
#include "store/records/config_draft.h"
#include "store/records/project_config.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace qd {

class Clock;
class ConfigDraftsRepository;
class ProjectConfigRepository;

// A new project of this owner: status pending, last step "config", every
// text '', a physical client, the currency given, fr, rates and coefficients
// 0, created and updated at `now`, no date, no optional name and no
// completion time.
ConfigDraft newConfigDraft(const QString& draftId, const QString& userId, CurrencyType currency,
                           const QDateTime& now);

// Every operation that takes a project id acts on this owner's projects
// only; another owner's project is treated as missing. Failures of the
// repositories pass through unchanged; the service catches nothing. The operations are virtual so that screen tests can stand in for
// the store.
class ConfigDraftService {
public:
    using CurrencyLoader = std::function<CurrencyType()>;

    // userId is '' when nobody is signed in. The default currency is read
    // when a project is created, not before.
    ConfigDraftService(QString userId, ConfigDraftsRepository& draftsRepository,
                       ProjectConfigRepository& configRepository, CurrencyLoader defaultCurrencyLoader,
                       const Clock& clock);
    virtual ~ConfigDraftService() = default;
    ConfigDraftService(const ConfigDraftService&) = delete;
    ConfigDraftService& operator=(const ConfigDraftService&) = delete;

    const QString& userId() const { return m_userId; }
    // The project lists ask it for each project's row count and total.
    ConfigDraftsRepository& draftsRepository() const { return m_drafts; }

    virtual QList<ConfigDraft> loadAllDrafts();
    virtual QList<ConfigDraft> loadHistory();
    virtual bool hasPendingDraft();
    virtual std::optional<ConfigDraft> loadPendingDraft();
    virtual std::optional<ConfigDraft> loadDraft(const QString& draftId);
    virtual int countProjectRows(const QString& projectId);

    // Stores the whole project with updatedAt = now (never its deletion,
    // never another owner for a stored project; a new project is this
    // owner's whatever the copy says). False, and nothing stored, when the
    // id is another owner's project.
    virtual bool saveDraft(const ConfigDraft& draft);
    // The project data form's save: only the form's own fields, with
    // updated_at = now. A status, completion time, last step or price
    // analysis set elsewhere meanwhile stays. False when the project does not
    // exist.
    virtual bool saveFormFields(const ConfigDraft& draft);
    // False when this owner has no such project.
    virtual bool setLastStep(const QString& draftId, const QString& step);
    // Moves the project and its live rows to the recycle bin. False when
    // there is no live project with this id.
    virtual bool deleteDraft(const QString& draftId);

    // Status changes act on live projects only; each answers false (or none)
    // when the project is missing or deleted, and then writes nothing.
    virtual bool setDraftStatus(const QString& draftId, ConfigStatus status);
    virtual bool archiveDraft(const QString& draftId);
    // A completed project back to pending (its completion time kept); none,
    // and nothing changed, for any other status.
    virtual std::optional<ConfigDraft> reopenDraft(const QString& draftId);
    // Stores the caller's copy as completed (updated and completed now) and
    // writes the project's configuration from it, the price-analysis values
    // always as stored, never the copy's; answers that
    // configuration. None, and nothing written, when the project is no
    // longer live. When the configuration cannot be stored, the project
    // stays completed and the error reaches the caller.
    virtual std::optional<ProjectConfig> completeDraft(const ConfigDraft& draft);

    // A pending copy of a live project under a new id, without completion
    // time, last step and owner kept. Throws std::runtime_error
    // "Source project not found" when there is no live source.
    virtual ConfigDraft duplicateDraft(const QString& sourceDraftId);
    // A new empty project of this owner in the default currency.
    virtual ConfigDraft createEmptyProject();

private:
    bool ownsDraft(const ConfigDraft& draft) const;
    std::optional<ConfigDraft> saveWithStatus(const QString& draftId, ConfigStatus status);

    QString m_userId;
    ConfigDraftsRepository& m_drafts;
    ProjectConfigRepository& m_configs;
    CurrencyLoader m_defaultCurrency;
    const Clock& m_clock;
};

} // namespace qd
