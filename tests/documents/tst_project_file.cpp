// The project file on real databases: what is written, byte for byte; what
// an import stores (new ids, owner, overrides) and what it refuses; that a
// failed import or copy leaves nothing behind.

#include "documents/project_file_repository.h"
#include "store/data_folder.h"
#include "store/photos/signatures.h"
#include "tests/store/tst_drafts_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <functional>
#include <sqlite3.h>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace qd;
using namespace qd::test;

namespace {

// A DraftsStore with the project file repository registered in its container, plus writers that
// put known values straight into the tables by SQL. Tests seed one rig, call files() for the code
// under test, then read the tables or signature files back. Two rigs in one test stand for two
// separate stores, such as a sender's and a receiver's.
struct FileRig : DraftsStore {
    explicit FileRig(const QString& user = QStringLiteral("alice")) : DraftsStore(account(user))
    {
        registerProjectFileRepository(container);
    }

    // Resolves the repository from the container on each call rather than keeping it, so a test
    // that changes the user gets whatever the container holds for the new one.
    std::shared_ptr<ProjectFileRepository> files() { return userScoped<ProjectFileRepository>(container); }
    QString nowText() const { return storedTimeText(clock->now()); }

    // Every column of config_drafts set, none left to its default.
    void putFullDraft(const QString& id, const QString& status = QStringLiteral("pending"),
                      const QString& createdAt = {}, int deleted = 0)
    {
        // An empty createdAt falls back to the rig's clock, and the same text then fills
        // created_at and updated_at. completed_at is set just for the status "completed" and
        // deleted_at just for a non-zero deleted flag, so the row stays consistent with its flags.
        const QString at = createdAt.isEmpty() ? nowText() : createdAt;
        // The owner is the literal 'alice', whatever user the rig was built for, so this seeds
        // projects for rigs with the default user. The quotes in the municipality, the backslash
        // in REF\1, the line break in the address and the accented letters are there to exercise
        // JSON escaping and non-ASCII output in the written file.
        db().exec(QStringLiteral(
                      "INSERT INTO config_drafts (draft_id, user_id, status, last_step, country, city, municipality, "
                      "project_date, client_type, client_name, client_surname, company_name, rccm_client, "
                      "technician_name, technician_surname, technician_title, technician_rccm, currency, language, "
                      "hourly_rate, k_sg, k_ui, created_at, updated_at, completed_at, is_deleted, deleted_at, "
                      "project_ref, project_address, client_address, technician_address) VALUES "
                      "(?, 'alice', ?, 'pricing', 'Italia', 'Milano', 'Città \"Alta\"', '2025-02-01T00:00:00.000', "
                      "'legal', 'Dupont & Fils', 'Jean', 'Dupont SA', 'RC-1', 'Marc', 'Rossi', 'Géomètre', 'T-9', "
                      "'EUR', 'it', 42.5, 0.15, 0.1, ?, ?, ?, ?, ?, 'REF\\1', 'Via Roma 1\nScala B', 'Rue 2', "
                      "'Piazza 3')"),
                  {id, status, at, at, status == QLatin1String("completed") ? sql::Value(at) : sql::Value(), deleted,
                   deleted ? sql::Value(at) : sql::Value()});
    }

    void putZone(const QString& zoneId, const QString& projectId, const QString& name)
    {
        // created_at is a fixed text rather than the clock's time, so a zone's stored values don't
        // depend on when the rig was built.
        db().exec(QStringLiteral("INSERT INTO zones (zone_id, project_id, name, floor, description, created_at) "
                                 "VALUES (?, ?, ?, 'P1', 'desc', '2025-01-05T10:00:00.000')"),
                  {zoneId, projectId, name});
    }

    // Every column of computation_rows set; its quantity and total are what
    // its fields give (2 x 1.25 x 0.1, at 12.3).
    void putFullRow(const QString& rowId, const QString& projectId, int order, const QString& zoneId,
                    int deleted = 0, const sql::Value& salId = {})
    {
        // An import works out quantity and total again, and the round trip compares bytes, so
        // these figures must stay in step with the fields: 2 x 1.25 x 0.1 = 0.25, and 0.25 x 12.3
        // = 3.075. height stays NULL so that a null real is covered too. is_accounting is order %
        // 2, giving odd rows 1 and even rows 0, so both values of the flag turn up.
        db().exec(QStringLiteral(
                      "INSERT INTO computation_rows (row_id, project_id, order_number, description, category, "
                      "custom_note, multiplier, length, width, height, quantity, unit_price, total, category_locked, "
                      "section_name, manual_quantity, row_unit_type, row_zone_id, row_zone_name, calc_mode, notes, "
                      "is_accounting, measurement_date, sal_id, is_extra, labor_percent, material_percent, "
                      "equipment_percent, overhead_percent, rental_type, is_safety, price_list_item_id, "
                      "measure_lines, is_deleted, deleted_at, line_note, calc_density, from_listing) VALUES "
                      "(?, ?, ?, ?, 'renovation', 'note', 2.0, 1.25, 0.1, NULL, 0.25, 12.3, 3.075, 1, 'structure', "
                      "3.0, 'm3', ?, 'Zone name', 'volume', 'n', ?, '2025-03-01T00:00:00.000', ?, 1, 10.0, 20.5, "
                      "30.0, 39.5, 'daily', 1, 'article-7', "
                      "'[{\"label\":\"a\",\"multiplier\":2.0,\"length\":1.0}]', ?, ?, 'line', 2.4, 1)"),
                  {rowId, projectId, order, QStringLiteral("Row ") + rowId, zoneId, order % 2, salId, deleted,
                   deleted ? sql::Value(nowText()) : sql::Value()});
    }

    void putPricing(const QString& projectId, double margin, double tax)
    {
        db().exec(QStringLiteral("INSERT INTO project_pricing (project_id, margin_percent, tax2_percent) "
                                 "VALUES (?, ?, ?)"),
                  {projectId, margin, tax});
    }

    void putSignature(const QString& projectId, SignatureRole role, const QByteArray& bytes)
    {
        // Signatures are kept as files found through KnownFolders, not as columns, which is why
        // the atomicity tests must check the disk as well as the tables.
        writeSignatureImage(get<KnownFolders>(), projectId, role, bytes);
    }

    std::optional<QByteArray> signature(const QString& projectId, SignatureRole role)
    {
        // An empty optional means that no signature could be read for that role; tests use it to
        // tell a skipped signature from a stored one.
        return readSignatureImage(get<KnownFolders>(), projectId, role);
    }

    // The project "P" with two zones, three rows (one soft-deleted, one in a
    // zone of another project), pricing and both signatures.
    void putFullProject()
    {
        putFullDraft(QStringLiteral("P"));
        putZone(QStringLiteral("z1"), QStringLiteral("P"), QStringLiteral("Ground"));
        putZone(QStringLiteral("z2"), QStringLiteral("P"), QStringLiteral("First"));
        // r2 is stored ahead of r1 although its order_number is higher, so a file listing r1 first
        // proves sorting by order_number and not by insertion. The zones are crossed as well, r1
        // in z2 and r2 in z1, so a zone mapping that merely followed position would be caught.
        putFullRow(QStringLiteral("r2"), QStringLiteral("P"), 2, QStringLiteral("z1"));
        putFullRow(QStringLiteral("r1"), QStringLiteral("P"), 1, QStringLiteral("z2"));
        putFullRow(QStringLiteral("r3"), QStringLiteral("P"), 3, QStringLiteral("z1"), 1);
        // The zone "elsewhere" has no record in this project. It must pass through saving,
        // importing and copying unchanged, because there is no new zone id to map it to.
        putFullRow(QStringLiteral("r4"), QStringLiteral("P"), 4, QStringLiteral("elsewhere"));
        putPricing(QStringLiteral("P"), 12.5, -3.0);
        // The lengths are given explicitly and must match the bytes: 8 header bytes and "tech"
        // make 12, 4 header bytes and "jpeg-client" make 15. Both hold bytes that are not valid
        // UTF-8, so a signature handled as text anywhere on the way would come back changed.
        putSignature(QStringLiteral("P"), SignatureRole::technician, QByteArray("\x89PNG\r\n\x1a\ntech", 12));
        putSignature(QStringLiteral("P"), SignatureRole::client, QByteArray("\xff\xd8\xff\xe0jpeg-client", 15));
    }

