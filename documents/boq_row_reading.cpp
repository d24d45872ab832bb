// The row reading both bill-of-quantities readers share (columns, cells,
// numbers, units, the checks of a data line), the read error, the capped
// read of a file and the public helpers over header words, numbers and
// units.

#include "documents/boq_row_reading.h"

#include "documents/capped_read.h"
#include "store/rows/measure_line.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace qd {

// Turns the text cells of a header line and of data lines into import rows. A reader maps the
// header once with findColumns, then hands each data line to readRow, which picks cells by column
// and reports its outcome as a value, so one refused line does not stop the file. Numbers and
// units are each read by a quick function over a view, which falls back on a slower public one
// over a string; both must give the same answer. Failures to read the file itself are thrown as
// BoqReadError.
BoqReadError::BoqReadError(const QString& message) : std::runtime_error(message.toStdString()) {}

// The message is kept as UTF-8 in what() and decoded as UTF-8 here, so accents in file names or
// error texts survive the trip.
QString BoqReadError::text() const { return QString::fromStdString(what()); }

namespace boq_reading {

// A column the header lacks has index -1, and a line may be shorter than its header. Both give an
// empty view, which then reads as no text, the number 0 or the unit m2.
QStringView cellAt(const CellViews& cells, int index)
{
    return index >= 0 && std::size_t(index) < cells.size() ? cells[std::size_t(index)] : QStringView();
}

// Composing first lets an "e" followed by a combining accent match the single "é" used in the
// synonyms.
QString cleanText(const QString& cell)
{
    return cell.normalized(QString::NormalizationForm_C).trimmed();
}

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

// Cells are composed and lowercased here because findHeaderColumn compares them as they come. A
// column without a match is stored as -1, which cellAt accepts.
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

// The digits and marks are copied without their spaces, the marks are sorted into decimal and
// grouping, then the result is compacted and parsed. A change to the rules here must also be made
// in parseImportNumber.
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
        // A currency sign, a letter, an exponent such as "1e3", a minus after the first character
        // or a 64th character ends the quick way.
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
    // "1,5" gives 1.5 and "1,234,567" gives 1234567: one comma is a decimal mark, several are
    // grouping.
    if (commas > 0 && points == 0) {
        if (commas > 1)
            grouping = ',';
        else
            mark = ',';
    } else if (commas > 0 && points > 0) {
        // With both marks present, the one that comes first groups: "1,234.50" and "1.234,50" both
        // give 1234.5.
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
    // Compacting in place is possible because kept never passes i, so no character is overwritten
    // before it is read.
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
    // The order of these tests matters: ",," leaves nothing after grouping is removed, and digits
    // == end must stop the test before end[-1] looks in front of the buffer.
    if (marks > 1 || digits == end || *digits == '.' || end[-1] == '.')
        return parseImportNumber(cell.toString());
    double value = 0;
    // from_chars ignores the locale and needs no terminating zero, so the compacted buffer can be
    // passed as it is.
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (stop != end)
        return parseImportNumber(cell.toString());
    return error == std::errc() && std::isfinite(value) ? value : 0.0;
}

// ASCII cells are compared without a lowercase copy; others, such as "m²" or "pièce", go to
// parseUnitText. The tests must keep the same order in both, as the first match wins: "kg/m3"
// gives m3.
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
    // A bare "m" must be the whole cell, since searching for it inside would also catch "cm".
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

// `row` is written only when the outcome is read; on a refusal it keeps what it held before.
RowOutcome readRow(const CellViews& cells, const ColumnMap& columns, RepeatedTexts& repeated, BoqImportRow& row)
{
    QString description = cleanText(cellAt(cells, columns[BoqColumn::description]));
    if (description.isEmpty())
        return RowOutcome::noDescription;
    const auto number = [&](BoqColumn c) { return importNumber(cellAt(cells, columns[c])); };
    // Zero and negative figures become "no value", so they are not stored as a quantity or a
    // dimension.
    const auto positive = [](double v) { return v > 0 ? std::optional<double>(v) : std::nullopt; };

    double price = number(BoqColumn::unitPrice);
    const double quantity = number(BoqColumn::quantity);
    const double length = number(BoqColumn::length);
    const double width = number(BoqColumn::width);
    const double height = number(BoqColumn::height);
    const double total = number(BoqColumn::total);
    // A missing or unreadable price also arrives as 0 and is derived from the total: 120 over a
    // quantity of 4 gives 30; without a quantity, 120 over 3 by 2 gives 20; with neither, the
    // price is the total.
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
    // The product is tested too, as two finite figures such as 1e200 and 1e200 overflow when
    // multiplied.
    if (!std::isfinite(price) || !std::isfinite(stored) || !std::isfinite(stored * price))
        return RowOutcome::outOfRange;

    // Callers may reuse one row for the whole file and move from it, so it is reset before being
    // filled.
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

// Twelve numbers show the first ten, then "… (12 in all)". `one` is used for exactly one number,
// `many` otherwise.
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

} // namespace boq_reading

using namespace boq_reading;

namespace {

QStringList words(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* w : list)
        out.append(QString::fromUtf8(w));
    return out;
}

} // namespace

const QStringList& boqColumnSynonyms(BoqColumn column)
{
    // The lists are picked by the enum's numeric value, so they must stand in that order, and a
    // new column needs a list here as well as an entry in kColumns.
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
    // A member of a local is not moved implicitly on return; without std::move the file's bytes
    // would be taken as a copy.
    return std::move(read.bytes);
}

// The leftmost cell that starts with any synonym wins, whatever the order of the synonyms. "prix
// unitaire ht" matches "prix unitaire".
int findHeaderColumn(const QStringList& headerCells, const QStringList& synonyms)
{
    // Capitals fall outside this set and would be removed, so the cells must already be lowercase.
    // Marks go too: "*qty" becomes "qty".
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
    // An empty or unknown unit counts as m2, as in unitOf.
    return UnitType::m2;
}

} // namespace qd
