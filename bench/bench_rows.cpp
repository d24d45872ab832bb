// The rows store on the reference project: 10 000 rows in 40 sections with
// 3 measure lines each. Prints one figure per line ("name value").

#include "bench/bench_support.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/enums.h"
#include "store/app_database.h"
#include "store/current_project.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/computation_rows_repository.h"
#include "store/rows/rows_wiring.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace qd;
using namespace qd::bench;

namespace {

const QString kProject = QStringLiteral("bench-project");

// Resident memory in MiB, or a negative value where /proc is not there.
double residentMib()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1;
    return double(fields.at(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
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
    const QString path = dir.filePath(QStringLiteral("pavanel.db"));
    container.set<AppDatabase>(
        std::make_unique<AppDatabase>([path] { return path; }, container.get<Clock>()));
    registerRowsStore(container);

    const QList<ComputationRow> rows = referenceRows(kProject);
    print("write_reference_project_ms",
          msOf([&] { container.get<ComputationRowsRepository>().syncRows(rows, kProject); }));

    container.get<CurrentProjectIdProvider>().update(kProject);
    ComputationRowsNotifier& holder = container.get<ComputationRowsNotifier>();
    QCoreApplication::processEvents(); // the first load
    if (holder.state().rows.size() != kRows || holder.state().error) {
        std::fprintf(stderr, "load failed: %s\n",
                     qPrintable(holder.state().error.value_or(QStringLiteral("wrong row count"))));
        return 1;
    }

    print("load_ms", msOf([&] { holder.loadRows(); }));
    print("add_ms", msOf([&] { holder.addRow({.basic = {.description = QStringLiteral("New")}}); }));

    ComputationRow edited = holder.state().rows.at(kRows / 2);
    edited.description += QStringLiteral(" (edited)");
    print("update_ms", msOf([&] { holder.updateRow(edited); }));
    print("undo_ms", msOf([&] { holder.undo(); }));
    print("redo_ms", msOf([&] { holder.redo(); }));

    // Sorting by description scatters the sections; the grouping then
    // rewrites every row's order in one transaction.
    holder.sortByDescription();
    print("regroup_ms", msOf([&] { holder.autoGroupBySection(); }));

    // A full history: 100 edits of different rows, each its own snapshot.
    const double before = residentMib();
    const double editsMs = msOf([&] {
        for (int i = 0; i < 100; ++i) {
            ComputationRow row = holder.state().rows.at(i * 97);
            row.unitPrice += 1;
            holder.updateRow(row);
        }
    });
    print("update_avg_ms_100_edits", editsMs / 100);
    const double after = residentMib();
    if (before >= 0 && after >= 0)
        print("history_growth_mib_100_snapshots", after - before);
    if (holder.state().error) {
        std::fprintf(stderr, "error: %s\n", qPrintable(*holder.state().error));
        return 1;
    }
    return 0;
}
