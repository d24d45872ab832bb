/*
 * Checks the billing part of the store: closing a period into a statement, keeping the variant
 * lines of a project, and two holders that live in memory. Tests store rows in a temporary
 * database, reload or replace what the fake rows holder shows, call a notifier, and then compare
 * its state with what the repository reads back. Rows stored after a reload stay unseen until the
 * next one, so the order matters. Many cases set the rows shown and the rows stored at odds, or
 * make SQLite fail halfway through with a trigger, to check that a write happens whole or not at
 * all.
 */
#include "store/billing/billing_notifiers.h"
#include "store/billing/billing_repositories.h"
#include "store/current_project.h"
#include "store/records/record_format.h"
#include "store/records/stored_time.h"
#include "tests/store/lists_test_fixture.h"
#include "tests/support/log_capture.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

using namespace qd;
using namespace qd::test;

// Lets lists of rows be a test data column, as nothingToBillWritesNothing_data uses them.
Q_DECLARE_METATYPE(qd::ComputationRow)

namespace {

// What a statement test needs, wired together for project p1. The members are initialised from top
// to bottom: the repository and the rows use the store, and the notifier uses both, so their order
// has to stay.
struct Billing {
    StoreFixture f;
    SalRepository repository{f.app, f.clock};
    FakeRows rows{f.app, QStringLiteral("p1")};
    SalNotifier sal{repository, rows, f.clock};

    // A closing of February for p1. With the default 10 % discount and 5 % withholding the two
    // steps of the calculation can be told apart; tests that are about numbering or sums pass
    // zeros.
    SalPeriodClosing closing(double discount = 10, double withholding = 5) const
    {
        return {"p1", QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::LocalTime),
                QDateTime(QDate(2026, 2, 28), QTime(0, 0), Qt::LocalTime), discount, withholding,
                QStringLiteral("Février")};
    }
    // Executed rows worth 1 000 and 500, and an estimate row.
    void addFebruaryRows()
    {
        // The numbers after the project are the order, the quantity and the unit price: 10 x 100 =
        // 1000 and 5 x 100 = 500. The last argument says whether the row is executed, so r3 stays
        // out of the statements.
        f.insertRow(makeRow("r1", "p1", 1, 10, 100, true));
        f.insertRow(makeRow("r2", "p1", 2, 5, 100, true));
        f.insertRow(makeRow("r3", "p1", 3, 7, 40, false));
        // Makes the rows holder see the rows just stored. It also counts as the first reload,
        // which closingAPeriod relies on.
        rows.reload();
    }
};

// Sets just the fields that the tests on numbering and sums look at. The total is left at its
// default, so a later previous amount cannot have been taken from it.
SalStatement storedStatement(const QString& projectId, qint64 number, double current)
{
    SalStatement s;
    s.projectId = projectId;
    s.salNumber = number;
    s.currentAmount = current;
    return s;
}

// The counterpart of Billing for variant lines. It also has the id of the open project, which
// tests change to set it at odds with the project the notifier has loaded.
struct Variants {
    StoreFixture f;
    VariantsRepository repository{f.app};
    FakeRows rows{f.app, QStringLiteral("p1")};
    CurrentProjectIdProvider openProject{QStringLiteral("p1")};
    VariantsNotifier variants{repository, rows, openProject, f.clock};

    // A line whose approved quantity equals its baseline and which has no approval date, so that
    // an approval shows as a difference. The id is given by the caller, which lets tests name the
    // line later.
    VariantItem line(const QString& id, const QString& project, const QString& description)
    {
        VariantItem item;
        item.id = id;
        item.projectId = project;
        item.description = description;
        item.baselineQuantity = 3;
        item.approvedQuantity = 3;
        item.unitPrice = 20;
        return item;
    }
};

// Keeps the order of the items, so a comparison checks the sorting as well as the content.
QStringList descriptions(const QList<VariantItem>& items)
{
    QStringList out;
    for (const VariantItem& v : items)
        out << v.description;
    return out;
}

} // namespace

