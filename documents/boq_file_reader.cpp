#include "documents/boq_file_reader.h"

#include "documents/capped_read.h"
#include "store/rows/measure_line.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <array>
#include <charconv>
#include <deque>
#include <unordered_map>
#include <vector>
#include <cmath>
#include <memory>

namespace qd {

BoqReadError::BoqReadError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString BoqReadError::text() const { return QString::fromStdString(what()); }

namespace {

constexpr std::array kColumns{BoqColumn::description, BoqColumn::unitPrice, BoqColumn::quantity,
                              BoqColumn::length,      BoqColumn::width,     BoqColumn::height,
                              BoqColumn::unit,        BoqColumn::notes,     BoqColumn::section,
                              BoqColumn::total};

QStringList words(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* w : list)
        out.append(QString::fromUtf8(w));
    return out;
}

// Blanks and line ends around a line go; a tab never does, because in a
// tab-separated line it is an empty first or last cell.
QStringView trimKeepingTabs(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line[begin] != u'\t' && line[begin].isSpace())
        ++begin;
    while (end > begin && line[end - 1] != u'\t' && line[end - 1].isSpace())
        --end;
    return line.sliced(begin, end - begin);
}

// The records of a delimited text: a line break inside a quoted field
// belongs to the field. The quoting rule is the one splitDelimitedLine
// applies, so both agree on where fields and records end. Each record comes
// with the file line it starts on.
template <typename Visit>
void forEachRecord(QStringView text, QChar separator, Visit&& visit)
{
    bool inQuotes = false;
    bool atFieldStart = true;
    qsizetype start = 0;
    int lineNumber = 1;
    int startLine = 1;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        const bool end = i == n;
        const QChar ch = end ? QChar() : text[i];
        if (!end && inQuotes) {
            if (ch == u'"') {
                if (i + 1 < n && text[i + 1] == u'"')
                    ++i;
                else
                    inQuotes = false;
            } else if (ch == u'\n') {
                ++lineNumber;
            }
        } else if (end || ch == u'\n') {
            if (i - start > kMaxBoqLineChars)
                throw BoqReadError(QStringLiteral("Line %1 is too long").arg(startLine));
            visit(text.sliced(start, i - start), startLine);
            start = i + 1;
            startLine = ++lineNumber;
            atFieldStart = true;
            continue;
        } else if (ch == separator) {
            atFieldStart = true;
            continue;
        } else if (ch == u'"' && atFieldStart) {
            inQuotes = true;
            atFieldStart = false;
        } else if (ch != u' ') {
            atFieldStart = false;
        }
        if (i - start > kMaxBoqLineChars)
            throw BoqReadError(QStringLiteral("Line %1 is too long").arg(startLine));
    }
}

// One field holding quotes, as splitDelimitedLine reads it: the quote that
// opens it (after blanks) and the one that closes it go, a doubled quote
// inside is one quote. Copied a stretch at a time into `out`, whose room
// is kept from row to row.
void unquoteField(QStringView field, QString& out)
{
    out.resize(0);
    out.reserve(field.size());
    bool inQuotes = false;
    bool atFieldStart = true;
    qsizetype run = 0;
    const qsizetype n = field.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = field[i];
        if (inQuotes) {
            if (ch != u'"')
                continue;
            out.append(field.sliced(run, i - run));
            if (i + 1 < n && field[i + 1] == u'"') {
                out.append(u'"');
                ++i;
            } else {
                inQuotes = false;
            }
            run = i + 1;
        } else if (ch == u'"' && atFieldStart) {
            out.append(field.sliced(run, i - run));
            inQuotes = true;
            atFieldStart = false;
            run = i + 1;
        } else if (ch != u' ') {
            atFieldStart = false;
        }
    }
    out.append(field.sliced(run));
}

