// The direct reader of the usual measure-line text against the QJsonDocument
// reading: on every text both give the same lines, every double the same
// bits.

#include "store/rows/measure_line.h"
#include "store/rows/measure_lines_reader_p.h"

#include <QRandomGenerator>
#include <QtTest>

#include <bit>
#include <cstring>

using namespace qd;

namespace {

// Equality of doubles would take -0.0 for 0.0 and a NaN for different from itself. The bits tell
// them apart: 0.0 gives "0", -0.0 gives "8000000000000000". An absent value gives "-", which no
// hexadecimal number can equal.
QString bitsOf(const std::optional<double>& v)
{
    if (!v)
        return QStringLiteral("-");
    return QString::number(std::bit_cast<quint64>(*v), 16);
}

// Every field, doubles by their bits (-0 is not 0), labels by their UTF-16 units.
QString describe(const QList<MeasureLine>& lines)
{
    QStringList out;
    for (const MeasureLine& l : lines) {
        // The label goes in as the hexadecimal of its memory, two bytes a unit, so a lone
        // surrogate stays visible where a conversion to UTF-8 would replace it. On a little-endian
        // machine "Mur" gives 4d0075007200.
        out << QStringLiteral("{n=%1 a=%2 b=%3 c=%4 r=%5 f=%6 t=%7}")
                   .arg(bitsOf(l.count), bitsOf(l.length), bitsOf(l.width), bitsOf(l.height),
                        bitsOf(l.density),
                        l.calcMode ? QString::number(int(*l.calcMode)) : QStringLiteral("-"),
                        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(l.label.utf16()),
                                                       l.label.size() * 2)
                                                .toHex()));
    }
    return QStringLiteral("[%1]").arg(out.join(QLatin1Char(',')));
}

// Where the reading through QJsonDocument and the usual one part.
QString disagreement(const QByteArray& text)
{
    // An empty answer means agreement. Two empty lists agree as well, since both are described as
    // "[]".
    const QString slow = describe(detail::parseMeasureLinesUtf8ThroughQtJson(text));
    const QString fast = describe(parseMeasureLinesUtf8(text));
    if (slow == fast)
        return QString();
    // Odd bytes are shown percent-encoded (0xC3 as %C3) while the JSON punctuation stays readable.
    // The arg call with three texts replaces in one pass, so a %09 inside the encoded text is not
    // taken for a place marker.
    return QStringLiteral("text %1\n  QJsonDocument %2\n  read         %3")
        .arg(QString::fromLatin1(text.toPercentEncoding(" []{}:,\"")), slow, fast);
}

// ---- generated texts ---------------------------------------------------------

class TextMaker {
public:
    // All choices come from this one generator, so a seed fixes the whole run of texts, and one
    // more draw anywhere changes the texts after it.
    explicit TextMaker(quint32 seed) : m_random(seed) {}

    // Gives 0 to n - 1; n must be positive, so callers check that a list or text is not empty
    // before picking from it.
    int below(int n) { return int(m_random.bounded(n)); }
    bool chance(int percent) { return below(100) < percent; }

    // JSON allows no leading zero in a whole part, so that caller asks for a first digit of 1 to
    // 9. A fraction may begin with zeros and passes false.
    QByteArray digits(int count, bool leadingNonZero)
    {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += char('0' + ((i == 0 && leadingNonZero) ? 1 + below(9) : below(10)));
        return out;
    }

