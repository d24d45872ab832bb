// Importing a bill of quantities of the reference project (its row count
// given as the first argument, 10 000 by default), from a CSV file and from
// an xlsx workbook, into an empty project, beside the raw work done in the
// same run: the same file read the lean way (views into the text, figures
// read in place, the workbook's parts inflated into the XML reader 64 KB at
// a time and scanned once) and the same rows inserted with one kept
// statement, bound by column position, in one transaction, with the page
// cache of the product's bulk writes; each the fastest of five runs, the
// two taking turns. Then the longest time the window's event loop stood
// still while the import ran through the real dialog.
//   "csv_ms 180.00 raw 120.00 ratio 1.50"
//   "csv_stall_ms 12.00"

#include "bench/bench_support.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/platform/file_dialogs.h"
#include "core/translations.h"
#include "core/platform/known_folders.h"
#include "documents/boq_file_reader.h"
#include "documents/boq_import.h"
#include "documents/boq_import_dialog.h"
#include "store/app_database.h"
#include "store/current_project.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/rows_wiring.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QXmlStreamReader>

#include <sqlite3.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <vector>

using namespace qd;

namespace {

constexpr int kRuns = 5;

// --- the file ----------------------------------------------------------------

struct Line {
    QString description, unit, section, notes;
    double price, quantity, length, width, height;
};

std::vector<Line> referenceLines(int count)
{
    std::vector<Line> lines;
    for (const ComputationRow& row : bench::referenceRows(QStringLiteral("ref"), count)) {
        QStringList labels;
        for (const MeasureLine& m : row.measureLines)
            labels << m.label;
        const MeasureLine& first = row.measureLines.first();
        lines.push_back({row.description, unitLabel(row.rowUnitType), row.sectionName, labels.join(u", "),
                         row.unitPrice, computeRowQuantity(row), first.length.value_or(0),
                         first.width.value_or(0), first.height.value_or(0)});
    }
    return lines;
}

const char* const kHeader[] = {"Désignation", "Unité", "Prix unitaire", "Quantité", "Long",
                               "Larg",        "Haut",  "Lot",           "Notes"};

QString comma(double v) { return QString::number(v, 'f', 2).replace(u'.', u','); }

QByteArray csvText(const std::vector<Line>& lines)
{
    QString csv;
    for (const char* h : kHeader)
        csv += QString::fromUtf8(h) + u';';
    csv.chop(1);
    csv += u'\n';
    for (const Line& l : lines) {
        // The descriptions hold ";": quoted, as a spreadsheet writes them.
        csv += u'"' + QString(l.description).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QStringLiteral("\";") + l.unit + u';'
            + comma(l.price) + u';' + comma(l.quantity) + u';' + comma(l.length) + u';' + comma(l.width) + u';'
            + comma(l.height) + u';' + l.section + u';' + l.notes + u'\n';
    }
    return csv.toUtf8();
}

void writeWorkbook(const QString& path, const std::vector<Line>& lines)
{
    lxw_workbook* book = workbook_new(path.toUtf8().constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Calcul");
    for (int c = 0; c < 9; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), kHeader[c], nullptr);
    lxw_row_t r = 0;
    for (const Line& l : lines) {
        ++r;
        worksheet_write_string(sheet, r, 0, l.description.toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, r, 1, l.unit.toUtf8().constData(), nullptr);
        worksheet_write_number(sheet, r, 2, l.price, nullptr);
        worksheet_write_number(sheet, r, 3, l.quantity, nullptr);
        worksheet_write_number(sheet, r, 4, l.length, nullptr);
        worksheet_write_number(sheet, r, 5, l.width, nullptr);
        worksheet_write_number(sheet, r, 6, l.height, nullptr);
        worksheet_write_string(sheet, r, 7, l.section.toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, r, 8, l.notes.toUtf8().constData(), nullptr);
    }
    workbook_close(book);
}

// --- the raw work ------------------------------------------------------------

// What the raw readers hand to the raw insert: texts and figures by column.
struct RawRow {
    QString description, unit, section, notes;
    double price = 0, quantity = 0, length = 0, width = 0, height = 0;
};

double figure(QStringView cell)
{
    char buffer[64];
    qsizetype n = 0;
    for (QChar c : cell)
        if (n < 63)
            buffer[n++] = c == u',' ? '.' : char(c.unicode());
    double v = 0;
    std::from_chars(buffer, buffer + n, v);
    return v;
}

RawRow rawRowOf(const std::vector<QStringView>& c)
{
    return {c[0].toString(), c[1].toString(), c[7].toString(), c[8].toString(), figure(c[2]), figure(c[3]),
            figure(c[4]), figure(c[5]), figure(c[6])};
}

std::vector<RawRow> rawReadCsv(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(f.readAll());
    std::vector<RawRow> out;
    std::vector<QStringView> cells;
    bool header = true;
    for (QStringView line : QStringView(text).tokenize(u'\n', Qt::SkipEmptyParts)) {
        if (header) {
            header = false;
            continue;
        }
        // Fields split on ";" outside quotes; the quotes are dropped (the
        // file doubles none).
        cells.clear();
        qsizetype start = 0;
        bool quoted = false;
        for (qsizetype i = 0; i <= line.size(); ++i) {
            if (i < line.size() && line[i] == u'"') {
                quoted = !quoted;
            } else if (i == line.size() || (!quoted && line[i] == u';')) {
                QStringView cell = line.sliced(start, i - start);
                if (cell.startsWith(u'"'))
                    cell = cell.sliced(1, cell.size() - 2);
                cells.push_back(cell);
                start = i + 1;
            }
        }
        out.push_back(rawRowOf(cells));
    }
    return out;
}

// A part inflated 64 KB at a time into the XML reader while it is scanned,
// so that the reader decodes what stays in the cache.
class RawPart {
public:
    RawPart(zip_t* z, const char* name) : m_file(zip_fopen(z, name, 0)) { more(); }
    ~RawPart()
    {
        if (m_file)
            zip_fclose(m_file);
    }
    QXmlStreamReader xml;

    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            const auto token = xml.readNext();
            if (token != QXmlStreamReader::Invalid
                || xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || !more())
                return token;
        }
    }
    // The text of the element the reader is on (no children in these parts).
    QString text()
    {
        QString t;
        for (;;) {
            const auto token = next();
            if (token == QXmlStreamReader::Characters)
                t += xml.text();
            else if (token == QXmlStreamReader::EndElement || xml.atEnd())
                return t;
        }
    }