// splitDelimitedLine over a view: a field without any quote is a view of
// the line; one with quotes is rebuilt by the same rule in `owned`, whose
// texts keep their characters where they are while the list grows, and
// serve again for the next line.
void splitDelimitedView(QStringView line, QChar separator, std::vector<QStringView>& cells,
                        std::deque<QString>& owned)
{
    cells.clear();
    std::size_t used = 0;
    const qsizetype n = line.size();
    qsizetype start = 0;
    bool inQuotes = false;
    bool atFieldStart = true;
    bool quoted = false;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n) {
            const QChar ch = line[i];
            if (inQuotes) {
                if (ch == u'"') {
                    if (i + 1 < n && line[i + 1] == u'"')
                        ++i;
                    else
                        inQuotes = false;
                }
                continue;
            }
            if (ch == u'"' && atFieldStart) {
                inQuotes = true;
                quoted = true;
                atFieldStart = false;
                continue;
            }
            if (ch != separator) {
                if (ch != u' ')
                    atFieldStart = false;
                continue;
            }
        }
        const QStringView field = line.sliced(start, i - start);
        if (quoted) {
            if (used == owned.size())
                owned.emplace_back();
            QString& text = owned[used++];
            unquoteField(field, text);
            cells.push_back(text);
        } else {
            cells.push_back(field);
        }
        start = i + 1;
        atFieldStart = true;
        quoted = false;
    }
}

// A row's cells as views into the text they were read from (or into the
// few texts a quoted field had to be rebuilt in).
using CellViews = std::vector<QStringView>;

QStringView cellAt(const CellViews& cells, int index)
{
    return index >= 0 && std::size_t(index) < cells.size() ? cells[std::size_t(index)] : QStringView();
}

QString cleanText(const QString& cell)
{
    return cell.normalized(QString::NormalizationForm_C).trimmed();
}

// Below U+0300 (where combining marks begin) every text is already
// composed, so only a cell holding a higher character needs normalizing.
bool mayNeedComposing(QStringView cell)
{
    for (const QChar ch : cell)
        if (ch.unicode() >= 0x0300)
            return true;
    return false;
}

QString cleanText(QStringView cell)
{
    return mayNeedComposing(cell) ? cleanText(cell.toString()) : cell.trimmed().toString();
}

// cleanText for the texts that repeat down a file (sections, notes): each
// is kept once and every row that holds it shares it, instead of a copy of
// its own. Bounded, so a file of texts all different costs a lookup a row.
class RepeatedTexts {
public:
    QString operator()(QStringView cell)
    {
        if (mayNeedComposing(cell))
            return cleanText(cell);
        const QStringView text = cell.trimmed();
        if (text.isEmpty())
            return text.toString();
        if (const auto found = m_texts.find(text); found != m_texts.end())
            return found->second;
        QString owned = text.toString();
        if (m_texts.size() < kKept) {
            const QStringView key = owned; // the text's characters stay where they are
            m_texts.emplace(key, owned);
        }
        return owned;
    }

private:
    static constexpr std::size_t kKept = 1024;
    struct Hash {
        std::size_t operator()(QStringView v) const { return qHash(v); }
    };
    std::unordered_map<QStringView, QString, Hash> m_texts;
};

struct ColumnMap {
    std::array<int, kColumns.size()> index{};
    int operator[](BoqColumn c) const { return index[std::size_t(c)]; }
};

ColumnMap findColumns(const QStringList& rawHeader)
{
    QStringList header;
    header.reserve(rawHeader.size());
    for (const QString& cell : rawHeader)
        header.append(cleanText(cell).toLower());
    ColumnMap map;
    for (BoqColumn c : kColumns)
        map.index[std::size_t(c)] = findHeaderColumn(header, boqColumnSynonyms(c));
    return map;
}

// parseImportNumber without a text of its own: a plain figure ("-1 234,5",
// "12.50") is read from a small buffer; anything else goes the long way.
double importNumber(QStringView cell)
{
    char buffer[64];
    int size = 0;
    int commas = 0;
    int points = 0;
    int firstComma = -1;
    int firstPoint = -1;
    for (const QChar ch : cell.trimmed()) {
        const char16_t c = ch.unicode();
        if (c == u' ' || c == 0x00A0 || c == 0x202F)
            continue;
        const bool plain = (c >= u'0' && c <= u'9') || c == u',' || c == u'.' || (c == u'-' && size == 0);
        if (!plain || size == int(sizeof buffer) - 1)
            return parseImportNumber(cell.toString());
        if (c == u',' && commas++ == 0)
            firstComma = size;
        if (c == u'.' && points++ == 0)
            firstPoint = size;
        buffer[size++] = char(c);
    }
    if (size == 0)
        return 0.0;
    // The same marks rule as parseImportNumber.
    char mark = 0;      // the decimal mark, read as "."
    char grouping = 0;  // removed
    if (commas > 0 && points == 0) {
        if (commas > 1)
            grouping = ',';
        else
            mark = ',';
    } else if (commas > 0 && points > 0) {
        if (firstComma < firstPoint) {
            grouping = ',';
            mark = '.';
        } else {
            grouping = '.';
            mark = ',';
        }
    } else if (points > 1) {
        grouping = '.';
    } else if (points == 1) {
        mark = '.';
    }
    int kept = 0;
    int marks = 0;
    for (int i = 0; i < size; ++i) {
        char c = buffer[i];
        if (c == grouping)
            continue;
        if (c == mark) {
            c = '.';
            ++marks;
        }
        buffer[kept++] = c;
    }
    // Only "-digits[.digits]" is read here; the rest (two decimal marks,
    // a lone sign) is left to the long way, which refuses it the same way.
    const char* begin = buffer;
    const char* end = buffer + kept;
    const char* digits = *begin == '-' ? begin + 1 : begin;
    if (marks > 1 || digits == end || *digits == '.' || end[-1] == '.')
        return parseImportNumber(cell.toString());
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (stop != end)
        return parseImportNumber(cell.toString());
    return error == std::errc() && std::isfinite(value) ? value : 0.0;
}

