// The grid's lines and zone choices worked out for big and awkward lists,
// compared with a plain row-by-row computation; and the selection and the
// row card following their row through a sort, its undo and a regroup.

#include "boq/grid.h"
#include "boq/grid_logic.h"
#include "core/format.h"
#include "store/rows/computation_rows_notifier.h"
#include "tests/boq/grid_rig.h"

#include <QtTest>

#include "tests/support/test_support.h"

using namespace qd;
using namespace qd::test;

namespace {

// The lines as the grid has always defined them, one row at a time; the
// subtotals are decimal sums (a long plain sum drifts off the cents).
QVector<GridItem> plainItems(const QList<ComputationRow>& listed, bool autoGroup, const QSet<QString>& collapsed)
{
    const int n = int(listed.size());
    // Counts and totals are gathered over the whole list before any line is made, since a section
    // may come back after others. In 60 rows with a section run of 1, "roofing" holds rows 2, 8,
    // ... 56, and each of its ten header lines shows a count of 10.
    QHash<QString, std::pair<int, DecimalSum>> sections;
    for (const ComputationRow& r : listed) {
        auto& s = sections[normalizeSectionName(r.sectionName)];
        ++s.first;
        s.second += gridLineTotal(r);
    }
    QVector<GridItem> items;
    for (int i = 0; i < n; ++i) {
        const QString key = normalizeSectionName(listed[i].sectionName);
        // The row before is looked up in the list, not among the lines made so far, so a collapsed
        // section still marks where the next one starts.
        const bool starts = autoGroup && (i == 0 || normalizeSectionName(listed[i - 1].sectionName) != key);
        const bool isCollapsed = autoGroup && collapsed.contains(key);
        if (starts)
            items.append({GridItem::Section, i, sections[key].first, sections[key].second.value(), isCollapsed});
        // The header is already appended at this point, so a collapsed section keeps that one line
        // with its full count and subtotal and loses its sub-headers and rows.
        if (isCollapsed)
            continue;
        // A new section opens a sub-header even when the work type carries on. Without auto-group
        // starts stays false, and only a change of work type does.
        if (i == 0 || starts || listed[i - 1].category != listed[i].category) {
            GridItem sub{GridItem::Category, i, 0, 0, false};
            DecimalSum subtotal;
            // The run ends at a change of section as well as of work type. With runs of 7 and 3,
            // rows 12 to 14 share a type but row 14 is in the next section, so the sub-header at
            // row 12 counts 2.
            for (int j = i; j < n && normalizeSectionName(listed[j].sectionName) == key
                 && listed[j].category == listed[i].category;
                 ++j) {
                ++sub.count;
                subtotal += gridLineTotal(listed[j]);
            }
            sub.subtotal = subtotal.value();
            items.append(sub);
        }
        items.append({GridItem::Row, i, 0, 0, false});
    }
    return items;
}

// n rows whose sections, written in several ways, and work types change at
// different paces; measured with lines or by hand.
QList<ComputationRow> mixedRows(int n, int sectionRun, int categoryRun)
{
    static const QString kNames[] = {QStringLiteral("masonry"), QStringLiteral(" Masonry"),
                                     QStringLiteral("roofing"), QString(), QStringLiteral("MASONRY "),
                                     QStringLiteral("painting")};
    QList<ComputationRow> rows;
    // Both runs are integer divisions of the same index: with runs of 7 and 3, row 14 takes name
    // 14 / 7 = 2, "roofing", and type (14 / 3) % 3 = 1.
    for (int i = 0; i < n; ++i) {
        ComputationRow r = makeRow(QStringLiteral("r%1").arg(i), kGridProject, i + 1,
                                   kNames[(i / sectionRun) % std::size(kNames)],
                                   kCategoryTypes[std::size_t((i / categoryRun) % 3)]);
        // Prices go from 7 to 8.2 in tenths, which binary doubles cannot hold exactly, so a total
        // summed in another way can show a difference.
        r.unitPrice = 0.1 * (i % 13) + 7;
        // Every fourth row has a typed quantity (row 8: 1.5 + 3 = 4.5); the others have one to
        // three lines. Row 7 has three, of lengths 0, 1 and 2, so a line of zero length is covered
        // too.
        if (i % 4 == 0) {
            r.manualQuantity = 1.5 + i % 5;
        } else {
            for (int l = 0; l < i % 4; ++l)
                r.measureLines.append(MeasureLine{.count = double(l + 1), .length = 0.3 * (i % 7) + l, .width = 1.1});
        }
        rows.append(r);
    }
    return rows;
}

// All five fields of each line go into the text, and 17 significant digits tell any two different
// doubles apart, so comparing two texts is an exact comparison, subtotals included.
QString describe(const QVector<GridItem>& items)
{
    QStringList out;
    for (const GridItem& it : items)
        out << QStringLiteral("%1/%2/%3/%4/%5")
                   .arg(int(it.kind))
                   .arg(it.listed)
                   .arg(it.count)
                   .arg(it.subtotal, 0, 'g', 17)
                   .arg(it.collapsed);
    return out.join(QLatin1Char(' '));
}

ComputationRow zoned(int i, const QString& zone)
{
    ComputationRow r = makeRow(QStringLiteral("z%1").arg(i), kGridProject, i + 1);
    r.rowZoneName = zone;
    return r;
}

} // namespace

