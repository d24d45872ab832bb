/*
 * Runs the history page against a test database: drafts are written straight into config_drafts,
 * the page is opened, its card buttons are pressed, and the result is read from the page's state,
 * the table, the snack message and the page stack. Rows must be in place before openHistory(),
 * which waits until loading has ended. Changes made by a button reach the page later, so the list
 * is then checked with the QTRY_ macros, which keep the event loop running. Each test builds its
 * own rig, and with it its own data.
 */
#include "core/ui/colors.h"
#include "projects/history_screen.h"
#include "store/project/project_config_notifier.h"
#include "tests/projects/list_pages_rig.h"

#include <QtTest>

using namespace qd;
using test::ListPagesRig;
using Close = ListPagesRig::Close;

namespace {

// stamp(3) gives 2025-03-03T10:15:00.000. The zero padding makes the text sort in the same order
// as the times.
QString stamp(int day, int hour = 10)
{
    return QStringLiteral("2025-03-%1T%2:15:00.000").arg(day, 2, 10, QLatin1Char('0')).arg(hour, 2, 10, QLatin1Char('0'));
}

// Writes a draft last changed on the given day, with the client name "Client " plus its id.
// Without a completedDay it has never been completed, which is what decides where unarchiving
// leads.
void finished(ListPagesRig& rig, const QString& id, const QString& status, int day,
              std::optional<int> completedDay, const QString& lastStep = QStringLiteral("metrics"))
{
    rig.putDraft(id, QString(), status, stamp(day), {}, QStringLiteral("Client ") + id);
    // Completion is stamped at 9:15 and the last change at 10:15, so the two differ even on the
    // same day.
    rig.db().exec(QStringLiteral("UPDATE config_drafts SET completed_at = ?, last_step = ? WHERE draft_id = ?"),
                  {completedDay ? sql::Value(stamp(*completedDay, 9)) : sql::Value(), lastStep, id});
}

// The ids come in the order of the page's entries, so comparing them checks the sorting as well as
// the content.
QStringList listed(ProjectHistoryScreen* page)
{
    QStringList ids;
    for (const ConfigDraft& d : page->state().entries)
        ids << d.draftId;
    return ids;
}

QWidget* card(ListPagesRig& rig, const QString& id) { return rig.on(QStringLiteral("historyEntry_") + id); }
// Looks the button up afresh on each call, as a reloaded list may have new cards. The answer is
// null both when the card is missing and when it has no such button, so a check for a missing
// button should go with one that the card is listed.
QWidget* action(ListPagesRig& rig, const QString& id, const char* name)
{
    QWidget* c = card(rig, id);
    return c ? c->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
}

ProjectHistoryScreen* openHistory(ListPagesRig& rig)
{
    auto* page = rig.open<ProjectHistoryScreen>();
    // QTRY_VERIFY leaves its function with a plain return when it fails, which does not compile in
    // a function that returns a pointer. The lambda gives it a void function to leave; the caller
    // then carries on with the page as it is.
    [&] { QTRY_VERIFY(page && !page->state().loading); }();
    return page;
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void subtitle_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("country");
        QTest::addColumn<bool>("hasCompletion");
        QTest::addColumn<QString>("expected");
        const QString sep = QStringLiteral("  \u00B7  ");
        QTest::newRow("completed, both places") << "completed" << "Lomé" << "Togo" << true
                                                << QStringLiteral("Completed") + sep + "Lomé, Togo" + sep + "04/03/2025 09:15";
        // Without city and country the middle part goes together with its separator, so no two
        // separators meet.
        QTest::newRow("no place: two parts") << "completed" << "" << "" << true
                                             << QStringLiteral("Completed") + sep + "04/03/2025 09:15";
        // With no completion time the date comes from updatedAt: 05/03/2025 10:15. A country alone
        // is shown without a comma.
        QTest::newRow("archived without completion: last change")
            << "archived" << "" << "Bénin" << false << QStringLiteral("Archived") + sep + "Bénin" + sep + "05/03/2025 10:15";
    }
    void subtitle()
    {
        QFETCH(QString, status);
        QFETCH(QString, city);
        QFETCH(QString, country);
        QFETCH(bool, hasCompletion);
        QFETCH(QString, expected);
        // Needed only for its translations; no page is opened.
        ListPagesRig rig;
        ConfigDraft d;
        d.status = parseConfigStatus(status);
        d.city = city;
        d.country = country;
        // A day and an hour later than the completion time below, so that the text shows which of
        // the two was used.
        d.updatedAt = QDateTime(QDate(2025, 3, 5), QTime(10, 15));
        if (hasCompletion)
            d.completedAt = QDateTime(QDate(2025, 3, 4), QTime(9, 15));
        QCOMPARE(historySubtitle(d, rig.t()), expected);
    }

