// Delimited bills of quantities (CSV, TSV) as the import dialog reads them
// after the file: strict UTF-8, the separator as parseDelimitedFile picks it
// (detected for .csv, a tab for .tsv), then parseDelimitedText. The first
// byte picks the kind ("T": .tsv, anything else .csv); the rest is the file.
// The file read itself is left out: it reserves the whole size limit for
// every file, which the sanitizers make a hundred times slower than the
// parse.

#include "fuzz/boq_rows_check.h"

#include <QStringDecoder>

namespace qd::fuzz {
void initialize() {}
} // namespace qd::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qd;
    using namespace qd::fuzz;
    const bool tsv = size > 0 && data[0] == 'T';
    const QByteArray bytes = size > 0 ? bytesOf(data + 1, size - 1) : QByteArray();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return 0; // refused as not UTF-8 text
    BoqImportResult result;
    try {
        result = parseDelimitedText(text, tsv ? QChar(u'\t') : detectCsvSeparator(text));
    } catch (const BoqReadError&) {
        return 0; // refused with a message for the user
    }
    checkImportRows(result.rows);
    check(result.importedCount == result.rows.size(), "the imported count is the number of rows");
    check(result.skippedCount >= 0, "the skipped count is not negative");
    check(!result.rows.isEmpty() || !result.errors.isEmpty(), "a file without rows says why");
    return 0;
}
