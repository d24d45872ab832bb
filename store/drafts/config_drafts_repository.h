#pragma once

// The projects table (config_drafts) and the two per-project figures the
// project lists show beside each project.

#include "store/records/config_draft.h"

#include <QList>
#include <QString>
#include <optional>

namespace qd {

class AppDatabase;
class Clock;

class ConfigDraftsRepository {
public:
    virtual ~ConfigDraftsRepository() = default;

    // Inserts the project, or updates every column the draft carries when it
    // exists. The soft-deletion pair is never written, so saving an old copy
    // of a project that is in the recycle bin leaves it there; the owner of
    // an existing project never changes either. An existing project outside
    // the draft owner's scope is left as it is: false then.
    // Throws StorageException "Failed to save config draft".
    virtual bool saveDraft(const ConfigDraft& draft) = 0;
    // Updates only what the project data form edits (place, addresses, date,
    // client, technician, currency, language) and updated_at; status, last
    // step, completion time, rates and coefficients, owner and deletion stay
    // as stored. False when the user has no such project (nothing is
    // written). Throws StorageException "Failed to save config draft".
    virtual bool saveFormFields(const ConfigDraft& draft, const QString& userId) = 0;

    // The owner's live projects, most recently updated first.
    // Throws StorageException "Failed to load all drafts".
    virtual QList<ConfigDraft> loadAll(const QString& userId) = 0;
    // The owner's live completed and archived projects, most recent first.
    // Throws StorageException "Failed to load history".
    virtual QList<ConfigDraft> loadHistory(const QString& userId) = 0;
    // The user's live project with this id, or none (another owner's
    // project is not found). Throws StorageException "Failed to load draft
    // by id".
    virtual std::optional<ConfigDraft> findById(const QString& draftId, const QString& userId) = 0;
    // Whether the owner has a live project in progress ("pending", or
    // "draft" from older databases).
    // Throws StorageException "Failed to check for pending draft".
    virtual bool hasPendingDraft(const QString& userId) = 0;
    // The owner's most recently updated project in progress, or none.
    // Throws StorageException "Failed to load pending draft".
    virtual std::optional<ConfigDraft> findPendingDraft(const QString& userId) = 0;
    // Sets last_step and updated_at = now on the user's project; false when
    // the user has no such project.
    // Throws StorageException "Failed to update last_step".
    virtual bool setLastStep(const QString& draftId, const QString& step, const QString& userId) = 0;
    // Moves a live project of the user and its live rows to the recycle bin
    // with one shared stamp (rows deleted earlier keep theirs). False, and
    // nothing written, when the user has no live project with this id.
    // Throws StorageException "Failed to delete draft".
    virtual bool softDelete(const QString& draftId, const QString& userId) = 0;

    // The project's live estimate rows (measurement-book rows left out);
    // 0 on any failure.
    virtual int countLiveRows(const QString& projectId) = 0;
    // The sum of the stored totals of those same rows; 0.0 on any failure.
    virtual double sumLiveRowTotals(const QString& projectId) = 0;
};

class SqliteConfigDraftsRepository final : public ConfigDraftsRepository {
public:
    // The clock gives the stamps of setLastStep and softDelete.
    SqliteConfigDraftsRepository(AppDatabase& database, const Clock& clock)
        : m_database(database), m_clock(clock) {}

    bool saveDraft(const ConfigDraft& draft) override;
    bool saveFormFields(const ConfigDraft& draft, const QString& userId) override;
    QList<ConfigDraft> loadAll(const QString& userId) override;
    QList<ConfigDraft> loadHistory(const QString& userId) override;
    std::optional<ConfigDraft> findById(const QString& draftId, const QString& userId) override;
    bool hasPendingDraft(const QString& userId) override;
    std::optional<ConfigDraft> findPendingDraft(const QString& userId) override;
    bool setLastStep(const QString& draftId, const QString& step, const QString& userId) override;
    bool softDelete(const QString& draftId, const QString& userId) override;
    int countLiveRows(const QString& projectId) override;
    double sumLiveRowTotals(const QString& projectId) override;

private:
    AppDatabase& m_database;
    const Clock& m_clock;
};

} // namespace qd
