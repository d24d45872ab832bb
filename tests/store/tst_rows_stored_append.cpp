// Rows stored in bulk elsewhere (an import on a worker) handed to the rows
// holder with the work of showing them done ahead, while the holder goes on
// changing its rows: what it shows, stores and undoes afterwards.

#include "rows_test_fixture.h"

#include "store/rows/appended_rows.h"
#include "store/rows/bulk_insert.h"
#include "store/rows/computation_rows_notifier.h"

#include <QtTest>

#include <QMap>
#include <QSet>

using namespace qd;
using namespace qd::test;

namespace {

const QString kProject = QStringLiteral("p1");

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Existing rows of several sections, unsorted descriptions, some executed.
void storeExisting(RowsFixture& f, int count)
{
    for (int i = 1; i <= count; ++i) {
        ComputationRow row = i % 7 == 0 ? richRow(QStringLiteral("e%1").arg(i), kProject, i)
                                        : makeRow(QStringLiteral("e%1").arg(i), kProject, i,
                                                  i % 3 ? QStringLiteral("masonry") : QString());
        row.description = QStringLiteral("Existing %1").arg((i * 37) % 101);
        row.unitPrice = i;
        row.salId.reset(); // a billed row could not be edited or deleted meanwhile
        f.store(row);
    }
}

// What an import writes: new rows with their texts, prices and dimensions.
NewRows importedLines(int count)
{
    NewRows rows;
    for (int i = 0; i < count; ++i) {
        ComputationRow row;
        row.description = QString::fromUtf8("Importée %1 ; béton").arg(i);
        row.sectionName = i % 2 ? QStringLiteral("masonry") : QStringLiteral("demolition");
        row.unitPrice = 1.5 * i;
        row.rowUnitType = UnitType::m3;
        row.customNote = QStringLiteral("note %1").arg(i);
        row.length = 2;
        row.width = 0.5 + i;
        rows.push_back(std::make_shared<ComputationRow>(std::move(row)));
    }
    return rows;
}

// The rows as they were stored (ids and order numbers set by the store).
QList<ComputationRow> listOf(const NewRows& rows)
{
    QList<ComputationRow> list;
    for (const auto& row : rows)
        list << *row;
    return list;
}

enum class Meanwhile { nothing, editRow, deleteRow, addRow, deleteRows, sort, undoEarlier, reload };

void change(ComputationRowsNotifier& n, Meanwhile what)
{
    const QList<ComputationRow> rows = n.state().rows;
    switch (what) {
    case Meanwhile::nothing: break;
    case Meanwhile::editRow: {
        ComputationRow row = rows.at(rows.size() / 2);
        row.description = QStringLiteral("edited while importing");
        row.unitPrice = 999;
        n.updateRow(row);
        break;
    }
    case Meanwhile::deleteRow: n.deleteRow(rows.at(1).id); break;
    case Meanwhile::addRow: n.addRow({.basic = {.description = QStringLiteral("added while importing")}}); break;
    case Meanwhile::deleteRows: n.deleteRows({rows.at(0).id, rows.at(rows.size() - 2).id}); break;
    case Meanwhile::sort: n.sortByDescription(); break;
    case Meanwhile::undoEarlier: n.undo(); break;
    case Meanwhile::reload: n.loadRows(); break;
    }
}

// Whether the table holds these rows, field for field, as the project's
// only live rows.
void verifyStored(RowsFixture& f, const QList<ComputationRow>& rows)
{
    const auto byId = [](const QList<ComputationRow>& list) {
        QMap<QString, ComputationRow> map;
        for (const ComputationRow& row : list)
            map.insert(row.id, row);
        return map;
    };
    QCOMPARE(byId(f.repository().loadByProject(kProject)), byId(rows));
}

} // namespace

Q_DECLARE_METATYPE(Meanwhile)

