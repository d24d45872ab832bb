#pragma once

// Row templates: named copies of a bill of quantities' estimate rows, kept
// in project_templates for every project of the installation.
//
// template_data is a JSON list with one object per row. Its first nine keys
// are the ones every installation reads ("description", "category",
// "unitPrice", "customNote", "length", "width", "height", "categoryLocked",
// "sectionName"); the keys after them carry what those nine cannot (unit,
// formula, count, measure lines, manual quantity, density, percents, rental
// type, safety flag, article link), so a row comes back with the same
// quantity and total. A template written without them reads with the
// defaults of a new row.

#include "core/json_writer.h"
#include "store/rows/computation_row.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace qd {

class AppDatabase;
class Clock;

struct ProjectTemplate {
    QString templateId;
    QString templateName;
    int rowCount = 0; // objects in the template's list

    friend bool operator==(const ProjectTemplate&, const ProjectTemplate&) = default;
};

// The saved form of one row, keys in their fixed order. Absent dimensions
// are 0 under "length", "width" and "height" and null under "dimensions".
JsonValue templateRowToMap(const ComputationRow& row);

// A new estimate row from a saved object (id, project and order number left
// for the caller). Missing or null keys take their defaults; a value of the
// wrong JSON kind throws StorageException naming the key.
ComputationRow templateRowFromMap(const QJsonObject& map);

// Database errors pass through unchanged.
class ProjectTemplateRepository {
public:
    ProjectTemplateRepository(AppDatabase& database, const Clock& clock) : m_database(database), m_clock(clock) {}

    // A new id, the name, the list as JSON text and the local time now.
    void insertTemplate(const QString& name, const JsonValue& rows);
    // Newest first. A template_data that is not a JSON list throws.
    QList<ProjectTemplate> listTemplates();
    // The template's objects; none for an unknown id. A template_data that
    // is not a JSON list of objects throws.
    QList<QJsonObject> loadTemplateRows(const QString& templateId);
    void deleteTemplate(const QString& templateId);

private:
    AppDatabase& m_database;
    const Clock& m_clock;
};

class ProjectTemplateService {
public:
    explicit ProjectTemplateService(ProjectTemplateRepository& repository) : m_repository(repository) {}

    // Saves the estimate rows among the given ones, in order: executed rows
    // belong to one project's measurement book, not to a template.
    void saveTemplate(const QString& name, const QList<ComputationRow>& rows);
    // The rows a template adds, in its order; none for an unknown id.
    QList<ComputationRow> templateRows(const QString& templateId);

private:
    ProjectTemplateRepository& m_repository;
};

} // namespace qd
