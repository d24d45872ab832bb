// The project file of the reference project (the row count is the first
// argument, 10 000 by default), each figure beside the same work done the
// lean way with the libraries alone in the same run:
// - save: reading the project and writing its file, beside the rows read
//   through one kept statement, columns by index, and written as JSON text
//   straight into a file;
// - open: parsing the text and storing it with new ids, beside its rows
//   read the lean way (views into the text, figures read in place) and
//   inserted as they are read through one kept statement, columns by
//   index, with new ids and the page cache of the product's bulk writes;
// - the peak memory of an open, beside the file's size;
// - the longest the event loop waits during an open and a save through the
//   screen actions (a timer ticking every 2 ms records the largest gap).
// Targets: open and save at most 1.5 times their floor, the open's peak at
// most 3 times the file, no wait above 50 ms. Times are the fastest of five,
// product and floor taking turns.

#include "bench/bench_support.h"
#include "core/app_container.h"
#include "core/auth/auth_providers.h"
#include "core/auth/auth_service.h"
#include "core/clock.h"
#include "core/json_writer.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/known_folders.h"
#include "core/translations.h"
#include "documents/project_file_actions.h"
#include "documents/project_file_repository.h"
#include "store/app_database.h"
#include "store/project/project_wiring.h"
#include "store/project/user_scope.h"
#include "store/rows/computation_rows_repository.h"
#include "store/rows/rows_wiring.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

using namespace qd;
using namespace qd::bench;

namespace {

const QString kProject = QStringLiteral("bench-project");

// The rows read through one kept statement, columns by index, each value
// written as JSON text straight from the statement into the file, a
// mebibyte at a time.
void floorSave(sql::Database& db, const QString& path)
{
    sql::Statement& st = db.prepared(QStringLiteral(
        "SELECT * FROM computation_rows WHERE project_id = ? AND is_deleted = 0 ORDER BY order_number"));
    st.bind(1, kProject);
    const int columns = st.columnCount();
    QList<QByteArray> keys;
    for (int c = 0; c < columns; ++c) {
        QByteArray key("\n   ");
        appendJsonQuotedUtf8(key, st.columnName(c).toUtf8());
        keys << key + ": ";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    QByteArray out;
    out.reserve(kPiece + kPiece / 4);
    out += "{\n \"rows\": [";
    bool first = true;
    while (st.step()) {
        out += first ? "\n  {" : ",\n  {";
        first = false;
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += ',';
            out += keys[c];
            switch (st.columnKind(c)) {
            case sql::Value::Kind::Integer: {
                char buf[24];
                out.append(buf, std::to_chars(buf, buf + sizeof buf, *st.column(c).integer()).ptr - buf);
                break;
            }
            case sql::Value::Kind::Real: appendJsonReal(out, *st.column(c).real()); break;
            case sql::Value::Kind::Text: appendJsonQuotedUtf8(out, st.columnUtf8(c)); break;
            default: out += "null"; break;
            }
        }
        out += "\n  }";
        if (out.size() >= kPiece) {
            file.write(out);
            out.resize(0);
        }
    }
    st.reset();
    out += "\n ]\n}";
    file.write(out);
    if (!file.commit())
        std::abort();
}

// The file's text read the lean way: views into the text, a text copied
// only to undo its escapes, figures read in place.
class LeanJson {
public:
    explicit LeanJson(const QByteArray& text) : m_p(text.constData()), m_end(text.constData() + text.size()) {}

