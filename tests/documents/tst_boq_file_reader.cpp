/*
 * Checks the import of priced bills from CSV, TSV and xlsx, from single numbers, units and headers
 * up to whole files. Helpers build workbooks from hand-written XML parts, so that a test can bend
 * one part and leave the others sound. Several tests read the same bill as delimited text and as a
 * workbook and require equal rows, so a rule changed for one format has to hold for the other.
 * Failures arrive in two ways: some are listed in the result's errors, others are thrown as
 * BoqReadError, which readErrorOf turns into a text to compare.
 */
#include "documents/boq_file_reader.h"
#include "documents/capped_read.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace qd;

namespace {

using Parts = QList<std::pair<QString, QByteArray>>;

// Several of the read's pieces, so that a pipe is read in more than one.
constexpr qint64 kCap = 40000;

// An archive with the given entries, built in memory.
QByteArray zipOf(const Parts& parts)
{
    // The archive is written to a real file and read back. The directory is deleted when dir goes
    // out of scope, after the return value has been filled.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    int error = 0;
    // A failure here or at the close gives an empty array, which a reader then reports as not
    // being a workbook, so a broken helper shows up as a failing test.
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return {};
    QList<QByteArray> keep; // libzip reads the buffers at close
    for (const auto& [name, bytes] : parts) {
        keep.append(bytes);
        // The last argument, 0, tells libzip not to free the buffer, so keep has to own the bytes
        // until zip_close. Growing the list moves the QByteArray handles but not the data they
        // point to, so the pointers handed over earlier stay valid.
        zip_source_t* src = zip_source_buffer(z, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE);
    }
    // Nothing is written to the path before this call: libzip collects the entries and produces
    // the archive at close. The file can be read only afterwards.
    if (zip_close(z) != 0)
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The sheets are numbered from 1 in list order, and the same number makes the relationship id. For
// "Garde" and "Calcul", Calcul gets rId2, so the targets handed to relsXml must come in the same
// order as the names here.
QByteArray workbookXml(const QStringList& names)
{
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>)""\n"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    for (int i = 0; i < names.size(); ++i)
        xml += QString::fromUtf8(R"(<sheet name="%1" sheetId="%2" r:id="rId%2"/>)")
                   .arg(names[i].toHtmlEscaped())
                   .arg(i + 1)
                   .toUtf8();
    return xml + "</sheets></workbook>";
}

// Writes the counterpart of workbookXml: the target at index i gets the id rId(i + 1).
// QString::arg fills the lowest marker first, so the number goes to %1 at the end of the element
// and the target to %2 near its start. Targets are inserted unescaped.
QByteArray relsXml(const QStringList& targets)
{
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>)""\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (int i = 0; i < targets.size(); ++i)
        xml += QString::fromUtf8(R"(<Relationship Target="%2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Id="rId%1"/>)")
                   .arg(i + 1)
                   .arg(targets[i])
                   .toUtf8();
    return xml + "</Relationships>";
}

// The rows go in as raw XML, without escaping or checking, which lets tests pass in damaged
// content. Some tests cut a fixed number of bytes off the end and so depend on the exact closing
// tags written here.
QByteArray sheetXml(const QByteArray& rows)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>)""\n"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
           + rows + "</sheetData></worksheet>";
}

// The bill used across formats: a header and three rows.
const char* kSharedStrings = R"(<?xml version="1.0" encoding="UTF-8"?>)""\n"
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="6" uniqueCount="6">)""\n"
    R"(<si><t>Désignation</t></si><si><t>Unité</t></si><si><t>Prix unitaire</t></si><si><t>Quantité</t></si>)""\n"
    R"(<si><t>Béton &amp; acier</t></si>)""\n"
    R"(<si><r><rPr><b/></rPr><t>Enduit</t></r><r><t xml:space="preserve"> extérieur</t></r></si>)""\n"
    R"(</sst>)";

// Header and rows; cells carry their type before their reference, and the
// third row's second cell is an inline rich text.
const char* kCalculRows = R"()""\n"
    R"(<row r="1"><c t="s" r="A1"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c></row>)""\n"
    R"(<row r="2"><c r="A2" t="s"><v>4</v></c><c r="B2" t="inlineStr"><is><t>m3</t></is></c><c r="C2"><v>120.5</v></c><c r="D2"><v>4</v></c></row>)""\n"
    R"(<row r="3"><c r="A3" t="s"><v>5</v></c><c r="B3" t="inlineStr"><is><r><t>m</t></r><r><t>2</t></r></is></c><c r="C3"><v>18</v></c></row>)""\n"
    R"(<row r="4"><c r="A4" t="inlineStr"><is><t>Porte &lt;90&gt;</t></is></c><c r="C4"><v>350</v></c><c r="D4"><v>2</v></c></row>)""\n"
    R"()";

// The same bill as the workbook rows, written the French way with decimal commas. Cells missing
// from the sheet are empty here: Enduit has no quantity and Porte has no unit. xlsxReadsLikeTheCsv
// requires both to give equal rows, so change the two together.
const char* kCalculCsv = "Désignation;Unité;Prix unitaire;Quantité\n"
                         "Béton & acier;m3;120,5;4\n"
                         "Enduit extérieur;m2;18;\n"
                         "Porte <90>;;350;2\n";

// The argument replaces only the relationship target of "Calcul"; the part itself stays at
// xl/worksheets/sheet2.xml. Tests can thus write the path in different ways and see whether it
// still leads there.
QByteArray calculWorkbook(const QString& target = QStringLiteral("worksheets/sheet2.xml"))
{
    return zipOf({
        {QStringLiteral("[Content_Types].xml"), "<Types/>"},
        {QStringLiteral("xl/workbook.xml"), workbookXml({QStringLiteral("Garde"), QStringLiteral("Calcul")})},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         relsXml({QStringLiteral("worksheets/sheet1.xml"), target})},
        {QStringLiteral("xl/sharedStrings.xml"), kSharedStrings},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Garde</t></is></c></row>)")},
        {QStringLiteral("xl/worksheets/sheet2.xml"), sheetXml(kCalculRows)},
    });
}

