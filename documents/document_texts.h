#pragma once

// Texts that exported documents share: the file name of an export and the
// document date.

#include <QDate>
#include <QString>

namespace qd {

// "14/03/2025": day and month on two digits, then the year; empty for an
// invalid date.
QString formatDateDdMmYyyy(const QDate& date);

// The client's name as it goes into a file name: only ASCII letters, digits,
// "_" and white space kept, then every white-space character made "_".
QString exportFileNamePart(const QString& clientDisplayName);

// prefix + exportFileNamePart(client) + "_" + yyyyMMdd + "." + extension:
// ("Metre_", "Dupont & Fils", 2026-01-05, "pdf") gives
// "Metre_Dupont__Fils_20260105.pdf".
QString exportFileName(const QString& prefix, const QString& clientDisplayName, const QDate& date,
                       const QString& extension);

} // namespace qd
