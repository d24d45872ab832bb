// The rows store on the reference project: 10 000 rows (or the count given
// as the first argument) in 40 sections with 3 measure lines each. Every figure is the fastest of several runs, printed
// beside the same database work done directly with SQLite on the same
// connection in the same run, and their ratio:
//   "update_ms 3.10 raw 2.05 ratio 1.51"
// The machine's speed drifts, so the ratios are what count. An add is set
// beside a raw add (the next number read, one row inserted); its ratio to
// the raw one-row update is printed too.

#include "bench/bench_support.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/enums.h"
#include "store/app_database.h"
#include "store/current_project.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/computation_rows_repository.h"
#include "store/rows/rows_wiring.h"
#include "store/rows/stored_figures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <sqlite3.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <unistd.h>
#include <vector>

using namespace qd;

namespace {

constexpr int kRuns = 7;
const QString kProject = QStringLiteral("bench-project");

// Lets the allocator sort out the small blocks freed by the previous step
// before a timing starts, so that one step's garbage is not swept up in the
// next step's time. A mid-sized request makes it consolidate them, a bounded
// number at a time, so it is asked several times. The block goes through a
// volatile pointer: a request whose block is never used is optimised away.
void settle()
{
    for (int i = 0; i < 64; ++i) {
        void* volatile block = std::malloc(64 * 1024);
        std::free(block);
    }
}

double msOf(const std::function<void()>& work)
{
    settle();
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

using bench::median;
using bench::Pair;
using bench::print;

// --- The same work done directly with SQLite -------------------------------

struct PlainLine {
    std::optional<double> n, a, b, c, r;
    QString t, f;
};

struct PlainRow {
    QString rowId, projectId, description, category, sectionName, rowUnitType, rowZoneId,
        rowZoneName, calcMode, notes, rentalType, lineNote;
    std::optional<QString> customNote, measurementDate, priceListItemId;
    qint64 orderNumber = 0;
    double multiplier = 1, quantity = 0, unitPrice = 0, total = 0, laborPercent = 0,
           materialPercent = 0, equipmentPercent = 0, overheadPercent = 0;
    std::optional<double> length, width, height, manualQuantity, calcDensity;
    std::optional<qint64> salId;
    bool categoryLocked = false, isAccounting = false, isExtra = false, isSafety = false,
         fromListing = false;
    std::vector<PlainLine> lines;
};

void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

class RawStatement {
public:
    RawStatement(sqlite3* db, const char* sql) : m_db(db)
    {
        check(db, sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr));
    }
    ~RawStatement() { sqlite3_finalize(m_stmt); }
    sqlite3_stmt* operator*() const { return m_stmt; }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        check(m_db, rc);
        return rc == SQLITE_ROW;
    }
    void run()
    {
        while (step()) {
        }
        sqlite3_reset(m_stmt);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

void exec(sqlite3* db, const char* sql)
{
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

QString textAt(sqlite3_stmt* s, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                             sqlite3_column_bytes(s, i));
}

std::optional<QString> optionalTextAt(sqlite3_stmt* s, int i)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL)
        return std::nullopt;
    return textAt(s, i);
}

std::optional<double> optionalRealAt(sqlite3_stmt* s, int i)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_double(s, i);
}

