/*
 * Unpacks a zip archive held in memory into a map from entry name to bytes, then answers queries
 * by parsing the XML parts. The constructor fills that map first and then reads shared strings,
 * styles and sheet names from it, since each reader looks its part up there. Worksheets are parsed
 * later, on every call to sheet(), which resolves shared string indexes through the table loaded
 * earlier. A cell carries only a style index, which style() turns into the flattened look. A
 * package that can't be opened or read ends the process through qFatal.
 */
#pragma once

// An xlsx package read back from its XML: sheet names, cells with their
// formulas and stored values, merges, sizes and the cell styles.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>

namespace qd::test {

struct XlsxCell {
    QString type;    // "s" shared string, "str", "" number
    // Index to pass to Xlsx::style(); a cell with no "s" attribute gets 0, the first entry.
    int style = 0;
    QString value;   // the shared string resolved
    QString formula; // without "="
    // True only for a cell element found in the sheet, so a blank styled cell can be told from one
    // that isn't there.
    bool present = false;
};

struct XlsxStyle {
    QString numFormat;
    bool bold = false;
    double fontSize = 0;
    // Taken from the "rgb" attribute alone, so a colour given any other way reads as empty.
    QString fontColor; // "FF1565C0"
    QString fill;      // solid fill colour, '' for none
    QString horizontal;
    bool wrap = false;
    QString borderStyle; // of the left edge
    QString borderColor;
    QString bottomStyle;
    QString bottomColor;
};

struct XlsxSheet {
    QHash<QString, XlsxCell> cells;
    QStringList merges;
    QHash<int, double> rowHeights;
    QHash<int, double> columnWidths; // 1-based column
    // Highest row number seen, counting rows that hold no cells.
    int lastRow = 0;

    // A reference not in the sheet yields a default cell with present false.
    XlsxCell cell(const QString& ref) const { return cells.value(ref); }
};

class Xlsx {
public:
    explicit Xlsx(const QByteArray& bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        // The 0 leaves the buffer owned by the caller: libzip reads straight from bytes, which
        // must stay alive until the archive is closed below.
        zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
        if (!archive) {
            // A failed open leaves the source with the caller, while a successful one hands it to
            // the archive, so it is freed only here.
            if (source)
                zip_source_free(source);
            qFatal("not a zip package: %s", zip_error_strerror(&error));
        }
        const zip_int64_t count = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_stat_index(archive, zip_uint64_t(i), 0, &st);
            zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
            // st.size is the uncompressed size; the buffer starts uninitialized, so anything but a
            // full read is fatal.
            QByteArray data(qsizetype(st.size), Qt::Uninitialized);
            if (!file || zip_fread(file, data.data(), st.size) != zip_int64_t(st.size))
                qFatal("unreadable entry %s", st.name);
            zip_fclose(file);
            m_parts.insert(QString::fromUtf8(st.name), data);
        }
        zip_close(archive);
        readSharedStrings();
        readStyles();
        readSheetNames();
    }

    const QHash<QString, QByteArray>& parts() const { return m_parts; }
    QStringList sheetNames() const { return m_sheetNames; }

    // 1-based, in the workbook's order.
    XlsxSheet sheet(int index) const
    {
        XlsxSheet sheet;
        // A missing part gives the reader an empty document, which ends in a parse error and so in
        // the qFatal below.
        QXmlStreamReader xml(m_parts.value(QStringLiteral("xl/worksheets/sheet%1.xml").arg(index)));
        // Points into sheet.cells, where an insertion can move entries; it stays valid because
        // each insertion there reassigns it at once.
        XlsxCell* cell = nullptr;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = xml.attributes();
            const auto name = xml.name();
            if (name == u"row") {
                const int r = a.value(QLatin1String("r")).toInt();
                sheet.lastRow = std::max(sheet.lastRow, r);
                if (a.hasAttribute(QLatin1String("ht")))
                    sheet.rowHeights.insert(r, a.value(QLatin1String("ht")).toDouble());
            } else if (name == u"col") {
                // One element can cover a run of columns: min 2, max 4, width 12 stores 12 under
                // 2, 3 and 4.
                for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c)
                    sheet.columnWidths.insert(c, a.value(QLatin1String("width")).toDouble());
            } else if (name == u"c") {
                cell = &sheet.cells[a.value(QLatin1String("r")).toString()];
                cell->present = true;
                cell->type = a.value(QLatin1String("t")).toString();
                cell->style = a.value(QLatin1String("s")).toInt();
            } else if (name == u"f" && cell) {
                cell->formula = xml.readElementText();
            } else if (name == u"v" && cell) {
                const QString v = xml.readElementText();
                // For type "s" the stored text is a 0-based index, so "2" becomes the third shared
                // string; other types keep the text as written. With a formula, this is its stored
                // result.
                cell->value = cell->type == u"s" ? m_strings.value(v.toInt()) : v;
            } else if (name == u"mergeCell") {
                sheet.merges.append(a.value(QLatin1String("ref")).toString());
            }
        }
        if (xml.hasError())
            qFatal("sheet %d: %s", index, qPrintable(xml.errorString()));
        return sheet;
    }

    XlsxStyle style(int index) const { return m_styles.value(index); }