    void emptyAndTitles()
    {
        ListPagesRig rig;
        // A pending draft exists, yet the page must show its empty message: pending projects do
        // not belong to the history.
        rig.putDraft(QStringLiteral("p1"), QString(), QStringLiteral("pending"), stamp(3));
        ProjectHistoryScreen* page = openHistory(rig);
        QVERIFY(rig.shows("historyEmpty"));
        QCOMPARE(rig.on("historyEmpty")->findChild<QLabel*>(QStringLiteral("emptyTitle"))->text(), rig.tr("historyEmpty"));
        QCOMPARE(rig.on("historyEmpty")->findChild<QLabel*>(QStringLiteral("emptySubtitle"))->text(),
                 rig.tr("historyEmptySubtitle"));
        QVERIFY(listed(page).isEmpty());

        // A second rig, because the first page is checked as empty. This draft gets no client
        // name, so its card title falls back to a dash.
        ListPagesRig named;
        named.putDraft(QStringLiteral("c1"), QString(), QStringLiteral("completed"), stamp(3));
        openHistory(named);
        auto* title = card(named, QStringLiteral("c1"))->findChild<ElidedText*>(QStringLiteral("historyEntryTitle"));
        QCOMPARE(title->text(), QStringLiteral("\u2014"));
        QVERIFY(action(named, QStringLiteral("c1"), "reopenButton"));
        QVERIFY(action(named, QStringLiteral("c1"), "archiveButton"));
        // A completed project offers reopen and archive; unarchive is for archived ones.
        QVERIFY(!action(named, QStringLiteral("c1"), "unarchiveButton"));
    }

    // Archived after completion → completed again, still listed, now with
    // reopen and archive; archived while pending → pending, gone.
    void unarchive()
    {
        ListPagesRig rig;
        // Both are archived, but only "done" has a completion time, so the same button must lead
        // to two different statuses.
        finished(rig, QStringLiteral("done"), QStringLiteral("archived"), 3, 2);
        finished(rig, QStringLiteral("early"), QStringLiteral("archived"), 4, std::nullopt);
        ProjectHistoryScreen* page = openHistory(rig);
        // The latest change comes first: "early" was changed on the 4th, "done" on the 3rd.
        QCOMPARE(listed(page), (QStringList{"early", "done"}));
        QVERIFY(!action(rig, QStringLiteral("done"), "reopenButton"));

        rig.click(action(rig, QStringLiteral("done"), "unarchiveButton"));
        QCOMPARE(rig.snackText(), rig.tr("projectUnarchived"));
        QTRY_COMPARE(listed(page), (QStringList{"done", "early"})); // moved to the top
        QCOMPARE(page->state().entries.first().status, ConfigStatus::completed);
        QVERIFY(action(rig, QStringLiteral("done"), "reopenButton"));
        QVERIFY(action(rig, QStringLiteral("done"), "archiveButton"));

        rig.click(action(rig, QStringLiteral("early"), "unarchiveButton"));
        // Having become pending, the project leaves the list, so its new status can only be read
        // from the table.
        QTRY_COMPARE(listed(page), QStringList{"done"});
        QCOMPARE(rig.draftColumn(QStringLiteral("early"), QStringLiteral("status")).text(), QStringLiteral("pending"));
    }

