// The project file of the reference project (the row count is the first
// argument, 10 000 by default), each figure beside the same work done the
// lean way with the libraries alone in the same run:
// - save: reading the project and writing its file, beside the rows read
//   through one kept statement, columns by index, and written as JSON text
//   straight into a file;
// - open: parsing the text and storing it with new ids, beside
//   QJsonDocument parsing it and its rows inserted through one kept
//   statement, columns by index, with the page cache of the product's bulk
//   writes;
// - the peak memory of an open, beside the file's size;
// - the longest the event loop waits during an open and a save through the
//   screen actions (a timer ticking every 2 ms records the largest gap).
// Targets: open and save at most 1.5 times their floor, the open's peak at
// most 3 times the file, no wait above 50 ms. Times are the fastest of five.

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
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <charconv>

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
    QByteArray out;
    out.reserve(qsizetype(5) << 18);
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
        if (out.size() >= (qsizetype(1) << 20)) {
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

// The text parsed by QJsonDocument, then each row's columns bound by index
// to one kept statement, in one transaction; only the row id is new.
void floorOpen(sql::Database& db, const QByteArray& text, int run)
{
    const QJsonArray rows = QJsonDocument::fromJson(text).object().value(QLatin1String("rows")).toArray();
    if (rows.isEmpty())
        return;
    const QStringList columns = rows.first().toObject().keys();
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    const int rowId = int(columns.indexOf(QStringLiteral("row_id")));
    // Filed under a project of its own, which the later steps do not read.
    const int projectId = int(columns.indexOf(QStringLiteral("project_id")));
    static const QByteArray floorProject("floor-project");
    const sql::BulkWriteCache cache(db);
    sql::Transaction transaction(db);
    sql::Statement st(db, QStringLiteral("INSERT INTO computation_rows (%1) VALUES (%2)")
                              .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    int n = 0;
    QByteArray id;
    for (const QJsonValue& v : rows) {
        const QJsonObject row = v.toObject();
        int c = 0;
        for (auto it = row.begin(); it != row.end(); ++it, ++c) {
            const QJsonValue value = it.value();
            if (c == rowId) {
                id = "floor-" + QByteArray::number(run) + '-' + QByteArray::number(n++);
                st.bindUtf8Unowned(c + 1, id);
            } else if (c == projectId) {
                st.bindUtf8Unowned(c + 1, floorProject);
            } else if (value.isString()) {
                st.bind(c + 1, value.toString());
            } else if (value.isDouble()) {
                st.bind(c + 1, value.toDouble());
            } else {
                st.bind(c + 1, sql::Value());
            }
        }
        st.step();
        st.reset();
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
    // Each the fastest of five runs.
    auto best = [](const std::function<void(int)>& work) {
        std::vector<double> ms;
        for (int run = 0; run < 5; ++run)
            ms.push_back(msOf([&] { work(run); }));
        return bench::fastest(ms);
    };
    const QString file = dir.filePath(QStringLiteral("bench.qrdevis"));
    const double saveMs = best([&](int) { writeProjectFile(file, files->snapshotForFile(kProject)); });
    const QString floorFile = dir.filePath(QStringLiteral("floor.json"));
    const double floorSaveMs = best([&](int) { floorSave(db, floorFile); });
    QFile::remove(floorFile);
    QByteArray text;
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return 1;
        text = in.readAll();
    }
    const ProjectFileSchema schema = files->projectFileSchema();
    const double openMs = best(
        [&](int) { files->storeProjectFile(schema, parseProjectFile(text, schema, files->newImportStamp())); });
    const double floorOpenMs = best([&](int run) { floorOpen(db, text, run); });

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
