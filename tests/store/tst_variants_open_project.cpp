// The variants holder works on the open project only: the one whose rows the
// rows holder holds. A call for another project, or on lines loaded for a
// project that is no longer open, changes nothing stored.

#include "store/billing/billing_notifiers.h"
#include "store/billing/billing_repositories.h"
#include "store/current_project.h"
#include "tests/store/lists_test_fixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace qd;
using namespace qd::test;

namespace {

struct OpenProject {
    StoreFixture f;
    VariantsRepository repository{f.app};
    FakeRows rows{f.app, QStringLiteral("p-a")};
    CurrentProjectIdProvider openProject{QStringLiteral("p-a")};
    VariantsNotifier variants{repository, rows, openProject, f.clock};

    OpenProject()
    {
        f.insertRow(makeRow("a1", "p-a", 1, 2, 10, false, "Mur de A"));
        f.insertRow(makeRow("b1", "p-b", 1, 5, 30, false, "Mur de B"));
        rows.reload();
        save("va", "p-a", "Ligne de A");
        save("vb", "p-b", "Ligne de B");
    }

    void save(const QString& id, const QString& project, const QString& description)
    {
        VariantItem item;
        item.id = id;
        item.projectId = project;
        item.description = description;
        item.baselineQuantity = 1;
        item.approvedQuantity = 1;
        item.unitPrice = 7;
        repository.save(item);
    }

    std::vector<sql::Row> stored() { return f.db().query("SELECT * FROM variant_records ORDER BY id"); }
};

} // namespace

class TestVariantsOpenProject : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A baseline asked for B while A's rows are held would be built from
    // A's rows under B's name.
    void baselineForAnotherProjectIsRefused()
    {
        OpenProject o;
        QVERIFY(o.variants.load("p-a"));
        const auto before = o.stored();
        const VariantsState shown = o.variants.state();

        QVERIFY(!o.variants.snapshotBaseline("p-b"));
        QVERIFY(!o.variants.snapshotBaseline(QString()));

        QVERIFY(o.stored() == before);
        QCOMPARE(o.variants.state(), shown);
    }

    void baselineOfTheOpenProject()
    {
        OpenProject o;
        QVERIFY(o.variants.snapshotBaseline("p-a"));
        QCOMPARE(o.variants.state().items.size(), 1);
        QCOMPARE(o.variants.state().items.at(0).description, QStringLiteral("Mur de A"));
        QCOMPARE(o.f.count("variant_records", "project_id = 'p-b'"), 1);
        QCOMPARE(o.f.count("variant_records", "description = 'Ligne de A'"), 0);
    }

    // Loading another project's lines shows none of them and leaves the
    // holder with no project, so that nothing can be filed under it.
    void loadOfAnotherProjectShowsNothing()
    {
        OpenProject o;
        QVERIFY(o.variants.load("p-a"));
        QVERIFY(!o.variants.load("p-b"));
        QCOMPARE(o.variants.state(), VariantsState{});
        QCOMPARE(o.variants.projectId(), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, o.variants.addNewPrice("NP", "", "", 1, 1));
        QCOMPARE(o.f.count("variant_records"), 2);
    }

    // After the user opened project B, the list still holds A's lines: every
    // change made through it is refused.
    void changesOnLinesOfAProjectNoLongerOpen()
    {
        OpenProject o;
        QVERIFY(o.variants.load("p-a"));
        o.openProject.update("p-b");
        const auto before = o.stored();
        QSignalSpy changes(&o.variants, &StateHolderBase::changed);

        QVERIFY_THROWS_EXCEPTION(std::logic_error, o.variants.addNewPrice("NP", "", "", 1, 1));
        o.variants.setApprovedQuantity("va", 9);
        o.variants.deleteVariant("va");
        QVERIFY(!o.variants.resetBaseline());

        QVERIFY(o.stored() == before);
        QCOMPARE(changes.count(), 0);
    }

    // Ids that are not in the open project's list are not deleted, even when
    // they exist in another project.
    void deletingAnUnlistedLineDeletesNothing()
    {
        OpenProject o;
        QVERIFY(o.variants.load("p-a"));
        o.variants.deleteVariant("vb");
        QCOMPARE(o.f.count("variant_records", "id = 'vb'"), 1);
        o.variants.deleteVariant("va");
        QCOMPARE(o.f.count("variant_records", "id = 'va'"), 0);
        QVERIFY(o.variants.state().items.isEmpty());
    }

    void resetOfTheOpenProjectKeepsOthers()
    {
        OpenProject o;
        QVERIFY(o.variants.load("p-a"));
        QVERIFY(o.variants.resetBaseline());
        QCOMPARE(o.f.count("variant_records", "project_id = 'p-a'"), 0);
        QCOMPARE(o.f.count("variant_records", "project_id = 'p-b'"), 1);
    }
};

QTEST_GUILESS_MAIN(TestVariantsOpenProject)
#include "tst_variants_open_project.moc"
