// The xlsx reader: the ZIP archive, the XML reader fed a part a piece at a
// time, the workbook's sheets and relationships, shared strings, and a
// sheet's rows read into import rows.

#include "documents/boq_file_reader.h"
#include "documents/boq_row_reading.h"

#include <QDir>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace qd {

using namespace boq_reading;

namespace {

const QString kWorkbookPart = QStringLiteral("xl/workbook.xml");
const QString kWorkbookRelsPart = QStringLiteral("xl/_rels/workbook.xml.rels");
const QString kSharedStringsPart = QStringLiteral("xl/sharedStrings.xml");
// Cells kept over a whole sheet, gaps included; far above any real bill.
constexpr qint64 kMaxXlsxCells = 2'000'000;

[[noreturn]] void throwTooLarge() { throw BoqReadError(QStringLiteral("Workbook is too large to read")); }

class XlsxArchive {
public:
    explicit XlsxArchive(const QByteArray& bytes) : m_bytes(bytes)
    {
        // An empty buffer opens as an archive without entries.
        if (m_bytes.isEmpty())
            throw BoqReadError(QStringLiteral("Not an xlsx workbook"));
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
        if (source)
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (source && !m_zip)
            zip_source_free(source);
        zip_error_fini(&error);
        if (!m_zip)
            throw BoqReadError(QStringLiteral("Not an xlsx workbook"));
        if (zip_get_num_entries(m_zip, 0) > kMaxXlsxEntries) {
            zip_close(m_zip);
            m_zip = nullptr;
            throwTooLarge();
        }
    }
    ~XlsxArchive()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    XlsxArchive(const XlsxArchive&) = delete;
    XlsxArchive& operator=(const XlsxArchive&) = delete;

    // An entry inflated a piece at a time; what is inflated is capped
    // whatever size the entry declares.
    class Entry {
    public:
        Entry(zip_file_t* file, qint64 declared) : m_file(file), m_declared(declared) {}
        ~Entry() { zip_fclose(m_file); }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

        // The size the entry declares, or -1.
        qint64 declared() const { return m_declared; }
        // At most `size` more bytes; none at the entry's end.
        QByteArray next(qsizetype size)
        {
            QByteArray out(size, Qt::Uninitialized);
            const zip_int64_t got = zip_fread(m_file, out.data(), zip_uint64_t(size));
            if (got < 0)
                throw BoqReadError(QStringLiteral("Workbook is damaged"));
            m_inflated += got;
            if (m_inflated > kMaxXlsxPartBytes)
                throwTooLarge();
            out.truncate(qsizetype(got));
            return out;
        }

    private:
        zip_file_t* m_file;
        qint64 m_declared;
        qint64 m_inflated = 0;
    };

    // The entry open for reading; none when the archive has no such entry.
    std::unique_ptr<Entry> open(const QString& name) const
    {
        const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), 0);
        if (index < 0)
            return nullptr;
        zip_stat_t stat;
        zip_stat_init(&stat);
        const bool sized = zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE);
        if (sized && stat.size > zip_uint64_t(kMaxXlsxPartBytes))
            throwTooLarge();
        zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file)
            throw BoqReadError(QStringLiteral("Workbook is damaged"));
        return std::make_unique<Entry>(file, sized ? qint64(stat.size) : -1);
    }

    // The entry's bytes; none when the archive has no such entry.
    std::optional<QByteArray> read(const QString& name) const
    {
        const std::unique_ptr<Entry> entry = open(name);
        if (!entry)
            return std::nullopt;
        QByteArray out;
        if (entry->declared() >= 0)
            out.reserve(qsizetype(entry->declared()));
        for (;;) {
            const QByteArray piece = entry->next(65536);
            if (piece.isEmpty())
                return out;
            out.append(piece);
        }
    }

private:
    QByteArray m_bytes;
    zip_t* m_zip = nullptr;
};

void checkXml(const QXmlStreamReader& xml)
{
    if (xml.hasError())
        throw BoqReadError(QStringLiteral("Workbook is damaged: %1").arg(xml.errorString()));
}

struct SheetEntry {
    QString name;
    QString relationshipId;
};