UnitType unitOf(QStringView cell)
{
    const bool ascii = std::all_of(cell.begin(), cell.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii)
        return parseUnitText(mayNeedComposing(cell) ? cleanText(cell.toString()) : cell.toString());
    const QStringView t = cell.trimmed();
    const auto has = [&](QStringView s) { return t.contains(s, Qt::CaseInsensitive); };
    const auto is = [&](QStringView s) { return t.compare(s, Qt::CaseInsensitive) == 0; };
    if (has(u"m2"))
        return UnitType::m2;
    if (has(u"m3"))
        return UnitType::m3;
    if (has(u"ml") || is(u"m"))
        return UnitType::ml;
    if (has(u"kg"))
        return UnitType::kg;
    if (is(u"u") || has(u"pce") || has(u"unit"))
        return UnitType::unit;
    if (has(u"ft") || has(u"forfait") || has(u"ff"))
        return UnitType::forfait;
    return UnitType::m2;
}

enum class RowOutcome { read, noDescription, outOfRange };

// Reads one data line into `row`. A line whose price, quantity or total
// would not be a finite number once stored (a total over a tiny quantity,
// dimensions whose product overflows or underflows to 0) is refused: the
// store cannot keep it, and it must not take the file's other lines along.
RowOutcome readRow(const CellViews& cells, const ColumnMap& columns, RepeatedTexts& repeated, BoqImportRow& row)
{
    QString description = cleanText(cellAt(cells, columns[BoqColumn::description]));
    if (description.isEmpty())
        return RowOutcome::noDescription;
    const auto number = [&](BoqColumn c) { return importNumber(cellAt(cells, columns[c])); };
    const auto positive = [](double v) { return v > 0 ? std::optional<double>(v) : std::nullopt; };

    double price = number(BoqColumn::unitPrice);
    const double quantity = number(BoqColumn::quantity);
    const double length = number(BoqColumn::length);
    const double width = number(BoqColumn::width);
    const double height = number(BoqColumn::height);
    const double total = number(BoqColumn::total);
    if (price == 0 && total > 0) {
        double divisor = 1;
        if (quantity > 0)
            divisor = quantity;
        else if (length > 0 && width > 0)
            divisor = length * width;
        price = total / divisor;
    }
    // The quantity the row will store: the file's, else its dimensions'.
    const double stored = quantity > 0 ? quantity
                                       : applyCalcMode(CalcMode::volume, 1, positive(length), positive(width),
                                                       positive(height), std::nullopt);
    if (!std::isfinite(price) || !std::isfinite(stored) || !std::isfinite(stored * price))
        return RowOutcome::outOfRange;

    row = BoqImportRow{};
    row.description = std::move(description);
    row.unitPrice = price;
    row.quantity = positive(quantity);
    row.length = positive(length);
    row.width = positive(width);
    row.height = positive(height);
    row.unit = unitOf(cellAt(cells, columns[BoqColumn::unit]));
    row.notes = repeated(cellAt(cells, columns[BoqColumn::notes]));
    row.section = repeated(cellAt(cells, columns[BoqColumn::section]));
    return RowOutcome::read;
}

