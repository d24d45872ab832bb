// Row templates: the saved JSON, saving and applying through the rows
// holder over a real database, templates written by older installations,
// and an apply that fails halfway.

#include "store/templates/project_templates.h"

#include "core/errors.h"
#include "store/rows/computation_rows_notifier.h"
#include "tests/store/rows_test_fixture.h"
#include "tests/support/test_support.h"

#include <QUuid>

#include <algorithm>
#include <QtTest>

// Lets the data tables carry whole rows: addColumn and QFETCH look a column up by its meta-type.
// The macro specializes a Qt template, so it has to stay at global scope, outside the namespaces.
Q_DECLARE_METATYPE(qd::ComputationRow)

using namespace qd;
using namespace qd::test;

namespace {

const QString kSource = QStringLiteral("p1");
const QString kTarget = QStringLiteral("p2");

// Holds one fixture with its own database and puts the rows holder on top of it. Tests change rows
// through holder(), call settle(), and only then read state() or the tables.
struct TemplateRig {
    RowsFixture f;

    // The rows are stored before the project is opened, so the load inside open() finds them.
    // Without arguments the source project starts empty.
    explicit TemplateRig(const QList<ComputationRow>& stored = {})
    {
        for (const ComputationRow& r : stored)
            f.store(r);
        open(kSource);
    }
    ComputationRowsNotifier& holder() { return f.container.get<ComputationRowsNotifier>(); }
    ProjectTemplateRepository& repository() { return f.container.get<ProjectTemplateRepository>(); }
    // Makes the project current first, because loadRows() takes no project argument. A row stored
    // straight into the database afterwards needs another open() to reach the holder's state.
    void open(const QString& project)
    {
        f.project().update(project);
        holder().loadRows();
        settle();
    }
    // Gives the saved JSON only when the table holds exactly one template. With none or several it
    // returns a null string, so a comparison with the expected text fails instead of reading an
    // arbitrary row.
    QString onlyTemplateData()
    {
        const auto rows = f.db().query(QStringLiteral("SELECT template_data FROM project_templates"));
        return rows.size() == 1 ? *rows.front().value(QStringLiteral("template_data")).text() : QString();
    }
    // Writes the table directly, past saveTemplate(), so a test can pick the id, the creation time
    // and JSON that the current code would not write.
    void storeTemplate(const QString& id, const QString& name, const QString& data, const QString& createdAt)
    {
        f.db().insert(QStringLiteral("project_templates"),
                      sql::Row{{QStringLiteral("template_id"), id},
                               {QStringLiteral("template_name"), name},
                               {QStringLiteral("template_data"), data},
                               {QStringLiteral("created_at"), createdAt}});
    }
};

// A row in kg measured by two lines under a formula of its own.
ComputationRow linedRow(const QString& id, int order)
{
    ComputationRow r = makeRow(id, kSource, order, QStringLiteral("steel"), CategoryType::demolition);
    r.rowUnitType = UnitType::kg;
    r.calcMode = CalcMode::area;
    r.unitPrice = 3.25;
    r.calcDensity = 7.85;
    // The first line leaves its own formula and density at their defaults and the second sets
    // both, so the round trip covers measure lines of either kind.
    r.measureLines = {MeasureLine{.count = 4, .length = 2.5, .width = 0.3, .label = QStringLiteral("beams")},
                      MeasureLine{.length = 1.2, .width = 1.2, .calcMode = CalcMode::volume, .density = 1}};
    return r;
}

// Every field a template carries set away from its default; an estimate row.
ComputationRow fullRow(const QString& id, int order)
{
    ComputationRow r = richRow(id, kSource, order);
    // comparable() does not reset these four fields, so they are cleared here. Otherwise a source
    // row with one of them set could differ from its applied copy, and a row with isAccounting set
    // would not be applied at all.
    r.isAccounting = false;
    r.measurementDate.reset();
    r.salId.reset();
    r.isExtra = false;
    return r;
}

// What a template must reproduce: everything but identity, position, zone,
// notes and the executed-row fields.
ComputationRow comparable(ComputationRow r)
{
    // Works on a copy, so the caller's row keeps its values. Both sides of a comparison must go
    // through it, and any field not reset here has to match exactly.
    r.id.clear();
    r.projectId.clear();
    r.orderNumber = 0;
    r.rowZoneId.clear();
    r.rowZoneName.clear();
    r.notes.clear();
    return r;
}

} // namespace

