// Shared row lists and the history built on them: a change of a few rows
// or of the whole order is seen, published and kept exactly, across the
// chunks the references live in.

#include "rows_test_fixture.h"

#include "store/rows/rows_history.h"
#include "store/rows/shared_rows.h"

#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace qd;
using namespace qd::test;

namespace {

constexpr qsizetype K = SharedRows::kChunk;

QList<ComputationRow> numberedRows(qsizetype count)
{
    QList<ComputationRow> rows;
    for (qsizetype i = 0; i < count; ++i) {
        ComputationRow row = i % 5 ? makeRow(QStringLiteral("r%1").arg(i), "p1", int(i + 1))
                                   : richRow(QStringLiteral("r%1").arg(i), "p1", int(i + 1));
        row.description = QStringLiteral("Enduit ; reprise %1").arg(i);
        rows << row;
    }
    return rows;
}

// The common ends worked out one row at a time.
CommonEnds slowEnds(const SharedRows& a, const SharedRows& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype head = 0;
    while (head < common && a.at(head) == b.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < common - head && a.at(a.size() - 1 - tail) == b.at(b.size() - 1 - tail))
        ++tail;
    return {head, tail};
}

using Change = std::function<SharedRows(const SharedRows&)>;

SharedRows reversedBetween(const SharedRows& rows, qsizetype from, qsizetype to)
{
    std::vector<RowSlot> all = rows.allSlots();
    std::reverse(all.begin() + from, all.begin() + to);
    return SharedRows(all);
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestSharedRows : public QObject {
    Q_OBJECT

private slots:
    // A list changed one way or another: the common ends are those a walk
    // over every row finds, the published copy patched from the old list
    // holds exactly the new one, numbers included, and the places kept by
    // id follow the change, whether the rows were moved or patched.
    void changesAreSeenAndPublishedExactly_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<Change>("change");
        const auto row = [](const QString& id, int number) {
            return RowSlot{makeRowRef(makeRow(id, "p1", 1)), number};
        };
        for (const int count : {1, int(K - 1), int(K), int(K + 1), int(3 * K + 40)}) {
            const QByteArray n = QByteArray::number(count);
            QTest::newRow(n + " rows, unchanged") << count << Change([](const SharedRows& r) { return r; });
            QTest::newRow(n + " rows, the last set") << count << Change([=](const SharedRows& r) {
                SharedRows c = r;
                c.set(c.size() - 1, row("new", 7));
                return c;
            });
            QTest::newRow(n + " rows, the first renumbered") << count << Change([](const SharedRows& r) {
                SharedRows c = r;
                c.set(0, {c.at(0).row, 99});
                return c;
            });
            QTest::newRow(n + " rows, one appended") << count << Change([=](const SharedRows& r) {
                SharedRows c = r;
                c.append(row("added", count + 1));
                return c;
            });
            QTest::newRow(n + " rows, the first removed") << count << Change([](const SharedRows& r) {
                SharedRows c = r;
                c.remove(0);
                return c;
            });
            QTest::newRow(n + " rows, all reversed") << count << Change([](const SharedRows& r) {
                return reversedBetween(r, 0, r.size());
            });
            if (count < K + 1)
                continue;
            QTest::newRow(n + " rows, the row after a chunk removed") << count << Change([](const SharedRows& r) {
                SharedRows c = r;
                c.remove(K);
                return c;
            });
            QTest::newRow(n + " rows, a middle stretch reversed") << count << Change([](const SharedRows& r) {
                return reversedBetween(r, 3, r.size() - 2);
            });
            QTest::newRow(n + " rows, reversed and renumbered") << count << Change([](const SharedRows& r) {
                std::vector<RowSlot> all = reversedBetween(r, 0, r.size()).allSlots();
                std::vector<RowSlot> changed;
                numberInOrder(all, changed);
                return SharedRows(all);
            });
            QTest::newRow(n + " rows, reversed with one row replaced") << count << Change([=](const SharedRows& r) {
                SharedRows c = reversedBetween(r, 0, r.size());
                c.set(K / 2, row("other", 5));
                return c;
            });
            QTest::newRow(n + " rows, reversed with one row twice") << count << Change([](const SharedRows& r) {
                SharedRows c = reversedBetween(r, 0, r.size());
                c.set(K / 2, c.at(K / 2 + 1));
                return c;
            });
        }
    }
    void changesAreSeenAndPublishedExactly()
    {
        QFETCH(int, count);
        QFETCH(Change, change);
        const SharedRows before(numberedRows(count));
        const SharedRows after = change(before);

        const CommonEnds ends = commonEnds(before, after);
        const CommonEnds slow = slowEnds(before, after);
        QCOMPARE(ends.head, slow.head);
        QCOMPARE(ends.tail, slow.tail);

        QList<ComputationRow> published = before.rows();
        RowPositions places;
        places.reset(before);
        const std::vector<qsizetype> moved = patchRows(published, before, after, ends);
        QCOMPARE(published, after.rows());
        // The lists themselves are left as they were.
        QCOMPARE(before.rows(), numberedRows(count));

        if (moved.empty())
            places.place(before, after, ends);
        else
            places.permute(moved, ends.head);
        QHash<QString, int> shown;
        for (qsizetype i = 0; i < after.size(); ++i)
            ++shown[after.fields(i).id];
        for (qsizetype i = 0; i < after.size(); ++i) {
            const QString& id = after.fields(i).id;
            const qsizetype at = places.find(id);
            // A row shown twice may be found at either place.
            if (shown.value(id) == 1)
                QCOMPARE(at, i);
            else
                QCOMPARE(after.fields(at).id, id);
        }
        // A row no longer shown is not found where another row now is.
        for (qsizetype i = 0; i < before.size(); ++i) {
            const QString& id = before.fields(i).id;
            if (!shown.contains(id))
                QCOMPARE(places.find(id), qsizetype(-1));
        }
    }

    // A row appended in place (an add) is placed without the list before
    // it: every row, old or new, is found where it is, also after a later
    // change placed the usual way; an id appended again is found at its
    // newest place.
    void appendedRowsArePlaced_data()
    {
        QTest::addColumn<int>("count");
        for (const int count : {0, 1, int(K - 1), int(K), int(3 * K + 40)})
            QTest::newRow(QByteArray::number(count) + " rows") << count;
    }
    void appendedRowsArePlaced()
    {
        QFETCH(int, count);
        SharedRows rows(numberedRows(count));
        RowPositions places;
        places.reset(rows);
        // Where each row shown once is found; "" when all are where they are.
        const auto misplaced = [&](const SharedRows& list) {
            QHash<QString, qsizetype> at;
            for (qsizetype i = 0; i < list.size(); ++i)
                at[list.fields(i).id] = at.contains(list.fields(i).id) ? -2 : i;
            for (auto it = at.cbegin(); it != at.cend(); ++it) {
                if (it.value() >= 0 && places.find(it.key()) != it.value())
                    return it.key();
            }
            return QString();
        };
        const QString repeated = count ? QStringLiteral("r0") : QStringLiteral("n1");
        for (const QString& id : {QStringLiteral("n1"), QStringLiteral("n2"), repeated, QStringLiteral("n3")}) {
            rows.append({makeRowRef(makeRow(id, "p1", 1)), int(rows.size() + 1)});
            places.append(rows);
            QCOMPARE(misplaced(rows), QString());
        }
        QCOMPARE(places.find(repeated), rows.size() - 2);

        // The appended rows move up with the rest.
        const SharedRows before = rows;
        SharedRows after = rows;
        after.remove(0);
        places.place(before, after, commonEnds(before, after));
        QCOMPARE(misplaced(after), QString());
        QCOMPARE(places.find(QStringLiteral("n3")), after.size() - 1);
    }

    // The places of a list read whole (a load): each id is found at its
    // last place, even when it is shown more than once; others are not.
    void placesOfAListReadWhole_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("each id once") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("one id twice, apart") << QStringList{"a", "b", "a", "c"};
        QTest::newRow("one id three times, last at the end") << QStringList{"x", "a", "x", "b", "x"};
        QTest::newRow("two ids repeated") << QStringList{"a", "b", "b", "a", "c"};
        QStringList many;
        for (qsizetype i = 0; i < 2 * K + 9; ++i)
            many << QStringLiteral("r%1").arg(i);
        many << QStringLiteral("r3") << QStringLiteral("r%1").arg(K + 1);
        QTest::newRow("across chunks, two repeated past them") << many;
    }
    void placesOfAListReadWhole()
    {
        QFETCH(QStringList, ids);
        QList<ComputationRow> rows;
        for (qsizetype i = 0; i < ids.size(); ++i)
            rows << makeRow(ids[i], "p1", int(i + 1));
        const SharedRows shared(rows);
        RowPositions places;
        places.reset(shared);
        for (const QString& id : std::as_const(ids))
            QCOMPARE(places.find(id), ids.lastIndexOf(id));
        QCOMPARE(places.find(QStringLiteral("elsewhere")), qsizetype(-1));

        // A new order of the same rows keeps every id found where it is.
        std::vector<RowSlot> reversed = shared.allSlots();
        std::reverse(reversed.begin(), reversed.end());
        const SharedRows after(reversed);
        std::vector<qsizetype> moved(std::size_t(ids.size()));
        for (qsizetype i = 0; i < ids.size(); ++i)
            moved[std::size_t(i)] = ids.size() - 1 - i;
        places.permute(moved);
        for (qsizetype i = 0; i < after.size(); ++i)
            QCOMPARE(after.fields(places.find(after.fields(i).id)).id, after.fields(i).id);
    }

