/*
 * Turns a project's records into the JSON text of a project file, and such a text back into typed
 * records ready to store. On the way out, rows of a SQL statement become compact cells, and the
 * writer appends these to a buffer handed on in pieces. On the way in, one pass over the bytes
 * matches keys to the database's columns, types each value for its column and stamps new ids on
 * the records. Both directions keep text outside the cells, as offsets into the shared
 * CompactTexts buffers, so cells stay valid while a buffer grows. A parsed record stays open until
 * the import's own columns are set, and endRecord then closes it. Wrong values are refused after
 * the whole text has proved to be JSON.
 */
#include "documents/project_file_format.h"

#include "core/json_writer.h"
#include "core/json_reading.h"
#include "documents/project_file_repository.h"
#include "documents/project_file_measures.h"

#include <QHash>
#include <QUuid>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qd {

// Copies the text to the end of the own buffer and returns a cell that refers to it by offset and
// size. With 36 bytes already there, a text of 5 bytes gets payload 36 and size 5, and the buffer
// ends at 41.
CompactCell CompactTexts::ownText(quint16 column, QByteArrayView utf8)
{
    CompactCell c;
    c.column = column;
    c.kind = CompactCell::Text;
    c.ownBuffer = 1;
    // The offset has to be taken before the append, while the buffer's size is still the place
    // where the text will start.
    c.payload = own.size();
    c.size = quint32(utf8.size());
    own.append(utf8.data(), utf8.size());
    return c;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

void appendCell(QByteArray& out, const CompactTexts& texts, const CompactCell& c)
{
    switch (c.kind) {
    case CompactCell::Null: out += "null"; break;
    case CompactCell::Integer: {
        // The longest qint64, -9223372036854775808, takes 20 characters, so to_chars cannot run
        // out of room here. It writes no terminating zero, hence the length from its end pointer.
        char buf[24];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, c.integer()).ptr - buf);
        break;
    }
    case CompactCell::Real: appendJsonReal(out, c.real()); break;
    case CompactCell::Text: appendJsonQuotedUtf8(out, texts.text(c)); break;
    }
}

// The text as it is made: handed on to `write` in pieces of about
// kPieceBytes once a record ends, or kept whole when there is nowhere to
// write it. A big project's file is never held whole on its way to disk.
class JsonOut {
public:
    // One MiB. It is a threshold and not a limit: a piece is as long as the record that crossed it
    // makes it.
    static constexpr qsizetype kPieceBytes = qsizetype(1) << 20;

    // A null pointer means the text is kept whole in bytes. Otherwise the function is borrowed and
    // must outlive this object.
    explicit JsonOut(const std::function<void(QByteArrayView)>* write) : m_write(write)
    {
        // The extra quarter leaves room for the record that crosses the threshold, so the buffer
        // rarely has to grow: 1,310,720 bytes for a piece of 1,048,576.
        if (m_write)
            bytes.reserve(kPieceBytes + kPieceBytes / 4);
    }

    void recordEnded()
    {
        if (m_write && bytes.size() >= kPieceBytes)
            handOn();
    }
    // Hands on what is left after the last full piece. Without this call the end of the text would
    // never reach the writer. An empty rest is not handed on.
    void finish()
    {
        if (m_write && !bytes.isEmpty())
            handOn();
    }

    // The writing functions append here directly. When there is a writer, it holds just the part
    // not handed on yet.
    QByteArray bytes;

private:
    // The writer gets a view of the buffer that the next piece overwrites, so it must use or copy
    // the bytes before it returns.
    void handOn()
    {
        (*m_write)(bytes);
        bytes.resize(0); // keeps its capacity for the next piece
    }

    const std::function<void(QByteArrayView)>* m_write;
};

// A record at a nesting level: its members one blank deeper, each on its
// own line; "{}" when it has none.
void appendRecord(QByteArray& out, const QList<QByteArray>& keys, const CompactTexts& texts,
                  const CompactRecords& records, std::size_t record, int level)
{
    // The caller has already placed the cursor where the opening brace goes, so level indents only
    // the members and the closing brace. At level 2 the members get three blanks and the brace
    // two.
    const CompactCell* begin = records.begin(record);
    const CompactCell* end = records.end(record);
    if (begin == end) {
        out += "{}";
        return;
    }
    out += '{';
    for (const CompactCell* c = begin; c != end; ++c) {
        if (c != begin)
            out += ',';
        out += '\n';
        out.append(level + 1, ' ');
        // A cell's column is an index into keys, so the keys must come from the same column list
        // the record was read with.
        out += keys[c->column];
        appendCell(out, texts, *c);
    }
    out += '\n';
    out.append(level, ' ');
    out += '}';
}

// Each column's quoted name followed by ": ", written once per file.
QList<QByteArray> keyTexts(const QStringList& columns)
{
    // Escaping the names here once spares doing it again for each record. A column named sal_id
    // becomes the bytes "sal_id": with a blank after the colon.
    QList<QByteArray> keys;
    keys.reserve(columns.size());
    for (const QString& name : columns) {
        QByteArray key;
        appendJsonQuotedUtf8(key, name.toUtf8());
        keys << key + ": ";
    }
    return keys;
}

