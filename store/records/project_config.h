#pragma once

// The configuration of the project open in the workspace (one row of
// project_config) and its row form.

#include "core/enums.h"
#include "store/sqlite/value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace qd {

class Clock;
struct ConfigDraft;

struct ProjectConfig {
    QString projectId; // equal to the draft id
    QString userId;    // '' for projects of the offline work mode
    QString country;
    QString city;
    QString municipality;
    QString projectRef;
    QString projectAddress;
    QString clientAddress;
    QString technicianAddress;
    std::optional<QDateTime> projectDate;
    ClientType clientType = ClientType::physical;
    QString clientName;
    std::optional<QString> clientSurname;
    std::optional<QString> companyName;
    std::optional<QString> rccmClient;
    QString technicianName;
    std::optional<QString> technicianSurname;
    QString technicianTitle;
    QString technicianRccm;
    CurrencyType currency = CurrencyType::eur;
    LanguageType language = LanguageType::fr;
    double hourlyRate = 0;
    double kSg = 0;
    double kUi = 0;
    QDateTime createdAt;
    QDateTime updatedAt;

    // The fields that copyWith can replace; each one given replaces (the
    // empty initialisers let callers name only the fields they change).
    struct Changes {
        std::optional<QString> projectId{};
        std::optional<double> hourlyRate{};
        std::optional<double> kSg{};
        std::optional<double> kUi{};
        std::optional<QDateTime> updatedAt{};
    };

    // Everything '' or absent, a physical client, eur, fr, rates 0, both
    // times now.
    static ProjectConfig empty(const Clock& clock);
    // The draft's project: status, last step and completion time dropped.
    static ProjectConfig fromDraft(const ConfigDraft& draft);

    ProjectConfig copyWith(const Changes& changes) const;

    // "name surname" trimmed; the surname counts as '' when absent.
    QString technicianFullName() const;
    // A physical client's "name surname" trimmed; for a legal entity the
    // company name whenever it is set (even to ''), else the client name.
    QString clientDisplayName() const;

    friend bool operator==(const ProjectConfig&, const ProjectConfig&) = default;
};

// Row form of ProjectConfig: one member per project_config column, the
// enumerations by stored key, times as ISO-8601 text.
struct ProjectConfigRecord {
    QString projectId;
    QString userId;
    QString country;
    QString city;
    QString municipality;
    QString projectRef;
    QString projectAddress;
    QString clientAddress;
    QString technicianAddress;
    QString projectDate; // '' when the project has no date
    QString clientType;
    QString clientName;
    std::optional<QString> clientSurname;
    std::optional<QString> companyName;
    std::optional<QString> rccmClient;
    QString technicianName;
    std::optional<QString> technicianSurname;
    QString technicianTitle;
    QString technicianRccm;
    QString currency;
    QString language;
    double hourlyRate = 0;
    double kSg = 0;
    double kUi = 0;
    QString createdAt;
    QString updatedAt;

    // The 26 columns of toMap, in order.
    static const QStringList& columns();

    // Missing or NULL columns take their defaults (language "it", which
    // only a map without the column can reach, the table defaults to "fr").
    // project_id must hold a text; a value of the wrong kind fails with
    // RecordFormatError.
    static ProjectConfigRecord fromMap(const sql::Row& row);
    // Lenient times: an unreadable project date is none, an unreadable
    // created or updated time is the clock's now.
    ProjectConfig toConfig(const Clock& clock) const;
    static ProjectConfigRecord fromDomain(const ProjectConfig& config);
    // The 26 columns, without is_deleted and deleted_at: a store that
    // replaces the whole row resets them to their column defaults.
    sql::Row toMap() const;

    friend bool operator==(const ProjectConfigRecord&, const ProjectConfigRecord&) = default;
};

} // namespace qd
