/*
 * Checks the rules on which characters text and number fields take, first as plain functions
 * called on a value, then as Qt validators attached to a live QLineEdit. The function tests wrap
 * their input in an optional and compare the answer, where an empty optional means accepted. The
 * field tests send key events or paste, then compare the text left in the field. Pasting goes
 * through the clipboard, which outlives a single test, so each pasting test sets it before it
 * pastes.
 */
#include "core/validators.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QtTest>

using namespace qd;

namespace {

// The exact answer expected for a refused text: the single character U+26A0, with nothing before
// or after it.
const QString warn = QStringLiteral(u"\u26A0");

// Types the text key by key, characters beyond ASCII included (keyClicks
// takes ASCII only).
void typeText(QWidget* field, const QString& text)
{
    // Sends one event per UTF-16 unit, so a character beyond U+FFFF would arrive as two halves;
    // the rows that come through here stay below that. The key code can be unknown because
    // QLineEdit inserts the text the event carries.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Makes an optional answer comparable as plain text, so that a failing QCOMPARE prints either the
// message or the marker for "no message".
QString shown(const std::optional<QString>& v)
{
    return v ? *v : QStringLiteral("<valid>");
}

} // namespace

// Qt Test finds the tests through the meta-object: a private slot is a test, and a slot ending in
// _data fills the table for the slot of the same name, which then runs once per row.
class TestValidators : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row with present set to false stands for an absent value, which is a different input from
    // an empty text. Both are accepted here, whereas name() refuses both.
    void noSpecialCharacters_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << false << QString() << "<valid>";
        QTest::newRow("empty") << true << "" << "<valid>";
        QTest::newRow("blanks") << true << "   " << "<valid>";
        QTest::newRow("address") << true << QStringLiteral(u"12, rue de l'\u00C9glise - B\u00E2t. 3/4")
                                 << "<valid>";
        QTest::newRow("quote and question mark") << true << "\"Quoi?\"" << "<valid>";
        // The doubled backslash is one character, so the list has 22 characters and the loop adds
        // 22 rows. Each row sets one of them between letters, as in "ab<cd", so a failure names
        // the character. The %c in the row name works because they are all ASCII.
        const QString forbidden = QStringLiteral("<>{}\\;=$%^&*()[]|`~!@#");
        for (QChar c : forbidden)
            QTest::addRow("forbidden %c", c.toLatin1()) << true << QStringLiteral("ab") + c + "cd" << warn;
        QTest::newRow("forbidden with blanks around") << true << "  #  " << warn;
    }
    void noSpecialCharacters()
    {
        QFETCH(bool, present);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto input = present ? std::optional<QString>(text) : std::nullopt;
        QCOMPARE(shown(validateNoSpecialCharacters(input)), expected);
    }

    // A name is required, so absent, empty and blank inputs are refused. Digits are refused at the
    // end and inside, while hyphens, apostrophes, blanks and accented letters pass.
    void name_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("absent") << false << QString() << false;
        QTest::newRow("empty") << true << "" << false;
        QTest::newRow("blanks") << true << "   " << false;
        QTest::newRow("hyphenated with accents") << true << QStringLiteral(u"Anne-Sophie Lef\u00E8vre")
                                                 << true;
        QTest::newRow("city") << true << QStringLiteral(u"Saint-\u00C9tienne") << true;
        QTest::newRow("apostrophe") << true << "N'Djamena" << true;
        QTest::newRow("trailing digit") << true << "Jean2" << false;
        QTest::newRow("digit inside") << true << "Pa0lo" << false;
        QTest::newRow("forbidden") << true << "Paris#" << false;
        QTest::newRow("parenthesis") << true << "Dupont (fils)" << false;
    }
    void name()
    {
        QFETCH(bool, present);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto input = present ? std::optional<QString>(text) : std::nullopt;
        // The answer is the message the form passed in, unchanged.
        const auto answer = validateName(input, QString::fromLatin1(validation_keys::cityRequired));
        // The literal also fixes the spelling of the key: validation_keys::cityRequired has to
        // read "cityRequired" for the refused rows to pass.
        QCOMPARE(shown(answer), valid ? QStringLiteral("<valid>") : QStringLiteral("cityRequired"));
    }

    void filterKeepsAllowedCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("brace dropped") << "ab{c" << "abc";
        QTest::newRow("punctuation kept") << "Lot 12, B_2/3-4." << "Lot 12, B_2/3-4.";
        // The apostrophe is dropped here although validateNoSpecialCharacters accepts it in an
        // address: the filter and the check follow different lists.
        QTest::newRow("accents kept") << QStringLiteral(u"\u00C0 l'\u00E9t\u00E9 \u00FF")
                                      << QStringLiteral(u"\u00C0 l\u00E9t\u00E9 \u00FF");
        // U+00D7 and U+00F7 lie among the accented letters U+00C0 to U+00FF. A filter that asked
        // for letters would drop them; one that tests the range keeps them.
        QTest::newRow("times and divide are in the range") << QStringLiteral(u"2\u00D73\u00F7")
                                                           << QStringLiteral(u"2\u00D73\u00F7");
        QTest::newRow("no-break space kept") << QStringLiteral(u"a\u00A0b") << QStringLiteral(u"a\u00A0b");
        QTest::newRow("beyond the range") << QStringLiteral(u"\u0152uvre \u20AC5") << "uvre 5";
        QTest::newRow("typographic apostrophe") << QStringLiteral(u"d\u2019eau") << "deau";
        // The emoji is two QChars, a surrogate pair. Both have to go, or half a character would
        // stay behind the "ok".
        QTest::newRow("emoji") << QStringLiteral(u"ok\U0001F600") << "ok";
        QTest::newRow("markup") << "<b>x</b>;" << "bx/b";
    }
    void filterKeepsAllowedCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(filterAllowedText(text), expected);
    }

    void typingAForbiddenCharacterChangesNothing()
    {
        QLineEdit edit;
        edit.setValidator(allowedTextInputFilter(&edit));
        QTest::keyClicks(&edit, "abc");
        // With the cursor inside the text, a refused key that rewrote the field would show up as a
        // moved cursor, even if the text came out the same.
        edit.setCursorPosition(1);
        QTest::keyClick(&edit, Qt::Key_BraceLeft, Qt::NoModifier);
        QCOMPARE(edit.text(), QStringLiteral("abc"));
        QCOMPARE(edit.cursorPosition(), 1);
        QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_Eacute, QStringLiteral(u"\u00E9"),
                            Qt::NoModifier);
        QCOMPARE(edit.text(), QStringLiteral(u"a\u00E9bc"));
    }

    // Text put in by the program (a stored value) is shown as stored, so its
    // validator can flag it; only what the user types or pastes is filtered.
    void storedTextIsNotFiltered_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("expected");
        // A cursor of -1 leaves the cursor where setText puts it, at the end. The empty input
        // types nothing, so this row checks the stored text alone.
        QTest::newRow("shown as stored") << "Rue #5" << -1 << "" << false << "Rue #5";
        QTest::newRow("typing a brace changes nothing") << "Rue #5" << -1 << "{" << false << "Rue #5";
        QTest::newRow("typing keeps the stored sign") << "Rue #5" << -1 << "a" << false << "Rue #5a";
        QTest::newRow("typing inside") << "(Lot) 2" << 1 << "x~" << false << "(xLot) 2";
        QTest::newRow("paste keeps the allowed part") << "a#b" << 1 << "x{y" << true << "axy#b";
        // The stored and the pasted sign are the same character side by side: "a#" keeps its own,
        // "#c" loses its own, and "a#cb" results. Looking at the resulting text alone could not
        // tell them apart.
        QTest::newRow("pasted sign next to a stored one") << "a#b" << 2 << "#c" << true << "a#cb";
    }
    void storedTextIsNotFiltered()
    {
        QFETCH(QString, stored);
        QFETCH(int, cursor);
        QFETCH(QString, input);
        QFETCH(bool, paste);
        QFETCH(QString, expected);
        QLineEdit edit;
        edit.setValidator(allowedTextInputFilter(&edit));
        // The field holds and edits another text first, so a validator that remembers what it last
        // saw has to cope with a value replaced by setText.
        edit.setText(QStringLiteral("typed"));
        QTest::keyClicks(&edit, "x");
        edit.setText(stored);
        QCOMPARE(edit.text(), stored);
        if (cursor >= 0)
            edit.setCursorPosition(cursor);
        if (paste) {
            QGuiApplication::clipboard()->setText(input);
            edit.paste();
        } else {
            QTest::keyClicks(&edit, input);
        }
        QCOMPARE(edit.text(), expected);
        // Compares whether both texts are accepted, not the messages. Every stored row holds a
        // forbidden sign, so editing around it must leave the field flagged.
        QVERIFY(!validateNoSpecialCharacters(edit.text()) == !validateNoSpecialCharacters(stored));
    }

    void pasteKeepsTheAllowedPart()
    {
        QLineEdit edit;
        edit.setValidator(allowedTextInputFilter(&edit));
        edit.setText(QStringLiteral("xy"));
        edit.setCursorPosition(1);
        QGuiApplication::clipboard()->setText(QStringLiteral("1{2}3"));
        // Shows that the clipboard hands back the braces, so their absence after the paste is the
        // filter's work.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1{2}3"));
        edit.paste();
        QCOMPARE(edit.text(), QStringLiteral("x123y"));
        // The cursor ends behind the three characters that went in, 1 + 3 = 4; the two dropped
        // braces do not count.
        QCOMPARE(edit.cursorPosition(), 4);
    }

    // Number fields take the ASCII digits only: "１２" (fullwidth) or "١٢"
    // (Arabic-Indic) count as digits for QChar::isDigit, but no number
    // reader reads them, and the price would be stored as 0.
    void numberFieldsTakeAsciiDigitsOnly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("expected");
        const QString fullwidth = QStringLiteral(u"\uFF11\uFF12");
        const QString arabicIndic = QStringLiteral(u"\u0661\u0662");
        const QString devanagari = QStringLiteral(u"\u0967");
        for (const char* kind : {"unsigned", "price", "signed"}) {
            const QString k = QLatin1String(kind);
            QTest::addRow("%s plain", kind) << k << "12,50" << false << "12,50";
            QTest::addRow("%s fullwidth typed", kind) << k << fullwidth << false << "";
            QTest::addRow("%s arabic-indic typed", kind) << k << arabicIndic << false << "";
            QTest::addRow("%s mixed typed", kind) << k << (QStringLiteral("1") + fullwidth + QStringLiteral(".5") + devanagari)
                                                  << false << "1.5";
            QTest::addRow("%s letters typed", kind) << k << "1a2b" << false << "12";
        }
        // A paste keeps its ASCII part in the filtered fields; the signed
        // field refuses a paste it cannot take whole.
        QTest::newRow("unsigned paste") << "unsigned" << (QStringLiteral("3") + arabicIndic + QStringLiteral(",25"))
                                        << true << "3,25";
        QTest::newRow("price paste") << "price" << (QStringLiteral("1 2") + fullwidth + QStringLiteral("4,5")) << true
                                     << "1 24,5";
        QTest::newRow("signed paste") << "signed" << (QStringLiteral("-") + fullwidth) << true << "";
        QTest::newRow("signed minus") << "signed" << "-1,5" << false << "-1,5";
        // The minus is refused because it would stand second; the 2 typed after it still goes in,
        // which gives "12".
        QTest::newRow("signed minus only first") << "signed" << "1-2" << false << "12";
        QTest::newRow("unsigned minus") << "unsigned" << "-3" << false << "3";
        QTest::newRow("price blank") << "price" << QStringLiteral(u"1\u00A0234") << false << QStringLiteral(u"1\u00A0234");
        QTest::newRow("unsigned blank") << "unsigned" << "1 2" << false << "12";
    }
    void numberFieldsTakeAsciiDigitsOnly()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(bool, paste);
        QFETCH(QString, expected);
        QLineEdit edit;
        // The first two kinds share one validator class and differ in the predicate that judges a
        // character. The signed field has a class of its own, since a minus depends on its place
        // in the text.
        if (kind == QLatin1String("unsigned"))
            edit.setValidator(new CharacterFilterValidator(isUnsignedDecimalCharacter, &edit));
        else if (kind == QLatin1String("price"))
            edit.setValidator(new CharacterFilterValidator(isPriceCharacter, &edit));
        else
            edit.setValidator(new SignedDecimalValidator(&edit));
        if (paste) {
            QGuiApplication::clipboard()->setText(typed);
            edit.paste();
        } else {
            typeText(&edit, typed);
        }
        QCOMPARE(edit.text(), expected);
    }

    void digitCharacters()
    {
        // The sweep stops at U+2FFF. It covers the Arabic-Indic and Devanagari digits, but not the
        // fullwidth ones from U+FF10, hence the separate check after it.
        for (char16_t c = 0; c < 0x3000; ++c)
            QCOMPARE(isAsciiDigit(QChar(c)), c >= u'0' && c <= u'9');
        QVERIFY(!isAsciiDigit(QChar(0xFF10)));
        // The text check looks at the characters and the place of the minus, not at whether a
        // number results: two decimal marks pass, and so does an empty text, which lets the field
        // be cleared.
        QVERIFY(isSignedDecimalText(QStringLiteral("-12.5,0")));
        QVERIFY(isSignedDecimalText(QString()));
        QVERIFY(!isSignedDecimalText(QStringLiteral("--1")));
        QVERIFY(!isSignedDecimalText(QStringLiteral(u"\u0661")));
    }
};

// Creates the application object that the line edits and the clipboard need. The moc output is
// included after it because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestValidators)
#include "tst_validators.moc"