// The reason given for lines refused by readRow, e.g. "Lines 4, 9
// skipped: ...". Long lists are cut: the count says how many there were.
QString outOfRangeText(const QList<int>& numbers, const char* one, const char* many)
{
    constexpr qsizetype kShown = 10;
    QStringList shown;
    for (qsizetype i = 0; i < numbers.size() && i < kShown; ++i)
        shown << QString::number(numbers[i]);
    QString which = numbers.size() == 1 ? QString::fromLatin1(one) : QString::fromLatin1(many);
    which += u' ' + shown.join(QStringLiteral(", "));
    if (numbers.size() > kShown)
        which += QStringLiteral(", … (%1 in all)").arg(numbers.size());
    return which + QStringLiteral(" skipped: price, quantity or total out of range");
}

// ---- xlsx -----------------------------------------------------------------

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

const QStringList& boqColumnSynonyms(BoqColumn column)
{
    static const std::array<QStringList, kColumns.size()> lists{
        words({"description", "désignation", "descrizione", "designation", "item", "libellé", "libelle"}),
        words({"unit price", "prix unitaire", "prezzo unitario", "price", "prix", "prezzo", "pu", "p.u.", "p.u"}),
        words({"quantity", "quantité", "quantita", "quantità", "qty", "qté", "qte"}),
        words({"length", "longueur", "lunghezza", "long", "l"}),
        words({"width", "largeur", "larghezza", "larg", "w"}),
        words({"height", "hauteur", "altezza", "haut", "h"}),
        words({"unit", "unité", "unita", "unità", "u"}),
        words({"notes", "remarques", "note", "comments", "commentaire", "commenti", "obs"}),
        words({"section", "catégorie", "sezione", "category", "categorie", "lot"}),
        words({"total", "montant", "totale", "amount"}),
    };
    return lists[std::size_t(column)];
}

QChar detectCsvSeparator(const QString& text)
{
    for (QStringView line : QStringView(text).tokenize(u'\n')) {
        const QStringView header = line.trimmed();
        if (header.isEmpty())
            continue;
        return header.count(u';') > header.count(u',') ? QChar(u';') : QChar(u',');
    }
    return QChar(u',');
}

QByteArray readBoqFileBytes(const QString& path)
{
    CappedRead read = readFileCapped(path, kMaxBoqFileBytes);
    switch (read.outcome) {
    case CappedRead::Outcome::read:
        break;
    case CappedRead::Outcome::tooLarge:
        throw BoqReadError(QStringLiteral("File is too large to import"));
    case CappedRead::Outcome::cannotOpen:
    case CappedRead::Outcome::failed:
        throw BoqReadError(QStringLiteral("Cannot read file: %1").arg(read.errorText));
    }
    return std::move(read.bytes);
}

BoqImportResult parseDelimitedFile(const QString& path)
{
    return parseDelimitedFile(path, {});
}

BoqImportResult parseDelimitedFile(const QString& path, const BoqReadProgress& progress)
{
    BoqImportResult result;
    QFileInfo info(path);
    if (!info.exists()) {
        result.errors.append(QStringLiteral("File not found"));
        return result;
    }
    const QByteArray bytes = readBoqFileBytes(path);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw BoqReadError(QStringLiteral("File is not UTF-8 text"));

    const QString suffix = path.toLower().section(u'.', -1);
    QChar separator = u',';
    if (suffix == u"csv")
        separator = detectCsvSeparator(text);
    else if (suffix == u"tsv")
        separator = u'\t';
    return parseDelimitedText(text, separator, progress);
}

BoqImportResult parseDelimitedText(const QString& input, QChar separator)
{
    return parseDelimitedText(input, separator, {});
}