// Writes a list of records as an array whose brackets stand at level, its records one deeper and
// their members two deeper. An empty list is written as [] without line breaks.
void appendRecords(JsonOut& json, const QStringList& columns, const CompactTexts& texts,
                   const CompactRecords& records, int level)
{
    QByteArray& out = json.bytes;
    if (records.empty()) {
        out += "[]";
        return;
    }
    const QList<QByteArray> keys = keyTexts(columns);
    out += '[';
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0)
            out += ',';
        out += '\n';
        out.append(level + 1, ' ');
        appendRecord(out, keys, texts, records, i, level + 1);
        // Handing on empties the buffer but keeps the same object, so the reference out stays
        // usable. A piece may end before the comma of the next record, as the pieces are meant to
        // be joined.
        json.recordEnded();
    }
    out += '\n';
    out.append(level, ' ');
    out += ']';
}

// Writes the members in a fixed order. Each literal carries the comma, the line break and the
// blank before its key, so moving a member means moving its literal along with its value.
void writeJson(JsonOut& json, const ProjectFileSnapshot& s)
{
    QByteArray& out = json.bytes;
    out += "{\n \"format\": ";
    appendJsonQuotedUtf8(out, kProjectFileFormat);
    out += ",\n \"version\": ";
    out += QByteArray::number(kProjectFileVersion);
    out += ",\n \"app\": ";
    appendJsonQuotedUtf8(out, kProjectFileAppVersion);
    out += ",\n \"exportedAt\": ";
    appendJsonQuotedUtf8(out, s.exportedAt.toUtf8());
    out += ",\n \"project\": ";
    // The project is a list of a single record, written as an object and not as an array. The
    // snapshot must therefore hold a record at index 0.
    appendRecord(out, keyTexts(s.projectColumns), s.texts, s.project, 0, 1);
    out += ",\n \"rows\": ";
    appendRecords(json, s.rowColumns, s.texts, s.rows, 1);
    out += ",\n \"zones\": ";
    appendRecords(json, s.zoneColumns, s.texts, s.zones, 1);
    out += ",\n \"pricing\": ";
    appendRecords(json, s.pricingColumns, s.texts, s.pricing, 1);
    out += ",\n \"signatures\": ";
    if (s.signatures.empty()) {
        out += "{}";
    } else {
        out += '{';
        for (std::size_t i = 0; i < s.signatures.size(); ++i) {
            out += i > 0 ? ",\n  " : "\n  ";
            appendJsonQuotedUtf8(out, s.signatures[i].first.toUtf8());
            out += ": ";
            // JSON has no binary type, so the signature's bytes go out as base64 text, which
            // parseProjectFile decodes again.
            appendJsonQuotedUtf8(out, s.signatures[i].second.toBase64());
            // A signature counts as a record here, so that a large one is handed on before the
            // next is added.
            json.recordEnded();
        }
        out += "\n }";
    }
    out += "\n}";
    json.finish();
}

} // namespace

// The whole text in memory, for callers without a place to stream it to.
QByteArray projectFileJson(const ProjectFileSnapshot& s)
{
    JsonOut json(nullptr);
    writeJson(json, s);
    // The buffer is a member of a local object, so without the move it would be returned as a copy
    // that shares or duplicates the bytes.
    return std::move(json.bytes);
}

// Calls write with consecutive pieces in file order; joined, they are the same text that
// projectFileJson returns. An exception from write ends the writing and reaches the caller.
void writeProjectFileJson(const ProjectFileSnapshot& s, const std::function<void(QByteArrayView)>& write)
{
    JsonOut json(&write);
    writeJson(json, s);
}

// Adds the statement's current row as one finished record. The statement must stand on a row.
// Cells are numbered by result column, the order in which readCompactRecords returns the names.
void readCompactRecord(const sql::Statement& st, int columns, CompactRecords& records, CompactTexts& texts)
{
    for (int c = 0; c < columns; ++c) {
        CompactCell cell;
        cell.column = quint16(c);
        switch (st.columnKind(c)) {
        // The cell keeps its starting kind, which is null. It is still added below, so the file
        // shows the column with the value null and does not omit it.
        case sql::Value::Kind::Null: break;
        case sql::Value::Kind::Integer:
            cell.kind = CompactCell::Integer;
            cell.payload = *st.column(c).integer();
            break;
        case sql::Value::Kind::Real:
            cell.kind = CompactCell::Real;
            cell.setReal(*st.column(c).real());
            break;
        // The bytes are copied into the texts, as the statement's own text does not outlast its
        // next step. The whole cell is replaced, which is why the column is passed again.
        case sql::Value::Kind::Text: cell = texts.ownText(quint16(c), st.columnUtf8(c)); break;
        case sql::Value::Kind::Blob:
            // Writing binary data as text would change it.
            throw StorageException(QStringLiteral("A project column holds binary data"));
        }
        records.cells.push_back(cell);
    }
    records.endRecord();
}

// Steps the statement to its end. The names are taken before the first step, so they come back
// even when there are no rows, and their positions match the cells' column numbers.
QStringList readCompactRecords(sql::Statement& st, CompactRecords& records, CompactTexts& texts)
{
    const int columns = st.columnCount();
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << st.columnName(c);
    while (st.step())
        readCompactRecord(st, columns, records, texts);
    return names;
}

