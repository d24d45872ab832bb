#include "documents/export_preview.h"

#include "boq/row_text.h"
#include "core/app_container.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/platform/printing.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/page_route.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "documents/pdf_layout.h"
#include "pricing/pricing_totals.h"
#include "store/photos/signatures.h"
#include "store/pricing/project_pricing_notifier.h"
#include "store/project/project_config_notifier.h"
#include "store/rows/computation_rows_notifier.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qd {

namespace {

// The fonts of every block, by index.
enum Font {
    fCell,
    fCellBold,
    fMeasure,
    fCategory,
    fBannerTitle,
    fBannerSubtitle,
    fInfoTitle,
    fInfoLabel,
    fInfoValue,
    fTotalsLine,
    fGrandLabel,
    fGrandValue,
    fSummaryTitle,
    fSignatureTitle,
    fSignatureFirst,
    fSignatureOther,
};

QFont sized(QFont base, int pixels, QFont::Weight weight = QFont::Normal, bool italic = false, double spacing = 0)
{
    base.setPixelSize(pixels);
    base.setWeight(weight);
    base.setItalic(italic);
    if (spacing != 0)
        base.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return base;
}

QList<QFont> previewFonts(const QFont& base)
{
    return {sized(base, 11),
            sized(base, 11, QFont::Bold),
            sized(base, 10, QFont::Normal, true),
            sized(base, 11, QFont::Bold, false, 1.2),
            sized(base, 20, QFont::Bold),
            sized(base, 12),
            sized(base, 13, QFont::Bold, false, 1.5),
            sized(base, 12, QFont::DemiBold),
            sized(base, 12),
            sized(base, 12),
            sized(base, 13, QFont::Bold, false, 1),
            sized(base, 18, QFont::Bold),
            sized(base, 13, QFont::Bold),
            sized(base, 10, QFont::Bold, false, 1),
            sized(base, 12, QFont::DemiBold),
            sized(base, 10)};
}

// The preview is a sheet of paper: white in either theme, with the
// document's own colours.
const QColor kPaper(Qt::white);
const QColor kFaintRule(0xEE, 0xEE, 0xEE);
const QColor kDarkGrey(0x42, 0x42, 0x42);
const QColor kSignatureRule(0x9E, 0x9E, 0x9E);

constexpr int kMinTableWidth = 800;
constexpr double kNumberColumn = 32;
constexpr double kTotalColumn = 90;
// The columns after the description: section, n, L, l, H, quantity, unit
// price, total.
constexpr double kFixedColumns[] = {60, 34, 50, 50, 50, 70, 80, kTotalColumn};

QList<double> tableColumns(double width)
{
    double fixed = kNumberColumn;
    for (double w : kFixedColumns)
        fixed += w;
    QList<double> widths{kNumberColumn, std::max(40.0, width - fixed)};
    for (double w : kFixedColumns)
        widths.append(w);
    return widths;
}


// ----- blocks ---------------------------------------------------------------

double infoBlock(PreviewLayout& l, double y, double width, const QuoteInfoBlock& block)
{
    const double titleH = l.text(QRectF(10, y + 6, width - 20, 0), block.title, fInfoTitle, kPdfDarkBlue,
                                 Qt::AlignLeft, QStringLiteral("infoTitle"));
    y += 6 + titleH + 6;
    l.fill(QRectF(0, y, width, 2), kPdfAccent);
    y += 2 + 8;
    for (const auto& [label, value] : block.lines) {
        if (value.isEmpty())
            continue;
        const QString labelText = label + QLatin1Char(':');
        const double h = std::max(l.textHeight(fInfoLabel, 130, labelText), l.textHeight(fInfoValue, width - 140, value));
        l.text(QRectF(10, y, 130, h), labelText, fInfoLabel, kPdfLabel, Qt::AlignLeft, QStringLiteral("infoLabel"));
        l.text(QRectF(140, y, width - 140, h), value, fInfoValue, kPdfText, Qt::AlignLeft, QStringLiteral("infoValue"));
        y += h + 5;
    }
    return y;
}

double coverBlock(PreviewLayout& l, double width, const QuotePdfInput& in)
{
    const auto& t = in.translations;
    const QString title = t.tr(QStringLiteral("exportDocTitle"));
    const QString subtitle = t.tr(QStringLiteral("exportAppName"));
    const double titleH = l.textHeight(fBannerTitle, width - 40, title);
    const double subH = l.textHeight(fBannerSubtitle, width - 40, subtitle);
    const double bannerH = 20 + titleH + 6 + subH + 20;
    l.fill(QRectF(0, 0, width, bannerH), kPdfAccent, 4, QStringLiteral("banner"));
    l.text(QRectF(20, 20, width - 40, titleH), title, fBannerTitle, Qt::white, Qt::AlignHCenter,
           QStringLiteral("bannerTitle"));
    QColor faded(Qt::white);
    faded.setAlphaF(0.7);
    l.text(QRectF(20, 20 + titleH + 6, width - 40, subH), subtitle, fBannerSubtitle, faded, Qt::AlignHCenter,
           QStringLiteral("bannerSubtitle"));
    double y = bannerH + 20;
    const QList<QuoteInfoBlock> blocks = quoteCoverBlocks(in.config, t);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (i > 0)
            y += 16;
        y = infoBlock(l, y, width, blocks[i]);
    }
    return y;
}

