#pragma once

// Reading a bill of quantities prepared elsewhere (CSV, TSV or an xlsx
// workbook) into import rows. Nothing here touches the database.

#include "core/enums.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace qd {

struct BoqImportRow {
    QString description;
    CategoryType category = CategoryType::newConstruction;
    std::optional<double> length;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> quantity;
    double unitPrice = 0.0;
    UnitType unit = UnitType::m2;
    QString notes;
    QString section;

    friend bool operator==(const BoqImportRow&, const BoqImportRow&) = default;
};

struct BoqImportResult {
    QList<BoqImportRow> rows;
    QStringList errors;
    int importedCount = 0;
    int skippedCount = 0;
};

// A file that cannot be read at all: missing rights, too large, not UTF-8,
// not a workbook. Its text is shown to the user as it is.
class BoqReadError : public std::runtime_error {
public:
    explicit BoqReadError(const QString& message);
    QString text() const;
};

// Caps on what is read and inflated, so a hostile file cannot exhaust memory.
inline constexpr qint64 kMaxBoqFileBytes = 32LL * 1024 * 1024;
inline constexpr qint64 kMaxXlsxPartBytes = 64LL * 1024 * 1024;
inline constexpr qint64 kMaxXlsxEntries = 10000;
inline constexpr qsizetype kMaxBoqLineChars = 1024 * 1024;
// Excel's last column (XFD).
inline constexpr int kMaxXlsxColumns = 16384;

enum class BoqColumn { description, unitPrice, quantity, length, width, height, unit, notes, section, total };

// The header words that name a column, lower case, in the order they are tried.
const QStringList& boqColumnSynonyms(BoqColumn column);

// The whole file, at most kMaxBoqFileBytes; raises BoqReadError when it
// cannot be read or is larger.
QByteArray readBoqFileBytes(const QString& path);

// A .csv or .tsv file. Content problems come back in the result's errors;
// a file that cannot be read raises BoqReadError.
// (characters read, characters in all), called now and then while reading.
using BoqReadProgress = std::function<void(qint64 done, qint64 total)>;

BoqImportResult parseDelimitedFile(const QString& path);
BoqImportResult parseDelimitedFile(const QString& path, const BoqReadProgress& progress);
BoqImportResult parseDelimitedText(const QString& text, QChar separator);
BoqImportResult parseDelimitedText(const QString& text, QChar separator, const BoqReadProgress& progress);
// The separator of a .csv text, decided on its header line.
QChar detectCsvSeparator(const QString& text);
QStringList splitDelimitedLine(const QString& line, QChar separator);
int findHeaderColumn(const QStringList& headerCells, const QStringList& synonyms);
double parseImportNumber(const QString& text);
UnitType parseUnitText(const QString& text);

// The workbook's sheet names. Raises BoqReadError when the bytes are not a
// readable workbook archive; an archive without a workbook part gives none.
QStringList listXlsxSheets(const QByteArray& fileBytes);
// The rows of one sheet; none when the sheet or its parts are missing.
// Raises BoqReadError as listXlsxSheets does.
QList<BoqImportRow> readXlsxSheetRows(const QByteArray& fileBytes, const QString& sheetName);
// The same rows as a result: rows whose figures are out of range are
// counted as skipped and named in its errors. Rows without a description
// are dropped without a count.
BoqImportResult readXlsxSheet(const QByteArray& fileBytes, const QString& sheetName);

// The workbook parts, read with an XML reader (entities decoded once).
QStringList listSheetNames(const QByteArray& workbookXml);
std::optional<QString> findSheetRelationshipId(const QByteArray& workbookXml, int sheetPosition);
std::optional<QString> findRelationshipTarget(const QByteArray& relationshipsXml, const QString& id);
// The archive entry a workbook relationship target points at.
QString resolveWorkbookTarget(const QString& target);
// The XML reader takes a part this many bytes at a time.
inline constexpr qsizetype kXmlPieceBytes = 64 * 1024;
QStringList parseSharedStrings(const QByteArray& sharedStringsXml, qsizetype pieceBytes = kXmlPieceBytes);
QList<QStringList> parseSheetXmlRows(const QByteArray& sheetXml, const QStringList& sharedStrings);
// The same, with each kept row's number in the sheet (its r attribute, or
// the one after the previous row) appended to rowNumbers when given.
QList<QStringList> parseSheetRows(const QByteArray& sheetXml, const QStringList& sharedStrings,
                                  QList<int>* rowNumbers, qsizetype pieceBytes = kXmlPieceBytes);

} // namespace qd
