#pragma once

// The quote PDF of a project: a cover page with the project, client and
// technician data, then the items table, the totals, the two summaries and
// the signatures over as many A4 pages as they need, each with a running
// header and footer. The same painting serves a file and a printer.

#include "core/enums.h"
#include "core/translations.h"
#include "documents/export_document.h"
#include "store/records/project_config.h"
#include "store/rows/computation_row.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>

#include <functional>
#include <optional>

class QFontMetricsF;
class QPagedPaintDevice;
class QWidget;

namespace qd {

// Everything a quote is drawn from. `rows` are the estimate rows in the
// project's order; `now` is the moment of generation (dates, information).
struct QuotePdfInput {
    ProjectConfig config;
    QList<ComputationRow> rows;
    std::optional<QByteArray> clientSignature;
    std::optional<QByteArray> technicianSignature;
    Translations translations;
    double marginPercent = 0;
    double tax2Percent = 0;
    QDateTime now;
};

// Called after each painted page with (pages done, page count).
using PdfProgress = std::function<void(int, int)>;

// The PDF file's bytes. Throws std::runtime_error when the fonts or the
// writer fail.
QByteArray generateQuotePdf(const QuotePdfInput& input, const PdfProgress& progress = {});

// The same bytes made on a worker thread, so the window keeps answering on
// big projects. The future reports the pages painted as its progress (range
// 0 to the page count) and carries the error when generation fails. The
// fonts are loaded on the calling thread first, so call it from the UI
// thread.
QFuture<QByteArray> generateQuotePdfInBackground(const QuotePdfInput& input);

// Paints the quote on a device set to A4 at 72 dpi without margins (a
// QPrinter for printing); the information entries are the caller's.
void paintQuotePdf(QPagedPaintDevice& device, const QuotePdfInput& input, const PdfProgress& progress = {});

// Cuts a text into pieces of at most 900 characters, at the last blank at
// or before 900 when it lies at 450 or later, else at 900 exactly; pieces
// lose their trailing white space, the rest its leading. "" gives none; a
// short text is its own only piece, untrimmed.
QStringList splitLongText(const QString& text);

// One label / amount line of the totals block.
struct PdfTotalsLine {
    QString label;
    QString value;
    friend bool operator==(const PdfTotalsLine&, const PdfTotalsLine&) = default;
};

// The subtotal, the margin line when the margin is not 0, the tax line when
// the second tax is not 0, and last the grand total.
QList<PdfTotalsLine> quoteTotalsLines(const PricingTotals& totals, CurrencyType currency,
                                      const Translations& translations);

// One line of a summary table: label, row count, amount, share "x.y %".
struct PdfSummaryLine {
    QString label;
    QString count;
    QString amount;
    QString share;
    friend bool operator==(const PdfSummaryLine&, const PdfSummaryLine&) = default;
};
QList<PdfSummaryLine> categorySummaryLines(const ExportDocument& document, CurrencyType currency,
                                           const Translations& translations);
QList<PdfSummaryLine> sectionSummaryLines(const ExportDocument& document, CurrencyType currency,
                                          const Translations& translations);

// Which signature parts show and where: both spread to the two ends, a lone
// client at the left, a lone technician at the right edge.
struct SignaturePlacement {
    bool client = false;
    bool technician = false;
    bool technicianAtRight = false;
    friend bool operator==(const SignaturePlacement&, const SignaturePlacement&) = default;
};
SignaturePlacement signaturePlacement(const ProjectConfig& config, bool hasClientImage, bool hasTechnicianImage);

// The ten heads of the items table: "#", description, section, "n", L, l,
// H, quantity, unit price, total.
QStringList quoteItemsHeads(const Translations& translations);

// A titled block of label / value lines of the cover; a line with an empty
// value is not printed.
struct QuoteInfoBlock {
    QString title;
    QList<std::pair<QString, QString>> lines;
};
// The project, client and technician blocks, in this order.
QList<QuoteInfoBlock> quoteCoverBlocks(const ProjectConfig& config, const Translations& translations);

// The ten cells of a row's own line, then nine (no number) per printed
// measure line, as the items table prints them.
struct PdfRowTexts {
    QStringList descriptionPieces;
    QStringList notePieces;
    QStringList ownLine; // description, section, n, L, l, H, qty, unit price, total
    QList<QStringList> measureLines;
};
PdfRowTexts pdfRowTexts(const ComputationRow& row, CurrencyType currency);

// The few widest texts of each figure column of the items table, found in
// one pass over the rows' texts (on the worker that makes the document), so
// that a table sizes its figure columns from a handful of texts rather than
// from every cell, and never per page. Columns as in PdfRowTexts::ownLine
// (2 to 8: count, L, l, H, quantity, unit price, total); for the quantity of
// a row's own line its number alone, since its unit may go under it.
class ItemFigureTexts {
public:
    void addRow(int number, const PdfRowTexts& texts);
    void addSubtotal(const QString& amount);