private:
    bool more()
    {
        if (!m_file)
            return false;
        char buffer[65536];
        const zip_int64_t got = zip_fread(m_file, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        xml.addData(QByteArray(buffer, qsizetype(got)));
        return true;
    }
    zip_file_t* m_file;
};

std::vector<RawRow> rawReadXlsx(const QString& path)
{
    int error = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
    QStringList shared;
    {
        RawPart strings(z, "xl/sharedStrings.xml");
        while (!strings.xml.atEnd())
            if (strings.next() == QXmlStreamReader::StartElement && strings.xml.name() == u"t")
                shared.append(strings.text());
    }
    std::vector<RawRow> out;
    RawPart sheet(z, "xl/worksheets/sheet1.xml");
    QXmlStreamReader& xml = sheet.xml;
    std::vector<QString> row;
    bool sharedCell = false;
    bool header = true;
    while (!xml.atEnd()) {
        const auto token = sheet.next();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"row")
                row.clear();
            else if (xml.name() == u"c")
                sharedCell = xml.attributes().value(QStringLiteral("t")) == u"s";
            else if (xml.name() == u"v") {
                const QString v = sheet.text();
                row.push_back(sharedCell ? shared.value(v.toInt()) : v);
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"row") {
            if (!header && row.size() == 9) {
                std::vector<QStringView> cells(row.begin(), row.end());
                out.push_back(rawRowOf(cells));
            }
            header = false;
        }
    }
    zip_close(z);
    return out;
}

