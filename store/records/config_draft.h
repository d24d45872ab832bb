#pragma once

// A project as the project lists, the data form and the lifecycle see it
// (one row of config_drafts) and its row form.

#include "core/enums.h"
#include "store/sqlite/value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace qd {

// The data form's second step, as a project remembers where its form was left.
inline constexpr QLatin1String kDraftMetricsStep{"metrics"};

struct ConfigDraft {
    QString draftId;
    QString userId; // '' for projects of the offline work mode
    ConfigStatus status = ConfigStatus::pending;
    QString lastStep = QStringLiteral("config"); // "config" or "metrics"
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
    std::optional<QDateTime> completedAt;

    // The fields that copyWith can replace; each one given replaces. userId,
    // hourlyRate, kSg and kUi are not among them, and an optional field
    // cannot be cleared this way.
    struct Changes {
        std::optional<QString> draftId{};
        std::optional<ConfigStatus> status{};
        std::optional<QString> lastStep{};
        std::optional<QString> country{};
        std::optional<QString> city{};
        std::optional<QString> municipality{};
        std::optional<QString> projectRef{};
        std::optional<QString> projectAddress{};
        std::optional<QString> clientAddress{};
        std::optional<QString> technicianAddress{};
        std::optional<QDateTime> projectDate{};
        std::optional<ClientType> clientType{};
        std::optional<QString> clientName{};
        std::optional<QString> clientSurname{};
        std::optional<QString> companyName{};
        std::optional<QString> rccmClient{};
        std::optional<QString> technicianName{};
        std::optional<QString> technicianSurname{};
        std::optional<QString> technicianTitle{};
        std::optional<QString> technicianRccm{};
        std::optional<CurrencyType> currency{};
        std::optional<LanguageType> language{};
        std::optional<QDateTime> createdAt{};
        std::optional<QDateTime> completedAt{};
    };

    // Always takes the new updatedAt (callers pass the current time).
    ConfigDraft copyWith(const QDateTime& updatedAt, const Changes& changes) const;
    ConfigDraft copyWith(const QDateTime& updatedAt) const { return copyWith(updatedAt, Changes{}); }

    // Same rule as ProjectConfig::clientDisplayName.
    QString clientDisplayName() const;

    friend bool operator==(const ConfigDraft&, const ConfigDraft&) = default;
};

// Row form of ConfigDraft: one member per config_drafts column.
struct ConfigDraftRecord {
    QString draftId;
    QString userId;
    QString status;
    QString lastStep;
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
    std::optional<QString> completedAt;

    // The 29 columns of toMap, in order.
    static const QStringList& columns();

    // draft_id, status, created_at and updated_at must hold texts; other
    // missing or NULL columns take their defaults (language "fr"). A value
    // of the wrong kind fails with RecordFormatError.
    static ConfigDraftRecord fromMap(const sql::Row& row);
    // created_at and updated_at are read strictly (RecordFormatError when
    // not ISO-8601); an unreadable project date or completion time is none.
    ConfigDraft toDraft() const;
    static ConfigDraftRecord fromDomain(const ConfigDraft& draft);
    // The 29 columns (completed_at NULL when absent), without is_deleted and
    // deleted_at.
    sql::Row toMap() const;

    friend bool operator==(const ConfigDraftRecord&, const ConfigDraftRecord&) = default;
};

} // namespace qd
