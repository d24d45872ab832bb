#pragma once

// The project file (".qrdevis"): one JSON object holding a project's record,
// its live rows, its zones, its pricing and its two signature images. It is
// outside input when read: every value is checked against its column's type,
// every identifier is replaced, and the whole import is one transaction.

#include "core/errors.h"
#include "store/interfaces/project_file_repository.h"
#include "store/sqlite/database.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <utility>
#include <vector>

namespace qd {

class AppContainer;
class Clock;
class KnownFolders;

inline constexpr const char* kProjectFileFormat = "quorel-devis-project";
inline constexpr int kProjectFileVersion = 2;
inline constexpr const char* kProjectFileAppVersion = "1.4.3";
inline constexpr const char* kProjectFileExtension = "qrdevis";
// Larger files are refused before they are read.
inline constexpr qint64 kProjectFileMaxBytes = 52'428'800;

// A file that is not a project file we can read. message() is the code:
// "too_large", "not_a_project_file", "invalid_json" or "invalid_value" (a
// value whose JSON type does not fit its column, or null for a column that
// takes none).
class ProjectFileFormatError : public AppException {
public:
    using AppException::AppException;
};

// One stored record, its columns in table order.
using ColumnList = std::vector<std::pair<QString, sql::Value>>;

// The content a project carries besides its own record.
struct ProjectContent {
    std::vector<ColumnList> rows;
    std::vector<ColumnList> zones;
    std::vector<ColumnList> pricing;
};

class SqliteProjectFileRepository final : public ProjectFileRepository {
public:
    SqliteProjectFileRepository(AppDatabase& database, QString userId, const KnownFolders& folders,
                                const Clock& clock);

    QString buildProjectFileJson(const QString& draftId) override;
    // The records and the signature files come in together: a failure at
    // any step, a signature write included, leaves none of them. A
    // signature that is not Base64 is left out.
    QString importProjectFile(const QString& text) override;
    void copyProjectContent(const QString& sourceProjectId, const QString& targetProjectId) override;

    // The project's live rows by order number, its zones and its pricing, on
    // the open database or inside a running transaction.
    static ProjectContent readProjectContent(sql::Database& db, const QString& projectId);
    // Inserts the content for the target project under new row and zone
    // ids, rows pointed at the new ids of their zones; runs inside the
    // caller's transaction.
    static void insertProjectContent(sql::Database& db, const ProjectContent& content, const QString& targetId);
    // The entries of the record whose key is a column of the table, in the
    // record's order.
    static ColumnList keepTableColumns(sql::Database& db, const QString& table, const ColumnList& record);

private:
    const KnownFolders& m_folders;
    const Clock& m_clock;
};

// A decoded JSON value as a list of objects: anything but an array gives an
// empty list, and items that are not objects are skipped.
std::vector<QJsonObject> toColumnMapList(const QJsonValue& value);

// A project file's text: refused with "too_large" above the size limit
// (before reading) and with "not_a_project_file" when it is not UTF-8; a
// file that cannot be read throws StorageException.
QString readProjectFileText(const QString& path);

// The file name offered when saving: the client display name with all but
// ASCII letters, digits, "_", white space and "-" removed, trimmed, each run
// of white space made one "_"; "projet" when nothing is left; ".qrdevis"
// appended.
QString suggestedProjectFileName(const QString& clientDisplayName);

// The chosen path with ".qrdevis" appended unless it already ends with it in
// any letter case.
QString withProjectFileExtension(const QString& path);

// Registers SqliteProjectFileRepository as the user-bound
// ProjectFileRepository.
void registerProjectFileRepository(AppContainer& container);

} // namespace qd
