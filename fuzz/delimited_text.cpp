// Delimited bills of quantities (CSV, TSV) as the import dialog reads them:
// parseDelimitedFile on a file (the read and its size limit, strict UTF-8,
// the separator picked by the file's kind, then the records). The first
// byte picks the kind ("T": a .tsv file, anything else .csv); the rest is
// the file.

#include "fuzz/boq_rows_check.h"

namespace qd::fuzz {
void initialize() {}
} // namespace qd::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qd;
    using namespace qd::fuzz;
    const bool tsv = size > 0 && data[0] == 'T';
    const QByteArray bytes = size > 0 ? bytesOf(data + 1, size - 1) : QByteArray();
    const QString path = writeScratchFile(tsv ? QStringLiteral("rows.tsv") : QStringLiteral("rows.csv"), bytes);
    BoqImportResult result;
    try {
        result = parseDelimitedFile(path);
    } catch (const BoqReadError&) {
        return 0; // refused with a message for the user
    }
    checkImportRows(result.rows);
    check(result.importedCount == result.rows.size(), "the imported count is the number of rows");
    check(result.skippedCount >= 0, "the skipped count is not negative");
    check(!result.rows.isEmpty() || !result.errors.isEmpty(), "a file without rows says why");
    return 0;
}
