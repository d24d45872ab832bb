// The XML parts of a workbook without the ZIP archive around them, so that
// mutations reach the part readers instead of breaking a checksum. The input
// is up to four parts separated by a line "--part--": workbook,
// relationships, shared strings, sheet.

#include "fuzz/boq_rows_check.h"

namespace qd::fuzz {
void initialize() {}
} // namespace qd::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qd;
    using namespace qd::fuzz;
    const QList<QByteArray> parts = bytesOf(data, size).split('\n');
    QByteArray part[4];
    int at = 0;
    for (const QByteArray& line : parts) {
        if (line == "--part--") {
            if (++at == 4)
                break;
            continue;
        }
        part[at] += line + '\n';
    }
    const QByteArray& workbook = part[0];
    const QByteArray& relationships = part[1];
    try {
        const QStringList names = listSheetNames(workbook);
        for (int position = 0; position < names.size() + 1 && position < 5; ++position) {
            const std::optional<QString> id = findSheetRelationshipId(workbook, position);
            if (!id)
                continue;
            if (const std::optional<QString> target = findRelationshipTarget(relationships, *id))
                resolveWorkbookTarget(*target);
        }
        // The parts go to the XML reader in pieces: a few bytes a piece
        // read what the whole part in one piece reads, faults included.
        const auto outcome = [](const auto& read) {
            try {
                read();
            } catch (const BoqReadError& e) {
                return e.text();
            }
            return QString();
        };
        QStringList whole, pieces;
        const QString wholeFault = outcome([&] { whole = parseSharedStrings(part[2], part[2].size() + 1); });
        const QString piecesFault = outcome([&] { pieces = parseSharedStrings(part[2], 7); });
        check(wholeFault == piecesFault && whole == pieces, "shared strings read in pieces read as the whole part");
        QList<QStringList> wholeRows, pieceRows;
        QList<int> wholeNumbers, pieceNumbers;
        const QString wholeRowsFault =
            outcome([&] { wholeRows = parseSheetRows(part[3], whole, &wholeNumbers, part[3].size() + 1); });
        const QString pieceRowsFault = outcome([&] { pieceRows = parseSheetRows(part[3], whole, &pieceNumbers, 7); });
        check(wholeRowsFault == pieceRowsFault && wholeRows == pieceRows && wholeNumbers == pieceNumbers,
              "sheet rows read in pieces read as the whole part");

        const QStringList strings = parseSharedStrings(part[2]);
        for (const QStringList& row : parseSheetXmlRows(part[3], strings)) {
            check(!row.isEmpty(), "a sheet row without cells is dropped");
            check(row.size() <= kMaxXlsxColumns, "a sheet row stays within the column limit");
        }
    } catch (const BoqReadError&) {
    }
    return 0;
}
