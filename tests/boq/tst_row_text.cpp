/*
 * Table-driven checks of the functions that turn amounts, dimensions, multipliers, section keys
 * and descriptions into the text of a row. Qt Test pairs a slot with the slot of the same name
 * ending in _data: the second fills a table, and the first then runs once per table row and
 * fetches its cells by column name. The default locale is set to French before the first test, so
 * number text that followed it would miss the separators expected here. The tests share no other
 * state, so a new case is normally just one more table row.
 */
#include "boq/row_text.h"
#include "core/format.h"

#include <QtTest>

#include <limits>

using namespace qd;

// QTest::addColumn and QFETCH pass cells through Qt's meta-type system, which has to know both
// enums. The macro specialises a Qt template, so it stands at global scope, outside any namespace.
Q_DECLARE_METATYPE(qd::CurrencyType)
Q_DECLARE_METATYPE(qd::CategoryType)

namespace {

// Expected texts with the no-break space written as "~".
QString nb(const char* text)
{
    // The visible "~" makes a no-break space readable in the expected text, where it would look
    // just like an ordinary blank. An expected text therefore cannot contain a real tilde.
    return QString::fromUtf8(text).replace(QLatin1Char('~'), kNoBreakSpace);
}

// An invalid QVariant, the table cell for "no value"; formatDimension() below turns it into
// std::nullopt.
const QVariant none;

} // namespace

