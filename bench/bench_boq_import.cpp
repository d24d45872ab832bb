// Importing a 10 000-row bill of quantities, from a CSV file and from an
// xlsx workbook, into an empty project through the rows holder, beside the
// raw work done in the same run: reading the same file (the text split on
// lines and separators, the workbook's parts inflated and scanned) and
// inserting the same rows with one prepared statement in one transaction.
//   "csv_ms 180.00 raw 120.00 ratio 1.50"

#include "bench/bench_support.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "documents/boq_file_reader.h"
#include "documents/boq_import_dialog.h"
#include "store/app_database.h"
#include "store/current_project.h"
#include "store/rows/computation_rows_notifier.h"
#include "store/rows/rows_wiring.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <sqlite3.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <vector>

using namespace qd;

namespace {

constexpr int kRuns = 5;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QByteArray csvText()
{
    QByteArray csv = "Désignation;Unité;Prix unitaire;Quantité;Long;Larg;Lot;Notes\n";
    for (int i = 0; i < bench::kRows; ++i)
        csv += QStringLiteral("Article %1 : fourniture et pose;m2;%2,50;%3;%4,5;0,2;lot %5;posé au mortier\n")
                   .arg(i)
                   .arg(10 + i % 97)
                   .arg(1 + i % 13)
                   .arg(2 + i % 5)
                   .arg(i % 40)
                   .toUtf8();
    return csv;
}

void writeWorkbook(const QString& path)
{
    lxw_workbook* book = workbook_new(path.toUtf8().constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Calcul");
    const char* header[] = {"Désignation", "Unité", "Prix unitaire", "Quantité", "Long", "Larg", "Lot", "Notes"};
    for (int c = 0; c < 8; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), header[c], nullptr);
    for (int i = 0; i < bench::kRows; ++i) {
        const lxw_row_t r = lxw_row_t(i + 1);
        worksheet_write_string(sheet, r, 0, QStringLiteral("Article %1 : fourniture et pose").arg(i).toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, r, 1, "m2", nullptr);
        worksheet_write_number(sheet, r, 2, 10.5 + i % 97, nullptr);
        worksheet_write_number(sheet, r, 3, 1 + i % 13, nullptr);
        worksheet_write_number(sheet, r, 4, 2.5 + i % 5, nullptr);
        worksheet_write_number(sheet, r, 5, 0.2, nullptr);
        worksheet_write_string(sheet, r, 6, QStringLiteral("lot %1").arg(i % 40).toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, r, 7, "posé au mortier", nullptr);
    }
    workbook_close(book);
}

// --- the raw work ------------------------------------------------------------

struct PlainCells {
    std::vector<QStringList> rows;
};

PlainCells rawReadCsv(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(f.readAll());
    PlainCells out;
    for (QStringView line : QStringView(text).tokenize(u'\n', Qt::SkipEmptyParts)) {
        QStringList cells;
        for (QStringView cell : line.tokenize(u';'))
            cells.append(cell.toString());
        out.rows.push_back(std::move(cells));
    }
    return out;
}

QByteArray rawInflate(zip_t* z, const char* name)
{
    QByteArray out;
    zip_file_t* f = zip_fopen(z, name, 0);
    if (!f)
        return out;
    char buffer[65536];
    zip_int64_t got;
    while ((got = zip_fread(f, buffer, sizeof buffer)) > 0)
        out.append(buffer, qsizetype(got));
    zip_fclose(f);
    return out;
}

PlainCells rawReadXlsx(const QString& path)
{
    int error = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
    QStringList shared;
    {
        QXmlStreamReader xml(rawInflate(z, "xl/sharedStrings.xml"));
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"t")
                shared.append(xml.readElementText());
    }
    PlainCells out;
    QXmlStreamReader xml(rawInflate(z, "xl/worksheets/sheet1.xml"));
    QStringList row;
    bool sharedCell = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"row")
                row.clear();
            else if (xml.name() == u"c")
                sharedCell = xml.attributes().value(QStringLiteral("t")) == u"s";
            else if (xml.name() == u"v") {
                const QString v = xml.readElementText();
                row.append(sharedCell ? shared.value(v.toInt()) : v);
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"row") {
            out.rows.push_back(row);
        }
    }
    zip_close(z);
    return out;
}

QList<ComputationRow> plainRows(const PlainCells& cells, const QString& projectId, bool commaDecimals)
{
    QList<ComputationRow> rows;
    const auto number = [&](const QString& s) {
        return commaDecimals ? QString(s).replace(u',', u'.').toDouble() : s.toDouble();
    };
    for (std::size_t i = 1; i < cells.rows.size(); ++i) {
        const QStringList& c = cells.rows[i];
        ComputationRow r;
        r.id = QStringLiteral("raw-%1").arg(i);
        r.projectId = projectId;
        r.orderNumber = int(i);
        r.description = c.value(0);
        r.rowUnitType = UnitType::m2;
        r.unitPrice = number(c.value(2));
        r.manualQuantity = number(c.value(3));
        r.length = number(c.value(4));
        r.width = number(c.value(5));
        r.sectionName = c.value(6);
        r.customNote = c.value(7);
        rows.append(r);
    }
    return rows;
}