    qint64 projectCount() { return count(QStringLiteral("config_drafts")); }
    // Rows in every table the import writes.
    qint64 storedRecords()
    {
        // The sum is over whole tables with no filter by project or user, so a stray record under
        // any id shows up. Signature files are not part of it and need their own check.
        return count(QStringLiteral("config_drafts")) + count(QStringLiteral("computation_rows")) +
               count(QStringLiteral("zones")) + count(QStringLiteral("project_pricing"));
    }
};

QJsonObject parse(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // qFatal ends the whole run. QVERIFY and QCOMPARE can't be used here, since on failure they
    // return without a value and this function must return an object.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("written file is not a JSON object");
    return doc.object();
}

QStringList ids(const QJsonObject& file, const char* list, const char* key)
{
    // Collects one text member from each item of a list, in file order. A missing list yields an
    // empty result, and an item without the key yields an empty string, so callers should compare
    // sizes or whole lists before indexing.
    QStringList out;
    for (const QJsonValue& v : file.value(QLatin1String(list)).toArray())
        out << v.toObject().value(QLatin1String(key)).toString();
    return out;
}

QString minimalFile(const QString& extra = {})
{
    // The smallest file the reader accepts. extra is pasted between the project object and the
    // closing brace, so it must start with a comma. It may repeat a key given here: ",
    // \"version\": 1" yields two version members, which the tests rely on the reader to accept.
    return QStringLiteral("{\"format\": \"quorel-devis-project\", \"version\": 2, \"project\": "
                          "{\"client_name\": \"X\"}") +
           extra + QStringLiteral("}");
}

QString formatCode(const std::function<void()>& run)
{
    // Runs the action and returns the error code carried by a ProjectFileFormatError. Other
    // exceptions pass through and fail the test, so a storage failure can't be mistaken for a
    // refused file. When nothing is thrown, the returned placeholder matches no real code and the
    // caller's comparison fails with a readable message.
    try {
        run();
    } catch (const ProjectFileFormatError& e) {
        return e.message();
    }
    return QStringLiteral("<no format error>");
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table whose rows
// its namesake then fetches by column name. Tests share no state: each builds its own rigs, so
// their order doesn't matter.
class TestProjectFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Save, open in a fresh database as another user, save again: the same
    // bytes but for the new ids.
    void roundTripIsByteExactButForIds()
    {
        FileRig source;
        source.putFullProject();
        const QString saved = source.files()->buildProjectFileJson(QStringLiteral("P"));

        FileRig target(QStringLiteral("bob"));
        const QString newId = target.files()->importProjectFile(saved);
        const QString resaved = target.files()->buildProjectFileJson(newId);

        const QJsonObject before = parse(saved);
        const QJsonObject after = parse(resaved);
        // r3 is soft-deleted and so is missing, while r4 stays although its zone belongs to
        // another project.
        QCOMPARE(ids(before, "rows", "row_id"), (QStringList{"r1", "r2", "r4"}));
        QCOMPARE(ids(before, "zones", "zone_id"), (QStringList{"z1", "z2"}));

        QString expected = saved;
        // The expected text is the first file with the ids swapped. The search includes the
        // quotation marks so that only a whole value matches: "P" is replaced, but the zones'
        // floor "P1" is left alone.
        expected.replace(QStringLiteral("\"P\""), QLatin1Char('"') + newId + QLatin1Char('"'));
        const QStringList oldRows = ids(before, "rows", "row_id"), newRows = ids(after, "rows", "row_id");
        const QStringList oldZones = ids(before, "zones", "zone_id"), newZones = ids(after, "zones", "zone_id");
        QCOMPARE(newRows.size(), 3);
        QCOMPARE(newZones.size(), 2);
        // A zone id stands both in the zone record and in the row_zone_id of its rows, and
        // replace() changes every occurrence. The comparison therefore also proves that imported
        // rows point at the new zones: a row still holding "z1" would differ. "elsewhere" is not
        // replaced and must come back as it was.
        for (int i = 0; i < 3; ++i)
            expected.replace(QLatin1Char('"') + oldRows[i] + QLatin1Char('"'),
                             QLatin1Char('"') + newRows[i] + QLatin1Char('"'));
        for (int i = 0; i < 2; ++i)
            expected.replace(QLatin1Char('"') + oldZones[i] + QLatin1Char('"'),
                             QLatin1Char('"') + newZones[i] + QLatin1Char('"'));
        QCOMPARE(resaved, expected);

        // The new ids must be version 4 UUIDs. fromString returns a null id for malformed text,
        // hence the first half of the check.
        for (const QString& id : newRows + newZones + QStringList{newId})
            QVERIFY2(!QUuid::fromString(id).isNull() && QUuid::fromString(id).version() == QUuid::Random,
                     qPrintable(id));
        // The source project belongs to alice; the imported one must belong to the user who opens
        // the file.
        QCOMPARE(target.column(QStringLiteral("config_drafts"), QStringLiteral("draft_id"), newId,
                               QStringLiteral("user_id")),
                 sql::Value(QStringLiteral("bob")));
        QCOMPARE(target.signature(newId, SignatureRole::technician), QByteArray("\x89PNG\r\n\x1a\ntech", 12));
        QCOMPARE(target.signature(newId, SignatureRole::client), QByteArray("\xff\xd8\xff\xe0jpeg-client", 15));
    }

    // The exact layout: member order, one blank per level, reals with their
    // decimal point, live rows in order, empty lists and object.
    void smallProjectMatchesFixture()
    {
        FileRig rig;
        rig.db().exec(QStringLiteral("INSERT INTO config_drafts (draft_id, user_id, client_name, created_at, "
                                     "updated_at, hourly_rate) VALUES ('small', 'alice', 'Émile', "
                                     "'2025-01-02T09:00:00.000', '2025-01-03T09:00:00.000', 20.0)"));
        // Stored out of order on purpose: b has order 2 and a order 1, so the file must list a
        // first. The soft-deleted row has order 0 and would head the list if it were not left out.
        rig.putRow(QStringLiteral("b"), QStringLiteral("small"), 2, 1.5);
        rig.putRow(QStringLiteral("a"), QStringLiteral("small"), 1, 3);
        rig.putRow(QStringLiteral("gone"), QStringLiteral("small"), 0, 9, QStringLiteral("2025-01-04T00:00:00.000"));

        QFile fixture(fixturePath(QStringLiteral("project_files/small.qrdevis")));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        // The comparison is on UTF-8 bytes, not on parsed JSON, so a change in spacing, member
        // order or number format fails here. Such a change means a changed file format, and the
        // fixture has to be updated along with it.
        QCOMPARE(rig.files()->buildProjectFileJson(QStringLiteral("small")).toUtf8(), fixture.readAll());
    }

    // Every kind of content: zones, pricing, both signatures, a row in a
    // zone of another project, escapes and non-ASCII text.
    void fullProjectMatchesFixture()
    {
        FileRig rig;
        rig.putFullProject();
        QFile fixture(fixturePath(QStringLiteral("project_files/full.qrdevis")));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QCOMPARE(rig.files()->buildProjectFileJson(QStringLiteral("P")).toUtf8(), fixture.readAll());
    }

    void missingProjectIsNotFound()
    {
        FileRig rig;
        try {
            rig.files()->buildProjectFileJson(QStringLiteral("nope"));
            QFAIL("no error");
        } catch (const StorageException& e) {
            QCOMPARE(e.message(), QStringLiteral("Project not found"));
            // No cause means that the lookup worked and found nothing. A failed database call is
            // reported with its cause, as failedCopyLeavesNothing shows, and the two must stay
            // distinguishable.
            QVERIFY(!e.cause());
        }
    }

    // Two imports of one file are two projects of the current user, each
    // pending and live whatever the source was.
    void importTwiceGivesIndependentPendingProjects()
    {
        FileRig source;
        // The source is as far as possible from a fresh project: completed, soft-deleted and dated
        // 2024. Writing it to a file still works, and none of these states may reach the imported
        // copy. The row's sal_id of 17 is there for the same reason.
        source.putFullDraft(QStringLiteral("P"), QStringLiteral("completed"), QStringLiteral("2024-05-05T05:05:05.000"),
                            1);
        source.putZone(QStringLiteral("z1"), QStringLiteral("P"), QStringLiteral("Ground"));
        source.putFullRow(QStringLiteral("r1"), QStringLiteral("P"), 1, QStringLiteral("z1"), 0, 17);
        source.putFullRow(QStringLiteral("r2"), QStringLiteral("P"), 2, QStringLiteral("foreign"));
        const QString file = source.files()->buildProjectFileJson(QStringLiteral("P"));

        FileRig target(QStringLiteral("bob"));
        const QString first = target.files()->importProjectFile(file);
        // The clock moves between the imports so that the creation times can differ; the last
        // check of this test would fail without it.
        target.clock->advanceSecs(5);
        const QString second = target.files()->importProjectFile(file);
        QVERIFY(first != second);
        QCOMPARE(target.projectCount(), 2);
        // Two rows per import make 4, and the distinct counts below show that no row or zone id
        // was used twice, although both imports read the same text.
        QCOMPARE(target.count(QStringLiteral("computation_rows")), 4);
        QCOMPARE(*target.db().queryValue(QStringLiteral("SELECT COUNT(DISTINCT row_id) FROM computation_rows")).integer(), 4);
        QCOMPARE(*target.db().queryValue(QStringLiteral("SELECT COUNT(DISTINCT zone_id) FROM zones")).integer(), 2);

        for (const QString& id : {first, second}) {
            const auto project = target.db().query(QStringLiteral("SELECT * FROM config_drafts WHERE draft_id = ?"), {id});
            QCOMPARE(project.size(), std::size_t(1));
            const sql::Row& p = project.front();
            QCOMPARE(p.value(QStringLiteral("user_id")), sql::Value(QStringLiteral("bob")));
            QCOMPARE(p.value(QStringLiteral("status")), sql::Value(QStringLiteral("pending")));
            QCOMPARE(p.value(QStringLiteral("is_deleted")), sql::Value(0));
            QVERIFY(p.value(QStringLiteral("deleted_at")).isNull());
            QVERIFY(p.value(QStringLiteral("completed_at")).isNull());
            // Both times come from the import itself, so they are equal. The step and the hourly
            // rate, by contrast, are the user's content and keep the file's values.
            QCOMPARE(p.value(QStringLiteral("created_at")), p.value(QStringLiteral("updated_at")));
            QCOMPARE(p.value(QStringLiteral("last_step")), sql::Value(QStringLiteral("pricing")));
            QCOMPARE(p.value(QStringLiteral("hourly_rate")), sql::Value(42.5));

            // Each project has one zone, so this single value is the new zone id that the first
            // row must point to. Looking it up per project also shows that the second import
            // didn't link its row to the first import's zone.
            const QString zone = *target.db()
                                      .queryValue(QStringLiteral("SELECT zone_id FROM zones WHERE project_id = ?"), {id})
                                      .text();
            const auto rows = target.db().query(
                QStringLiteral("SELECT row_zone_id, sal_id, is_deleted FROM computation_rows WHERE project_id = ? "
                               "ORDER BY order_number"),
                {id});
            QCOMPARE(rows.size(), std::size_t(2));
            QCOMPARE(rows[0].value(QStringLiteral("row_zone_id")), sql::Value(zone));
            QCOMPARE(rows[1].value(QStringLiteral("row_zone_id")), sql::Value(QStringLiteral("foreign")));
            // The sal_id of 17 is dropped, since it refers to a record of the source database that
            // the file doesn't bring along.
            QVERIFY(rows[0].value(QStringLiteral("sal_id")).isNull());
        }
        QVERIFY(target.column(QStringLiteral("config_drafts"), QStringLiteral("draft_id"), first,
                              QStringLiteral("created_at")) !=
                target.column(QStringLiteral("config_drafts"), QStringLiteral("draft_id"), second,
                              QStringLiteral("created_at")));
    }

    // What the reader forgives: unknown keys, missing lists, other versions,
    // a row without zone, one bad signature.
    void lenientReading_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("rows");
        QTest::newRow("no rows") << QString() << 0;
        // This row and the next repeat the version member that minimalFile already wrote; the file
        // is accepted all the same, with either number.
        QTest::newRow("version 1") << QStringLiteral(", \"version\": 1, \"rows\": [{\"description\": \"d\"}]") << 1;
        QTest::newRow("version 3") << QStringLiteral(", \"version\": 3, \"app\": 7, \"rows\": [{}]") << 1;
        QTest::newRow("rows not a list") << QStringLiteral(", \"rows\": {\"a\": 1}") << 0;
        // Of the four items only the empty object becomes a row; the number, the text and the null
        // are passed over rather than refused.
        QTest::newRow("items not objects") << QStringLiteral(", \"rows\": [1, \"x\", null, {}]") << 1;
        QTest::newRow("unknown keys") << QStringLiteral(", \"rows\": [{\"nope\": [1], \"row_zone_id\": null}], "
                                                        "\"zones\": [{\"zone_id\": \"z\", \"x\": {}}]")
                                      << 1;
    }
    void lenientReading()
    {
        QFETCH(QString, extra);
        QFETCH(int, rows);
        FileRig rig;
        QString file = minimalFile(extra);
        // The project object gains a key that is no column and a user_id naming someone else. The
        // first must be ignored without an error, and the second must not decide the owner: the
        // project still goes to alice, the signed-in user.
        file.replace(QStringLiteral("{\"client_name\": \"X\"}"),
                     QStringLiteral("{\"client_name\": \"X\", \"colour\": \"red\", \"user_id\": \"mallory\"}"));
        const QString id = rig.files()->importProjectFile(file);
        QCOMPARE(rig.count(QStringLiteral("computation_rows")), rows);
        QCOMPARE(rig.column(QStringLiteral("config_drafts"), QStringLiteral("draft_id"), id,
                            QStringLiteral("user_id")),
                 sql::Value(QStringLiteral("alice")));
        // A missing zone and an explicit null both end as an empty text, not as NULL. In the cases
        // that import no rows the loop has nothing to check.
        for (const sql::Row& r : rig.db().query(QStringLiteral("SELECT row_zone_id FROM computation_rows")))
            QCOMPARE(r.value(QStringLiteral("row_zone_id")), sql::Value(QString()));
    }

