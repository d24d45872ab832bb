// The grid's template commands as the user meets them: the name question,
// the list of templates with its delete button and confirmation, and the
// messages, over a real database.

#include "boq/grid_hooks.h"
#include "boq/row_template_commands.h"
#include "store/templates/project_templates.h"
#include "tests/boq/grid_rig.h"

#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qd;
using namespace qd::test;

namespace {

// Handed to the GridRig constructor to connect the save and load template commands. The hooks are
// bound by reference, since filling a copy would leave the container's own hooks without them.
void wireTemplates(AppContainer& c)
{
    GridCommandHooks& hooks = gridCommandHooks(c);
    hooks.saveTemplate = saveRowTemplate;
    hooks.loadTemplate = loadRowTemplate;
}

// A grid with two rows, Wall and Door, and the template commands connected. Those two rows are the
// baseline of the tests: a saved template counts 2 rows, and 2 live rows afterwards mean that
// nothing was applied.
struct TemplateGrid : GridRig {
    TemplateGrid() : GridRig({gridRow(QStringLiteral("r1"), 1, {}, 2, 10, QStringLiteral("Wall")),
                              gridRow(QStringLiteral("r2"), 2, {}, 1, 5, QStringLiteral("Door"))},
                             1400, false, wireTemplates)
    {
    }
    ProjectTemplateRepository& templates() { return container().get<ProjectTemplateRepository>(); }
    // Names in the order the repository lists them. The tests compare the whole list, so order
    // matters as well as content.
    QStringList templateNames()
    {
        QStringList names;
        for (const ProjectTemplate& t : templates().listTemplates())
            names << t.templateName;
        return names;
    }
    // Writes straight to the table instead of going through the repository, so that a test can
    // choose the id and creation time and can store data that no save would produce. The creation
    // time sets the place in the picker, newest first. Call it before openPicker() for the
    // template to be listed.
    void storeTemplate(const QString& id, const QString& name, const QString& data, const QString& createdAt)
    {
        rows.db().insert(QStringLiteral("project_templates"),
                         sql::Row{{QStringLiteral("template_id"), id},
                                  {QStringLiteral("template_name"), name},
                                  {QStringLiteral("template_data"), data},
                                  {QStringLiteral("created_at"), createdAt}});
    }
    QList<QPushButton*> options()
    {
        // Pending work is finished first so that the picker is fully shown. findChildren also
        // returns hidden widgets, so the visibility test below is what limits the result to the
        // options a user could click.
        settle();
        QList<QPushButton*> shown;
        for (QPushButton* b : window.findChildren<QPushButton*>(QStringLiteral("templateOption"))) {
            if (b->isVisible())
                shown << b;
        }
        return shown;
    }
    QWidget* picker() { return child("templatePicker"); }
    void openPicker()
    {
        // Old messages go first, so a message seen afterwards comes from this opening or from what
        // follows it.
        clearSnack();
        grid->onMenuAction(QStringLiteral("load_template"));
        settle();
    }
};

} // namespace

// Each test builds its own TemplateGrid, once per table row where there is a table. The tests
// compare complete template lists, so they rely on a new rig starting with no stored templates.
class TestTemplateCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saveAsksForAName_data();
    void saveAsksForAName();
    void loadWithoutTemplatesSaysSo();
    void pickerListsAndApplies();
    void deleteFromPicker_data();
    void deleteFromPicker();
    void applyFailureIsReported();
    void storeFailuresAreReported_data();
    void storeFailuresAreReported();
    void unreadableTemplateStaysListedAndDeletable();
};

void TestTemplateCommands::saveAsksForAName_data()
{
    QTest::addColumn<QString>("typed");
    // Object name of the dialog button to press; an empty text means the Return key in the field
    // instead.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("saved");

    // The blanks around the typed name are removed before it is stored.
    QTest::newRow("name with blanks around") << "  Walls  " << "dialogConfirm" << QStringList{"Walls"};
    QTest::newRow("Enter in the field") << "Walls" << "" << QStringList{"Walls"};
    // A name of blanks only counts as no name: confirming it stores nothing and shows no message,
    // just like cancelling.
    QTest::newRow("blanks only") << "   " << "dialogConfirm" << QStringList{};
    QTest::newRow("cancelled") << "Walls" << "dialogCancel" << QStringList{};
}

