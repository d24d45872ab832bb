/*
 * Moves a project between its config_drafts row and the ConfigDraft that the rest of the program
 * works with. The columns shared with the project configuration go through common detail helpers;
 * only the id, user, status, last step and times are handled here. Reading checks in two steps:
 * fromMap looks at the kinds of the values, and toDraft at whether the required times can be
 * parsed, so a record that loads may still fail to become a draft.
 */
#include "store/records/config_draft.h"

#include "store/records/project_fields_p.h"

namespace qd {

namespace {
const QString kDraftTable = QStringLiteral("config_drafts");

// Exactly one of the two overloads fits each call. For a QString field T is QString here; for an
// optional<QString> field T would have to be both optional<QString> and QString, so deduction
// fails and the second overload is taken.
template <typename T>
void replace(T& field, const std::optional<T>& given)
{
    if (given)
        field = *given;
}

template <typename T>
void replace(std::optional<T>& field, const std::optional<T>& given)
{
    // Without this test an absent change would clear the field. A given '' is stored as a present,
    // empty text, which is not the same as absent.
    if (given)
        field = given;
}
} // namespace

ConfigDraft ConfigDraft::copyWith(const QDateTime& newUpdatedAt, const Changes& c) const
{
    ConfigDraft copy = *this;
    copy.updatedAt = newUpdatedAt;
    replace(copy.draftId, c.draftId);
    replace(copy.status, c.status);
    replace(copy.lastStep, c.lastStep);
    replace(copy.country, c.country);
    replace(copy.city, c.city);
    replace(copy.municipality, c.municipality);
    replace(copy.projectRef, c.projectRef);
    replace(copy.projectAddress, c.projectAddress);
    replace(copy.clientAddress, c.clientAddress);
    replace(copy.technicianAddress, c.technicianAddress);
    replace(copy.projectDate, c.projectDate);
    replace(copy.clientType, c.clientType);
    replace(copy.clientName, c.clientName);
    replace(copy.clientSurname, c.clientSurname);
    replace(copy.companyName, c.companyName);
    replace(copy.rccmClient, c.rccmClient);
    replace(copy.technicianName, c.technicianName);
    replace(copy.technicianSurname, c.technicianSurname);
    replace(copy.technicianTitle, c.technicianTitle);
    replace(copy.technicianRccm, c.technicianRccm);
    replace(copy.currency, c.currency);
    replace(copy.language, c.language);
    replace(copy.createdAt, c.createdAt);
    replace(copy.completedAt, c.completedAt);
    return copy;
}

QString ConfigDraft::clientDisplayName() const
{
    return detail::clientDisplayName(clientType, clientName, clientSurname, companyName);
}

const QStringList& ConfigDraftRecord::columns()
{
    // Four names, the shared project columns and three more make 29, so the shared list supplies
    // 22. A column added there also appears in ProjectConfigRecord::columns().
    static const QStringList columns =
        QStringList{QStringLiteral("draft_id"), QStringLiteral("user_id"), QStringLiteral("status"),
                    QStringLiteral("last_step")}
        + detail::projectColumns()
        + QStringList{QStringLiteral("created_at"), QStringLiteral("updated_at"),
                      QStringLiteral("completed_at")};
    return columns;
}

ConfigDraftRecord ConfigDraftRecord::fromMap(const sql::Row& row)
{
    const ColumnReader r(row, kDraftTable);
    ConfigDraftRecord rec;
    rec.draftId = r.requiredText(QStringLiteral("draft_id"));
    rec.userId = r.text(QStringLiteral("user_id"));
    rec.status = r.requiredText(QStringLiteral("status"));
    rec.lastStep = r.text(QStringLiteral("last_step"), QStringLiteral("config"));
    // The language default is passed in because the two users of this helper differ: "fr" here,
    // "it" for ProjectConfigRecord.
    detail::readProjectColumns(r, rec, QStringLiteral("fr"));
    rec.createdAt = r.requiredText(QStringLiteral("created_at"));
    rec.updatedAt = r.requiredText(QStringLiteral("updated_at"));
    rec.completedAt = r.optionalText(QStringLiteral("completed_at"));
    return rec;
}

ConfigDraft ConfigDraftRecord::toDraft() const
{
    ConfigDraft draft;
    draft.draftId = draftId;
    draft.userId = userId;
    draft.status = parseConfigStatus(status);
    draft.lastStep = lastStep;
    detail::projectFieldsToDomain(*this, draft);
    // These two times have no fallback, so one bad text makes the whole conversion fail and no
    // partly filled draft is returned.
    draft.createdAt = parseStoredTimeStrict(createdAt, kDraftTable, QStringLiteral("created_at"));
    draft.updatedAt = parseStoredTimeStrict(updatedAt, kDraftTable, QStringLiteral("updated_at"));
    // An absent time and an unreadable one both end as no completion time, so saving the draft
    // again writes NULL over the unreadable text.
    draft.completedAt = completedAt ? parseStoredTime(*completedAt) : std::nullopt;
    return draft;
}

ConfigDraftRecord ConfigDraftRecord::fromDomain(const ConfigDraft& draft)
{
    ConfigDraftRecord rec;
    rec.draftId = draft.draftId;
    rec.userId = draft.userId;
    rec.status = storedKey(draft.status);
    rec.lastStep = draft.lastStep;
    detail::projectFieldsToRecord(draft, rec);
    rec.createdAt = storedTimeText(draft.createdAt);
    rec.updatedAt = storedTimeText(draft.updatedAt);
    if (draft.completedAt)
        rec.completedAt = storedTimeText(*draft.completedAt);
    return rec;
}

sql::Row ConfigDraftRecord::toMap() const
{
    sql::Row row;
    row.insert(QStringLiteral("draft_id"), draftId);
    row.insert(QStringLiteral("user_id"), userId);
    row.insert(QStringLiteral("status"), status);
    row.insert(QStringLiteral("last_step"), lastStep);
    detail::writeProjectColumns(*this, row);
    row.insert(QStringLiteral("created_at"), createdAt);
    row.insert(QStringLiteral("updated_at"), updatedAt);
    row.insert(QStringLiteral("completed_at"), completedAt);
    return row;
}

} // namespace qd