    // Rows let go of by one holder stay whole for every other: a list
    // released while another holds it, and the copies of a shared list
    // while one of its references is kept.
    void releasedRowsStayWholeElsewhere()
    {
        const QList<ComputationRow> original = numberedRows(K + 5);
        QList<ComputationRow> released(original.cbegin(), original.cend());
        const QList<ComputationRow> kept = released;
        releaseRows(released);
        QVERIFY(released.isEmpty());
        QCOMPARE(kept, original);

        QList<ComputationRow> owned(original.cbegin(), original.cend());
        auto shared = std::make_unique<SharedRows>(owned);
        releaseRows(owned);
        QVERIFY(owned.isEmpty());
        QCOMPARE(shared->rows(), original);
        const RowRef one = shared->at(K + 2).row;
        shared.reset();
        QCOMPARE(*one, original.at(K + 2));
    }

    // Removing rows one after another, across chunk boundaries, keeps every
    // other row and its number, and leaves the lists sharing the rest alone.
    void removalsKeepTheOtherRows()
    {
        const QList<ComputationRow> loaded = numberedRows(3 * K + 7);
        SharedRows rows(loaded);
        QList<ComputationRow> expected = loaded;
        const SharedRows kept = rows;
        // -1: the last row.
        for (qsizetype at : {qsizetype(0), K - 1, K, 2 * K + 3, qsizetype(-1), qsizetype(5)}) {
            if (at < 0)
                at = rows.size() - 1;
            rows.remove(at);
            expected.remove(at);
            QCOMPARE(rows.size(), expected.size());
            QCOMPARE(rows.rows(), expected);
            QCOMPARE(rows.indexOf(expected.last().id), expected.size() - 1);
        }
        QCOMPARE(kept.rows(), loaded);
        while (!rows.isEmpty()) {
            rows.remove(rows.size() / 2);
            expected.remove(expected.size() / 2);
        }
        QCOMPARE(rows.rows(), expected);
    }

