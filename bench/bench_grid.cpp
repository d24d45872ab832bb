// The computation grid on the reference project: 10 000 rows (or the count
// given as first argument) in 40 sections with 3 measure lines each. Prints
// one figure per line ("name value"):
// first paint after the rows are loaded, a scroll frame, a keystroke
// committed in the row editor with the list repainted, a search, a regroup,
// and resident memory (also once the rows are loaded and at first paint,
// for the grid's own share), each with the allocator's bytes in use beside
// it: the gap is memory the allocator holds free.

#include "boq/grid.h"
#include "boq/grid_toolbar.h"
#include "boq/row_editor.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/enums.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "store/app_database.h"
#include "store/current_project.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/computation_rows_repository.h"
#include "store/rows/rows_wiring.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <unistd.h>

#include "bench/bench_support.h"

using namespace qd;

namespace {

const QString kProject = QStringLiteral("bench-project");

double msOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

void print(const char* name, double value)
{
    std::printf("%s %.2f\n", name, value);
    std::fflush(stdout);
}

// Where the resident memory is: mapped files (libraries, fonts), the bytes
// the allocator hands out, and the free bytes it keeps in its heaps (freed
// but not given back).
void printMemoryParts(const char* stage)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("RssFile:") || line.startsWith("RssAnon:")) {
                const QByteArray name = line.left(7) == "RssFile" ? "resident_files" : "resident_anon";
                std::printf("%s_%s_mib %.2f\n", name.constData(), stage,
                            line.mid(8).trimmed().split(' ').first().toDouble() / 1024.0);
            }
        }
    }
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    std::printf("heap_free_held_%s_mib %.2f\n", stage, double(info.fordblks) / (1024.0 * 1024.0));
#endif
    std::fflush(stdout);
}

// Lays out and paints the widget now, as a frame would.
void frame(QWidget& w)
{
    QCoreApplication::processEvents();
    w.repaint();
}

} // namespace

