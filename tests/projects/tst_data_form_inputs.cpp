/*
 * Checks the text helpers behind the form's inputs: the country list and its two lookups, the
 * character filter for names, the company name check and the capitalising of typed words.
 * Functions that only map text to an answer are called directly with table rows, while the filter
 * and the capitaliser are put on a real QLineEdit because they act on editing. Each row builds its
 * own widgets, so the clipboard, which the paste tests overwrite before use, is the one thing
 * shared between tests.
 */
#include "projects/data_form_inputs.h"
#include "projects/data_form_widgets.h"
#include "tests/projects/data_form_typing.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QtTest>

using namespace qd;

using qd::test::typeText;

// Qt Test runs the private slots in order of declaration. A slot named like a test plus "_data" is
// not a test itself: it fills the table, and the test runs once per row.
class TestDataFormInputs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countryListIsComplete()
    {
        const QStringList& names = countryNames();
        // The count and the positions below are fixed, so adding a country means changing 73 here
        // and in the set check, and perhaps the indexes 19 and 53.
        QCOMPARE(names.size(), 73);
        QCOMPARE(names.first(), QStringLiteral("Algeria"));
        QCOMPARE(names.last(), QStringLiteral("Zimbabwe"));
        QCOMPARE(names.at(19), QStringLiteral(u"C\u00F4te d'Ivoire"));
        QCOMPARE(names.at(53), QStringLiteral(u"S\u00E3o Tom\u00E9 and Pr\u00EDncipe"));
        // A set drops duplicates, so 73 again means that no name occurs twice.
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), 73);
    }

    void countryOptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // The text is matched anywhere in the name and without regard to case: "Ca" is found in
        // Madagas-ca-r and in South Afri-ca too. The expected lists are compared in order, so
        // matches must keep the order of the country list.
        QTest::newRow("ca") << "Ca"
                            << QStringList{"Cameroon", "Canada", "Cape Verde", "Central African Republic",
                                           "Madagascar", "South Africa"};
        QTest::newRow("gui") << "gui" << QStringList{"Equatorial Guinea", "Guinea", "Guinea-Bissau"};
        QTest::newRow("blanks around") << "  GUI " << QStringList{"Equatorial Guinea", "Guinea", "Guinea-Bissau"};
        QTest::newRow("accent") << QStringLiteral(u"c\u00F4te") << QStringList{QStringLiteral(u"C\u00F4te d'Ivoire")};
        QTest::newRow("congo") << "congo" << QStringList{"Congo (Brazzaville)", "Congo (DRC)"};
        // A text that matches nothing gives an empty list, unlike a blank one, which gives the
        // whole list.
        QTest::newRow("nothing") << "Atlantis" << QStringList{};
    }
    void countryOptions()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(filterCountryOptions(text), expected);
    }

    void blankOffersEveryCountry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "  ";
    }
    void blankOffersEveryCountry()
    {
        QFETCH(QString, text);
        QCOMPARE(filterCountryOptions(text), countryNames());
    }

    void countryNamed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // "" for none
        QTest::newRow("exact") << "France" << "France";
        QTest::newRow("lower case") << "france" << "France";
        QTest::newRow("upper case with blanks") << " SOUTH AFRICA " << "South Africa";
        QTest::newRow("accented, other case") << QStringLiteral(u"c\u00F4te d'ivoire")
                                             << QStringLiteral(u"C\u00F4te d'Ivoire");
        // The whole name is needed here: "Fran" is part of France, which is enough for
        // filterCountryOptions() but not for this lookup.
        QTest::newRow("part of a name") << "Fran" << "";
        QTest::newRow("not listed") << "Atlantis" << "";
        QTest::newRow("blank") << "  " << "";
    }
    void countryNamed()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The qd:: is needed because this slot has the same name and would hide the function. An
        // answer of none becomes "" to fit the table.
        QCOMPARE(qd::countryNamed(text).value_or(QString()), expected);
    }

    // What is left of a typed text in a field with the name filter.
    void nameFilterDropsTypedCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("digit") << "Lom2e" << "Lome";
        QTest::newRow("brace") << "{" << "";
        // Parentheses are dropped although listed countries contain them, so "Congo (DRC)" cannot
        // be typed whole into a field with this filter.
        QTest::newRow("parentheses") << "Congo (DRC)" << "Congo DRC";
        QTest::newRow("hash and at") << "a#b@c" << "abc";
        QTest::newRow("kept punctuation") << "N'Dja-me.na, X" << "N'Dja-me.na, X";
        QTest::newRow("accents") << QStringLiteral(u"\u00C9l\u00E9onore \u00FF") << QStringLiteral(u"\u00C9l\u00E9onore \u00FF");
        QTest::newRow("slash and underscore") << "a/b_c" << "abc";
    }
    void nameFilterDropsTypedCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QLineEdit edit;
        edit.setValidator(nameInputFilter(&edit));
        // Bad characters must vanish while their neighbours stay: "Lom2e" loses the 2 and still
        // receives the e after it.
        typeText(&edit, typed);
        QCOMPARE(edit.text(), expected);
    }

    void nameFilterDropsFromAPasteAndShowsStoredText()
    {
        QLineEdit edit;
        edit.setValidator(nameInputFilter(&edit));
        edit.setText(QStringLiteral("Paris2"));
        QCOMPARE(edit.text(), QStringLiteral("Paris2")); // stored text as stored
        // Moves the cursor to the end without selecting, so that the paste is added to the text
        // instead of replacing it.
        edit.end(false);
        QGuiApplication::clipboard()->setText(QStringLiteral(" 75#Nord"));
        edit.paste();
        // The paste loses 7, 5 and # and adds " Nord", while the 2 that was there before stays:
        // only the inserted part is filtered.
        QCOMPARE(edit.text(), QStringLiteral("Paris2 Nord"));
    }

    void companyName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Digits pass here, unlike in the name filter.
        QTest::newRow("digits allowed") << "BTP 2000 SARL" << true;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("forbidden") << "A&B" << false;
        QTest::newRow("apostrophe") << "L'Entreprise" << true;
    }
    void companyName()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto answer = validateCompanyName(text, QStringLiteral("companyNameRequired"));
        // An answer is an error key and no answer means valid, hence the negation. Blank and
        // forbidden text both give back the key passed in.
        QCOMPARE(answer.has_value(), !valid);
        if (answer)
            QCOMPARE(*answer, QStringLiteral("companyNameRequired"));
    }

    void typedWordsAreCapitalised_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two words") << "jean paul" << "Jean Paul";
        // Only a blank starts a new word, so the s after the hyphen stays small.
        QTest::newRow("hyphen keeps the word") << "anne-sophie" << "Anne-sophie";
        // Letters are raised but never lowered: the D inside the word is kept.
        QTest::newRow("capitals kept") << "McDo" << "McDo";
        QTest::newRow("accented start") << QStringLiteral(u"\u00E9lise") << QStringLiteral(u"\u00C9lise");
    }
    void typedWordsAreCapitalised()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QLineEdit edit;
        edit.setValidator(nameInputFilter(&edit));
        capitaliseWords(&edit);
        typeText(&edit, typed);
        QCOMPARE(edit.text(), expected);
    }

    void pastedAndStoredTextIsNotCapitalised()
    {
        QLineEdit edit;
        capitaliseWords(&edit);
        edit.setText(QStringLiteral("rue basse"));
        // After the blank, the h would start a word if it were typed; pasted, it must stay small.
        QGuiApplication::clipboard()->setText(QStringLiteral(" haute"));
        edit.end(false);
        edit.paste();
        QCOMPARE(edit.text(), QStringLiteral("rue basse haute"));
    }
};

// Creates the QApplication that the line edits and the clipboard need before the tests run.
QTEST_MAIN(TestDataFormInputs)
#include "tst_data_form_inputs.moc"
