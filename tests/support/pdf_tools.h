#pragma once

// Reading generated PDFs back with poppler's tools, and the plain rows the
// document tests print.

#include "store/rows/computation_row.h"

#include <QFile>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace qd::test {

// The standard output of a tool that must succeed.
inline QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF as pdftotext lays it out, the bytes written to `path`
// first; each run of blanks and no-break spaces reads as one blank.
inline QString pdfPlainText(const QByteArray& pdf, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    static const QRegularExpression blanks(QStringLiteral("[ \\x{00A0}]+"));
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
        .replace(blanks, QStringLiteral(" "));
}

// A word of a PDF as poppler places it: its text, its page (from 1) and its
// box in points from the page's top left corner.
struct PdfWord {
    QString text;
    int page = 0;
    QRectF box;
};

// Every word of a PDF file, page by page, as `pdftotext -bbox` finds them.
inline QList<PdfWord> pdfWords(const QString& path)
{
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    QList<PdfWord> words;
    QXmlStreamReader xml(html);
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            const auto a = xml.attributes();
            const double x0 = a.value(QLatin1String("xMin")).toDouble();
            const double y0 = a.value(QLatin1String("yMin")).toDouble();
            const double x1 = a.value(QLatin1String("xMax")).toDouble();
            const double y1 = a.value(QLatin1String("yMax")).toDouble();
            words.append({xml.readElementText(), page, QRectF(QPointF(x0, y0), QPointF(x1, y1))});
        }
    }
    if (xml.hasError())
        qFatal("pdftotext -bbox gave unreadable output: %s", qPrintable(xml.errorString()));
    return words;
}

// Words printed over one another: every pair on a page whose boxes share
// more than a sliver (a quarter point each way; glyph boxes of neighbours on
// a line touch).
inline QStringList overlappingPdfWords(const QList<PdfWord>& words)
{
    QStringList faults;
    for (qsizetype i = 0; i < words.size(); ++i) {
        for (qsizetype j = i + 1; j < words.size() && words[j].page == words[i].page; ++j) {
            const QRectF both = words[i].box & words[j].box;
            if (both.width() > 0.25 && both.height() > 0.25)
                faults << QStringLiteral("page %1: \"%2\" over \"%3\"")
                              .arg(words[i].page)
                              .arg(words[i].text, words[j].text);
        }
    }
    return faults;
}

// One "Name: value" line of pdfinfo's output.
inline QString infoField(const QString& info, const QString& name)
{
    const QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(name), QRegularExpression::MultilineOption);
    return re.match(info).captured(1).trimmed();
}

// A row with a manual quantity and a price, the rest as a new row has it.
inline ComputationRow printedRow(int order, const QString& description, const QString& section, double quantity,
                                 double price, CategoryType category = CategoryType::newConstruction,
                                 const QString& projectId = QStringLiteral("p-1"))
{
    ComputationRow r;
    r.id = QStringLiteral("row-%1").arg(order, 5, 10, QLatin1Char('0'));
    r.projectId = projectId;
    r.orderNumber = order;
    r.description = description;
    r.sectionName = section;
    r.category = category;
    r.manualQuantity = quantity;
    r.unitPrice = price;
    r.rowUnitType = UnitType::m2;
    return r;
}

// Figures of 1 to 15 significant digits: a count of a million, dimensions of
// 99 999,99, totals of 11 to 15 digits, and ordinary rows among them.
inline QList<ComputationRow> bigFigureRows(const QString& projectId = QStringLiteral("p-1"))
{
    QList<ComputationRow> rows;
    ComputationRow counted = printedRow(1, QStringLiteral("Dalle béton armé"), QStringLiteral("masonry"), 0, 15547.52);
    counted.manualQuantity.reset();
    counted.multiplier = 1000000;
    rows << counted;
    ComputationRow measured = printedRow(2, QStringLiteral("Terrassement général en pleine masse"),
                                      QStringLiteral("masonry"), 0, 12.34);
    measured.manualQuantity.reset();
    measured.length = 99999.99;
    measured.width = 99999.99;
    measured.height = 0.01;
    measured.rowUnitType = UnitType::m3;
    rows << measured;
    ComputationRow lined = printedRow(3, QStringLiteral("Enduit"), QStringLiteral("finishes"), 0, 0.5);
    lined.manualQuantity.reset();
    lined.measureLines = {MeasureLine{.count = 1000000, .length = 99999.99, .label = QStringLiteral("Façade nord")},
                          MeasureLine{.count = 3, .length = 2.5, .width = 1.2, .label = QStringLiteral("Trumeau")}};
    lined.rowUnitType = UnitType::m2;
    rows << lined;
    rows << printedRow(4, QStringLiteral("Peinture"), QStringLiteral("finishes"), 12.5, 38.9);
    rows << printedRow(5, QStringLiteral("Étanchéité"), QStringLiteral("roofing"), 1, 1234567890123.45);
    rows << printedRow(6, QStringLiteral("Charpente"), QStringLiteral("roofing"), 1, 123456789.01);
    rows << printedRow(7, QStringLiteral("Clou"), QStringLiteral("roofing"), 1, 1);
    for (ComputationRow& row : rows)
        row.projectId = projectId;
    return rows;
}

// A figure as a reader of the page takes it: without its trailing no-break
// space.
inline QString printedFigure(const QString& figure)
{
    QString text = figure;
    while (!text.isEmpty() && (text.back() == QChar(0x00A0) || text.back().isSpace()))
        text.chop(1);
    return text;
}

} // namespace qd::test