// The 38 columns an import writes (the row form's 36 and the live pair),
// each bound by position; the texts a row does not set are bound empty or
// with the row form's defaults, as the import stores them.
void rawInsert(sqlite3* db, const std::vector<RawRow>& rows)
{
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO computation_rows (row_id, project_id, order_number, description, category, "
                       "custom_note, multiplier, length, width, height, quantity, unit_price, total, "
                       "category_locked, section_name, manual_quantity, row_unit_type, row_zone_id, "
                       "row_zone_name, calc_mode, notes, is_accounting, measurement_date, sal_id, is_extra, "
                       "labor_percent, material_percent, equipment_percent, overhead_percent, rental_type, "
                       "is_safety, price_list_item_id, measure_lines, line_note, calc_density, from_listing, "
                       "is_deleted, deleted_at) VALUES (?,?,?,?,'new_construction',?,1,?,?,?,?,?,?,0,?,?,?,'','',"
                       "'volume','',0,NULL,NULL,0,0,0,0,0,'none',0,NULL,'','',NULL,0,0,NULL)",
                       -1, &s, nullptr);
    const auto text = [&](int i, const QString& t) {
        const QByteArray utf8 = t.toUtf8();
        sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };
    int order = 0;
    for (const RawRow& row : rows) {
        text(1, QUuid::createUuid().toString(QUuid::WithoutBraces));
        text(2, QStringLiteral("raw"));
        sqlite3_bind_int(s, 3, ++order);
        text(4, row.description);
        text(5, row.notes);
        sqlite3_bind_double(s, 6, row.length);
        sqlite3_bind_double(s, 7, row.width);
        sqlite3_bind_double(s, 8, row.height);
        sqlite3_bind_double(s, 9, row.quantity);
        sqlite3_bind_double(s, 10, row.price);
        sqlite3_bind_double(s, 11, row.quantity * row.price);
        text(12, row.section);
        sqlite3_bind_double(s, 13, row.quantity);
        text(14, QStringLiteral("m2"));
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// --- the product -------------------------------------------------------------

class PickedFile final : public FileDialogs {
public:
    QString path;
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override { return path; }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

struct Store {
    QTemporaryDir dir;
    AppContainer container;
    PickedFile* picked = nullptr;
    int project = 0;
    explicit Store()
    {
        container.set<Clock>(std::make_unique<SystemClock>());
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        container.set<AppDatabase>(std::make_unique<AppDatabase>([path] { return path; }, container.get<Clock>()));
        registerRowsStore(container);
        container.set(std::make_unique<LanguageNotifier>());
        container.set(std::make_unique<TranslationsProvider>(container.get<LanguageNotifier>()));
        container.set<KnownFolders>(std::make_unique<FixedKnownFolders>(dir.path(), dir.path(), dir.path()));
        auto files = std::make_unique<PickedFile>();
        picked = files.get();
        container.set<FileDialogs>(std::move(files));
    }
    sqlite3* handle() { return container.get<AppDatabase>().database().handle(); }
    ComputationRowsNotifier& holder() { return container.get<ComputationRowsNotifier>(); }
    // A new empty project, its rows loaded; the table emptied.
    QString openNewProject()
    {
        sqlite3_exec(handle(), "DELETE FROM computation_rows", nullptr, nullptr, nullptr);
        const QString id = QStringLiteral("p%1").arg(++project);
        container.get<CurrentProjectIdProvider>().update(id);
        holder().loadRows();
        QCoreApplication::processEvents();
        return id;
    }
};

// Runs the event loop until `done` holds; false after `ms`.
template <typename Done>
bool waitUntil(Done done, int ms = 60000)
{
    QElapsedTimer waiting;
    waiting.start();
    while (!done() && waiting.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// Runs the import through the dialog as the user does (pick, then import
// every row) and answers the longest gap between two ticks of a 2 ms timer
// on the window's thread meanwhile.
double longestStall(Store& store, QWidget& screen, const QString& path, qsizetype expected)
{
    store.openNewProject();
    store.picked->path = path;
    bool answered = false;
    std::optional<int> imported;
    QCoro::connect(showBoqImportDialog(store.container, &screen), &screen, [&](std::optional<int> n) {
        answered = true;
        imported = n;
    });
    QCoreApplication::processEvents();
    auto* dialog = screen.window()->findChild<BoqImportDialog*>();
    if (!dialog)
        return -1;

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticks.start(2);
    last = clock.nsecsElapsed();

    bool read = false;
    QObject::connect(dialog, &BoqImportDialog::fileRead, dialog, [&read] { read = true; });
    dialog->findChild<QPushButton*>(QStringLiteral("importSelectFile"))->click();
    if (!waitUntil([&] { return read; }))
        return -1;
    auto* import = dialog->findChild<QPushButton*>(QStringLiteral("importRows"));
    if (!import)
        return -1;
    import->click();
    waitUntil([&] { return answered; });
    // One more tick after the answer, so a stall at the very end counts.
    const qint64 before = last;
    waitUntil([&] { return last != before; }, 1000);
    ticks.stop();
    if (!imported || *imported != expected) {
        std::fprintf(stderr, "the dialog imported %d rows instead of %lld\n", imported.value_or(-1),
                     qint64(expected));
        return -1;
    }
    return double(longest) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    configureAllocator(); // as the application does at start
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = bench::rowCountFromArgs(argc, argv);
    const std::vector<Line> lines = referenceLines(count);
    QTemporaryDir files;
    const QString csvPath = files.filePath(QStringLiteral("bill.csv"));
    const QString xlsxPath = files.filePath(QStringLiteral("bill.xlsx"));
    {
        QFile f(csvPath);
        f.open(QIODevice::WriteOnly);
        f.write(csvText(lines));
    }
    writeWorkbook(xlsxPath, lines);

    Store store;
    bench::Pair csv, xlsx;
    for (int run = 0; run < kRuns; ++run) {
        for (const bool isCsv : {true, false}) {
            bench::Pair& f = isCsv ? csv : xlsx;
            const QString path = isCsv ? csvPath : xlsxPath;
            const QString id = store.openNewProject();
            qsizetype shown = 0;
            f.product.push_back(bench::msOf([&] {
                BoqImportResult read;
                if (isCsv) {
                    read = parseDelimitedFile(path);
                } else {
                    const QByteArray bytes = readBoqFileBytes(path);
                    read = readXlsxSheet(bytes, preferredSheet(listXlsxSheets(bytes)));
                }
                const std::vector<RowRef> stored =
                    storeImportedRows(store.container.get<AppDatabase>().database(), id, read.rows);
                shown = showImportedRows(store.container, id, stored);
            }));
            if (shown != count || store.holder().state().rows.size() != count) {
                std::fprintf(stderr, "imported %lld rows instead of %d\n", qint64(shown), count);
                return 1;
            }
            store.openNewProject();
            qsizetype rawRows = 0;
            f.raw.push_back(bench::msOf([&] {
                const std::vector<RawRow> rows = isCsv ? rawReadCsv(path) : rawReadXlsx(path);
                // With the page cache the product's bulk write sets.
                const sql::BulkWriteCache cache(store.container.get<AppDatabase>().database());
                rawInsert(store.handle(), rows);
                rawRows = qsizetype(rows.size());
            }));
            if (rawRows != count) {
                std::fprintf(stderr, "the raw reader read %lld rows instead of %d\n", qint64(rawRows), count);
                return 1;
            }
        }
    }
    std::printf("rows %d\n", count);
    bench::print("csv_ms", csv);
    bench::print("xlsx_ms", xlsx);

    QWidget window;
    window.resize(1280, 720);
    auto* screen = new QWidget(&window);
    screen->resize(window.size());
    window.show();
    bench::print("csv_stall_ms", longestStall(store, *screen, csvPath, count));
    bench::print("xlsx_stall_ms", longestStall(store, *screen, xlsxPath, count));
    std::fflush(stdout);
    return 0;
}
