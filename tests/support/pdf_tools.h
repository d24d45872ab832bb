#pragma once

// Reading generated PDFs back with poppler's tools, and the plain rows the
// document tests print.

#include "store/rows/computation_row.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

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

} // namespace qd::test