void bindText(sqlite3_stmt* s, int i, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void bindReal(sqlite3_stmt* s, int i, const std::optional<double>& v)
{
    if (v)
        sqlite3_bind_double(s, i, *v);
    else
        sqlite3_bind_null(s, i);
}

// The columns an imported row sets; the others keep their defaults.
void rawInsert(sqlite3* db, const QList<ComputationRow>& rows)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO computation_rows (row_id, project_id, order_number, description, category, "
                       "custom_note, length, width, quantity, unit_price, total, section_name, manual_quantity, "
                       "row_unit_type, measure_lines) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,'[]')",
                       -1, &s, nullptr);
    for (const ComputationRow& row : rows) {
        const double quantity = row.manualQuantity.value_or(0);
        bindText(s, 1, row.id);
        bindText(s, 2, row.projectId);
        sqlite3_bind_int64(s, 3, row.orderNumber);
        bindText(s, 4, row.description);
        bindText(s, 5, QStringLiteral("new_construction"));
        bindText(s, 6, row.customNote.value_or(QString()));
        bindReal(s, 7, row.length);
        bindReal(s, 8, row.width);
        sqlite3_bind_double(s, 9, quantity);
        sqlite3_bind_double(s, 10, row.unitPrice);
        sqlite3_bind_double(s, 11, quantity * row.unitPrice);
        bindText(s, 12, row.sectionName);
        bindReal(s, 13, row.manualQuantity);
        bindText(s, 14, QStringLiteral("m2"));
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

struct Store {
    QTemporaryDir dir;
    AppContainer container;
    explicit Store()
    {
        container.set<Clock>(std::make_unique<SystemClock>());
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        container.set<AppDatabase>(std::make_unique<AppDatabase>([path] { return path; }, container.get<Clock>()));
        registerRowsStore(container);
    }
    sqlite3* handle() { return container.get<AppDatabase>().database().handle(); }
    void clear() { sqlite3_exec(handle(), "DELETE FROM computation_rows", nullptr, nullptr, nullptr); }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir files;
    const QString csvPath = files.filePath(QStringLiteral("bill.csv"));
    const QString xlsxPath = files.filePath(QStringLiteral("bill.xlsx"));
    {
        QFile f(csvPath);
        f.open(QIODevice::WriteOnly);
        f.write(csvText());
    }
    writeWorkbook(xlsxPath);

    Store store;
    int project = 0;
    struct Figures {
        std::vector<double> product, raw;
    } csv, xlsx;
    for (int run = 0; run < kRuns; ++run) {
        for (const bool isCsv : {true, false}) {
            Figures& f = isCsv ? csv : xlsx;
            const QString path = isCsv ? csvPath : xlsxPath;
            store.clear();
            const QString id = QStringLiteral("p%1").arg(++project);
            store.container.get<CurrentProjectIdProvider>().update(id);
            auto& holder = store.container.get<ComputationRowsNotifier>();
            holder.loadRows();
            QCoreApplication::processEvents();
            qsizetype stored = 0;
            f.product.push_back(bench::msOf([&] {
                QList<BoqImportRow> lines;
                if (isCsv) {
                    lines = parseDelimitedFile(path).rows;
                } else {
                    QFile file(path);
                    file.open(QIODevice::ReadOnly);
                    const QByteArray bytes = file.readAll();
                    lines = readXlsxSheetRows(bytes, preferredSheet(listXlsxSheets(bytes)));
                }
                QList<ComputationRow> rows;
                rows.reserve(lines.size());
                for (const BoqImportRow& line : lines)
                    rows.append(rowFromImport(line));
                stored = holder.appendRows(rows);
            }));
            if (stored != bench::kRows) {
                std::fprintf(stderr, "imported %lld rows instead of %d\n", qint64(stored), bench::kRows);
                return 1;
            }
            store.clear();
            f.raw.push_back(bench::msOf([&] {
                const PlainCells cells = isCsv ? rawReadCsv(path) : rawReadXlsx(path);
                rawInsert(store.handle(), plainRows(cells, QStringLiteral("raw"), isCsv));
            }));
        }
    }
    const auto print = [](const char* name, const Figures& f) {
        const double p = median(f.product);
        const double r = median(f.raw);
        std::printf("%s %.2f raw %.2f ratio %.2f\n", name, p, r, p / r);
    };
    print("csv_ms", csv);
    print("xlsx_ms", xlsx);
    return 0;
}