class TestBilling : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- row forms ---

    void statementRowFormRoundTrip()
    {
        const FakeClock clock;
        SalStatement s;
        s.id = 7;
        s.projectId = "p1";
        s.salNumber = 2;
        s.periodStart = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::LocalTime);
        s.periodEnd = QDateTime(QDate(2026, 1, 31), QTime(0, 0), Qt::LocalTime);
        // The milliseconds are there on purpose: a stored form that cut them off would fail the
        // comparison of the round trip.
        s.closedAt = QDateTime(QDate(2026, 2, 1), QTime(8, 30, 0, 125), Qt::LocalTime);
        s.previousAmount = 1500;
        s.currentAmount = 300;
        s.totalAmount = 1800;
        s.withholdingPercent = 5;
        s.withholdingAmount = 15;
        s.netPayable = 285;
        s.rowCount = 1;
        s.isSigned = true;
        s.notes = "n";
        const sql::Row map = SalRecord::fromStatement(s).toMap();
        // One entry for each of the 16 columns of sal_records. A new column has to be added to the
        // record's row form and counted here.
        QCOMPARE(map.size(), 16);
        QCOMPARE(map.value("closed_at"), sql::Value("2026-02-01T08:30:00.125"));
        QCOMPARE(map.value("is_signed"), sql::Value(1));
        // Equality covers the whole statement, so a field lost on the way out or back shows here.
        // The clock matters just for times that cannot be read, and there are none in this row.
        QCOMPARE(SalRecord::fromMap(map).toStatement(clock), s);
    }

    // A statement or variant line whose figures are not all finite is not
    // written; the error is a StorageException naming the column.
    void nonFiniteFiguresAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("column");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Each figure gets one of infinity, minus infinity or NaN. The first column names the
        // field to spoil and the last the database column that the error must mention.
        QTest::newRow("previous amount") << "previousAmount" << inf << "previous_amount";
        QTest::newRow("current amount") << "currentAmount" << nan << "current_amount";
        QTest::newRow("total amount") << "totalAmount" << -inf << "total_amount";
        QTest::newRow("withholding percent") << "withholdingPercent" << inf << "withholding_percent";
        QTest::newRow("withholding amount") << "withholdingAmount" << nan << "withholding_amount";
        QTest::newRow("net payable") << "netPayable" << inf << "net_payable";
        QTest::newRow("discount") << "discountPercent" << nan << "discount_percent";
        QTest::newRow("baseline quantity") << "baselineQuantity" << inf << "baseline_quantity";
        QTest::newRow("approved quantity") << "approvedQuantity" << nan << "approved_quantity";
        QTest::newRow("variant price") << "unitPrice" << -inf << "unit_price";
    }
    void nonFiniteFiguresAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(QString, column);
        Variants v;
        SalRepository statements(v.f.app, v.f.clock);
        // The row exists so that insertBilling has something to stamp. Otherwise a missing row
        // could be the reason for the refusal.
        v.f.insertRow(makeRow("r1", "p1", 1, 10, 100, true));
        const VariantItem line = v.line("v1", "p1", "Enduit");
        v.repository.save(line);
        SalStatement statement = storedStatement("p1", 1, 300);
        VariantItem badLine = line;
        // Puts the bad value into one field of either the statement or the variant line; the other
        // object stays valid. A field name that matches no branch would leave both valid, the
        // write would succeed, and the test would fail with "stored".
        if (field == "previousAmount")
            statement.previousAmount = value;
        else if (field == "currentAmount")
            statement.currentAmount = value;
        else if (field == "totalAmount")
            statement.totalAmount = value;
        else if (field == "withholdingPercent")
            statement.withholdingPercent = value;
        else if (field == "withholdingAmount")
            statement.withholdingAmount = value;
        else if (field == "netPayable")
            statement.netPayable = value;
        else if (field == "discountPercent")
            statement.discountPercent = value;
        else if (field == "baselineQuantity")
            badLine.baselineQuantity = value;
        else if (field == "approvedQuantity")
            badLine.approvedQuantity = value;
        else if (field == "unitPrice")
            badLine.unitPrice = value;
        const QString expected = QStringLiteral("AppException: Not a finite number for column %1 (").arg(column);
        // Runs a write that has to throw. The macros return from this lambda alone, so after a
        // failure the remaining writes are still tried and the test counts as failed.
        const auto refused = [&](auto write) {
            try {
                write();
            } catch (const StorageException& e) {
                QVERIFY2(e.toString().startsWith(expected), qPrintable(e.toString()));
                return;
            }
            QFAIL("stored");
        };
        // An unchanged line means that the statement holds the bad figure. This works for NaN as
        // well, which is not equal to anything, so a line holding one never equals the valid line.
        if (badLine == line) {
            refused([&] { statements.insert(statement); });
            refused([&] { statements.insertBilling(statement, {"r1"}); });
        } else {
            refused([&] { v.repository.update(badLine); });
            refused([&] { v.repository.replaceProjectLines("p1", {badLine}); });
            // A new id makes this a line that is not stored yet, so saving is tried on its own and
            // not as a change of v1.
            badLine.id = QStringLiteral("v2");
            refused([&] { v.repository.save(badLine); });
        }
        // After a refusal no transaction may be left open, as later writes would become part of it
        // and be lost if it were never committed.
        QVERIFY(!v.f.db().inTransaction());
        QCOMPARE(statements.listByProject("p1"), QList<SalStatement>{});
        QCOMPARE(statements.billedRowIds("p1"), QSet<QString>{});
        // The valid line has to be there still, although replaceProjectLines was asked to swap the
        // project's lines for the bad one.
        QCOMPARE(v.repository.listByProject("p1"), QList<VariantItem>{line});
    }

    void statementReadingDefaults()
    {
        const FakeClock clock;
        // Most columns are absent here, one time is unreadable and one flag has an odd value.
        // Reading has to give a usable statement and not throw.
        const SalStatement s =
            SalRecord::fromMap({{"id", 3}, {"closed_at", "hier"}, {"is_signed", 2}}).toStatement(clock);
        QCOMPARE(s.id, 3);
        QCOMPARE(s.projectId, QString());
        QCOMPARE(s.currentAmount, 0.0);
        // An unreadable time and an absent one, as for the period start below, are both replaced
        // by the clock's time.
        QCOMPARE(s.closedAt, clock.now());
        QCOMPARE(s.periodStart, clock.now());
        // A stored 2 does not count as signed, so the flag is not simply read as "anything but
        // zero".
        QCOMPARE(s.isSigned, false);
    }

    void variantRowForm()
    {
        VariantItem v;
        v.id = "v1";
        v.projectId = "p1";
        v.description = "Mur";
        const sql::Row map = VariantRecord::fromItem(v).toMap();
        // One entry for each of the 12 columns of variant_records.
        QCOMPARE(map.size(), 12);
        // Values that are not set are stored as NULL, not as empty text, so that reading gives
        // them back as not set.
        QVERIFY(map.value("justification_doc_path").isNull());
        QVERIFY(map.value("approved_at").isNull());
        QCOMPARE(map.value("is_new_price"), sql::Value(0));
        QCOMPARE(VariantRecord::fromMap(map).toItem(), v);

        sql::Row unreadable = map;
        unreadable.insert("approved_at", "la semaine dernière");
        unreadable.insert("is_new_price", 1);
        const VariantItem read = VariantRecord::fromMap(unreadable).toItem();
        // Unlike the closing time of a statement, an unreadable approval time is not replaced by
        // the present. That would make the line look approved now.
        QCOMPARE(read.approvedAt, std::nullopt);
        QCOMPARE(read.isNewPrice, true);
    }

    // --- statements ---

    void nothingToBillWritesNothing_data()
    {
        QTest::addColumn<QList<ComputationRow>>("rows");
        QTest::newRow("no rows") << QList<ComputationRow>{};
        QTest::newRow("estimate rows only") << QList<ComputationRow>{makeRow("r1", "p1", 1, 2, 50, false)};
        // Executed, so it would be billed were it not for the statement key it already carries.
        ComputationRow billed = makeRow("r1", "p1", 1, 2, 50, true);
        billed.salId = 4;
        QTest::newRow("executed rows already billed") << QList<ComputationRow>{billed};
    }
    void nothingToBillWritesNothing()
    {
        QFETCH(QList<ComputationRow>, rows);
        Billing b;
        for (const ComputationRow& row : rows)
            b.f.insertRow(row);
        b.rows.reload();
        // Counted after the test's own reload, so that the comparison below covers what
        // closePeriod does. With nothing to bill it has to return before it touches the store or
        // the rows.
        const int reloads = b.rows.reloads;
        QCOMPARE(b.sal.closePeriod(b.closing()), std::nullopt);
        QCOMPARE(b.f.count("sal_records"), 0);
        QCOMPARE(b.rows.reloads, reloads);
    }

    void closingAPeriod()
    {
        Billing b;
        b.addFebruaryRows();
        // The rows come to 1000 + 500 = 1500. The 10 % discount leaves 1350, the 5 % withholding
        // is taken from that and is 67.5, and 1350 - 67.5 = 1282.5 is payable.
        const std::optional<SalStatement> s = b.sal.closePeriod(b.closing(10, 5));
        QVERIFY(s);
        QVERIFY(s->id > 0);
        QCOMPARE(s->salNumber, 1);
        QCOMPARE(s->previousAmount, 0.0);
        // The current amount is the value of the rows before the discount and the withholding. It
        // is this figure that later statements add up as previous amount.
        QCOMPARE(s->currentAmount, 1500.0);
        QCOMPARE(s->totalAmount, 1500.0);
        QCOMPARE(s->withholdingAmount, 67.5);
        QCOMPARE(s->netPayable, 1282.5);
        QCOMPARE(s->rowCount, 2);
        QCOMPARE(s->discountPercent, 10.0);
        QCOMPARE(s->withholdingPercent, 5.0);
        QCOMPARE(s->closedAt, b.f.clock.now());
        QCOMPARE(s->notes, QStringLiteral("Février"));
        QCOMPARE(s->isSigned, false);

        // Both executed rows carry the statement's key, the estimate row none.
        QCOMPARE(b.f.storedSalId("r1"), s->id);
        QCOMPARE(b.f.storedSalId("r2"), s->id);
        QCOMPARE(b.f.storedSalId("r3"), std::nullopt);
        // The rows holder was reloaded and the holder lists the statement as stored.
        QCOMPARE(b.rows.reloads, 2);
        // The reload is what brings the statement key into the rows on screen; until then they
        // would still look unbilled.
        QCOMPARE(b.rows.rows().at(0).salId, s->id);
        QCOMPARE(b.sal.state().items, QList<SalStatement>{*s});
        QCOMPARE(b.repository.listByProject("p1"), QList<SalStatement>{*s});

        // Closing again straight away finds no executed row without a key, so no empty statement
        // is made.
        QCOMPARE(b.sal.closePeriod(b.closing()), std::nullopt);
        QCOMPARE(b.f.count("sal_records"), 1);
    }

    void numberingAndPreviousAmount()
    {
        Billing b;
        b.addFebruaryRows();
        const SalStatement first = *b.sal.closePeriod(b.closing(0, 0));
        b.f.insertRow(makeRow("r4", "p1", 4, 3, 100, true));
        // Without this the holder would not show r4, and there would be nothing to bill.
        b.rows.reload();
        const std::optional<SalStatement> second = b.sal.closePeriod(b.closing(0, 0));
        QVERIFY(second);
        // The second statement bills r4 alone, 3 x 100 = 300. What came before is 1500, so the
        // total is 1800.
        QCOMPARE(second->salNumber, 2);
        QCOMPARE(second->previousAmount, 1500.0);
        QCOMPARE(second->currentAmount, 300.0);
        QCOMPARE(second->totalAmount, 1800.0);
        QVERIFY(second->id != first.id);
        QCOMPARE(b.f.storedSalId("r4"), second->id);
        QCOMPARE(b.sal.state().items.size(), 2);
    }

    void previousAmountComesFromTheProjectsStoredStatements()
    {
        Billing b;
        // The 999 of the other project must not appear in the amounts of p1.
        b.repository.insert(storedStatement("p2", 1, 999));
        b.repository.insert(storedStatement("p1", 1, 400));
        b.sal.load("p2"); // the holder shows another project's statements
        b.addFebruaryRows();
        const std::optional<SalStatement> s = b.sal.closePeriod(b.closing(0, 0));
        QVERIFY(s);
        // The number and the amount come from the stored statements of p1: one statement of 400,
        // so the next is number 2 and the total is 400 + 1500 = 1900. Taking them from the
        // holder's list would have given 999.
        QCOMPARE(s->salNumber, 2);
        QCOMPARE(s->previousAmount, 400.0);
        QCOMPARE(s->totalAmount, 1900.0);
    }

    void failureWhileStampingStoresNothing()
    {
        Billing b;
        b.addFebruaryRows();
        // Makes the stamping of r2 fail while r1 can be stamped. ABORT undoes just the statement
        // that failed and leaves the transaction open, so the statement record and a stamp on r1
        // go away only if the whole transaction is rolled back.
        b.f.db().exec(QStringLiteral("CREATE TRIGGER fail_stamp BEFORE UPDATE OF sal_id ON computation_rows "
                                     "WHEN NEW.row_id = 'r2' BEGIN SELECT RAISE(ABORT, 'injected'); END"));
        const QList<ComputationRow> shown = b.rows.rows();
        LogCapture log("SalNotifier");
        // A failure is reported by an empty result and a log message, not by an exception, so the
        // caller cannot tell it from "nothing to bill" by the result alone.
        QCOMPARE(b.sal.closePeriod(b.closing()), std::nullopt);
        QCOMPARE(b.f.count("sal_records"), 0);
        QCOMPARE(b.f.storedSalId("r1"), std::nullopt);
        QCOMPARE(b.f.storedSalId("r2"), std::nullopt);
        QCOMPARE(b.rows.rows(), shown);
        QCOMPARE(b.sal.state().items, QList<SalStatement>{});
        QCOMPARE(log.messages(), QStringList{"SAL closePeriod failed: injected (code 19)"});

        // Nothing was half-billed: once the fault is gone, both rows are billed
        // by statement number 1.
        b.f.db().exec(QStringLiteral("DROP TRIGGER fail_stamp"));
        const std::optional<SalStatement> s = b.sal.closePeriod(b.closing());
        QVERIFY(s);
        // The failed attempt used up no number.
        QCOMPARE(s->salNumber, 1);
        QCOMPARE(s->rowCount, 2);
    }

    void rowMissingFromTheStoreFailsTheWholeClose()
    {
        Billing b;
        b.addFebruaryRows();
        QList<ComputationRow> shown = b.rows.rows();
        // Shown on screen but never stored, so its stamp finds no row to update. That has to count
        // as a failure, or the statement would include an amount that no stored row carries.
        shown << makeRow("never-stored", "p1", 9, 1, 10, true);
        b.rows.show(shown);
        // Besides keeping the warning out of the output, this makes the test fail if the message
        // does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SAL closePeriod failed: Row never-stored"));
        QCOMPARE(b.sal.closePeriod(b.closing()), std::nullopt);
        QCOMPARE(b.f.count("sal_records"), 0);
        // The two rows that are stored have to stay unbilled as well, although nothing is wrong
        // with them.
        QCOMPARE(b.f.count("computation_rows", "sal_id IS NOT NULL"), 0);
    }

    void rowsShownUnbilledAfterAnUndoAreNotBilledAgain()
    {
        Billing b;
        b.addFebruaryRows();
        // The rows as they were with no statement key, kept to be shown again after the close.
        const QList<ComputationRow> beforeClose = b.rows.rows();
        const SalStatement s = *b.sal.closePeriod(b.closing());
        // An undo puts the rows as they were before the close back on screen;
        // the store keeps them billed.
        b.rows.show(beforeClose);
        // The rows on screen look unbilled, so the refusal has to come from what the store holds.
        // Trusting the screen would bill the same work twice.
        QCOMPARE(b.sal.closePeriod(b.closing()), std::nullopt);
        QCOMPARE(b.f.count("sal_records"), 1);
        QCOMPARE(b.f.storedSalId("r1"), s.id);
        QCOMPARE(b.f.storedSalId("r2"), s.id);

        // A row executed since then is billed alone.
        b.f.insertRow(makeRow("r4", "p1", 4, 2, 100, true));
        QList<ComputationRow> shown = beforeClose;
        shown << makeRow("r4", "p1", 4, 2, 100, true);
        b.rows.show(shown);
        const std::optional<SalStatement> next = b.sal.closePeriod(b.closing(0, 0));
        QVERIFY(next);
        QCOMPARE(next->rowCount, 1);
        // 2 x 100 = 200 for r4. Had r1 and r2 been billed again, this would be 1700.
        QCOMPARE(next->currentAmount, 200.0);
        QCOMPARE(next->previousAmount, 1500.0);
    }

    void failedStatementLoadKeepsTheList()
    {
        Billing b;
        b.repository.insert(storedStatement("p1", 1, 100));
        b.sal.load("p1");
        const SalState before = b.sal.state();
        // An INTEGER column in SQLite keeps 0.5 as it is, because it cannot become a whole number
        // without loss. Such a flag cannot be read, which makes the load of p2 fail.
        b.f.db().exec(QStringLiteral("INSERT INTO sal_records (project_id, sal_number, is_signed) VALUES ('p2', 1, 0.5)"));
        b.sal.load("p2");
        // The list of p1 stays on display after the failure. The variants holder does the
        // opposite, as failedLoadShowsNoOtherProjectsLines checks.
        QCOMPARE(b.sal.state(), before);
    }

    // --- variants ---

    void baselineGroupsEstimateRowsByExactDescription()
    {
        Variants v;
        v.f.insertRow(makeRow("r1", "p1", 1, 2, 10, false, "Mur"));
        v.f.insertRow(makeRow("r2", "p1", 2, 1, 11, false, "mur"));
        v.f.insertRow(makeRow("r3", "p1", 3, 3, 12, false, "Mur"));
        v.f.insertRow(makeRow("r4", "p1", 4, 8, 99, true, "Mur")); // executed: not in the baseline
        v.f.insertRow(makeRow("r5", "p1", 5, 1, 5, false, "Dalle"));
        v.rows.reload();
        v.variants.snapshotBaseline("p1");

        const QList<VariantItem> items = v.variants.state().items;
        // The order is case-sensitive, with capitals before small letters, so "Mur" and "mur" are
        // two lines and stand in this order.
        QCOMPARE(descriptions(items), (QStringList{"Dalle", "Mur", "mur"}));
        const VariantItem mur = items.at(1);
        // The group takes the price of its first row, 10, not 12 or an average. The quantities are
        // added: 2 + 3 = 5, without the 8 of the executed row.
        QCOMPARE(mur.unitPrice, 10.0);
        QCOMPARE(mur.baselineQuantity, 5.0);
        QCOMPARE(mur.approvedQuantity, 5.0);
        QCOMPARE(mur.isNewPrice, false);
        QCOMPARE(mur.projectId, QStringLiteral("p1"));
        QCOMPARE(mur.approvedAt, std::nullopt);
        QCOMPARE(mur.justificationDocPath, std::nullopt);
        // The lines get random ids of their own, not those of the rows they were made from.
        QVERIFY(QUuid::fromString(mur.id).version() == QUuid::Random);
        QCOMPARE(items.at(2).unitPrice, 11.0);
        QCOMPARE(v.variants.state().loading, false);
        QCOMPARE(v.repository.listByProject("p1"), items);
    }

    void snapshotReplacesEveryEarlierLine()
    {
        Variants v;
        v.repository.save(v.line("old", "p1", "Ancien"));
        v.repository.save(v.line("other", "p2", "Autre projet"));
        // Needed before addNewPrice, which takes its project from the last load.
        v.variants.load("p1");
        v.variants.addNewPrice("Prix nouveau", "Justif", "NP-1", 2, 30);
        v.f.insertRow(makeRow("r1", "p1", 1, 2, 10, false, "Mur"));
        v.rows.reload();
        v.variants.snapshotBaseline("p1");
        // The earlier baseline and the new price are both gone, so a snapshot also discards prices
        // that were added by hand.
        QCOMPARE(descriptions(v.repository.listByProject("p1")), QStringList{"Mur"});
        QCOMPARE(descriptions(v.variants.state().items), QStringList{"Mur"});
        QCOMPARE(v.f.count("variant_records", "project_id = 'p2'"), 1);
    }

    void failedSnapshotKeepsTheOldBaseline()
    {
        Variants v;
        v.repository.save(v.line("old-1", "p1", "Ancien 1"));
        v.repository.save(v.line("old-2", "p1", "Ancien 2"));
        v.f.insertRow(makeRow("r1", "p1", 1, 2, 10, false, "Mur"));
        v.f.insertRow(makeRow("r2", "p1", 2, 2, 10, false, "Dalle"));
        v.rows.reload();
        // Lets "Mur" through and stops "Dalle", so the failure can come when old lines have been
        // removed and a new one written.
        v.f.db().exec(QStringLiteral("CREATE TRIGGER fail_line BEFORE INSERT ON variant_records "
                                     "WHEN NEW.description = 'Dalle' BEGIN SELECT RAISE(ABORT, 'injected'); END"));
        const auto before = v.f.db().query("SELECT * FROM variant_records ORDER BY id");
        // Here the error reaches the caller, unlike in closePeriod, which logs it and returns
        // nothing.
        QVERIFY_THROWS_EXCEPTION(sql::SqliteError, (void)v.variants.snapshotBaseline("p1"));
        QCOMPARE(v.f.db().query("SELECT * FROM variant_records ORDER BY id"), before);
    }

    void approvingALine()
    {
        Variants v;
        VariantItem line = v.line("v1", "p1", "Mur");
        // An earlier approver's name, there to show that a new approval clears it.
        line.approvedBy = "Marc";
        v.repository.save(line);
        v.repository.save(v.line("v2", "p1", "Toit"));
        v.variants.load("p1");
        v.variants.setApprovedQuantity("v1", 4.5);
        // The line keeps its place in the list. The baseline stays at 3, so the difference to the
        // approved 4.5 can still be seen.
        const VariantItem approved = v.variants.state().items.at(0);
        QCOMPARE(approved.approvedQuantity, 4.5);
        QCOMPARE(approved.approvedAt, v.f.clock.now());
        QCOMPARE(approved.approvedBy, QString());
        QCOMPARE(approved.baselineQuantity, 3.0);
        QCOMPARE(v.repository.listByProject("p1").at(0), approved);

        QSignalSpy changes(&v.variants, &StateHolderBase::changed);
        v.variants.setApprovedQuantity("unknown", 1);
        // An unknown id is ignored without a signal, so views are not redrawn for nothing.
        QCOMPARE(changes.count(), 0);
    }

    void newPriceIsAppendedUnsorted()
    {
        Variants v;
        v.repository.save(v.line("v1", "p1", "Mur"));
        v.variants.load("p1");
        v.variants.addNewPrice("Acrotère", "Non prévu", "NP-2", 6, 45);
        const VariantItem added = v.variants.state().items.last();
        // "Acrotère" would sort before "Mur" but stands last, as a new price is put at the end of
        // the list.
        QCOMPARE(descriptions(v.variants.state().items), (QStringList{"Mur", "Acrotère"}));
        QCOMPARE(added.isNewPrice, true);
        // The work was not in the estimate, so its baseline is 0 and the whole quantity counts as
        // a change. It is approved at once, with the clock's time.
        QCOMPARE(added.baselineQuantity, 0.0);
        QCOMPARE(added.approvedQuantity, 6.0);
        QCOMPARE(added.unitPrice, 45.0);
        QCOMPARE(added.justificationNote, QStringLiteral("Non prévu"));
        QCOMPARE(added.priceReference, QStringLiteral("NP-2"));
        QCOMPARE(added.approvedAt, v.f.clock.now());
        QCOMPARE(added.projectId, QStringLiteral("p1"));
        QVERIFY(v.repository.listByProject("p1").contains(added));
    }

    void newPriceBeforeAnyLoadFails()
    {
        Variants v;
        // The project comes from a load, and the open project is not used in its place even though
        // it is set to p1. The call throws before anything is stored or shown.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, v.variants.addNewPrice("A", "", "", 1, 1));
        QCOMPARE(v.f.count("variant_records"), 0);
        QCOMPARE(v.variants.state(), VariantsState{});
    }

    void deletingALine()
    {
        Variants v;
        v.repository.save(v.line("v1", "p1", "Mur"));
        v.repository.save(v.line("v2", "p1", "Toit"));
        v.variants.load("p1");
        v.variants.deleteVariant("v1");
        QCOMPARE(descriptions(v.variants.state().items), QStringList{"Toit"});
        QCOMPARE(v.f.count("variant_records"), 1);
    }

    void failedLoadShowsNoOtherProjectsLines()
    {
        Variants v;
        v.repository.save(v.line("a1", "p-a", "Ligne de A"));
        // The open project and the loaded one are set separately, so both steps are needed to move
        // to another project.
        v.openProject.update("p-a");
        v.variants.load("p-a");
        QCOMPARE(v.variants.state().items.size(), 1);
        // p-b holds a row that cannot be read.
        v.f.db().exec(QStringLiteral("INSERT INTO variant_records (id, project_id, is_new_price) "
                                     "VALUES ('b1', 'p-b', 0.5)"));
        QList<bool> loadingSeen;
        connect(&v.variants, &StateHolderBase::changed, [&] { loadingSeen << v.variants.state().loading; });
        v.openProject.update("p-b");
        v.variants.load("p-b");
        // One change when the load begins and one when it ends. The second has to come after a
        // failure too, or the list would stay in its loading state.
        QCOMPARE(loadingSeen, (QList<bool>{true, false}));
        // After the failure the list is empty. Lines of the project shown before would look as if
        // they belonged to p-b.
        QCOMPARE(v.variants.state(), VariantsState{});
        // The holder counts as being on p-b even though its lines could not be read.
        QCOMPARE(v.variants.projectId(), QStringLiteral("p-b"));
    }

    // A reset asked while the list still shows the lines of a project that
    // is no longer open deletes nothing: neither those lines nor the open
    // project's, which nobody is looking at.
    void resetInFrontOfAnotherProjectsLinesDeletesNothing()
    {
        Variants v;
        v.repository.save(v.line("a1", "p-a", "Ligne de A"));
        v.repository.save(v.line("b1", "p-b", "Ligne de B"));
        v.openProject.update("p-a");
        v.variants.load("p-a");
        v.openProject.update("p-b"); // another project opened; the list still shows A's
        // The loaded project is p-a and the open one p-b. The reset returns false in that case, so
        // the caller can tell that nothing was done.
        QVERIFY(!v.variants.resetBaseline());
        QCOMPARE(descriptions(v.variants.state().items), QStringList{"Ligne de A"});
        QCOMPARE(v.f.count("variant_records", "project_id = 'p-a'"), 1);
        QCOMPARE(v.f.count("variant_records", "project_id = 'p-b'"), 1);
    }

    void resetOfTheLoadedProject()
    {
        Variants v;
        v.repository.save(v.line("v1", "p1", "Mur"));
        v.repository.save(v.line("v2", "p1", "Toit"));
        v.variants.load("p1");
        // Here the loaded project and the open one are both p1, so the reset goes through: it
        // deletes the stored lines and empties the list.
        v.variants.resetBaseline();
        QCOMPARE(v.f.count("variant_records"), 0);
        QCOMPARE(v.variants.state(), VariantsState{});
    }

    // --- in-memory holders ---

    void priceRevisionsInMemory()
    {
        PriceRevisionsNotifier revisions;
        const PriceRevisionItem acier{"Acier", 1.2, 1.5, 800, 10};
        const PriceRevisionItem ciment{"Ciment", 95, 90, 40, 5};
        revisions.add(acier);
        revisions.add(ciment);
        // With two items the valid positions are 0 and 1. A position beyond the end is ignored and
        // leaves the list as it was.
        revisions.removeAt(5);
        QCOMPARE(revisions.state(), (QList<PriceRevisionItem>{acier, ciment}));
        revisions.removeAt(0);
        QCOMPARE(revisions.state(), QList<PriceRevisionItem>{ciment});
    }

    void economicSummarySettings()
    {
        EconomicSummarySettingsNotifier settings;
        QCOMPARE(settings.state().technicalFeesPercent, 10.0);
        QCOMPARE(settings.state().vatPercent, 10.0);
        QCOMPARE(settings.state().contingencyPercent, 5.0);
        // Adds up the six amounts that start at zero, to check them in one comparison.
        QCOMPARE(settings.state().worksTotal + settings.state().safetyCosts + settings.state().discountPercent
                     + settings.state().variantBalance + settings.state().executedAmount
                     + settings.state().paidAmount,
                 0.0);
        settings.setVatPercent(20);
        settings.setSafetyCosts(1200);
        EconomicSummary expected;
        expected.vatPercent = 20;
        expected.safetyCosts = 1200;
        // Compares the whole summary, so a setter that changed a second field as well would be
        // noticed.
        QCOMPARE(settings.state(), expected);
    }
};

QTEST_GUILESS_MAIN(TestBilling)
#include "tst_billing.moc"