private:
    void readSharedStrings()
    {
        QXmlStreamReader xml(m_parts.value(QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        while (!xml.atEnd()) {
            xml.readNext();
            // Rich text splits one string into several runs, each with its own "t". They are
            // joined until the closing "si", which appends even an empty string so that later
            // indexes don't shift.
            if (xml.isStartElement() && xml.name() == u"si")
                current.clear();
            else if (xml.isStartElement() && xml.name() == u"t")
                current += xml.readElementText();
            else if (xml.isEndElement() && xml.name() == u"si")
                m_strings.append(current);
        }
    }

    void readStyles()
    {
        // Built-in formats are referred to by id without being declared in the part, so these are
        // seeded; an id neither seeded nor declared resolves to an empty string.
        QHash<int, QString> numFormats{{0, QStringLiteral("General")},
                                       {3, QStringLiteral("#,##0")},
                                       {4, QStringLiteral("#,##0.00")}};
        struct Font {
            bool bold = false;
            double size = 0;
            QString color;
        };
        struct Border {
            QString style, color, bottomStyle, bottomColor;
        };
        QList<Font> fonts;
        QList<QString> fills;
        QList<Border> borders;
        QXmlStreamReader xml(m_parts.value(QStringLiteral("xl/styles.xml")));
        QString section;
        QString edge;
        while (!xml.atEnd()) {
            xml.readNext();
            // Forgetting the edge here keeps the colour of another side, such as right or top,
            // from overwriting the one just read.
            if (xml.isEndElement() && (xml.name() == u"left" || xml.name() == u"bottom"))
                edge.clear();
            if (!xml.isStartElement())
                continue;
            const auto a = xml.attributes();
            const auto name = xml.name();
            // Remembers the enclosing list, because the same element names recur: "xf" also
            // appears under cellStyleXfs, and fonts, fills and borders under dxfs. Taking those in
            // would shift the indexes cells rely on.
            if (name == u"numFmts" || name == u"fonts" || name == u"fills" || name == u"borders" ||
                name == u"cellXfs" || name == u"cellStyleXfs" || name == u"cellStyles" || name == u"dxfs")
                section = name.toString();
            if (name == u"numFmt") {
                numFormats.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
            } else if (section == u"fonts") {
                if (name == u"font")
                    fonts.append(Font{});
                else if (name == u"b")
                    fonts.last().bold = true;
                else if (name == u"sz")
                    fonts.last().size = a.value(QLatin1String("val")).toDouble();
                else if (name == u"color")
                    fonts.last().color = a.value(QLatin1String("rgb")).toString();
            } else if (section == u"fills") {
                // Every fill adds an entry, even one without a colour, to keep positions equal to
                // fillId.
                if (name == u"fill")
                    fills.append(QString());
                else if (name == u"fgColor")
                    fills.last() = a.value(QLatin1String("rgb")).toString();
            } else if (section == u"borders") {
                if (name == u"border") {
                    borders.append(Border{});
                } else if (name == u"left") {
                    edge = QStringLiteral("left");
                    borders.last().style = a.value(QLatin1String("style")).toString();
                } else if (name == u"bottom") {
                    edge = QStringLiteral("bottom");
                    borders.last().bottomStyle = a.value(QLatin1String("style")).toString();
                } else if (name == u"color" && edge == u"left") {
                    borders.last().color = a.value(QLatin1String("rgb")).toString();
                } else if (name == u"color" && edge == u"bottom") {
                    borders.last().bottomColor = a.value(QLatin1String("rgb")).toString();
                }
            } else if (section == u"cellXfs") {
                // Ids are resolved at once, which works because the format puts fonts, fills and
                // borders ahead of cellXfs. With numFmtId 4 and fontId 1, the style gets
                // "#,##0.00" and the second font. An id past the end gives default values.
                if (name == u"xf") {
                    XlsxStyle s;
                    s.numFormat = numFormats.value(a.value(QLatin1String("numFmtId")).toInt());
                    const Font font = fonts.value(a.value(QLatin1String("fontId")).toInt());
                    s.bold = font.bold;
                    s.fontSize = font.size;
                    s.fontColor = font.color;
                    s.fill = fills.value(a.value(QLatin1String("fillId")).toInt());
                    const Border border = borders.value(a.value(QLatin1String("borderId")).toInt());
                    s.borderStyle = border.style;
                    s.borderColor = border.color;
                    s.bottomStyle = border.bottomStyle;
                    s.bottomColor = border.bottomColor;
                    m_styles.append(s);
                } else if (name == u"alignment") {
                    // Alignment is a child of "xf", so it belongs to the style appended last.
                    m_styles.last().horizontal = a.value(QLatin1String("horizontal")).toString();
                    m_styles.last().wrap = a.value(QLatin1String("wrapText")) == u"1";
                }
            }
        }
    }

    void readSheetNames()
    {
        QXmlStreamReader xml(m_parts.value(QStringLiteral("xl/workbook.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"sheet")
                m_sheetNames.append(xml.attributes().value(QLatin1String("name")).toString());
        }
    }

    QHash<QString, QByteArray> m_parts;
    // Position is the shared string index used by cells of type "s".
    QStringList m_strings;
    // In cellXfs order, so a cell's style number indexes it directly.
    QList<XlsxStyle> m_styles;
    QStringList m_sheetNames;
};

} // namespace qd::test