    void unarchiveFailure()
    {
        ListPagesRig rig;
        finished(rig, QStringLiteral("done"), QStringLiteral("archived"), 3, 2);
        ProjectHistoryScreen* page = openHistory(rig);
        // From here on every update of a draft fails while reading still works. The trigger is
        // made after the page has loaded, so the entry to unarchive is there.
        rig.db().execScript(QStringLiteral("CREATE TRIGGER no_update BEFORE UPDATE ON config_drafts BEGIN "
                                           "SELECT RAISE(ABORT, 'disk I/O error'); END"));
        // Called directly instead of through the button, so that the task's own answer can be
        // checked along with the message.
        const auto out = test::start(unarchiveProject(page, rig.container, page->state().entries.first()));
        QTRY_VERIFY(out->finished);
        // The optional tells an answer of false from no answer at all.
        QCOMPARE(out->value, std::optional<bool>(false));
        QVERIFY(rig.snack());
        // rgb() leaves out the alpha value, so only the colour itself is compared.
        QCOMPARE(rig.snack()->background().rgb(), QColor::fromRgba(ui::kErrorRed).rgb());
        QCOMPARE(page->state().entries.first().status, ConfigStatus::archived);

        // A success after the screen has gone still answers true.
        rig.db().execScript(QStringLiteral("DROP TRIGGER no_update"));
        auto* gone = new QWidget;
        const ConfigDraft entry = page->state().entries.first();
        // The widget is deleted after the task is made and before it is passed to start(), so the
        // task must write to the database and finish without relying on the widget.
        auto task = unarchiveProject(gone, rig.container, entry);
        delete gone;
        const auto later = test::start(std::move(task));
        QTRY_VERIFY(later->finished);
        QCOMPARE(later->value, std::optional<bool>(true));
        QCOMPARE(rig.draftColumn(QStringLiteral("done"), QStringLiteral("status")).text(), QStringLiteral("completed"));
    }

    void archive()
    {
        ListPagesRig rig;
        finished(rig, QStringLiteral("c1"), QStringLiteral("completed"), 3, 3);
        finished(rig, QStringLiteral("c2"), QStringLiteral("completed"), 4, 4);
        ProjectHistoryScreen* page = openHistory(rig);
        QCOMPARE(listed(page), (QStringList{"c2", "c1"}));
        rig.click(action(rig, QStringLiteral("c1"), "archiveButton"));
        QCOMPARE(rig.dialog()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), rig.tr("archiveConfirmTitle"));
        // Closing the dialog by a press outside it counts as a refusal: the status stays
        // completed.
        rig.closeDialog(Close::outside);
        QCOMPARE(rig.draftColumn(QStringLiteral("c1"), QStringLiteral("status")).text(), QStringLiteral("completed"));