// Checks templates from both ends: what saveTemplate() writes into project_templates, and what
// applyTemplate() turns such text back into. Each test builds its own TemplateRig, so no rows or
// templates pass from one test to the next. Templates come either from the holder itself or from
// storeTemplate(), and results are checked in the holder's state, in the database, or in both.
class TestRowTemplates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs the slots by name: it runs the one ending in _data first, then the test once
    // for each row that was added.
    void savedJson_data();
    void savedJson();
    void roundTripKeepsRowsAndTotals();
    void oldTemplatesReadWithDefaults_data();
    void oldTemplatesReadWithDefaults();
    void applyIsAllOrNothing_data();
    void applyIsAllOrNothing();
    void listingDeletingAndUnknownIds();
};

void TestRowTemplates::savedJson_data()
{
    QTest::addColumn<ComputationRow>("row");
    QTest::addColumn<QString>("json");

    // No dimension is set on this row. The flat keys "length", "width" and "height" then say 0.0
    // while the same keys inside "dimensions" say null, so only the nested object tells unset from
    // zero.
    ComputationRow plain = makeRow(QStringLiteral("a"), kSource, 1);
    plain.unitPrice = 12;
    QTest::newRow("no note, no dimensions") << plain
        << QStringLiteral(R"([{"description":"Row a","category":"new_construction","unitPrice":12.0,)"
                          R"("customNote":"","length":0.0,"width":0.0,"height":0.0,"categoryLocked":0,)"
                          R"("sectionName":null,"unit":"m2","calcMode":"volume","multiplier":1.0,)"
                          R"("dimensions":{"length":null,"width":null,"height":null},"manualQuantity":null,)"
                          R"("calcDensity":null,"measureLines":[],"lineNote":"","laborPercent":0.0,)"
                          R"("materialPercent":0.0,"equipmentPercent":0.0,"overheadPercent":0.0,)"
                          R"("rentalType":"none","isSafety":0,"priceListItemId":null,"fromListing":0}])");

    QTest::newRow("every field") << fullRow(QStringLiteral("b"), 1)
        << QStringLiteral(R"([{"description":"Row b","category":"renovation","unitPrice":12.5,)"
                          R"("customNote":"note","length":1.5,"width":0.2,"height":3.0,"categoryLocked":1,)"
                          R"("sectionName":"masonry","unit":"m3","calcMode":"wall_area","multiplier":2.0,)"
                          R"("dimensions":{"length":1.5,"width":0.2,"height":3.0},"manualQuantity":7.0,)"
                          R"("calcDensity":2.4,"measureLines":[{"n":2.0,"a":1.25,"t":"wall"}],"lineNote":"own",)"
                          R"("laborPercent":30.0,"materialPercent":50.0,"equipmentPercent":10.0,)"
                          R"("overheadPercent":10.0,"rentalType":"hot","isSafety":1,"priceListItemId":"art-1",)"
                          R"("fromListing":1}])");

    // Counterpart of the unset case: a length of 0 gives 0.0 inside "dimensions" too, while width
    // and height stay null there. The description also checks that quotes and backslashes are
    // escaped and that é is written as itself.
    ComputationRow zero = makeRow(QStringLiteral("c"), kSource, 1, {}, CategoryType::demolition);
    zero.length = 0;
    zero.description = QStringLiteral("Quote \" and \\ and é");
    QTest::newRow("a dimension of 0 and escaped text") << zero
        << QStringLiteral(R"([{"description":"Quote \" and \\ and é","category":"demolition","unitPrice":0.0,)"
                          R"("customNote":"","length":0.0,"width":0.0,"height":0.0,"categoryLocked":0,)"
                          R"("sectionName":null,"unit":"m2","calcMode":"volume","multiplier":1.0,)"
                          R"("dimensions":{"length":0.0,"width":null,"height":null},"manualQuantity":null,)"
                          R"("calcDensity":null,"measureLines":[],"lineNote":"","laborPercent":0.0,)"
                          R"("materialPercent":0.0,"equipmentPercent":0.0,"overheadPercent":0.0,)"
                          R"("rentalType":"none","isSafety":0,"priceListItemId":null,"fromListing":0}])");
}