// A slot with a _data twin runs once for each row its twin adds; the others run once.
class TstGridItems : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void itemsMatchPlainComputation_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("sectionRun");
        QTest::addColumn<int>("categoryRun");
        QTest::addColumn<bool>("autoGroup");
        QTest::addColumn<QStringList>("collapsed");
        QTest::newRow("empty") << 0 << 1 << 1 << true << QStringList{};
        QTest::newRow("one row") << 1 << 1 << 1 << true << QStringList{};
        QTest::newRow("names written apart, interleaved") << 60 << 1 << 2 << true << QStringList{};
        QTest::newRow("runs, one section collapsed") << 60 << 7 << 3 << true << QStringList{"masonry"};
        QTest::newRow("no section collapsed") << 60 << 7 << 3 << true << QStringList{""};
        // The same rows and collapsed name as two cases above, with auto-group off: every row must
        // be listed and no section line appear.
        QTest::newRow("collapse ignored without auto-group") << 60 << 7 << 3 << false << QStringList{"masonry"};
        QTest::newRow("big, interleaved") << 20011 << 1 << 1 << true << QStringList{"roofing"};
        // Runs of 500 and 37 share no factor, so work types also change inside sections; the last
        // section run is cut to 11 rows.
        QTest::newRow("big, long runs") << 20011 << 500 << 37 << true << QStringList{};
        QTest::newRow("big, without auto-group") << 20011 << 3 << 5 << false << QStringList{};
    }
    void itemsMatchPlainComputation()
    {
        QFETCH(int, rows);
        QFETCH(int, sectionRun);
        QFETCH(int, categoryRun);
        QFETCH(bool, autoGroup);
        QFETCH(QStringList, collapsed);
        const QList<ComputationRow> listed = mixedRows(rows, sectionRun, categoryRun);
        // The names are looked up by normalized key, so the cases have to give them in normalized
        // form.
        const QSet<QString> collapsedSet(collapsed.begin(), collapsed.end());
        QCOMPARE(describe(buildGridItems(listed, autoGroup, collapsedSet)),
                 describe(plainItems(listed, autoGroup, collapsedSet)));
    }

    void itemsIntoReusedBuffers()
    {
        // One set of buffers through builds that grow, shrink and change
        // their kind of lines, as a grid's rebuilds go: nothing of an
        // earlier build shows in a later one.
        struct Build {
            int rows, sectionRun, categoryRun;
            bool autoGroup;
            QStringList collapsed;
        };
        // The order matters, as each build finds what the one before left: the same size without
        // sections, a drop from 3001 rows to 12, growth to 5003, then an empty list and a small
        // one after it.
        const Build builds[] = {{3001, 40, 7, true, {}},        {3001, 1, 1, false, {}},
                                {12, 3, 2, true, {"masonry"}}, {5003, 2, 1, false, {}},
                                {5003, 700, 3, true, {}},       {0, 1, 1, true, {}},
                                {40, 1, 2, true, {"roofing"}}};
        // Declared outside the loop so that they carry over; fresh ones for each build would leave
        // nothing to test.
        QVector<GridItem> items;
        GridItemsScratch scratch;
        for (const Build& b : builds) {
            const QList<ComputationRow> listed = mixedRows(b.rows, b.sectionRun, b.categoryRun);
            const QSet<QString> collapsedSet(b.collapsed.begin(), b.collapsed.end());
            buildGridItems(listed, b.autoGroup, collapsedSet, items, scratch);
            QCOMPARE(describe(items), describe(plainItems(listed, b.autoGroup, collapsedSet)));
            // The totals must shrink with the list as well as grow: after 3001 rows, the build of
            // 12 has to leave exactly 12.
            QCOMPARE(scratch.totals.size(), qsizetype(b.rows));
        }
        // Lines still shared with a model are left alone.
        const QVector<GridItem> kept = items;
        // Copying a QVector only shares its data until one side is written through a detaching
        // call. The text is taken before the next build, so a write into the shared data would
        // show as a difference.
        const QString keptText = describe(kept);
        buildGridItems(mixedRows(900, 5, 3), true, {}, items, scratch);
        QCOMPARE(describe(kept), keptText);
        QCOMPARE(describe(items), describe(plainItems(mixedRows(900, 5, 3), true, {})));
    }

    void zoneChoices_data()
    {
        QTest::addColumn<QStringList>("zones"); // one per row
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("someWithout");
        QTest::addColumn<QStringList>("keptFilters"); // "-" for none
        QTest::newRow("none") << QStringList{"", ""} << QStringList{} << true << QStringList{"-", "", "-"};
        // B is met first, yet A is expected first: the names come in sorted order, each once.
        QTest::newRow("runs and returns")
            << QStringList{"B", "B", "A", "B", "C", "C", "A"} << QStringList{"A", "B", "C"} << false
            << QStringList{"-", "-", "A", "C", "-"};
        QTest::newRow("some without") << QStringList{"Hall", "", "Hall", ""} << QStringList{"Hall"} << true
                                      << QStringList{"-", "", "-", "Hall", "-"};
    }
    void zoneChoices()
    {
        QFETCH(QStringList, zones);
        QFETCH(QStringList, names);
        QFETCH(bool, someWithout);
        QFETCH(QStringList, keptFilters);
        QList<ComputationRow> rows;
        for (int i = 0; i < zones.size(); ++i)
            rows << zoned(i, zones[i]);
        // Starts as the opposite of the expected answer, so a call that leaves it unwritten fails.
        bool without = !someWithout;
        QCOMPARE(zoneNamesOf(rows, &without), names);
        QCOMPARE(without, someWithout);
        // Each filter tried: none, the no-zone choice, a listed zone, another
        // listed zone and a gone one; the two forms agree.
        const QList<std::optional<QString>> tried{std::nullopt, QString(""), QStringLiteral("A"),
                                                   names.isEmpty() ? QStringLiteral("A") : names.last(),
                                                   QStringLiteral("gone")};
        QStringList kept;
        // Runs over the expected results, which pair with the tried filters by position. A case
        // may list fewer than five: the one without zone names stops after three.
        for (int i = 0; i < keptFilters.size(); ++i) {
            const std::optional<QString> valid = validZoneFilter(tried[i], rows);
            // The first form works from the rows, the second from names and a flag already
            // collected.
            QCOMPARE(validZoneFilter(tried[i], names, someWithout), valid);
            kept << (valid ? *valid : QStringLiteral("-"));
        }
        QCOMPARE(kept, keptFilters);
    }

    // The selected row keeps its card and its number (its place among the
    // rows) through a sort, its undo and a regroup, whether it was picked
    // from the list or named by an id typed elsewhere.
    void selectionFollowsItsRow_data()
    {
        QTest::addColumn<bool>("idFromList");
        QTest::newRow("id from the list") << true;
        QTest::newRow("id typed elsewhere") << false;
    }
    void selectionFollowsItsRow()
    {
        QFETCH(bool, idFromList);
        QList<ComputationRow> stored;
        for (int i = 0; i < 40; ++i) {
            // 17 and 40 share no factor, so the 40 descriptions all differ; two digits make text
            // order match number order. Row 13 gets 13 * 17 = 221, 221 % 40 = 21, so ordering by
            // description moves it from 14th place to 22nd.
            stored << gridRow(QStringLiteral("row-%1").arg(i, 2, 10, QLatin1Char('0')), i + 1,
                              i % 2 ? QStringLiteral("masonry") : QStringLiteral("roofing"), 1 + i % 3, 10,
                              QStringLiteral("desc %1").arg((i * 17) % 40, 2, 10, QLatin1Char('0')));
        }
        GridRig rig(stored);
        // An id copied from the list shares the model's string data; the other is built afresh,
        // with equal text in its own storage, so it can be found only by comparing text. Listed
        // row 13 need not be "row-13", as the list may be ordered differently from the stored
        // rows.
        const QString picked = idFromList ? rig.grid->model().listedRow(13).id
                                          : QStringLiteral("row-") + QString::number(13);
        rig.grid->selectRow(picked);
        settle();
        // A failed QVERIFY2 returns from the lambda only, so the later steps still run; step tells
        // which one failed.
        const auto check = [&](const char* step) {
            const QList<ComputationRow>& rows = rig.holder().state().rows;
            int at = -1;
            for (int i = 0; i < rows.size(); ++i) {
                if (rows[i].id == picked)
                    at = i;
            }
            QVERIFY2(at >= 0, step);
            QVERIFY2(rig.grid->selectedRowId() == picked, step);
            QVERIFY2(rig.grid->sideEditor() && rig.grid->sideEditor()->rowId() == picked, step);
            QVERIFY2(rig.grid->sideEditor()->state().row().description == rows[at].description, step);
            // The place in the list and the place among the stored rows are separate indexes: the
            // number shown must be the stored one plus 1, wherever the row is listed.
            const int listed = rig.grid->model().listed().rows.indexOf(rows[at]);
            QVERIFY2(listed >= 0 && rig.grid->model().numberOf(listed) == at + 1, step);
        };
        check("before");
        rig.grid->onMenuAction(QStringLiteral("sort_name"));
        settle();
        QVERIFY(rig.holder().state().rows.first().description == QStringLiteral("desc 00"));
        check("sorted");
        // Takes back the sort alone, so the regroup below starts from the stored order again.
        rig.holder().undo();
        settle();
        check("undone");
        rig.grid->onMenuAction(QStringLiteral("sort_section"));
        settle();
        check("regrouped");
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// class, for its meta-object to be built.
QTEST_MAIN(TstGridItems)
#include "tst_grid_items.moc"