class TestRowsStoredAppend : public QObject {
    Q_OBJECT

private slots:
    // The rows shown before the work started change meanwhile; the hand-over
    // shows the rows as they are by then with the stored rows after them, in
    // one notification and one undo step, as a hand-over without the work
    // done ahead would.
    void handOverAfterChanges_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<int>("imported");
        QTest::addColumn<Meanwhile>("meanwhile");
        // Sizes cross the lists' chunks of 256 rows.
        QTest::newRow("empty project") << 0 << 300 << Meanwhile::nothing;
        QTest::newRow("empty project, row added") << 0 << 5 << Meanwhile::addRow;
        QTest::newRow("rows, nothing meanwhile") << 300 << 300 << Meanwhile::nothing;
        QTest::newRow("row edited") << 300 << 300 << Meanwhile::editRow;
        QTest::newRow("row deleted") << 300 << 5 << Meanwhile::deleteRow;
        QTest::newRow("row added") << 3 << 300 << Meanwhile::addRow;
        QTest::newRow("rows deleted, the rest renumbered") << 300 << 300 << Meanwhile::deleteRows;
        QTest::newRow("sorted") << 300 << 300 << Meanwhile::sort;
        QTest::newRow("earlier step undone") << 3 << 300 << Meanwhile::undoEarlier;
        QTest::newRow("reloaded") << 300 << 1 << Meanwhile::reload;
    }

    void handOverAfterChanges()
    {
        QFETCH(int, existing);
        QFETCH(int, imported);
        QFETCH(Meanwhile, meanwhile);
        RowsFixture f;
        storeExisting(f, existing);
        f.project().update(kProject);
        ComputationRowsNotifier& n = f.container.get<ComputationRowsNotifier>();
        settle();
        QCOMPARE(n.state().rows.size(), existing);
        if (meanwhile == Meanwhile::undoEarlier)
            n.addRow({.basic = {.description = QStringLiteral("earlier step")}});

        const SharedRows shownAtStart = n.shownRows();
        change(n, meanwhile);
        const QList<ComputationRow> before = n.state().rows;
        QVERIFY(!n.state().error);
        // Stored after the change, as a worker stores them while the window
        // goes on.
        const NewRows stored = importedLines(imported);
        appendNewRows(f.db(), kProject, stored);
        const std::vector<RowRef> refs(stored.cbegin(), stored.cend());
        AppendedRows prepared = appendedRows(shownAtStart, refs);
        QCOMPARE(prepared.count(), imported);

        QList<ComputationRowsState> published;
        connect(&n, &StateHolderBase::changed, this, [&] { published << n.state(); });
        n.appendStoredRows(std::move(prepared));
        const QList<ComputationRow> after = before + listOf(stored);
        QCOMPARE(published.size(), 1);
        QCOMPARE(published.first().rows, after);
        QCOMPARE(n.state().rows, after);
        QVERIFY(n.state().canUndo);
        QVERIFY(!n.state().canRedo);
        QVERIFY(!n.state().error);
        verifyStored(f, after);

        // One undo takes every stored row away, from the screen and the table.
        n.undo();
        QCOMPARE(n.state().rows, before);
        verifyStored(f, before);
        n.redo();
        QCOMPARE(n.state().rows, after);
        verifyStored(f, after);

        // One-row changes afterwards reach their rows, imported or not.
        ComputationRow last = after.last();
        last.description = QStringLiteral("last, edited");
        n.updateRow(last);
        ComputationRow first = after.first();
        first.unitPrice = 4321;
        n.updateRow(first);
        n.deleteRow(after.at(after.size() / 2).id);
        QList<ComputationRow> expected = after;
        expected.last() = last;
        expected.first() = first;
        expected.removeAt(after.size() / 2);
        QCOMPARE(n.state().rows, expected);
        QVERIFY(!n.state().error);
        verifyStored(f, expected);
    }

    // The project read again after the rows were stored and before they
    // are handed over (and maybe changed by the user since): the rows held
    // are the store's, the stored ones among them, and the hand-over adds
    // none of them again, takes no undo step and publishes nothing.
    void handOverAfterAReloadThatReadThem_data()
    {
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<QString>("afterReload");
        for (const bool prepared : {true, false}) {
            const char* kind = prepared ? "prepared" : "plain";
            QTest::addRow("%s, nothing else", kind) << prepared << QString();
            QTest::addRow("%s, a stored row deleted", kind) << prepared << QStringLiteral("delete");
            QTest::addRow("%s, sorted", kind) << prepared << QStringLiteral("sort");
        }
    }
    void handOverAfterAReloadThatReadThem()
    {
        QFETCH(bool, prepared);
        QFETCH(QString, afterReload);
        RowsFixture f;
        storeExisting(f, 300);
        f.project().update(kProject);
        ComputationRowsNotifier& n = f.container.get<ComputationRowsNotifier>();
        settle();
        n.addRow({.basic = {.description = QStringLiteral("earlier step")}});
        const SharedRows shownAtStart = n.shownRows();

        const NewRows stored = importedLines(300);
        appendNewRows(f.db(), kProject, stored);
        const std::vector<RowRef> refs(stored.cbegin(), stored.cend());
        AppendedRows ahead = appendedRows(shownAtStart, refs);
        n.loadRows();
        QCOMPARE(n.state().rows.size(), 601);
        if (afterReload == QLatin1String("delete"))
            n.deleteRow(stored.front()->id);
        else if (afterReload == QLatin1String("sort"))
            n.sortByDescription();
        const QList<ComputationRow> held = n.state().rows;
        const bool couldUndo = n.state().canUndo;

        int published = 0;
        connect(&n, &StateHolderBase::changed, this, [&] { ++published; });
        if (prepared)
            n.appendStoredRows(std::move(ahead));
        else
            n.appendStoredRows(refs);
        QCOMPARE(published, 0);
        QCOMPARE(n.state().rows, held);
        QCOMPARE(n.state().canUndo, couldUndo);
        QVERIFY(!n.state().error);
        QTRY_VERIFY(!n.writing());
        verifyStored(f, held);
        QSet<QString> ids;
        for (const ComputationRow& row : held)
            ids.insert(row.id);
        QCOMPARE(ids.size(), held.size());
    }

    // The plain hand-over (the rows only) shows and undoes the same.
    void plainHandOverMatchesThePreparedOne()
    {
        RowsFixture f;
        storeExisting(f, 20);
        f.project().update(kProject);
        ComputationRowsNotifier& n = f.container.get<ComputationRowsNotifier>();
        settle();
        const QList<ComputationRow> before = n.state().rows;
        const NewRows stored = importedLines(270);
        appendNewRows(f.db(), kProject, stored);
        const std::vector<RowRef> refs(stored.cbegin(), stored.cend());
        n.appendStoredRows(refs);
        QCOMPARE(n.state().rows, before + listOf(stored));
        verifyStored(f, before + listOf(stored));
        n.undo();
        QCOMPARE(n.state().rows, before);
        verifyStored(f, before);

        // Nothing to hand over: no step either.
        const bool couldRedo = n.state().canRedo;
        n.appendStoredRows(std::vector<RowRef>{});
        n.appendStoredRows(appendedRows(n.shownRows(), {}));
        QCOMPARE(n.state().rows, before);
        QCOMPARE(n.state().canRedo, couldRedo);
        QVERIFY(!n.state().canUndo);
    }
};

QTEST_MAIN(TestRowsStoredAppend)
#include "tst_rows_stored_append.moc"
