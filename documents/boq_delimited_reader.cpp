// The delimited-text reader (CSV, TSV): records and quoting, the
// separator, and the file's lines read into import rows.

#include "documents/boq_file_reader.h"
#include "documents/boq_row_reading.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <deque>
#include <vector>

namespace qd {

using namespace boq_reading;

namespace {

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


} // namespace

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


} // namespace qd
