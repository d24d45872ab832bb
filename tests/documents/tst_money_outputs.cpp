// One project's money figures on half-cent ties, in every output that prints
// them: the grid's lines and the totals bar on screen, the quote PDF, the
// summary PDF and the values the workbook stores. Each must print what
// decimal arithmetic on the typed figures gives, rounded half away from
// zero, and no two outputs may disagree.

#include "boq/grid_logic.h"
#include "boq/grid_model.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/translations.h"
#include "documents/excel_workbook.h"
#include "documents/quote_pdf.h"
#include "documents/summary_pdf.h"
#include "followup/contract_values.h"
#include "pricing/margin_tax_texts.h"
#include "pricing/pricing_totals.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/support/pdf_tools.h"
#include "tests/support/xlsx_package.h"

using namespace qd;

namespace {

const QDateTime kNow(QDate(2026, 1, 5), QTime(14, 30));

struct TypedRow {
    double quantity;
    double price;
};
using TypedRows = QList<TypedRow>;

// A figure as the outputs print it, without the currency: "1.234,56".
QString cents(const char* text)
{
    return QString::fromUtf8(text);
}

QList<ComputationRow> rowsOf(const TypedRows& typed)
{
    QList<ComputationRow> rows;
    int order = 0;
    for (const TypedRow& t : typed) {
        ++order;
        rows << test::printedRow(order, QStringLiteral("Ouvrage %1").arg(order), QStringLiteral("masonry"), t.quantity,
                                 t.price);
    }
    return rows;
}

ProjectConfig config()
{
    ProjectConfig c = ProjectConfig::empty(FakeClock(kNow));
    c.projectId = QStringLiteral("p-1");
    c.clientName = QStringLiteral("Jean");
    c.city = QStringLiteral("Lyon");
    c.currency = CurrencyType::eur;
    return c;
}

// Blanks as a reader sees them: the no-break space after a figure and runs
// of blanks (pdftotext's columns) are one blank.
QString plain(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\x{00A0}]+"));
    return QString(text).replace(blanks, QStringLiteral(" "));
}

QString pdfText(const QByteArray& pdf, const QTemporaryDir& dir, const QString& name)
{
    return test::pdfPlainText(pdf, dir.filePath(name));
}

// Keeps the first `keep` digits of a digit string, rounding half up on the
// next one; a carry out of the first digit adds a digit in front. Answers
// how many digits were added in front (0 or 1).
int roundDigits(QString& digits, qsizetype keep)
{
    if (keep >= digits.size())
        return 0;
    const bool up = keep >= 0 && digits.at(keep) >= QLatin1Char('5');
    digits.truncate(std::max<qsizetype>(keep, 0));
    if (!up)
        return 0;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return 0;
        }
        digits[i] = QLatin1Char('0');
    }
    digits.prepend(QLatin1Char('1'));
    return 1;
}

// A stored number text ("3.015", "-0.0025", "9.994999999999999", "1.5E-3")
// as a spreadsheet that shows the stored value prints it to the cent: read
// at its 15 significant digits, then rounded half away from zero, all on
// the digits, never through a double.
QString centsOfStoredText(const QString& stored)
{
    QString text = stored.trimmed();
    bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    int exponent = 0;
    const qsizetype e = text.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive);
    if (e >= 0) {
        exponent = text.mid(e + 1).toInt();
        text.truncate(e);
    }
    qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = text.size();
    QString digits = text;
    digits.remove(QLatin1Char('.'));
    point += exponent; // digits[0 .. point) are the whole part
    // Leading zeros are not significant.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) {
        digits.remove(0, 1);
        --point;
    }
    point += roundDigits(digits, 15);
    while (point < 1) {
        digits.prepend(QLatin1Char('0'));
        ++point;
    }
    while (digits.size() < point + 3)
        digits.append(QLatin1Char('0'));
    point += roundDigits(digits, point + 2);
    const qint64 whole = digits.toLongLong(); // in cents
    if (whole == 0)
        negative = false;
    const QString number = QLocale(QLocale::German, QLocale::Germany).toString(double(whole) / 100, 'f', 2);
    return negative ? QLatin1Char('-') + number : number;
}

} // namespace