void TestRowTemplates::savedJson()
{
    QFETCH(ComputationRow, row);
    QFETCH(QString, json);
    TemplateRig rig({row});
    // There is no settle() between the save and the reads below, so saveTemplate() must have
    // written the template by the time it returns.
    rig.holder().saveTemplate(QStringLiteral("T"));
    // Compares the text itself, not parsed JSON, so key order, spacing and number format such as
    // 12.0 are part of what is checked.
    QCOMPARE(rig.onlyTemplateData(), json);
    const auto stored = rig.f.db().query(QStringLiteral("SELECT template_name, created_at FROM project_templates"));
    QCOMPARE(*stored.front().value(QStringLiteral("template_name")).text(), QStringLiteral("T"));
    QCOMPARE(*stored.front().value(QStringLiteral("created_at")).text(), QStringLiteral("2026-03-01T09:00:00.000"));
}

void TestRowTemplates::roundTripKeepsRowsAndTotals()
{
    // A length of 0 must come back as 0 and not as unset, even though the flat "length" key reads
    // 0.0 in both cases.
    ComputationRow zeroLength = makeRow(QStringLiteral("z"), kSource, 3);
    zeroLength.length = 0;
    zeroLength.measureLines = {MeasureLine{.count = 2, .length = 3}};
    zeroLength.unitPrice = 5;
    // The executed row stands last on purpose: the loop below matches applied[i] with source[i]
    // for the first three, and a skipped row in the middle would shift the indexes.
    ComputationRow executed = makeRow(QStringLiteral("x"), kSource, 4);
    executed.isAccounting = true;
    executed.unitPrice = 99;
    const QList<ComputationRow> source{fullRow(QStringLiteral("f"), 1), linedRow(QStringLiteral("l"), 2),
                                       zeroLength, executed};
    TemplateRig rig(source);
    rig.holder().saveTemplate(QStringLiteral("Walls"));

    // Occupies order number 1 in the target project, so the applied rows have to continue from 2.
    // It is stored before open() so that the holder loads it.
    ComputationRow existing = makeRow(QStringLiteral("e"), kTarget, 1);
    rig.f.store(existing);
    rig.open(kTarget);
    rig.holder().applyTemplate(rig.repository().listTemplates().value(0).templateId);
    settle();

    const ComputationRowsState& s = rig.holder().state();
    QCOMPARE(s.error, std::nullopt);
    QVERIFY(s.canUndo);
    // After the existing row, the estimate rows in their order (the
    // reload shows them in display order); the executed row stays with its
    // project.
    QCOMPARE(s.rows.size(), 4);
    QList<ComputationRow> applied;
    for (const ComputationRow& r : s.rows) {
        if (r.id != existing.id)
            applied << r;
    }
    // Restores template order, since display order may differ from it and the checks below go by
    // index.
    std::sort(applied.begin(), applied.end(),
              [](const ComputationRow& a, const ComputationRow& b) { return a.orderNumber < b.orderNumber; });
    QCOMPARE(applied.size(), 3);
    QCOMPARE(rig.f.liveIds(kTarget).size(), 4);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(comparable(applied[i]), comparable(source[i]));
        QCOMPARE(applied[i].projectId, kTarget);
        // The existing row holds 1, so the three applied rows take 2, 3 and 4.
        QCOMPARE(applied[i].orderNumber, i + 2);
        QVERIFY(!applied[i].isAccounting);
        // The row is checked once as the holder shows it and once as the database stores it, so a
        // field that is lost only on writing is noticed.
        QCOMPARE(comparable(rig.f.storedRow(applied[i].id)), comparable(source[i]));
        // Compares the amounts as well: a change in formula, density or measure lines that alters
        // the quantity would change the money.
        QCOMPARE(computeRowQuantity(applied[i]) * applied[i].unitPrice,
                 computeRowQuantity(source[i]) * source[i].unitPrice);
    }

    // One undo takes the whole template back.
    rig.holder().undo();
    settle();
    QCOMPARE(rig.f.liveIds(kTarget), QStringList{existing.id});
}