int main(int argc, char** argv)
{
    configureAllocator(); // as the application does at start
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int kRows = bench::rowCountFromArgs(argc, argv);
    print("rows", kRows);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    AppContainer container;
    container.set<Clock>(std::make_unique<SystemClock>());
    const QString path = dir.filePath(QStringLiteral("pavanel.db"));
    container.set<AppDatabase>(std::make_unique<AppDatabase>([path] { return path; }, container.get<Clock>()));
    registerRowsStore(container);
    const QString prefs = dir.filePath(QStringLiteral("prefs.json"));
    container.set(std::make_unique<PreferencesFile>([prefs] { return prefs; }));
    container.set(std::make_unique<LanguageNotifier>());
    container.set(std::make_unique<TranslationsProvider>(container.get<LanguageNotifier>()));
    container.set(std::make_unique<AutoGroupSectionsNotifier>(container.get<PreferencesFile>()));
    container.set(std::make_unique<PanelFoldNotifiers>(container.get<PreferencesFile>()));
    container.set(std::make_unique<ProjectCurrencyProvider>());

    container.get<ComputationRowsRepository>().syncRows(bench::referenceRows(kProject, kRows), kProject);
    container.get<CurrentProjectIdProvider>().update(kProject);
    ComputationRowsNotifier& holder = container.get<ComputationRowsNotifier>();
    QCoreApplication::processEvents(); // the first load
    if (holder.state().rows.size() != kRows || holder.state().error) {
        std::fprintf(stderr, "load failed\n");
        return 1;
    }

    print("resident_rows_loaded_mib", bench::residentMib());
    print("heap_rows_loaded_mib", bench::heapInUseMib());
    printMemoryParts("rows_loaded");

    // The holder's own share of a keystroke (an edit burst of one row),
    // before any screen listens.
    {
        ComputationRow row = holder.state().rows.at(kRows / 2);
        double sum = 0;
        for (int i = 0; i < 20; ++i) {
            row.description += QStringLiteral("x");
            sum += msOf([&] { holder.updateRow(row); });
        }
        print("keystroke_holder_only_avg_ms", sum / 20);
    }

    // In the application the window, its style and fonts are up before a
    // project opens: warm them up outside the measure.
    {
        QWidget warm;
        auto* field = new QPlainTextEdit(&warm);
        field->setPlainText(QStringLiteral("warm"));
        warm.resize(400, 300);
        warm.show();
        frame(warm);
    }

    QWidget window;
    window.resize(1400, 900);
    ComputationGrid* grid = nullptr;
    QElapsedTimer firstPaint;
    firstPaint.start();
    print("grid_build_ms", msOf([&] {
              grid = new ComputationGrid(container, false, nullptr, &window);
              grid->setGeometry(0, 0, 1400, 900);
          }));
    print("show_and_paint_ms", msOf([&] {
              window.show();
              frame(window);
          }));
    print("first_paint_ms", double(firstPaint.nsecsElapsed()) / 1e6);
    print("resident_first_paint_mib", bench::residentMib());
    print("heap_first_paint_mib", bench::heapInUseMib());
    printMemoryParts("first_paint");
    // The side editor's share of it (the row card is built once per row).
    print("side_editor_rebuild_ms", msOf([&] {
              grid->selectRow(holder.state().rows.at(1).id);
              frame(window);
          }));

    QScrollBar* bar = grid->view().verticalScrollBar();
    double worst = 0, sum = 0;
    const int frames = 60;
    for (int i = 1; i <= frames; ++i) {
        const double ms = msOf([&] {
            bar->setValue(bar->maximum() * i / frames);
            grid->view().viewport()->repaint();
        });
        worst = std::max(worst, ms);
        sum += ms;
    }
    print("scroll_frame_avg_ms", sum / frames);
    print("scroll_frame_worst_ms", worst);

    grid->selectRow(holder.state().rows.at(kRows / 2).id);
    frame(window);
    auto* description = grid->sideEditor() ? grid->sideEditor()->findChild<QPlainTextEdit*>() : nullptr;
    if (!description) {
        std::fprintf(stderr, "no editor\n");
        return 1;
    }
    description->setFocus();
    QCoreApplication::processEvents();
    worst = 0;
    sum = 0;
    for (int i = 0; i < 20; ++i) {
        const double ms = msOf([&] {
            description->insertPlainText(QStringLiteral("x"));
            grid->view().viewport()->repaint();
        });
        worst = std::max(worst, ms);
        sum += ms;
    }
    print("keystroke_avg_ms", sum / 20);
    print("keystroke_worst_ms", worst);

    print("search_ms", msOf([&] {
              grid->setSearchText(QStringLiteral("article 99"));
              frame(window);
          }));
    print("clear_search_ms", msOf([&] {
              grid->setSearchText(QString());
              frame(window);
          }));
    // A big project's order is worked out on a worker and shown when ready.
    const auto ordered = [&] {
        while (holder.ordering())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    };
    holder.sortByDescription();
    ordered();
    frame(window);
    print("regroup_ms", msOf([&] {
              grid->regroupQuietly();
              ordered();
              frame(window);
          }));
    print("resident_mib", bench::residentMib());
    print("heap_mib", bench::heapInUseMib());
    printMemoryParts("end");

    // Big changes of the rows list with the grid on screen, each started
    // from the event loop as a click starts it: the longest stall until the
    // grid shows the new order.
    {
        bench::StallMeter meter;
        // The ids at the start, the middle and the end of a list.
        const auto orderOf = [](const QList<ComputationRow>& rows) {
            QStringList ids;
            for (const qsizetype at : {qsizetype(0), rows.size() / 2, rows.size() - 1})
                ids << (at >= 0 && at < rows.size() ? rows.at(at).id : QString());
            return ids;
        };
        const auto listedOrder = [&] { return orderOf(grid->model().listed().rows); };
        const auto holderOrder = [&] { return orderOf(holder.state().rows); };
        const auto stallOf = [&](const std::function<void()>& click) {
            frame(window);
            // The last change's write ends first: a click made while it runs
            // waits for it, and that is the earlier change's stall.
            container.get<AppDatabase>().database().waitAside();
            const QStringList before = listedOrder();
            meter.start();
            QTimer::singleShot(0, grid, click);
            bool shown = false;
            QElapsedTimer guard;
            guard.start();
            while (!shown && guard.elapsed() < 60000) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                const QStringList now = listedOrder();
                if (now != before && now == holderOrder()) {
                    // The repaint the new list asks for, from the event loop.
                    QTimer::singleShot(0, grid, [&] {
                        grid->view().viewport()->repaint();
                        shown = true;
                    });
                    while (!shown)
                        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                }
            }
            // Up to the end of the change's own write, as the holder's
            // benchmark measures it.
            while (shown && holder.writing() && guard.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            const double ms = meter.stop();
            if (!shown)
                std::fprintf(stderr, "the grid never showed the new order\n");
            return shown ? ms : -1.0;
        };
        print("grid_sort_stall_ms", stallOf([&] { grid->onMenuAction(QStringLiteral("sort_name")); }));
        print("grid_undo_sort_stall_ms", stallOf([&] { Q_EMIT grid->topBar().undoRequested(); }));
        holder.sortByDescription();
        ordered();
        frame(window);
        print("grid_regroup_stall_ms", stallOf([&] { grid->onMenuAction(QStringLiteral("sort_section")); }));
        // The grid's own share: a rebuild of the same rows (a section that
        // no row has folded and unfolded), with the list repainted.
        frame(window);
        print("grid_rebuild_ms", msOf([&] {
                  grid->toggleSection(QStringLiteral("no such section"));
                  grid->view().viewport()->repaint();
              }));
        grid->toggleSection(QStringLiteral("no such section"));
    }
    return holder.state().error ? 1 : 0;
}
