// Whole xlsx workbooks: the sheet list, then each listed sheet (and one
// that is not listed) read as the import dialog reads them, with the counts
// of rows imported and skipped and the error that names the skipped ones. An input that
// begins with "PK" is taken as the archive itself; any other is a list of
// entries, each a line "--entry NAME--" and then its content, packed into
// an archive here, so that mutations reach the parts instead of breaking
// the archive's checksums.

#include "fuzz/boq_rows_check.h"

#include <zip.h>

#include <QFile>

#include <vector>

namespace qd::fuzz {

void initialize() {}

namespace {

QByteArray packedEntries(const QByteArray& input)
{
    struct Entry {
        QByteArray name, content;
    };
    std::vector<Entry> entries;
    for (const QByteArray& line : input.split('\n')) {
        if (line.startsWith("--entry ") && line.endsWith("--") && line.size() > 10) {
            entries.push_back({line.mid(8, line.size() - 10), {}});
            continue;
        }
        if (!entries.empty())
            entries.back().content += line + '\n';
    }
    const QString path = scratchFolder() + QStringLiteral("/book.xlsx");
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    check(archive != nullptr, "a scratch archive can be made");
    for (const Entry& entry : entries) {
        zip_source_t* source =
            zip_source_buffer(archive, entry.content.constData(), zip_uint64_t(entry.content.size()), 0);
        if (!source)
            continue;
        const zip_int64_t index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // An archive without entries is not written at all.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return {};
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

} // namespace qd::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qd;
    using namespace qd::fuzz;
    const QByteArray input = bytesOf(data, size);
    const QByteArray bytes = input.startsWith("PK") ? input : packedEntries(input);
    QStringList sheets;
    try {
        sheets = listXlsxSheets(bytes);
    } catch (const BoqReadError&) {
        return 0;
    }
    sheets << QStringLiteral("no such sheet");
    for (qsizetype i = 0; i < sheets.size() && i < 5; ++i) {
        BoqImportResult result;
        try {
            result = readXlsxSheet(bytes, sheets.at(i));
        } catch (const BoqReadError&) {
            continue; // refused with a message for the user
        }
        checkImportRows(result.rows);
        check(result.importedCount == result.rows.size(), "the imported count is the number of rows");
        check(result.skippedCount >= 0, "the skipped count is not negative");
        // The one error a sheet can give names the rows it skipped.
        check(result.errors.size() == (result.skippedCount > 0 ? 1 : 0),
              "a sheet says why exactly when it skipped rows");
        if (result.skippedCount > 10)
            check(result.errors.first().contains(QStringLiteral("(%1 in all)").arg(result.skippedCount)),
                  "the error of a sheet that skipped many rows says how many");
        else if (result.skippedCount > 0)
            check(result.errors.first().startsWith(result.skippedCount == 1 ? u"Row " : u"Rows ") &&
                      result.errors.first().section(QStringLiteral(" skipped:"), 0, 0).count(u',') ==
                          result.skippedCount - 1,
                  "the error names each row skipped");
    }
    return 0;
}