QList<SheetEntry> readSheetEntries(const QByteArray& workbookXml)
{
    QList<SheetEntry> sheets;
    QXmlStreamReader xml(workbookXml);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"sheet")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (!attributes.hasAttribute(QStringLiteral("name")))
            continue;
        SheetEntry entry{attributes.value(QStringLiteral("name")).toString(), {}};
        // The relationship id is the "id" attribute of the relationships
        // namespace, whatever prefix the writer gave it.
        for (const QXmlStreamAttribute& a : attributes)
            if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                entry.relationshipId = a.value().toString();
        sheets.append(entry);
    }
    checkXml(xml);
    return sheets;
}

int columnIndex(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    while (i < reference.size() && reference[i] >= u'A' && reference[i] <= u'Z') {
        column = column * 26 + (reference[i].unicode() - u'A' + 1);
        if (column > kMaxXlsxColumns)
            return -1;
        ++i;
    }
    if (i == 0 || i == reference.size())
        return -1;
    for (qsizetype j = i; j < reference.size(); ++j)
        if (!reference[j].isDigit())
            return -1;
    return column - 1;
}

// An XML reader fed a part a piece at a time: it then decodes and scans
// what stays in the cache instead of the whole part at once, and answers
// the same tokens. Its text readers stand in for the reader's own, which
// would stop at the end of a piece. The pieces come from the part in
// memory, or straight from the archive as they are inflated.
class PieceReader {
public:
    // A part that is not plain UTF-8 goes to the reader in one piece, as
    // pieces would be decoded otherwise than the whole.
    PieceReader(const QByteArray& part, qsizetype pieceBytes)
        : m_part(&part),
          m_pieceBytes(plainUtf8(part) ? std::max<qsizetype>(1, pieceBytes) : std::max<qsizetype>(1, part.size()))
    {
        feed();
    }
    // Raises BoqReadError when the entry proves not to be plain UTF-8.
    PieceReader(XlsxArchive::Entry& entry, qsizetype pieceBytes) : m_entry(&entry), m_pieceBytes(pieceBytes)
    {
        feed();
    }

    QXmlStreamReader& xml() { return m_xml; }
    bool atEnd() const { return m_xml.atEnd(); }

    QXmlStreamReader::TokenType readNext()
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::Invalid
                && m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !m_done && feed())
                continue;
            return token;
        }
    }

    // The element's text, its children's included, as readElementText
    // reads it: comments and instructions skipped, an error ends it.
    QString elementText()
    {
        QString text;
        for (;;) {
            switch (readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                text += m_xml.text();
                break;
            case QXmlStreamReader::EndElement:
                return text;
            case QXmlStreamReader::StartElement:
                text += elementText();
                break;
            case QXmlStreamReader::ProcessingInstruction:
            case QXmlStreamReader::Comment:
                break;
            default:
                if (m_xml.hasError())
                    return text;
            }
        }
    }

    // Every text run inside the current element, joined (rich text keeps
    // its words); leaves the reader on the element's end.
    QString joinedRuns()
    {
        QString text;
        int depth = 1;
        while (depth > 0 && !atEnd()) {
            readNext();
            if (m_xml.isStartElement()) {
                if (m_xml.name() == u"t")
                    text += elementText();
                else
                    ++depth;
            } else if (m_xml.isEndElement()) {
                --depth;
            }
        }
        return text;
    }

    // Raises the reader's error. The reader ends the document where the
    // root element closes at the end of a piece, before what follows; when
    // something was left, the whole part is read once more to judge it (a
    // part read from the archive is judged by the caller). A fault met in
    // pieces may be worded otherwise than the same fault met in the whole
    // part: a part in memory is then read whole once more, so that the
    // user reads the same text however the part was fed.
    void check()
    {
        if (m_part && (m_xml.hasError() || !m_done) && m_pieceBytes < m_part->size()) {
            QXmlStreamReader whole(*m_part);
            while (!whole.atEnd())
                whole.readNext();
            checkXml(whole);
        } else if (!m_xml.hasError() && !m_done && !m_part) {
            if (!m_held.isEmpty() || !m_entry->next(m_pieceBytes).isEmpty())
                throw BoqReadError(QStringLiteral("Workbook part goes on after its end"));
        }
        checkXml(m_xml);
    }

