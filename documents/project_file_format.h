#pragma once

// The project file's text, apart from the database: the records of a
// project in a compact form (one cell per value, texts as UTF-8 bytes), the
// writer that makes the file from them and the reader that makes them from
// a file. Neither touches the database, so both may run on a worker; the
// database side (reading the records, storing them) stays with the
// repository on the connection's own thread.

#include "core/enums.h"
#include "store/sqlite/database.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <bit>
#include <functional>
#include <utility>
#include <vector>

namespace qd {

// One stored value. A text is a span of one of two buffers: the bytes the
// records were read from, or bytes of their own (unescaped texts, new ids).
struct CompactCell {
    enum Kind : quint8 { Null, Integer, Real, Text };
    quint16 column = 0; // index into the table's column list
    Kind kind = Null;
    quint8 ownBuffer = 0;
    quint32 size = 0; // Text: its bytes
    // Integer: the value; Real: its bits; Text: where its bytes start.
    qint64 payload = 0;

    qint64 integer() const { return payload; }
    double real() const { return std::bit_cast<double>(payload); }
    qint64 offset() const { return payload; }
    void setReal(double d) { payload = std::bit_cast<qint64>(d); }
};

// Records of one table: record i is cells [starts[i], starts[i + 1]).
struct CompactRecords {
    std::vector<CompactCell> cells;
    std::vector<quint32> starts{0};

    std::size_t size() const { return starts.size() - 1; }
    bool empty() const { return size() == 0; }
    const CompactCell* begin(std::size_t record) const { return cells.data() + starts[record]; }
    const CompactCell* end(std::size_t record) const { return cells.data() + starts[record + 1]; }
    void endRecord() { starts.push_back(quint32(cells.size())); }
};

struct CompactTexts {
    QByteArray source;
    QByteArray own;

    QByteArrayView text(const CompactCell& c) const
    {
        return QByteArrayView(c.ownBuffer ? own : source).sliced(c.offset(), c.size);
    }
    // Appends the bytes to the own buffer and answers the cell that spans
    // them.
    CompactCell ownText(quint16 column, QByteArrayView utf8);
};

// A project as the file holds it, read on the database's thread.
struct ProjectFileSnapshot {
    QString exportedAt;
    QStringList projectColumns, rowColumns, zoneColumns, pricingColumns;
    CompactRecords project, rows, zones, pricing;
    CompactTexts texts;
    // Role name and image bytes, technician first.
    std::vector<std::pair<QString, QByteArray>> signatures;
};

// The file's whole text, UTF-8.
QByteArray projectFileJson(const ProjectFileSnapshot& snapshot);
// The same text handed to `write` in order, a piece of about a mebibyte at
// a time, so that a big project's text is never held whole. What `write`
// throws ends the writing.
void writeProjectFileJson(const ProjectFileSnapshot& snapshot, const std::function<void(QByteArrayView)>& write);

// The records of a query, columns by index, appended to the texts' own
// buffer. A blob is refused: no table of the file holds one.
QStringList readCompactRecords(sql::Statement& statement, CompactRecords& records, CompactTexts& texts);
// The statement's current row, its first `columns` columns, as one record.
void readCompactRecord(const sql::Statement& statement, int columns, CompactRecords& records, CompactTexts& texts);

// The columns of the four tables a file fills, read on the database's thread
// before the file is read elsewhere.
struct ProjectFileSchema {
    std::vector<sql::ColumnInfo> drafts, rows, zones, pricing;
};
ProjectFileSchema readProjectFileSchema(sql::Database& db);

// What an import stamps on the project: it belongs to whoever is signed in
// at the moment the import starts.
struct ProjectFileStamp {
    QString draftId;
    QString userId;
    QString now;
};

// A file's records, checked against the columns and given their new ids,
// ready to store. Column indices refer to the schema's tables.
struct ParsedProjectFile {
    QString draftId;
    CompactRecords project, zones, rows, pricing;
    CompactTexts texts;
    // Decoded images, technician first; a role that is not Base64 is absent.
    std::vector<std::pair<SignatureRole, QByteArray>> signatures;
};

// Reads a project file's UTF-8 text. Throws ProjectFileFormatError with
// "invalid_json", "not_a_project_file" or "invalid_value" (in that order of
// precedence, whatever the order of the members). progress, when given,
// gets the share of the text read, 0 to 1000.
ParsedProjectFile parseProjectFile(QByteArray utf8, const ProjectFileSchema& schema, const ProjectFileStamp& stamp,
                                   const std::function<void(int)>& progress = {});

} // namespace qd