    QStringList own(int column) const { return m_own[column].texts(); }
    QStringList measure(int column) const { return m_measure[column].texts(); }
    QStringList subtotals() const { return m_subtotals.texts(); }
    // The number of the last row.
    int lastNumber() const { return m_lastNumber; }

    // The width of a figure text in a font as the widest it can be: every
    // digit as wide as the font's widest digit (the texts were told apart
    // by their number of digits, not by which digits they hold).
    static double width(const QFontMetricsF& metrics, const QString& text);
    // The widest of `texts` by width().
    static double widest(const QFontMetricsF& metrics, const QStringList& texts);

private:
    struct Widest {
        QList<std::pair<double, QString>> kept;
        void add(const QString& text);
        QStringList texts() const;
    };
    std::array<Widest, 9> m_own;
    std::array<Widest, 9> m_measure;
    Widest m_subtotals;
    int m_lastNumber = 0;
};

// The figure texts of every row and section subtotal of a document.
ItemFigureTexts itemFigureTexts(const ExportDocument& document, CurrencyType currency);

// Widths for a table's figure columns: each at least its `least` width and
// as wide as its widest text (`textWidths`, at full size) plus `pad`, the
// whole within `room`. When they cannot fit at full size, the figures' type
// is made smaller, never below `minScale`; `scale` is the factor found (1
// when it fits). At `minScale` the widths may still exceed `room`: a figure
// is never cut, the caller's wrapping column gives way.
struct FigureColumnFit {
    QList<double> widths;
    double scale = 1;
};
FigureColumnFit fitFigureColumns(double room, const QList<double>& least, const QList<double>& textWidths,
                                 double pad, double minScale);

// The size of a file in kilobytes with one decimal: 153600 gives "150.0".
QString pdfSizeText(qint64 bytes);

// A written quote file.
struct SavedQuotePdf {
    QString path;
    QString fileName;
    qint64 size = 0;
};

// Writes the bytes as "Metre_<client>_<yyyyMMdd>.pdf" into the folder,
// replacing a file of that name, flushed to disk. Throws std::runtime_error
// on any failure; nothing is left half-written.
SavedQuotePdf writeQuotePdf(const QByteArray& bytes, const QuotePdfInput& input, const QString& folder);
// generateQuotePdf, then writeQuotePdf.
SavedQuotePdf saveQuotePdf(const QuotePdfInput& input, const QString& folder, const PdfProgress& progress = {});

// tr("pdfGenerated") with "{size}" filled, ": ", the file name.
QString quotePdfSavedMessage(const Translations& translations, const SavedQuotePdf& saved);

// Shows "pdfExportFailed" with the error on the error red, while the screen
// exists.
void showQuoteExportFailure(const QPointer<QWidget>& screen, const Translations& translations, const QString& error);

// The export action behind the toolbar, the editor menu and Ctrl+E: no
// estimate rows gives "noDataToExport" and no file; otherwise the quote is
// made in the background, with a card over the screen's window showing the
// pages done until it ends, written into the folder `chooseFolder` answers
// and a 5 s message offers to open it; any failure shows "pdfExportFailed".
// Messages only while `screen` exists; `progress` is called on the UI
// thread with (pages painted, page count). The future ends with the written
// file, or none.
QFuture<std::optional<SavedQuotePdf>> exportBillPdf(const QPointer<QWidget>& screen, const QuotePdfInput& input,
                                                    const std::function<QString()>& chooseFolder,
                                                    const PdfProgress& progress = {});

} // namespace qd