std::optional<double> number(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

std::vector<PlainLine> decodeLines(const QString& text)
{
    std::vector<PlainLine> lines;
    if (text.isEmpty())
        return lines;
    const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    lines.reserve(std::size_t(array.size()));
    for (const QJsonValue& v : array) {
        const QJsonObject o = v.toObject();
        lines.push_back({number(o, "n"), number(o, "a"), number(o, "b"), number(o, "c"),
                         number(o, "r"), o.value(QLatin1String("t")).toString(),
                         o.value(QLatin1String("f")).toString()});
    }
    return lines;
}

const char* const kColumns =
    "row_id, project_id, order_number, description, category, custom_note, multiplier, "
    "length, width, height, quantity, unit_price, total, category_locked, section_name, "
    "manual_quantity, row_unit_type, row_zone_id, row_zone_name, calc_mode, notes, "
    "is_accounting, measurement_date, sal_id, is_extra, labor_percent, material_percent, "
    "equipment_percent, overhead_percent, rental_type, is_safety, price_list_item_id, "
    "measure_lines, line_note, calc_density, from_listing";

// The project's live rows decoded into plain structs, measure lines included.
std::vector<PlainRow> rawLoad(sqlite3* db)
{
    const QByteArray sql = QByteArray("SELECT ") + kColumns
        + " FROM computation_rows WHERE project_id = ? AND is_deleted = 0 ORDER BY order_number ASC";
    RawStatement s(db, sql.constData());
    const QByteArray project = kProject.toUtf8();
    sqlite3_bind_text(*s, 1, project.constData(), int(project.size()), SQLITE_TRANSIENT);
    std::vector<PlainRow> rows;
    while (s.step()) {
        sqlite3_stmt* q = *s;
        PlainRow r;
        r.rowId = textAt(q, 0);
        r.projectId = textAt(q, 1);
        r.orderNumber = sqlite3_column_int64(q, 2);
        r.description = textAt(q, 3);
        r.category = textAt(q, 4);
        r.customNote = optionalTextAt(q, 5);
        r.multiplier = sqlite3_column_double(q, 6);
        r.length = optionalRealAt(q, 7);
        r.width = optionalRealAt(q, 8);
        r.height = optionalRealAt(q, 9);
        r.quantity = sqlite3_column_double(q, 10);
        r.unitPrice = sqlite3_column_double(q, 11);
        r.total = sqlite3_column_double(q, 12);
        r.categoryLocked = sqlite3_column_int64(q, 13) == 1;
        r.sectionName = textAt(q, 14);
        r.manualQuantity = optionalRealAt(q, 15);
        r.rowUnitType = textAt(q, 16);
        r.rowZoneId = textAt(q, 17);
        r.rowZoneName = textAt(q, 18);
        r.calcMode = textAt(q, 19);
        r.notes = textAt(q, 20);
        r.isAccounting = sqlite3_column_int64(q, 21) == 1;
        r.measurementDate = optionalTextAt(q, 22);
        if (sqlite3_column_type(q, 23) != SQLITE_NULL)
            r.salId = sqlite3_column_int64(q, 23);
        r.isExtra = sqlite3_column_int64(q, 24) == 1;
        r.laborPercent = sqlite3_column_double(q, 25);
        r.materialPercent = sqlite3_column_double(q, 26);
        r.equipmentPercent = sqlite3_column_double(q, 27);
        r.overheadPercent = sqlite3_column_double(q, 28);
        r.rentalType = textAt(q, 29);
        r.isSafety = sqlite3_column_int64(q, 30) == 1;
        r.priceListItemId = optionalTextAt(q, 31);
        r.lines = decodeLines(textAt(q, 32));
        r.lineNote = textAt(q, 33);
        r.calcDensity = optionalRealAt(q, 34);
        r.fromListing = sqlite3_column_int64(q, 35) == 1;
        rows.push_back(std::move(r));
    }
    return rows;
}

void bindText(sqlite3_stmt* s, int i, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void bindReal(sqlite3_stmt* s, int i, std::optional<double> v)
{
    if (v)
        sqlite3_bind_double(s, i, *v);
    else
        sqlite3_bind_null(s, i);
}

void bindText(sqlite3_stmt* s, int i, const std::optional<QString>& v)
{
    if (v)
        bindText(s, i, *v);
    else
        sqlite3_bind_null(s, i);
}

// One row written whole (its 36 columns): what one edit costs the database.
const QByteArray kRawUpdateSql = QByteArray("UPDATE computation_rows SET row_id = ?1, project_id = ?2, "
                                      "order_number = ?3, description = ?4, category = ?5, "
                                      "custom_note = ?6, multiplier = ?7, length = ?8, width = ?9, "
                                      "height = ?10, quantity = ?11, unit_price = ?12, total = ?13, "
                                      "category_locked = ?14, section_name = ?15, "
                                      "manual_quantity = ?16, row_unit_type = ?17, "
                                      "row_zone_id = ?18, row_zone_name = ?19, calc_mode = ?20, "
                                      "notes = ?21, is_accounting = ?22, measurement_date = ?23, "
                                      "sal_id = COALESCE(sal_id, ?24), is_extra = ?25, "
                                      "labor_percent = ?26, material_percent = ?27, "
                                      "equipment_percent = ?28, overhead_percent = ?29, "
                                      "rental_type = ?30, is_safety = ?31, "
                                      "price_list_item_id = ?32, measure_lines = ?33, "
                                      "line_note = ?34, calc_density = ?35, from_listing = ?36 "
                                      "WHERE row_id = ?1");

// Binds the row's 36 columns, in the order of kColumns, as ?1..?36.
void bindColumns(sqlite3_stmt* q, const PlainRow& r, const QString& measureLines)
{
    bindText(q, 1, r.rowId);
    bindText(q, 2, r.projectId);
    sqlite3_bind_int64(q, 3, r.orderNumber);
    bindText(q, 4, r.description);
    bindText(q, 5, r.category);
    bindText(q, 6, r.customNote);
    sqlite3_bind_double(q, 7, r.multiplier);
    bindReal(q, 8, r.length);
    bindReal(q, 9, r.width);
    bindReal(q, 10, r.height);
    sqlite3_bind_double(q, 11, r.quantity);
    sqlite3_bind_double(q, 12, r.unitPrice);
    sqlite3_bind_double(q, 13, r.total);
    sqlite3_bind_int(q, 14, r.categoryLocked);
    bindText(q, 15, r.sectionName);
    bindReal(q, 16, r.manualQuantity);
    bindText(q, 17, r.rowUnitType);
    bindText(q, 18, r.rowZoneId);
    bindText(q, 19, r.rowZoneName);
    bindText(q, 20, r.calcMode);
    bindText(q, 21, r.notes);
    sqlite3_bind_int(q, 22, r.isAccounting);
    bindText(q, 23, r.measurementDate);
    if (r.salId)
        sqlite3_bind_int64(q, 24, *r.salId);
    else
        sqlite3_bind_null(q, 24);
    sqlite3_bind_int(q, 25, r.isExtra);
    sqlite3_bind_double(q, 26, r.laborPercent);
    sqlite3_bind_double(q, 27, r.materialPercent);
    sqlite3_bind_double(q, 28, r.equipmentPercent);
    sqlite3_bind_double(q, 29, r.overheadPercent);
    bindText(q, 30, r.rentalType);
    sqlite3_bind_int(q, 31, r.isSafety);
    bindText(q, 32, r.priceListItemId);
    bindText(q, 33, measureLines);
    bindText(q, 34, r.lineNote);
    bindReal(q, 35, r.calcDensity);
    sqlite3_bind_int(q, 36, r.fromListing);
}

// The row written with a statement prepared once, in its own transaction.
void rawUpdateOne(sqlite3* db, RawStatement& s, const PlainRow& r, const QString& measureLines)
{
    exec(db, "BEGIN");
    bindColumns(*s, r, measureLines);
    s.run();
    exec(db, "COMMIT");
}

// What an add costs the database: the project's next order number read,
// then a new row inserted (its 36 columns), with statements prepared once.
struct RawAdd {
    RawStatement next;
    RawStatement insert;
    explicit RawAdd(sqlite3* db)
        : next(db, "SELECT MAX(order_number) FROM computation_rows WHERE project_id = ? AND is_deleted = 0"),
          insert(db, (QByteArray("INSERT INTO computation_rows (") + kColumns
                      + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, "
                        "?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32, "
                        "?33, ?34, ?35, ?36)")
                         .constData())
    {
    }
};

void rawAddOne(RawAdd& raw, const PlainRow& r)
{
    sqlite3_stmt* n = *raw.next;
    const QByteArray project = r.projectId.toUtf8();
    sqlite3_bind_text(n, 1, project.constData(), int(project.size()), SQLITE_TRANSIENT);
    qint64 number = 1;
    if (raw.next.step())
        number = sqlite3_column_int64(n, 0) + 1;
    raw.next.run();
    sqlite3_stmt* q = *raw.insert;
    bindColumns(q, r, QString());
    sqlite3_bind_int64(q, 3, number);
    raw.insert.run();
}

// Row ids with their order numbers, in display order. Only these are kept
// of the holder's lists: a list kept here would make the holder copy its
// rows at the next change.
using Order = QList<std::pair<QString, int>>;
using OrderNumbers = QHash<QString, int>;

Order orderOf(const QList<ComputationRow>& rows)
{
    Order order;
    order.reserve(rows.size());
    for (const ComputationRow& row : rows)
        order.append({row.id, row.orderNumber});
    return order;
}

OrderNumbers numbersOf(const Order& order)
{
    OrderNumbers numbers;
    numbers.reserve(order.size());
    for (const auto& [id, number] : order)
        numbers.insert(id, number);
    return numbers;
}

// Rewrites, in one transaction, the order numbers that differ between two
// orders of the same rows, in the order of `to`.
void rawReorder(sqlite3* db, const Order& to, const Order& from)
{
    const OrderNumbers before = numbersOf(from);
    exec(db, "BEGIN");
    {
        RawStatement s(db, "UPDATE computation_rows SET order_number = ? WHERE row_id = ?");
        for (const auto& [id, number] : to) {
            if (before.value(id) == number)
                continue;
            sqlite3_bind_int(*s, 1, number);
            bindText(*s, 2, id);
            s.run();
        }
    }
    exec(db, "COMMIT");
}

} // namespace

int main(int argc, char** argv)
{
    configureAllocator(); // as the application does at start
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

    const int rowCount = bench::rowCountFromArgs(argc, argv);
    const QList<ComputationRow> rows = bench::referenceRows(kProject, rowCount);
    print("write_reference_project_ms",
          msOf([&] { container.get<ComputationRowsRepository>().syncRows(rows, kProject); }));

    container.get<CurrentProjectIdProvider>().update(kProject);
    ComputationRowsNotifier& holder = container.get<ComputationRowsNotifier>();
    QCoreApplication::processEvents(); // the first load
    if (holder.state().rows.size() != rowCount || holder.state().error) {
        std::fprintf(stderr, "load failed: %s\n",
                     qPrintable(holder.state().error.value_or(QStringLiteral("wrong row count"))));
        return 1;
    }
    // The raw work runs on the holder's own connection: same file, same
    // journal and synchronous settings, same page cache.
    sqlite3* db = container.get<AppDatabase>().database().handle();

    const std::vector<PlainRow> plain = rawLoad(db);
    if (plain.size() != std::size_t(rowCount)) {
        std::fprintf(stderr, "raw load read %zu rows\n", plain.size());
        return 1;
    }
    // The check of every open: each row's figures worked out from its
    // fields and compared with the stored ones (all right, nothing
    // written), beside the raw read of the same rows.
    {
        Pair settle;
        sql::Database& connection = container.get<AppDatabase>().database();
        for (int run = 0; run < 5; ++run) {
            settle.product.push_back(msOf([&] {
                if (settleStoredRowFigures(connection) != 0)
                    std::fprintf(stderr, "the reference rows were stored with other figures\n");
            }));
            settle.raw.push_back(msOf([&] { rawLoad(db); }));
        }
        print("open_figures_check_ms", settle);
    }
    const PlainRow& rawTarget = plain.at(std::size_t(rowCount / 3));
    const QString rawLines = encodeMeasureLines(holder.state().rows.at(rowCount / 3).measureLines);
    RawStatement rawUpdate(db, kRawUpdateSql.constData());
    const auto rawWrite = [&] { return msOf([&] { rawUpdateOne(db, rawUpdate, rawTarget, rawLines); }); };

    // The row the raw add inserts: a new row as the holder adds it, under
    // an id of its own each run (removed again at once, so that the holder
    // and the table keep holding the same rows).
    RawAdd rawAdd(db);
    PlainRow rawNew;
    rawNew.projectId = kProject;
    rawNew.description = QStringLiteral("New");
    rawNew.category = QStringLiteral("new_construction");
    rawNew.rowUnitType = QStringLiteral("m2");
    rawNew.calcMode = QStringLiteral("volume");
    rawNew.rentalType = QStringLiteral("none");
    // A new id as the holder makes one: a random key lands anywhere in the
    // row id index.
    const auto rawNewId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8(); };
    std::vector<double> addVsUpdate;

    // A new order of the whole project is worked out and written on
    // workers. The figures count the whole work, up to the end of that
    // write: the connection waits for it before anything else uses it (the
    // raw work below uses the connection's handle, so it is asked to wait
    // too).
    AppDatabase& database = container.get<AppDatabase>();
    const auto written = [&] {
        while (holder.writing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        database.database().waitAside();
    };

    Pair load, add, update, remove, undo, redo, sort, regroup;
    for (int run = 0; run < kRuns; ++run) {
        // What the holder and its history drop goes to workers (the rows a
        // load replaces, the snapshots a sort lets go of): none of it runs
        // while a load is timed, the product's or the raw one.
        QThreadPool::globalInstance()->waitForDone();
        load.product.push_back(msOf([&] { holder.loadRows(); }));
        QThreadPool::globalInstance()->waitForDone();
        load.raw.push_back(msOf([&] {
            if (rawLoad(db).size() != std::size_t(rowCount))
                std::fprintf(stderr, "raw load lost rows\n");
        }));

        // The first write after the load costs about a quarter of a
        // millisecond more, whoever makes it (the raw add, timed first,
        // costs that much more too): an untimed write first, so that both
        // adds start alike. Even after it, the first add of a run still
        // costs a little more inside SQLite, whoever makes it: the two adds
        // take turns at going first.
        rawWrite();
        const QByteArray rawId = rawNewId();
        rawNew.rowId = QString::fromLatin1(rawId);
        const auto productAdd = [&] {
            add.product.push_back(
                msOf([&] { holder.addRow({.basic = {.description = QStringLiteral("New")}}); }));
        };
        const auto rawAddTimed = [&] { add.raw.push_back(msOf([&] { rawAddOne(rawAdd, rawNew); })); };
        if (run % 2 == 0) {
            productAdd();
            rawAddTimed();
        } else {
            rawAddTimed();
            productAdd();
        }
        {
            RawStatement drop(db, "DELETE FROM computation_rows WHERE row_id = ?");
            sqlite3_bind_text(*drop, 1, rawId.constData(), int(rawId.size()), SQLITE_TRANSIENT);
            drop.run();
        }
        addVsUpdate.push_back(add.product.back() / rawWrite());

        // A different row each run, so that every edit takes its snapshot.
        ComputationRow edited = holder.state().rows.at(rowCount / 2 + run * 11);
        edited.description += QStringLiteral(" (edited)");
        update.product.push_back(msOf([&] { holder.updateRow(edited); }));
        update.raw.push_back(rawWrite());

        const QString added = holder.state().rows.last().id;
        remove.product.push_back(msOf([&] { holder.deleteRow(added); }));
        remove.raw.push_back(rawWrite());

        undo.product.push_back(msOf([&] {
            holder.undo();
            written();
        }));
        undo.raw.push_back(rawWrite());
        redo.product.push_back(msOf([&] {
            holder.redo();
            written();
        }));
        redo.raw.push_back(rawWrite());

        // Sorting by description scatters the sections; the grouping brings
        // them back. The raw figures do the same two changes of order
        // numbers, on the same rows.
        const Order grouped = orderOf(holder.state().rows);
        sort.product.push_back(msOf([&] {
            holder.sortByDescription();
            written();
        }));
        const Order byDescription = orderOf(holder.state().rows);
        regroup.product.push_back(msOf([&] {
            holder.autoGroupBySection();
            written();
        }));
        const Order regrouped = orderOf(holder.state().rows);
        if (regrouped != grouped && run > 0)
            std::fprintf(stderr, "the grouping is not stable\n");

        sort.raw.push_back(msOf([&] { rawReorder(db, byDescription, regrouped); }));
        regroup.raw.push_back(msOf([&] { rawReorder(db, regrouped, byDescription); }));
    }
    print("load_ms", load);
    print("add_ms", add);
    print("add_vs_raw_update_ratio", median(addVsUpdate));
    print("update_ms", update);
    print("delete_ms", remove);
    print("undo_ms", undo);
    print("redo_ms", redo);
    print("sort_ms", sort);
    print("regroup_ms", regroup);

    // The longest wait of the event loop while a new order of the whole
    // project is made, started from the event loop as a click starts it:
    // a sort, the grouping, and the undo of a sort, each up to the end of
    // its write.
    const auto longestStall = [&](const std::function<void()>& work) {
        bench::StallMeter meter;
        bool done = false;
        QTimer::singleShot(0, [&] {
            work();
            done = true;
        });
        while (!done || holder.writing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A few ticks more, so that a wait at the very end counts.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 5)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return meter.longestMs();
    };
    std::vector<double> sortStall, regroupStall, undoSortStall;
    for (int run = 0; run < 3; ++run) {
        sortStall.push_back(longestStall([&] { holder.sortByDescription(); }));
        regroupStall.push_back(longestStall([&] { holder.autoGroupBySection(); }));
        holder.sortByTotal();
        written();
        undoSortStall.push_back(longestStall([&] { holder.undo(); }));
    }
    print("sort_stall_ms", median(sortStall));
    print("regroup_stall_ms", median(regroupStall));
    print("undo_sort_stall_ms", median(undoSortStall));

    // A full history: 100 edits of different rows, each its own snapshot,
    // from an empty history (opening the project again drops it).
    const auto reopen = [&] {
        container.get<CurrentProjectIdProvider>().update(QStringLiteral("elsewhere"));
        QCoreApplication::processEvents();
        container.get<CurrentProjectIdProvider>().update(kProject);
        QCoreApplication::processEvents();
        return !holder.state().canUndo && holder.state().rows.size() >= rowCount;
    };
    if (!reopen()) {
        std::fprintf(stderr, "the project did not open again\n");
        return 1;
    }
    settle();
    // The heap in use, not the resident size: the snapshots' few new rows
    // fit in memory freed by earlier steps.
    const double before = bench::heapInUseMib();
    const double editsMs = msOf([&] {
        for (int i = 0; i < 100; ++i) {
            ComputationRow row = holder.state().rows.at(qsizetype(i) * 97 % holder.state().rows.size());
            row.unitPrice += 1;
            holder.updateRow(row);
        }
    });
    print("update_avg_ms_100_edits", editsMs / 100);
    settle();
    const double after = bench::heapInUseMib();
    if (before >= 0 && after >= 0)
        print("history_growth_mib_100_snapshots", after - before);

    // A full history of new orders: 100 sorts, each renumbering most rows,
    // from an empty history. Four orders in turn, none of them the one the
    // rows were loaded in.
    if (!reopen()) {
        std::fprintf(stderr, "the project did not open again\n");
        return 1;
    }
    // A list of its own: one sharing the published rows would make the
    // first sort copy them.
    const QList<ComputationRow> unsorted(holder.state().rows.cbegin(), holder.state().rows.cend());
    settle();
    const double beforeSorts = bench::heapInUseMib();
    const std::vector<void (ComputationRowsNotifier::*)()> sorts{
        &ComputationRowsNotifier::sortByDescription, &ComputationRowsNotifier::sortByTotal,
        &ComputationRowsNotifier::sortByCategory, &ComputationRowsNotifier::sortByZone};
    const double sortsMs = msOf([&] {
        for (int i = 0; i < 100; ++i)
            (holder.*sorts[std::size_t(i) % sorts.size()])();
        written();
    });
    print("sort_avg_ms_100_sorts", sortsMs / 100);
    QCoreApplication::processEvents(); // the holder lets the last write go
    settle();
    const double afterSorts = bench::heapInUseMib();
    if (beforeSorts >= 0 && afterSorts >= 0)
        print("history_growth_mib_100_sorts", afterSorts - beforeSorts);
    // Every sort undone gives back the rows as they were, numbers included.
    const double undoSortsMs = msOf([&] {
        for (int i = 0; i < 100; ++i)
            holder.undo();
        written();
    });
    print("undo_avg_ms_100_sorts", undoSortsMs / 100);
    if (holder.state().canUndo || holder.state().rows != unsorted) {
        std::fprintf(stderr, "undoing the sorts did not give back the rows\n");
        return 1;
    }
    if (holder.state().error) {
        std::fprintf(stderr, "error: %s\n", qPrintable(*holder.state().error));
        return 1;
    }
    return 0;
}