private:
    // Hands the reader the next piece; false when the part is all read.
    // The reader misses a "]]>" in content that the end of a piece cuts:
    // no piece ends in "]" but the last.
    bool feed()
    {
        QByteArray piece;
        if (m_part) {
            qsizetype end = std::min(m_part->size(), m_fed + m_pieceBytes);
            while (end < m_part->size() && m_part->at(end - 1) == ']')
                ++end;
            piece = QByteArray::fromRawData(m_part->constData() + m_fed, end - m_fed);
            m_fed = end;
            m_done = m_fed == m_part->size();
        } else {
            do {
                const QByteArray next = m_entry->next(m_pieceBytes);
                m_done = next.isEmpty();
                checkUtf8(next);
                piece = m_held + next;
                m_held.clear();
                if (!m_done) {
                    qsizetype keep = piece.size();
                    while (keep > 0 && piece[keep - 1] == ']')
                        --keep;
                    m_held = piece.sliced(keep);
                    piece.truncate(keep);
                }
            } while (piece.isEmpty() && !m_done);
        }
        if (piece.isEmpty())
            return false;
        m_xml.addData(piece);
        return true;
    }

    // UTF-8 throughout, and no other encoding declared.
    static bool plainUtf8(QByteArrayView part) { return part.isValidUtf8() && !declaresOtherEncoding(part); }

    static bool declaresOtherEncoding(QByteArrayView part)
    {
        if (part.startsWith("\xEF\xBB\xBF"))
            part = part.sliced(3);
        if (!part.startsWith("<?xml"))
            return false;
        const qsizetype end = part.indexOf("?>");
        if (end < 0)
            return true;
        const QByteArrayView declaration = part.first(end);
        const qsizetype at = declaration.indexOf("encoding");
        if (at < 0)
            return false;
        QByteArrayView rest = declaration.sliced(at + 8).trimmed();
        if (!rest.startsWith('='))
            return true;
        rest = rest.sliced(1).trimmed();
        if (rest.isEmpty() || (rest[0] != '"' && rest[0] != '\''))
            return true;
        const qsizetype close = rest.indexOf(rest[0], 1);
        return close < 0 || rest.sliced(1, close - 1).compare("UTF-8", Qt::CaseInsensitive) != 0;
    }

    // An entry is checked a piece at a time; a character cut by the end of
    // a piece is checked with the next one.
    void checkUtf8(QByteArrayView piece)
    {
        const auto notPlain = [] { return BoqReadError(QStringLiteral("Workbook part is not plain UTF-8")); };
        if (m_checkedFirst == false) {
            m_checkedFirst = true;
            if (declaresOtherEncoding(piece))
                throw notPlain();
        }
        if (piece.isEmpty()) {
            if (!m_cut.isEmpty())
                throw notPlain();
            return;
        }
        QByteArray joined = m_cut;
        joined.append(piece);
        // The last character's first byte, and whether all of it is here.
        qsizetype start = joined.size();
        while (start > 0 && joined.size() - start < 4 && (uchar(joined[start - 1]) & 0xC0) == 0x80)
            --start;
        qsizetype whole = joined.size();
        if (start > 0) {
            const uchar lead = uchar(joined[start - 1]);
            const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (start - 1 + length > joined.size())
                whole = start - 1;
        }
        if (!QByteArrayView(joined).first(whole).isValidUtf8())
            throw notPlain();
        m_cut = joined.sliced(whole);
    }

    const QByteArray* m_part = nullptr;
    XlsxArchive::Entry* m_entry = nullptr;
    const qsizetype m_pieceBytes;
    qsizetype m_fed = 0;
    bool m_done = false;
    bool m_checkedFirst = false;
    QByteArray m_cut;
    QByteArray m_held; // closing brackets kept for the next piece
    QXmlStreamReader m_xml;
};

} // namespace

QStringList listSheetNames(const QByteArray& workbookXml)
{
    QStringList names;
    for (const SheetEntry& e : readSheetEntries(workbookXml))
        names.append(e.name);
    return names;
}

std::optional<QString> findSheetRelationshipId(const QByteArray& workbookXml, int sheetPosition)
{
    const QList<SheetEntry> sheets = readSheetEntries(workbookXml);
    if (sheetPosition < 0 || sheetPosition >= sheets.size() || sheets[sheetPosition].relationshipId.isEmpty())
        return std::nullopt;
    return sheets[sheetPosition].relationshipId;
}