BoqImportResult parseDelimitedText(const QString& input, QChar separator, const BoqReadProgress& progress)
{
    BoqImportResult result;
    QStringView text = input;
    if (text.startsWith(QChar(0xFEFF)))
        text = text.sliced(1);

    bool haveHeader = false;
    ColumnMap columns;
    QList<int> outOfRange;
    BoqImportRow row;
    CellViews cells;
    RepeatedTexts repeated;
    std::deque<QString> owned;
    // A line at most a row: the list is not moved as it grows. Capped, so
    // a file of empty lines does not reserve rows by the million.
    result.rows.reserve(std::min<qsizetype>(text.count(u'\n') + 1, 1 << 17));
    const qsizetype total = text.size();
    qsizetype nextReport = 0;
    // Tabs are cells only where they separate them; in a CSV a line of
    // blanks and tabs is a blank line.
    const bool tabSeparated = separator == u'\t';
    forEachRecord(text, separator, [&](QStringView record, int lineNumber) {
        if (progress) {
            const qsizetype done = record.data() - text.data();
            if (done >= nextReport) {
                progress(done, total);
                nextReport = done + total / 100 + 1;
            }
        }
        const QStringView line = tabSeparated ? trimKeepingTabs(record) : record.trimmed();
        if (line.isEmpty())
            return;
        splitDelimitedView(line, separator, cells, owned);
        if (!haveHeader) {
            haveHeader = true;
            QStringList header;
            for (const QStringView cell : cells)
                header.append(cell.toString());
            columns = findColumns(header);
            if (columns[BoqColumn::description] < 0)
                result.errors.append(QStringLiteral("No description column found. Expected: ")
                                     + boqColumnSynonyms(BoqColumn::description).join(QStringLiteral(", ")));
            return;
        }
        switch (readRow(cells, columns, repeated, row)) {
        case RowOutcome::read:
            result.rows.append(std::move(row));
            break;
        case RowOutcome::outOfRange:
            outOfRange.append(lineNumber);
            ++result.skippedCount;
            break;
        case RowOutcome::noDescription:
            ++result.skippedCount;
            break;
        }
    });
    if (progress)
        progress(total, total);
    if (!haveHeader) {
        result.errors.append(QStringLiteral("Empty file"));
        return result;
    }
    if (!outOfRange.isEmpty())
        result.errors.append(outOfRangeText(outOfRange, "Line", "Lines"));
    if (result.rows.isEmpty() && result.errors.isEmpty())
        result.errors.append(QStringLiteral("No data rows found"));
    result.importedCount = int(result.rows.size());
    return result;
}

QStringList splitDelimitedLine(const QString& line, QChar separator)
{
    // A quote opens a quoted field only at the field's start (blanks before
    // it allowed); inside one, a doubled quote is a quote. Elsewhere a quote
    // is an ordinary character, as in 12" pipe.
    QStringList fields;
    QString current;
    bool inQuotes = false;
    bool atFieldStart = true;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = line[i];
        if (inQuotes) {
            if (ch == u'"') {
                if (i + 1 < n && line[i + 1] == u'"') {
                    current += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                current += ch;
            }
        } else if (ch == separator) {
            fields.append(current);
            current.clear();
            atFieldStart = true;
        } else if (ch == u'"' && atFieldStart) {
            inQuotes = true;
            atFieldStart = false;
        } else {
            if (ch != u' ')
                atFieldStart = false;
            current += ch;
        }
    }
    fields.append(current);
    return fields;
}

int findHeaderColumn(const QStringList& headerCells, const QStringList& synonyms)
{
    static const QRegularExpression outside(QStringLiteral("[^a-zà-ÿ0-9. ]"));
    for (int i = 0; i < headerCells.size(); ++i) {
        const QString cleaned = QString(headerCells[i]).remove(outside).trimmed();
        for (const QString& synonym : synonyms)
            if (cleaned.startsWith(synonym))
                return i;
    }
    return -1;
}

double parseImportNumber(const QString& input)
{
    QString text = input.trimmed();
    // Blanks, no-break and narrow no-break spaces group digits.
    text.remove(u' ').remove(QChar(0x00A0)).remove(QChar(0x202F));
    if (text.isEmpty())
        return 0.0;
    const qsizetype commas = text.count(u',');
    const qsizetype points = text.count(u'.');
    if (commas > 0 && points == 0) {
        if (commas > 1)
            text.remove(u',');
        else
            text.replace(u',', u'.');
    } else if (commas > 0 && points > 0) {
        const bool commaFirst = text.indexOf(u',') < text.indexOf(u'.');
        if (commaFirst) {
            text.remove(u',');
        } else {
            text.remove(u'.');
            text.replace(u',', u'.');
        }
    } else if (points > 1) {
        text.remove(u'.');
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

UnitType parseUnitText(const QString& input)
{
    const QString t = input.trimmed().toLower();
    const auto has = [&](QStringView s) { return t.contains(s); };
    if (has(u"m2") || has(u"m²"))
        return UnitType::m2;
    if (has(u"m3") || has(u"m³"))
        return UnitType::m3;
    if (has(u"ml") || t == u"m")
        return UnitType::ml;
    if (has(u"kg"))
        return UnitType::kg;
    if (t == u"u" || has(u"pce") || has(u"pièce") || has(u"unit"))
        return UnitType::unit;
    if (has(u"ft") || has(u"forfait") || has(u"ff"))
        return UnitType::forfait;
    return UnitType::m2;
}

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