void TestTemplateCommands::saveAsksForAName()
{
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QStringList, saved);
    TemplateGrid rig;
    rig.grid->onMenuAction(QStringLiteral("save_template"));
    settle();

    auto* title = rig.child<QLabel>("dialogTitle");
    QVERIFY(title);
    QCOMPARE(title->text(), rig.tr("saveAsTemplate"));
    auto* field = rig.child<QLineEdit>("saveTemplateDialogField");
    QVERIFY(field);
    // The user must be able to type at once, without clicking into the field first.
    QVERIFY(field->hasFocus());
    QVERIFY(field->text().isEmpty());
    QTest::keyClicks(field, typed);
    if (button.isEmpty())
        QTest::keyClick(field, Qt::Key_Return);
    else
        QVERIFY(rig.answerDialog(button.toLatin1().constData()));
    settle();

    // The exact list is compared, so a second, unwanted template would fail here too.
    QCOMPARE(rig.templateNames(), saved);
    if (saved.isEmpty()) {
        QCOMPARE(rig.snack(), QString());
    } else {
        QCOMPARE(rig.snack(), rig.tr("templateSaved"));
        QCOMPARE(ui::currentSnackBar(&rig.window)->durationMs(), 4000);
        // The count of 2 comes from Wall and Door, the rows of the rig. value(0) gives a default
        // entry when the list is empty, so the comparison would fail instead of reading out of
        // range.
        QCOMPARE(rig.templates().listTemplates().value(0).rowCount, 2);
    }
}

void TestTemplateCommands::loadWithoutTemplatesSaysSo()
{
    TemplateGrid rig;
    rig.openPicker();
    QCOMPARE(rig.snack(), rig.tr("noTemplates"));
    QCOMPARE(ui::currentSnackBar(&rig.window)->durationMs(), 4000);
    // With nothing to choose from, the message takes the place of the list and no dialog is
    // opened.
    QVERIFY(!rig.picker());
}

void TestTemplateCommands::pickerListsAndApplies()
{
    TemplateGrid rig;
    // The older template is stored first but expected last, which shows that the picker does not
    // simply follow the order of insertion.
    rig.storeTemplate(QStringLiteral("old"), QStringLiteral("Old one"), QStringLiteral(R"([{"description":"A"}])"),
                      QStringLiteral("2025-01-01T10:00:00.000"));
    rig.storeTemplate(QStringLiteral("new"), QStringLiteral("Bathroom"),
                      QStringLiteral(R"([{"description":"Tiles","unitPrice":30},{"description":"Sink","unitPrice":200}])"),
                      QStringLiteral("2025-06-01T10:00:00.000"));
    rig.openPicker();
    QVERIFY(rig.picker());
    QCOMPARE(rig.child<QLabel>("dialogTitle")->text(), rig.tr("loadTemplate"));
    const QList<QPushButton*> options = rig.options();
    QCOMPARE(options.size(), 2);
    QCOMPARE(options[0]->findChild<QLabel*>(QStringLiteral("templateName"))->text(), QStringLiteral("Bathroom"));
    QCOMPARE(options[0]->findChild<QLabel*>(QStringLiteral("templateRowCount"))->text(),
             QStringLiteral("2 ") + rig.tr("items"));
    QCOMPARE(options[1]->findChild<QLabel*>(QStringLiteral("templateName"))->text(), QStringLiteral("Old one"));
    QCOMPARE(options[0]->findChild<QToolButton*>(QStringLiteral("templateDelete"))->toolTip(), rig.tr("delete"));

    // Sends real press and release events at a point 20 pixels from the left edge, at half height,
    // unlike click(), which triggers the button without any mouse event.
    QTest::mouseClick(options[0], Qt::LeftButton, {}, QPoint(20, options[0]->height() / 2));
    settle();
    QVERIFY(!rig.picker());
    QStringList descriptions;
    for (const ComputationRow& r : rig.holder().state().rows)
        descriptions << r.description;
    // The template's rows go after the existing ones and keep their own order.
    QCOMPARE(descriptions, (QStringList{"Wall", "Door", "Tiles", "Sink"}));
    // The state above is what the grid shows; this checks that the two new rows reached the stored
    // project as well, 2 + 2 = 4.
    QCOMPARE(rig.rows.liveIds(kGridProject).size(), 4);
    // Applying a template counts as an edit that the user can undo.
    QVERIFY(rig.holder().state().canUndo);
}