std::optional<QString> findRelationshipTarget(const QByteArray& relationshipsXml, const QString& id)
{
    QXmlStreamReader xml(relationshipsXml);
    std::optional<QString> target;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!target && xml.isStartElement() && xml.name() == u"Relationship"
            && xml.attributes().value(QStringLiteral("Id")) == id) {
            const QStringView value = xml.attributes().value(QStringLiteral("Target"));
            if (!value.isEmpty())
                target = value.toString();
        }
    }
    checkXml(xml);
    return target;
}

QString resolveWorkbookTarget(const QString& target)
{
    // Relative targets are relative to the workbook's folder; absolute ones
    // name the archive entry from its root.
    const QString joined = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
    const QString cleaned = QDir::cleanPath(joined);
    if (cleaned.startsWith(QStringLiteral("..")) || cleaned.startsWith(u'/'))
        return {};
    return cleaned;
}

namespace {

QStringList sharedStringsOf(PieceReader& reader)
{
    QStringList strings;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.xml().isStartElement() && reader.xml().name() == u"si")
            strings.append(reader.joinedRuns());
    }
    reader.check();
    return strings;
}

} // namespace

QStringList parseSharedStrings(const QByteArray& sharedStringsXml, qsizetype pieceBytes)
{
    PieceReader reader(sharedStringsXml, pieceBytes);
    return sharedStringsOf(reader);
}

QList<QStringList> parseSheetXmlRows(const QByteArray& sheetXml, const QStringList& sharedStrings)
{
    return parseSheetRows(sheetXml, sharedStrings, nullptr);
}

namespace {

// The sheet's rows one at a time, in document order, each with its number
// in the sheet (its r attribute, or the one after the previous row): a
// sheet of thousands of rows is read without holding all its cells.
template <typename Visit>
void forEachSheetRow(PieceReader& reader, const QStringList& sharedStrings, Visit&& visit)
{
    int rowNumber = 0;
    qint64 cellBudget = kMaxXlsxCells;
    QXmlStreamReader& xml = reader.xml();
    QList<std::pair<int, QString>> cells;
    bool inRow = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"row") {
                inRow = true;
                cells.clear();
                // The sheet's own row number, for messages; the next one
                // when it is missing.
                bool ok = false;
                const int written = xml.attributes().value(QStringLiteral("r")).toInt(&ok);
                rowNumber = ok && written > rowNumber ? written : rowNumber + 1;
            } else if (inRow && xml.name() == u"c") {
                const QXmlStreamAttributes attributes = xml.attributes();
                const int column = columnIndex(attributes.value(QStringLiteral("r")));
                const QStringView type = attributes.value(QStringLiteral("t"));
                std::optional<QString> raw;
                std::optional<QString> inline_;
                int depth = 1;
                while (depth > 0 && !reader.atEnd()) {
                    reader.readNext();
                    if (xml.isStartElement()) {
                        if (xml.name() == u"v" && !raw)
                            raw = reader.elementText();
                        else if (xml.name() == u"is" && !inline_)
                            inline_ = reader.joinedRuns();
                        else
                            ++depth;
                    } else if (xml.isEndElement()) {
                        --depth;
                    }
                }
                if (column < 0)
                    continue;
                QString value = raw.value_or(QString());
                if (type == u"s" && !value.isEmpty()) {
                    bool ok = false;
                    const int index = value.toInt(&ok);
                    if (ok && index >= 0 && index < sharedStrings.size())
                        value = sharedStrings[index];
                } else if (type == u"inlineStr" && inline_) {
                    value = *inline_;
                }
                cells.append({column, value});
            }
        } else if (xml.isEndElement() && xml.name() == u"row") {
            inRow = false;
            if (cells.isEmpty())
                continue;
            int width = 0;
            for (const auto& [column, value] : cells)
                width = std::max(width, column + 1);
            cellBudget -= width;
            if (cellBudget < 0)
                throwTooLarge();
            QStringList row(width);
            for (auto& [column, value] : cells)
                row[column] = std::move(value);
            visit(rowNumber, row);
        }
    }
    reader.check();
}

} // namespace