// A row of cells side by side; answers its height.
double cellRow(PreviewLayout& l, double x, double y, const QList<double>& widths, const QList<PreviewCell>& cells,
               const QList<int>& fonts, const QColor& color, const QString& role, int row, int firstColumn)
{
    double h = 0;
    for (qsizetype c = 0; c < cells.size(); ++c)
        h = std::max(h, l.cellHeight(widths[c], cells[c], fonts[c]));
    for (qsizetype c = 0; c < cells.size(); ++c) {
        l.cell(QRectF(x, y, widths[c], h), cells[c], fonts[c], color, role, row, firstColumn + int(c));
        x += widths[c];
    }
    return h;
}

void columnRules(PreviewLayout& l, double x, double top, double bottom, const QList<double>& widths, double width)
{
    for (qsizetype c = 0; c + 1 < widths.size(); ++c) {
        x += widths[c];
        l.line(QPointF(x, top), QPointF(x, bottom), width, kPdfRule);
    }
}

double rowBlock(PreviewLayout& l, double y, double width, const ExportRowItem& item, CurrencyType currency)
{
    const ComputationRow& row = item.row;
    const PdfRowTexts texts = pdfRowTexts(row, currency);
    const QList<double> columns = tableColumns(width);
    const QList<double> inner = columns.mid(1);
    const double x0 = kNumberColumn;

    // The row's own line: the whole description, never split.
    QList<PreviewCell> own;
    QList<int> ownFonts;
    for (qsizetype c = 0; c < texts.ownLine.size(); ++c) {
        const QString text = c == 0 ? normalizeDescription(row.description) : texts.ownLine[c];
        own.append(previewCellText(text, kItemColumnAlign[c] | Qt::AlignVCenter, c == 8));
        ownFonts.append(c == 8 ? fCellBold : fCell);
    }
    const double top = y;
    y += cellRow(l, x0, y, inner, own, ownFonts, kPdfText, QStringLiteral("cell"), item.number, 1);
    const QList<int> measureFonts(9, fMeasure);
    for (const QStringList& m : texts.measureLines) {
        l.line(QPointF(x0, y), QPointF(width, y), 0.5, kPdfRule);
        QList<PreviewCell> cells;
        for (qsizetype c = 0; c < m.size(); ++c) {
            PreviewCell cell{m[c], (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, false,
                             c == 0 ? QMarginsF(6, 2, 6, 2) : QMarginsF(4, 2, 4, 2)};
            cells.append(cell);
        }
        y += cellRow(l, x0, y, inner, cells, measureFonts, kPdfLabel, QStringLiteral("measure"), item.number, 1);
    }
    columnRules(l, x0, top, y, inner, 0.5);
    if (!row.notes.isEmpty()) {
        const QString note = QStringLiteral("> ") + normalizeDescription(row.notes);
        l.line(QPointF(x0, y), QPointF(width, y), 0.5, kPdfRule);
        const double h = l.textHeight(fMeasure, width - x0 - 12, note);
        l.text(QRectF(x0 + 6, y + 2, width - x0 - 12, h), note, fMeasure, kPdfLabel, Qt::AlignLeft,
               QStringLiteral("note"), item.number);
        y += 2 + h + 3;
    }
    const QRectF outer(0, top, width, y - top);
    l.line(QPointF(x0, top), QPointF(x0, y), 1, kPdfRule);
    l.cell(QRectF(0, top, kNumberColumn, outer.height()),
           previewCellText(QString::number(item.number), Qt::AlignCenter), fCell, kPdfText, QStringLiteral("number"),
           item.number, 0);
    l.frame(outer, 1, kPdfRule);
    return y;
}

double boxedText(PreviewLayout& l, double y, double width, const QString& text, int font, const QString& role)
{
    const double h = l.textHeight(font, width - 16, text) + 12;
    l.fill(QRectF(0, y, width, h), kPaper);
    l.frame(QRectF(0, y, width, h), 0.5, kPdfRule);
    l.text(QRectF(8, y + 6, width - 16, h - 12), text, font, kPdfDarkBlue, Qt::AlignLeft | Qt::AlignVCenter, role);
    return y + h;
}

double subtotalBlock(PreviewLayout& l, double y, double width, const QString& label, const QString& amount)
{
    const double labelW = width - kTotalColumn - 8;
    const double h = std::max(l.textHeight(fCellBold, labelW, label), l.textHeight(fCellBold, kTotalColumn - 8, amount)) + 10;
    l.fill(QRectF(0, y, width, h), kPaper);
    l.frame(QRectF(0, y, width, h), 0.5, kPdfRule);
    l.text(QRectF(4, y + 5, labelW, h - 10), label, fCellBold, kPdfDarkBlue, Qt::AlignRight | Qt::AlignVCenter,
           QStringLiteral("subtotalLabel"));
    l.text(QRectF(width - kTotalColumn + 4, y + 5, kTotalColumn - 8, h - 10), amount, fCellBold, kPdfDarkBlue,
           Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("subtotalAmount"));
    return y + h;
}

double rowsTable(PreviewLayout& l, double width, const ExportDocument& document, CurrencyType currency,
                 const Translations& t)
{
    const QList<double> columns = tableColumns(width);
    QList<PreviewCell> heads;
    for (const QString& head : quoteItemsHeads(t))
        heads.append(PreviewCell{head, Qt::AlignCenter, true, QMarginsF(4, 6, 4, 6)});
    double headH = 0;
    for (qsizetype c = 0; c < heads.size(); ++c)
        headH = std::max(headH, l.cellHeight(columns[c], heads[c], fCellBold));
    l.fill(QRectF(0, 0, width, headH), kPdfHeadFill);
    cellRow(l, 0, 0, columns, heads, QList<int>(heads.size(), fCellBold), kPdfText, QStringLiteral("head"), 0, 0);
    columnRules(l, 0, 0, headH, columns, 1);
    l.frame(QRectF(0, 0, width, headH), 1, kPdfRule);
    double y = headH;
    for (const ExportItem& item : document.items) {
        if (const auto* header = std::get_if<ExportCategoryHeader>(&item)) {
            y = boxedText(l, y, width, t.tr(categoryTypeLabelKey(header->category)).toUpper(), fCategory,
                          QStringLiteral("category"));
        } else if (const auto* rowItem = std::get_if<ExportRowItem>(&item)) {
            y = rowBlock(l, y, width, *rowItem, currency);
        } else if (const auto* subtotal = std::get_if<ExportSectionSubtotal>(&item)) {
            y = subtotalBlock(l, y, width,
                              t.tr(QStringLiteral("sectionTotal")) + QStringLiteral(" : ") + subtotal->label,
                              currencyNumberFormat(currency).format(subtotal->amount));
        }
    }
    return y;
}

double totalsBlock(PreviewLayout& l, double width, const PricingTotals& totals, CurrencyType currency,
                   const Translations& t)
{
    const QList<PdfTotalsLine> all = quoteTotalsLines(totals, currency, t);
    const double boxW = std::min(320.0, width);
    const double x = width - boxW;
    l.line(QPointF(x, 0.25), QPointF(width, 0.25), 0.5, kPdfRule);
    double y = 12;
    const auto pair = [&](const PdfTotalsLine& line, int labelFont, int valueFont, const QColor& labelColor,
                          const QColor& valueColor, const QString& role) {
        const double valueW = std::min(boxW * 0.6, l.textWidth(valueFont, line.value));
        const double labelW = boxW - valueW - 8;
        const double h = std::max(l.textHeight(labelFont, labelW, line.label), l.textHeight(valueFont, valueW, line.value));
        l.text(QRectF(x, y, labelW, h), line.label, labelFont, labelColor, Qt::AlignLeft | Qt::AlignVCenter,
               role + QStringLiteral("Label"));
        l.text(QRectF(width - valueW, y, valueW, h), line.value, valueFont, valueColor,
               Qt::AlignRight | Qt::AlignVCenter, role + QStringLiteral("Value"));
        return h;
    };
    for (qsizetype i = 0; i + 1 < all.size(); ++i)
        y += pair(all[i], fTotalsLine, fTotalsLine, kPdfLabel, kPdfLabel, QStringLiteral("total")) + 6;
    y += 2;
    l.fill(QRectF(x, y, boxW, 1), kPdfText);
    y += 1 + 8;
    y += pair(all.last(), fGrandLabel, fGrandValue, kPdfText, kPdfDarkBlue, QStringLiteral("grand"));
    return y + 12;
}

double summaryTable(PreviewLayout& l, double y, double width, int table, const QString& title,
                    const QStringList& heads, const QList<PdfSummaryLine>& lines)
{
    y += l.text(QRectF(0, y, width, 0), title, fSummaryTitle, kPdfDarkBlue, Qt::AlignLeft,
                QStringLiteral("summaryTitle"), table);
    y += 6;
    const QList<double> widths{std::max(60.0, width - 250), 60, 120, 70};
    const double tableW = widths[0] + 250;
    const double top = y;
    QList<PreviewCell> headCells;
    for (const QString& head : heads)
        headCells.append(PreviewCell{head, Qt::AlignCenter, true, QMarginsF(6, 5, 6, 5)});
    double headH = 0;
    for (qsizetype c = 0; c < headCells.size(); ++c)
        headH = std::max(headH, l.cellHeight(widths[c], headCells[c], fCellBold));
    l.fill(QRectF(0, y, tableW, headH), kPdfHeadFill);
    cellRow(l, 0, y, widths, headCells, QList<int>(4, fCellBold), kPdfText, QStringLiteral("summaryHead"), table, 0);
    y += headH;
    const Qt::Alignment align[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight};
    for (const PdfSummaryLine& line : lines) {
        l.line(QPointF(0, y), QPointF(tableW, y), 0.5, kPdfRule);
        const QStringList texts{line.label, line.count, line.amount, line.share};
        QList<PreviewCell> cells;
        for (int c = 0; c < 4; ++c)
            cells.append(PreviewCell{texts[c], align[c] | Qt::AlignVCenter, false, QMarginsF(6, 5, 6, 5)});
        y += cellRow(l, 0, y, widths, cells, QList<int>(4, fCell), kPdfText, QStringLiteral("summaryCell"), table, 0);
    }
    columnRules(l, 0, top, y, widths, 0.5);
    l.frame(QRectF(0, top, tableW, y - top), 1, kPdfRule);
    return y;
}

double summariesBlock(PreviewLayout& l, double width, const ExportDocument& document, CurrencyType currency,
                      const Translations& t)
{
    const QString rows = t.tr(QStringLiteral("rows"));
    const QString amount = t.tr(QStringLiteral("amount"));
    double y = summaryTable(l, 0, width, 1, t.tr(QStringLiteral("summaryByCategory")),
                            {t.tr(QStringLiteral("workCategory")), rows, amount, QStringLiteral("%")},
                            categorySummaryLines(document, currency, t));
    y += 16;
    return summaryTable(l, y, width, 2, t.tr(QStringLiteral("summaryBySection")),
                        {t.tr(QStringLiteral("section")), rows, amount, QStringLiteral("%")},
                        sectionSummaryLines(document, currency, t));
}

struct Party {
    QString title;
    QImage image;
    QStringList lines;
    int index = 0; // 1 client, 2 technician
};

double partyBlock(PreviewLayout& l, double x, double y, double width, const Party& party)
{
    const double top = y;
    y += l.text(QRectF(x, y, width, 0), party.title, fSignatureTitle, kDarkGrey, Qt::AlignHCenter,
                QStringLiteral("signatureTitle"), party.index);
    y += 4;
    if (party.image.isNull()) {
        y += 60;
    } else {
        const QSizeF size = QSizeF(party.image.size()).scaled(QSizeF(width, 90), Qt::KeepAspectRatio);
        l.image(QRectF(x + (width - size.width()) / 2, y, size.width(), size.height()), party.image,
                QStringLiteral("signatureImage"));
        y += size.height();
    }
    y += 8;
    l.fill(QRectF(x, y, width, 1), kSignatureRule, 0, QStringLiteral("signatureRule"));
    y += 1 + 8;
    for (qsizetype i = 0; i < party.lines.size(); ++i) {
        if (party.lines[i].isEmpty())
            continue;
        const bool first = i == 0;
        y += l.text(QRectF(x, y, width, 0), party.lines[i], first ? fSignatureFirst : fSignatureOther,
                    first ? kPdfText : kPdfLabel, Qt::AlignHCenter, QStringLiteral("signatureLine"), party.index) +
             2;
    }
    return y - top;
}

double signaturesBlock(PreviewLayout& l, double width, const QuotePdfInput& in)
{
    const QImage clientImage = in.clientSignature ? QImage::fromData(*in.clientSignature) : QImage();
    const QImage technicianImage = in.technicianSignature ? QImage::fromData(*in.technicianSignature) : QImage();
    const SignaturePlacement place = signaturePlacement(in.config, !clientImage.isNull(), !technicianImage.isNull());
    QList<Party> parties;
    const auto& t = in.translations;
    if (place.client)
        parties.append({t.tr(QStringLiteral("exportClient")), clientImage, {in.config.clientDisplayName()}, 1});
    if (place.technician)
        parties.append({t.tr(QStringLiteral("exportTechnician")),
                        technicianImage,
                        {in.config.technicianFullName(), in.config.technicianTitle, in.config.technicianRccm},
                        2});
    if (parties.isEmpty())
        return 0;
    l.fill(QRectF(0, 0, width, 1), kFaintRule);
    const double gap = parties.size() == 2 ? 24 : 0;
    const double partW = (width - 32 - gap) / parties.size();
    double x = 16;
    double h = 0;
    for (const Party& party : parties) {
        h = std::max(h, partyBlock(l, x, 1 + 16, partW, party));
        x += partW + gap;
    }
    return 1 + 16 + h + 16;
}

// ----- page parts -----------------------------------------------------------

// The white sheet with its rounded corners and faint shadow.
class PaperCard : public QWidget {
public:
    static constexpr int kShadow = 8;

    explicit PaperCard(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF sheet = QRectF(rect()).adjusted(kShadow, kShadow - 2, -kShadow, -kShadow - 2);
        // Black at 4 %, 2 px down, spread over an 8 px blur.
        for (int i = 1; i <= kShadow; ++i) {
            QColor c(0, 0, 0, std::max(1, 10 / i));
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawRoundedRect(sheet.translated(0, 2).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), 4 + i / 2.0,
                              4 + i / 2.0);
        }
        p.setBrush(kPaper);
        p.drawRoundedRect(sheet, 4, 4);
    }
};