    // The check that decides whether an undo reads the billing stamps sees
    // an unbilled executed row wherever it is, and a change of one chunk
    // is seen again.
    void unbilledExecutedRowsAreSeenInEveryChunk()
    {
        QList<ComputationRow> loaded = numberedRows(2 * K + 10);
        for (ComputationRow& row : loaded) {
            row.isAccounting = false;
            row.salId.reset();
        }
        SharedRows rows(loaded);
        QVERIFY(!rows.holdsUnbilledExecutedRows());
        ComputationRow executed = loaded.at(2 * K + 4);
        executed.isAccounting = true;
        rows.set(2 * K + 4, slotOf(makeRowRef(executed)));
        QVERIFY(rows.holdsUnbilledExecutedRows());
        executed.salId = 3;
        rows.set(2 * K + 4, slotOf(makeRowRef(executed)));
        QVERIFY(!rows.holdsUnbilledExecutedRows());
    }

    // A long history of new orders, each of rows made anew (as after a
    // reload), outgrows the pool the kept orders index into: a new pool
    // starts, and every list still comes back exactly, by undo and by redo.
    void historyOutlivesItsPool()
    {
        RowsFixture f;
        const QList<ComputationRow> loaded = numberedRows(K + 50);
        RowsHistory history(f.container);
        QList<QList<ComputationRow>> pushed;
        for (int version = 0; version < 12; ++version) {
            QList<ComputationRow> rows = loaded;
            for (ComputationRow& row : rows)
                row.notes = QStringLiteral("v%1").arg(version);
            // Rows with their own numbers, in a new order numbered 1..n.
            std::vector<RowSlot> order = SharedRows(rows).allSlots();
            std::rotate(order.begin(), order.begin() + version * 17 % order.size(), order.end());
            if (version % 2)
                std::reverse(order.begin(), order.end());
            std::vector<RowSlot> changed;
            numberInOrder(order, changed);
            const SharedRows list(order);
            history.push(list);
            pushed << list.rows();
        }
        SharedRows current(QList<ComputationRow>{makeRow("now", "p1", 1)});
        for (qsizetype i = pushed.size() - 1; i >= 0; --i) {
            const std::optional<SharedRows> back = history.popUndo(current);
            QVERIFY(back);
            QCOMPARE(back->rows(), pushed.at(i));
            current = *back;
        }
        for (qsizetype i = 1; i < pushed.size(); ++i) {
            current = *history.popRedo(current);
            QCOMPARE(current.rows(), pushed.at(i));
        }
    }

