/*
 * Builds the open project's configuration, either blank, from a draft or from its own row, and
 * turns it back into a row. The name rules defined at the top also serve ConfigDraft, so a change
 * to them shows in both. Unlike a draft, a configuration with unreadable times still loads, which
 * is why the conversion from a record needs a clock.
 */
#include "store/records/project_config.h"

#include "core/clock.h"
#include "store/records/config_draft.h"
#include "store/records/project_fields_p.h"

namespace qd {

namespace detail {

QString fullName(const QString& name, const std::optional<QString>& surname)
{
    // Trimming removes the joining space when one side is empty: "N" without a surname gives "N ",
    // then "N". Spaces inside either part stay.
    return (name + QLatin1Char(' ') + surname.value_or(QString())).trimmed();
}

QString clientDisplayName(ClientType type, const QString& name,
                          const std::optional<QString>& surname,
                          const std::optional<QString>& company)
{
    if (type == ClientType::physical)
        return fullName(name, surname);
    // The surname plays no part for a legal entity, and the client name is used only when the
    // company is absent, not when it is ''.
    return company ? *company : name;
}

} // namespace detail

namespace {
const QString kConfigTable = QStringLiteral("project_config");
}

ProjectConfig ProjectConfig::empty(const Clock& clock)
{
    ProjectConfig config;
    config.createdAt = clock.now();
    // Copied rather than read from the clock again, so that both times are exactly equal.
    config.updatedAt = config.createdAt;
    return config;
}

ProjectConfig ProjectConfig::fromDraft(const ConfigDraft& draft)
{
    ProjectConfig config;
    config.projectId = draft.draftId;
    config.userId = draft.userId;
    detail::copyProjectFields(draft, config);
    // The draft's own times are kept, so opening a project does not make it look newly created or
    // changed.
    config.createdAt = draft.createdAt;
    config.updatedAt = draft.updatedAt;
    return config;
}

ProjectConfig ProjectConfig::copyWith(const Changes& changes) const
{
    ProjectConfig copy = *this;
    if (changes.projectId)
        copy.projectId = *changes.projectId;
    if (changes.hourlyRate)
        copy.hourlyRate = *changes.hourlyRate;
    if (changes.kSg)
        copy.kSg = *changes.kSg;
    if (changes.kUi)
        copy.kUi = *changes.kUi;
    // Unlike ConfigDraft::copyWith, the time is optional here: a caller that passes only
    // hourlyRate gets a copy with the old updatedAt.
    if (changes.updatedAt)
        copy.updatedAt = *changes.updatedAt;
    return copy;
}

QString ProjectConfig::technicianFullName() const
{
    return detail::fullName(technicianName, technicianSurname);
}

QString ProjectConfig::clientDisplayName() const
{
    return detail::clientDisplayName(clientType, clientName, clientSurname, companyName);
}

const QStringList& ProjectConfigRecord::columns()
{
    // Two names, the 22 shared project columns and two times make the 26.
    static const QStringList columns = QStringList{QStringLiteral("project_id"), QStringLiteral("user_id")}
                                       + detail::projectColumns()
                                       + QStringList{QStringLiteral("created_at"), QStringLiteral("updated_at")};
    return columns;
}

ProjectConfigRecord ProjectConfigRecord::fromMap(const sql::Row& row)
{
    const ColumnReader r(row, kConfigTable);
    ProjectConfigRecord rec;
    rec.projectId = r.requiredText(QStringLiteral("project_id"));
    rec.userId = r.text(QStringLiteral("user_id"));
    // Only a map without the column gets "it"; the table's own default is "fr".
    detail::readProjectColumns(r, rec, QStringLiteral("it"));
    rec.createdAt = r.text(QStringLiteral("created_at"));
    rec.updatedAt = r.text(QStringLiteral("updated_at"));
    return rec;
}

ProjectConfig ProjectConfigRecord::toConfig(const Clock& clock) const
{
    ProjectConfig config;
    config.projectId = projectId;
    config.userId = userId;
    detail::projectFieldsToDomain(*this, config);
    // Read once, so that a row with both times unreadable gets the same value for each. The
    // fallback is not written back here, so a later read of that row gives a later time.
    const QDateTime now = clock.now();
    config.createdAt = parseStoredTime(createdAt).value_or(now);
    config.updatedAt = parseStoredTime(updatedAt).value_or(now);
    return config;
}

ProjectConfigRecord ProjectConfigRecord::fromDomain(const ProjectConfig& config)
{
    ProjectConfigRecord rec;
    rec.projectId = config.projectId;
    rec.userId = config.userId;
    detail::projectFieldsToRecord(config, rec);
    rec.createdAt = storedTimeText(config.createdAt);
    rec.updatedAt = storedTimeText(config.updatedAt);
    return rec;
}

sql::Row ProjectConfigRecord::toMap() const
{
    sql::Row row;
    row.insert(QStringLiteral("project_id"), projectId);
    row.insert(QStringLiteral("user_id"), userId);
    // Writes the same shared columns that fromMap reads through readProjectColumns; the two
    // helpers have to agree on the names.
    detail::writeProjectColumns(*this, row);
    row.insert(QStringLiteral("created_at"), createdAt);
    row.insert(QStringLiteral("updated_at"), updatedAt);
    return row;
}

} // namespace qd