    QByteArray number()
    {
        // Edges of the double format mixed with forms JSON forbids, such as "01", "1." and "+1".
        // 2.4703282292062327e-324 lies just under half the smallest subnormal and rounds to 0,
        // while the one ending in 328 rounds up to 5e-324. 9007199254740993 is 2^53 + 1, halfway
        // between two doubles.
        static const char* const kFixed[] = {
            "0", "-0", "0.0", "-0.0", "-0e0", "0e-400", "1e-400", "-1e-400", "1e400", "-1e309",
            "5e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "4.9e-324",
            "2.2250738585072011e-308", "1.7976931348623157e308", "1.7976931348623159e308",
            "9007199254740993", "-9007199254740993", "9223372036854775807", "9223372036854775808",
            "-9223372036854775808", "-9223372036854775809", "18446744073709551616",
            "123456789012345678901234567890", "0.1", "0.30000000000000004", "1.", "1.e5", ".5",
            "01", "-", "+1", "1e", "1e+", "1E-2", "2.5E+3", "1.000", "-1.500e0", "0x10", "NaN",
            "Infinity", "1_0", "1,5", "00.5", "7850.0", "3.0", "1e-5", "1e22", "1e23"};
        if (chance(8))
            return kFixed[below(int(std::size(kFixed)))];
        switch (below(5)) {
        case 0: return QByteArray::number(below(2000) - 1000);
        // Seventeen digits are enough to get the same double back, and they often give long forms:
        // 0.1 comes out as 0.10000000000000001.
        case 1: return QByteArray::number((below(2000000) - 1000000) / 1000.0, 'g', 17);
        default: {
            // Long significands and far exponents, where rounding is hard.
            QByteArray out = chance(30) ? "-" : "";
            // Up to 25 whole digits and 30 more after the point go well beyond the 17 that a
            // double needs. The lone "0" keeps the text valid where digits() would avoid a zero.
            out += chance(20) ? QByteArray("0") : digits(1 + below(25), true);
            if (chance(70))
                out += '.' + digits(1 + below(30), false);
            if (chance(60)) {
                out += chance(50) ? 'e' : 'E';
                out += chance(30) ? "-" : chance(20) ? "+" : "";
                // Four times in five the exponent is 0 to 29, otherwise 0 to 339, which reaches
                // past both ends of the double range.
                out += QByteArray::number(below(chance(80) ? 30 : 340));
            }
            return out;
        }
        }
    }

    QByteArray text()
    {
        // The literals are split after some bytes because a \x escape takes in all the hexadecimal
        // digits that follow: "\xa7ade" would be one escape, not a byte and three letters. The
        // formula names are here because value() uses this for the key f too.
        static const char* const kPlain[] = {
            "", " ", "Mur 1", "Fa\xc3\xa7" "ade d\xe2\x80\x99" "entr\xc3\xa9" "e", "2\xe1\xb5\x89 \xc3\xa9tage",
            "\xef\xbf\xbe", "\xf4\x8f\xbf\xbf", "\xf0\x9f\x98\x80", "\xe2\x80\xa8", "x\x7fy", "volume",
            "wall_area", "wallArea", "weight", "Volume", "count"};
        // These go between the quotes unescaped. Some are JSON escapes, good or bad; the others
        // are raw control characters or bytes that are not valid UTF-8: a lead byte alone, an
        // encoded surrogate and an overlong slash.
        static const char* const kOdd[] = {
            "\\\"nord\\\"", "a\\nb", "\\u00e9", "\\ud83d\\ude00", "\\ud800", "\\/", "\\x", "\t",
            "a\nb", "\xc3", "\xed\xa0\x80", "\xc0\xaf"};
        const QByteArray inner = chance(10) ? kOdd[below(int(std::size(kOdd)))]
                                            : kPlain[below(int(std::size(kPlain)))];
        return '"' + inner + '"';
    }

    QByteArray blank()
    {
        static const char* const kBlanks[] = {" ", "\n", "\r\n  ", "\t"};
        static const char* const kOdd[] = {"\v", "\f", "\xc2\xa0"};
        // Vertical tab, form feed and no-break space are not JSON blanks. One percent is enough,
        // since an object with seven keys calls this 29 times and a single odd blank spoils the
        // text.
        if (chance(1))
            return kOdd[below(int(std::size(kOdd)))];
        return chance(85) ? QByteArray() : QByteArray(kBlanks[below(int(std::size(kBlanks)))]);
    }