    // A full history lets go of its oldest snapshot, and a new change of
    // the redo snapshots, on a worker for a big project: the rows only they
    // held are freed, those a kept snapshot shares stay, and undo still
    // gives every kept list back.
    void droppedSnapshotsFreeOnlyTheirOwnRows()
    {
        RowsFixture f;
        RowsHistory history(f.container);
        const auto watch = [](const SharedRows& rows) {
            std::vector<std::weak_ptr<const ComputationRow>> weak;
            for (const RowSlot& slot : rows.allSlots())
                weak.emplace_back(slot.row);
            return weak;
        };
        const auto alive = [](const std::vector<std::weak_ptr<const ComputationRow>>& weak) {
            return std::count_if(weak.begin(), weak.end(), [](const auto& w) { return !w.expired(); });
        };
        const qsizetype count = 8 * K + 7; // a big project's
        // Each row on its own (a list read whole shares one count).
        const auto ownRows = [] {
            std::vector<RowSlot> own;
            for (const ComputationRow& row : numberedRows(count))
                own.push_back(slotOf(makeRowRef(row)));
            return SharedRows(own);
        };
        auto oldest = std::make_optional<SharedRows>(ownRows());
        const auto oldestRows = watch(*oldest);
        // The next list changes the first row and shares all the others.
        SharedRows next = *oldest;
        ComputationRow changed = *next.at(0).row;
        changed.notes = QStringLiteral("changed");
        next.set(0, slotOf(makeRowRef(changed)));
        history.push(*oldest);
        oldest.reset();

        QList<QList<ComputationRow>> kept;
        for (qsizetype i = 0; i < kRowsHistorySize; ++i) {
            history.push(next);
            kept << next.rows();
        }
        QCOMPARE(history.stacks().undo.size(), kRowsHistorySize);
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(alive(oldestRows), count - 1);
        QVERIFY(oldestRows.front().expired());

        // Undone once, then changed again: the undone list, held by redo
        // alone, goes.
        auto fresh = std::make_optional<SharedRows>(ownRows());
        const auto freshRows = watch(*fresh);
        std::optional<SharedRows> back = history.popUndo(*fresh);
        fresh.reset();
        QVERIFY(back);
        QCOMPARE(back->rows(), kept.last());
        QCOMPARE(alive(freshRows), count);
        history.push(*back);
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(alive(freshRows), 0);
        QVERIFY(!history.canRedo());

        SharedRows current = *back;
        while (const std::optional<SharedRows> earlier = history.popUndo(current)) {
            QCOMPARE(earlier->rows(), kept.last());
            current = *earlier;
        }
    }
};

QTEST_GUILESS_MAIN(TestSharedRows)
#include "tst_shared_rows.moc"