void TestTemplateCommands::deleteFromPicker_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<bool>("pickerOpen");

    // Confirming removes the template and closes the picker too; cancelling returns to the picker
    // with both templates still there.
    QTest::newRow("confirmed") << "dialogConfirm" << QStringList{"Keep"} << false;
    QTest::newRow("cancelled") << "dialogCancel" << QStringList{"Keep", "Drop"} << true;
}

void TestTemplateCommands::deleteFromPicker()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, left);
    QFETCH(bool, pickerOpen);
    TemplateGrid rig;
    rig.storeTemplate(QStringLiteral("t1"), QStringLiteral("Keep"), QStringLiteral(R"([{"description":"K"}])"),
                      QStringLiteral("2025-06-01T10:00:00.000"));
    rig.storeTemplate(QStringLiteral("t2"), QStringLiteral("Drop"), QStringLiteral(R"([{"description":"D"}])"),
                      QStringLiteral("2025-01-01T10:00:00.000"));
    rig.openPicker();
    const QList<QPushButton*> options = rig.options();
    QCOMPARE(options.size(), 2);
    // Drop is the older of the two, hence index 1. Its delete button sits inside the option
    // button, so the checks at the end also prove that this click did not apply the template.
    options[1]->findChild<QToolButton*>(QStringLiteral("templateDelete"))->click();
    settle();

    // The confirmation names the template; the picker waits beneath it.
    QLabel* question = nullptr;
    // The picker and the confirmation both have a label called dialogTitle, so the right one is
    // found by its text and by being visible.
    for (QLabel* l : rig.window.findChildren<QLabel*>(QStringLiteral("dialogTitle"))) {
        if (l->isVisible() && l->text() == rig.tr("deleteTemplateConfirm"))
            question = l;
    }
    QVERIFY(question);
    // Searching from the title's parent keeps to the confirmation dialog; a search from the window
    // could find a widget of the picker, which is still open.
    QCOMPARE(question->parentWidget()->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
             QStringLiteral("Drop"));
    auto* confirm = question->parentWidget()->findChild<QPushButton*>(QStringLiteral("dialogConfirm"));
    QCOMPARE(confirm->text(), rig.tr("delete"));
    QCOMPARE(confirm->property("danger").toBool(), true);
    question->parentWidget()->findChild<QPushButton*>(answer)->click();
    settle();

    QCOMPARE(rig.templateNames(), left);
    // A picker that is gone and one that is merely hidden both count as closed.
    QCOMPARE(bool(rig.picker()) && rig.picker()->isVisible(), pickerOpen);
    // Nothing was applied either way.
    QCOMPARE(rig.rows.liveIds(kGridProject).size(), 2);
    QVERIFY(!rig.holder().state().canUndo);
}

void TestTemplateCommands::applyFailureIsReported()
{
    TemplateGrid rig;
    // Valid JSON with a text where a number belongs: the template is listed like any other and
    // fails only when it is applied.
    rig.storeTemplate(QStringLiteral("bad"), QStringLiteral("Bad"), QStringLiteral(R"([{"unitPrice":"ten"}])"),
                      QStringLiteral("2025-06-01T10:00:00.000"));
    rig.openPicker();
    const QList<QPushButton*> options = rig.options();
    QCOMPARE(options.size(), 1);
    options[0]->click();
    settle();
    QCOMPARE(rig.snack(), rig.tr("errorOccurred"));
    // The failed template must leave no row behind in the store.
    QCOMPARE(rig.rows.liveIds(kGridProject).size(), 2);
}

void TestTemplateCommands::storeFailuresAreReported_data()
{
    QTest::addColumn<QString>("command");
    // The timing, event and table of an SQL trigger, put in place of %1 in the statement below.
    QTest::addColumn<QString>("trigger");

    QTest::newRow("save") << "save_template" << "BEFORE INSERT ON project_templates";
    QTest::newRow("delete") << "load_template" << "BEFORE DELETE ON project_templates";
}