class TestRowText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Any use of the machine's locale would show in the texts.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }

    void currencyAmounts_data()
    {
        QTest::addColumn<CurrencyType>("currency");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("amountText");
        QTest::addColumn<QString>("priceInput");
        // The amount text ends in a no-break space, the price input does not: 1234.5 gives
        // "1.234,50" plus that space in one and plain "1.234,50" in the other.
        QTest::newRow("eur") << CurrencyType::eur << 1234.5 << nb("1.234,50~") << "1.234,50";
        QTest::newRow("eur negative") << CurrencyType::eur << -0.5 << nb("-0,50~") << "-0,50";
        QTest::newRow("fcfa") << CurrencyType::fcfa << 1500.0 << nb("1.500~") << "1.500";
        // This currency shows no decimals, and a half goes up: 1234.5 becomes 1.235, where
        // rounding half to even would give 1.234.
        QTest::newRow("fcfa rounds") << CurrencyType::fcfa << 1234.5 << nb("1.235~") << "1.235";
        QTest::newRow("usd") << CurrencyType::usd << 1234.5 << "1,234.50" << "1,234.50";
        QTest::newRow("usd whole") << CurrencyType::usd << 3.0 << "3.00" << "3.00";
        // An amount of zero is still printed, but the price input is left empty.
        QTest::newRow("eur zero") << CurrencyType::eur << 0.0 << nb("0,00~") << "";
        // Negative zero must lose its sign, or the amount would read "-0,00".
        QTest::newRow("eur negative zero") << CurrencyType::eur << -0.0 << nb("0,00~") << "";
        // The price input is not emptied just because the rounded text is zero: 0.4 is a real
        // price and shows as "0".
        QTest::newRow("fcfa rounds to zero") << CurrencyType::fcfa << 0.4 << nb("0~") << "0";
        QTest::newRow("usd zero") << CurrencyType::usd << 0.0 << "0.00" << "";
    }
    void currencyAmounts()
    {
        QFETCH(CurrencyType, currency);
        QFETCH(double, amount);
        QFETCH(QString, amountText);
        QFETCH(QString, priceInput);
        QCOMPARE(formatCurrencyAmount(currency, amount), amountText);
        QCOMPARE(formatPriceInput(currency, amount), priceInput);
        // formatMoney is the same number text, a blank and the label.
        QCOMPARE(formatMoney(amount, currency), amountText + ' ' + currencyLabel(currency));
    }

    void categoryPrefixedLabel_data()
    {
        QTest::addColumn<CategoryType>("category");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("expected");
        QTest::newRow("demolition") << CategoryType::demolition << "Mur" << "[DEMOLIZIONE] Mur";
        QTest::newRow("renovation") << CategoryType::renovation << "Enduit" << "[RISTRUTTURAZIONE] Enduit";
        QTest::newRow("new") << CategoryType::newConstruction << "Dalle" << "[NUOVA COSTRUZIONE] Dalle";
        // The blank after the bracket stays even when no description follows it.
        QTest::newRow("empty description") << CategoryType::renovation << "" << "[RISTRUTTURAZIONE] ";
    }
    void categoryPrefixedLabel()
    {
        QFETCH(CategoryType, category);
        QFETCH(QString, description);
        QFETCH(QString, expected);
        ComputationRow row;
        row.category = category;
        row.description = description;
        // The qd:: is required: inside the class the slot of the same name hides the function
        // under test.
        QCOMPARE(qd::categoryPrefixedLabel(row), expected);
    }

    void formatDimension_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << none << "-";
        // Zero reads like an absent dimension, and so does negative zero in the next row.
        QTest::newRow("zero") << QVariant(0.0) << "-";
        QTest::newRow("negative zero") << QVariant(-0.0) << "-";
        QTest::newRow("2.5") << QVariant(2.5) << "2,50";
        QTest::newRow("no grouping") << QVariant(1234.5) << "1234,50";
        QTest::newRow("whole") << QVariant(3.0) << "3,00";
        QTest::newRow("negative") << QVariant(-0.75) << "-0,75";
        // Only the value itself decides on the dash, not its rounded text: 0.001 is not zero, so
        // it prints as "0,00".
        QTest::newRow("tiny still printed") << QVariant(0.001) << "0,00";
        QTest::newRow("rounded") << QVariant(1.256) << "1,26";
    }
    void formatDimension()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        const auto v = value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt;
        QCOMPARE(qd::formatDimension(v), expected);
    }

    void formatMultiplier_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // A multiplier of exactly one is left blank. Zero is not, as a row below shows.
        QTest::newRow("one") << 1.0 << "";
        QTest::newRow("three") << 3.0 << "3";
        QTest::newRow("2.5") << 2.5 << "2,50";
        QTest::newRow("1.5") << 1.5 << "1,50";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative whole") << -2.0 << "-2";
        QTest::newRow("negative fraction") << -0.5 << "-0,50";
        QTest::newRow("large whole, no grouping") << 1000.0 << "1000";
        // Neither exactly one nor whole, so it takes the two-decimal form, "1,00", instead of the
        // blank or "1".
        QTest::newRow("almost one") << 1.0000001 << "1,00";
    }
    void formatMultiplier()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(qd::formatMultiplier(value), expected);
    }

    void sectionCodeOf_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "";
        // A key that is empty after trimming has no code, whereas an unknown key with some text
        // falls back to "EP".
        QTest::newRow("blank") << "  \t" << "";
        QTest::newRow("unknown") << "Zone B" << "EP";
        QTest::newRow("other") << "other" << "EP";
        QTest::newRow("masonry trimmed, any case") << " MASONRY " << QStringLiteral(u"MAÇ");
        QTest::newRow("demolition") << "demolition" << QStringLiteral(u"DÉMO");
        QTest::newRow("first") << "site_installation" << "INST";
    }
    void sectionCodeOf()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(qd::sectionCodeOf(key), expected);
    }

    void normalizeDescription_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // A wrapped line joins the one before it with a blank, while a "Label: value" line keeps a
        // line of its own. The empty line leaves no gap in the result.
        QTest::newRow("wrapped, empty line, two labels")
            << "Fourniture et pose\nd'un enduit\n\nType: monocouche\nTeinte: blanc"
            << "Fourniture et pose d'un enduit\nType: monocouche\nTeinte: blanc";
        QTest::newRow("blanks and line feeds only") << "  \n \n\t\n" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one line trimmed") << "  Dalle  béton  " << "Dalle béton";
        // Without its carriage returns the text is "a\nb\n\nc": a and b join with a blank, and the
        // empty line before c becomes a single break.
        QTest::newRow("carriage returns removed") << "a\r\nb\r\n\r\nc" << "a b\nc";
        QTest::newRow("paragraphs keep one break") << "a\n\n\n\nb" << "a\nb";
        QTest::newRow("label first line") << "Lot: 3\nsuite" << "Lot: 3 suite";
        QTest::newRow("bullet marker") << QStringLiteral(u"Texte\n• Type: A\n- Dim: 2\n> Note: x")
                                       << QStringLiteral(u"Texte\n• Type: A\n- Dim: 2\n> Note: x");
        QTest::newRow("marker without blank") << "a\n-Dim: 2" << "a\n-Dim: 2";
        QTest::newRow("accents and typographic apostrophe")
            << QStringLiteral(u"Enduit\nÉpaisseur d’enduit: 2 cm\nH./l. nominal: 3")
            << QStringLiteral(u"Enduit\nÉpaisseur d’enduit: 2 cm\nH./l. nominal: 3");
        QTest::newRow("colon at end of line joins") << "Composition:\nsable et ciment" << "Composition: sable et ciment";
        // A colon makes a label only when a blank or tab follows it, so "Ratio:1/3" is treated as
        // wrapped text.
        QTest::newRow("no blank after colon joins") << "a\nRatio:1/3" << "a Ratio:1/3";
        QTest::newRow("digit in label joins") << "a\nLot 2: x" << "a Lot 2: x";
        // The limit counts the characters before the colon: 26 letters plus "abcde" are 31 and
        // still start a line, and one more letter in the next row makes the line join.
        QTest::newRow("31 characters is a label") << "a\nAbcdefghijklmnopqrstuvwxyzabcde: x"
                                                  << "a\nAbcdefghijklmnopqrstuvwxyzabcde: x";
        QTest::newRow("32 characters joins") << "a\nAbcdefghijklmnopqrstuvwxyzabcdef: x"
                                             << "a Abcdefghijklmnopqrstuvwxyzabcdef: x";
        // The single tab is kept as it is, not turned into a blank.
        QTest::newRow("tab after colon") << "a\nType:\tA" << "a\nType:\tA";
        QTest::newRow("line after a label joins it") << "Type: A\nsuite du texte" << "Type: A suite du texte";
        QTest::newRow("blank runs collapse") << "a   b\nc    d" << "a b c d";
        QTest::newRow("empty line before label") << "a\n\nType: A" << "a\nType: A";
    }
    void normalizeDescription()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(qd::normalizeDescription(text), expected);
    }
};

// Only text is tested, so a core application without any GUI is enough. The moc include after it
// is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRowText)
#include "tst_row_text.moc"