    bool at(char c)
    {
        blanks();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    void expect(char c)
    {
        if (!at(c))
            std::abort();
    }
    // A quoted text; `unescaped` holds it when it had an escape, and the
    // view then points at it.
    QByteArrayView text(QByteArray& unescaped)
    {
        expect('"');
        const char* begin = m_p;
        while (m_p < m_end && *m_p != '"' && *m_p != '\\')
            ++m_p;
        if (m_p < m_end && *m_p == '"')
            return QByteArrayView(begin, m_p++ - begin);
        unescaped.resize(0);
        unescaped.append(begin, m_p - begin);
        while (m_p < m_end && *m_p != '"') {
            const char* run = m_p;
            while (m_p < m_end && *m_p != '"' && *m_p != '\\')
                ++m_p;
            unescaped.append(run, m_p - run);
            if (m_p >= m_end || *m_p == '"')
                break;
            const char e = m_p[1];
            m_p += 2;
            switch (e) {
            case 'b': unescaped += '\b'; break;
            case 'f': unescaped += '\f'; break;
            case 'n': unescaped += '\n'; break;
            case 'r': unescaped += '\r'; break;
            case 't': unescaped += '\t'; break;
            case 'u': {
                char32_t unit = hex4();
                if (unit >= 0xD800 && unit < 0xDC00 && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                    m_p += 2;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (hex4() - 0xDC00);
                }
                unescaped += QString::fromUcs4(&unit, 1).toUtf8();
                break;
            }
            default: unescaped += e; break;
            }
        }
        ++m_p;
        return unescaped;
    }
    // The figure at hand, as it stands in the text.
    QByteArrayView figure()
    {
        blanks();
        const char* begin = m_p;
        while (m_p < m_end && (std::isdigit(uchar(*m_p)) || std::strchr("+-.eE", *m_p)))
            ++m_p;
        return QByteArrayView(begin, m_p - begin);
    }
    char next()
    {
        blanks();
        return m_p < m_end ? *m_p : '\0';
    }
    void word(const char* w)
    {
        blanks();
        m_p += std::strlen(w);
    }
    void skipValue()
    {
        QByteArray scratch;
        switch (next()) {
        case '"': text(scratch); break;
        case '{':
            expect('{');
            if (!at('}')) {
                do {
                    text(scratch);
                    expect(':');
                    skipValue();
                } while (at(','));
                expect('}');
            }
            break;
        case '[':
            expect('[');
            if (!at(']')) {
                do
                    skipValue();
                while (at(','));
                expect(']');
            }
            break;
        case 'n': word("null"); break;
        case 't': word("true"); break;
        case 'f': word("false"); break;
        default: figure(); break;
        }
    }

private:
    char32_t hex4()
    {
        unsigned unit = 0;
        std::from_chars(m_p, m_p + 4, unit, 16);
        m_p += 4;
        return unit;
    }
    void blanks()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    const char* m_p;
    const char* m_end;
};

// The file's rows read by LeanJson, each value bound by its column's place
// to one kept statement as soon as it is read, in one transaction; the row
// id is a new one, made as the product makes it.
void floorOpen(sql::Database& db, const QByteArray& text)
{
    LeanJson json(text);
    QByteArray scratch;
    json.expect('{');
    bool found = false;
    do {
        if (json.text(scratch) == QByteArrayView("rows")) {
            json.expect(':');
            found = true;
            break;
        }
        json.expect(':');
        json.skipValue();
    } while (json.at(','));
    if (!found || json.next() != '[')
        std::abort();
    // The columns in the order of the first row's members; every row of a
    // file has them in that order.
    QByteArray keyScratch;
    QList<QByteArray> keys;
    {
        LeanJson first = json;
        first.expect('[');
        first.expect('{');
        do {
            keys << first.text(keyScratch).toByteArray();
            first.expect(':');
            first.skipValue();
        } while (first.at(','));
    }
    QStringList names, marks;
    for (const QByteArray& key : keys) {
        names << QString::fromUtf8(key);
        marks << QStringLiteral("?");
    }
    const qsizetype rowId = keys.indexOf("row_id");
    const qsizetype projectId = keys.indexOf("project_id");
    // Filed under a project of its own, which the later steps do not read.
    static const QByteArray floorProject("floor-project");
    const sql::BulkWriteCache cache(db);
    sql::Transaction transaction(db);
    sql::Statement st(db, QStringLiteral("INSERT INTO computation_rows (%1) VALUES (%2)")
                              .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    QByteArray id;
    std::vector<QByteArray> unescaped(std::size_t(keys.size()));
    json.expect('[');
    if (!json.at(']')) {
        do {
            json.expect('{');
            int c = 0;
            do {
                json.text(keyScratch);
                json.expect(':');
                if (c == rowId) {
                    json.skipValue();
                    id = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
                    st.bindUtf8Unowned(c + 1, id);
                } else if (c == projectId) {
                    json.skipValue();
                    st.bindUtf8Unowned(c + 1, floorProject);
                } else {
                    switch (json.next()) {
                    // Bound unowned: each column's unescaped text lives until the row is stored.
                    case '"': st.bindUtf8Unowned(c + 1, json.text(unescaped[std::size_t(c)])); break;
                    case 'n':
                        json.word("null");
                        st.bindNull(c + 1);
                        break;
                    default: {
                        const QByteArrayView f = json.figure();
                        qint64 integer = 0;
                        const auto [end, error] = std::from_chars(f.data(), f.data() + f.size(), integer);
                        if (error == std::errc() && end == f.data() + f.size()) {
                            st.bindInteger(c + 1, integer);
                        } else {
                            double real = 0;
                            std::from_chars(f.data(), f.data() + f.size(), real);
                            st.bindReal(c + 1, real);
                        }
                    }
                    }
                }
                ++c;
            } while (json.at(','));
            json.expect('}');
            st.step();
            st.reset();
        } while (json.at(','));
    }
    transaction.commit();
}

// Largest and current resident memory in MiB; the largest starts again
// from now after resetPeak().
double peakMib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// The growth of the largest resident memory while a file is opened into a
// new database, in MiB.
int printOpenPeak(const QString& file)
{
    QTemporaryDir dir;
    SystemClock clock;
    FixedKnownFolders folders(dir.filePath(QStringLiteral("Documents")), dir.filePath(QStringLiteral("Downloads")),
                              dir.filePath(QStringLiteral("AppData")));
    const QString path = dir.filePath(QStringLiteral("pavanel.db"));
    AppDatabase database([path] { return path; }, clock);
    SqliteProjectFileRepository files(database, QStringLiteral("bench-user"), folders, clock);
    const ProjectFileSchema schema = files.projectFileSchema();
    const double before = std::max(peakMib(), residentMib());
    // Read whole: the size limit is not what is measured here.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    files.storeProjectFile(schema, parseProjectFile(in.readAll(), schema, files.newImportStamp()));
    std::printf("%.2f\n", peakMib() - before);
    return 0;
}

class AnsweringDialogs final : public FileDialogs {
public:
    QString answer;
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override { return answer; }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return answer;
    }
};

// The longest gap between the ticks of a 2 ms timer while the task runs.
template <typename Task>
double longestStall(Task task)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed(), longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start(2);
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        co_await task();
        done = true;
    };
    auto started = run();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    longest = std::max(longest, clock.elapsed() - last);
    return double(longest);
}

} // namespace