// A one-sheet workbook "S" whose cells are given as text: numbers as
// numeric cells, anything else as inline strings. Row numbers as given.
QByteArray workbookOf(const QList<std::pair<int, QStringList>>& rows)
{
    QByteArray data;
    for (const auto& [number, cells] : rows) {
        data += QStringLiteral("<row r=\"%1\">").arg(number).toUtf8();
        for (int c = 0; c < cells.size(); ++c) {
            // The column letter is A plus the index, so a row can have up to 26 cells. Index 6,
            // the last of the seven columns used in the out-of-range test, gives G.
            const QString ref = QStringLiteral("%1%2").arg(QChar(u'A' + c)).arg(number);
            bool numeric = false;
            cells[c].toDouble(&numeric);
            data += (numeric ? QStringLiteral(R"(<c r="%1"><v>%2</v></c>)")
                             : QStringLiteral(R"(<c r="%1" t="inlineStr"><is><t>%2</t></is></c>)"))
                        .arg(ref, cells[c].toHtmlEscaped())
                        .toUtf8();
        }
        data += "</row>";
    }
    return zipOf({{QStringLiteral("xl/workbook.xml"), workbookXml({QStringLiteral("S")})},
                  {QStringLiteral("xl/_rels/workbook.xml.rels"), relsXml({QStringLiteral("s.xml")})},
                  {QStringLiteral("xl/s.xml"), sheetXml(data)}});
}

const QString kOutOfRange = QStringLiteral(" skipped: price, quantity or total out of range");

// An empty result means that f returned normally. Other exception types pass through and are not
// mistaken for a read error. When f throws, an assignment inside it does not take place, so the
// caller's result keeps its default value.
QString readErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const BoqReadError& e) {
        return e.text();
    }
    return {};
}

} // namespace

