/*
 * Shows the login, delete, duplicate and e-mail questions on a ProjectsRig and checks their
 * answers, texts, order, colours and style sheet use in the light and dark themes. One coroutine,
 * ask, picks the dialog by name and turns its typed answer into text, so a single table can cover
 * dialogs with different answer types. Tests find labels and buttons by object name, which makes
 * those names part of what the dialogs must keep. The last test only writes pictures, and only
 * when an environment variable names a folder.
 */
#include "core/app/app_theme.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "projects/project_icons.h"
#include "projects/project_dialogs.h"
#include "projects/project_widgets.h"

#include <QHBoxLayout>
#include "tests/projects/projects_test_rig.h"

#include "tests/support/style_faults.h"

#include <QLabel>
#include <QScopeGuard>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QtTest>

using namespace qd;
using test::ProjectsRig;
using Close = ProjectsRig::Close;

// Needed for the Close column of the answers table.
Q_DECLARE_METATYPE(ProjectsRig::Close)

namespace {

// Keeps three outcomes apart: "none" is a dialog closed without an answer, while "false" is a
// button that was pressed, such as Cancel.
QString text(const std::optional<bool>& a)
{
    return a ? (*a ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("none");
}

// The value names are the ones the answers table expects: pdf, excel and both.
QString text(const std::optional<EmailAttachmentType>& a)
{
    return a ? valueName(*a) : QStringLiteral("none");
}

// Shows one of the four questions and answers what it answered, as text.
QCoro::Task<QString> ask(QString which, QWidget* anchor, Translations t)
{
    // The coroutine holds its own which and t, so they stay valid while a dialog is open, whatever
    // the caller does with its arguments.
    if (which == QLatin1String("login"))
        co_return text(co_await LoginRequiredDialog::ask(anchor, t));
    if (which == QLatin1String("delete"))
        co_return text(co_await DeleteProjectDialog::ask(anchor, t));
    if (which == QLatin1String("duplicate"))
        co_return text(co_await DuplicateProjectDialog::ask(anchor, t));
    // Any other name ends up here, so a mistyped name in a table shows the e-mail question and
    // does not fail by itself.
    co_return text(co_await askEmailAttachmentKind(anchor, t));
}

// The question's label carries markup for its colour, so its text has to be reduced to what the
// user reads before it is compared.
QString plain(const QLabel* label)
{
    return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
}

} // namespace

// Tests that open a dialog build a fresh rig for each table row and close the dialog before they
// end.
class TestProjectDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test, so the dialogs are styled by the light application sheet
    // from the start.
    void initTestCase() { applyAppTheme(false); }