void TestRowTemplates::oldTemplatesReadWithDefaults_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<ComputationRow>("expected");

    ComputationRow base; // a new row: m2, volume, count 1, no lines
    QTest::newRow("empty object") << QStringLiteral("{}") << base;

    // These nine keys include no "dimensions" object, so the flat values count as real: width 0.0
    // and height 0 become 0, not unset. In newer templates the nested null wins over a flat 0.0,
    // which the round trip relies on for rows without dimensions.
    ComputationRow full = base;
    full.description = QStringLiteral("Plaster");
    full.category = CategoryType::demolition;
    full.unitPrice = 14;
    full.customNote = QStringLiteral("n");
    full.length = 2.5;
    full.width = 0;
    full.height = 0;
    full.categoryLocked = true;
    full.sectionName = QStringLiteral("plaster");
    QTest::newRow("every old key, category in capitals, 0 kept as 0")
        << QStringLiteral(R"({"description":"Plaster","category":"DEMOLITION","unitPrice":14,"customNote":"n",)"
                          R"("length":2.5,"width":0.0,"height":0,"categoryLocked":1,"sectionName":"plaster"})")
        << full;

    // An unknown category falls back to renovation, while the empty note, the flag 2 and the null
    // section all leave their fields as in a new row.
    ComputationRow other = base;
    other.category = CategoryType::renovation;
    QTest::newRow("unknown category, empty note, flag 2, null section")
        << QStringLiteral(R"({"category":"roofing","customNote":"","categoryLocked":2,"sectionName":null})")
        << other;
}

void TestRowTemplates::oldTemplatesReadWithDefaults()
{
    QFETCH(QString, object);
    QFETCH(ComputationRow, expected);
    TemplateRig rig;
    // The brackets make the single object a list, the form a template must have to be applied.
    rig.storeTemplate(QStringLiteral("t1"), QStringLiteral("Old"), QLatin1Char('[') + object + QLatin1Char(']'),
                      QStringLiteral("2025-01-01T10:00:00.000"));
    rig.holder().applyTemplate(QStringLiteral("t1"));
    settle();
    QCOMPARE(rig.holder().state().error, std::nullopt);
    QCOMPARE(rig.holder().state().rows.size(), 1);
    QCOMPARE(comparable(rig.holder().state().rows[0]), comparable(expected));
}

void TestRowTemplates::applyIsAllOrNothing_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("failingInsert");
    QTest::addColumn<QString>("error");

    // The row that gets refused comes third, so two inserts have already succeeded when the
    // failure happens.
    const QString three = QStringLiteral(R"([{"description":"one"},{"description":"two"},{"description":"boom"}])");
    QTest::newRow("third insert refused")
        << three << true << QString(); // the store's own text, holding "refused"
    // The first object is valid and the fault sits in the second, so reading must fail as a whole.
    // The text "12" is refused, not converted to a number.
    QTest::newRow("value of the wrong kind")
        << QStringLiteral(R"([{"description":"one"},{"unitPrice":"12"}])") << false
        << QStringLiteral("AppException: Failed to read template row (\"unitPrice\" is not a number)");
    QTest::newRow("lines of the wrong kind")
        << QStringLiteral(R"([{"description":"one","measureLines":[{"n":"2"}]}])") << false
        << QStringLiteral("AppException: Failed to read template row (\"measureLines\" is not a list of measure lines)");
    // The element 3 is not an object, so the message speaks of the template as a whole and not of
    // one row's field.
    QTest::newRow("not a list of rows") << QStringLiteral(R"([{"description":"one"}, 3])") << false
        << QStringLiteral("AppException: Failed to read template (template_data holds a value that is not a row)");
}

