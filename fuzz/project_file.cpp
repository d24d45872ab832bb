// Project files (".qrdevis") read as "open a project file" reads them: the
// file's bytes (readProjectFileBytes), parseProjectFile, then the parsed
// file stored into a real database. Checks that a refused or failed import
// stores nothing, that an import stores no number that is not finite and no
// row whose quantity or total is not, that each row object becomes one row,
// that each signature image of the file lies under its own name with the
// file's bytes and none is left pending, and that the file the product then
// writes for the project opens again and gives the same file back but for
// the new ids.

#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "documents/project_file_format.h"
#include "documents/project_file_repository.h"
#include "fuzz/fuzz_support.h"
#include "store/app_database.h"
#include "store/data_folder.h"
#include "store/rows/computation_row_record.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <cstdio>
#include <memory>

namespace qd::fuzz {

namespace {

const char* const kTables[] = {"config_drafts", "computation_rows", "zones", "project_pricing"};

struct World {
    FixedKnownFolders folders{scratchFolder() + QStringLiteral("/Documents"), scratchFolder() + QStringLiteral("/Downloads"),
                              scratchFolder() + QStringLiteral("/AppData")};
    FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 15, 30, 250))};
    AppDatabase app{folders, clock};
    SqliteProjectFileRepository files{app, QStringLiteral("fuzz-user"), folders, clock};

    sql::Database& db() { return app.database(); }
    QString signatureFolder() { return resolveDataDirectory(folders) + QStringLiteral("/signatures"); }

    qint64 storedRecords()
    {
        qint64 n = 0;
        for (const char* table : kTables)
            n += *db().queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).integer();
        return n;
    }
    qsizetype signatureFiles() { return QDir(signatureFolder()).entryList(QDir::Files).size(); }

    void clear()
    {
        for (const char* table : kTables)
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        QDir signatures(signatureFolder());
        for (const QString& name : signatures.entryList(QDir::Files))
            signatures.remove(name);
    }
};

World* world = nullptr;

void checkNothingStored()
{
    check(world->storedRecords() == 0, "a refused or failed import stores no record");
    check(world->signatureFiles() == 0, "a refused or failed import leaves no signature file");
}

void checkStoredNumbersFinite()
{
    for (const char* table : kTables)
        for (const sql::Row& row : world->db().query(QStringLiteral("SELECT * FROM ") + QLatin1String(table)))
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                if (const auto real = it.value().real())
                    checkFinite(*real, "a stored number of an imported project file");
}

// What every screen and document computes from a stored row.
void checkRowQuantitiesFinite()
{
    for (const sql::Row& row : world->db().query(QStringLiteral("SELECT * FROM computation_rows"))) {
        const ComputationRow r = ComputationRowRecord::fromMap(row).toRow();
        checkFinite(computeRowQuantity(r), "the quantity of an imported row");
        checkFinite(computeRowQuantity(r) * r.unitPrice, "the total of an imported row");
        for (const MeasureLine& line : r.measureLines)
            checkFinite(line.quantity(r.calcMode, r.calcDensity), "the quantity of an imported measure line");
    }
}

QStringList idsOf(const QJsonObject& file, const char* list, const char* key)
{
    QStringList ids;
    for (const QJsonValue& record : file.value(QLatin1String(list)).toArray())
        ids << record.toObject().value(QLatin1String(key)).toString();
    return ids;
}

qsizetype objectCount(const QJsonValue& list)
{
    qsizetype n = 0;
    for (const QJsonValue& item : list.toArray())
        n += item.isObject() ? 1 : 0;
    return n;
}

QString quoted(const QString& id) { return QLatin1Char('"') + id + QLatin1Char('"'); }