class TestMoneyOutputs : public QObject {
    Q_OBJECT

private slots:
    // The stored-text rounding of the test itself, so that its answers can
    // be trusted below.
    void storedTextRounding_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tie") << "3.015" << "3,02";
        QTest::newRow("below the tie") << "3.0149999" << "3,01";
        QTest::newRow("16 digits of a tie") << "9.994999999999999" << "10,00";
        QTest::newRow("17 digits below a tie") << "3.0149999999999997" << "3,02";
        QTest::newRow("negative tie") << "-0.005" << "-0,01";
        QTest::newRow("negative zero") << "-0.0025" << "0,00";
        QTest::newRow("exponent") << "5.0000000000000001E-3" << "0,01";
        QTest::newRow("whole") << "12" << "12,00";
        QTest::newRow("carry") << "9.995" << "10,00";
    }
    void storedTextRounding()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QCOMPARE(centsOfStoredText(stored), expected);
    }

    void everyOutputPrintsTheDecimalCents_data()
    {
        QTest::addColumn<TypedRows>("typed");
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("tax2");
        QTest::addColumn<QStringList>("rowTotals");
        QTest::addColumn<QString>("subtotal");
        QTest::addColumn<QString>("marginAmount"); // with its sign, empty for none
        QTest::addColumn<QString>("tax2Amount");
        QTest::addColumn<QString>("grandTotal");

        // 3 x 1,005 is 3,015 (binary 3.0149999999999997).
        QTest::newRow("row total") << TypedRows{{3, 1.005}} << 0.0 << 0.0 << QStringList{cents("3,02")}
                                   << cents("3,02") << QString() << QString() << cents("3,02");
        // 1,005 + 2,01 is 3,015 in decimal.
        QTest::newRow("section subtotal")
            << TypedRows{{1, 1.005}, {1, 2.01}} << 0.0 << 0.0 << QStringList{cents("1,01"), cents("2,01")}
            << cents("3,02") << QString() << QString() << cents("3,02");
        // 12,35 + 10 %: 1,235 and 13,585.
        QTest::newRow("margin") << TypedRows{{1, 12.35}} << 10.0 << 0.0 << QStringList{cents("12,35")}
                                << cents("12,35") << cents("+ 1,24") << QString() << cents("13,59");
        // 10,10 + 5 %: 0,505 and 10,605.
        QTest::newRow("second tax") << TypedRows{{1, 10.1}} << 0.0 << 5.0 << QStringList{cents("10,10")}
                                    << cents("10,10") << QString() << cents("+ 0,51") << cents("10,61");
        // 100,10 + 5 % = 105,105, + 10 % = 115,6155.
        QTest::newRow("margin and second tax")
            << TypedRows{{1, 100.1}} << 5.0 << 10.0 << QStringList{cents("100,10")} << cents("100,10")
            << cents("+ 5,01") << cents("+ 10,51") << cents("115,62");
        // -5 % of 0,05 is -0,0025: a zero, printed without its minus.
        QTest::newRow("margin rounding to zero")
            << TypedRows{{1, 0.05}} << -5.0 << 0.0 << QStringList{cents("0,05")} << cents("0,05")
            << cents("+ 0,00") << QString() << cents("0,05");
        // 3,3 x 0,35 is 1,155 and 3,3 x 1,15 is 3,795; their sum 4,95.
        QTest::newRow("products of decimals")
            << TypedRows{{3.3, 0.35}, {3.3, 1.15}} << 0.0 << 0.0 << QStringList{cents("1,16"), cents("3,80")}
            << cents("4,95") << QString() << QString() << cents("4,95");
    }

    void everyOutputPrintsTheDecimalCents()
    {
        QFETCH(TypedRows, typed);
        QFETCH(double, margin);
        QFETCH(double, tax2);
        QFETCH(QStringList, rowTotals);
        QFETCH(QString, subtotal);
        QFETCH(QString, marginAmount);
        QFETCH(QString, tax2Amount);
        QFETCH(QString, grandTotal);
        const QList<ComputationRow> rows = rowsOf(typed);
        const Translations t(LanguageType::fr);
        const QString minusZero = QString(QChar(0x2212)) + QStringLiteral(" 0,00");

        // On screen: the grid's lines (rows and their section's header).
        {
            ListedRows listed = listRows(rows, GridFilter{});
            QVector<GridItem> items = buildGridItems(listed.rows, true, {});
            ComputationGridModel model;
            model.setTranslations(&t);
            model.setContent(listed, items, CurrencyType::eur, true);
            QString lines;
            for (int line = 0; line < model.rowCount(); ++line)
                lines += plain(model.lineText(line)) + QLatin1Char('\n');
            // A row line ends with its total; the section header holds the
            // subtotal.
            for (const QString& total : rowTotals)
                QVERIFY2(lines.contains(QStringLiteral("| ") + total + QStringLiteral(" \n")), qPrintable(lines));
            QVERIFY2(lines.contains(QStringLiteral(" ") + subtotal + QStringLiteral(" EUR\n")), qPrintable(lines));
        }
        // On screen: the totals bar.
        {
            const MarginTaxFigures figures =
                marginTaxFigures(sumEstimateRows(rows), CurrencyType::eur, std::nullopt, margin, tax2);
            const QString breakdown = plain(pricingAdjustmentsText(figures, t));
            if (!marginAmount.isEmpty())
                QVERIFY2(breakdown.contains(marginAmount), qPrintable(breakdown));
            if (!tax2Amount.isEmpty())
                QVERIFY2(breakdown.contains(tax2Amount), qPrintable(breakdown));
            QVERIFY2(!breakdown.contains(minusZero), qPrintable(breakdown));
            QCOMPARE(plain(grandTotalText(figures)),
                     grandTotal + QStringLiteral(" EUR"));
        }

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The quote PDF: rows, the section's subtotal, the totals lines.
        {
            QuotePdfInput in;
            in.config = config();
            in.rows = rows;
            in.translations = t;
            in.marginPercent = margin;
            in.tax2Percent = tax2;
            in.now = kNow;
            const QString text = pdfText(generateQuotePdf(in), dir, QStringLiteral("quote.pdf"));
            // A row's line ends with its total, the section's subtotal line
            // with the subtotal; the totals carry the currency.
            QStringList expected;
            for (const QString& total : rowTotals)
                expected << QLatin1Char(' ') + total + QLatin1Char('\n');
            expected << QLatin1Char(' ') + subtotal + QLatin1Char('\n')
                     << QLatin1Char(' ') + grandTotal + QStringLiteral(" EUR\n");
            for (const QString& figure : expected)
                QVERIFY2(text.contains(figure), qPrintable(figure + QStringLiteral(" not in\n") + text));
            for (const QString& figure : {marginAmount, tax2Amount}) {
                if (!figure.isEmpty())
                    QVERIFY2(text.contains(figure.mid(2)), qPrintable(figure + QStringLiteral(" not in\n") + text));
            }
            QVERIFY2(!text.contains(minusZero), qPrintable(text));
        }
        // The summary PDF: its grand total.
        {
            SummaryPdfRequest request;
            request.config = config();
            request.rows = rows;
            request.translations = t;
            request.marginPercent = margin;
            request.tax2Percent = tax2;
            const QString text = pdfText(generateSummaryPdf(request, kNow), dir, QStringLiteral("summary.pdf"));
            QVERIFY2(text.contains(grandTotal), qPrintable(grandTotal + QStringLiteral(" not in\n") + text));
            QVERIFY2(!text.contains(minusZero), qPrintable(text));
        }
        // The workbook: the values it stores print the same cents.
        {
            const test::Xlsx xlsx(buildExcelWorkbook(config(), rows, t, margin, tax2, kNow.date()));
            const test::XlsxSheet sheet = xlsx.sheet(2); // after the cover
            // The rows' totals (quantity x price), the column's sum, then
            // the margin, tax and grand-total lines below it.
            QStringList stored;
            int totalRow = 0;
            for (int r = 2; r <= sheet.lastRow && !totalRow; ++r) {
                const test::XlsxCell cell = sheet.cell(QStringLiteral("J%1").arg(r));
                if (cell.formula.startsWith(QLatin1Char('G')))
                    stored << centsOfStoredText(cell.value);
                else if (cell.formula.startsWith(QLatin1String("SUM(")))
                    totalRow = r;
            }
            QCOMPARE(stored, rowTotals);
            QVERIFY(totalRow > 0);
            QCOMPARE(centsOfStoredText(sheet.cell(QStringLiteral("J%1").arg(totalRow)).value), subtotal);
            int line = totalRow;
            for (const QString& figure : {marginAmount, tax2Amount}) {
                if (figure.isEmpty())
                    continue;
                const QString value = centsOfStoredText(sheet.cell(QStringLiteral("J%1").arg(++line)).value);
                QCOMPARE(figure.startsWith(QLatin1Char('+')) ? QStringLiteral("+ ") + value : value, figure);
            }
            if (margin != 0 || tax2 != 0)
                QCOMPARE(centsOfStoredText(sheet.cell(QStringLiteral("J%1").arg(++line)).value), grandTotal);
        }
    }

    // The quote PDF's measure-line cells (count, L, l, H) round the decimal
    // value half away from zero, and a value that rounds to zero prints no
    // sign.
    void measureLineCellsRoundTheDecimalValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("binaryCell"); // what rounding the binary value prints
        QTest::newRow("1,005") << 1.005 << "1,01" << "1,00";
        QTest::newRow("2,675") << 2.675 << "2,68" << "2,67";
        QTest::newRow("33,665") << 33.665 << "33,67" << "33,66";
        QTest::newRow("negative tie") << -1.005 << "-1,01" << "-1,00";
        QTest::newRow("negative rounding to zero") << -0.004 << "0,00" << "-0,00";
    }
    void measureLineCellsRoundTheDecimalValue()
    {
        QFETCH(double, value);
        QFETCH(QString, cell);
        QFETCH(QString, binaryCell);
        ComputationRow row = test::printedRow(1, QStringLiteral("Mur"), QStringLiteral("masonry"), 1, 7);
        MeasureLine line;
        line.count = value;
        line.length = value;
        line.width = value;
        line.height = value;
        row = row.withDimensions({line}, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt);

        const PdfRowTexts texts = pdfRowTexts(row, CurrencyType::eur);
        QCOMPARE(texts.measureLines.size(), 1);
        QCOMPARE(texts.measureLines.first().mid(2, 4), (QStringList{cell, cell, cell, cell}));

        QuotePdfInput in;
        in.config = config();
        in.rows = {row};
        in.translations = Translations(LanguageType::fr);
        in.now = kNow;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString text = pdfText(generateQuotePdf(in), dir, QStringLiteral("quote.pdf"));
        static const QRegularExpression cells(QStringLiteral("(^|\\s)(-?[0-9]+,[0-9]{2})(?=\\s)"));
        QStringList printed;
        for (auto it = cells.globalMatch(text); it.hasNext();)
            printed << it.next().captured(2);
        QVERIFY2(printed.count(cell) >= 4, qPrintable(printed.join(QLatin1Char(' '))));
        QVERIFY2(!printed.contains(binaryCell), qPrintable(printed.join(QLatin1Char(' '))));
    }

    // The follow-up's texts of figures: the approved quantity's field shows
    // the decimal value in its shortest form, and zero economies and
    // overruns print without a sign.
    void followUpTexts()
    {
        QCOMPARE(approvedQuantityPrefill(1.1 + 2.2), QStringLiteral("3.3"));
        QCOMPARE(approvedQuantityPrefill(3 * 1.005), QStringLiteral("3.015"));
        QCOMPARE(approvedQuantityPrefill(12), QStringLiteral("12.0"));

        // Right after the baseline is fixed: one line of 1,1 + 2,2 approved
        // as measured.
        VariantItem line;
        line.id = QStringLiteral("v");
        line.projectId = QStringLiteral("p-1");
        line.description = QStringLiteral("Mur");
        line.baselineQuantity = 1.1 + 2.2;
        line.approvedQuantity = 1.1 + 2.2;
        line.unitPrice = 12.5;
        const VariantComparison fixed = compareVariants({line});
        const QString zero = formatMoney(0, CurrencyType::eur);
        QCOMPARE(variantEconomiesText(fixed.economies, CurrencyType::eur), zero);
        QCOMPARE(variantOverrunsText(fixed.overruns, CurrencyType::eur), zero);
        // Below half a cent is a zero too; the fixed sign stays for amounts.
        QCOMPARE(variantEconomiesText(0.004, CurrencyType::eur), zero);
        QCOMPARE(variantEconomiesText(2.5, CurrencyType::eur),
                 QLatin1Char('-') + formatMoney(2.5, CurrencyType::eur));
        QCOMPARE(variantOverrunsText(0.005, CurrencyType::eur),
                 QLatin1Char('+') + formatMoney(0.01, CurrencyType::eur));
    }
};

QTEST_MAIN(TestMoneyOutputs)
#include "tst_money_outputs.moc"
