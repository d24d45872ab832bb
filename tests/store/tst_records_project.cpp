/*
 * Checks how project configurations and their drafts are turned into database rows and back.
 * Writing goes from the domain object through fromDomain and toMap to a row; reading goes from a
 * row through fromMap to toConfig or toDraft, and both ends are compared with plain values. The
 * fixtures in the anonymous namespace build complete and minimal objects and rows, and a fixed
 * clock makes every fallback to the current time predictable. Most cases come from tables of data
 * rows, and one later test repeats the trip through a real SQLite file.
 */
#include "core/clock.h"
#include "store/app_database.h"
#include "store/records/config_draft.h"
#include "store/records/project_config.h"
#include "store/records/record_format.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace qd;

// QTest::addColumn and QFETCH carry values in a QVariant, which needs each custom type declared as
// a metatype. The macro has to stand at global scope, hence the spelled-out qd:: names outside any
// namespace.
Q_DECLARE_METATYPE(qd::sql::Row)
Q_DECLARE_METATYPE(qd::sql::Value)
Q_DECLARE_METATYPE(qd::ProjectConfig)
Q_DECLARE_METATYPE(qd::ConfigDraft)
Q_DECLARE_METATYPE(qd::ClientType)
Q_DECLARE_METATYPE(qd::ConfigStatus)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {

// The instant every FakeClock here reports. No fixture config uses it as a created or updated
// time, so finding it in a read field means the reader fell back to the clock. The 250
// milliseconds would also reveal a fallback that dropped the fraction.
const QDateTime kNow(QDate(2025, 6, 2), QTime(9, 30, 15, 250), Qt::LocalTime);

// Builds a local-time instant; parts left out are zero, so local(2026, 1, 1) is midnight at the
// start of that day.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

ProjectConfig fullConfig()
{
    // Text values differ from field to field, and so do the three dates and the three numbers, so
    // a pair of swapped columns breaks the round trip. The texts include accents, typographic
    // quotes and a line break, and 1.15 and 0.1 have no exact binary form, so rounding on the way
    // would show too.
    ProjectConfig c;
    c.projectId = QStringLiteral("3f0c6a9e-2b1d-4c8e-9f7a-1b2c3d4e5f60");
    c.userId = QStringLiteral("user-42");
    c.country = QStringLiteral("Côte d’Ivoire");
    c.city = QStringLiteral("Abidjan");
    c.municipality = QStringLiteral("Cocody");
    c.projectRef = QStringLiteral("REF-2026/07");
    c.projectAddress = QStringLiteral("Rue des Jardins\n2e étage");
    c.clientAddress = QStringLiteral("BP 120");
    c.technicianAddress = QStringLiteral("Zone 4");
    c.projectDate = local(2026, 3, 1, 14, 5, 9, 123);
    c.clientType = ClientType::legal;
    c.clientName = QStringLiteral("Kouassi");
    c.clientSurname = QStringLiteral("Aya");
    c.companyName = QStringLiteral("BTP « Lagune » SARL");
    c.rccmClient = QStringLiteral("CI-ABJ-2020-B-1234");
    c.technicianName = QStringLiteral("Marc");
    c.technicianSurname = QStringLiteral("Rossi");
    c.technicianTitle = QStringLiteral("Ingénieur");
    c.technicianRccm = QStringLiteral("RC-77");
    c.currency = CurrencyType::fcfa;
    c.language = LanguageType::it;
    c.hourlyRate = 2500.5;
    c.kSg = 1.15;
    c.kUi = 0.1;
    // The 6 milliseconds must be stored zero-padded as .006; written as .6 they would read back as
    // 600.
    c.createdAt = local(2026, 1, 2, 3, 4, 5, 6);
    c.updatedAt = local(2026, 2, 3, 4, 5, 6, 789);
    return c;
}

// Every optional absent, every text empty, the other enumeration values.
ProjectConfig bareConfig()
{
    ProjectConfig c;
    c.projectId = QStringLiteral("p-bare");
    c.currency = CurrencyType::usd;
    c.language = LanguageType::en;
    // A leap day in its last millisecond: rounding the fraction up would move the stored time to 1
    // March.
    c.createdAt = local(2024, 2, 29, 23, 59, 59, 999);
    c.updatedAt = c.createdAt;
    return c;
}

// Copies every field the two types share, with the project id becoming the draft id. Status and
// completion time are passed separately and not checked against each other, so a test can combine
// them freely. A field added to both types must be copied here as well, or configFromDraft and the
// draft round trips will not cover it.
ConfigDraft draftOf(const ProjectConfig& c, ConfigStatus status, std::optional<QDateTime> completedAt)
{
    ConfigDraft d;
    d.draftId = c.projectId;
    d.userId = c.userId;
    d.status = status;
    // Differs from the default "config" that draftDefaults expects, so a lost last_step column is
    // noticed in a round trip.
    d.lastStep = QStringLiteral("metrics");
    d.country = c.country;
    d.city = c.city;
    d.municipality = c.municipality;
    d.projectRef = c.projectRef;
    d.projectAddress = c.projectAddress;
    d.clientAddress = c.clientAddress;
    d.technicianAddress = c.technicianAddress;
    d.projectDate = c.projectDate;
    d.clientType = c.clientType;
    d.clientName = c.clientName;
    d.clientSurname = c.clientSurname;
    d.companyName = c.companyName;
    d.rccmClient = c.rccmClient;
    d.technicianName = c.technicianName;
    d.technicianSurname = c.technicianSurname;
    d.technicianTitle = c.technicianTitle;
    d.technicianRccm = c.technicianRccm;
    d.currency = c.currency;
    d.language = c.language;
    d.hourlyRate = c.hourlyRate;
    d.kSg = c.kSg;
    d.kUi = c.kUi;
    d.createdAt = c.createdAt;
    d.updatedAt = c.updatedAt;
    d.completedAt = completedAt;
    return d;
}

// Needs a clock because created and updated times that are missing or unreadable are replaced by
// its current time. readDraft takes none: it throws in those cases.
ProjectConfig readConfig(const sql::Row& row, const Clock& clock)
{
    return ProjectConfigRecord::fromMap(row).toConfig(clock);
}

ConfigDraft readDraft(const sql::Row& row)
{
    return ConfigDraftRecord::fromMap(row).toDraft();
}

// The smallest row the draft reader accepts. Leaving out any of these four columns makes the
// conversion throw, so tests start from this row and change one column at a time.
sql::Row minimalDraftRow()
{
    return {{"draft_id", "d1"}, {"status", "pending"},
            {"created_at", "2026-01-02T03:04:05.000"}, {"updated_at", "2026-01-02T03:04:05.000"}};
}

// A value read through either row form; "config" or "draft".
using Reader = std::function<void(const sql::Row&)>;
// Any form other than "config" selects the draft reader. The converted object is discarded, as
// callers care just about whether the conversion throws.
Reader readerFor(const QString& form)
{
    // Static because the returned lambda runs after this function has returned; a local clock
    // would be gone by then. A static also needs no capture.
    static const FakeClock clock(kNow);
    if (form == QLatin1String("config"))
        return [](const sql::Row& row) { readConfig(row, clock); };
    return [](const sql::Row& row) { readDraft(row); };
}

// Does not sort by itself. Comparing the result with sorted() works only as long as the row hands
// out its keys in ascending order.
QString keysOf(const sql::Row& row)
{
    return QStringList(row.keys()).join(QLatin1Char(','));
}

// Takes the list by value, so the caller's list keeps its declared order for the separate
// comparison with columns().
QString sorted(QStringList list)
{
    list.sort();
    return list.join(QLatin1Char(','));
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data runs before the test of
// the same name, which is then called once for each row it added.
class TestRecordsProject : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void configRoundTrip_data()
    {
        QTest::addColumn<ProjectConfig>("config");
        QTest::newRow("every field set") << fullConfig();
        QTest::newRow("optionals absent") << bareConfig();
        // A null QString inside an engaged optional is not the same as an absent optional. It has
        // to be stored as an empty text and come back engaged, whereas bareConfig stores NULL and
        // comes back as nullopt.
        ProjectConfig emptyTexts = fullConfig();
        emptyTexts.clientSurname = QString();
        emptyTexts.companyName = QString();
        // With these values the three rows together cover both client types, the currencies fcfa,
        // usd and eur, and the languages it, en and fr.
        emptyTexts.clientType = ClientType::physical;
        emptyTexts.currency = CurrencyType::eur;
        emptyTexts.language = LanguageType::fr;
        QTest::newRow("optionals set to ''") << emptyTexts;
    }
    void configRoundTrip()
    {
        QFETCH(ProjectConfig, config);
        const FakeClock clock(kNow);
        const sql::Row map = ProjectConfigRecord::fromDomain(config).toMap();
        // The clock should have no influence here, since both record times are in the map. If one
        // were lost, kNow would appear in its place and the comparison would fail.
        QCOMPARE(readConfig(map, clock), config);
    }

    void draftRoundTrip_data()
    {
        QTest::addColumn<ConfigDraft>("draft");
        QTest::newRow("completed, every field set")
            << draftOf(fullConfig(), ConfigStatus::completed, local(2026, 4, 5, 6, 7, 8, 9));
        QTest::newRow("pending, optionals absent") << draftOf(bareConfig(), ConfigStatus::pending, std::nullopt);
        // A completion time is kept whatever the status is: here an archived draft has one, and
        // the stored value must not be dropped because the draft is not completed.
        QTest::newRow("archived") << draftOf(bareConfig(), ConfigStatus::archived, local(2026, 1, 1));
        QTest::newRow("active") << draftOf(fullConfig(), ConfigStatus::active, std::nullopt);
        QTest::newRow("variant") << draftOf(fullConfig(), ConfigStatus::variant, std::nullopt);
    }
    void draftRoundTrip()
    {
        QFETCH(ConfigDraft, draft);
        QCOMPARE(readDraft(ConfigDraftRecord::fromDomain(draft).toMap()), draft);
    }

    void writtenColumns()
    {
        // bareConfig shows that absent optionals still get a key holding NULL. Every written row
        // therefore names all columns, which the key comparison below depends on.
        const sql::Row config = ProjectConfigRecord::fromDomain(bareConfig()).toMap();
        const QStringList configColumns{
            "project_id", "user_id", "country", "city", "municipality", "project_ref", "project_address",
            "client_address", "technician_address", "project_date", "client_type", "client_name",
            "client_surname", "company_name", "rccm_client", "technician_name", "technician_surname",
            "technician_title", "technician_rccm", "currency", "language", "hourly_rate", "k_sg", "k_ui",
            "created_at", "updated_at"};
        // columns() is compared in exact order, while the keys of the map are compared as a set
        // after sorting.
        QCOMPARE(ProjectConfigRecord::columns(), configColumns);
        QCOMPARE(keysOf(config), sorted(configColumns));

        const sql::Row draft = ConfigDraftRecord::fromDomain(draftOf(bareConfig(), ConfigStatus::pending, {})).toMap();
        // Of the 26 config columns, mid(2, 22) takes indexes 2 to 23, from country to k_ui. It
        // skips the two ids at the front and the two times at the end, which the draft places
        // among its own columns. A new shared column changes the 22.
        QStringList draftColumns = configColumns.mid(2, 22);
        draftColumns = QStringList{"draft_id", "user_id", "status", "last_step"} + draftColumns
                       + QStringList{"created_at", "updated_at", "completed_at"};
        QCOMPARE(ConfigDraftRecord::columns(), draftColumns);
        QCOMPARE(keysOf(draft), sorted(draftColumns));

        // Stored forms: keys of the enumerations, NULL for absent optionals,
        // '' for no project date, reals as reals.
        QCOMPARE(config.value("project_date"), sql::Value(""));
        QCOMPARE(config.value("client_surname"), sql::Value());
        QCOMPARE(config.value("currency"), sql::Value("USD"));
        QCOMPARE(config.value("language"), sql::Value("en"));
        QCOMPARE(config.value("client_type"), sql::Value("physical"));
        QCOMPARE(config.value("hourly_rate").kind(), sql::Value::Kind::Real);
        QCOMPARE(config.value("created_at"), sql::Value("2024-02-29T23:59:59.999"));
        QCOMPARE(draft.value("completed_at"), sql::Value());
        QCOMPARE(draft.value("status"), sql::Value("pending"));
        const sql::Row full = ProjectConfigRecord::fromDomain(fullConfig()).toMap();
        // Times are stored as local time with three fraction digits and no zone suffix, so the
        // text shows the same clock digits that fullConfig was built from.
        QCOMPARE(full.value("project_date"), sql::Value("2026-03-01T14:05:09.123"));
        QCOMPARE(full.value("client_type"), sql::Value("legal"));
        QCOMPARE(full.value("currency"), sql::Value("FCFA"));
    }

    void configDefaults()
    {
        const FakeClock clock(kNow);
        // project_id is the one column a config row cannot do without; everything else has a
        // default.
        const ProjectConfig c = readConfig({{"project_id", "p1"}}, clock);
        // A default-constructed config has French as its language, as emptyConfig confirms,
        // whereas a row without the column reads as Italian. That is why the language is
        // overridden below.
        ProjectConfig expected;
        expected.projectId = QStringLiteral("p1");
        expected.language = LanguageType::it; // the map lacks the column altogether
        expected.createdAt = kNow;
        expected.updatedAt = kNow;
        QCOMPARE(c, expected);
        QCOMPARE(c.clientSurname, std::nullopt);
        QCOMPARE(c.projectDate, std::nullopt);

        // NULL takes the default like a missing column does.
        sql::Row nulls{{"project_id", "p1"}};
        // mid(1) leaves out project_id, which is mandatory. This relies on it being the first
        // column, an order that writtenColumns checks.
        for (const QString& column : ProjectConfigRecord::columns().mid(1))
            nulls.insert(column, sql::Value());
        QCOMPARE(readConfig(nulls, clock), expected);
    }

    void draftDefaults()
    {
        const ConfigDraft d = readDraft(minimalDraftRow());
        ConfigDraft expected;
        expected.draftId = QStringLiteral("d1");
        expected.createdAt = local(2026, 1, 2, 3, 4, 5);
        expected.updatedAt = expected.createdAt;
        QCOMPARE(d, expected);
        // The comparison above would still pass if a default changed in both ConfigDraft and the
        // reader, so these lines pin the actual values. A missing language gives fr here but it in
        // a config.
        QCOMPARE(d.language, LanguageType::fr);
        QCOMPARE(d.lastStep, QStringLiteral("config"));
        QCOMPARE(d.completedAt, std::nullopt);
    }

    void enumerationsAndDates_data()
    {
        // Expected values are given as text so that one table can serve enumerations, dates and
        // numbers. They are listed separately for config and draft because the two differ when the
        // language is missing.
        QTest::addColumn<QString>("column");
        QTest::addColumn<sql::Value>("stored");
        QTest::addColumn<QString>("configReads");
        QTest::addColumn<QString>("draftReads");
        // Enumeration keys match in any letter case, so "LEGAL" reads as legal and "Fcfa" as fcfa.
        // An unknown key is not an error but falls back: "company" to physical, "XOF" to eur and
        // "de" to fr.
        QTest::newRow("client LEGAL") << "client_type" << sql::Value("LEGAL") << "ClientType.legal" << "ClientType.legal";
        QTest::newRow("client company") << "client_type" << sql::Value("company") << "ClientType.physical"
                                        << "ClientType.physical";
        QTest::newRow("currency usd") << "currency" << sql::Value("usd") << "CurrencyType.usd" << "CurrencyType.usd";
        QTest::newRow("currency Fcfa") << "currency" << sql::Value("Fcfa") << "CurrencyType.fcfa"
                                       << "CurrencyType.fcfa";
        QTest::newRow("currency XOF") << "currency" << sql::Value("XOF") << "CurrencyType.eur" << "CurrencyType.eur";
        QTest::newRow("language EN") << "language" << sql::Value("EN") << "LanguageType.en" << "LanguageType.en";
        QTest::newRow("language de") << "language" << sql::Value("de") << "LanguageType.fr" << "LanguageType.fr";
        // A missing language and an unknown one take different paths in a config: missing gives
        // it, while "de" above gives fr. A draft reads both as fr.
        QTest::newRow("language missing") << "language" << sql::Value() << "LanguageType.it" << "LanguageType.fr";
        QTest::newRow("date empty") << "project_date" << sql::Value("") << "none" << "none";
        // A date in another layout counts as no date at all, rather than being guessed as 1 March
        // or 3 January.
        QTest::newRow("date day-first") << "project_date" << sql::Value("01/03/2026") << "none" << "none";
        QTest::newRow("date of another installation")
            << "project_date" << sql::Value("2026-03-01 14:05:09.123456") << "2026-03-01T14:05:09.123"
            << "2026-03-01T14:05:09.123";
        QTest::newRow("date alone") << "project_date" << sql::Value("2026-03-01") << "2026-03-01T00:00:00.000"
                                    << "2026-03-01T00:00:00.000";
        // An integer is accepted where a real is expected, but a text such as "12" is not, as
        // wrongKindFails shows.
        QTest::newRow("integer rate") << "hourly_rate" << sql::Value(12) << "12" << "12";
        QTest::newRow("real coefficient") << "k_sg" << sql::Value(1.25) << "1.25" << "1.25";
    }
    void enumerationsAndDates()
    {
        QFETCH(QString, column);
        QFETCH(sql::Value, stored);
        QFETCH(QString, configReads);
        QFETCH(QString, draftReads);
        const FakeClock clock(kNow);
        sql::Row configRow{{"project_id", "p1"}};
        sql::Row draftRow = minimalDraftRow();
        // A null value in the table means that the column is left out of both rows. Stored NULLs
        // are covered for configs by configDefaults.
        if (!stored.isNull()) {
            configRow.insert(column, stored);
            draftRow.insert(column, stored);
        }
        // One generic lambda serves both types because they share member names. Any column without
        // a branch ends at the last line and shows the hourly rate, so a data row for a new column
        // needs its own branch here.
        auto shown = [&column](const auto& r) -> QString {
            if (column == QLatin1String("client_type"))
                return textForm(r.clientType);
            if (column == QLatin1String("currency"))
                return textForm(r.currency);
            if (column == QLatin1String("language"))
                return textForm(r.language);
            if (column == QLatin1String("project_date"))
                return r.projectDate ? r.projectDate->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                                     : QStringLiteral("none");
            return QString::number(column == QLatin1String("k_sg") ? r.kSg : r.hourlyRate);
        };
        QCOMPARE(shown(readConfig(configRow, clock)), configReads);
        QCOMPARE(shown(readDraft(draftRow)), draftReads);
    }

    void draftStatus_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<ConfigStatus>("expected");
        QTest::newRow("completed") << "completed" << ConfigStatus::completed;
        QTest::newRow("archived") << "archived" << ConfigStatus::archived;
        // Status is stricter than the other enumerations: letter case counts, and whatever is not
        // recognised, including the old "draft" and an empty text, becomes pending. A missing
        // status is an error instead.
        QTest::newRow("old draft") << "draft" << ConfigStatus::pending;
        QTest::newRow("other letter case") << "Completed" << ConfigStatus::pending;
        QTest::newRow("empty") << "" << ConfigStatus::pending;
    }
    void draftStatus()
    {
        QFETCH(QString, stored);
        QFETCH(ConfigStatus, expected);
        sql::Row row = minimalDraftRow();
        row.insert("status", stored);
        QCOMPARE(readDraft(row).status, expected);
    }

    // The two forms read created and updated times differently: lenient with
    // the clock's now in project_config, strict in config_drafts.
    void recordTimes_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<sql::Value>("stored");
        // Also the value expected from the draft when draftFails is false; when it is true, the
        // draft yields no value to compare.
        QTest::addColumn<QDateTime>("configReads");
        QTest::addColumn<bool>("draftFails");
        QTest::newRow("created yesterday") << "created_at" << sql::Value("yesterday") << kNow << true;
        QTest::newRow("updated yesterday") << "updated_at" << sql::Value("yesterday") << kNow << true;
        QTest::newRow("created empty") << "created_at" << sql::Value("") << kNow << true;
        // Unlike in enumerationsAndDates, the null value is inserted into both rows, so this case
        // tests a stored NULL.
        QTest::newRow("updated missing") << "updated_at" << sql::Value() << kNow << true;
        QTest::newRow("created with microseconds")
            << "created_at" << sql::Value("2025-12-31 23:59:59.123456") << local(2025, 12, 31, 23, 59, 59, 123)
            << false;
        // QDateTime compares instants, so this expectation holds in any time zone of the test
        // machine. Reading the text as local time and ignoring the Z would fail wherever local
        // time differs from UTC.
        QTest::newRow("updated in UTC")
            << "updated_at" << sql::Value("2025-12-31T23:00:00Z")
            << QDateTime(QDate(2025, 12, 31), QTime(23, 0), Qt::UTC) << false;
    }
    void recordTimes()
    {
        QFETCH(QString, column);
        QFETCH(sql::Value, stored);
        QFETCH(QDateTime, configReads);
        QFETCH(bool, draftFails);
        const FakeClock clock(kNow);
        sql::Row configRow{{"project_id", "p1"}, {column, stored}};
        const ProjectConfig c = readConfig(configRow, clock);
        QCOMPARE(column == QLatin1String("created_at") ? c.createdAt : c.updatedAt, configReads);

        sql::Row draftRow = minimalDraftRow();
        draftRow.insert(column, stored);
        if (draftFails) {
            // Passes only if the draft reader throws this type; returning normally or throwing
            // something unrelated fails the test.
            QVERIFY_THROWS_EXCEPTION(RecordFormatError, readDraft(draftRow));
        } else {
            const ConfigDraft d = readDraft(draftRow);
            QCOMPARE(column == QLatin1String("created_at") ? d.createdAt : d.updatedAt, configReads);
        }
    }

    void completedAtIsLenient_data()
    {
        QTest::addColumn<sql::Value>("stored");
        QTest::addColumn<std::optional<QDateTime>>("expected");
        QTest::newRow("NULL") << sql::Value() << std::optional<QDateTime>();
        // Text that is not a time means "not completed" rather than an error, unlike created_at in
        // the same row. A value of the wrong kind, such as an integer, still throws, as
        // wrongKindFails shows.
        QTest::newRow("unreadable") << sql::Value("yesterday") << std::optional<QDateTime>();
        QTest::newRow("empty") << sql::Value("") << std::optional<QDateTime>();
        QTest::newRow("microseconds") << sql::Value("2026-05-06T07:08:09.000001")
                                      << std::optional<QDateTime>(local(2026, 5, 6, 7, 8, 9));
    }
    void completedAtIsLenient()
    {
        QFETCH(sql::Value, stored);
        QFETCH(std::optional<QDateTime>, expected);
        sql::Row row = minimalDraftRow();
        row.insert("completed_at", stored);
        QCOMPARE(readDraft(row).completedAt, expected);
    }

    void wrongKindFails_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("column");
        QTest::addColumn<sql::Value>("stored");
        // These rows mark the limit of the lenient reading: unknown words and unreadable dates in
        // a text column are tolerated, but a value of the wrong storage kind is never converted.
        // So 75 in city fails although it could be printed, and "12" in hourly_rate fails although
        // it could be parsed.
        QTest::newRow("config: no project_id") << "config" << "project_id" << sql::Value();
        QTest::newRow("config: integer project_id") << "config" << "project_id" << sql::Value(5);
        QTest::newRow("config: number in city") << "config" << "city" << sql::Value(75);
        QTest::newRow("config: real in language") << "config" << "language" << sql::Value(1.5);
        QTest::newRow("config: blob in client_surname") << "config" << "client_surname"
                                                        << sql::Value(QByteArray("x"));
        QTest::newRow("config: text in hourly_rate") << "config" << "hourly_rate" << sql::Value("12");
        QTest::newRow("config: integer created_at") << "config" << "created_at" << sql::Value(20260101);
        QTest::newRow("draft: no draft_id") << "draft" << "draft_id" << sql::Value();
        QTest::newRow("draft: no status") << "draft" << "status" << sql::Value();
        QTest::newRow("draft: integer status") << "draft" << "status" << sql::Value(1);
        QTest::newRow("draft: NULL created_at") << "draft" << "created_at" << sql::Value();
        QTest::newRow("draft: integer updated_at") << "draft" << "updated_at" << sql::Value(0);
        QTest::newRow("draft: number in company_name") << "draft" << "company_name" << sql::Value(3.0);
        QTest::newRow("draft: integer completed_at") << "draft" << "completed_at" << sql::Value(1);
        QTest::newRow("draft: text in k_ui") << "draft" << "k_ui" << sql::Value("0,5");
        QTest::newRow("draft: integer last_step") << "draft" << "last_step" << sql::Value(2);
    }
    void wrongKindFails()
    {
        QFETCH(QString, form);
        QFETCH(QString, column);
        QFETCH(sql::Value, stored);
        // Both starting rows convert without error, so an exception can come only from the one
        // column changed below.
        sql::Row row = form == QLatin1String("config") ? sql::Row{{"project_id", "p1"}} : minimalDraftRow();
        // A null value removes the column, so the rows with sql::Value() test its absence,
        // including the one labelled NULL.
        if (stored.isNull())
            row.remove(column);
        else
            row.insert(column, stored);
        try {
            readerFor(form)(row);
            QFAIL("the conversion accepted the row");
        } catch (const RecordFormatError& e) {
            // The error must name the offending column and its table, which is what lets someone
            // find the bad value in a database.
            QCOMPARE(e.column(), column);
            QCOMPARE(e.table(), form == QLatin1String("config") ? QStringLiteral("project_config")
                                                                : QStringLiteral("config_drafts"));
            // Reported like every storage failure.
            const StorageException& storage = e;
            // The base reference above compiles only if RecordFormatError derives from
            // StorageException. Calling toString through it checks what a handler that knows just
            // the base type would report.
            QVERIFY(storage.toString().startsWith(QLatin1String("AppException: Failed to read ")));
            QVERIFY(storage.toString().contains(column));
        }
    }

    void displayNames_data()
    {
        QTest::addColumn<ClientType>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("surname");
        QTest::addColumn<std::optional<QString>>("company");
        QTest::addColumn<QString>("expected");
        using S = std::optional<QString>;
        QTest::newRow("physical without surname") << ClientType::physical << "Dupont" << S() << S() << "Dupont";
        QTest::newRow("physical with surname") << ClientType::physical << "Dupont" << S("Jean") << S() << "Dupont Jean";
        // Outer blanks disappear and a blank surname adds nothing: "  Dupont " with " " gives
        // "Dupont".
        QTest::newRow("physical trims") << ClientType::physical << "  Dupont " << S(" ") << S() << "Dupont";
        QTest::newRow("physical ignores company") << ClientType::physical << "Dupont" << S() << S("ACME")
                                                  << "Dupont";
        QTest::newRow("legal with company") << ClientType::legal << "Dupont" << S("Jean") << S("ACME") << "ACME";
        // An engaged company name wins even when empty, so the result is an empty text and not the
        // client name. Only an absent company falls back, and then to the name alone: the next row
        // yields "Dupont" and leaves out "Jean".
        QTest::newRow("legal with empty company") << ClientType::legal << "Dupont" << S() << S("") << "";
        QTest::newRow("legal without company") << ClientType::legal << "Dupont" << S("Jean") << S() << "Dupont";
        QTest::newRow("legal company kept as typed") << ClientType::legal << "Dupont" << S() << S(" ACME ")
                                                     << " ACME ";
    }
    void displayNames()
    {
        QFETCH(ClientType, type);
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, surname);
        QFETCH(std::optional<QString>, company);
        QFETCH(QString, expected);
        ProjectConfig c = bareConfig();
        c.clientType = type;
        c.clientName = name;
        c.clientSurname = surname;
        c.companyName = company;
        QCOMPARE(c.clientDisplayName(), expected);
        // draftOf copies the type and the three names, so the draft's own clientDisplayName is
        // held to the same expectation as the config's.
        QCOMPARE(draftOf(c, ConfigStatus::pending, std::nullopt).clientDisplayName(), expected);
    }

    void technicianFullName()
    {
        ProjectConfig c = bareConfig();
        c.technicianName = QStringLiteral("Marc");
        // With one of the two parts empty no separating blank may remain, neither after "Marc"
        // here nor before "Rossi" at the end.
        QCOMPARE(c.technicianFullName(), QStringLiteral("Marc"));
        c.technicianSurname = QStringLiteral("Rossi ");
        QCOMPARE(c.technicianFullName(), QStringLiteral("Marc Rossi"));
        c.technicianName.clear();
        QCOMPARE(c.technicianFullName(), QStringLiteral("Rossi"));
    }

    void configFromDraft()
    {
        const ConfigDraft draft = draftOf(fullConfig(), ConfigStatus::completed, local(2026, 4, 5));
        // The draft id becomes the project id again, and the created and updated times are taken
        // over from the draft rather than set anew. Status, last step and completion time have no
        // place in a config and are dropped.
        QCOMPARE(ProjectConfig::fromDraft(draft), fullConfig());
    }

    void emptyConfig()
    {
        const FakeClock clock(kNow);
        ProjectConfig expected;
        expected.createdAt = kNow;
        expected.updatedAt = kNow;
        QCOMPARE(ProjectConfig::empty(clock), expected);
        QCOMPARE(ProjectConfig::empty(clock).language, LanguageType::fr);
    }

    void configCopyWith()
    {
        const ProjectConfig base = fullConfig();
        // An empty set of changes leaves updatedAt alone as well, whereas the draft's copyWith
        // always replaces it.
        QCOMPARE(base.copyWith({}), base);
        // The 0.0 must replace 2500.5: zero counts as a given value, not as "keep the old one".
        // Designated initialisers have to follow the declaration order of the fields.
        const ProjectConfig copy =
            base.copyWith({.projectId = QStringLiteral("new"), .hourlyRate = 0.0, .kUi = 2.0, .updatedAt = kNow});
        ProjectConfig expected = base;
        expected.projectId = QStringLiteral("new");
        expected.hourlyRate = 0;
        expected.kUi = 2;
        expected.updatedAt = kNow;
        QCOMPARE(copy, expected);
    }

    void draftCopyWith()
    {
        const ConfigDraft base = draftOf(fullConfig(), ConfigStatus::pending, std::nullopt);
        // The new updatedAt is always taken; nothing else moves.
        ConfigDraft expected = base;
        expected.updatedAt = kNow;
        QCOMPARE(base.copyWith(kNow), expected);

        const ConfigDraft copy = base.copyWith(
            kNow, {.status = ConfigStatus::completed, .city = QStringLiteral("Milano"),
                   .clientType = ClientType::physical, .clientSurname = QString(), .currency = CurrencyType::eur,
                   .language = LanguageType::fr, .completedAt = kNow});
        expected.status = ConfigStatus::completed;
        expected.city = QStringLiteral("Milano");
        expected.clientType = ClientType::physical;
        // An empty surname replaces "Aya" but leaves the optional engaged, so it does not amount
        // to clearing the field.
        expected.clientSurname = QString();
        expected.currency = CurrencyType::eur;
        expected.language = LanguageType::fr;
        expected.completedAt = kNow;
        QCOMPARE(copy, expected);
        // userId and the rates are not replaceable; optionals cannot be cleared.
        QCOMPARE(copy.userId, base.userId);
        QCOMPARE(copy.hourlyRate, base.hourlyRate);
        QCOMPARE(copy.copyWith(kNow).completedAt, std::optional<QDateTime>(kNow));
    }

    // Through the real tables: what SQLite hands back (kinds, defaults) reads
    // as what was written, and a full-row replace clears the deletion mark.
    void throughTheDatabase()
    {
        // Declared before the database object so that it is destroyed after it: the database is
        // gone before its directory is removed, and the path lambda below never refers to a dead
        // directory object.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const FakeClock clock(kNow);
        AppDatabase app([&dir] { return dir.filePath("pavanel.db"); }, clock);
        sql::Database& db = app.database();

        const ProjectConfig config = fullConfig();
        db.insert("project_config", ProjectConfigRecord::fromDomain(config).toMap(), sql::Conflict::Replace);
        // Set by direct SQL because these two columns are not among those the record writes.
        db.exec("UPDATE project_config SET is_deleted = 1, deleted_at = 'x' WHERE project_id = ?",
                {config.projectId});
        const ProjectConfig changed = config.copyWith({.kSg = 3.0});
        // Replace makes SQLite delete the row with the same project_id and insert a new one, so
        // columns missing from the map return to their defaults. An update in place would have
        // kept is_deleted at 1 and deleted_at at 'x'.
        db.insert("project_config", ProjectConfigRecord::fromDomain(changed).toMap(), sql::Conflict::Replace);
        const auto configRows = db.query("SELECT * FROM project_config");
        QCOMPARE(configRows.size(), std::size_t(1));
        // SELECT * also returns the deletion columns, which the reader has to ignore.
        QCOMPARE(readConfig(configRows[0], clock), changed);
        QCOMPARE(configRows[0].value("is_deleted"), sql::Value(0));
        QCOMPARE(configRows[0].value("deleted_at"), sql::Value());

        const ConfigDraft draft = draftOf(bareConfig(), ConfigStatus::completed, local(2026, 4, 5, 6, 7, 8));
        db.insert("config_drafts", ConfigDraftRecord::fromDomain(draft).toMap(), sql::Conflict::Replace);
        // A row as another installation left it: integer rates, microsecond
        // times with a blank, an old status, column defaults elsewhere.
        db.exec("INSERT INTO config_drafts (draft_id, status, hourly_rate, created_at, updated_at) "
                "VALUES (?, ?, ?, ?, ?)",
                {"other", "draft", 40, "2025-11-30 08:00:00.500000", "2025-12-01T09:15:00.123456"});
        // The order fixes the indexes used below: "other" sorts before "p-bare", so the
        // hand-written row is 0 and the draft written through the record is 1.
        const auto draftRows = db.query("SELECT * FROM config_drafts ORDER BY draft_id");
        QCOMPARE(draftRows.size(), std::size_t(2));
        QCOMPARE(readDraft(draftRows[1]), draft);
        const ConfigDraft other = readDraft(draftRows[0]);
        QCOMPARE(other.status, ConfigStatus::pending);
        // Whether SQLite returns the 40 as an integer or as a real, both kinds read as 40.0.
        QCOMPARE(other.hourlyRate, 40.0);
        QCOMPARE(other.language, LanguageType::fr);
        QCOMPARE(other.createdAt, local(2025, 11, 30, 8, 0, 0, 500));
        QCOMPARE(other.updatedAt, local(2025, 12, 1, 9, 15, 0, 123));
        QCOMPARE(other.completedAt, std::nullopt);
        QCOMPARE(other.clientSurname, std::nullopt);
    }
};

// Starts the tests without a GUI application, so no display is needed. The class is defined in a
// source file, so its generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestRecordsProject)
#include "tst_records_project.moc"
