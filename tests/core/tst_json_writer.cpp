/*
 * Checks the JSON writer from single reals and strings up to whole JsonValue trees, in compact and
 * indented form. Tests with a _data slot run once for each row of its table and compare the output
 * with the exact expected text. Others read the output back through QJsonDocument, so that the
 * text is not only as expected but also means the same to another parser. The functions that
 * append to a byte array are held to the same text as those that return a string.
 */
#include "core/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace qd;

class TestJsonWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pins down when the notation changes: 1e-6 and 1e20 are written out in full, 1e-7 and 1e21
    // get an exponent. A whole number keeps ".0", before an exponent too, so that it still reads
    // as a real.
    void realText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 2.0 << "2.0";
        QTest::newRow("half") << 2.5 << "2.5";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("negative") << -3.25 << "-3.25";
        QTest::newRow("tenth") << 0.1 << "0.1";
        // The sum is not the double nearest to 0.3, and 17 digits are needed to tell the two
        // apart. Rounding to fewer would read back as another number.
        QTest::newRow("sum noise kept") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("third") << 1.0 / 3 << "0.3333333333333333";
        QTest::newRow("large whole") << 123456789.0 << "123456789.0";
        QTest::newRow("1e20 still plain") << 1e20 << "100000000000000000000.0";
        QTest::newRow("1e21 exponent") << 1e21 << "1.0e+21";
        QTest::newRow("1e-6 still plain") << 1e-6 << "0.000001";
        QTest::newRow("1e-7 exponent") << 1e-7 << "1.0e-7";
        QTest::newRow("1.5e-7") << 1.5e-7 << "1.5e-7";
        QTest::newRow("max") << DBL_MAX << "1.7976931348623157e+308";
        QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << "5.0e-324";
        // JSON has no literal for infinity or NaN, so both become null.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "null";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "null";
    }
    void realText()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(jsonRealText(value), expected);
        // Starting with an "x" shows that the call adds to the buffer and does not replace what is
        // there.
        QByteArray appended("x");
        appendJsonReal(appended, value);
        QCOMPARE(appended, "x" + expected.toLatin1());
    }

    // Every finite real reads back bit for bit and keeps a decimal point.
    void realTextReadsBackExactly()
    {
        // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
        // value comes up again on the next run.
        std::mt19937_64 bits(20240115);
        int checked = 0;
        for (int i = 0; i < 20000; ++i) {
            const quint64 raw = bits();
            double value;
            std::memcpy(&value, &raw, sizeof value);
            // Even turns take the raw bits as a double, which spreads over all exponents. Odd
            // turns divide a whole number between -1000000000 and 1000000000 by 1 to 10007. The
            // subtraction wraps in unsigned arithmetic and the cast to qint64 brings the sign
            // back: raw = 5 gives -999999995 / 6, about -166666665.8.
            if (i % 2) // also plenty of ordinary magnitudes
                value = double(qint64(raw % 2000000001) - 1000000000) / double(1 + raw % 10007);
            // Raw bits with a full exponent are infinity or NaN, about one in 2048, and have no
            // text to read back.
            if (!std::isfinite(value))
                continue;
            const QString text = jsonRealText(value);
            QVERIFY2(text.contains(QLatin1Char('.')), qPrintable(text));
            // Put in brackets because QJsonDocument takes an array or an object at the top, not a
            // bare number.
            const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toLatin1() + "]");
            QVERIFY2(doc.isArray(), qPrintable(text));
            const double back = doc.array().at(0).toDouble();
            // Comparing the bytes also catches a change in the last bit. The second half lets a
            // zero come back with the other sign.
            QVERIFY2(std::memcmp(&back, &value, sizeof value) == 0 || (back == 0 && value == 0),
                     qPrintable(text));
            ++checked;
        }
        // Guards against a loop that skips nearly everything and passes without having tested
        // much.
        QVERIFY(checked > 19000);
    }

    void quoted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "abc" << "\"abc\"";
        QTest::newRow("empty") << "" << "\"\"";
        QTest::newRow("quote and backslash") << "a\"b\\c" << "\"a\\\"b\\\\c\"";
        QTest::newRow("short escapes") << "\b\f\n\r\t" << "\"\\b\\f\\n\\r\\t\"";
        QTest::newRow("other control") << QString(QChar(0x01)) + QChar(0x1f) << "\"\\u0001\\u001f\"";
        QTest::newRow("slash kept") << "m/s" << "\"m/s\"";
        QTest::newRow("non-ASCII kept") << QStringLiteral(u"é’ m²") << QStringLiteral(u"\"é’ m²\"");
        QTest::newRow("pair kept") << QStringLiteral(u"\U0001F600") << QStringLiteral(u"\"\U0001F600\"");
        // Half a pair is not a character and has no UTF-8 form, so it is escaped, while the full
        // pair above stays as it is.
        QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + "x" << "\"\\ud83dx\"";
        QTest::newRow("lone low surrogate") << QString(QChar(0xDE00)) << "\"\\ude00\"";
        // Raw, it would read as a byte-order mark where it begins the text.
        QTest::newRow("byte-order mark first") << QString(QChar(0xFEFF)) + "Mur" << "\"\\ufeffMur\"";
        QTest::newRow("byte-order marks") << QString(QChar(0xFEFF)) + "a" + QChar(0xFEFF) << "\"\\ufeffa\\ufeff\"";
    }
    void quoted()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(jsonQuoted(text), expected);
        // The UTF-8 writer gives the same bytes wherever UTF-8 can hold the
        // text (half a surrogate pair it cannot).
        if (!QTest::currentDataTag() || !QByteArray(QTest::currentDataTag()).startsWith("lone")) {
            QByteArray appended("x");
            appendJsonQuotedUtf8(appended, text.toUtf8());
            QCOMPARE(appended, "x" + expected.toUtf8());
        }
        // QJsonDocument reads it back as the same text.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + expected.toUtf8() + "]");
        QVERIFY(doc.isArray());
        QCOMPARE(doc.array().at(0).toString(), text);
    }

    // Bytes that are not UTF-8 are mended as a QString would mend them.
    void quotedUtf8MendsBadBytes()
    {
        // 0xff occurs nowhere in UTF-8, and 0xc3 opens a two-byte sequence that the end of the
        // text cuts short. The quote between them shows that escaping goes on after a bad byte.
        const QByteArray bad("a\xff\"b\xc3");
        QByteArray appended;
        appendJsonQuotedUtf8(appended, bad);
        QCOMPARE(appended, jsonQuoted(QString::fromUtf8(bad)).toUtf8());
        // A byte-order mark first is kept, escaped, bad bytes or not.
        appended.clear();
        appendJsonQuotedUtf8(appended, "\xef\xbb\xbf" + bad);
        QCOMPARE(appended, "\"\\ufeff" + jsonQuoted(QString::fromUtf8(bad)).toUtf8().mid(1));
    }

    void scalars_data()
    {
        // The rows hold finished text, since the values come from different C++ types and a column
        // has a single type.
        QTest::addColumn<QByteArray>("actual");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("null") << JsonValue().toJson() << QByteArray("null");
        QTest::newRow("true") << JsonValue(true).toJson() << QByteArray("true");
        QTest::newRow("false") << JsonValue(false).toJson() << QByteArray("false");
        QTest::newRow("int stays int") << JsonValue(2).toJson() << QByteArray("2");
        // This is -(2^53 + 1), which a double cannot hold. Passing through one would change the
        // last digit to 2.
        QTest::newRow("negative int64") << JsonValue(qint64(-9007199254740993)).toJson()
                                        << QByteArray("-9007199254740993");
        QTest::newRow("real stays real") << JsonValue(2.0).toJson() << QByteArray("2.0");
        QTest::newRow("string as utf-8") << JsonValue(QStringLiteral(u"m²")).toJson()
                                         << QByteArray("\"m\xc2\xb2\"");
        QTest::newRow("absent optional") << JsonValue(std::optional<double>()).toJson()
                                         << QByteArray("null");
        // The optional's type decides the form: a 4 held as a double is written as a real.
        QTest::newRow("present optional") << JsonValue(std::optional<double>(4)).toJson()
                                          << QByteArray("4.0");
    }
    void scalars()
    {
        QFETCH(QByteArray, actual);
        QFETCH(QByteArray, expected);
        QCOMPARE(actual, expected);
    }

    void objectsKeepInsertionOrder()
    {
        JsonValue o = JsonValue::object();
        // The keys are not in alphabetical order, so a writer that sorted them would fail here.
        o.insert("z", 1).insert("a", 2.0).insert("m", "x");
        QCOMPARE(o.toJson(), QByteArray(R"({"z":1,"a":2.0,"m":"x"})"));

        // Setting an existing key replaces it where it stands.
        o.insert("z", false);
        QCOMPARE(o.toJson(), QByteArray(R"({"z":false,"a":2.0,"m":"x"})"));
        // Still three members: the second "z" did not add a duplicate key.
        QCOMPARE(o.size(), std::size_t(3));
    }

    void emptyContainers()
    {
        QCOMPARE(JsonValue::object().toJson(), QByteArray("{}"));
        QCOMPARE(JsonValue::array().toJson(), QByteArray("[]"));
        // An empty container stays on one line even when an indent is asked for.
        QCOMPARE(JsonValue::object().toJson(2), QByteArray("{}"));
        QCOMPARE(JsonValue::array().toJson(1), QByteArray("[]"));
    }

    void indented_data()
    {
        // Blanks per level. -1 means compact, while 0 still breaks the lines and puts a blank
        // after each colon. With 1, "x" stands three levels deep and so gets three blanks.
        QTest::addColumn<int>("indent");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("compact") << -1 << QByteArray(R"({"b":[1,{"x":null}],"a":{},"c":[]})");
        QTest::newRow("one blank") << 1
                                   << QByteArray("{\n"
                                                 " \"b\": [\n"
                                                 "  1,\n"
                                                 "  {\n"
                                                 "   \"x\": null\n"
                                                 "  }\n"
                                                 " ],\n"
                                                 " \"a\": {},\n"
                                                 " \"c\": []\n"
                                                 "}");
        QTest::newRow("zero blanks") << 0
                                     << QByteArray("{\n\"b\": [\n1,\n{\n\"x\": null\n}\n],\n"
                                                   "\"a\": {},\n\"c\": []\n}");
    }
    void indented()
    {
        QFETCH(int, indent);
        QFETCH(QByteArray, expected);
        JsonValue inner = JsonValue::object();
        inner.insert("x", nullptr);
        JsonValue doc = JsonValue::object();
        doc.insert("b", JsonValue::array({1, inner}));
        doc.insert("a", JsonValue::object());
        doc.insert("c", JsonValue::array());
        QCOMPARE(doc.toJson(indent), expected);
    }

    // What we write is what QJsonDocument reads, kinds included.
    void readsBackThroughQJsonDocument()
    {
        JsonValue doc = JsonValue::object();
        // The key holds quotes and non-ASCII letters, so keys have to be escaped as values are.
        doc.insert(QStringLiteral(u"clé \"ç\""), JsonValue::array({1.5, 7, "t\n", true, nullptr}));
        doc.insert("n", -0.25);
        // The line breaks and blanks of the indented forms must not change what is read.
        for (int indent : {-1, 1, 4}) {
            QJsonParseError error;
            const QJsonDocument read = QJsonDocument::fromJson(doc.toJson(indent), &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            const QJsonObject o = read.object();
            QCOMPARE(o.size(), 2);
            const QJsonArray a = o.value(QStringLiteral(u"clé \"ç\"")).toArray();
            QCOMPARE(a.size(), 5);
            QCOMPARE(a.at(0).toDouble(), 1.5);
            QCOMPARE(a.at(1).toInteger(), 7);
            QCOMPARE(a.at(2).toString(), QStringLiteral("t\n"));
            QCOMPARE(a.at(3).toBool(), true);
            QVERIFY(a.at(4).isNull());
            QCOMPARE(o.value("n").toDouble(), -0.25);
        }
    }
};

// Nothing here needs a window, so the test runs on a QCoreApplication, without a display.
QTEST_GUILESS_MAIN(TestJsonWriter)
#include "tst_json_writer.moc"
