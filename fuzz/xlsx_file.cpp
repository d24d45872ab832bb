// Whole xlsx workbooks: the sheet list, then each listed sheet (and one
// that is not listed) read as the import dialog reads them.

#include "fuzz/boq_rows_check.h"

namespace qd::fuzz {
void initialize() {}
} // namespace qd::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qd;
    using namespace qd::fuzz;
    const QByteArray bytes = bytesOf(data, size);
    QStringList sheets;
    try {
        sheets = listXlsxSheets(bytes);
    } catch (const BoqReadError&) {
        return 0;
    }
    sheets << QStringLiteral("no such sheet");
    for (qsizetype i = 0; i < sheets.size() && i < 5; ++i) {
        try {
            checkImportRows(readXlsxSheetRows(bytes, sheets.at(i)));
        } catch (const BoqReadError&) {
        }
    }
    return 0;
}