    QByteArray value(char key)
    {
        // One draw picks the case: 0 to 7 gives null, 8 a value of some other type, 9 and 10 a
        // number where text belongs or the reverse, and the rest the usual kind for the key.
        const int kind = below(100);
        if (kind < 8)
            return "null";
        if (kind < 9) {
            static const char* const kOthers[] = {"true", "false", "[]", "{}", "[1]", "{\"n\":1}", "nul", "null1"};
            return kOthers[below(int(std::size(kOthers)))];
        }
        const bool textKey = key == 't' || key == 'f';
        // Now and then a value of the other kind.
        if (kind < 11)
            return textKey ? number() : text();
        return textKey ? text() : number();
    }

    QByteArray object()
    {
        // Each key once, in any order; now and then one twice or another key.
        QByteArray keys("nabctfr");
        // A shuffle from the end, after which the first 0 to 7 letters are kept, so both the order
        // and the choice of keys vary.
        for (qsizetype i = keys.size() - 1; i > 0; --i)
            std::swap(keys[i], keys[below(int(i) + 1)]);
        keys.truncate(below(8));
        // Puts a copy of one key before some key: "nab" can become "nanb". The check for an empty
        // list keeps below() from getting 0.
        if (!keys.isEmpty() && chance(5))
            keys.insert(below(int(keys.size())), keys.at(below(int(keys.size()))));
        QByteArray out = blank() + '{';
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i > 0)
                out += blank() + ',';
            QByteArray key(1, keys.at(i));
            char k = keys.at(i);
            if (chance(3)) {
                static const char* const kOdd[] = {"zz", "N", "nn", "", "\\u006e", "n\\u0000", "\xc3\xa9"};
                key = kOdd[below(int(std::size(kOdd)))];
                // No longer one of the known letters, so value() treats it as a number key.
                k = 0;
            }
            out += blank() + '"' + key + '"' + blank() + ':' + blank() + value(k);
        }
        return out + blank() + '}';
    }

    QByteArray lines()
    {
        // A bare object at the top and a number among the elements are valid JSON but not a list
        // of lines, so both readings must agree on these shapes too.
        if (chance(3))
            return object();
        QByteArray out = blank() + '[';
        const int count = below(5);
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                out += blank() + ',';
            out += chance(3) ? number() : object();
        }
        return out + blank() + ']' + blank();
    }

    // A valid-looking text broken in one place.
    QByteArray mutated(QByteArray text)
    {
        // sizeof also counts the literal's closing zero, so a zero byte is drawn twice as often as
        // any other.
        static const char kBytes[] = "[]{}:,\"\\ 0-.eE+n\x80\xff\xc3\x00";
        const int steps = 1 + below(3);
        // One to three changes are made, and a byte may be replaced by itself, so the result can
        // still be valid. Truncating at 0 empties the text, and the loop must then stop because
        // below(0) is not allowed.
        for (int s = 0; s < steps && !text.isEmpty(); ++s) {
            const int at = below(int(text.size()));
            const char byte = kBytes[below(int(sizeof kBytes))];
            switch (below(5)) {
            case 0: text.remove(at, 1); break;
            case 1: text.insert(at, byte); break;
            case 2: text[at] = byte; break;
            case 3: text.truncate(at); break;
            // Repeats up to seven bytes in place: "[1]" with one byte at position 1 becomes
            // "[11]".
            default: text.insert(at, text.mid(at, below(8))); break;
            }
        }
        return text;
    }

private:
    QRandomGenerator m_random;
};

} // namespace

class TestMeasureLinesReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void agreesWithQtJson_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("direct"); // the usual reader must take it itself

        auto row = [](const char* name, const QByteArray& text, bool direct) {
            QTest::newRow(name) << text << direct;
        };
        // The form the application writes.
        row("written", R"([{"n":2.0,"a":1.5,"b":3.0,"c":0.25,"t":" Mur nord ","f":"wall_area","r":7850.0},{"n":1.0}])",
            true);
        row("accents", "[{\"t\":\"Fa\xc3\xa7" "ade d\xe2\x80\x99" "entr\xc3\xa9" "e\",\"a\":2.5}]", true);
        row("empty array", "[]", true);
        row("empty object", "[{}]", true);
        row("blanks between", " \r\n[ {\t\"n\" : 1 , \"a\":2 } ,{ } ]\n ", true);
        row("nulls", R"([{"n":null,"t":null,"f":null,"a":1}])", true);
        row("integer", R"([{"n":2}])", true);
        row("negative", R"([{"n":-3,"a":-0.5}])", true);
        row("exponents", R"([{"a":1e3,"b":2.5E-3,"c":1e+2,"r":-7E0}])", true);
        // Both values lie halfway between two doubles and go to the even one: 9007199254740993 to
        // 9007199254740992, -9007199254740995 to -9007199254740996.
        row("beyond 2^53", R"([{"n":9007199254740993,"a":-9007199254740995}])", true);
        row("beyond 2^63", R"([{"n":9223372036854775808,"a":18446744073709551617}])", true);
        row("int64 ends", R"([{"n":9223372036854775807,"a":-9223372036854775808}])", true);
        // The exact decimal value of the double nearest to 0.1, so every digit after the
        // seventeenth must be read without moving the result.
        row("long significand", R"([{"n":0.1000000000000000055511151231257827021181583404541015625}])", true);
        row("halfway", R"([{"n":9007199254740993.0,"a":2.2250738585072011e-308}])", true);
        row("largest", R"([{"n":1.7976931348623157e308}])", true);
        row("subnormal", R"([{"n":5e-324,"a":4.9406564584124654e-324}])", true);
        // The digits are all zero, so even e-999 gives an exact 0. That differs from 1e-400 below,
        // which is not zero but too small for a double.
        row("zero forms", R"([{"n":0,"a":0.0,"b":0e5,"c":0.000e-999}])", true);
        row("unknown formula", R"([{"f":"Volume"}])", true);
        row("formula by name", R"([{"f":"wallArea"}])", true);
        row("noncharacter", "[{\"t\":\"\xef\xbf\xbe\xf4\x8f\xbf\xbf\"}]", false);
        row("four-byte", "[{\"t\":\"\xf0\x9f\x98\x80\"}]", true);

        row("empty", "", false);
        row("blank", " \n\t ", false);
        row("other blanks", "\v\f", false);
        row("no-break space", "\xc2\xa0[]", false);
        row("byte order mark", "\xef\xbb\xbf[{\"n\":1}]", false);
        row("two byte order marks", "\xef\xbb\xbf\xef\xbb\xbf[{}]", false);
        row("label after a byte order mark", "[{\"t\":\"\xef\xbb\xbfMur\"}]", false);
        row("label of a byte order mark", "[{\"n\":1,\"t\":\"\xef\xbb\xbf\"}]", false);
        row("formula after a byte order mark", "[{\"f\":\"\xef\xbb\xbf" "area\"}]", false);
        // describe() shows the sign of a zero, so this fails if one reading keeps the minus and
        // the other drops it.
        row("negative zero", R"([{"n":-0}])", false);
        row("negative zero real", R"([{"n":-0.0,"a":-0e3}])", false);
        row("underflow", R"([{"n":1e-400}])", false);
        row("overflow", R"([{"n":1e400}])", false);
        row("just past the largest", R"([{"n":1.7976931348623159e308}])", false);
        row("leading zero", R"([{"n":01}])", false);
        row("bare point", R"([{"n":1.}])", false);
        row("point first", R"([{"n":.5}])", false);
        row("plus", R"([{"n":+1}])", false);
        row("bare exponent", R"([{"n":1e}])", false);
        row("minus alone", R"([{"n":-}])", false);
        row("hex", R"([{"n":0x10}])", false);
        row("nan", R"([{"n":NaN}])", false);
        // What matters here is that both readings let the same one of the two values win, also
        // when the last is null.
        row("duplicate key", R"([{"n":1,"n":2}])", false);
        row("duplicate key null last", R"([{"n":1,"n":null}])", false);
        row("duplicate label", R"([{"t":"a","t":"b"}])", false);
        row("unknown key", R"([{"n":1,"zz":[1]}])", false);
        // Plain literals from here: moc misreads \" inside raw strings.
        row("escaped key", "[{\"\\u006e\":1}]", false);
        row("escapes", "[{\"t\":\"a\\\"b\\\\c\\/d\\n\\u00e9\\ud83d\\ude00\"}]", false);
        row("lone surrogate escape", "[{\"t\":\"\\ud800\"}]", false);
        row("odd escape", "[{\"t\":\"\\x\"}]", false);
        row("raw control", "[{\"t\":\"a\nb\"}]", false);
        row("invalid UTF-8", "[{\"t\":\"\xc3\"}]", false);
        row("encoded surrogate", "[{\"t\":\"\xed\xa0\x80\"}]", false);
        row("overlong", "[{\"t\":\"\xc0\xaf\"}]", false);
        row("text count", R"([{"n":"2"}])", false);
        row("number label", R"([{"t":5}])", false);
        row("bool density", R"([{"r":true}])", false);
        row("nested", R"([{"n":{"a":1}}])", false);
        row("array element", R"([[1]])", false);
        row("number element", R"([{"n":1},2])", false);
        row("top object", R"({"n":2})", false);
        row("trailing comma", R"([{"n":1},])", false);
        row("trailing member comma", R"([{"n":1,}])", false);
        row("garbage after", R"([{"n":1}]x)", false);
        row("two arrays", "[][]", false);
        row("truncated", R"([{"n":1})", false);
        row("truncated number", "[{\"n\":1", false);
        row("null prefix", R"([{"n":nul}])", false);
        row("null longer", R"([{"n":nullx}])", false);
        // The length is given because a QByteArray made from the pointer alone would end at the
        // zero byte inside the label.
        row("nul byte", QByteArray("[{\"t\":\"a\0b\"}]", 14), false);
    }
    void agreesWithQtJson()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, direct);
        const QString difference = disagreement(text);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // Agreement alone does not show which reader took the text. Rows with false are not
        // checked the other way: the usual reader may take them as long as the lines agree.
        if (direct)
            QVERIFY(detail::readUsualMeasureLines(text).has_value());
    }

    // One stored text, read from its bytes (the load, a project file's open)
    // and as the text a record holds (QString::fromUtf8 drops one mark,
    // QJsonDocument skips one more): byte-order marks ahead of it, however
    // many, leave the same lines both ways.
    void byteOrderMarksReadAlikeThroughBothDoors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("lines");
        const QByteArray mark("\xef\xbb\xbf");
        const QByteArray three(R"([{"n":1.0},{"n":1.0},{"n":1.0}])");
        QTest::newRow("none") << three << 3;
        QTest::newRow("one mark") << mark + three << 3;
        QTest::newRow("two marks") << mark + mark + three << 3;
        QTest::newRow("three marks") << mark + mark + mark + three << 3;
        QTest::newRow("two marks, an empty line") << mark + mark + "[{}]" << 1;
        QTest::newRow("two marks, not an array") << mark + mark + R"({"n":1.0})" << 0;
        QTest::newRow("marks alone") << mark + mark << 0;
        QTest::newRow("marks and blanks") << mark + mark + " \n" << 0;
        // Only marks at the very start are passed over. After a blank the mark is a stray
        // character, and no lines come out.
        QTest::newRow("a mark after a blank") << " " + mark + three << 0;
        QTest::newRow("a mark, a blank, a mark") << mark + " " + mark + three << 0;
        QTest::newRow("marks, then bytes that are not UTF-8") << mark + mark + "[{\"t\":\"\xc3\"}]" << 1;
    }
    void byteOrderMarksReadAlikeThroughBothDoors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, lines);
        const QList<MeasureLine> read = parseMeasureLinesUtf8(bytes);
        // The fixed count comes first because the comparisons after it would also pass if all the
        // readings were wrong in the same way.
        QCOMPARE(read.size(), lines);
        QCOMPARE(describe(parseMeasureLinesJson(QString::fromUtf8(bytes))), describe(read));
        const QString difference = disagreement(bytes);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A label that begins with U+FEFF (text pasted from a file saved with
    // one) is written and read back as it was, through both doors.
    void labelWithAByteOrderMarkReadsBackAsWritten_data()
    {
        QTest::addColumn<QString>("label");
        const QChar mark(0xFEFF);
        QTest::newRow("the mark alone") << QString(mark);
        QTest::newRow("before a word") << mark + QStringLiteral("Mur nord");
        QTest::newRow("two before a word") << QString(2, mark) + QStringLiteral("Mur");
        // A mark that is not at the start of the label, to show that its place makes no
        // difference.
        QTest::newRow("after a word") << QStringLiteral("Mur") + mark;
    }
    void labelWithAByteOrderMarkReadsBackAsWritten()
    {
        QFETCH(QString, label);
        const QList<MeasureLine> lines{MeasureLine{.count = 2.0, .label = label}, MeasureLine{.label = label}};
        const QString written = encodeMeasureLines(lines);
        QCOMPARE(describe(parseMeasureLinesUtf8(written.toUtf8())), describe(lines));
        QCOMPARE(describe(parseMeasureLinesJson(written)), describe(lines));
        // Encoding what was read must give the same text again, so loading and saving repeatedly
        // does not alter a stored label.
        QCOMPARE(encodeMeasureLines(parseMeasureLinesUtf8(written.toUtf8())), written);
    }
    // The mark escaped, as another writer may give it: read, written and
    // read again, it stays.
    void escapedByteOrderMarkLabelReadsBackAsWritten()
    {
        const QList<MeasureLine> lines = parseMeasureLinesUtf8(QByteArrayLiteral("[{\"t\":\"\\ufeff\"}]"));
        QCOMPARE(describe(lines), describe({MeasureLine{.label = QString(QChar(0xFEFF))}}));
        const QString written = encodeMeasureLines(lines);
        QCOMPARE(describe(parseMeasureLinesUtf8(written.toUtf8())), describe(lines));
        QCOMPARE(encodeMeasureLines(parseMeasureLinesUtf8(written.toUtf8())), written);
    }

    // Many generated texts, valid and broken: both readings always agree,
    // and the usual reader takes a fair share of them itself.
    void agreesOnGeneratedTexts()
    {
        // The seed is fixed, so a text that fails comes up again on the next run.
        TextMaker maker(20261218);
        int direct = 0;
        int failures = 0;
        constexpr int kTexts = 40000;
        for (int i = 0; i < kTexts; ++i) {
            QByteArray text = maker.lines();
            if (maker.chance(30))
                text = maker.mutated(text);
            if (detail::readUsualMeasureLines(text))
                ++direct;
            const QString difference = disagreement(text);
            // The counter moves only when there is a difference, and it goes on past ten, so the
            // log stays short while the total checked below is complete.
            if (!difference.isEmpty() && ++failures <= 10)
                qWarning().noquote() << difference;
        }
        QCOMPARE(failures, 0);
        // More than 8000 of the 40000 texts must be read directly; otherwise the agreement would
        // say little about the usual reader.
        QVERIFY2(direct > kTexts / 5, qPrintable(QStringLiteral("read directly: %1").arg(direct)));
    }
};

// Runs without a GUI application, so no display is needed. The moc output is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestMeasureLinesReader)
#include "tst_measure_lines_reader.moc"