void TestRowTemplates::applyIsAllOrNothing()
{
    QFETCH(QString, data);
    QFETCH(bool, failingInsert);
    QFETCH(QString, error);
    TemplateRig rig({makeRow(QStringLiteral("a"), kSource, 1)});
    rig.storeTemplate(QStringLiteral("t1"), QStringLiteral("T"), data, QStringLiteral("2025-01-01T10:00:00.000"));
    if (failingInsert) {
        // In SQLite, RAISE(ABORT) undoes only the failing statement and leaves the transaction
        // open with its earlier changes. Rows "one" and "two" therefore disappear only if the
        // apply itself rolls back.
        rig.f.db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON computation_rows "
                                       "WHEN NEW.description = 'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    // A copy taken before the apply, to compare with the state afterwards.
    const QList<ComputationRow> before = rig.holder().state().rows;
    rig.holder().applyTemplate(QStringLiteral("t1"));
    settle();

    const ComputationRowsState& s = rig.holder().state();
    QVERIFY(s.error.has_value());
    if (failingInsert)
        QVERIFY2(s.error->contains(QLatin1String("refused")), qPrintable(*s.error));
    else
        QCOMPARE(*s.error, error);
    QCOMPARE(s.rows, before);
    QCOMPARE(rig.f.liveIds(kSource), QStringList{QStringLiteral("a")});
    // Counts the table without any condition, so a leftover row would show even if it belonged to
    // another project or were not among the live ids.
    QCOMPARE(rig.f.db().queryValue(QStringLiteral("SELECT COUNT(*) FROM computation_rows")).integer(), 1);
}

void TestRowTemplates::listingDeletingAndUnknownIds()
{
    TemplateRig rig({makeRow(QStringLiteral("a"), kSource, 1), makeRow(QStringLiteral("b"), kSource, 2)});
    rig.holder().saveTemplate(QStringLiteral("Older"));
    // Gives the two templates different creation times. The list is expected newest first, and
    // equal times would leave their order open.
    rig.f.clock->advanceSecs(60);
    rig.holder().saveTemplate(QStringLiteral("Newer"));
    rig.storeTemplate(QStringLiteral("t-empty"), QStringLiteral("Empty"), QStringLiteral("[]"),
                      QStringLiteral("2020-01-01T00:00:00.000"));

    const QList<ProjectTemplate> listed = rig.repository().listTemplates();
    QCOMPARE(listed.size(), 3);
    QCOMPARE(listed[0].templateName, QStringLiteral("Newer"));
    QCOMPARE(listed[0].rowCount, 2);
    QCOMPARE(listed[1].templateName, QStringLiteral("Older"));
    QCOMPARE(listed[2].rowCount, 0);
    QVERIFY(!QUuid::fromString(listed[0].templateId).isNull());
    // QUuid::Random is version 4, so the id must be a random UUID and not merely text that parses
    // as one.
    QCOMPARE(QUuid::fromString(listed[0].templateId).version(), QUuid::Random);

    // Removes the middle entry, which shows that deletion goes by id and leaves the other two
    // listed.
    rig.repository().deleteTemplate(listed[1].templateId);
    QCOMPARE(rig.repository().listTemplates().size(), 2);
    QCOMPARE(rig.repository().listTemplates()[0].templateName, QStringLiteral("Newer"));

    // An id that names no template adds nothing and reports nothing.
    rig.holder().applyTemplate(QStringLiteral("missing"));
    settle();
    QCOMPARE(rig.holder().state().error, std::nullopt);
    QCOMPARE(rig.f.liveIds(kSource).size(), 2);

    // A stored text that is not a list lists with no items, beside the
    // others; applying it reports the reading error and adds nothing.
    rig.storeTemplate(QStringLiteral("t-bad"), QStringLiteral("Bad"), QStringLiteral("{}"),
                      QStringLiteral("2020-01-02T00:00:00.000"));
    const QList<ProjectTemplate> withBad = rig.repository().listTemplates();
    QCOMPARE(withBad.size(), 3);
    // Sorted by creation time, the bad template falls between "Newer" from 2026 and "Empty" from
    // 2020-01-01, hence index 1.
    QCOMPARE(withBad[1].templateName, QStringLiteral("Bad"));
    QCOMPARE(withBad[1].rowCount, 0);
    rig.holder().applyTemplate(QStringLiteral("t-bad"));
    settle();
    QVERIFY(rig.holder().state().error.has_value());
    QCOMPARE(rig.f.liveIds(kSource).size(), 2);
}

// Runs the tests under a QCoreApplication, without a GUI. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRowTemplates)
#include "tst_row_templates.moc"