// The schema is read from the live database and decides what an import accepts: a key in the file
// without a column here is passed over.
ProjectFileSchema readProjectFileSchema(sql::Database& db)
{
    return {db.tableInfo(QStringLiteral("config_drafts")), db.tableInfo(QStringLiteral("computation_rows")),
            db.tableInfo(QStringLiteral("zones")), db.tableInfo(QStringLiteral("project_pricing"))};
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// For text that breaks JSON's grammar. A value that is good JSON but does not fit its column is
// flagged in invalidValue instead.
[[noreturn]] void invalidJson()
{
    throw ProjectFileFormatError(QStringLiteral("invalid_json"));
}

// SQLite's type affinity of a declared column type.
enum class Affinity { Integer, Text, Real, Numeric, Blob };

// The first match wins, so the order of the tests is part of the rule. VARCHAR(20) gives Text and
// DECIMAL(10,2) gives Numeric, while a type holding both INT and CHAR gives Integer.
Affinity affinityOf(const QString& declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return Affinity::Blob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

// One scalar of the file, before it meets its column.
struct Scalar {
    // Composite stands for an array or object that was passed over; its content is not kept, and
    // no column accepts it.
    enum Kind { Null, Bool, Integer, Real, String, Composite } kind = Null;
    qint64 integer = 0;
    double real = 0;
    // Tells which buffer offset counts in: the texts' own buffer when true, the source text when
    // false.
    bool own = false;
    qint64 offset = 0;
    quint32 size = 0;
};

// A whole real as an integer, or none.
std::optional<qint64> wholeNumber(double d)
{
    // The range is tested before the conversion, since converting a double outside qint64 is
    // undefined. The upper bound is 2^63 itself, which a double can hold and a qint64 cannot,
    // hence >= there and < below. So 3.0 gives 3, and 3.5 gives none.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(d);
}

// One database table as the parser needs it: column types reduced to affinities and names as UTF-8
// for comparing with keys. It borrows the column list, so the schema must outlive it.
struct FileTable {
    const std::vector<sql::ColumnInfo>* columns = nullptr;
    std::vector<Affinity> affinity;
    QHash<QByteArray, int> byName;
    std::vector<QByteArray> names;
    // The column after each column's key in the last record (at 1 + column):
    // a file's records keep one order, so most keys need no hashing.
    std::vector<int> next;

    // The list of guesses has one place more than there are columns, because place 0 belongs to a
    // record's first key, which has no column before it.
    explicit FileTable(const std::vector<sql::ColumnInfo>& c) : columns(&c), next(c.size() + 1, -1)
    {
        for (std::size_t i = 0; i < c.size(); ++i) {
            affinity.push_back(affinityOf(c[i].type));
            names.push_back(c[i].name.toUtf8());
            byName.insert(names.back(), int(i));
        }
    }
    int find(QByteArrayView name) const
    {
        // fromRawData wraps the key without copying it. That is enough for a lookup, which does
        // not keep it. The match is exact, including case, and -1 means no such column.
        return byName.value(QByteArray::fromRawData(name.data(), name.size()), -1);
    }
    // find(name) for the key after the column `previous` (-1 for the first).
    int findAfter(QByteArrayView name, int previous)
    {
        // A guess is compared with the name before it is used, so a wrong one costs a lookup and
        // never gives a wrong column. If the first record has columns 4, 7, 2, then next[0] is 4,
        // next[5] is 7 and next[8] is 2, and later records in that order skip the hash.
        int& guess = next[std::size_t(previous + 1)];
        if (guess >= 0 && QByteArrayView(names[std::size_t(guess)]) == name)
            return guess;
        const int column = find(name);
        // An unknown key leaves the guess as it was, so one foreign member does not undo what was
        // learned.
        if (column >= 0)
            guess = column;
        return column;
    }
};

// A cursor that moves once through the source text. Each reading method starts at the cursor and
// leaves it just after what it read, or throws when the text is not JSON. It keeps pointers into
// the source and references to the texts and the progress function, so none of them may go away or
// be reallocated while it is in use.
class FileParser {
public:
    FileParser(const QByteArray& source, CompactTexts& texts, const std::function<void(int)>& progress)
        : m_begin(source.constData()), m_p(m_begin), m_end(m_begin + source.size()), m_texts(texts),
          m_progress(progress)
    {
        // A UTF-8 byte order mark is stepped over. m_begin stays at the very start, so offsets
        // still count from the first byte of the source.
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3;
    }

    // Set when a value does not fit its column; refused once the whole text
    // is known to be JSON.
    bool invalidValue = false;

    void ws()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    // Skips blanks and shows the next character without taking it. The end of the text throws, so
    // callers may look at the result without a bounds check of their own.
    char peek()
    {
        ws();
        if (m_p == m_end)
            invalidJson();
        return *m_p;
    }
    void expect(char c)
    {
        if (peek() != c)
            invalidJson();
        ++m_p;
    }
    bool atEnd()
    {
        ws();
        return m_p == m_end;
    }
    void reportProgress()
    {
        if (m_progress && m_p - m_lastReport > (1 << 20)) {
            m_lastReport = m_p;
            // The share of bytes passed, in thousandths: 5 MiB of a 20 MiB file gives 250.
            m_progress(int(1000.0 * double(m_p - m_begin) / double(m_end - m_begin)));
        }
    }

    // A string at the cursor. Without escapes it stays in the source;
    // otherwise it is unescaped into `into` (the texts' own buffer, or a
    // scratch buffer for keys).
    Scalar string(QByteArray& into, bool intoOwn)
    {
        expect('"');
        const char* start = m_p;
        m_p = jsonPlainTextEnd(m_p, m_end);
        // A string without a closing quote is refused, and so is a raw control character, which
        // JSON allows only as an escape.
        if (m_p == m_end || uchar(*m_p) < 0x20)
            invalidJson();
        Scalar s;
        s.kind = Scalar::String;
        // The common case: nothing to unescape, so the scalar points into the source and own stays
        // false whatever intoOwn says.
        if (*m_p == '"') {
            s.offset = start - m_begin;
            s.size = quint32(m_p - start);
            ++m_p;
            return s;
        }
        s.own = intoOwn;
        s.offset = into.size();
        // Written in place (texts held as JSON, measure lines, escape every
        // quote): unescaped, a text is never longer than up to its last quote.
        const char* last = m_p;
        // Looks for the closing quote, stepping over a backslash together with the character after
        // it so that an escaped quote does not end the search. A backslash as the last byte takes
        // the step past the end, which the min below cuts back.
        while (last < m_end && *last != '"')
            last += *last == '\\' ? 2 : 1;
        into.resize(s.offset + (std::min(last, m_end) - start));
        // The raw pointer holds because nothing in the loop resizes the buffer. It must be taken
        // after the resize, which may have moved the bytes.
        char* const room = into.data() + s.offset;
        char* out = std::copy(start, m_p, room);
        while (true) {
            if (m_p == m_end || uchar(*m_p) < 0x20)
                invalidJson();
            const char c = *m_p++;
            if (c == '"')
                break;
            if (c != '\\') {
                // Copies a whole run of plain characters at once, beginning with the one already
                // taken.
                const char* run = m_p - 1;
                m_p = jsonPlainTextEnd(m_p, m_end);
                out = std::copy(run, m_p, out);
                continue;
            }
            if (m_p == m_end)
                invalidJson();
            switch (*m_p++) {
            case '"': *out++ = '"'; break;
            case '\\': *out++ = '\\'; break;
            case '/': *out++ = '/'; break;
            case 'b': *out++ = '\b'; break;
            case 'f': *out++ = '\f'; break;
            case 'n': *out++ = '\n'; break;
            case 'r': *out++ = '\r'; break;
            case 't': *out++ = '\t'; break;
            case 'u': {
                char32_t u = hex4();
                if (u >= 0xD800 && u < 0xDC00 && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                    const char* back = m_p;
                    m_p += 2;
                    const char32_t low = hex4();
                    if (low >= 0xDC00 && low < 0xE000)
                        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                    else
                        m_p = back;
                }
                if (u >= 0xD800 && u < 0xE000)
                    u = 0xFFFD; // half a pair has no UTF-8 form
                out = writeUtf8(out, u);
                break;
            }
            default: invalidJson();
            }
        }
        // Gives back the bytes the escapes saved: a\nb is 4 bytes in the source and 3 here. The
        // next text then starts right behind this one.
        into.truncate(s.offset + (out - room));
        s.size = quint32(into.size() - s.offset);
        return s;
    }

    // A key: a view of the source or of the scratch buffer.
    QByteArrayView key()
    {
        // The scratch buffer is used again for each key, so a returned key is good only until the
        // next one is read. Callers must compare it before they read the member's value, which may
        // hold keys itself.
        m_scratch.clear();
        const Scalar s = string(m_scratch, false);
        // Only an escape writes to the scratch buffer, and it writes a byte
        // at least.
        return m_scratch.isEmpty() ? QByteArrayView(m_begin + s.offset, s.size) : QByteArrayView(m_scratch);
    }

    // Any value; arrays and objects are passed over.
    Scalar scalar()
    {
        Scalar s;
        switch (peek()) {
        case '"': return string(m_texts.own, true);
        case '{':
        case '[':
            skip(0);
            s.kind = Scalar::Composite;
            return s;
        case 't': literal("true"); s.kind = Scalar::Bool; s.integer = 1; return s;
        case 'f': literal("false"); s.kind = Scalar::Bool; return s;
        case 'n': literal("null"); return s;
        default: return number();
        }
    }

    // Passes over one value of whatever shape while still checking its grammar, so a broken part
    // is refused even where its content is not wanted.
    void skip(int depth)
    {
        // Nesting uses the call stack, so its depth is limited; a deeper file is refused as
        // invalid instead of exhausting the stack.
        if (depth > 1024)
            invalidJson();
        const char open = peek();
        if (open != '{' && open != '[') {
            // scalar calls back into skip only for an array or object, and those do not get here,
            // so the two cannot call each other endlessly.
            scalar();
            return;
        }
        ++m_p;
        const char close = open == '{' ? '}' : ']';
        if (peek() == close) {
            ++m_p;
            return;
        }
        while (true) {
            if (open == '{') {
                key();
                expect(':');
            }
            skip(depth + 1);
            const char next = peek();
            ++m_p;
            if (next == close)
                return;
            if (next != ',')
                invalidJson();
        }
    }

    // Calls member(key) for each member of the object at the cursor; member
    // reads the value.
    template <typename F>
    void object(F&& member)
    {
        // The member function must read exactly one value, because the next character has to be a
        // comma or the closing brace. After a comma a key must follow, so a trailing comma is
        // refused.
        expect('{');
        if (peek() == '}') {
            ++m_p;
            return;
        }
        while (true) {
            const QByteArrayView k = key();
            expect(':');
            member(k);
            const char next = peek();
            ++m_p;
            if (next == '}')
                return;
            if (next != ',')
                invalidJson();
        }
    }

    // Calls item() for each element of the array at the cursor; item reads
    // the element.
    template <typename F>
    void array(F&& item)
    {
        // As with object, the item function must read exactly one element. It is not called for an
        // empty array.
        expect('[');
        if (peek() == ']') {
            ++m_p;
            return;
        }
        while (true) {
            item();
            const char next = peek();
            ++m_p;
            if (next == ']')
                return;
            if (next != ',')
                invalidJson();
        }
    }

    const char* cursor() const { return m_p; }

    // The scalar typed for its column, the way SQLite should keep it; a
    // value that does not fit marks the file invalid.
    CompactCell cell(const FileTable& table, int column, const Scalar& v)
    {
        // The conversion is stricter than SQLite's own: text is not turned into numbers, nor
        // numbers into text. For an integer column 3.0 is stored as 3 and true as 1, while 3.5 and
        // "3" are refused. A real column takes numbers but no true or false.
        CompactCell c;
        c.column = quint16(column);
        const bool number = v.kind == Scalar::Integer || v.kind == Scalar::Real;
        const double asReal = v.kind == Scalar::Integer ? double(v.integer) : v.real;
        qint64 wholeValue = v.integer; // a bool's 0 or 1 too
        bool whole = v.kind == Scalar::Integer;
        if (v.kind == Scalar::Real)
            if (const auto w = wholeNumber(v.real)) {
                wholeValue = *w;
                whole = true;
            }
        enum { Refused, Null, Text, Integer, Real } as = Refused;
        if (v.kind == Scalar::Null) {
            as = (*table.columns)[std::size_t(column)].notNull ? Refused : Null;
        } else {
            switch (table.affinity[std::size_t(column)]) {
            case Affinity::Text: as = v.kind == Scalar::String ? Text : Refused; break;
            case Affinity::Integer: as = v.kind == Scalar::Bool || whole ? Integer : Refused; break;
            case Affinity::Real: as = number && std::isfinite(asReal) ? Real : Refused; break;
            case Affinity::Numeric:
            case Affinity::Blob:
                as = v.kind == Scalar::String ? Text
                    : whole                   ? Integer
                    : number && std::isfinite(asReal) ? Real
                                                      : Refused;
                break;
            }
        }
        switch (as) {
        // The cell returned is a null one, so that reading can go on to the end and a later
        // grammar error is still reported as such.
        case Refused: invalidValue = true; break;
        case Null: break;
        case Text:
            c.kind = CompactCell::Text;
            // The cell takes over the buffer flag and the offset as they are; the text is not
            // copied.
            c.ownBuffer = v.own;
            c.size = v.size;
            c.payload = v.offset;
            break;
        case Integer:
            c.kind = CompactCell::Integer;
            c.payload = wholeValue;
            break;
        case Real:
            c.kind = CompactCell::Real;
            c.setReal(asReal);
            break;
        }
        return c;
    }

private:
    // Checks just the word itself. Something like truex fails afterwards, when the caller finds an
    // x in place of a comma, a closing bracket or the end.
    void literal(const char* word)
    {
        const std::size_t n = std::strlen(word);
        if (std::size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
            invalidJson();
        m_p += n;
    }

    char32_t hex4()
    {
        if (m_end - m_p < 4)
            invalidJson();
        char32_t u = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_p++;
            u <<= 4;
            if (c >= '0' && c <= '9')
                u |= char32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                u |= char32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                u |= char32_t(c - 'A' + 10);
            else
                invalidJson();
        }
        return u;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // The grammar is checked by hand before converting, since from_chars is more lenient than
    // JSON. A leading zero ends the number: in 01 the 1 is left over, and the caller refuses it.
    Scalar number()
    {
        const char* start = m_p;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p < m_end && *m_p == '0') {
            ++m_p;
        } else if (m_p < m_end && *m_p >= '1' && *m_p <= '9') {
            while (m_p < m_end && digit(*m_p))
                ++m_p;
        } else {
            invalidJson();
        }
        bool whole = true;
        if (m_p < m_end && *m_p == '.') {
            whole = false;
            ++m_p;
            if (m_p == m_end || !digit(*m_p))
                invalidJson();
            while (m_p < m_end && digit(*m_p))
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            whole = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !digit(*m_p))
                invalidJson();
            while (m_p < m_end && digit(*m_p))
                ++m_p;
        }
        Scalar s;
        if (whole) {
            qint64 i = 0;
            // Digits that do not fit a qint64 go on to be read as a real: 9223372036854775808
            // becomes about 9.22e18 and loses its exact digits.
            if (std::from_chars(start, m_p, i).ec == std::errc()) {
                s.kind = Scalar::Integer;
                s.integer = i;
                return s;
            }
        }
        double d = 0;
        const auto r = std::from_chars(start, m_p, d);
        if (r.ec == std::errc::result_out_of_range) {
            // Too small to tell from zero reads as zero; too large is no number.
            const char* e = std::find_if(start, m_p, [](char c) { return c == 'e' || c == 'E'; });
            // So 1e-400 reads as zero and 1e400 is refused. Looking at e[1] is within the text,
            // because the grammar check made sure a digit or sign follows the e.
            if (e == m_p || e[1] != '-')
                invalidJson();
            d = *start == '-' ? -0.0 : 0.0;
        } else if (r.ec != std::errc() || !std::isfinite(d)) {
            invalidJson();
        }
        s.kind = Scalar::Real;
        s.real = d;
        return s;
    }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    const char* m_lastReport = nullptr;
    CompactTexts& m_texts;
    const std::function<void(int)>& m_progress;
    QByteArray m_scratch;
};

// One record: its members that are columns of the table, typed. A column
// given twice keeps its last value. skipped names columns whose value the
// caller sets itself (the file's is neither read nor checked).
void readRecord(FileParser& parser, FileTable& table, CompactRecords& out, std::vector<int>& slot,
                const std::vector<bool>* skipped = nullptr, int nullAsEmptyText = -1)
{
    // The cells are added to the end of the list and the record is left open, so that the caller
    // can still set columns before calling endRecord. slot gives each column's place in this
    // record, -1 while unseen, and must be all -1 on entry.
    const std::size_t first = out.cells.size();
    int previous = -1;
    parser.object([&](QByteArrayView key) {
        const int column = table.findAfter(key, previous);
        // A key without a column does not move the position, so the guess for the following key
        // still works.
        previous = column < 0 ? previous : column;
        if (column < 0 || (skipped && (*skipped)[std::size_t(column)])) {
            parser.skip(0);
            return;
        }
        Scalar v = parser.scalar();
        // Turns null into an empty string before the type check, which would refuse null in a
        // column that must not be null. The default of -1 matches no column.
        if (column == nullAsEmptyText && v.kind == Scalar::Null) {
            v.kind = Scalar::String;
            v.size = 0;
        }
        const CompactCell c = parser.cell(table, column, v);
        int& at = slot[std::size_t(column)];
        // For a repeated key the later value takes the first one's place, so a record never holds
        // two cells for one column.
        if (at >= 0) {
            out.cells[first + std::size_t(at)] = c;
        } else {
            at = int(out.cells.size() - first);
            out.cells.push_back(c);
        }
    });
    // Resets just the columns this record used, which is cheaper than clearing the whole list for
    // each record.
    for (std::size_t i = first; i < out.cells.size(); ++i)
        slot[out.cells[i].column] = -1;
}

void clearRecords(CompactRecords& records)
{
    // starts always keeps its leading 0: its last entry is where the open record begins, and
    // setLast relies on that.
    records.cells.clear();
    records.starts.assign(1, 0);
}

QByteArray newIdUtf8()
{
    // A random UUID as 36 characters of text, without the braces Qt would add.
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

// Sets the record's column (the last record of the list) to the cell, in
// place or appended.
void setLast(CompactRecords& records, const CompactCell& cell)
{
    // Works on the record still open, from the last start to the end of the cells. After endRecord
    // it would no longer find that record, so it has to be called before.
    for (std::size_t i = records.starts.back(); i < records.cells.size(); ++i)
        if (records.cells[i].column == cell.column) {
            records.cells[i] = cell;
            return;
        }
    records.cells.push_back(cell);
}

CompactCell nullCell(int column)
{
    CompactCell c;
    c.column = quint16(column);
    return c;
}

CompactCell realCell(int column, double value)
{
    CompactCell c;
    c.column = quint16(column);
    c.kind = CompactCell::Real;
    c.setReal(value);
    return c;
}

CompactCell integerCell(int column, qint64 value)
{
    CompactCell c;
    c.column = quint16(column);
    c.kind = CompactCell::Integer;
    c.payload = value;
    return c;
}

} // namespace

ParsedProjectFile parseProjectFile(QByteArray utf8, const ProjectFileSchema& schema, const ProjectFileStamp& stamp,
                                   const std::function<void(int)>& progress)
{
    // Checked for the whole text up front, because the parser copies bytes without looking at
    // their encoding.
    if (!QByteArrayView(utf8).isValidUtf8())
        throw ProjectFileFormatError(QStringLiteral("not_a_project_file"));

    ParsedProjectFile file;
    file.draftId = stamp.draftId;
    // The text moves to its final place before the parser takes pointers into it. It stays in the
    // result, since cells without escapes refer to it.
    file.texts.source = std::move(utf8);
    CompactTexts& texts = file.texts;
    FileTable drafts(schema.drafts), rows(schema.rows), zones(schema.zones), pricing(schema.pricing);
    std::size_t widest = 1;
    for (const FileTable* t : {&drafts, &rows, &zones, &pricing})
        widest = std::max(widest, t->columns->size());
    // One list serves the records of all four tables, so it is as long as the widest of them.
    std::vector<int> slot(widest, -1);

    // The project's columns the import sets itself.
    const QByteArray own[] = {"draft_id", "user_id", "status", "is_deleted", "deleted_at", "completed_at",
                              "created_at", "updated_at"};
    std::vector<bool> stamped(drafts.columns->size(), false);
    for (const QByteArray& name : own)
        if (const int c = drafts.find(name); c >= 0)
            stamped[std::size_t(c)] = true;

    FileParser parser(file.texts.source, texts, progress);
    bool isObject = false, formatOk = false, projectIsObject = false;
    // Kept as positions and decoded after the file has been accepted. Index 0 is the technician
    // and 1 the client, the same order as roles below.
    std::optional<Scalar> signatureText[2];

    // What the import sets on every record, whatever the file says: new ids,
    // the new project, live rows free of any statement. A column the file
    // lacks is added.
    const CompactCell target = texts.ownText(0, stamp.draftId.toUtf8());
    // The same stored text under another column number. The new project's id is thus held once in
    // the buffer, however many records point to it.
    auto withColumn = [](CompactCell c, int column) {
        c.column = quint16(column);
        return c;
    };
    // From a zone's id in the file to a cell with its new id, filled by finishZone and used after
    // the whole file has been read.
    QHash<QByteArray, CompactCell> zoneIds;
    const int zoneId = zones.find("zone_id"), zoneProject = zones.find("project_id");
    const int rowId = rows.find("row_id"), rowProject = rows.find("project_id"), rowZone = rows.find("row_zone_id"),
              rowDeleted = rows.find("is_deleted"), rowDeletedAt = rows.find("deleted_at"), rowSal = rows.find("sal_id");
    const int pricingProject = pricing.find("project_id");
    const RowMeasureColumns measures(schema.rows);
    auto finishZone = [&](CompactRecords& z) {
        if (zoneId >= 0) {
            // The old id is looked up before setLast replaces it. The map's key is a copy, as a
            // view into the texts would dangle once the buffer grows. A zone without a text id
            // still gets a new one, but no row can be mapped to it.
            const CompactCell id = texts.ownText(quint16(zoneId), newIdUtf8());
            for (std::size_t i = z.starts.back(); i < z.cells.size(); ++i)
                if (z.cells[i].column == zoneId && z.cells[i].kind == CompactCell::Text)
                    zoneIds.insert(texts.text(z.cells[i]).toByteArray(), id);
            setLast(z, id);
        }
        if (zoneProject >= 0)
            setLast(z, withColumn(target, zoneProject));
    };
    auto finishRow = [&](CompactRecords& r) {
        if (rowId >= 0)
            setLast(r, texts.ownText(quint16(rowId), newIdUtf8()));
        if (rowProject >= 0)
            setLast(r, withColumn(target, rowProject));
        if (rowZone >= 0) {
            // A row without zone gets the empty text, null or missing alike;
            // a zone id is mapped once every zone is known.
            bool text = false;
            for (std::size_t i = r.starts.back(); i < r.cells.size(); ++i)
                text = text || (r.cells[i].column == rowZone && r.cells[i].kind == CompactCell::Text);
            if (!text)
                setLast(r, texts.ownText(quint16(rowZone), {}));
        }
        if (rowDeleted >= 0)
            setLast(r, integerCell(rowDeleted, 0));
        if (rowDeletedAt >= 0)
            setLast(r, nullCell(rowDeletedAt));
        if (rowSal >= 0)
            setLast(r, nullCell(rowSal));
        // The quantity and total are worked out from the row, whatever the
        // file says: every list and screen then shows the same figure. A
        // row whose measurement overflows is a value out of range.
        const std::optional<RowFigures> figures =
            rowFigures(r.cells.data() + r.starts.back(), r.cells.data() + r.cells.size(), measures, texts);
        // The row is completed anyway; the flag makes the whole file be refused at the end.
        if (!figures) {
            parser.invalidValue = true;
        } else {
            // setLast may add a cell and so move the list, which is why the figures are worked out
            // completely before either of them is stored.
            if (measures.quantity >= 0)
                setLast(r, realCell(measures.quantity, figures->quantity));
            if (measures.total >= 0)
                setLast(r, realCell(measures.total, figures->total));
        }
    };
    auto finishPricing = [&](CompactRecords& p) {
        if (pricingProject >= 0)
            setLast(p, withColumn(target, pricingProject));
    };

    // The members may come in any order, and a repeated one replaces what the earlier one gave.
    // Nothing in here may therefore depend on another member having been read.
    if (parser.peek() == '{') {
        isObject = true;
        parser.object([&](QByteArrayView key) {
            if (key == "format") {
                const Scalar v = parser.scalar();
                formatOk = v.kind == Scalar::String &&
                           (v.own ? QByteArrayView(texts.own) : QByteArrayView(texts.source)).sliced(v.offset, v.size) ==
                               QByteArrayView(kProjectFileFormat);
            } else if (key == "project") {
                clearRecords(file.project);
                projectIsObject = parser.peek() == '{';
                if (!projectIsObject) {
                    parser.skip(0);
                    return;
                }
                readRecord(parser, drafts, file.project, slot, &stamped);
            } else if (key == "rows" || key == "zones" || key == "pricing") {
                const bool isRows = key == "rows", isZones = key == "zones";
                FileTable& table = isRows ? rows : isZones ? zones : pricing;
                CompactRecords& out = isRows ? file.rows : isZones ? file.zones : file.pricing;
                clearRecords(out);
                // The map belongs to the list of zones just cleared; ids from a replaced list must
                // not catch any rows.
                if (isZones)
                    zoneIds.clear();
                // A member of the wrong shape counts as an empty list and does not make the file
                // invalid. The same holds for elements that are not objects, which are passed
                // over.
                if (parser.peek() != '[') {
                    parser.skip(0);
                    return;
                }
                parser.array([&] {
                    if (parser.peek() != '{') {
                        parser.skip(0);
                        return;
                    }
                    const char* start = parser.cursor();
                    // A row without zone may say so with null.
                    readRecord(parser, table, out, slot, nullptr, isRows ? rowZone : -1);
                    if (isRows)
                        finishRow(out);
                    else if (isZones)
                        finishZone(out);
                    else
                        finishPricing(out);
                    out.endRecord();
                    // The first row tells how much room the rest will take.
                    if (isRows && out.size() == 1) {
                        // With a first row of 500 bytes and 1,000,000 bytes left, this expects
                        // int(1,000,000 / 502 * 1.05) + 16 = 2107 more rows. The rest of the text
                        // is counted as if it were all rows, so the number can be too high. It
                        // only reserves room, and a wrong estimate does not change the result.
                        const double each = double(parser.cursor() - start) + 2;
                        const double left = double(file.texts.source.constData() + file.texts.source.size() -
                                                   parser.cursor());
                        const auto expected = std::size_t(left / each * 1.05) + 16;
                        out.cells.reserve(out.cells.size() * (expected + 1));
                        out.starts.reserve(expected + 2);
                        texts.own.reserve(texts.own.size() + qsizetype(expected) * (texts.own.size() + 48));
                    }
                    parser.reportProgress();
                });
            } else if (key == "signatures") {
                signatureText[0].reset();
                signatureText[1].reset();
                if (parser.peek() != '{') {
                    parser.skip(0);
                    return;
                }
                parser.object([&](QByteArrayView role) {
                    // Other roles are still read, to get past their values, and then dropped. A
                    // value that is not a string leaves the role without a signature.
                    const int i = role == "technician" ? 0 : role == "client" ? 1 : -1;
                    const Scalar v = parser.scalar();
                    if (i >= 0)
                        signatureText[i] = v.kind == Scalar::String ? std::optional<Scalar>(v) : std::nullopt;
                });
            } else {
                parser.skip(0);
            }
        });
    } else {
        // Reading the value anyway tells broken JSON from good JSON that is no project, which are
        // reported differently.
        parser.skip(0);
    }
    if (!parser.atEnd())
        invalidJson();
    // Tested once the grammar has held to the end, and before any value is judged, so a foreign
    // JSON file is reported as not a project file and not as one with bad values.
    if (!isObject || !formatOk || !projectIsObject)
        throw ProjectFileFormatError(QStringLiteral("not_a_project_file"));

    // The project: the file's record with what the import sets.
    {
        // The project's record is still open since readRecord, so setLast can add to it until
        // endRecord below.
        CompactRecords& p = file.project;
        auto setText = [&](const char* name, const QString& value) {
            if (const int c = drafts.find(name); c >= 0)
                setLast(p, texts.ownText(quint16(c), value.toUtf8()));
        };
        auto setNull = [&](const char* name) {
            if (const int c = drafts.find(name); c >= 0) {
                // A column that cannot be null makes the file invalid here, before the database
                // would refuse the record.
                if ((*drafts.columns)[std::size_t(c)].notNull)
                    parser.invalidValue = true;
                setLast(p, nullCell(c));
            }
        };
        setText("draft_id", stamp.draftId);
        setText("user_id", stamp.userId);
        setText("status", QStringLiteral("pending"));
        // Goes through cell so that the zero is kept in the kind the column's type calls for, for
        // example as a real in a real column.
        if (const int c = drafts.find("is_deleted"); c >= 0)
            setLast(p, parser.cell(drafts, c, Scalar{Scalar::Integer, 0, 0, false, 0, 0}));
        setNull("deleted_at");
        setNull("completed_at");
        setText("created_at", stamp.now);
        setText("updated_at", stamp.now);
        p.endRecord();
    }
    // Has to come after the project's columns are set, as setting them can raise the flag too.
    if (parser.invalidValue)
        throw ProjectFileFormatError(QStringLiteral("invalid_value"));

    // Rows whose zone came with the file follow it to its new id; others
    // keep theirs.
    if (rowZone >= 0 && !zoneIds.isEmpty())
        for (CompactCell& c : file.rows.cells)
            if (c.column == rowZone && c.kind == CompactCell::Text && c.size > 0) {
                // Rows of one zone end up sharing a single copy of its new id. The empty text for
                // no zone was left out by the size test, so it stays empty.
                const auto mapped = zoneIds.constFind(texts.text(c).toByteArray());
                if (mapped != zoneIds.cend())
                    c = withColumn(*mapped, rowZone);
            }

    const SignatureRole roles[2] = {SignatureRole::technician, SignatureRole::client};
    for (int i = 0; i < 2; ++i) {
        if (!signatureText[i])
            continue;
        const Scalar& v = *signatureText[i];
        const QByteArrayView b64 = (v.own ? QByteArrayView(texts.own) : QByteArrayView(texts.source)).sliced(v.offset, v.size);
        // Decoding is strict: one wrong character drops that signature, while the rest of the
        // project still opens. An empty signature is left out as well.
        auto decoded = QByteArray::fromBase64Encoding(b64.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && !decoded.decoded.isEmpty())
            file.signatures.emplace_back(roles[i], std::move(decoded.decoded));
    }
    return file;
}

} // namespace qd