QList<QStringList> parseSheetRows(const QByteArray& sheetXml, const QStringList& sharedStrings,
                                  QList<int>* rowNumbers, qsizetype pieceBytes)
{
    QList<QStringList> rows;
    PieceReader reader(sheetXml, pieceBytes);
    forEachSheetRow(reader, sharedStrings, [&](int rowNumber, QStringList& row) {
        rows.append(std::move(row));
        if (rowNumbers)
            rowNumbers->append(rowNumber);
    });
    return rows;
}

QStringList listXlsxSheets(const QByteArray& fileBytes)
{
    const XlsxArchive archive(fileBytes);
    const std::optional<QByteArray> workbook = archive.read(kWorkbookPart);
    return workbook ? listSheetNames(*workbook) : QStringList();
}

QList<BoqImportRow> readXlsxSheetRows(const QByteArray& fileBytes, const QString& sheetName)
{
    return readXlsxSheet(fileBytes, sheetName).rows;
}

namespace {

// The sheet's rows as import rows: rows whose figures are out of range are
// counted as skipped and named in the errors; rows without a description
// are dropped without a count.
BoqImportResult sheetRowsOf(PieceReader& sheet, const QStringList& shared)
{
    BoqImportResult result;
    bool haveHeader = false;
    ColumnMap columns;
    QList<int> outOfRange;
    BoqImportRow row;
    CellViews cells;
    RepeatedTexts repeated;
    forEachSheetRow(sheet, shared, [&](int rowNumber, const QStringList& table) {
        if (!haveHeader) {
            haveHeader = true;
            columns = findColumns(table);
            return;
        }
        cells.assign(table.cbegin(), table.cend());
        switch (readRow(cells, columns, repeated, row)) {
        case RowOutcome::read:
            result.rows.append(std::move(row));
            break;
        case RowOutcome::outOfRange:
            outOfRange.append(rowNumber);
            ++result.skippedCount;
            break;
        case RowOutcome::noDescription:
            break; // dropped silently, as spreadsheets end in empty rows
        }
    });
    if (!outOfRange.isEmpty())
        result.errors.append(outOfRangeText(outOfRange, "Row", "Rows"));
    result.importedCount = int(result.rows.size());
    return result;
}

} // namespace

BoqImportResult readXlsxSheet(const QByteArray& fileBytes, const QString& sheetName)
{
    BoqImportResult result;
    const XlsxArchive archive(fileBytes);
    const std::optional<QByteArray> workbook = archive.read(kWorkbookPart);
    if (!workbook)
        return result;
    const int position = int(listSheetNames(*workbook).indexOf(sheetName));
    if (position < 0)
        return result;
    const std::optional<QByteArray> rels = archive.read(kWorkbookRelsPart);
    if (!rels)
        return result;
    const std::optional<QString> id = findSheetRelationshipId(*workbook, position);
    if (!id)
        return result;
    const std::optional<QString> target = findRelationshipTarget(*rels, *id);
    if (!target)
        return result;
    const QString part = resolveWorkbookTarget(*target);
    if (part.isEmpty())
        return result;
    // The sheet and its strings are read as they are inflated. A faulty
    // workbook is read again the long way (the sheet whole, then the
    // strings, then the rows), which names its first fault as ever.
    try {
        const std::unique_ptr<XlsxArchive::Entry> sheet = archive.open(part);
        if (!sheet)
            return result;
        QStringList shared;
        if (const std::unique_ptr<XlsxArchive::Entry> strings = archive.open(kSharedStringsPart)) {
            PieceReader reader(*strings, kXmlPieceBytes);
            shared = sharedStringsOf(reader);
        }
        PieceReader reader(*sheet, kXmlPieceBytes);
        return sheetRowsOf(reader, shared);
    } catch (const BoqReadError&) {
    }
    const std::optional<QByteArray> sheet = archive.read(part);
    if (!sheet)
        return result;
    QStringList shared;
    if (const std::optional<QByteArray> strings = archive.read(kSharedStringsPart))
        shared = parseSharedStrings(*strings);
    PieceReader reader(*sheet, kXmlPieceBytes);
    return sheetRowsOf(reader, shared);
}


} // namespace qd
