/*
 * Drives the recycle bin page with clicks, over a store the rig fills with deleted projects and
 * rows. A case seeds the store, opens the page, waits for loading to end and then compares three
 * things: the page's state, what is on screen and what the database holds. Entries are identified
 * by a key made of kind and id, which names the tiles and fills the selection. Actions finish
 * asynchronously and rebuild the list, so results are awaited with the QTRY macros and tiles are
 * looked up again after each step.
 */
#include "core/ui/colors.h"
#include "projects/recycle_bin_screen.h"
#include "tests/projects/list_pages_rig.h"

#include <QCheckBox>
#include <QtTest>

using namespace qd;
using test::ListPagesRig;
using Close = ListPagesRig::Close;

// Lets whole entries stand in a data column of the subtitles table.
Q_DECLARE_METATYPE(qd::RecycleBinItem)

namespace {

// The real bin, whose restore and permanent deletion fail at the n-th call.
class FailingBin final : public RecycleBinRepository {
public:
    using RecycleBinRepository::RecycleBinRepository;
    int failAt = 0; // 1-based; 0: never
    // Restores and deletions share this counter, and the failing call is included.
    int calls = 0;
    // Ids of the calls that got past the scripted failure, in order.
    QStringList handled;

    void restore(const RecycleBinItem& item) override
    {
        // Runs before the real restore, so a scripted failure leaves the stored entry as it was.
        step(item);
        RecycleBinRepository::restore(item);
    }
    int deleteForever(const RecycleBinItem& item) override
    {
        step(item);
        return RecycleBinRepository::deleteForever(item);
    }

private:
    void step(const RecycleBinItem& item)
    {
        // With failAt 2 the first call makes calls 1 and passes, the second makes it 2 and throws,
        // and a third would pass again. With 0 nothing fails, since calls is at least 1 when
        // compared.
        if (++calls == failAt)
            throw std::runtime_error("disk I/O error");
        handled << item.id;
    }
};

// An entry for the subtitle text only, not stored anywhere. A missing project title and an empty
// one are different inputs, hence the optional.
RecycleBinItem item(const QString& kind, int rows = 0, std::optional<QString> project = std::nullopt)
{
    RecycleBinItem i;
    i.id = QStringLiteral("x");
    i.kind = kind;
    i.title = QStringLiteral("Title");
    i.deletedAt = QDateTime(QDate(2025, 3, 2), QTime(14, 5));
    i.deletedRowCount = rows;
    i.projectTitle = project;
    return i;
}

// Three deleted projects (newest deletion first: p3, p2, p1).
void threeProjects(ListPagesRig& rig)
{
    // A higher number means a later deletion: p1 went 9 days ago, p2 8 and p3 7.
    for (int i = 1; i <= 3; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        rig.putDraft(id, QString(), QStringLiteral("pending"), QStringLiteral("2025-03-01T10:00:00.000"),
                     rig.daysAgo(10 - i), QStringLiteral("Client ") + id);
    }
}

// Builds the key of a project entry, such as "project:p3"; row entries use "computation_row:"
// instead.
QString key(const QString& id) { return QStringLiteral("project:") + id; }

// Gives null when no such tile is shown, which the cases use to wait for an entry to disappear.
// Don't keep the result across a step that rebuilds the list.
RecycleBinItemTile* tile(ListPagesRig& rig, const QString& k)
{
    return rig.on<RecycleBinItemTile>(QStringLiteral("binTile_") + k);
}

RecycleBinScreen* openBin(ListPagesRig& rig, int width = 1000)
{
    auto* page = rig.open<RecycleBinScreen>(width);
    // QTRY_VERIFY leaves the enclosing function with a bare return when it fails, which would not
    // compile in a function that returns a pointer; the void lambda gives it a place to return
    // from.
    [&] { QTRY_VERIFY(page && !page->state().loading); }();
    return page;
}

// Holds the button down past the page's own threshold, with 100 ms to spare, so the test follows
// if the threshold changes.
void longPress(ListPagesRig& rig, QWidget* w)
{
    // Becomes null if the rebuild destroys the tile, in which case there is nothing left to send
    // the release to.
    QPointer<QWidget> pressed = w;
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(w->width() / 2, 4));
    QTest::qWait(RecycleBinItemTile::kLongPressMs + 100);
    // The list is rebuilt in selection mode while the button is still down.
    if (pressed)
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(w->width() / 2, 4));
    rig.settle();
    QTest::qWait(1);
    rig.settle();
}