int main(int argc, char** argv)
{
    configureAllocator(); // as the application does at start
    if (argc == 3 && qstrcmp(argv[1], "--open-peak") == 0) {
        QCoreApplication app(argc, argv);
        return printOpenPeak(QString::fromLocal8Bit(argv[2]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rowCount = rowCountFromArgs(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    AppContainer container;
    container.set<Clock>(std::make_unique<SystemClock>());
    container.set<KnownFolders>(std::make_unique<FixedKnownFolders>(dir.filePath(QStringLiteral("Documents")),
                                                                    dir.filePath(QStringLiteral("Downloads")),
                                                                    dir.filePath(QStringLiteral("AppData"))));
    const QString path = dir.filePath(QStringLiteral("pavanel.db"));
    container.set<AppDatabase>(std::make_unique<AppDatabase>([path] { return path; }, container.get<Clock>()));
    container.set<AuthService>(std::make_unique<OfflineAuthService>());
    registerAuth(container, [] { return QStringLiteral("fr"); });
    registerProjectStore(container);
    registerRowsStore(container);
    registerProjectFileRepository(container);
    auto language = std::make_unique<LanguageNotifier>();
    language->setLanguage(LanguageType::fr);
    container.set<LanguageNotifier>(std::move(language));
    container.registerFactory<TranslationsProvider>(
        [](AppContainer& c) { return std::make_unique<TranslationsProvider>(c.get<LanguageNotifier>()); });
    auto dialogs = std::make_unique<AnsweringDialogs>();
    AnsweringDialogs* answering = dialogs.get();
    container.set<FileDialogs>(std::move(dialogs));

    sql::Database& db = container.get<AppDatabase>().database();
    db.exec(QStringLiteral("INSERT INTO config_drafts (draft_id, client_name, created_at, updated_at) "
                           "VALUES (?, 'Bench', '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"),
            {kProject});
    container.get<ComputationRowsRepository>().syncRows(referenceRows(kProject, rowCount), kProject);
    db.exec(QStringLiteral("INSERT INTO project_pricing (project_id, margin_percent, tax2_percent) "
                           "VALUES (?, 10.0, 20.0)"),
            {kProject});

    auto files = std::dynamic_pointer_cast<SqliteProjectFileRepository>(userScoped<ProjectFileRepository>(container));
    if (!files)
        return 1;
    // Each the fastest of five runs, the product and its floor taking turns:
    // each open leaves the table the next one fills larger.
    const auto turns = [](const std::function<void()>& product, const std::function<void()>& floor) {
        Pair pair;
        for (int run = 0; run < 5; ++run) {
            pair.product.push_back(msOf(product));
            pair.raw.push_back(msOf(floor));
        }
        return std::pair(bench::fastest(pair.product), bench::fastest(pair.raw));
    };
    const QString file = dir.filePath(QStringLiteral("bench.qrdevis"));
    const QString floorFile = dir.filePath(QStringLiteral("floor.json"));
    const auto [saveMs, floorSaveMs] =
        turns([&] { writeProjectFile(file, files->snapshotForFile(kProject)); }, [&] { floorSave(db, floorFile); });
    QFile::remove(floorFile);
    QByteArray text;
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return 1;
        text = in.readAll();
    }
    const ProjectFileSchema schema = files->projectFileSchema();
    const auto [openMs, floorOpenMs] = turns(
        [&] { files->storeProjectFile(schema, parseProjectFile(text, schema, files->newImportStamp())); },
        [&] { floorOpen(db, text); });
    // Every run stored every row, each as the product stored it.
    if (db.queryValue(QStringLiteral("SELECT count(*) FROM computation_rows WHERE project_id = 'floor-project'"))
            .integer()
            .value_or(0)
        != 5 * qint64(rowCount)) {
        std::fprintf(stderr, "the floor's open lost rows\n");
        return 1;
    }
    if (db.queryValue(QStringLiteral("SELECT count(*) FROM (SELECT description, measure_lines, total "
                                     "FROM computation_rows WHERE project_id = 'floor-project' EXCEPT "
                                     "SELECT description, measure_lines, total FROM computation_rows "
                                     "WHERE project_id = ?)"),
                      {kProject})
            .integer()
            .value_or(1)
        != 0) {
        std::fprintf(stderr, "the floor's open changed rows\n");
        return 1;
    }

    // The open's peak, from the file on disk to the stored project, in a
    // process of its own so that nothing freed here hides it.
    const double fileMib = double(text.size()) / (1024.0 * 1024.0);
    text = QByteArray();
    QProcess peak;
    peak.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-peak"), file});
    peak.waitForFinished(-1);
    const double openPeakMib = peak.readAllStandardOutput().trimmed().toDouble();

    // Through the screen actions, with the window's event loop watched.
    QWidget window;
    window.resize(1280, 720);
    window.show();
    QPointer<QWidget> screen = &window;
    answering->answer = dir.filePath(QStringLiteral("saved.qrdevis"));
    ConfigDraft draft;
    draft.draftId = kProject;
    draft.clientName = QStringLiteral("Bench");
    const double saveStall = longestStall([&] { return saveProjectFile(screen, container, draft); });
    // A file over the size limit is refused at once: the open is watched
    // on the file of the first rows that fit.
    QString openPath = answering->answer;
    int openRows = rowCount;
    if (const qint64 size = QFileInfo(openPath).size(); size > kProjectFileMaxBytes) {
        openRows = int(double(rowCount) * double(kProjectFileMaxBytes) / double(size) * 0.98);
        db.exec(QStringLiteral("DELETE FROM computation_rows WHERE project_id = ? AND order_number > ?"),
                {kProject, openRows});
        openPath = answering->answer = dir.filePath(QStringLiteral("fits.qrdevis"));
        longestStall([&] { return saveProjectFile(screen, container, draft); });
        if (QFileInfo(openPath).size() > kProjectFileMaxBytes)
            openPath = QString();
    }
    bool opened = false;
    const double openStall = openPath.isEmpty() ? -1 : longestStall([&]() -> QCoro::Task<> {
        opened = co_await openProjectFile(screen, container, openPath);
    });

    print("rows", rowCount);
    print("file_mib", fileMib);
    print("save_ms", saveMs);
    print("floor_save_ms", floorSaveMs);
    print("save_over_floor", saveMs / floorSaveMs);
    print("open_ms", openMs);
    print("floor_open_ms", floorOpenMs);
    print("open_over_floor", openMs / floorOpenMs);
    print("open_peak_mib", openPeakMib);
    print("open_peak_over_file", openPeakMib / fileMib);
    print("save_stall_ms", saveStall);
    if (openStall >= 0) {
        print("open_stall_ms", openStall);
        print("open_stall_rows", openRows);
        print("open_through_actions_ok", opened ? 1 : 0);
    } else {
        std::printf("open_stall_ms n/a (the file is over the %lld-byte limit)\n", kProjectFileMaxBytes);
    }
    return 0;
}
