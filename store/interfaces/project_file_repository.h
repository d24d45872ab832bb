#pragma once

// The project file's store, implemented by the documents subsystem, which
// registers it with registerUserScoped<ProjectFileRepository>() (it is
// built anew when the current user changes).

#include <QString>
#include <utility>

namespace qd {

class AppDatabase;

class ProjectFileRepository {
public:
    // userId is the current user id ('' when nobody is signed in); every
    // imported project is filed under it.
    ProjectFileRepository(AppDatabase& database, QString userId)
        : m_database(database), m_userId(std::move(userId)) {}
    virtual ~ProjectFileRepository() = default;
    ProjectFileRepository(const ProjectFileRepository&) = delete;
    ProjectFileRepository& operator=(const ProjectFileRepository&) = delete;

    AppDatabase& database() const { return m_database; }
    const QString& userId() const { return m_userId; }

    // The whole content of the project file of the project with this draft
    // id.
    virtual QString buildProjectFileJson(const QString& draftId) = 0;
    // Imports a project file's text with new identifiers, in one
    // transaction; answers the new project's draft id.
    virtual QString importProjectFile(const QString& text) = 0;
    // Copies the live rows, the zones and the pricing of one project to
    // another, in one transaction; throws StorageException "Failed to copy
    // project content" and leaves the target without any of it on failure.
    virtual void copyProjectContent(const QString& sourceProjectId, const QString& targetProjectId) = 0;

private:
    AppDatabase& m_database;
    QString m_userId;
};

} // namespace qd