void TestTemplateCommands::storeFailuresAreReported()
{
    QFETCH(QString, command);
    QFETCH(QString, trigger);
    TemplateGrid rig;
    // Stored before the trigger exists, because the trigger of the "save" case would refuse this
    // insert as well.
    rig.storeTemplate(QStringLiteral("t1"), QStringLiteral("Keep"), QStringLiteral(R"([{"description":"K"}])"),
                      QStringLiteral("2025-06-01T10:00:00.000"));
    // RAISE(ABORT) makes SQLite fail the statement and undo what it changed, so the command meets
    // a real database error while reading still works.
    rig.rows.db().exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                           .arg(trigger));
    rig.clearSnack();
    rig.grid->onMenuAction(command);
    settle();
    if (command == QLatin1String("save_template")) {
        QTest::keyClicks(rig.child<QLineEdit>("saveTemplateDialogField"), QStringLiteral("Kitchen"));
        QTest::keyClick(rig.child<QLineEdit>("saveTemplateDialogField"), Qt::Key_Return);
    } else {
        rig.options().value(0)->findChild<QToolButton*>(QStringLiteral("templateDelete"))->click();
        settle();
        QPushButton* confirm = nullptr;
        // Visibility and the "delete" label single out the button of the confirmation among any
        // others of the same name.
        for (QPushButton* b : rig.window.findChildren<QPushButton*>(QStringLiteral("dialogConfirm"))) {
            if (b->isVisible() && b->text() == rig.tr("delete"))
                confirm = b;
        }
        QVERIFY(confirm);
        confirm->click();
    }
    settle();
    // The user is told, and never that it worked.
    QCOMPARE(rig.snack(), rig.tr("errorOccurred"));
    // One list fits both cases: Kitchen was not added by the failed save, and Keep survived the
    // failed delete.
    QCOMPARE(rig.templateNames(), QStringList{"Keep"});
}

void TestTemplateCommands::unreadableTemplateStaysListedAndDeletable()
{
    TemplateGrid rig;
    // Not JSON at all. The later creation time puts this template first, so options[0] is the
    // broken one in both openings of the picker.
    rig.storeTemplate(QStringLiteral("bad"), QStringLiteral("Broken"), QStringLiteral("{not json"),
                      QStringLiteral("2025-06-01T10:00:00.000"));
    rig.storeTemplate(QStringLiteral("ok"), QStringLiteral("Fine"), QStringLiteral(R"([{"description":"F"}])"),
                      QStringLiteral("2025-01-01T10:00:00.000"));
    rig.openPicker();
    QList<QPushButton*> options = rig.options();
    QCOMPARE(options.size(), 2);
    // Data that cannot be read shows as 0 items; the template is not dropped from the list, or the
    // user could never delete it.
    QCOMPARE(options[0]->findChild<QLabel*>(QStringLiteral("templateRowCount"))->text(),
             QStringLiteral("0 ") + rig.tr("items"));
    options[0]->click();
    settle();
    QCOMPARE(rig.snack(), rig.tr("errorOccurred"));
    QCOMPARE(rig.rows.liveIds(kGridProject).size(), 2);

    // Opened anew after the failed attempt, which also clears the error message. The options have
    // to be fetched again, as the earlier pointers belong to the first opening.
    rig.openPicker();
    options = rig.options();
    options[0]->findChild<QToolButton*>(QStringLiteral("templateDelete"))->click();
    settle();
    for (QPushButton* b : rig.window.findChildren<QPushButton*>(QStringLiteral("dialogConfirm"))) {
        if (b->isVisible() && b->text() == rig.tr("delete"))
            b->click();
    }
    settle();
    // Deleting works without readable data, and the intact template is left alone.
    QCOMPARE(rig.templateNames(), QStringList{"Fine"});
}

// These tests create widgets and send key and mouse events, so they need a full QApplication,
// unlike tests of plain text.
QTEST_MAIN(TestTemplateCommands)
#include "tst_template_commands.moc"
