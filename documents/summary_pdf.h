#pragma once

// The summary PDF of a project: a title band, the counts box with
// the grand total and labour hours, the tables of the cost by type, by work
// category, by section and the five largest lines, and the date at the foot
// of the page.

#include "core/enums.h"
#include "core/translations.h"
#include "documents/pdf_layout.h"
#include "documents/quote_pdf.h"
#include "pricing/summary_figures.h"
#include "pricing/summary_pdf_export.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qd {

class AppContainer;

// The blocks of the page body, top to bottom, laid out for `width` points.
// The footer is not among them: the page places it at its bottom.
// The page's spacing: its own, or a tighter one for a summary that would
// not fit one page otherwise (the text keeps its sizes); and the factor the
// page is drawn smaller by, below which no figure's type may go further.
struct SummaryPdfSpacing {
    double firstGap = 24;  // under the title band
    double gap = 20;       // between the other parts
    double bandInset = 20; // inside the title band
    double boxInset = 16;  // inside the counts box
    double cellV = 5;      // above and below a table cell's text
    double titleGap = 10;  // under a table's title
    double scale = 1;      // the page's bodyScale

    static SummaryPdfSpacing tight() { return {10, 8, 12, 10, 3, 5}; }
};

struct SummaryPdfLayout {
    static QList<PdfBlock> build(const ProjectConfig& config, CurrencyType currency,
                                 const QList<ComputationRow>& rows, const Translations& translations,
                                 double marginPercent, double tax2Percent, const QDate& today,
                                 double width = kPdfPageWidth - 84, const SummaryPdfSpacing& spacing = {});

    static PdfBlock countsBox(int rows, CurrencyType currency, const Translations& translations, double grandTotal,
                              double labourHours, double workingDays, double width,
                              const SummaryPdfSpacing& spacing = {});
    static PdfBlock costTypesTable(CurrencyType currency, const Translations& translations, double labour,
                                   double material, double equipment, double overhead, double base, double width,
                                   const SummaryPdfSpacing& spacing = {});
    static PdfBlock workCategoriesTable(const QList<SummaryWorkTypeLine>& categories, CurrencyType currency,
                                        const Translations& translations, double base, double width,
                                        const SummaryPdfSpacing& spacing = {});
    static PdfBlock sectionsTable(const QList<SummaryTitledAmount>& sections, CurrencyType currency,
                                  const Translations& translations, double width,
                                  const SummaryPdfSpacing& spacing = {});
    static PdfBlock topRowsTable(const QList<ComputationRow>& topLines, CurrencyType currency,
                                 const Translations& translations, double width,
                                 const SummaryPdfSpacing& spacing = {});
};

// The cells of the summary page's tables, as printed.
QList<QStringList> costTypesRows(CurrencyType currency, const Translations& translations, double labour,
                                 double material, double equipment, double overhead, double base);
QList<QStringList> workCategoriesRows(const QList<SummaryWorkTypeLine>& categories, CurrencyType currency,
                                      const Translations& translations, double base);

// The PDF file's bytes: A4 pages with margins of 42 points. One page
// whenever the summary fits it: at its own spacing, else at the tight one,
// else drawn smaller down to its 8 pt text at 7 pt; only beyond that a
// second page.
// Throws std::runtime_error when the fonts or the writer fail.
QByteArray generateSummaryPdf(const SummaryPdfRequest& request, const QDateTime& now);

// Writes the summary as "Summary_<client>_<yyyyMMdd>.pdf" into the folder,
// replacing a file of that name, flushed to disk. Throws
// std::runtime_error on any failure. Safe on a worker thread once the
// fonts are loaded.
SavedQuotePdf saveSummaryPdf(const SummaryPdfRequest& request, const QDateTime& now, const QString& folder);

// The print action of the summary screen: no rows gives "noDataToExport"
// and no file; otherwise the file is made and written on a worker, with the
// progress card over the screen's window, into the folder `chooseFolder`
// answers (asked at once, on the calling thread), and a 5 s message without
// action names it; any failure shows "pdfExportFailed". Messages only while
// `screen` exists. Call it on the UI thread; it returns at once, and the
// future ends with the written file, or none.
QFuture<std::optional<SavedQuotePdf>> exportSummaryPdf(const QPointer<QWidget>& screen,
                                                       const SummaryPdfRequest& request, const QDateTime& now,
                                                       const std::function<QString()>& chooseFolder);

// Registers the container's SummaryPdfExport: the export above with the
// container's clock and known folders, started once the caller returns.
void registerSummaryPdfExport(AppContainer& container);

} // namespace qd
