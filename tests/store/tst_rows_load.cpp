// The load reads columns by position; stored values of every kind must come
// out exactly as the row form reads them by name, and a value it cannot take
// must fail the load with that row form's own error.

#include "rows_test_fixture.h"

#include "core/errors.h"
#include "store/rows/computation_rows_notifier.h"

#include <QtTest>

using namespace qd;
using namespace qd::test;

class TestRowsLoad : public QObject {
    Q_OBJECT

private slots:
    // Each case stores one rich row, then changes one column with SQL.
    void readsLikeTheRowForm_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("failingColumn"); // empty: the load succeeds
        QTest::newRow("as stored") << "" << "";
        QTest::newRow("real order number cut") << "order_number = 7.9" << "";
        QTest::newRow("negative real order cut") << "order_number = -2.5" << "";
        QTest::newRow("text order number") << "order_number = 'x'" << "order_number";
        QTest::newRow("order number out of range") << "order_number = 1e12" << "order_number";
        QTest::newRow("integer measures") << "length = 2, width = 3, multiplier = 4" << "";
        QTest::newRow("null optionals")
            << "custom_note = NULL, length = NULL, manual_quantity = NULL, sal_id = NULL, "
               "measurement_date = NULL, price_list_item_id = NULL, calc_density = NULL"
            << "";
        QTest::newRow("flag 2 reads false") << "category_locked = 2, is_safety = 0" << "";
        QTest::newRow("real flag") << "is_accounting = 1.5" << "is_accounting";
        QTest::newRow("text flag") << "from_listing = 'yes'" << "from_listing";
        QTest::newRow("real billing statement") << "sal_id = 2.5" << "sal_id";
        QTest::newRow("number into a text column") << "notes = 12" << "";
        QTest::newRow("blob as a text") << "line_note = x'00ff'" << "line_note";
        QTest::newRow("text as a number") << "unit_price = 'cheap'" << "unit_price";
        QTest::newRow("legacy texts") << "category = 'DEMOLITION', calc_mode = 'wallArea', "
                                         "row_unit_type = 'm³'"
                                      << "";
        QTest::newRow("bad measure lines") << "measure_lines = '[1,2]'" << "";
    }
    void readsLikeTheRowForm()
    {
        QFETCH(QString, change);
        QFETCH(QString, failingColumn);
        RowsFixture f;
        f.store(richRow("a", "p1", 1));
        f.store(makeRow("b", "p1", 2));
        if (!change.isEmpty())
            f.db().exec("UPDATE computation_rows SET " + change + " WHERE row_id = 'a'");

        std::optional<QString> expectedCause;
        ComputationRow expected;
        try {
            expected = ComputationRowRecord::fromMap(f.stored("a")).toRow();
        } catch (const StorageException& e) {
            expectedCause = errorText(e);
        }
        QCOMPARE(expectedCause.has_value(), !failingColumn.isEmpty());

        try {
            const QList<ComputationRow> rows = f.repository().loadByProject("p1");
            QVERIFY(failingColumn.isEmpty());
            QCOMPARE(rows.size(), 2);
            const ComputationRow& a = rows.at(0).id == "a" ? rows.at(0) : rows.at(1);
            QCOMPARE(a, expected);
        } catch (const StorageException& e) {
            QCOMPARE(e.message(), QStringLiteral("Failed to load computation rows"));
            QVERIFY2(!failingColumn.isEmpty(), qPrintable(errorText(e)));
            QCOMPARE(*e.cause(), *expectedCause);
            QVERIFY(e.cause()->contains('"' + failingColumn + '"'));
        }
    }

    // Rows that repeat texts (project, section, zone, price list item,
    // enumeration keys, measure labels) beside rows that differ in them by
    // a little: every loaded row equals the stored one field for field.
    void repeatedTextsLoadAsStored_data()
    {
        QTest::addColumn<QString>("change"); // SQL run on row 'c' after storing
        QTest::newRow("as stored") << "";
        QTest::newRow("section differs by case") << "section_name = 'Masonry'";
        QTest::newRow("section with a trailing blank") << "section_name = 'masonry '";
        QTest::newRow("decomposed accent") << "row_zone_name = 'Zone e' || char(769)";
        QTest::newRow("empty and null price list item") << "price_list_item_id = ''";
        QTest::newRow("zone id differs") << "row_zone_id = 'z2'";
        QTest::newRow("label differs") << "measure_lines = '[{\"n\":1.0,\"t\":\"walls\"}]'";
        QTest::newRow("blank lines") << "measure_lines = ' \n '";
        QTest::newRow("lines not utf-8")
            << "measure_lines = CAST(x'5b7b2274223a2261ff227d5d' AS TEXT)";
        QTest::newRow("unit key as label") << "row_unit_type = 'm³'";
    }
    void repeatedTextsLoadAsStored()
    {
        QFETCH(QString, change);
        RowsFixture f;
        const QStringList ids{"a", "b", "c", "d"};
        for (int i = 0; i < ids.size(); ++i) {
            ComputationRow row = richRow(ids[i], "p1", i + 1);
            row.isAccounting = false;
            row.rowZoneName = QStringLiteral("Zone \u00e9");
            row.measureLines.append(MeasureLine{.length = 2, .label = QStringLiteral("wall")});
            f.store(row);
        }
        if (!change.isEmpty())
            f.db().exec("UPDATE computation_rows SET " + change + " WHERE row_id = 'c'");

        const QList<ComputationRow> rows = f.repository().loadByProject("p1");
        QCOMPARE(idsOf(rows), ids);
        for (const ComputationRow& row : rows) {
            const sql::Row stored = f.stored(row.id);
            QCOMPARE(row, ComputationRowRecord::fromMap(stored).toRow());
            // Null and empty texts stay apart where the row form keeps them apart.
            QCOMPARE(row.priceListItemId.has_value(), !stored.value("price_list_item_id").isNull());
        }
    }

    // Equal texts of a load share their buffer, yet each row's texts stay
    // its own: changing one row's text, in place or through the holder,
    // leaves every other row's as it was.
    void sharedTextsStayPerRow()
    {
        RowsFixture f;
        for (int i = 0; i < 3; ++i) {
            ComputationRow row = richRow(QString::number(i), "p1", i + 1);
            row.salId.reset(); // editable through the holder
            row.measureLines.append(MeasureLine{.count = 1, .label = QStringLiteral("wall")});
            f.store(row);
        }
        QList<ComputationRow> rows = f.repository().loadByProject("p1");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1].sectionName.constData(), rows[2].sectionName.constData());
        QCOMPARE(rows[1].projectId.constData(), rows[2].projectId.constData());
        QCOMPARE(rows[0].measureLines[0].label.constData(), rows[2].measureLines[1].label.constData());

        rows[0].sectionName.data()[0] = u'X';
        rows[0].projectId.append(u'2');
        rows[0].rowZoneName[0] = u'Y';
        rows[0].priceListItemId->replace(QStringLiteral("art"), QStringLiteral("old"));
        rows[0].measureLines[0].label.data()[0] = u'h';
        QCOMPARE(rows[0].sectionName, QStringLiteral("Xasonry"));
        for (int i = 1; i < 3; ++i) {
            const ComputationRow& other = rows[i];
            QCOMPARE(other.sectionName, QStringLiteral("masonry"));
            QCOMPARE(other.projectId, QStringLiteral("p1"));
            QCOMPARE(other.rowZoneName, QStringLiteral("Zone A"));
            QCOMPARE(other.priceListItemId, std::optional<QString>(QStringLiteral("art-1")));
            QCOMPARE(other.measureLines[0].label, QStringLiteral("wall"));
            QCOMPARE(other.measureLines[1].label, QStringLiteral("wall"));
        }

        // The holder's edit of one row's section and label reaches that row only.
        f.project().update("p1");
        auto& holder = f.container.get<ComputationRowsNotifier>();
        QTRY_COMPARE(holder.state().rows.size(), 3);
        ComputationRow edited = holder.state().rows.at(1);
        edited.sectionName += QStringLiteral(" works");
        edited.measureLines[0].label += QStringLiteral("s");
        holder.updateRow(edited);
        for (const QList<ComputationRow>& list : {holder.state().rows, f.repository().loadByProject("p1")}) {
            QCOMPARE(list.at(1).sectionName, QStringLiteral("masonry works"));
            QCOMPARE(list.at(1).measureLines[0].label, QStringLiteral("walls"));
            for (int i : {0, 2}) {
                QCOMPARE(list.at(i).sectionName, QStringLiteral("masonry"));
                QCOMPARE(list.at(i).measureLines[0].label, QStringLiteral("wall"));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestRowsLoad)
#include "tst_rows_load.moc"