    // Makes 17 rows: 4 dialogs with 2 dismissals each, 2 confirmations with 2 buttons each, then 2
    // duplicate options and 3 attachment kinds.
    void answers_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<Close>("how");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("answer");
        // Dismissing gives no answer in any of the four, whether by a click outside or by Esc.
        for (const char* d : {"login", "delete", "duplicate", "email"}) {
            QTest::addRow("%s: outside click", d) << d << Close::outside << "" << "none";
            QTest::addRow("%s: Esc", d) << d << Close::escape << "" << "none";
        }
        for (const char* d : {"login", "delete"}) {
            QTest::addRow("%s: confirm", d) << d << Close::press << "dialogConfirm" << "true";
            QTest::addRow("%s: cancel", d) << d << Close::press << "dialogCancel" << "false";
        }
        // Here false is a real choice, settings only, and not a refusal.
        QTest::newRow("duplicate: everything") << "duplicate" << Close::press << "duplicateAll" << "true";
        QTest::newRow("duplicate: settings only") << "duplicate" << Close::press << "duplicateConfigOnly"
                                                  << "false";
        QTest::newRow("email: pdf") << "email" << Close::press << "sendPdf" << "pdf";
        QTest::newRow("email: excel") << "email" << Close::press << "sendExcel" << "excel";
        QTest::newRow("email: both") << "email" << Close::press << "sendBoth" << "both";
    }
    // Covers one way of closing per row: the answer arrives, and the dialog is gone afterwards.
    void answers()
    {
        QFETCH(QString, dialog);
        QFETCH(Close, how);
        QFETCH(QString, button);
        QFETCH(QString, answer);
        ProjectsRig rig;
        auto out = test::start(ask(dialog, rig.screen, rig.t()));
        rig.settle();
        QVERIFY(rig.dialog());
        // A click on the card itself, beside its buttons, closes nothing.
        QWidget* card = rig.dialog()->content();
        // Three pixels in from the top right corner: inside the card, but clear of its buttons.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() - 3, 3));
        // Gives a wrongly triggered close the time to happen; checked at once, the next line could
        // pass too early.
        rig.settle();
        QVERIFY(!out->finished);
        rig.closeDialog(how, button);
        QTRY_VERIFY(out->finished);
        QVERIFY(out->ok());
        QCOMPARE(*out->value, answer);
        QVERIFY(!rig.dialog());
    }

    // Only the deletion is marked as dangerous, and only the login question has an icon.
    void confirmationTexts_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("danger");
        QTest::addColumn<bool>("icon");
        QTest::newRow("login required") << "login" << "Login required"
                                        << "This project belongs to your account. Sign in to open it."
                                        << "Sign In" << false << true;
        QTest::newRow("delete") << "delete" << "Delete Project"
                                << "The project goes to the recycle bin, where it is kept for 30 days."
                                << "Delete" << true << false;
    }
    // Checks the wording and the button properties first, then the painted result, since a
    // property alone does not prove that the style followed it.
    void confirmationTexts()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, confirm);
        QFETCH(bool, danger);
        QFETCH(bool, icon);
        ProjectsRig rig;
        auto out = test::start(ask(dialog, rig.screen, rig.t()));
        rig.settle();
        QWidget* card = rig.dialog()->content();
        QCOMPARE(card->findChild<QLabel*>("dialogTitle")->text(), title);
        QCOMPARE(card->findChild<QLabel*>("dialogText")->text(), body);
        auto* cancel = card->findChild<QPushButton*>("dialogCancel");
        auto* ok = card->findChild<QPushButton*>("dialogConfirm");
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(cancel->property("kind").toString(), QStringLiteral("text"));
        QCOMPARE(ok->text(), confirm);
        QCOMPARE(ok->property("kind").toString(), QStringLiteral("filled"));
        QCOMPARE(ok->property("danger").toBool(), danger);
        // The icon label must be missing altogether when the row says false; a hidden or empty one
        // would fail.
        QCOMPARE(card->findChild<QLabel*>("dialogIcon") != nullptr, icon);
        // Cancel sits left of the filled button; the deletion's is red.
        QVERIFY(cancel->geometry().right() < ok->geometry().left());
        const QImage shot = ok->grab().toImage();
        // Four pixels below the top edge, the sample hits the button's fill above its text.
        const QColor middle = shot.pixelColor(shot.width() / 2, 4);
        // For the harmless button it is enough that the fill is not the error red;
        // keepToTheOneSheet checks the exact colour.
        if (danger)
            QCOMPARE(middle.rgb(), QColor::fromRgba(ui::kErrorRed).rgb());
        else
            QVERIFY(middle.rgb() != QColor::fromRgba(ui::kErrorRed).rgb());
        // Ends the question so that the coroutine finishes before the rig is destroyed.
        rig.closeDialog(Close::escape);
        QTRY_VERIFY(out->finished);
    }

    // The e-mail dialog has an empty question because it has no question label at all.
    void listTexts_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("duplicate") << "duplicate" << "Duplicate the project" << "What should the copy contain?"
                                   << QStringList{"duplicateAll", "duplicateConfigOnly"}
                                   << QStringList{"Everything (lines, zones, margin)", "Project settings only"};
        QTest::newRow("e-mail attachments")
            << "email" << "Send" << "" << QStringList{"sendPdf", "sendExcel", "sendBoth"}
            << QStringList{"Send PDF by e-mail", "Send Excel by e-mail", "Send PDF and Excel by e-mail"};
    }
    // Covers the two dialogs that offer a column of choices in place of confirm and cancel.
    void listTexts()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        QFETCH(QString, question);
        QFETCH(QStringList, options);
        QFETCH(QStringList, labels);
        ProjectsRig rig;
        auto out = test::start(ask(dialog, rig.screen, rig.t()));
        rig.settle();
        QWidget* card = rig.dialog()->content();
        QCOMPARE(card->findChild<QLabel*>("dialogTitle")->text(), title);
        auto* q = card->findChild<QLabel*>("dialogQuestion");
        // A missing label counts as an empty question, which is what the e-mail row expects.
        QCOMPARE(q ? plain(q) : QString(), question);
        // The colour is written into the label's markup, so it can be found in the raw text.
        if (q)
            QVERIFY(q->text().contains(ui::secondaryTextColor().name()));
        // Starts below any valid position, so a first row at y 0 still passes.
        int lastTop = -1;
        for (int i = 0; i < options.size(); ++i) {
            auto* row = card->findChild<DialogOptionRow*>(options[i]);
            QVERIFY(row);
            QVERIFY(row->isVisible());
            QCOMPARE(row->text(), labels[i]);
            QVERIFY(row->y() > lastTop); // in this order, one under the other
            lastTop = row->y();
        }
        // Catches an option that the dialog shows but the table does not list.
        QCOMPARE(card->findChildren<DialogOptionRow*>().size(), options.size());
        rig.closeDialog(Close::outside);
        QTRY_VERIFY(out->finished);
    }

    // The glyphs the dialogs draw exist in the icon font.
    void iconsExist()
    {
        const QFontMetrics icons{QFont(ui::iconFontFamily())};
        // Each glyph is a single UTF-16 unit, which is what QChar and inFont take. A failure
        // prints the code in hexadecimal.
        for (char16_t glyph : {projecticon::lock, projecticon::libraryAdd, projecticon::settings,
                               projecticon::pictureAsPdf, projecticon::tableChart, projecticon::attachEmail})
            QVERIFY2(icons.inFont(QChar(glyph)), qPrintable(QString::number(glyph, 16)));
    }


    // Every question and the list marks keep to the application's one
    // sheet; the destructive question's button is the shared red one.
    void keepToTheOneSheet_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("dark");
        // Gives 10 rows: 5 widgets in 2 themes.
        for (bool dark : {false, true})
            for (const char* d : {"login", "delete", "duplicate", "email", "status chip"})
                QTest::addRow("%s, %s", d, dark ? "dark" : "light") << d << dark;
    }
    void keepToTheOneSheet()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, dark);
        // Set before any widget is built, so that the widgets are created under the theme being
        // checked.
        applyAppTheme(dark);
        // A failed check returns from the function at once, so the light theme is restored by a
        // guard and not by a last line.
        const auto restore = qScopeGuard([] { applyAppTheme(false); });
        // The chip is a plain widget of the project list, so it is checked alone, without a rig or
        // a question.
        if (dialog == QLatin1String("status chip")) {
            ConfigDraft d;
            d.status = ConfigStatus::completed;
            d.lastStep = QStringLiteral("metrics");
            ProjectStatusChip chip(d, Translations(LanguageType::en));
            chip.show();
            const QStringList faults = test::styleFaults(&chip);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
            return;
        }
        ProjectsRig rig;
        auto out = test::start(ask(dialog, rig.screen, rig.t()));
        rig.settle();
        QVERIFY(rig.dialog());
        const QStringList faults = test::styleFaults(rig.dialog());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        // Only the login and delete questions have this button; the others end with the sheet
        // check.
        if (auto* confirm = rig.dialog()->findChild<QPushButton*>(QStringLiteral("dialogConfirm"))) {
            // Eight pixels in at half height lies in the fill, left of the centred text.
            const QRgb fill = confirm->grab().toImage().pixelColor(8, confirm->height() / 2).rgb();
            QCOMPARE(fill, dialog == QLatin1String("delete") ? QColor::fromRgba(ui::kErrorRed).rgb()
                                                             : QColor::fromRgba(ui::kPrimaryBlue).rgb());
        }
        rig.closeDialog(Close::escape);
    }

    // Writes a picture of each dialog when QD_SHOTS_DIR names a folder.
    void pictures()
    {
        const QString folder = qEnvironmentVariable("QD_SHOTS_DIR");
        // Reported as skipped, so an ordinary run does not look as if pictures had been written.
        if (folder.isEmpty())
            QSKIP("QD_SHOTS_DIR not set");
        // Writes 10 files: 4 dialogs and 1 strip of marks per theme. Dark ones get a suffix, as in
        // dialog_login.png and dialog_login_dark.png.
        for (bool dark : {false, true}) {
            applyAppTheme(dark);
            for (const char* d : {"login", "delete", "duplicate", "email"}) {
                // A new rig per picture, built after the theme was applied.
                ProjectsRig rig;
                rig.window.resize(720, 520);
                // The navigator is resized by hand along with the window, so that both have the
                // same size in the picture.
                rig.navigator->resize(rig.window.size());
                auto out = test::start(ask(QString::fromLatin1(d), rig.screen, rig.t()));
                rig.settle();
                QVERIFY(rig.window.grab().save(
                    QStringLiteral("%1/dialog_%2%3.png").arg(folder, QString::fromLatin1(d), dark ? "_dark" : "")));
                rig.closeDialog(Close::escape);
            }
            // The list marks: every status chip and both action buttons.
            QWidget marks;
            marks.setAutoFillBackground(true);
            auto* row = new QHBoxLayout(&marks);
            const Translations t(LanguageType::en);
            // Pending appears twice because the last step changes its label: Draft at "config",
            // Active at "metrics".
            for (auto [status, step] : {std::pair{ConfigStatus::pending, "config"}, {ConfigStatus::pending, "metrics"},
                                        {ConfigStatus::completed, "metrics"}, {ConfigStatus::archived, "config"}}) {
                ConfigDraft d;
                d.status = status;
                d.lastStep = QString::fromLatin1(step);
                // The layout hands the chip to marks, which deletes it at the end of this pass.
                row->addWidget(new ProjectStatusChip(d, t));
            }
            row->addWidget(new ProjectActionButton(0xE157, QStringLiteral("Open"), {}));
            // The last argument asks for the red variant; the empty callbacks are never needed, as
            // nothing is clicked.
            row->addWidget(new ProjectActionButton(0xE872, QStringLiteral("Delete"), {}, true));
            marks.resize(520, 60);
            QVERIFY(marks.grab().save(QStringLiteral("%1/marks%2.png").arg(folder, dark ? "_dark" : "")));
        }
        applyAppTheme(false);
    }
};

QTEST_MAIN(TestProjectDialogs)
#include "tst_project_dialogs.moc"