// After a store: a signature file under its own name for each role whose
// image the file holds (Base64 that decodes to some bytes), holding those
// bytes, and nothing else in the folder (no file left pending).
void checkStoredSignatures(const QJsonObject& input, const QString& projectId)
{
    QMap<QString, QByteArray> expected;
    const QJsonObject signatures = input.value(QLatin1String("signatures")).toObject();
    for (const char* role : {"technician", "client"}) {
        const QJsonValue text = signatures.value(QLatin1String(role));
        if (!text.isString())
            continue;
        auto image = QByteArray::fromBase64Encoding(text.toString().toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
        if (image && !image.decoded.isEmpty())
            expected.insert(projectId + QLatin1Char('_') + QLatin1String(role) + QStringLiteral(".img"),
                            image.decoded);
    }
    const QDir folder(world->signatureFolder());
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    if (names != expected.keys()) {
        std::fprintf(stderr, "signature files: %s; expected: %s\n", qPrintable(names.join(u' ')),
                     qPrintable(expected.keys().join(u' ')));
        check(false, "a stored project file's signatures are under their own names, none pending");
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QFile file(folder.filePath(it.key()));
        check(file.open(QIODevice::ReadOnly) && file.readAll() == it.value(),
              "a stored signature file holds the file's image bytes");
    }
}

} // namespace

void initialize()
{
    QDir().mkpath(scratchFolder() + QStringLiteral("/Documents"));
    static World instance;
    world = &instance;
    // Durability is not under test: a commit need not wait for the disk.
    world->db().exec(QStringLiteral("PRAGMA synchronous = OFF"));
}

} // namespace qd::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qd;
    using namespace qd::fuzz;
    const QString path = writeScratchFile(QStringLiteral("project.qrdevis"), bytesOf(data, size));
    QString first;
    QByteArray bytes;
    try {
        bytes = readProjectFileBytes(path);
        const ProjectFileSchema schema = world->files.projectFileSchema();
        const ParsedProjectFile parsed = parseProjectFile(bytes, schema, world->files.newImportStamp());
        first = world->files.storeProjectFile(schema, parsed);
    } catch (const std::exception&) {
        // Refused as not a project file, or failed in the database: either
        // way nothing of it may stay.
        checkNothingStored();
        return 0;
    }
    checkStoredNumbersFinite();
    checkRowQuantitiesFinite();
    const QJsonObject input = QJsonDocument::fromJson(bytes).object();
    checkStoredSignatures(input, first);
    check(*world->db().queryValue(QStringLiteral("SELECT COUNT(*) FROM computation_rows")).integer() ==
              objectCount(input.value(QLatin1String("rows"))),
          "each row object of the file becomes one row");

    // What the product writes for the project opens again, and writes the
    // same file but for the new ids.
    const QString saved = world->files.buildProjectFileJson(first);
    QString second;
    try {
        second = world->files.importProjectFile(saved);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reopening the written file failed: %s\n", e.what());
        check(false, "a project file the product writes opens again");
    }
    const QString resaved = world->files.buildProjectFileJson(second);

    const QJsonObject before = QJsonDocument::fromJson(saved.toUtf8()).object();
    const QJsonObject after = QJsonDocument::fromJson(resaved.toUtf8()).object();
    const QStringList oldRows = idsOf(before, "rows", "row_id"), newRows = idsOf(after, "rows", "row_id");
    const QStringList oldZones = idsOf(before, "zones", "zone_id"), newZones = idsOf(after, "zones", "zone_id");
    check(oldRows.size() == newRows.size() && oldZones.size() == newZones.size(),
          "a reopened project file has as many rows and zones");
    QString expected = saved;
    expected.replace(quoted(first), quoted(second));
    for (qsizetype i = 0; i < oldRows.size(); ++i)
        expected.replace(quoted(oldRows[i]), quoted(newRows[i]));
    for (qsizetype i = 0; i < oldZones.size(); ++i)
        expected.replace(quoted(oldZones[i]), quoted(newZones[i]));
    if (resaved != expected) {
        std::fprintf(stderr, "written:\n%s\nwritten again:\n%s\n", qPrintable(saved), qPrintable(resaved));
        check(false, "a reopened project file is written the same but for its ids");
    }

    world->clear();
    return 0;
}