        rig.click(action(rig, QStringLiteral("c1"), "archiveButton"));
        rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
        // Archiving counts as a change, so c1, older than c2 until now, moves to the top.
        QTRY_COMPARE(listed(page), (QStringList{"c1", "c2"}));
        QCOMPARE(rig.snackText(), rig.tr("configurationArchived"));
        // The message offers no undo; the way back is the unarchive button on the card.
        QVERIFY(!rig.snack()->findChild<QAbstractButton*>(QStringLiteral("snackAction")));
        QVERIFY(action(rig, QStringLiteral("c1"), "unarchiveButton"));
    }

    void reopen_data()
    {
        QTest::addColumn<bool>("otherPending");
        QTest::addColumn<QString>("lastStep");
        // The two columns steer separate things: another pending project changes the dialog's
        // warning, and the last step decides which page opens, the workspace for "metrics" and the
        // data form for "config".
        QTest::newRow("metrics, another pending") << true << "metrics";
        QTest::newRow("config, none pending") << false << "config";
    }
    void reopen()
    {
        QFETCH(bool, otherPending);
        QFETCH(QString, lastStep);
        ListPagesRig rig;
        if (otherPending)
            rig.putDraft(QStringLiteral("p1"), QString(), QStringLiteral("pending"), stamp(1));
        finished(rig, QStringLiteral("c1"), QStringLiteral("completed"), 3, 3, lastStep);
        // Taken before the history page opens, which makes the stack one deeper. After reopening
        // it must still be depth + 1; a page pushed on top of the history would give depth + 2.
        const int depth = rig.navigator->depth();
        openHistory(rig);
        rig.click(action(rig, QStringLiteral("c1"), "reopenButton"));
        QVERIFY(rig.dialog());
        QCOMPARE(rig.dialog()->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
                 rig.tr(otherPending ? "reopenWarningPending" : "reopenConfirmContent"));
        rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
        QTRY_COMPARE(rig.draftColumn(QStringLiteral("c1"), QStringLiteral("status")).text(), QStringLiteral("pending"));
        QCOMPARE(rig.snackText(), rig.tr("configurationReopened"));
        // The history page was replaced: back leads to the page below it.
        QTRY_COMPARE(rig.navigator->depth(), depth + 1);
        if (lastStep == QLatin1String("metrics")) {
            QCOMPARE(rig.topPageName(), QStringLiteral("workspacePage"));
            QCOMPARE(rig.workspacesOpened, (QList<WorkspaceOpening>{{false, ProjectTab::workspace, false}}));
            // Reopening must also make c1 the current project, since the workspace opening checked
            // above carries no project id.
            QCOMPARE(rig.get<ProjectConfigNotifier>().state().config.projectId, QStringLiteral("c1"));
        } else {
            QCOMPARE(rig.topPageName(), QStringLiteral("dataFormPage"));
            QCOMPARE(rig.formsOpened, QStringList{"c1"});
        }
        // Positions count from zero, so depth - 1 is the page that was on top before the history
        // was opened.
        QCOMPARE(rig.navigator->pageAt(depth - 1)->objectName(), QStringLiteral("listScreen"));
    }

    // Deleting, then "undo" within the message's time, brings the project
    // back with the rows that were live when it was deleted.
    void deleteThenUndo()
    {
        ListPagesRig rig;
        finished(rig, QStringLiteral("c1"), QStringLiteral("completed"), 3, 3);
        rig.putRow(QStringLiteral("r1"), QStringLiteral("c1"), 1, 10);
        // This row was deleted two days before the project, so it must not come back with it.
        rig.putRow(QStringLiteral("r2"), QStringLiteral("c1"), 2, 10, rig.daysAgo(2)); // deleted before
        ProjectHistoryScreen* page = openHistory(rig);
        rig.click(action(rig, QStringLiteral("c1"), "deleteButton"));
        rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
        QTRY_VERIFY(listed(page).isEmpty());
        QCOMPARE(rig.snackText(), rig.tr("projectDeleted"));
        // Deleting only marks the row: it stays in the table with is_deleted at 1, which is what
        // makes the undo possible.
        QCOMPARE(rig.rowColumn(QStringLiteral("r1"), QStringLiteral("is_deleted")).integer(), std::optional<qint64>(1));
        rig.pressSnackAction();
        QTRY_COMPARE(listed(page), QStringList{"c1"});
        QCOMPARE(rig.rowColumn(QStringLiteral("r1"), QStringLiteral("is_deleted")).integer(), std::optional<qint64>(0));
        // Still 1: clearing the mark on every row of c1 would wrongly revive r2, so the undo has
        // to tell earlier deletions from its own.
        QCOMPARE(rig.rowColumn(QStringLiteral("r2"), QStringLiteral("is_deleted")).integer(), std::optional<qint64>(1));
    }

    // Goes through four combinations, light and dark at 1280 and 560 wide, with a name for each
    // such as history_1280_light. The theme is set before the rig is built, so the page is created
    // under it.
    void looks()
    {
        for (bool dark : {false, true}) {
            applyAppTheme(dark);
            for (int width : {1280, 560}) {
                ListPagesRig rig;
                finished(rig, QStringLiteral("c1"), QStringLiteral("completed"), 3, 3);
                // finished() sets no place, so it is added here to give c1 the long subtitle,
                // while a1 shows the short one without place or completion time.
                rig.db().exec(QStringLiteral("UPDATE config_drafts SET city = 'Lomé', country = 'Togo' WHERE draft_id = 'c1'"));
                finished(rig, QStringLiteral("a1"), QStringLiteral("archived"), 4, std::nullopt);
                openHistory(rig);
                rig.resizeTo(width, 600);
                rig.look(QStringLiteral("history_%1_%2").arg(width).arg(dark ? "dark" : "light"));
            }
        }
        // The theme belongs to the whole application, not to a rig, so it is set back to light for
        // whatever runs next.
        applyAppTheme(false);
    }
};

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
