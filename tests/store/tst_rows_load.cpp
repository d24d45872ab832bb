// The load reads columns by position; stored values of every kind must come
// out exactly as the row form reads them by name, and a value it cannot take
// must fail the load with that row form's own error.

#include "rows_test_fixture.h"

#include "core/errors.h"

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
};

QTEST_GUILESS_MAIN(TestRowsLoad)
#include "tst_rows_load.moc"
