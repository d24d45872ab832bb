// The export preview's items table for the reference project (10 000 rows
// in 40 sections with 3 measure lines each): building the document, laying
// the table out at the card's width, painting one screenful, and the
// resident memory it takes. Prints one figure per line ("name value"); run
// with QT_QPA_PLATFORM=offscreen.

#include "documents/export_document.h"
#include "documents/export_preview.h"

#include "bench/bench_support.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

using namespace qd;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QList<ComputationRow> rows = bench::referenceRows(QStringLiteral("bench-project"));
    const Translations translations(LanguageType::fr);
    const double before = bench::residentMib();

    std::shared_ptr<const ExportDocument> document;
    bench::print("preview_document_ms", bench::msOf([&] {
                     document = std::make_shared<const ExportDocument>(buildExportDocument(rows, 10, 20));
                 }));
    PreviewCanvas* table = createPreviewRowsTable(document, CurrencyType::eur, translations, app.font());
    int height = 0;
    bench::print("preview_table_layout_ms", bench::msOf([&] { height = table->heightForWidth(836); }));
    table->resize(836, height);
    bench::print("preview_table_height_px", height);
    bench::print("preview_table_shapes", double(table->shapes().size()));

    // One screenful in the middle of the table, as a scroll shows it.
    QImage screen(836, 800, QImage::Format_ARGB32_Premultiplied);
    bench::print("preview_table_paint_ms", bench::msOf([&] {
                     screen.fill(Qt::white);
                     table->render(&screen, QPoint(), QRegion(0, height / 2, 836, 800));
                 }));
    bench::print("preview_table_memory_mib", bench::residentMib() - before);
    delete table;
    return 0;
}