// An empty text means that no selection bar is shown.
QString barTitle(ListPagesRig& rig)
{
    auto* label = rig.on<QLabel>("selectedCountTitle");
    return label ? label->text() : QString();
}

} // namespace

class TestRecycleBinScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected lines are written with English words, which the test swaps for the rig's
    // translations.
    void subtitles_data()
    {
        QTest::addColumn<RecycleBinItem>("entry");
        QTest::addColumn<QString>("kindLine");
        QTest::addColumn<QString>("projectLine");
        QTest::newRow("project with rows") << item(QStringLiteral("project"), 4) << "Project  \u00B7  4 rows" << "";
        // A count of zero is left out together with its separator.
        QTest::newRow("project without rows") << item(QStringLiteral("project"), 0) << "Project" << "";
        QTest::newRow("row of a project") << item(QStringLiteral("computation_row"), 0, QStringLiteral("Villa"))
                                          << "Computation row" << "From Villa";
        // The title is present but empty, so no line with a bare "From" appears.
        QTest::newRow("row, empty project title") << item(QStringLiteral("computation_row"), 0, QString())
                                                  << "Computation row" << "";
        // A kind the subtitle does not know falls back to the name of the bin itself.
        QTest::newRow("unknown kind") << item(QStringLiteral("photo")) << "Recycle bin" << "";
    }
    void subtitles()
    {
        QFETCH(RecycleBinItem, entry);
        QFETCH(QString, kindLine);
        QFETCH(QString, projectLine);
        ListPagesRig rig;
        const RecycleBinSubtitle s = recycleBinSubtitle(entry, rig.t());
        // Only the kind names are swapped; the separator and the "4 rows" part are compared as
        // written.
        QCOMPARE(s.kindLine, kindLine.replace(QStringLiteral("Project"), rig.tr("project"))
                                 .replace(QStringLiteral("Computation row"), rig.tr("computationRow"))
                                 .replace(QStringLiteral("Recycle bin"), rig.tr("recycleBin")));
        QCOMPARE(s.projectLine, projectLine);
        // Day before month: the entry was deleted on 2 March at 14:05.
        QCOMPARE(s.deletedLine, rig.tr("deletedOn") + QStringLiteral(": 02/03/2025 14:05"));
    }

    void sectionsAndEmptyState()
    {
        ListPagesRig empty;
        openBin(empty);
        QVERIFY(empty.shows("recycleBinEmpty"));
        // With nothing to act on, the page offers neither of the buttons that work on the whole
        // bin.
        QVERIFY(!empty.on("selectAllButton"));
        QVERIFY(!empty.on("emptyBinButton"));

        // Only deleted rows: no projects section.
        ListPagesRig rig;
        // The empty deletion time makes this a live project, so the bin holds only its deleted
        // row, and the project's name is still there for the "From" line.
        rig.putDraft(QStringLiteral("live"), QString(), QStringLiteral("pending"), QStringLiteral("2025-03-01T10:00:00.000"),
                     {}, QStringLiteral("Villa"));
        rig.putRow(QStringLiteral("r1"), QStringLiteral("live"), 1, 5, rig.daysAgo(1));
        openBin(rig);
        QVERIFY(!rig.on("projectsSection"));
        QVERIFY(rig.shows("rowsSection"));
        QCOMPARE(rig.on("rowsSection")->findChild<QLabel*>(QStringLiteral("sectionCount"))->text(), QStringLiteral("1"));
        auto* line = tile(rig, QStringLiteral("computation_row:r1"))->findChild<ElidedText*>(QStringLiteral("binTileProject"));
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("From Villa"));
        QVERIFY(rig.on("selectAllButton") && rig.on("emptyBinButton"));
    }

    // Long press → selection mode with one entry and no per-entry buttons;
    // a tap adds another; unticking the last leaves the mode; select all.
    void selectionStateMachine()
    {
        ListPagesRig rig;
        threeProjects(rig);
        RecycleBinScreen* page = openBin(rig);
        // Checked first, so that its absence in selection mode below means it was removed.
        QVERIFY(tile(rig, key("p3"))->findChild<QWidget*>(QStringLiteral("binTileRestore")));
        // A tap outside selection mode does nothing.
        rig.click(tile(rig, key("p3")));
        QVERIFY(!page->state().selectionMode);

        longPress(rig, tile(rig, key("p3")));
        QVERIFY(page->state().selectionMode);
        QCOMPARE(page->state().selectedKeys, QSet<QString>{key("p3")});
        QCOMPARE(barTitle(rig), QStringLiteral("1 selected"));
        QVERIFY(!tile(rig, key("p3"))->findChild<QWidget*>(QStringLiteral("binTileRestore")));
        QVERIFY(!tile(rig, key("p1"))->findChild<QWidget*>(QStringLiteral("binTileDelete")));
        QVERIFY(tile(rig, key("p3"))->isSelected());

        // Within the mode a tap anywhere on the tile toggles it, while the same tap did nothing
        // before.
        rig.click(tile(rig, key("p1")));
        QCOMPARE(page->state().selectedKeys, (QSet<QString>{key("p3"), key("p1")}));
        QCOMPARE(barTitle(rig), QStringLiteral("2 selected"));
        QCOMPARE(page->state().selectedItems().size(), 2);
        QCOMPARE(page->state().selectedItems().first().id, QStringLiteral("p3")); // list order

        // Two boxes are ticked, so the first click leaves p3 selected and the mode on; only the
        // second empties the selection and ends it.
        rig.click(tile(rig, key("p1"))->findChild<QCheckBox*>(QStringLiteral("binTileCheck")));
        rig.click(tile(rig, key("p3"))->findChild<QCheckBox*>(QStringLiteral("binTileCheck")));
        QVERIFY(!page->state().selectionMode);
        QVERIFY(rig.on("emptyBinButton"));

        // Selecting all also enters the mode, without a long press.
        rig.click("selectAllButton");
        QCOMPARE(page->state().selectedKeys.size(), 3);
        QVERIFY(page->state().selectionMode);

        // A reload that loses an entry drops its key; no key left, no mode.
        rig.bin()->restoreProject(QStringLiteral("p2"));
        auto out = test::start(page->reload());
        QTRY_VERIFY(out->finished);
        rig.settle();
        QCOMPARE(page->state().selectedKeys, (QSet<QString>{key("p3"), key("p1")}));
        rig.click("clearSelectionButton");
        QVERIFY(!page->state().selectionMode);
        // The list is now p3, p1, so this selects p3 alone. Restoring p3 then takes away the only
        // selected key, and the reload has to end the mode too.
        page->startSelection(page->state().items.first());
        rig.bin()->restoreProject(QStringLiteral("p3"));
        out = test::start(page->reload());
        QTRY_VERIFY(out->finished);
        QVERIFY(page->state().selectedKeys.isEmpty());
        QVERIFY(!page->state().selectionMode);
    }

    void restoreAllSelected()
    {
        ListPagesRig rig;
        threeProjects(rig);
        RecycleBinScreen* page = openBin(rig);
        rig.click("selectAllButton");
        rig.click("restoreSelectedButton");
        // An empty page is shown only after all three restores and the reload that follows them.
        QTRY_VERIFY(rig.shows("recycleBinEmpty"));
        QCOMPARE(rig.snackText(), rig.tr("itemRestored"));
        QVERIFY(page->state().selectedKeys.isEmpty());
        QVERIFY(!page->state().selectionMode);
        // The page could look empty for other reasons, so the deletion flag is read from the store
        // for each project.
        for (const char* id : {"p1", "p2", "p3"})
            QCOMPARE(rig.draftColumn(QString::fromLatin1(id), QStringLiteral("is_deleted")).integer(), std::optional<qint64>(0));
    }

    // The second store call fails: the first entry stays done, the third is
    // not touched; the failure is reported and the list shows what is
    // stored, with the remaining entries still selected.
    void bulkFailureHalfWay_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("restore") << false;
        QTest::newRow("delete for ever") << true;
    }
    void bulkFailureHalfWay()
    {
        QFETCH(bool, deleting);
        ListPagesRig rig;
        threeProjects(rig);
        // Works on the rig's own database, so its real restores and deletions can be checked
        // through the rig.
        auto bin = std::make_shared<FailingBin>(rig.get<AppDatabase>(), QString(), rig.get<Clock>(),
                                                rig.get<KnownFolders>());
        bin->failAt = 2;
        // Must come before the page is opened, so that the page works with the failing bin.
        rig.container.set<std::shared_ptr<RecycleBinRepository>>(
            std::make_unique<std::shared_ptr<RecycleBinRepository>>(bin));
        RecycleBinScreen* page = openBin(rig);
        rig.click("selectAllButton");
        rig.click(deleting ? "deleteSelectedButton" : "restoreSelectedButton");
        // Only the permanent deletion asks first; a restore starts at once and there is no dialog
        // to close.
        if (deleting) {
            QCOMPARE(rig.dialog()->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
                     rig.tr("permanentDeleteConfirm"));
            rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
        }
        QTRY_COMPARE(bin->calls, 2);
        // The bulk action follows list order, newest deletion first, so p3 is the entry that was
        // done before the failure.
        QCOMPARE(bin->handled, QStringList{"p3"});
        // The two actions leave different traces: a deleted project has no row any more, a
        // restored one keeps its row with the flag cleared.
        if (deleting)
            QVERIFY(!rig.exists(QStringLiteral("config_drafts"), QStringLiteral("draft_id"), QStringLiteral("p3")));
        else
            QCOMPARE(rig.draftColumn(QStringLiteral("p3"), QStringLiteral("is_deleted")).integer(), std::optional<qint64>(0));
        // p2 is the entry whose call failed and p1 the one never reached; both are still in the
        // bin.
        for (const char* id : {"p2", "p1"})
            QCOMPARE(rig.draftColumn(QString::fromLatin1(id), QStringLiteral("is_deleted")).integer(), std::optional<qint64>(1));
        QVERIFY(rig.snack());
        QCOMPARE(rig.snack()->background().rgb(), QColor::fromRgba(ui::kErrorRed).rgb());
        // The reload comes after the failure is caught, so the shorter list has to be waited for.
        QTRY_COMPARE(page->state().items.size(), 2);
        // Of the three selected keys only that of p3 is dropped, so the user can repeat the action
        // on the rest.
        QCOMPARE(page->state().selectedKeys, (QSet<QString>{key("p2"), key("p1")}));
        QVERIFY(page->state().selectionMode);
    }

    // A list gone stale (the project was restored meanwhile, say by the
    // undo of its deletion) never deletes a live project for good.
    void deleteForeverOnlyWhatIsStillInTheBin()
    {
        ListPagesRig rig;
        threeProjects(rig);
        // A row of p3, deleted on the same day as the project, to show that a refused deletion
        // spares the project's rows as well.
        rig.putRow(QStringLiteral("r1"), QStringLiteral("p3"), 1, 10, rig.daysAgo(7));
        openBin(rig);
        // Done after the page has loaded, so its tile for p3 is still there to be clicked although
        // the project is live again.
        rig.bin()->restoreProject(QStringLiteral("p3"));
        QCOMPARE(rig.draftColumn(QStringLiteral("p3"), QStringLiteral("is_deleted")).integer(), std::optional<qint64>(0));
        rig.click(tile(rig, key("p3"))->findChild<QWidget*>(QStringLiteral("binTileDelete")));
        rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
        // The tile goes because the reload no longer finds p3 in the bin, not because it was
        // deleted; the next two checks tell these apart.
        QTRY_VERIFY(!tile(rig, key("p3")));
        QVERIFY(rig.exists(QStringLiteral("config_drafts"), QStringLiteral("draft_id"), QStringLiteral("p3")));
        QVERIFY(rig.exists(QStringLiteral("computation_rows"), QStringLiteral("row_id"), QStringLiteral("r1")));

        // An entry still in the bin does go.
        rig.click(tile(rig, key("p2"))->findChild<QWidget*>(QStringLiteral("binTileDelete")));
        rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
        QTRY_VERIFY(!tile(rig, key("p2")));
        QCOMPARE(rig.snackText(), rig.tr("itemPermanentlyDeleted"));
        QVERIFY(!rig.exists(QStringLiteral("config_drafts"), QStringLiteral("draft_id"), QStringLiteral("p2")));
    }

    void singleRestoreAndEmptyBin()
    {
        ListPagesRig rig;
        threeProjects(rig);
        RecycleBinScreen* page = openBin(rig);
        rig.click(tile(rig, key("p1"))->findChild<QWidget*>(QStringLiteral("binTileRestore")));
        QTRY_COMPARE(page->state().items.size(), 2);
        QCOMPARE(rig.snackText(), rig.tr("itemRestored"));

        rig.click("emptyBinButton");
        QCOMPARE(rig.dialog()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), rig.tr("emptyRecycleBin"));
        QCOMPARE(rig.dialog()->findChild<QAbstractButton*>(QStringLiteral("dialogConfirm"))->text(),
                 rig.tr("emptyRecycleBin"));
        rig.closeDialog(Close::press, QStringLiteral("dialogCancel"));
        QCOMPARE(page->state().items.size(), 2);
        // The table holds live and deleted projects alike: the restored p1 and the two still in
        // the bin make 3.
        QCOMPARE(rig.count(QStringLiteral("config_drafts")), 3);

        rig.click("emptyBinButton");
        rig.closeDialog(Close::press, QStringLiteral("dialogConfirm"));
        QTRY_VERIFY(rig.shows("recycleBinEmpty"));
        QCOMPARE(rig.snackText(), rig.tr("recycleBinEmptied"));
        // Emptying removes p2 and p3 for good; the one left is p1, which was restored before and
        // must survive.
        QCOMPARE(rig.count(QStringLiteral("config_drafts")), 1);
    }

    // Renders the page in both themes and at a wide and a narrow width, once plain and once while
    // selecting, under names such as bin_520_dark. Nothing is compared here; each pass uses a new
    // rig, built after the theme is set.
    void looks()
    {
        for (bool dark : {false, true}) {
            applyAppTheme(dark);
            for (int width : {1280, 520}) {
                ListPagesRig rig;
                threeProjects(rig);
                // Belongs to a deleted project, while r1 below belongs to a live one.
                rig.putRow(QStringLiteral("r0"), QStringLiteral("p3"), 1, 5, rig.daysAgo(7));
                rig.putDraft(QStringLiteral("live"), QString(), QStringLiteral("pending"),
                             QStringLiteral("2025-03-01T10:00:00.000"), {}, QStringLiteral("Villa Adjoa"));
                rig.putRow(QStringLiteral("r1"), QStringLiteral("live"), 1, 5, rig.daysAgo(1), false,
                           QStringLiteral("Béton armé pour fondations"));
                RecycleBinScreen* page = openBin(rig, width);
                rig.look(QStringLiteral("bin_%1_%2").arg(width).arg(dark ? "dark" : "light"));
                // Enters the mode directly, which spares the wait of a long press in each of the
                // four passes.
                page->startSelection(page->state().items.first());
                rig.settle();
                rig.look(QStringLiteral("bin_selecting_%1_%2").arg(width).arg(dark ? "dark" : "light"));
            }
        }
        // The theme applies to the whole application, so the light one is put back for whatever
        // runs next.
        applyAppTheme(false);
    }
};


QTEST_MAIN(TestRecycleBinScreen)
#include "tst_recycle_bin_screen.moc"
