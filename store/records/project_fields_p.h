/*
 * Moves the project fields through their three shapes: a column map, a row form of plain texts and
 * reals, and a record with a real date and enumerations. Loading goes through readProjectColumns
 * and then projectFieldsToDomain; saving goes through projectFieldsToRecord and then
 * writeProjectColumns. The templates ask only that a record has members of these names, so no base
 * class is needed. A field added here has to go into the column list, both column helpers and one
 * of the copy steps, because the compiler does not notice one that is left out.
 */
#pragma once

// The 22 project fields that ProjectConfig and ConfigDraft share (country
// to kUi), with the same names in both records and both row forms, so one
// set of helpers converts them for either.

#include "core/enums.h"
#include "store/records/record_format.h"
#include "store/records/stored_time.h"

#include <QStringList>

namespace qd::detail {

// The list is built on the first call and shared from then on, so callers may keep the reference.
// The names must stay the same as the keys used in readProjectColumns and writeProjectColumns.
inline const QStringList& projectColumns()
{
    static const QStringList columns{
        QStringLiteral("country"),           QStringLiteral("city"),
        QStringLiteral("municipality"),      QStringLiteral("project_ref"),
        QStringLiteral("project_address"),   QStringLiteral("client_address"),
        QStringLiteral("technician_address"), QStringLiteral("project_date"),
        QStringLiteral("client_type"),       QStringLiteral("client_name"),
        QStringLiteral("client_surname"),    QStringLiteral("company_name"),
        QStringLiteral("rccm_client"),       QStringLiteral("technician_name"),
        QStringLiteral("technician_surname"), QStringLiteral("technician_title"),
        QStringLiteral("technician_rccm"),   QStringLiteral("currency"),
        QStringLiteral("language"),          QStringLiteral("hourly_rate"),
        QStringLiteral("k_sg"),              QStringLiteral("k_ui"),
    };
    return columns;
}

// Fills the row form column by column. A value of the wrong kind throws in the middle, with the
// fields before it already set, so a record must not be used after a failed read.
template <typename Record>
void readProjectColumns(const ColumnReader& r, Record& rec, const QString& defaultLanguage)
{
    rec.country = r.text(QStringLiteral("country"));
    rec.city = r.text(QStringLiteral("city"));
    rec.municipality = r.text(QStringLiteral("municipality"));
    rec.projectRef = r.text(QStringLiteral("project_ref"));
    rec.projectAddress = r.text(QStringLiteral("project_address"));
    rec.clientAddress = r.text(QStringLiteral("client_address"));
    rec.technicianAddress = r.text(QStringLiteral("technician_address"));
    rec.projectDate = r.text(QStringLiteral("project_date"));
    // The default stands in for a missing or NULL column only. A stored '' stays '' and is left
    // for parseClientType to interpret later.
    rec.clientType = r.text(QStringLiteral("client_type"), QStringLiteral("physical"));
    rec.clientName = r.text(QStringLiteral("client_name"));
    // Optional columns keep NULL apart from '': NULL gives no value, while '' gives an empty text.
    // The plain text columns turn both into ''.
    rec.clientSurname = r.optionalText(QStringLiteral("client_surname"));
    rec.companyName = r.optionalText(QStringLiteral("company_name"));
    rec.rccmClient = r.optionalText(QStringLiteral("rccm_client"));
    rec.technicianName = r.text(QStringLiteral("technician_name"));
    rec.technicianSurname = r.optionalText(QStringLiteral("technician_surname"));
    rec.technicianTitle = r.text(QStringLiteral("technician_title"));
    rec.technicianRccm = r.text(QStringLiteral("technician_rccm"));
    rec.currency = r.text(QStringLiteral("currency"), QStringLiteral("EUR"));
    // The caller supplies this default, unlike the fixed ones for client type and currency, so
    // each kind of record can have its own.
    rec.language = r.text(QStringLiteral("language"), defaultLanguage);
    // The three numbers also accept an integer column, so a stored 45 reads as 45.0. Missing or
    // NULL gives 0.
    rec.hourlyRate = r.real(QStringLiteral("hourly_rate"));
    rec.kSg = r.real(QStringLiteral("k_sg"));
    rec.kUi = r.real(QStringLiteral("k_ui"));
}

// Adds to the caller's row instead of building a new one, so a record can put its own columns in
// the same map. The keys must match those of readProjectColumns, or a saved field would come back
// as its default.
template <typename Record>
void writeProjectColumns(const Record& rec, sql::Row& row)
{
    row.insert(QStringLiteral("country"), rec.country);
    row.insert(QStringLiteral("city"), rec.city);
    row.insert(QStringLiteral("municipality"), rec.municipality);
    row.insert(QStringLiteral("project_ref"), rec.projectRef);
    row.insert(QStringLiteral("project_address"), rec.projectAddress);
    row.insert(QStringLiteral("client_address"), rec.clientAddress);
    row.insert(QStringLiteral("technician_address"), rec.technicianAddress);
    row.insert(QStringLiteral("project_date"), rec.projectDate);
    row.insert(QStringLiteral("client_type"), rec.clientType);
    row.insert(QStringLiteral("client_name"), rec.clientName);
    row.insert(QStringLiteral("client_surname"), rec.clientSurname);
    row.insert(QStringLiteral("company_name"), rec.companyName);
    row.insert(QStringLiteral("rccm_client"), rec.rccmClient);
    row.insert(QStringLiteral("technician_name"), rec.technicianName);
    row.insert(QStringLiteral("technician_surname"), rec.technicianSurname);
    row.insert(QStringLiteral("technician_title"), rec.technicianTitle);
    row.insert(QStringLiteral("technician_rccm"), rec.technicianRccm);
    row.insert(QStringLiteral("currency"), rec.currency);
    row.insert(QStringLiteral("language"), rec.language);
    row.insert(QStringLiteral("hourly_rate"), rec.hourlyRate);
    row.insert(QStringLiteral("k_sg"), rec.kSg);
    row.insert(QStringLiteral("k_ui"), rec.kUi);
}

// Fields that keep their type from one record to the other (every project
// field but the date and the three enumerations).
template <typename From, typename To>
void copyPlainProjectFields(const From& from, To& to)
{
    to.country = from.country;
    to.city = from.city;
    to.municipality = from.municipality;
    to.projectRef = from.projectRef;
    to.projectAddress = from.projectAddress;
    to.clientAddress = from.clientAddress;
    to.technicianAddress = from.technicianAddress;
    to.clientName = from.clientName;
    to.clientSurname = from.clientSurname;
    to.companyName = from.companyName;
    to.rccmClient = from.rccmClient;
    to.technicianName = from.technicianName;
    to.technicianSurname = from.technicianSurname;
    to.technicianTitle = from.technicianTitle;
    to.technicianRccm = from.technicianRccm;
    to.hourlyRate = from.hourlyRate;
    to.kSg = from.kSg;
    to.kUi = from.kUi;
}

// Row form to record: '' or an unreadable project date is no date.
template <typename Record, typename Domain>
void projectFieldsToDomain(const Record& rec, Domain& out)
{
    copyPlainProjectFields(rec, out);
    // Both cases end as no date, so a load never fails on this column. Saving the record again
    // then writes '' through projectFieldsToRecord, and the unreadable text is not kept.
    out.projectDate = rec.projectDate.isEmpty() ? std::nullopt : parseStoredTime(rec.projectDate);
    out.clientType = parseClientType(rec.clientType);
    out.currency = parseCurrencyCode(rec.currency);
    out.language = parseLanguageCode(rec.language);
}

// The reverse of projectFieldsToDomain. Each text written here must be one that the matching parse
// function there reads back as the same value.
template <typename Domain, typename Record>
void projectFieldsToRecord(const Domain& in, Record& rec)
{
    copyPlainProjectFields(in, rec);
    // No date and an invalid date both become '', since storedTimeText gives '' for an invalid
    // time. Either one reads back as no date.
    rec.projectDate = in.projectDate ? storedTimeText(*in.projectDate) : QString();
    rec.clientType = storedKey(in.clientType);
    rec.currency = currencyLabel(in.currency);
    rec.language = storedKey(in.language);
}

// For two records of the same form, where the date and the enumerations have matching types too.
// Nothing is parsed or formatted, so between row forms even an unreadable date text passes
// unchanged.
template <typename From, typename To>
void copyProjectFields(const From& from, To& to)
{
    copyPlainProjectFields(from, to);
    to.projectDate = from.projectDate;
    to.clientType = from.clientType;
    to.currency = from.currency;
    to.language = from.language;
}

QString clientDisplayName(ClientType type, const QString& name,
                          const std::optional<QString>& surname,
                          const std::optional<QString>& company);

QString fullName(const QString& name, const std::optional<QString>& surname);

} // namespace qd::detail