    // A row's quantity and total are worked out from its measurement and
    // price as the rows holder does, whatever the file says (a file written
    // elsewhere or edited by hand).
    void rowFiguresComeFromTheRow_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("total");
        // With no measurement at all the quantity counts as 1, and with no unit price the total is
        // 1 x 0 = 0, so the file's total of 3 is thrown away.
        QTest::newRow("0 x 0 stored with a total") << QStringLiteral("{\"quantity\": 0.0, \"total\": 3.0}") << 1.0 << 0.0;
        // 2 x 1.5 x 2 = 6 and 6 x 10 = 60, against the 99 and 990 the file claims.
        QTest::newRow("area") << QStringLiteral("{\"multiplier\": 2.0, \"length\": 1.5, \"width\": 2.0, "
                                                "\"calc_mode\": \"area\", \"unit_price\": 10.0, "
                                                "\"quantity\": 99.0, \"total\": 990.0}")
                              << 6.0 << 60.0;
        // Measure lines win over a manual quantity: 3 is taken, not 7. The expected total is
        // written as 3 * 1.005 so that it goes through the same double multiplication instead of
        // relying on a decimal literal to round the same way.
        QTest::newRow("lines over a manual quantity")
            << QStringLiteral("{\"measure_lines\": \"[{\\\"n\\\":3.0}]\", \"manual_quantity\": 7.0, "
                              "\"unit_price\": 1.005, \"quantity\": 7.0, \"total\": 7.035}")
            << 3.0 << 3 * 1.005;
        // Neither figure is in the file, so both must be worked out: the manual quantity 2.5 at 4
        // gives 10. The price is written as a whole number, which a real column accepts.
        QTest::newRow("figures missing") << QStringLiteral("{\"manual_quantity\": 2.5, \"unit_price\": 4}") << 2.5
                                         << 10.0;
        // As the row's editor reads them.
        QTest::newRow("lines behind two byte-order marks")
            << QStringLiteral("{\"measure_lines\": \"\\ufeff\\ufeff[{\\\"n\\\":3.0}]\", "
                              "\"unit_price\": 1.005, \"quantity\": 1.0, \"total\": 1.005}")
            << 3.0 << 3 * 1.005;
    }
    void rowFiguresComeFromTheRow()
    {
        QFETCH(QString, row);
        QFETCH(double, quantity);
        QFETCH(double, total);
        FileRig rig;
        const QString id = rig.files()->importProjectFile(minimalFile(QStringLiteral(", \"rows\": [") + row + "]"));
        const auto rows = rig.db().query(
            QStringLiteral("SELECT quantity, total FROM computation_rows WHERE project_id = ?"), {id});
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.front().value(QStringLiteral("quantity")), sql::Value(quantity));
        QCOMPARE(rows.front().value(QStringLiteral("total")), sql::Value(total));
    }

    // A file's records need not keep one order of keys: each value goes to
    // its own key's column whatever came before it in the record before.
    void recordsWithTheirKeysInAnyOrder_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("stored");
        // This record comes first in every case and sets the key order that the later records then
        // break.
        const QString first = QStringLiteral("{\"order_number\": 1, \"description\": \"A\", \"notes\": \"na\", "
                                             "\"unit_price\": 1.5}");
        QTest::newRow("two keys swapped")
            << first + QStringLiteral(", {\"order_number\": 2, \"notes\": \"nb\", \"description\": \"B\", "
                                      "\"unit_price\": 2.5}")
            << "A|na|1.5,B|nb|2.5";
        QTest::newRow("another key first")
            << first + QStringLiteral(", {\"unit_price\": 2.5, \"order_number\": 2, \"description\": \"B\", "
                                      "\"notes\": \"nb\"}")
            << "A|na|1.5,B|nb|2.5";
        // The second record has no notes and the third no description. The empty places in the
        // expected text show that nothing carried over: a leak would give "B|na|2.5".
        QTest::newRow("a key left out")
            << first + QStringLiteral(", {\"order_number\": 2, \"description\": \"B\", \"unit_price\": 2.5}, "
                                      "{\"order_number\": 3, \"notes\": \"nc\", \"unit_price\": 3.5}")
            << "A|na|1.5,B||2.5,|nc|3.5";
    }
    void recordsWithTheirKeysInAnyOrder()
    {
        QFETCH(QString, rows);
        QFETCH(QString, stored);
        FileRig rig;
        const QString id = rig.files()->importProjectFile(minimalFile(QStringLiteral(", \"rows\": [") + rows + "]"));
        // In SQLite, joining with NULL gives NULL, and group_concat skips NULLs. A missing text
        // stored as NULL would thus make its whole row vanish from the result, so "B||2.5" also
        // proves that it was stored as empty text.
        QCOMPARE(rig.db().queryValue(QStringLiteral("SELECT group_concat(description || '|' || notes || '|' || "
                                                    "unit_price) FROM (SELECT description, notes, unit_price FROM "
                                                    "computation_rows WHERE project_id = ? ORDER BY order_number)"),
                                     {id}),
                 sql::Value(stored));
    }

    // The fixture's two rows of 0 x 0 carry totals of 3 and 1,5: the
    // project's stored total, which the project lists show, is what its rows
    // give.
    void fixtureTotalsDisagreeingWithItsRows()
    {
        QFile fixture(fixturePath(QStringLiteral("project_files/small.qrdevis")));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        FileRig rig;
        const QString id = rig.files()->importProjectFile(QString::fromUtf8(fixture.readAll()));
        // SQLite prints a real with its decimal point, hence 1.0/0.0. Both rows count as quantity
        // 1 at a price of 0, which gives a total of 0 whatever the fixture says.
        QCOMPARE(rig.db().queryValue(QStringLiteral("SELECT group_concat(quantity || '/' || total) FROM "
                                                    "(SELECT quantity, total FROM computation_rows WHERE "
                                                    "project_id = ? ORDER BY order_number)"),
                                     {id}),
                 sql::Value(QStringLiteral("1.0/0.0,1.0/0.0")));
    }

    void badSignatureIsSkipped()
    {
        FileRig rig;
        const QString id = rig.files()->importProjectFile(
            minimalFile(QStringLiteral(", \"signatures\": {\"technician\": \"**not base64**\", \"client\": \"aGVsbG8=\"}")));
        // A signature that can't be decoded costs neither the project nor the other signature. The
        // client's decodes to "hello", which is no image, and is stored as it is: at this point
        // the bytes aren't checked for a picture format.
        QVERIFY(!rig.signature(id, SignatureRole::technician));
        QCOMPARE(rig.signature(id, SignatureRole::client), QByteArray("hello"));
    }

    // Refused files store nothing, whatever stage they fail at.
    void refusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        // The valid file that many cases spoil in one place. replace() changes its string in
        // place, so each case works on its own QString(ok) copy.
        const QString ok = minimalFile();
        QTest::newRow("not json") << QStringLiteral("{\"format\": ") << "invalid_json";
        QTest::newRow("empty") << QString() << "invalid_json";
        QTest::newRow("array") << QStringLiteral("[1]") << "not_a_project_file";
        QTest::newRow("wrong marker") << QString(ok).replace(QStringLiteral("quorel-devis-project"),
                                                             QStringLiteral("other"))
                                      << "not_a_project_file";
        QTest::newRow("no marker") << QStringLiteral("{\"project\": {}}") << "not_a_project_file";
        QTest::newRow("project not object")
            << QStringLiteral("{\"format\": \"quorel-devis-project\", \"project\": []}") << "not_a_project_file";
        QTest::newRow("text for a real")
            << QString(ok).replace(QStringLiteral("\"X\""), QStringLiteral("\"X\", \"hourly_rate\": \"abc\""))
            << "invalid_value";
        QTest::newRow("number for a text")
            << QString(ok).replace(QStringLiteral("\"X\""), QStringLiteral("\"X\", \"city\": 5")) << "invalid_value";
        QTest::newRow("null for a required column")
            << QString(ok).replace(QStringLiteral("\"X\""), QStringLiteral("\"X\", \"country\": null"))
            << "invalid_value";
        // 1.5 has no exact integer value and is refused. A whole real such as 2.0 is accepted for
        // the same column, as readerFollowsJson_data shows.
        QTest::newRow("fraction for an integer")
            << minimalFile(QStringLiteral(", \"rows\": [{\"order_number\": 1.5}]")) << "invalid_value";
        QTest::newRow("text for a row real")
            << minimalFile(QStringLiteral(", \"rows\": [{\"multiplier\": \"x\"}]")) << "invalid_value";
        QTest::newRow("object for a zone text")
            << minimalFile(QStringLiteral(", \"zones\": [{\"zone_id\": \"z\", \"name\": {}}]")) << "invalid_value";
        QTest::newRow("number for a zone id")
            << minimalFile(QStringLiteral(", \"zones\": [{\"zone_id\": 3}]")) << "invalid_value";
        QTest::newRow("text for a percent")
            << minimalFile(QStringLiteral(", \"pricing\": [{\"margin_percent\": \"10\"}]")) << "invalid_value";
        // Each number finite, the row's figures not: refused as a value out
        // of range, as an imported row is.
        QTest::newRow("measure line of 1e300 x 1e300 x 1e300")
            << minimalFile(QStringLiteral(", \"rows\": [{\"description\": \"ok\"}, "
                                          "{\"measure_lines\": \"[{\\\"a\\\":1e300,\\\"b\\\":1e300,\\\"c\\\":1e300}]\"}]"))
            << "invalid_value";
        // Each line alone is harmless, since 1e308 x 0 = 0, but the two counts together make
        // 2e308, past the largest double of about 1.8e308. A check of the lines' products alone
        // would let this one through.
        QTest::newRow("counts of 1e308 over a zero length")
            << minimalFile(QStringLiteral(", \"rows\": [{\"measure_lines\": "
                                          "\"[{\\\"n\\\":1e308,\\\"a\\\":0},{\\\"n\\\":1e308,\\\"a\\\":0}]\"}]"))
            << "invalid_value";
        QTest::newRow("own dimensions past the largest")
            << minimalFile(QStringLiteral(", \"rows\": [{\"length\": 1e300, \"width\": 1e300, \"height\": 1e300}]"))
            << "invalid_value";
        // Here the quantity of 1e200 is fine by itself, and only the multiplication by the price
        // overflows, at 1e400. The total therefore needs its own check.
        QTest::newRow("total past the largest")
            << minimalFile(QStringLiteral(", \"rows\": [{\"manual_quantity\": 1e200, \"unit_price\": 1e200}]"))
            << "invalid_value";
        // Valid records first: the zone and the row are stored before the
        // last row fails, and must go again.
        QTest::newRow("bad last row")
            << minimalFile(QStringLiteral(", \"zones\": [{\"zone_id\": \"z\"}], \"rows\": [{\"description\": \"ok\"}, "
                                          "{\"description\": \"ok\"}, {\"is_extra\": \"yes\"}]"))
            << "invalid_value";
    }
    void refusals()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        FileRig rig;
        // The store already holds a project, so the unchanged count rules out both leftovers of
        // the refused file and the loss of existing records.
        rig.putFullProject();
        const qint64 before = rig.storedRecords();
        QCOMPARE(formatCode([&] { rig.files()->importProjectFile(text); }), code);
        QCOMPARE(rig.storedRecords(), before);
    }

    // The records and both signature files come in together. The commit
    // hook stands for the moment of the commit: a crash right after it must
    // find the files already on disk, and a commit that does not happen
    // leaves neither records nor files.
    void importIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("imported");
        QTest::newRow("none") << QString() << true;
        QTest::newRow("a record insert") << QStringLiteral("insert") << false;
        QTest::newRow("the commit") << QStringLiteral("commit") << false;
        QTest::newRow("a signature write") << QStringLiteral("signature") << false;
    }
    void importIsAllOrNothing()
    {
        QFETCH(QString, failure);
        QFETCH(bool, imported);
        FileRig source;
        source.putFullProject();
        const QString file = source.files()->buildProjectFileJson(QStringLiteral("P"));

        FileRig target;
        // The folder is worked out from the target's own KnownFolders because the count must cover
        // every signature file. The new project's id is unknown when an import fails, so looking
        // files up by id wouldn't do.
        const QString folder = resolveDataDirectory(target.get<KnownFolders>()) + QStringLiteral("/signatures");
        const auto signatureFiles = [&folder] { return QDir(folder).entryList(QDir::Files).size(); };
        if (failure == QLatin1String("insert"))
            target.failWritesTo(QStringLiteral("project_pricing"));
        // Opening for writing creates a plain file under the folder's name, and the temporary
        // closes it at once. The folder can then not be created, so writing a signature fails
        // while the database keeps working.
        if (failure == QLatin1String("signature")) // the folder's place taken by a file
            QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
        struct Commit {
            // -1 means that the hook never ran, which can't be confused with a commit that found
            // no files on disk.
            qsizetype filesOnDisk = -1;
            bool fail = false;
            std::function<qsizetype()> count;
        } commit{-1, failure == QLatin1String("commit"), signatureFiles};
        // SQLite calls this hook as a transaction is about to commit, and a non-zero result turns
        // the commit into a rollback. The callback must be a plain function pointer, so the lambda
        // captures nothing and reaches its state through the data pointer.
        sqlite3_commit_hook(
            target.db().handle(),
            [](void* data) {
                auto* c = static_cast<Commit*>(data);
                // Counting inside the hook fixes the order of the import: both files must be on
                // disk before the records become permanent. Counting after the call returned would
                // not tell which came first.
                c->filesOnDisk = c->count();
                return c->fail ? 1 : 0;
            },
            &commit);

        QString id;
        bool threw = false;
        // The format error has its own handler ahead of the general one, because telling the user
        // that the file is bad when the store failed would be wrong.
        try {
            id = target.files()->importProjectFile(file);
        } catch (const ProjectFileFormatError&) {
            QFAIL("a failure to store is not a format error");
        } catch (const std::exception&) {
            threw = true;
        }
        // The hook holds a pointer to the local commit, which is destroyed before target and its
        // open database. It is removed ahead of the checks, since a failing QCOMPARE returns from
        // the function at once.
        sqlite3_commit_hook(target.db().handle(), nullptr, nullptr);

        QCOMPARE(threw, !imported);
        if (imported) {
            QCOMPARE(commit.filesOnDisk, 2);
            QCOMPARE(target.projectCount(), 1);
            QCOMPARE(target.count(QStringLiteral("computation_rows")), 3);
            QCOMPARE(target.signature(id, SignatureRole::technician), QByteArray("\x89PNG\r\n\x1a\ntech", 12));
            QCOMPARE(target.signature(id, SignatureRole::client), QByteArray("\xff\xd8\xff\xe0jpeg-client", 15));
        } else {
            // In this case the files were written, and then the commit was refused. Seeing 2 in
            // the hook and 0 files below proves that they were really removed again and not just
            // never written.
            if (failure == QLatin1String("commit"))
                QCOMPARE(commit.filesOnDisk, 2);
            QCOMPARE(target.storedRecords(), 0);
            QCOMPARE(signatureFiles(), 0);
        }
    }

    // The reader follows JSON itself: escapes (keys too), a leading BOM,
    // the last of two equal keys; and refuses what JSON does not allow.
    void readerFollowsJson_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("result"); // the stored description, or the error code
        QTest::newRow("escapes") << QByteArray("[{\"descr\\u0069ption\": \"\\u00e9\\ud83d\\ude00 \\\"q\\\" \\\\ \\/ \\n\"}]")
                                 << QStringLiteral(u"é\U0001F600 \"q\" \\ / \n");
        QTest::newRow("raw UTF-8") << QByteArray("[{\"description\": \"\xc3\xa9t\xc3\xa9\"}]") << QStringLiteral(u"été");
        QTest::newRow("last of two keys") << QByteArray("[{\"description\": \"a\", \"description\": \"b\"}]")
                                          << QStringLiteral("b");
        QTest::newRow("garbage after") << QByteArray("[{\"description\": \"a\"}]} x") << QStringLiteral("invalid_json");
        // The C++ literal puts a real line feed into the JSON text, which JSON forbids inside a
        // string. In the bad escape case below, the doubled backslash leaves \x in the text, an
        // escape JSON doesn't know.
        QTest::newRow("raw line break") << QByteArray("[{\"description\": \"a\nb\"}]") << QStringLiteral("invalid_json");
        QTest::newRow("leading zero") << QByteArray("[{\"order_number\": 01}]") << QStringLiteral("invalid_json");
        QTest::newRow("bad escape") << QByteArray("[{\"description\": \"\\x\"}]") << QStringLiteral("invalid_json");
        // Escaped texts are unescaped in place, long plain runs eight bytes at a time.
        QTest::newRow("long runs about escapes")
            << QByteArray("[{\"description\": \"" + QByteArray(37, 'x') + "\\\"\xc3\xa9" + QByteArray(21, 'y') +
                          "\\u00e9\\\\\"}]")
            << QString(37, u'x') + QStringLiteral(u"\"é") + QString(21, u'y') + QStringLiteral(u"é\\");
        QTest::newRow("half a pair") << QByteArray("[{\"description\": \"\\ud800\\u0041\"}]")
                                     << QStringLiteral(u"\uFFFDA");
        QTest::newRow("unterminated after an escape")
            << QByteArray("[{\"description\": \"a\\\"" + QByteArray(20, 'b')) << QStringLiteral("invalid_json");
        QTest::newRow("raw tab after an escape")
            << QByteArray("[{\"description\": \"\\nccc\t" + QByteArray(20, 'c') + "\"}]") << QStringLiteral("invalid_json");
        // The tab is the fourth byte of the run, inside the first block of eight, so a block must
        // be checked for control characters before it is taken as plain text.
        QTest::newRow("raw tab in a long run")
            << QByteArray("[{\"description\": \"ccc\t" + QByteArray(20, 'c') + "\"}]") << QStringLiteral("invalid_json");
        // The nesting sits under a key that is no column, so the depth limit must hold for values
        // that are merely skipped.
        QTest::newRow("too deep") << QByteArray("[{\"nope\": " + QByteArray(2000, '[') + QByteArray(2000, ']') + "}]")
                                  << QStringLiteral("invalid_json");
        QTest::newRow("whole real for an integer") << QByteArray("[{\"description\": \"w\", \"order_number\": 2.0}]")
                                                   << QStringLiteral("w");
        // true is taken where an integer column is a flag such as is_extra, but the next case
        // shows that a real column refuses it.
        QTest::newRow("true for an integer") << QByteArray("[{\"description\": \"t\", \"is_extra\": true}]")
                                             << QStringLiteral("t");
        QTest::newRow("true for a real") << QByteArray("[{\"multiplier\": true}]") << QStringLiteral("invalid_value");
    }
    void readerFollowsJson()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QString, result);
        for (const bool bom : {false, true}) {
            FileRig rig;
            // chopped(1) takes off the closing brace of minimalFile so that the rows member can be
            // added before the brace is put back. The file is built as bytes, and both rounds of
            // the loop must give the same result, with and without the byte-order mark.
            const QByteArray file = (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) +
                                    minimalFile().toUtf8().chopped(1) + ", \"rows\": " + rows + "}";
            // The cast reaches the concrete class, whose schema, parse and store steps can be
            // called one by one. That lets the test hand raw bytes to the parser, which
            // importProjectFile, called with text in the other tests, would not.
            auto files = std::dynamic_pointer_cast<SqliteProjectFileRepository>(rig.files());
            QString code;
            try {
                const ProjectFileSchema schema = files->projectFileSchema();
                files->storeProjectFile(schema, parseProjectFile(file, schema, files->newImportStamp()));
            } catch (const ProjectFileFormatError& e) {
                code = e.message();
            }
            // The result column does double duty: a value ending in _json or _value is an error
            // code, and anything else is the stored description. A new case must therefore not
            // expect a description with such an ending.
            if (result.endsWith(QLatin1String("_json")) || result.endsWith(QLatin1String("_value"))) {
                QCOMPARE(code, result);
                QCOMPARE(rig.storedRecords(), 0);
            } else {
                QCOMPARE(code, QString());
                QCOMPARE(*rig.db().queryValue(QStringLiteral("SELECT description FROM computation_rows")).text(),
                         result);
            }
        }
    }

    // The screens read a project a slice at a time: the file is the same as
    // read whole, rows in order_number order with ties kept in stored order
    // across the slices' boundaries.
    void slicedReadMatchesWholeRead()
    {
        FileRig rig;
        rig.putFullProject();
        // i / 3 gives three neighbours the same order_number: s0, s1 and s2 all get 700. The
        // number falls as i rises, so file order runs against storing order except within a tie.
        // Rows where i % 50 is 7 are soft-deleted: 7, 57 and so on up to 657, 14 in all.
        for (int i = 0; i < 700; ++i)
            rig.putRow(QStringLiteral("s%1").arg(i), QStringLiteral("P"), 700 - i / 3, i,
                       i % 50 == 7 ? sql::Value(QStringLiteral("2025-01-01T00:00:00.000")) : sql::Value(), false,
                       QStringLiteral("Démolition « %1 » ; ligne\n2").arg(i));
        auto files = std::dynamic_pointer_cast<SqliteProjectFileRepository>(rig.files());
        QVERIFY(files);
        const auto job = files->startSnapshot(QStringLiteral("P"));
        int steps = 1;
        // step() returns true once the read is complete. More than two steps are required below,
        // because a job that finished in one go would pass the comparison without testing any
        // boundary.
        while (!job->step(0))
            ++steps;
        QVERIFY(steps > 2);
        const QByteArray sliced = projectFileJson(job->take());
        QCOMPARE(QString::fromUtf8(sliced), files->buildProjectFileJson(QStringLiteral("P")));

        // Ties in order_number in the order they were stored.
        const QJsonArray rows = QJsonDocument::fromJson(sliced).object().value(QLatin1String("rows")).toArray();
        // Three live rows from putFullProject plus 700 less the 14 deleted ones, 689 in all.
        QCOMPARE(rows.size(), 3 + 700 - 14);
        QStringList ids;
        for (const QJsonValue& row : rows)
            ids << row.toObject().value(QLatin1String("row_id")).toString();
        // The first three places go to r1, r2 and r4 with orders 1, 2 and 4. s699 follows with 700
        // - 233 = 467, and then s696, s697 and s698, which share 700 - 232 = 468 and must keep the
        // order in which they were stored.
        QCOMPARE(ids.mid(3, 4), (QStringList{QStringLiteral("s699"), QStringLiteral("s696"), QStringLiteral("s697"),
                                              QStringLiteral("s698")}));
    }

    // The user works between two slices of a save: the file holds the
    // project's live rows as they were at one moment, before the change or
    // after it, each once and in that moment's order, with its values.
    void savedWhileRowsChange_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("aside");
        QTest::addColumn<int>("repeats");
        // Rows are numbered 1..900, zones cycle through three.
        const QString sortByDescription = QStringLiteral(
            "UPDATE computation_rows SET order_number = (SELECT n FROM (SELECT row_id, row_number() OVER "
            "(ORDER BY description DESC) AS n FROM computation_rows WHERE project_id = 'P') AS s "
            "WHERE s.row_id = computation_rows.row_id) WHERE project_id = 'P'");
        QTest::newRow("sort") << QString() << sortByDescription << false << 1;
        QTest::newRow("sort written aside") << QString() << sortByDescription << true << 1;
        QTest::newRow("regroup") << QString()
                                 << QStringLiteral(
                                        "UPDATE computation_rows SET order_number = (SELECT n FROM (SELECT row_id, "
                                        "row_number() OVER (ORDER BY row_zone_id, order_number) AS n FROM "
                                        "computation_rows WHERE project_id = 'P') AS s WHERE s.row_id = "
                                        "computation_rows.row_id) WHERE project_id = 'P'")
                                 << false << 1;
        // The sort is applied before the save, and the change puts back the numbers derived from
        // the ids: r0 gets 1 and r899 gets 900.
        QTest::newRow("undo of a sort")
            << sortByDescription
            << QStringLiteral("UPDATE computation_rows SET order_number = CAST(substr(row_id, 2) AS INTEGER) + 1 "
                              "WHERE project_id = 'P'")
            << false << 1;
        QTest::newRow("delete") << QString()
                                << QStringLiteral("UPDATE computation_rows SET is_deleted = 1, deleted_at = "
                                                  "'2025-04-01T00:00:00.000' WHERE project_id = 'P' AND "
                                                  "order_number % 7 = 3")
                                << false << 1;
        // Orders 97, 194 and so on up to 873 yield nine new rows, numbered 300 lower: 97 becomes
        // -203 and 873 becomes 573. Some land before everything already read and some in the
        // middle, so a read that only moves forward would miss part of them.
        QTest::newRow("add") << QString()
                             << QStringLiteral("INSERT INTO computation_rows (row_id, project_id, order_number, "
                                               "description, total, is_deleted) SELECT 'new' || row_id, 'P', "
                                               "order_number - 300, 'new ' || description, 1.5, 0 FROM "
                                               "computation_rows WHERE project_id = 'P' AND order_number % 97 = 0")
                             << false << 1;
        // Order 2 is near the start and 899 near the end, so a change after the first slice
        // touches one row already read and one still to come. A file with only the second edit
        // would mix two moments.
        QTest::newRow("edit of rows read and unread")
            << QString()
            << QStringLiteral("UPDATE computation_rows SET total = total + 1000, description = description || ' bis' "
                              "WHERE project_id = 'P' AND order_number IN (2, 899)")
            << false << 1;
        // Moves each row down one place and the last to the first: 1 becomes 2 and 900 becomes 1.
        // Repeating it keeps giving a new order. The 1000 repeats outlast the save, so a change
        // comes before every remaining step.
        QTest::newRow("user keeps reordering")
            << QString()
            << QStringLiteral("UPDATE computation_rows SET order_number = order_number % 900 + 1 "
                              "WHERE project_id = 'P'")
            << false << 1000;
        QTest::newRow("user keeps editing")
            << QString()
            << QStringLiteral("UPDATE computation_rows SET total = total + 1 WHERE project_id = 'P' AND "
                              "order_number % 5 = 0")
            << false << 1000;
    }

    void savedWhileRowsChange()
    {
        QFETCH(QString, before);
        QFETCH(QString, change);
        QFETCH(bool, aside);
        QFETCH(int, repeats);
        FileRig rig;
        rig.putFullDraft(QStringLiteral("P"));
        for (const char* zone : {"z0", "z1", "z2"})
            rig.putZone(QString::fromLatin1(zone), QStringLiteral("P"), QString::fromLatin1(zone));
        for (int i = 0; i < 900; ++i)
            rig.putFullRow(QStringLiteral("r%1").arg(i), QStringLiteral("P"), i + 1,
                           QStringLiteral("z%1").arg(i % 3));
        // Descriptions out of step with the order, for the sorts.
        rig.db().exec(QStringLiteral("UPDATE computation_rows SET description = 'Démolition ; ' || "
                                     "((order_number * 37) % 900)"));
        if (!before.isEmpty())
            rig.db().exec(before);
        auto files = std::dynamic_pointer_cast<SqliteProjectFileRepository>(rig.files());
        QVERIFY(files);
        auto rowsNow = [&] {
            // Reads the project in one go, which supplies the reference states before and after
            // the change.
            return parse(files->buildProjectFileJson(QStringLiteral("P"))).value(QLatin1String("rows")).toArray();
        };
        const QJsonArray atStart = rowsNow();
        QCOMPARE(atStart.size(), 900);

        const auto job = files->startSnapshot(QStringLiteral("P"));
        // The first slice must not finish the job, or no change could fall between two slices and
        // the test would prove nothing.
        QVERIFY(!job->step(0));
        int changes = 0;
        int steps = 1;
        bool done = false;
        // The limit of 5000 turns a save that keeps starting over into a failed check instead of
        // an endless run. steps starts at 1 to count the slice taken above.
        for (; !done && steps < 5000; ++steps) {
            if (changes < repeats) {
                ++changes;
                // The same statement goes in through runAside or through a plain exec, so the
                // snapshot must notice a change made by either route.
                if (aside) {
                    sql::Database& db = rig.db();
                    db.runAside([&db, change] { db.exec(change); });
                } else {
                    rig.db().exec(change);
                }
            }
            done = job->step(0);
        }
        QVERIFY(done);
        const QJsonArray atEnd = rowsNow();
        // Guards against a change that alters nothing, for which the comparison with either state
        // would hold trivially.
        QVERIFY(atEnd != atStart);
        const QJsonArray saved =
            QJsonDocument::fromJson(projectFileJson(job->take())).object().value(QLatin1String("rows")).toArray();
        // One change: before or after it. Many: the save ends at the last.
        if (repeats == 1)
            QVERIFY2(saved == atStart || saved == atEnd, qPrintable(QStringLiteral("%1 rows saved, %2 before, %3 after")
                                                                        .arg(saved.size())
                                                                        .arg(atStart.size())
                                                                        .arg(atEnd.size())));
        else
            QVERIFY(saved == atEnd);
        // A user who keeps working delays the save a bounded number of times.
        QVERIFY(job->restarts() <= SqliteProjectFileRepository::SnapshotJob::kMaxRestarts);
        // Allows at most four steps for each pass, the first one and each permitted restart, with
        // one step to spare. Smaller slices or a higher cost per pass would need this bound
        // adjusted.
        QVERIFY(steps <= (SqliteProjectFileRepository::SnapshotJob::kMaxRestarts + 1) * 4 + 1);
    }

    // Stored a slice at a time: the project shows only with its last slice,
    // and a slice that fails takes the earlier ones with it.
    void slicedStore_data()
    {
        QTest::addColumn<bool>("failPricing");
        QTest::addColumn<bool>("failSignature");
        QTest::newRow("stored") << false << false;
        QTest::newRow("last slice fails") << true << false;
        QTest::newRow("a signature cannot be written") << false << true;
    }
    void slicedStore()
    {
        QFETCH(bool, failPricing);
        QFETCH(bool, failSignature);
        FileRig source;
        source.putFullProject();
        // The extra rows make the store long enough for several slices. With the three live rows
        // of the full project they give the 103 expected below.
        for (int i = 0; i < 100; ++i)
            source.putRow(QStringLiteral("s%1").arg(i), QStringLiteral("P"), 10 + i);
        const QString text = source.files()->buildProjectFileJson(QStringLiteral("P"));

        FileRig target;
        if (failPricing)
            target.failWritesTo(QStringLiteral("project_pricing"));
        const QString folder = resolveDataDirectory(target.get<KnownFolders>()) + QStringLiteral("/signatures");
        if (failSignature) // the folder's place taken by a file
            QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
        auto files = std::dynamic_pointer_cast<SqliteProjectFileRepository>(target.files());
        QVERIFY(files);
        const ProjectFileSchema schema = files->projectFileSchema();
        auto parsed =
            std::make_shared<const ParsedProjectFile>(parseProjectFile(text.toUtf8(), schema, files->newImportStamp()));
        const auto job = files->startStore(schema, parsed);
        int steps = 0;
        bool threw = false;
        try {
            while (!job->step(0)) {
                ++steps;
                // Between slices the rows are already visible on this connection while the project
                // record is not. Storing config_drafts last is what keeps a half-stored project
                // from being listed.
                QCOMPARE(target.count(QStringLiteral("config_drafts")), 0);
                QVERIFY(target.count(QStringLiteral("computation_rows")) > 0);
            }
        } catch (const std::exception&) {
            threw = true;
        }
        const bool failed = failPricing || failSignature;
        // Checked in the failing cases too: the failure must come after several slices have been
        // stored, or taking them back would not be put to the test.
        QVERIFY(steps > 2);
        QCOMPARE(threw, failed);
        QCOMPARE(target.count(QStringLiteral("config_drafts")), failed ? 0 : 1);
        QCOMPARE(target.count(QStringLiteral("computation_rows")), failed ? 0 : 103);
        QCOMPARE(target.count(QStringLiteral("zones")), failed ? 0 : 2);
        // The new project's id is fixed in the parsed file before anything is stored, so the
        // signature can be looked up even after a failed store.
        QCOMPARE(target.signature(parsed->draftId, SignatureRole::client).has_value(), !failed);
        // When the folder's place is taken by a file, there is no directory to list and the count
        // would be 0 regardless, so that case is left out.
        if (failed && !failSignature)
            QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 0);
    }

    // The size limit is checked before reading; the text must be UTF-8.
    void fileReading()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.qrdevis"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Growing the empty file by resize() reaches the exact limit without writing content. A
        // file of just this size is still read, and one byte more is refused. This function leaves
        // the JSON unchecked, so filler content will do.
        QVERIFY(file.resize(kProjectFileMaxBytes));
        file.close();
        QCOMPARE(readProjectFileText(path).size(), kProjectFileMaxBytes);
        QVERIFY(QFile::resize(path, kProjectFileMaxBytes + 1));
        QCOMPARE(formatCode([&] { readProjectFileText(path); }), QStringLiteral("too_large"));

        const QString bad = dir.filePath(QStringLiteral("bad.qrdevis"));
        QFile badFile(bad);
        QVERIFY(badFile.open(QIODevice::WriteOnly));
        // 0xFF and 0xFE can't occur in UTF-8. The text is refused outright instead of being read
        // with replacement characters, which would quietly alter the user's data.
        badFile.write("{\"format\": \"\xff\xfe\"}");
        badFile.close();
        QCOMPARE(formatCode([&] { readProjectFileText(bad); }), QStringLiteral("not_a_project_file"));
        // A file that can't be opened also throws, so a caller must be ready for more than the
        // format error.
        QVERIFY_THROWS_EXCEPTION(std::exception, readProjectFileText(dir.filePath(QStringLiteral("missing"))));
    }

    // Duplicating copies live rows, zones (rows following them) and pricing
    // under new ids; the source stays as it was.
    void copyProjectContent()
    {
        FileRig rig;
        rig.putFullProject();
        rig.putFullDraft(QStringLiteral("Q"));
        // The target already has pricing of its own. The copy must replace it: the last check of
        // this test expects a single entry with the source's 12.5 and -3.
        rig.putPricing(QStringLiteral("Q"), 1.0, 1.0);
        const QString sourceBefore = rig.files()->buildProjectFileJson(QStringLiteral("P"));
        rig.files()->copyProjectContent(QStringLiteral("P"), QStringLiteral("Q"));
        QCOMPARE(rig.files()->buildProjectFileJson(QStringLiteral("P")), sourceBefore);

        const QJsonObject copy = parse(rig.files()->buildProjectFileJson(QStringLiteral("Q")));
        const QJsonObject source = parse(sourceBefore);
        QCOMPARE(copy.value(QLatin1String("rows")).toArray().size(), 3);
        QCOMPARE(copy.value(QLatin1String("zones")).toArray().size(), 2);
        for (const QString& id : ids(copy, "rows", "row_id") + ids(copy, "zones", "zone_id"))
            QVERIFY(!QStringList({"r1", "r2", "r3", "r4", "z1", "z2"}).contains(id));
        const QJsonArray rows = copy.value(QLatin1String("rows")).toArray();
        const QStringList newZones = ids(copy, "zones", "zone_id");
        // The source's r1 lies in z2 and r2 in z1, so the first copied row must point to the
        // second new zone and the second row to the first. The zone from another project has no
        // copy and keeps its id.
        QCOMPARE(rows[0].toObject().value(QLatin1String("row_zone_id")).toString(), newZones[1]);
        QCOMPARE(rows[1].toObject().value(QLatin1String("row_zone_id")).toString(), newZones[0]);
        QCOMPARE(rows[2].toObject().value(QLatin1String("row_zone_id")).toString(), QStringLiteral("elsewhere"));
        for (int i = 0; i < 3; ++i) {
            // Ids are the only permitted difference. They are removed from both sides, and all
            // remaining members must be equal, so a column the copy forgets shows up here.
            QJsonObject a = rows[i].toObject(), b = source.value(QLatin1String("rows")).toArray()[i].toObject();
            for (const char* key : {"row_id", "project_id", "row_zone_id"}) {
                a.remove(QLatin1String(key));
                b.remove(QLatin1String(key));
            }
            QCOMPARE(a, b);
        }
        QCOMPARE(copy.value(QLatin1String("pricing")),
                 QJsonValue(QJsonArray{QJsonObject{{"project_id", "Q"}, {"margin_percent", 12.5}, {"tax2_percent", -3.0}}}));
    }

    void failedCopyLeavesNothing()
    {
        FileRig rig;
        rig.putFullProject();
        rig.putFullDraft(QStringLiteral("Q"));
        // With pricing made unwritable, the copy can't complete. No rows or zones may remain under
        // Q, whichever of them had been stored by then. The cause must carry the database's own
        // message, while the outer message stays general.
        rig.failWritesTo(QStringLiteral("project_pricing"));
        try {
            rig.files()->copyProjectContent(QStringLiteral("P"), QStringLiteral("Q"));
            QFAIL("no error");
        } catch (const StorageException& e) {
            QCOMPARE(e.message(), QStringLiteral("Failed to copy project content"));
            QVERIFY(e.cause() && e.cause()->contains(QStringLiteral("readonly")));
        }
        QCOMPARE(*rig.db().queryValue(QStringLiteral("SELECT COUNT(*) FROM computation_rows WHERE project_id = 'Q'")).integer(), 0);
        QCOMPARE(*rig.db().queryValue(QStringLiteral("SELECT COUNT(*) FROM zones WHERE project_id = 'Q'")).integer(), 0);
    }

    // A user switch rebuilds the repository: imports go to whoever is
    // signed in at the time.
    void importsFollowTheCurrentUser()
    {
        FileRig rig;
        // The rig starts with alice signed in, and files() is called only after the switch has
        // settled. The file names no owner, so carol can come only from the current user.
        rig.auth->setUser(account(QStringLiteral("carol")));
        settle();
        const QString id = rig.files()->importProjectFile(minimalFile());
        QCOMPARE(rig.column(QStringLiteral("config_drafts"), QStringLiteral("draft_id"), id,
                            QStringLiteral("user_id")),
                 sql::Value(QStringLiteral("carol")));
    }

    void suggestedNames_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("name");
        // The ampersand is dropped, and the blanks around it shrink to one underscore, not two.
        QTest::newRow("ampersand") << "A & B" << "A_B.qrdevis";
        // When nothing usable remains, the name falls back to "projet", so the file is not left
        // with a bare extension.
        QTest::newRow("nothing left") << "%%%" << "projet.qrdevis";
        QTest::newRow("empty") << "" << "projet.qrdevis";
        // Accented letters are dropped and not turned into plain ones: "Société" becomes "Socit",
        // not "Societe".
        QTest::newRow("accents removed") << "Société Générale" << "Socit_Gnrale.qrdevis";
        QTest::newRow("hyphen kept, trimmed") << "  Jean-Luc\t Rey " << "Jean-Luc_Rey.qrdevis";
        // Dots and slashes go, so a client's name can't point the suggested file at another
        // folder.
        QTest::newRow("no path") << "../x/y" << "xy.qrdevis";
    }
    void suggestedNames()
    {
        QFETCH(QString, client);
        QFETCH(QString, name);
        QCOMPARE(suggestedProjectFileName(client), name);
    }

    void chosenPathExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("final");
        // The extension is recognised whatever its case, and the path is then left exactly as the
        // user typed it.
        QTest::newRow("capitals kept") << "/d/X.QRDEVIS" << "/d/X.QRDEVIS";
        QTest::newRow("appended") << "/d/X" << "/d/X.qrdevis";
        // A different extension is kept and the project's own added after it, so the result is
        // never the name of the .json file the user may already have.
        QTest::newRow("other extension") << "/d/X.json" << "/d/X.json.qrdevis";
    }
    void chosenPathExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, final);
        QCOMPARE(withProjectFileExtension(path), final);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProjectFile)
#include "tst_project_file.moc"
