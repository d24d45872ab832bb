// The project file of the reference project: saving (reading the project and
// writing its JSON text) and opening (parsing the text and importing it with
// new ids), each beside the raw work of the same run: reading the same rows
// from SQLite and writing them with QJsonDocument, parsing the same text and
// inserting its rows, every column, through one prepared statement. Target: each at
// most twice its raw work. Each figure is the best of three runs.

#include "bench/bench_support.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/platform/known_folders.h"
#include "documents/project_file_repository.h"
#include "store/app_database.h"
#include "store/rows/computation_rows_repository.h"
#include "store/rows/rows_wiring.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>

using namespace qd;
using namespace qd::bench;

namespace {

const QString kProject = QStringLiteral("bench-project");

QJsonValue plainJson(const sql::Value& v)
{
    if (const auto i = v.integer())
        return *i;
    if (const auto r = v.real())
        return *r;
    if (const auto t = v.text())
        return *t;
    return QJsonValue::Null;
}

// The rows read from SQLite column by column and written by QJsonDocument.
QByteArray rawSave(sql::Database& db)
{
    sql::Statement st(db, QStringLiteral("SELECT * FROM computation_rows WHERE project_id = ? AND is_deleted = 0 "
                                         "ORDER BY order_number"));
    st.bind(1, kProject);
    QJsonArray rows;
    while (st.step()) {
        QJsonObject row;
        for (int c = 0; c < st.columnCount(); ++c)
            row.insert(st.columnName(c), plainJson(st.column(c)));
        rows.append(row);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("rows"), rows}}).toJson(QJsonDocument::Indented);
}

// The text parsed, then every column of each row inserted through one
// statement, without checks or new ids beyond the row id.
void rawOpen(sql::Database& db, const QString& text, int run)
{
    const QJsonArray rows =
        QJsonDocument::fromJson(text.toUtf8()).object().value(QLatin1String("rows")).toArray();
    if (rows.isEmpty())
        return;
    const QStringList columns = rows.first().toObject().keys();
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    sql::Transaction transaction(db);
    sql::Statement st(db, QStringLiteral("INSERT INTO computation_rows (%1) VALUES (%2)")
                              .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    int n = 0;
    for (const QJsonValue& v : rows) {
        const QJsonObject row = v.toObject();
        sql::Params params;
        for (const QString& column : columns) {
            const QJsonValue value = row.value(column);
            if (column == QLatin1String("row_id"))
                params << QStringLiteral("raw-%1-%2").arg(run).arg(n++);
            else if (value.isString())
                params << value.toString();
            else if (value.isDouble())
                params << value.toDouble();
            else
                params << sql::Value();
        }
        st.bindAll(params);
        st.step();
        st.reset();
    }
    transaction.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
    registerRowsStore(container);

    sql::Database& db = container.get<AppDatabase>().database();
    db.exec(QStringLiteral("INSERT INTO config_drafts (draft_id, client_name, created_at, updated_at) "
                           "VALUES (?, 'Bench', '2025-01-01T00:00:00.000', '2025-01-01T00:00:00.000')"),
            {kProject});
    container.get<ComputationRowsRepository>().syncRows(referenceRows(kProject, rowCountFromArgs(argc, argv)), kProject);
    db.exec(QStringLiteral("INSERT INTO project_pricing (project_id, margin_percent, tax2_percent) "
                           "VALUES (?, 10.0, 20.0)"),
            {kProject});

    SqliteProjectFileRepository files(container.get<AppDatabase>(), QStringLiteral("bench-user"),
                                      container.get<KnownFolders>(), container.get<Clock>());
    // The best of three runs of each, as the machine may be busy.
    auto best = [](const std::function<void(int)>& work) {
        double ms = 0;
        for (int run = 0; run < 3; ++run) {
            const double t = msOf([&] { work(run); });
            ms = run == 0 ? t : std::min(ms, t);
        }
        return ms;
    };
    QString text;
    const double saveMs = best([&](int) { text = files.buildProjectFileJson(kProject); });
    const double rawSaveMs = best([&](int) { rawSave(db); });
    const double openMs = best([&](int) { files.importProjectFile(text); });
    const double rawOpenMs = best([&](int run) { rawOpen(db, text, run); });

    print("file_mib", double(text.toUtf8().size()) / (1024.0 * 1024.0));
    print("save_ms", saveMs);
    print("raw_save_ms", rawSaveMs);
    print("save_over_raw", saveMs / rawSaveMs);
    print("open_ms", openMs);
    print("raw_open_ms", rawOpenMs);
    print("open_over_raw", openMs / rawOpenMs);
    return 0;
}