// Centres the card, at most 900 px wide, with 16 px around it.
class CentredColumn : public QWidget {
public:
    static constexpr int kMaxWidth = 900;
    static constexpr int kSpace = 16;

    CentredColumn(QWidget* card, QWidget* parent) : QWidget(parent), m_card(card)
    {
        card->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return m_card->heightForWidth(cardWidth(width)) + 2 * kSpace; }
    QSize sizeHint() const override { return QSize(kMaxWidth, heightForWidth(kMaxWidth)); }

    // Called when the card asks for another height at the same width.
    std::function<void()> onHeightChanged;

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            place();
            if (onHeightChanged)
                onHeightChanged();
        }
        return QWidget::event(event);
    }

private:
    void place()
    {
        const int w = cardWidth(width());
        m_card->setGeometry((width() - w) / 2, kSpace, w, m_card->heightForWidth(w));
    }

    int cardWidth(int width) const
    {
        return std::min(kMaxWidth + 2 * PaperCard::kShadow, std::max(0, width - 2 * kSpace));
    }

    QWidget* m_card;
};

// Holds the items table at its width, never less than 800 px; narrower, it
// scrolls sideways.
class TableScroller : public QScrollArea {
public:
    TableScroller(PreviewCanvas* table, QWidget* parent) : QScrollArea(parent), m_table(table)
    {
        setObjectName(QStringLiteral("previewTableScroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setWidget(table);
        // The sheet shows through (setWidget turns the table's fill on).
        viewport()->setAutoFillBackground(false);
        table->setAutoFillBackground(false);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int tableWidth = std::max(kMinTableWidth, width);
        return m_table->heightForWidth(tableWidth) +
               (tableWidth > width ? horizontalScrollBar()->sizeHint().height() : 0);
    }
    QSize sizeHint() const override { return QSize(kMinTableWidth, heightForWidth(kMinTableWidth)); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        const int tableWidth = std::max(kMinTableWidth, width());
        m_table->setFixedSize(tableWidth, m_table->heightForWidth(tableWidth));
        QScrollArea::resizeEvent(event);

    }

private:
    PreviewCanvas* m_table;
};

// The scroll area's content follows the viewport's width and takes the
// height the column asks for at that width.
class PreviewScroll : public QScrollArea {
public:
    explicit PreviewScroll(CentredColumn* column, QWidget* parent) : QScrollArea(parent), m_column(column)
    {
        setObjectName(QStringLiteral("previewScroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(column);
        viewport()->setAutoFillBackground(false);
        column->onHeightChanged = [this] { fit(); };
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        fit();
    }

    void fit()
    {
        // The width without the vertical bar first; with the bar when the
        // column is taller than the view.
        int w = width();
        int h = m_column->heightForWidth(w);
        if (h > height()) {
            w = width() - verticalScrollBar()->sizeHint().width();
            h = m_column->heightForWidth(w);
        }
        m_column->resize(w, std::max(h, viewport()->height()));
    }

private:
    CentredColumn* m_column;
};

PreviewCanvas* canvas(const QFont& base, const char* name, PreviewCanvas::Builder builder, QWidget* parent)
{
    auto* c = new PreviewCanvas(previewFonts(base), std::move(builder), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

} // namespace

// ----- cells and canvas -------------------------------------------------------

PreviewCell previewCellText(const QString& text, Qt::Alignment alignment, bool bold)
{
    return PreviewCell{text, alignment, bold, QMarginsF(4, 5, 4, 5)};
}

namespace {
constexpr int kWrap = Qt::TextWordWrap;
}

double PreviewLayout::textHeight(int font, double width, const QString& text) const
{
    const QFontMetricsF metrics(m_canvas.fonts()[font]);
    if (text.isEmpty() || (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width - 1))
        return std::ceil(metrics.height());
    return std::ceil(metrics.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e7), kWrap, text).height());
}

double PreviewLayout::textWidth(int font, const QString& text) const
{
    return std::ceil(QFontMetricsF(m_canvas.fonts()[font]).horizontalAdvance(text)) + 1;
}

double PreviewLayout::text(const QRectF& area, const QString& text, int font, const QColor& color,
                           Qt::Alignment alignment, const QString& role, int row, int column)
{
    QRectF rect = area;
    if (rect.height() <= 0)
        rect.setHeight(textHeight(font, rect.width(), text));
    PreviewShape s;
    s.kind = PreviewShape::Kind::text;
    s.rect = rect;
    s.text = text;
    s.font = font;
    s.color = color.rgba();
    s.flags = int(alignment) | kWrap;
    s.role = role;
    s.row = row;
    s.column = column;
    m_shapes.append(std::move(s));
    return rect.height();
}

double PreviewLayout::cellHeight(double width, const PreviewCell& cell, int font) const
{
    return textHeight(font, width - cell.inset.left() - cell.inset.right(), cell.text) + cell.inset.top() +
           cell.inset.bottom();
}

void PreviewLayout::cell(const QRectF& rect, const PreviewCell& c, int font, const QColor& color, const QString& role,
                         int row, int column)
{
    text(rect.marginsRemoved(c.inset), c.text, c.bold && font == fCell ? fCellBold : font, color, c.alignment, role,
         row, column);
}

void PreviewLayout::fill(const QRectF& rect, const QColor& color, double radius, const QString& role)
{
    PreviewShape s;
    s.kind = PreviewShape::Kind::fill;
    s.rect = rect;
    s.color = color.rgba();
    s.radius = radius;
    s.role = role;
    m_shapes.append(std::move(s));
}

void PreviewLayout::frame(const QRectF& rect, double width, const QColor& color)
{
    PreviewShape s;
    s.kind = PreviewShape::Kind::frame;
    s.rect = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    s.width = width;
    s.color = color.rgba();
    m_shapes.append(std::move(s));
}

void PreviewLayout::line(QPointF from, QPointF to, double width, const QColor& color)
{
    PreviewShape s;
    s.kind = PreviewShape::Kind::line;
    s.rect = QRectF(from, to);
    s.width = width;
    s.color = color.rgba();
    m_shapes.append(std::move(s));
}

void PreviewLayout::image(const QRectF& rect, const QImage& image, const QString& role)
{
    PreviewShape s;
    s.kind = PreviewShape::Kind::image;
    s.rect = rect;
    s.image = image;
    s.role = role;
    m_shapes.append(std::move(s));
}

PreviewCanvas::PreviewCanvas(QList<QFont> fonts, Builder builder, QWidget* parent)
    : QWidget(parent), m_fonts(std::move(fonts)), m_builder(std::move(builder))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PreviewCanvas::layoutFor(int width) const
{
    if (width == m_width)
        return;
    m_width = width;
    m_shapes.clear();
    PreviewLayout layout(*this, m_shapes);
    m_height = int(std::ceil(m_builder(layout, width)));
}

int PreviewCanvas::heightForWidth(int width) const
{
    layoutFor(width);
    return m_height;
}

QSize PreviewCanvas::sizeHint() const
{
    const int w = m_width > 0 ? m_width : 600;
    return QSize(w, heightForWidth(w));
}

const QList<PreviewShape>& PreviewCanvas::shapes() const
{
    layoutFor(width());
    return m_shapes;
}

QStringList PreviewCanvas::texts(const QString& role) const
{
    QStringList out;
    for (const PreviewShape& s : shapes())
        if (s.kind == PreviewShape::Kind::text && s.role == role)
            out.append(s.text);
    return out;
}

void PreviewCanvas::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF exposed = QRectF(event->rect()).adjusted(-2, -2, 2, 2);
    for (const PreviewShape& s : shapes()) {
        if (!s.rect.normalized().adjusted(-1, -1, 1, 1).intersects(exposed))
            continue;
        switch (s.kind) {
        case PreviewShape::Kind::text:
            p.setFont(m_fonts[s.font]);
            p.setPen(QColor::fromRgba(s.color));
            p.drawText(s.rect, s.flags, s.text);
            break;
        case PreviewShape::Kind::fill:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(s.color));
            if (s.radius > 0)
                p.drawRoundedRect(s.rect, s.radius, s.radius);
            else
                p.drawRect(s.rect);
            p.setBrush(Qt::NoBrush);
            break;
        case PreviewShape::Kind::frame:
            p.setPen(QPen(QColor::fromRgba(s.color), s.width));
            p.setBrush(Qt::NoBrush);
            p.drawRect(s.rect);
            break;
        case PreviewShape::Kind::line:
            p.setPen(QPen(QColor::fromRgba(s.color), s.width, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(s.rect.topLeft(), s.rect.bottomRight());
            break;
        case PreviewShape::Kind::image:
            p.drawImage(s.rect, s.image);
            break;
        }
    }
}

// ----- the page ---------------------------------------------------------------

ExportPreviewScreen::ExportPreviewScreen(AppContainer& container, QWidget* parent)
    : ui::Page(parent), m_container(container)
{
    setObjectName(QStringLiteral("exportPreviewScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<StateHolderBase*> watched{&container.get<ProjectConfigNotifier>(),
                                          &container.get<ComputationRowsNotifier>(),
                                          &container.get<SignaturesNotifier>(),
                                          &container.get<TranslationsProvider>(),
                                          &container.get<MarginPercentNotifier>(),
                                          &container.get<SecondTaxPercentNotifier>()};
    for (StateHolderBase* holder : watched)
        connect(holder, &StateHolderBase::changed, this, &ExportPreviewScreen::scheduleRebuild);
    rebuild();
}

void ExportPreviewScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ui::backgroundColor());
}

void ExportPreviewScreen::scheduleRebuild()
{
    // A change often comes as several holders in a row: one build for all.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, &ExportPreviewScreen::rebuild);
}

void ExportPreviewScreen::rebuild()
{
    // The print dialog runs its own event loop under the export button:
    // the page is built again once it has closed.
    if (m_printing)
        return;
    m_rebuildPending = false;
    const QuotePdfInput in = openProjectQuoteInput(m_container);
    m_input = in;
    const Translations& t = in.translations;

    int scrolled = 0;
    if (auto* scroll = m_body ? m_body->findChild<QScrollArea*>(QStringLiteral("previewScroll")) : nullptr)
        scrolled = scroll->verticalScrollBar()->value();
    else if (auto* own = qobject_cast<QScrollArea*>(m_body))
        scrolled = own->verticalScrollBar()->value();
    delete m_bar;
    delete m_body;

    auto* close = ui::appBarIconButton(this, ui::icon::close, QString(), "previewCloseButton");
    auto* exportButton =
        ui::appBarIconButton(this, ui::icon::pictureAsPdf, t.tr(QStringLiteral("exportPdf")), "previewExportButton");
    exportButton->setEnabled(!in.rows.isEmpty());
    auto* back = ui::appBarIconButton(this, ui::icon::chevronLeft, t.tr(QStringLiteral("mainMenu")),
                                      "previewMainMenuButton");
    const auto closePage = [this] {
        if (ui::Navigator* nav = ui::Navigator::of(this))
            nav->pop();
    };
    connect(close, &QToolButton::clicked, this, closePage);
    connect(back, &QToolButton::clicked, this, closePage);
    connect(exportButton, &QToolButton::clicked, this, &ExportPreviewScreen::printQuote);
    auto* leading = new QWidget(this);
    auto* lead = new QHBoxLayout(leading);
    lead->setContentsMargins(8, 0, 0, 0);
    lead->addWidget(close);
    m_bar = ui::buildTitleBar(this, t.tr(QStringLiteral("previewTitle")), leading, {exportButton, back});
    m_bar->setObjectName(QStringLiteral("previewTitleBar"));
    m_body = buildBody(in);
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addWidget(m_bar);
    column->addWidget(m_body, 1);
    if (auto* scroll = qobject_cast<QScrollArea*>(m_body))
        QTimer::singleShot(0, scroll, [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
}

QWidget* ExportPreviewScreen::buildBody(const QuotePdfInput& in)
{
    const Translations& t = in.translations;
    if (in.rows.isEmpty()) {
        auto* empty = new QLabel(t.tr(QStringLiteral("noRowsToPreview")), this);
        empty->setObjectName(QStringLiteral("noRowsToPreview"));
        ui::setKind(empty, ui::kind::hint);
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        return empty;
    }
    const auto document =
        std::make_shared<const ExportDocument>(buildExportDocument(in.rows, in.marginPercent, in.tax2Percent));
    const CurrencyType currency = in.config.currency;
    const QFont base = font();

    auto* card = new PaperCard(nullptr);
    card->setObjectName(QStringLiteral("previewCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(PaperCard::kShadow + 24, PaperCard::kShadow - 2 + 24, PaperCard::kShadow + 24,
                               PaperCard::kShadow + 2 + 24);
    column->setSpacing(0);
    column->addWidget(canvas(base, "previewCover",
                             [in](PreviewLayout& l, double w) { return coverBlock(l, w, in); }, card));
    column->addSpacing(24);
    column->addWidget(new TableScroller(createPreviewRowsTable(document, currency, t, base), card));
    column->addSpacing(16);
    column->addWidget(canvas(base, "previewTotals", [document, currency, t](PreviewLayout& l, double w) {
        return totalsBlock(l, w, document->totals, currency, t);
    }, card));
    column->addSpacing(24);
    column->addWidget(canvas(base, "previewSummaries", [document, currency, t](PreviewLayout& l, double w) {
        return summariesBlock(l, w, *document, currency, t);
    }, card));
    column->addSpacing(32);
    column->addWidget(canvas(base, "previewSignatures",
                             [in](PreviewLayout& l, double w) { return signaturesBlock(l, w, in); }, card));
    column->addSpacing(40);

    return new PreviewScroll(new CentredColumn(card, nullptr), this);
}

void ExportPreviewScreen::printQuote()
{
    QuotePdfInput input = m_input;
    input.now = m_container.get<Clock>().now();
    const Translations t = input.translations;
    QPointer<ExportPreviewScreen> self(this);
    m_printing = true;
    const auto done = qScopeGuard([self] {
        if (!self)
            return;
        self->m_printing = false;
        if (self->m_rebuildPending)
            QTimer::singleShot(0, self, &ExportPreviewScreen::rebuild);
    });
    try {
        m_container.get<PrintService>().printDocument(
            window(), t.tr(QStringLiteral("exportDocTitle")),
            [input](QPagedPaintDevice& device, const QPageLayout&) { paintQuotePdf(device, input); });
    } catch (const std::exception& e) {
        showQuoteExportFailure(QPointer<QWidget>(self), t, QString::fromUtf8(e.what()));
    } catch (...) {
        showQuoteExportFailure(QPointer<QWidget>(self), t, QStringLiteral("unknown error"));
    }
}

PreviewCanvas* createPreviewRowsTable(std::shared_ptr<const ExportDocument> document, CurrencyType currency,
                                     const Translations& translations, const QFont& base, QWidget* parent)
{
    return canvas(base, "previewRowsTable", [document, currency, translations](PreviewLayout& l, double w) {
        return rowsTable(l, w, *document, currency, translations);
    }, parent);
}

QuotePdfInput openProjectQuoteInput(AppContainer& container)
{
    QuotePdfInput in;
    in.config = container.get<ProjectConfigNotifier>().state().config;
    in.rows = collectEstimateRows(container.get<ComputationRowsNotifier>().state());
    const SignaturesState& signatures = container.get<SignaturesNotifier>().state();
    in.clientSignature = signatures.client;
    in.technicianSignature = signatures.technician;
    in.translations = container.get<TranslationsProvider>().state();
    in.marginPercent = container.get<MarginPercentNotifier>().value();
    in.tax2Percent = container.get<SecondTaxPercentNotifier>().value();
    in.now = container.get<Clock>().now();
    return in;
}

QCoro::Task<> openExportPreview(QWidget* screen, AppContainer& container)
{
    ui::Navigator* navigator = screen ? ui::Navigator::root(screen) : nullptr;
    if (!navigator)
        co_return;
    AppContainer* c = &container;
    QPointer<ui::PageCompletion> closed =
        navigator->push(ui::slideUpRoute([c]() -> QWidget* { return new ExportPreviewScreen(*c); }));
    co_await ui::waitForPage(closed);
}

} // namespace qd