// The class has no fields, so tests share no state and each one builds its own text, file or
// archive.
class TestBoqFileReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("point decimal") << "12.5" << 12.5;
        QTest::newRow("comma decimal") << "12,5" << 12.5;
        QTest::newRow("integer") << "1234" << 1234.0;
        // When both marks occur, the last one is the decimal mark and the other only groups
        // digits: "1.234,56" and "1,234.56" are the same number.
        QTest::newRow("french grouping") << "1.234,56" << 1234.56;
        QTest::newRow("english grouping") << "1,234.56" << 1234.56;
        QTest::newRow("blank groups") << " 1 234,56 " << 1234.56;
        QTest::newRow("no-break space groups") << QString::fromUtf8("1\u00a0234,56") << 1234.56;
        QTest::newRow("narrow no-break space groups") << QString::fromUtf8("1\u202f234,56") << 1234.56;
        // A mark that occurs more than once cannot be a decimal mark, so it groups digits. A mark
        // that occurs once is the decimal mark even with three digits behind it, which is why
        // "1.234" below gives 1.234 and not 1234.
        QTest::newRow("several grouping commas") << "1,234,567" << 1234567.0;
        QTest::newRow("several grouping points") << "1.234.567" << 1234567.0;
        QTest::newRow("both marks, several groups") << "1.234.567,89" << 1234567.89;
        QTest::newRow("single point is a decimal") << "1.234" << 1.234;
        QTest::newRow("negative") << "-3,5" << -3.5;
        // Text that is no number gives 0 rather than an error. This covers the empty cell, words,
        // currency signs and also "nan" and "inf", which a general number parser may accept.
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("currency sign") << QString::fromUtf8("€12") << 0.0;
        QTest::newRow("not a number") << "nan" << 0.0;
        QTest::newRow("infinity") << "inf" << 0.0;
        // The largest double is about 1.8e308, so 1e400 has no finite value. It must come out as 0
        // and not as infinity.
        QTest::newRow("overflow") << "1e400" << 0.0;
        QTest::newRow("exponent") << "1,5e3" << 1500.0;
        QTest::newRow("plus sign") << "+5" << 5.0;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("trailing point") << "5." << 5.0;
        QTest::newRow("lone minus") << "-" << 0.0;
        QTest::newRow("minus inside") << "1-2" << 0.0;
        // Blanks and no-break spaces may group digits, but a tab may not: the whole text is
        // refused instead of being read as 12.
        QTest::newRow("tab inside") << "1\t2" << 0.0;
        QTest::newRow("grouped negative") << " -12 345,5 " << -12345.5;
        QTest::newRow("many digits") << "123456789012345678901234567890" << 123456789012345678901234567890.0;
        QTest::newRow("tiny") << "0,000000000000000000001" << 1e-21;
        // One foreign digit spoils the whole text. The result is 0, not the 2 that follows it.
        QTest::newRow("full width digit") << QString::fromUtf8("１2") << 0.0;
    }
    // The same text read alone and as a cell of a file (the file's cells are
    // read in place, without a text of their own).
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        // QCOMPARE allows doubles a small relative difference, so 1e-21 is not taken for 0, and
        // where 0 is expected the result has to be exactly zero.
        QCOMPARE(parseImportNumber(text), expected);
        const BoqImportResult read = parseDelimitedText(QStringLiteral("description;price\nx;") + text, u';');
        // QCOMPARE leaves the test when it fails, so the row is not indexed when the list is
        // empty. The tests here check sizes before elements for this reason.
        QCOMPARE(read.rows.size(), 1);
        QCOMPARE(read.rows[0].unitPrice, expected);
    }

    void units_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<UnitType>("expected");
        QTest::newRow("M²") << QString::fromUtf8("M²") << UnitType::m2;
        QTest::newRow("m3") << "m3" << UnitType::m3;
        QTest::newRow("m³") << QString::fromUtf8("m³") << UnitType::m3;
        QTest::newRow("m") << " m " << UnitType::ml;
        QTest::newRow("ml") << "ML" << UnitType::ml;
        // A unit that is not recognised falls back to m2. The rows for "mm", "Ens." and the empty
        // text show this default, not a match.
        QTest::newRow("mm") << "mm" << UnitType::m2;
        QTest::newRow("kg") << "Kg" << UnitType::kg;
        QTest::newRow("u") << "u" << UnitType::unit;
        QTest::newRow("Pièce") << QString::fromUtf8("Pièce") << UnitType::unit;
        QTest::newRow("pce") << "pce" << UnitType::unit;
        QTest::newRow("Ens.") << "Ens." << UnitType::m2;
        QTest::newRow("FF") << "FF" << UnitType::forfait;
        QTest::newRow("forfait") << "Forfait" << UnitType::forfait;
        QTest::newRow("empty") << "" << UnitType::m2;
        QTest::newRow("unité") << QString::fromUtf8("Unité") << UnitType::unit;
        QTest::newRow("upper ML with blanks") << "  ML  " << UnitType::ml;
        QTest::newRow("upper M") << "M" << UnitType::ml;
        QTest::newRow("FT") << "FT" << UnitType::forfait;
    }
    void units()
    {
        QFETCH(QString, text);
        QFETCH(UnitType, expected);
        QCOMPARE(parseUnitText(text), expected);
        // Reads the unit once more as a cell at the end of a file that has no final line break.
        const BoqImportResult read = parseDelimitedText(QStringLiteral("description;unit\nx;") + text, u';');
        QCOMPARE(read.rows.size(), 1);
        QCOMPARE(read.rows[0].unit, expected);
    }

    void headerColumns_data()
    {
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<BoqColumn>("column");
        QTest::addColumn<int>("expected");
        const QStringList fr{QString::fromUtf8("n°"), QString::fromUtf8("désignation"), "prix unitaire ht",
                             QString::fromUtf8("quantité (m²)"), QString::fromUtf8("unité")};
        // The expected number is the index of the column in the header, counted from 0, or -1 when
        // no header cell answers to any of the synonyms.
        QTest::newRow("fr description") << fr << BoqColumn::description << 1;
        QTest::newRow("fr price by prefix") << fr << BoqColumn::unitPrice << 2;
        QTest::newRow("fr quantity with unit") << fr << BoqColumn::quantity << 3;
        QTest::newRow("fr unit") << fr << BoqColumn::unit << 4;
        QTest::newRow("no total") << fr << BoqColumn::total << -1;
        const QStringList it{"descrizione", "prezzo unitario", QString::fromUtf8("quantità"), "lunghezza",
                             "sezione"};
        QTest::newRow("it description") << it << BoqColumn::description << 0;
        QTest::newRow("it quantity") << it << BoqColumn::quantity << 2;
        QTest::newRow("it length") << it << BoqColumn::length << 3;
        QTest::newRow("it section") << it << BoqColumn::section << 4;
        const QStringList en{"item", "unit price", "unit", "qty", "amount"};
        // "unit price" also begins with "unit" and stands to the left, so the search stops at
        // index 1 and does not reach the exact word at index 2. Column order matters as much as
        // spelling.
        QTest::newRow("en unit price left of unit is the unit") << en << BoqColumn::unit << 1;
        QTest::newRow("en total") << en << BoqColumn::total << 4;
        // One-letter words match by prefix: a lot column is a length column
        // when nothing to its left is.
        QTest::newRow("lot answers length") << QStringList{"lot", "designation"} << BoqColumn::length << 0;
        // The same header word can answer for two columns: asked for the section, "lot" is found
        // at index 1, while the row before finds it as a length.
        QTest::newRow("lot is a section") << QStringList{"designation", "lot"} << BoqColumn::section << 1;
    }
    void headerColumns()
    {
        QFETCH(QStringList, header);
        QFETCH(BoqColumn, column);
        QFETCH(int, expected);
        QCOMPARE(findHeaderColumn(header, boqColumnSynonyms(column)), expected);
    }

    void splitting_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plain") << "a;b;c" << ";" << QStringList{"a", "b", "c"};
        QTest::newRow("quoted separator") << R"("a;b";c)" << ";" << QStringList{"a;b", "c"};
        QTest::newRow("empty cells") << ";;" << ";" << QStringList{"", "", ""};
        QTest::newRow("untrimmed") << " a , b " << "," << QStringList{" a ", " b "};
        // Inside a quoted cell, a doubled quote stands for one quote, and the comma after the
        // closing quote separates again.
        QTest::newRow("doubled quote") << R"("Tube 12"" acier",ml)" << "," << QStringList{"Tube 12\" acier", "ml"};
        // A quote in the middle of a cell is an ordinary character. If it opened a quoted part,
        // the semicolon after "acier" would be swallowed and the two cells would become one.
        QTest::newRow("inch mark outside quotes") << "Tube 12\" acier;ml" << ";"
                                                  << QStringList{"Tube 12\" acier", "ml"};
        // Blanks before the opening quote do not stop it from quoting. The blank is kept and the
        // quotes go, so the second cell is " b;c".
        QTest::newRow("quote after blanks") << R"(a; "b;c")" << ";" << QStringList{"a", " b;c"};
        QTest::newRow("leading tab") << "\tx\t1" << "\t" << QStringList{"", "x", "1"};
        // Text behind the closing quote is joined to the cell up to the next separator: a;b and c
        // give "a;bc".
        QTest::newRow("text after the closing quote") << "\"a;b\"c;d" << ";" << QStringList{"a;bc", "d"};
        // A quote that is not closed takes the rest of the line, separators included, and is not
        // an error at this level.
        QTest::newRow("unclosed quote") << "x;\"a;b" << ";" << QStringList{"x", "a;b"};
        QTest::newRow("quoted empty") << "\"\";b" << ";" << QStringList{"", "b"};
        QTest::newRow("decomposed accent") << QString::fromUtf8("Be\u0301ton;n") << ";"
                                           << QStringList{QString::fromUtf8("Be\u0301ton"), "n"};
    }
    void splitting()
    {
        QFETCH(QString, line);
        QFETCH(QString, separator);
        QFETCH(QStringList, expected);
        QCOMPARE(splitDelimitedLine(line, separator.at(0)), expected);
        // A file's lines are split the same way.
        const QString header = QStringLiteral("description") + separator + QStringLiteral("notes");
        // The tested line becomes the only data line under a header of two columns, so its first
        // cell is read as the description and its second as the notes. Further cells have no
        // header and are left out of the comparison.
        const BoqImportResult read = parseDelimitedText(header + u'\n' + line, separator.at(0));
        // A line without a description is counted as skipped. That is the case for ";;", for the
        // line with a leading tab and for the quoted empty cell.
        if (expected.first().trimmed().isEmpty()) {
            QCOMPARE(read.skippedCount, 1);
        } else {
            QCOMPARE(read.rows.size(), 1);
            // Stored texts are composed (NFC).
            const auto stored = [](const QString& t) { return t.normalized(QString::NormalizationForm_C).trimmed(); };
            // Splitting keeps the blanks around a cell, while the import trims them: " a " from
            // the splitter is stored as "a".
            QCOMPARE(read.rows[0].description, stored(expected.first()));
            QCOMPARE(read.rows[0].notes, stored(expected.value(1)));
        }
    }

    void separatorOnHeaderLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The header has five semicolons and three commas, so the semicolon wins by count. With
        // one of each, as in the next row, the comma wins.
        QTest::newRow("more semicolons") << "a;b;c;d;e;f,g,h,i\n" << ";";
        QTest::newRow("tie keeps comma") << "a;b,c\n" << ",";
        // French decimals in the data outnumber the header's semicolons.
        QTest::newRow("decimal commas below") << "\n\ndesignation;prix\nx;1,5\ny;2,5\nz;3,5\n" << ";";
        QTest::newRow("comma file") << "designation,prix\nx,1.5\n" << ",";
    }
    void separatorOnHeaderLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(detectCsvSeparator(text), expected.at(0));
    }

    void delimitedRows()
    {
        // The header is the third line, after an empty one and one of blanks. Its short words,
        // such as PU, Qté and Larg, have to be recognised for the prices below to come out.
        const QString text = QString::fromUtf8(
            "\n  \nDésignation;Unité;PU;Qté;Long;Larg;Total;Notes;Lot\r\n"
            "Béton;m3;;4;;;120;coulé;GO\r\n"
            ";m2;10;1\r\n"
            "Dalle;m2;;;2;3;120\r\n"
            "\r\n"
            "Forfait nettoyage;ff;;;;;120\r\n"
            "Seule\r\n"
            "\"Mur\nporteur\";ml;12,5;3\r\n");
        const BoqImportResult r = parseDelimitedText(text, u';');
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('|')));
        // The skipped line is ";m2;10;1", which has no description. The empty line between Dalle
        // and Forfait is not counted, neither as skipped nor as imported.
        QCOMPARE(r.skippedCount, 1);
        QCOMPARE(r.importedCount, 5);
        QCOMPARE(r.rows.size(), 5);

        QCOMPARE(r.rows[0].description, QString::fromUtf8("Béton"));
        QCOMPARE(r.rows[0].unitPrice, 30.0); // total over quantity
        QCOMPARE(r.rows[0].quantity, std::optional<double>(4.0));
        QCOMPARE(r.rows[0].unit, UnitType::m3);
        QCOMPARE(r.rows[0].notes, QString::fromUtf8("coulé"));
        QCOMPARE(r.rows[0].section, QStringLiteral("GO"));
        // The file has no column for the category, so this is the value an import starts with.
        QCOMPARE(r.rows[0].category, CategoryType::newConstruction);

        QCOMPARE(r.rows[1].unitPrice, 20.0); // total over length × width
        QCOMPARE(r.rows[1].length, std::optional<double>(2.0));
        QCOMPARE(r.rows[1].width, std::optional<double>(3.0));
        // The missing height stays absent and is left out of the product. Counted as 0 it would
        // make the divisor 0; here 120 / (2 × 3) gives 20.
        QCOMPARE(r.rows[1].height, std::nullopt);
        QCOMPARE(r.rows[1].quantity, std::nullopt);

        QCOMPARE(r.rows[2].unitPrice, 120.0); // total alone
        QCOMPARE(r.rows[2].unit, UnitType::forfait);

        // The line ends after its first cell. The cells it lacks are read as empty ones: price 0,
        // no quantity and the default unit.
        QCOMPARE(r.rows[3].description, QStringLiteral("Seule"));
        QCOMPARE(r.rows[3].unitPrice, 0.0);
        QCOMPARE(r.rows[3].quantity, std::nullopt);
        QCOMPARE(r.rows[3].unit, UnitType::m2);

        // A quoted line break stays inside its field.
        QCOMPARE(r.rows[4].description, QStringLiteral("Mur\nporteur"));
        QCOMPARE(r.rows[4].unitPrice, 12.5);
        QCOMPARE(r.rows[4].quantity, std::optional<double>(3.0));
    }

    void delimitedErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("empty") << " \n\r\n" << QStringList{"Empty file"};
        // Tabs separate cells only in a TSV.
        QTest::newRow("blanks and tabs") << " \t \n\t\t\r\n\u00a0\t\n" << QStringList{"Empty file"};
        // The whole message is compared, with the list of accepted header words and their order.
        QTest::newRow("no description column")
            << "prix;qte\n1;2\n"
            << QStringList{QString::fromUtf8(
                   "No description column found. Expected: description, désignation, descrizione, designation, "
                   "item, libellé, libelle")};
        // A header without data and a header followed only by lines without a description give the
        // same error, since neither leaves a row to import.
        QTest::newRow("header only") << "designation;prix\n" << QStringList{"No data rows found"};
        QTest::newRow("only empty descriptions") << "designation;prix\n;3\n" << QStringList{"No data rows found"};
    }
    void delimitedErrors()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, errors);
        const BoqImportResult r = parseDelimitedText(text, u';');
        QCOMPARE(r.errors, errors);
        QVERIFY(r.rows.isEmpty());
        QCOMPARE(r.importedCount, 0);
    }

    void blankLinesOfTabs_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("skipped");
        QTest::newRow("csv: a blank line") << ";" << 2 << 0;
        QTest::newRow("comma csv: a blank line") << "," << 2 << 0;
        // With tabs as separator, the line of blanks and tabs splits into cells that are all
        // empty. It is then a line without a description and counts as skipped, where the CSV rows
        // above ignore it as blank.
        QTest::newRow("tsv: a line of empty cells") << "\t" << 2 << 1;
    }
    void blankLinesOfTabs()
    {
        QFETCH(QString, separator);
        QFETCH(int, rows);
        QFETCH(int, skipped);
        // The underscore stands for the separator and is replaced everywhere, so the sample texts
        // must not use it otherwise. The tabs in the fourth line are literal and stay the same for
        // all three separators.
        const QString text = QStringLiteral("\r\nDescription_Price\nWall_5\n \t\t \r\nRoof_7\n")
                                 .replace(u'_', separator.at(0));
        const BoqImportResult r = parseDelimitedText(text, separator.at(0));
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('|')));
        QCOMPARE(r.rows.size(), rows);
        QCOMPARE(r.rows.last().description, QStringLiteral("Roof"));
        QCOMPARE(r.skippedCount, skipped);
    }

    // A line whose price, quantity or total would not be a finite number is
    // skipped with its line named; the other lines are read.
    void outOfRangeFiguresSkipTheirLine_data()
    {
        QTest::addColumn<QString>("line");
        // Description;Price;Qty;Long;Larg;Haut;Total
        QTest::newRow("total over a tiny quantity") << "Bad;;1e-320;;;;100";
        // 1e200 × 1e200 would be 1e400, beyond the range of a double. Each factor is a valid
        // number, so the fault appears only in the product.
        QTest::newRow("quantity times price overflows") << "Bad;1e200;1e200;;;;";
        // 1e-200 × 1e-200 is too small for a double and becomes 0, and the total of 100 divided by
        // it is infinite.
        QTest::newRow("length times width underflows") << "Bad;;;1e-200;1e-200;;100";
        QTest::newRow("dimensions overflow") << "Bad;2;;1e200;1e200;1e200;";
        // Here the dimensions are fine by themselves, 1e10 × 1e10 = 1e20, but times the price of
        // 1e300 they give 1e320, which is out of range.
        QTest::newRow("dimensions times price overflow") << "Bad;1e300;;1e10;1e10;;";
    }
    void outOfRangeFiguresSkipTheirLine()
    {
        QFETCH(QString, line);
        const QString header = QStringLiteral("Description;Price;Qty;Long;Larg;Haut;Total");
        // A quoted line break and a blank line come before the bad lines:
        // the lines named are those of the file.
        const QString text = header + "\n\"Wall\nporteur\";12,5;4\n\n" + line + "\nRoof;;2;;;;30\n;1\n" + line + "\n";
        const BoqImportResult csv = parseDelimitedText(text, u';');
        QCOMPARE(csv.rows.size(), 2);
        QCOMPARE(csv.rows[0].description, QStringLiteral("Wall\nporteur"));
        QCOMPARE(csv.rows[1].description, QStringLiteral("Roof"));
        QCOMPARE(csv.rows[1].unitPrice, 15.0);
        QCOMPARE(csv.importedCount, 2);
        QCOMPARE(csv.skippedCount, 3); // the two bad lines and the one without description
        QCOMPARE(csv.errors, QStringList{"Lines 5, 8" + kOutOfRange});

        QString tsvText = text;
        // The text has no semicolon inside a cell, so a plain replacement gives the same table as
        // TSV. Rows and line numbers must then match the CSV.
        tsvText.replace(u';', u'\t');
        const BoqImportResult tsv = parseDelimitedText(tsvText, u'\t');
        QCOMPARE(tsv.rows, csv.rows);
        QCOMPARE(tsv.errors, csv.errors);

        // The workbook names the sheet's own row numbers.
        QList<std::pair<int, QStringList>> sheet{{1, header.split(u';')},
                                                 {2, QStringList{"Wall\nporteur", "12.5", "4"}},
                                                 {5, line.split(u';')},
                                                 {6, QStringList{"Roof", "", "2", "", "", "", "30"}},
                                                 {7, line.split(u';')}};
        // The sheet has no rows 3 and 4. The error has to name the numbers written in the row
        // elements, 5 and 7, and not the positions in the list, which would be 3 and 5.
        const BoqImportResult book = readXlsxSheet(workbookOf(sheet), QStringLiteral("S"));
        QCOMPARE(book.rows, csv.rows);
        QCOMPARE(book.importedCount, 2);
        // One less than in the CSV, because the sheet has no row that lacks a description.
        QCOMPARE(book.skippedCount, 2);
        QCOMPARE(book.errors, QStringList{"Rows 5, 7" + kOutOfRange});
        // This call returns the rows alone, so the bad rows are missing from it without any
        // message.
        QCOMPARE(readXlsxSheetRows(workbookOf(sheet), QStringLiteral("S")), csv.rows);
    }

    void outOfRangeReasonNamesLinesAndCounts_data()
    {
        QTest::addColumn<int>("bad");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << 1 << "Line 2" + kOutOfRange;
        // Ten lines are still listed in full. With 25, the first ten are named and the total
        // follows, which keeps the message short for a file full of bad lines.
        QTest::newRow("ten") << 10 << "Lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11" + kOutOfRange;
        QTest::newRow("many") << 25 << QString::fromUtf8("Lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, … (25 in all)")
                                           + kOutOfRange;
    }
    void outOfRangeReasonNamesLinesAndCounts()
    {
        QFETCH(int, bad);
        QFETCH(QString, expected);
        QString text = QStringLiteral("Description;Price;Qty\n");
        for (int i = 0; i < bad; ++i)
            text += QStringLiteral("Bad %1;1e300;1e300\n").arg(i);
        const BoqImportResult r = parseDelimitedText(text + "Wall;1;1\n", u';');
        QCOMPARE(r.errors, QStringList{expected});
        QCOMPARE(r.skippedCount, bad);
        QCOMPARE(r.rows.size(), 1);
        // Only bad lines: no row, and the reason is the only error.
        const BoqImportResult none = parseDelimitedText(text, u';');
        QCOMPARE(none.rows.size(), 0);
        QCOMPARE(none.errors, QStringList{expected});
    }

    void tsvKeepsLeadingEmptyCell()
    {
        // The first data line begins with a tab, an empty section cell. Trimming the line before
        // splitting it would move "Wall" into the section and leave its description as "5".
        const BoqImportResult r = parseDelimitedText(
            QStringLiteral("Section\tDescription\tPrice\n\tWall\t5\nLot 2\tRoof\t7\n"), u'\t');
        QCOMPARE(r.rows.size(), 2);
        QCOMPARE(r.rows[0].description, QStringLiteral("Wall"));
        QCOMPARE(r.rows[0].unitPrice, 5.0);
        QCOMPARE(r.rows[0].section, QString());
        QCOMPARE(r.rows[1].section, QStringLiteral("Lot 2"));
    }

    void decomposedTextMatchesSynonyms()
    {
        // As macOS writes it: e + combining acute.
        const QString header = QStringLiteral("De\u0301signation;Quantite\u0301\nBe\u0301ton;2\n");
        const BoqImportResult r = parseDelimitedText(header, u';');
        // The header matches only if the letter and its combining accent are composed before the
        // search, since "é" as one character and as two compare unequal in a QString.
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('|')));
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(r.rows[0].description, QString::fromUtf8("Béton"));
        QCOMPARE(r.rows[0].quantity, std::optional<double>(2.0));
    }

    void files_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("firstPrice");
        QTest::addColumn<QString>("readError");
        // The byte order mark has to go before the header is matched, or the first header cell
        // would begin with U+FEFF and no description column would be found.
        QTest::newRow("csv semicolon, BOM, CRLF")
            << "a.csv" << QByteArray("\xEF\xBB\xBF" "Désignation;Prix;Qté\r\nBéton;1,5;2\r\nMur;2,5;3\r\n") << 2
            << "1.5" << "";
        // The extension matches in upper case too. The quotes keep the comma of "1,234.50" inside
        // its cell, and the number is then read with the comma as grouping mark.
        QTest::newRow("csv comma") << "a.CSV" << QByteArray("Description,Price\nWall,\"1,234.50\"\n") << 1
                                   << "1234.5" << "";
        QTest::newRow("tsv") << "a.tsv" << QByteArray("Description\tPrice\nWall\t3,5\n") << 1 << "3.5" << "";
        QTest::newRow("other extension is comma") << "a.txt" << QByteArray("Description,Price\nWall,4\n") << 1
                                                  << "4" << "";
        // The byte E9 is é in Latin-1, but in UTF-8 it opens a sequence of three bytes that does
        // not follow here. The file is refused instead of being read with replaced characters.
        QTest::newRow("not UTF-8") << "a.csv" << QByteArray("D\xE9signation;Prix\nB\xE9ton;1\n") << 0 << ""
                                   << "File is not UTF-8 text";
        QTest::newRow("line too long")
            << "a.csv" << (QByteArray("Description;Prix\n") + QByteArray(kMaxBoqLineChars + 10, 'x') + "\n") << 0
            << "" << "Line 2 is too long";
        QTest::newRow("too long, named by its file line")
            << "a.csv"
            << (QByteArray("Description;Prix\n\"Mur\nporteur\";1\n") + QByteArray(kMaxBoqLineChars + 10, 'x') + "\n")
            << 0 << "" << "Line 4 is too long";
        QTest::newRow("unclosed quote runs to the end")
            << "a.csv" << (QByteArray("Description;Prix\n\"") + QByteArray(kMaxBoqLineChars + 10, 'x')) << 0 << ""
            << "Line 2 is too long";
    }
    void files()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, rows);
        QFETCH(QString, firstPrice);
        QFETCH(QString, readError);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        BoqImportResult r;
        // If the call throws, r stays empty, so the rows with a read error expect a count of 0. An
        // empty text in readError means that nothing may be thrown.
        QCOMPARE(readErrorOf([&] { r = parseDelimitedFile(path); }), readError);
        QCOMPARE(r.rows.size(), rows);
        if (rows > 0) {
            QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('|')));
            QCOMPARE(r.rows[0].unitPrice, firstPrice.toDouble());
            QVERIFY(!r.rows[0].description.startsWith(QChar(0xFEFF)));
        }
    }

    void missingAndOversizedFiles()
    {
        QTemporaryDir dir;
        // A missing file is reported in the errors list, while a file over the size limit, tested
        // below, is thrown.
        const BoqImportResult missing = parseDelimitedFile(dir.filePath(QStringLiteral("none.csv")));
        QCOMPARE(missing.errors, QStringList{"File not found"});
        QCOMPARE(missing.rows.size(), 0);

        QFile big(dir.filePath(QStringLiteral("big.csv")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(kMaxBoqFileBytes + 1)); // sparse, costs nothing
        big.close();
        QCOMPARE(readErrorOf([&] { parseDelimitedFile(big.fileName()); }),
                 QStringLiteral("File is too large to import"));
    }

    // The read shared by the import and the project file's open: the whole
    // file up to the cap, a byte past it refused, from a file of known size
    // or from a pipe whose size is known only at its end.
    void cappedReads_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        // Both kinds get the same five sizes. The cap itself and one byte more are the pair that
        // would show a limit that is off by one.
        for (const bool pipe : {false, true}) {
            const char* kind = pipe ? "pipe" : "file";
            QTest::addRow("%s, empty", kind) << pipe << qint64(0) << true;
            QTest::addRow("%s, a little", kind) << pipe << qint64(1000) << true;
            QTest::addRow("%s, the cap", kind) << pipe << kCap << true;
            QTest::addRow("%s, a byte past the cap", kind) << pipe << kCap + 1 << false;
            // 200000 bytes are more than a Linux pipe holds by default, 65536. The writer
            // therefore blocks until the reader takes more or closes its end, which tests a reader
            // that stops early.
            QTest::addRow("%s, far past the cap", kind) << pipe << 5 * kCap << false;
        }
    }
    void cappedReads()
    {
        QFETCH(bool, pipe);
        QFETCH(qint64, size);
        QFETCH(bool, read);
        QByteArray content(size, Qt::Uninitialized);
        // The pattern repeats after 251 bytes, a prime, so it does not line up with pieces whose
        // size is a power of two. A piece that is lost, doubled or swapped changes the content and
        // not just its length.
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i % 251);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("in"));
        std::thread writer;
        if (pipe) {
            // Opening a FIFO blocks until the other end is opened too, so writing and reading in
            // the same thread would hang. The writer needs a thread of its own.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            writer = std::thread([path, content] {
                // A reader that stops early makes the write fail, not the
                // process end.
                sigset_t pipeSignal;
                sigemptyset(&pipeSignal);
                sigaddset(&pipeSignal, SIGPIPE);
                pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
                // write may take fewer bytes than offered, so the loop goes on from what was
                // accepted. It ends on an error, for instance when the reader has closed the pipe,
                // and does not start if the open failed.
                for (qsizetype done = 0; fd >= 0 && done < content.size();) {
                    const ssize_t n = ::write(fd, content.constData() + done, std::size_t(content.size() - done));
                    if (n <= 0)
                        break;
                    done += n;
                }
                // The close gives the reader its end of file. For the empty content, opening and
                // closing is all that happens.
                if (fd >= 0)
                    ::close(fd);
            });
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
        const CappedRead r = readFileCapped(path, kCap);
        // The join comes before the comparisons: a failing QCOMPARE returns from the test, and
        // destroying a std::thread that is still joinable ends the whole program.
        if (writer.joinable())
            writer.join();
        QCOMPARE(int(r.outcome), int(read ? CappedRead::Outcome::read : CappedRead::Outcome::tooLarge));
        // A refused read returns no bytes at all, not the first part up to the cap, so a caller
        // cannot take a cut file for a whole one.
        QCOMPARE(r.bytes.size(), read ? size : 0);
        QVERIFY(r.bytes == (read ? content : QByteArray()));
    }

    void xlsxReadsLikeTheCsv()
    {
        const QByteArray book = calculWorkbook();
        // The sheets come in the order of the workbook part.
        QCOMPARE(listXlsxSheets(book), (QStringList{"Garde", "Calcul"}));
        const QList<BoqImportRow> rows = readXlsxSheetRows(book, QStringLiteral("Calcul"));
        const BoqImportResult csv = parseDelimitedText(QString::fromUtf8(kCalculCsv), u';');
        QCOMPARE(rows.size(), 3);
        // Compares whole rows, so the numeric cell 120.5 and the text "120,5" have to give the
        // same price, and a missing cell has to equal an empty one.
        QCOMPARE(rows, csv.rows);
        QCOMPARE(rows[0].description, QStringLiteral("Béton & acier")); // decoded once
        QCOMPARE(rows[1].description, QString::fromUtf8("Enduit extérieur")); // runs joined
        QCOMPARE(rows[1].unit, UnitType::m2); // inline rich text
        QCOMPARE(rows[2].description, QStringLiteral("Porte <90>"));
        // The sheet's one row has a single cell that is no description header, so there is nothing
        // to import. Neither this nor an unknown sheet name throws.
        QCOMPARE(readXlsxSheetRows(book, QStringLiteral("Garde")).size(), 0);
        QCOMPARE(readXlsxSheetRows(book, QStringLiteral("calcul")).size(), 0); // exact name
    }

    void xlsxTargets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("rows");
        // A relative target starts from the folder of the workbook part: xl/ plus
        // worksheets/sheet2.xml. A leading slash, as in the next row, starts from the root of the
        // archive.
        QTest::newRow("relative") << "worksheets/sheet2.xml" << 3;
        QTest::newRow("absolute") << "/xl/worksheets/sheet2.xml" << 3;
        QTest::newRow("dotted") << "./worksheets/../worksheets/sheet2.xml" << 3;
        // From xl/, the first ".." reaches the root and the second would leave it. The result is
        // no rows rather than an exception, as for a part that does not exist.
        QTest::newRow("outside the archive root") << "../../sheet2.xml" << 0;
        QTest::newRow("missing part") << "worksheets/sheet9.xml" << 0;
    }
    void xlsxTargets()
    {
        QFETCH(QString, target);
        QFETCH(int, rows);
        QCOMPARE(readXlsxSheetRows(calculWorkbook(target), QStringLiteral("Calcul")).size(), rows);
    }

    void sheetCells()
    {
        const QStringList shared{"zero", "one"};
        const QList<QStringList> rows = parseSheetXmlRows(sheetXml(R"()""\n"
    R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="C1"><v>3</v></c></row>)""\n"
    R"(<row r="2"></row>)""\n"
    R"(<row r="3"><c r="B3" t="s"><v>7</v></c><c r="C3" t="s"><v>x</v></c><c s="1" t="inlineStr" r="AA3"><v>raw</v></c></row>)""\n"
    R"(<row r="4"><c t="s"><v>0</v></c><c r="a4"><v>lower</v></c></row>)""\n"
    R"(<row r="5"><c r="D5"><f>SUM(A1:A2)</f><v>12</v></c></row>)""\n"
    R"()"),
                                                         shared);
        // Five row elements give three rows. Row 2 has no cells, and in row 4 one cell has no
        // reference and the other has one in lower case, so neither can be placed in a column.
        QCOMPARE(rows.size(), 3);
        // The sheet jumps from A1 to C1. The gap is filled with an empty text so that the position
        // in the list remains the column.
        QCOMPARE(rows[0], (QStringList{"one", "", "3"}));
        // AA is the 27th column, index 26, so the row is filled up to 27 cells although the sheet
        // gives only three of them.
        QCOMPARE(rows[1].size(), 27);
        QCOMPARE(rows[1][1], QStringLiteral("7")); // index outside the table keeps its text
        QCOMPARE(rows[1][2], QStringLiteral("x"));
        QCOMPARE(rows[1][26], QStringLiteral("raw")); // inline type without its element
        QCOMPARE(rows[2], (QStringList{"", "", "", "12"})); // formula result
    }

    // The reader takes the parts a piece at a time: every piece size, so a
    // piece ends at every byte, inside a name, an entity, a character of
    // several bytes, a CDATA section, reads what the whole part reads.
    void piecesReadLikeTheWhole_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("error");
        // Collects what a cut can split: shared and inline strings, rich text runs, an entity and
        // a character reference, a clef of four UTF-8 bytes, a CDATA section holding a false end
        // tag, a comment and a processing instruction. The second row has no number of its own.
        const QByteArray cells = R"(<row r="1"><c r="A1" t="s"><v>1</v></c>)"
            R"(<c r="B1" t="inlineStr"><is><r><t>Mur </t></r><r><t xml:space="preserve">&amp; b&#xE9;ton — 𝄞</t></r></is></c>)"
            R"(<c r="C1"><f>B2*2</f><v>12.5</v></c></row>)""\n"
            R"(<row><c r="B2"><v><![CDATA[</row>]]><!-- n --><?pi x?>7</v></c><c r="C2" t="s"><v>0</v></c></row>)";
        // The CDATA text is joined with the 7 behind the comment and the instruction to "</row>7".
        // The second row begins at column B, so it starts with an empty cell.
        const QList<QStringList> read{{QString::fromUtf8("Désignation é"), QString::fromUtf8("Mur & béton — 𝄞"), "12.5"},
                                      {"", "</row>7", "zero"}};
        QTest::newRow("cells") << sheetXml(cells) << read << QString();
        QTest::newRow("blank and comment after the root")
            << sheetXml(cells) + "\n<!-- end -->\n" << read << QString();
        const QString damaged = QStringLiteral("Workbook is damaged: ");
        // Removes nine of the twelve bytes of the last end tag, which leaves "</w": the rows are
        // complete, but the document is not. No row may be returned in that case.
        QTest::newRow("cut short") << sheetXml(cells).chopped(9) << QList<QStringList>()
                                   << damaged + "Premature end of document.";
        QTest::newRow("element after the root") << sheetXml(cells) + "<x/>" << QList<QStringList>()
                                                << damaged + "Extra content at end of document.";
        QTest::newRow("mismatched tags") << sheetXml(QByteArray(cells).replace("</c></row>", "</c></rows>"))
                                         << QList<QStringList>() << damaged + "Opening and ending tag mismatch.";
        // BA can only continue a UTF-8 sequence, and no sequence was begun. The literal is split
        // before the 5, because a hex escape would otherwise take that digit as part of the
        // number.
        QTest::newRow("not UTF-8") << sheetXml(QByteArray(cells).replace("12.5", "12\xBA" "5")) << QList<QStringList>()
                                   << damaged + "Encountered incorrectly encoded content.";
        // The reader misses a "]]>" that the end of a piece cuts in two.
        QTest::newRow("]]> in a value") << sheetXml(QByteArray(cells).replace("<v>12.5", "<v>12]]>5"))
                                        << QList<QStringList>() << damaged + "Sequence ']]>' not allowed in content.";
        // Five brackets stand before the sign. Matching them in pairs from the left would leave a
        // single one in front of it and miss the forbidden sequence.
        QTest::newRow("]]> after brackets") << sheetXml(QByteArray(cells).replace("Mur ", "Mur ]]]]]>"))
                                            << QList<QStringList>()
                                            << damaged + "Sequence ']]>' not allowed in content.";
        // The declared encoding has to be followed: the single byte E9 is é here, although the
        // same byte would be an error in a UTF-8 part.
        QTest::newRow("Latin-1 declared")
            << QByteArray(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)""\n"
                          R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>B)""\xE9"
                          R"(ton</t></is></c></row><row r="2"><c r="A2"><v>1</v></c></row></sheetData></worksheet>)")
            << QList<QStringList>{{QString::fromUtf8("Béton")}, {"1"}} << QString();
    }
    void piecesReadLikeTheWhole()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, error);
        const QByteArray strings = R"(<?xml version="1.0" encoding="UTF-8"?>)""\n"
            R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>zero</t></si>)"
            R"(<si><r><t>Désignation</t></r><r><rPr><b/></rPr><t xml:space="preserve"> &#233;</t></r></si></sst>)";
        // Runs up to the length of the longer part, so the last rounds read both parts in one
        // piece. The results must be equal for every size, the error text included.
        for (qsizetype piece = 1; piece <= std::max(sheet.size(), strings.size()); ++piece) {
            const QStringList shared = parseSharedStrings(strings, piece);
            QCOMPARE(shared, (QStringList{"zero", QString::fromUtf8("Désignation é")}));
            // Declared inside the loop so that a round that throws leaves it empty and cannot pass
            // with the rows of the round before.
            QList<QStringList> got;
            QList<int> numbers;
            QCOMPARE(readErrorOf([&] { got = parseSheetRows(sheet, shared, &numbers, piece); }), error);
            QCOMPARE(got, rows);
            // In the "cells" rows, the second row element has no number and gets 2, the one after
            // its predecessor. The numbers are compared only when the read succeeds.
            if (error.isEmpty())
                QCOMPARE(numbers, (QList<int>{1, 2}));
        }
    }

    // A workbook is read as its parts are inflated; a fault in a part is
    // still named as reading the whole part names it.
    void damagedSheetParts_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QByteArray>("strings");
        QTest::addColumn<QString>("error");
        const QByteArray rows = R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row><row r="2"><c r="A2" t="s"><v>1</v></c></row>)";
        const QByteArray strings = R"(<sst><si><t>Désignation</t></si><si><t>Mur</t></si></sst>)";
        const QString damaged = QStringLiteral("Workbook is damaged: ");
        QTest::newRow("sound") << sheetXml(rows) << strings << QString();
        // Fourteen bytes are the whole last end tag and two bytes of the one before it, so the cut
        // falls inside "</sheetData>", after the last row.
        QTest::newRow("sheet cut short") << sheetXml(rows).chopped(14) << strings
                                         << damaged + "Premature end of document.";
        QTest::newRow("sheet goes on after its end") << sheetXml(rows) + "<x/>" << strings
                                                     << damaged + "Extra content at end of document.";
        // Takes three of the six bytes of "</sst>". A fault in the shared strings has to stop the
        // import too, even though the sheet itself is sound.
        QTest::newRow("strings cut short") << sheetXml(rows) << strings.chopped(3)
                                           << damaged + "Premature end of document.";
        // C3 opens a sequence of two bytes, but the next byte is the "<" of the end tag and cannot
        // complete it.
        QTest::newRow("sheet not UTF-8") << sheetXml(QByteArray(rows).replace("<v>1</v>", "<v>\xC3</v>")) << strings
                                         << damaged + "Encountered incorrectly encoded content.";
        // A "]]>" whose brackets the end of the first inflated piece parts.
        for (int cut : {1, 2}) {
            const QByteArray head = R"(<row r="3"><c r="A3" t="inlineStr"><is><t>)";
            // In a sheet made of the rows and the head, the end tag stands exactly where the
            // filler will begin. Its offset is therefore the number of bytes before the filler.
            const qsizetype start = sheetXml(rows + head).indexOf("</sheetData>");
            const QByteArray filler(kXmlPieceBytes - cut - start, 'x');
            const QByteArray sheet = sheetXml(rows + head + filler + "]]></t></is></c></row>");
            // The filler is as long as needed for "]]>" to start cut bytes before the end of the
            // first piece. With 1, the first bracket is the last byte of the piece; with 2, both
            // brackets are in it and the ">" opens the next. This check fails if the helper's XML
            // shifts the offset.
            QCOMPARE(sheet.indexOf("]]>"), kXmlPieceBytes - cut);
            QTest::addRow("]]> across the first piece's end, %d in it", cut)
                << sheet << strings << damaged + "Sequence ']]>' not allowed in content.";
        }
    }
    void damagedSheetParts()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QByteArray, strings);
        QFETCH(QString, error);
        const QByteArray book = zipOf({{QStringLiteral("xl/workbook.xml"), workbookXml({"S"})},
                                       {QStringLiteral("xl/_rels/workbook.xml.rels"), relsXml({"s.xml"})},
                                       {QStringLiteral("xl/sharedStrings.xml"), strings},
                                       {QStringLiteral("xl/s.xml"), sheet}});
        BoqImportResult read;
        QCOMPARE(readErrorOf([&] { read = readXlsxSheet(book, QStringLiteral("S")); }), error);
        // In the sound case the first sheet row is the header, so one row remains. After a throw,
        // read keeps its empty default, even where the damage comes after good rows.
        QCOMPARE(read.rows.size(), error.isEmpty() ? 1 : 0);
        if (error.isEmpty())
            QCOMPARE(read.rows[0].description, QStringLiteral("Mur"));
    }

    void hostileWorkbooks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("csv named xlsx") << QByteArray(kCalculCsv) << "Not an xlsx workbook";
        QTest::newRow("empty") << QByteArray() << "Not an xlsx workbook";
        Parts many;
        // The loop includes the limit itself, so the archive has one entry more than allowed.
        for (int i = 0; i <= kMaxXlsxEntries; ++i)
            many.append({QStringLiteral("f%1").arg(i), QByteArray()});
        QTest::newRow("thousands of entries") << zipOf(many) << "Workbook is too large to read";
        // One byte over the limit for a part once inflated. A run of blanks compresses to very
        // little, so the size of the archive itself says nothing about what reading it costs.
        QTest::newRow("huge part") << zipOf({{QStringLiteral("xl/workbook.xml"),
                                              QByteArray(kMaxXlsxPartBytes + 1, ' ')}})
                                   << "Workbook is too large to read";
        // XFD is column 16384. Filling up each of the 200 rows to it would make 200 × 16384 =
        // 3276800 cells out of a few bytes of XML, which is why the cells are limited and not only
        // the bytes.
        QTest::newRow("far column") << zipOf({{QStringLiteral("xl/workbook.xml"), workbookXml({"S"})},
                                              {QStringLiteral("xl/_rels/workbook.xml.rels"), relsXml({"s.xml"})},
                                              {QStringLiteral("xl/s.xml"),
                                               sheetXml(QByteArray().append(R"(<row><c r="XFD1"><v>1</v></c></row>)")
                                                            .repeated(200))}})
                                   << "Workbook is too large to read";
        // Only the beginning of the message is given, because the rest is the XML parser's own
        // wording.
        QTest::newRow("broken XML") << zipOf({{QStringLiteral("xl/workbook.xml"), "<workbook><sheets><sheet name="}})
                                    << "Workbook is damaged: ";
    }
    void hostileWorkbooks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const QString listed = readErrorOf([&] { listXlsxSheets(bytes); });
        const QString read = readErrorOf([&] { readXlsxSheetRows(bytes, QStringLiteral("S")); });
        // It is enough that one of the two calls fails with the expected text: a fault may lie in
        // a part that only one of them has to read. An empty message, meaning no error, does not
        // match.
        QVERIFY2(listed.startsWith(error) || read.startsWith(error), qPrintable(listed + " | " + read));
    }

    void workbookWithoutWorkbookPart()
    {
        // A sound zip archive that is no workbook has no sheets and no rows, and neither call
        // throws. This differs from bytes that are no archive, which are refused.
        const QByteArray bytes = zipOf({{QStringLiteral("other.xml"), "<a/>"}});
        QCOMPARE(listXlsxSheets(bytes), QStringList());
        QCOMPARE(readXlsxSheetRows(bytes, QStringLiteral("S")).size(), 0);
    }
};

// Runs with a QCoreApplication, so the tests need no display. The moc output follows because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestBoqFileReader)
#include "tst_boq_file_reader.moc"
