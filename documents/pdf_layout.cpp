#include "documents/pdf_layout.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPageRanges>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace qd {

namespace {

// Text is measured at the resolution it is painted at: one unit per point.
class PointDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 72;
        case PdmWidth: return 595;
        case PdmHeight: return 842;
        case PdmDepth: return 32;
        default: return QPaintDevice::metric(m);
        }
    }
};

const PointDevice& pointDevice()
{
    static const PointDevice device;
    return device;
}

PdfFonts registerFonts()
{
    static const char* const files[] = {"Roboto-Regular.ttf", "Roboto-Bold.ttf", "Roboto-Italic.ttf",
                                        "Roboto-BoldItalic.ttf"};
    QString family;
    for (const char* file : files) {
        const QString path = QStringLiteral(":/assets/fonts/") + QLatin1String(file);
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = id < 0 ? QStringList{} : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            throw std::runtime_error("cannot load the font " + path.toStdString());
        family = families.first();
    }
    return PdfFonts{family};
}

} // namespace

QFont PdfFonts::font(double pointSize, bool bold, bool italic) const
{
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    // Roboto joins "fi", "fl", "ffi" into single glyphs that a reader's
    // search and copy give back as U+FB01...; with a letter spacing set,
    // even 100 %, Qt's shaper leaves the ligatures out and keeps kerning.
    f.setLetterSpacing(QFont::PercentageSpacing, 100);
    return f;
}

QFont pdfSpacedFont(QFont font, double spacing)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    // An absolute spacing does not stop the ligatures: set the letters one
    // by one, which a spaced title loses nothing by.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

const PdfFonts& loadPdfFonts()
{
    static const PdfFonts fonts = registerFonts();
    return fonts;
}

double pdfTextHeight(const QFont& font, double width, const QString& text)
{
    const QFontMetricsF& fm = pdfMetrics(font);
    if (text.isEmpty())
        return fm.height();
    return fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
}

PdfTextLayout::PdfTextLayout(const QFont& font, double width, const QString& text)
{
    // QPainter turns these into blanks or cuts the text at them; such texts
    // are left to it.
    for (QChar c : text)
        if (c == u'\t' || c == u'\r' || c == QChar(ushort(0x9c)))
            return;
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    auto layout = std::make_shared<QTextLayout>(shown, font, &pointDevice());
    QTextOption option;
    option.setTextDirection(QGuiApplication::layoutDirection());
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    // Kept shaped for the drawing.
    layout->setCacheEnabled(true);
    const double leading = pdfMetrics(font).leading();
    double height = -leading;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(std::max(0.0, width));
        // Lines start on whole points, as QPainter places them.
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
    }
    layout->endLayout();
    height_ = text.isEmpty() ? pdfMetrics(font).height() : height;
    layout_ = std::move(layout);
}

int PdfTextLayout::lineCount() const
{
    return layout_ ? layout_->lineCount() : 0;
}

void PdfTextLayout::draw(QPainter& painter, const QRectF& rect, int flags) const
{
    if (!layout_ || layout_->text().isEmpty())
        return;
    const bool clip = !(flags & Qt::TextDontClip);
    // A clipped text stops at the first line that reaches the rect's foot.
    int lines = 0;
    double height = 0;
    double width = 0;
    while (lines < layout_->lineCount()) {
        const QTextLine line = layout_->lineAt(lines++);
        height = line.y() + line.ascent() + line.descent();
        width = std::max(width, line.naturalTextWidth());
        if (clip && height >= rect.height())
            break;
    }
    double yoff = 0;
    double xoff = 0;
    if (flags & Qt::AlignBottom)
        yoff = rect.height() - height;
    else if (flags & Qt::AlignVCenter)
        yoff = (rect.height() - height) / 2;
    if (flags & Qt::AlignRight)
        xoff = rect.width() - width;
    else if (flags & Qt::AlignHCenter)
        xoff = (rect.width() - width) / 2;
    const bool restore = clip && !rect.contains(QRectF(rect.x() + xoff, rect.y() + yoff, width, height));
    if (restore) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout_->lineAt(i);
        const double advance = line.horizontalAdvance();
        double x = 0;
        if (flags & Qt::AlignRight)
            x = rect.width() - advance;
        else if (flags & Qt::AlignHCenter)
            x = (rect.width() - advance) / 2;
        line.draw(&painter, QPointF(rect.x() + x, rect.y() + yoff));
    }
    if (restore)
        painter.restore();
}

double PdfBlock::height() const
{
    double h = 0;
    for (double l : lines)
        h += l;
    return h;
}

QList<QList<PdfPlacement>> paginatePdfBlocks(const QList<PdfBlock>& blocks, double bodyHeight, int headedBlocks,
                                             double headLoss)
{
    // The room of a page that starts with block b.
    const auto roomFor = [&](int b) { return b < headedBlocks ? bodyHeight - headLoss : bodyHeight; };
    QList<QList<PdfPlacement>> pages(1);
    double y = 0;
    double room = roomFor(0);
    const auto newPage = [&](int b) {
        pages.append(QList<PdfPlacement>());
        y = 0;
        room = roomFor(b);
    };
    // What must follow a title on its page: the next block whole when it
    // fits on a page, else its lead (up to its repeated part and the part
    // after it), gaps before it included.
    const auto startOf = [&](int b) {
        double need = 0;
        for (; b < blocks.size(); ++b) {
            const PdfBlock& next = blocks[b];
            const double h = next.height();
            if (next.isGap) {
                need += h;
                continue;
            }
            if (h <= roomFor(b) + 1e-6)
                return need + h;
            const int repeated = next.repeatedPart < next.lines.size() - 1 ? next.repeatedPart : -1;
            for (int i = 0; i <= std::max(repeated + 1, 0); ++i)
                need += next.lines[i];
            return need;
        }
        return need;
    };
    for (int b = 0; b < blocks.size(); ++b) {
        const PdfBlock& block = blocks[b];
        const double h = block.height();
        if (block.keepWithNext && y > 0 && h <= roomFor(b) + 1e-6 && y + h + startOf(b + 1) > room + 1e-6 &&
            h + startOf(b + 1) <= roomFor(b) + 1e-6)
            newPage(b);
        if (block.isGap) {
            if (y > 0 && y + h <= room)
                y += h;
            else if (y > 0)
                newPage(b + 1);
            continue;
        }
        if (y + h <= room + 1e-6) {
            pages.last().append({b, 0, int(block.lines.size()) - 1, y, h});
            y += h;
            continue;
        }
        const int repeated = block.repeatedPart < block.lines.size() - 1 ? block.repeatedPart : -1;
        // The parts that must start on the same page: up to the repeated
        // part and the one after it.
        double lead = 0;
        for (int i = 0; i <= std::max(repeated + 1, 0); ++i)
            lead += block.lines[i];
        const bool fill = block.fillsPage && repeated >= 0 && y > 0 && y + lead <= room + 1e-6;
        if (h <= roomFor(b) + 1e-6 && !fill) {
            newPage(b);
            pages.last().append({b, 0, int(block.lines.size()) - 1, 0, h});
            y = h;
            continue;
        }
        // Taller than a page (or filling this one): it continues on the
        // following pages, cut between its parts, under its repeated part
        // when it has one. A part taller than a page alone is clipped.
        if (y > 0 && y + lead > room + 1e-6)
            newPage(b);
        int first = 0;
        double runHeight = 0;
        for (int i = 0; i < block.lines.size(); ++i) {
            const double part = block.lines[i];
            if (i > first && i > repeated + 1 && y + runHeight + part > room + 1e-6) {
                pages.last().append({b, first, i - 1, y, runHeight});
                newPage(b);
                first = i;
                runHeight = 0;
                if (repeated >= 0) {
                    pages.last().append({b, repeated, repeated, 0, block.lines[repeated]});
                    y = block.lines[repeated];
                }
            }
            runHeight += part;
        }
        pages.last().append({b, first, int(block.lines.size()) - 1, y, runHeight});
        y += runHeight;
    }
    return pages;
}

void paintPdfDocument(QPagedPaintDevice& device,
                      const QList<std::function<void(QPainter&, const QRectF& page)>>& leadPages,
                      const PdfSection& section, const std::function<void(int, int)>& progress)
{
    const QRectF page(0, 0, kPdfPageWidth, kPdfPageHeight);
    const QRectF content = page.marginsRemoved(section.margins);
    const double bodyHeight = content.height() - section.headerHeight - section.footerHeight;
    const double bodyScale = section.bodyScale > 0 ? section.bodyScale : 1;
    const auto bodyPages = paginatePdfBlocks(section.body, bodyHeight / bodyScale, section.headedBlocks,
                                             section.tableHeadHeight / bodyScale);
    const int pageCount = int(leadPages.size() + bodyPages.size());

    // The pages chosen in a print dialog (a printer's range); a file gets
    // them all.
    const QPageRanges chosen = device.pageRanges();
    const auto wanted = [&](int number) { return chosen.isEmpty() || chosen.contains(number); };

    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("the PDF writer cannot start a document");
    painter.setRenderHint(QPainter::Antialiasing);
    // The device may run at another resolution: draw in points.
    const double scale = device.logicalDpiX() / 72.0;
    int painted = 0; // pages done, skipped ones included
    bool sheet = false; // a page of the device is in use
    const auto nextPage = [&] {
        if (sheet && !device.newPage())
            throw std::runtime_error("the PDF writer cannot add a page");
        sheet = true;
        painter.resetTransform();
        painter.scale(scale, scale);
    };
    for (const auto& lead : leadPages) {
        if (wanted(painted + 1)) {
            nextPage();
            lead(painter, page);
        }
        ++painted;
        if (progress)
            progress(painted, pageCount);
    }
    for (const auto& placements : bodyPages) {
        const int number = painted + 1;
        if (!wanted(number)) {
            ++painted;
            if (progress)
                progress(painted, pageCount);
            continue;
        }
        nextPage();
        const QRectF headerArea(content.left(), content.top(), content.width(), section.headerHeight);
        const QRectF footerArea(content.left(), content.bottom() - section.footerHeight, content.width(),
                                section.footerHeight);
        if (section.header)
            section.header(painter, headerArea, number, pageCount);
        double bodyTop = headerArea.bottom();
        const bool headed = std::any_of(placements.begin(), placements.end(), [&](const PdfPlacement& p) {
            return p.block < section.headedBlocks && !section.body[p.block].isGap;
        });
        if (headed) {
            if (section.tableHead)
                section.tableHead(painter, QRectF(content.left(), bodyTop, content.width(), section.tableHeadHeight));
            bodyTop += section.tableHeadHeight;
        }
        for (const PdfPlacement& p : placements) {
            const PdfBlock& block = section.body[p.block];
            if (!block.paint)
                continue;
            painter.save();
            painter.translate(content.left(), bodyTop);
            if (bodyScale != 1)
                painter.scale(bodyScale, bodyScale);
            block.paint(painter, QRectF(0, p.top, content.width() / bodyScale, p.height), p.first, p.last);
            painter.restore();
        }
        if (section.footer)
            section.footer(painter, footerArea, number, pageCount);
        ++painted;
        if (progress)
            progress(painted, pageCount);
    }
    if (!painter.end())
        throw std::runtime_error("the PDF writer cannot finish the document");
}

QThreadPool& documentWorkers()
{
    // Owned by the application, which waits for a document being written
    // when it quits rather than cut the file short.
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        p->setObjectName(QStringLiteral("documentWorkers"));
        return p;
    }();
    return *pool;
}

void preparePdfWriter(QPdfWriter& writer, const PdfInformation& info)
{
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(kPdfPageWidth, kPdfPageHeight), QPageSize::Point, QString(),
                                 QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    writer.setTitle(info.title);
    writer.setCreator(info.creator);
}

namespace {

QByteArray pdfTextString(const QString& text)
{
    // UTF-16BE with its byte-order mark, as a hexadecimal string: any
    // character and no escaping to get wrong.
    QByteArray hex = "<FEFF";
    for (QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

QByteArray pdfDate(const QDateTime& when)
{
    const QDateTime t = when.isValid() ? when : QDateTime::currentDateTime();
    QByteArray d = "(D:" + t.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    const int offset = t.offsetFromUtc();
    if (offset == 0) {
        d += 'Z';
    } else {
        const int minutes = std::abs(offset) / 60;
        d += (offset < 0 ? '-' : '+') + QByteArray::number(minutes / 60).rightJustified(2, '0') + '\'' +
             QByteArray::number(minutes % 60).rightJustified(2, '0') + '\'';
    }
    return d + ')';
}

} // namespace

QByteArray withPdfInformation(const QByteArray& pdf, const PdfInformation& info)
{
    const qsizetype start = pdf.lastIndexOf("startxref");
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    if (start < 0 || trailerAt < 0 || trailerAt > start)
        throw std::runtime_error("the PDF has no readable trailer");
    static const QRegularExpression numberRe(QStringLiteral("startxref\\s+(\\d+)"));
    static const QRegularExpression sizeRe(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression rootRe(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    const QString tail = QString::fromLatin1(pdf.mid(trailerAt));
    const auto prev = numberRe.match(tail);
    const auto size = sizeRe.match(tail);
    const auto root = rootRe.match(tail);
    if (!prev.hasMatch() || !size.hasMatch() || !root.hasMatch())
        throw std::runtime_error("the PDF has no readable trailer");
    const int object = size.captured(1).toInt();

    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    const qsizetype objectAt = out.size();
    out += QByteArray::number(object) + " 0 obj\n<<\n/Title " + pdfTextString(info.title) + "\n/Author " +
           pdfTextString(info.author) + "\n/Creator " + pdfTextString(info.creator) + "\n/Producer " +
           pdfTextString(QStringLiteral("Qt ") + QLatin1String(qVersion())) + "\n/CreationDate " +
           pdfDate(info.created) + "\n>>\nendobj\n";
    const qsizetype xrefAt = out.size();
    out += "xref\n" + QByteArray::number(object) + " 1\n" +
           QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Root " + root.captured(1).toLatin1() +
           "\n/Info " + QByteArray::number(object) + " 0 R\n/Prev " + prev.captured(1).toLatin1() +
           "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

void pdfBoxBorder(QPainter& painter, const QRectF& rect, double width)
{
    painter.save();
    painter.setPen(QPen(kPdfRule, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    painter.restore();
}

void pdfRuleLine(QPainter& painter, QPointF from, QPointF to, double width, const QColor& color)
{
    painter.save();
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(from, to);
    painter.restore();
}

namespace {

// What a document measures of one font: its metrics, the widths of the
// texts already measured and the advances of single characters. A quote
// sets the same short texts (dimensions, units, prices, column heads)
// thousands of times, and each exact measure is a full shaping run.
struct FontMeasures {
    QFontMetricsF metrics;
    QHash<QString, double> widths;
    QHash<char16_t, double> advances;
    double kerningAllowance = 0; // per character
    double lineHeight = -1;      // not measured yet
};

FontMeasures& measuresOf(const QFont& font)
{
    // Documents use a handful of fonts; look them up by key, per thread.
    // Held by pointer: callers keep references while other fonts are added.
    thread_local QHash<QString, std::shared_ptr<FontMeasures>> cache;
    // Calls alternate between a few fonts (copies of the same ones): the
    // last few are found without building the key.
    constexpr int kRecent = 4;
    thread_local QFont recentFonts[kRecent];
    thread_local FontMeasures* recentMeasures[kRecent] = {};
    thread_local int next = 0;
    for (int i = 0; i < kRecent; ++i)
        if (recentMeasures[i] && font.isCopyOf(recentFonts[i]))
            return *recentMeasures[i];
    const QString key = font.key();
    auto it = cache.find(key);
    if (it == cache.end()) {
        auto measures = std::make_shared<FontMeasures>(FontMeasures{QFontMetricsF(font, &pointDevice()), {}, {}, 0, -1});
        measures->kerningAllowance = 0.05 * font.pointSizeF();
        it = cache.insert(key, measures);
    }
    recentFonts[next] = font;
    recentMeasures[next] = it->get();
    next = (next + 1) % kRecent;
    return **it;
}

} // namespace

const QFontMetricsF& pdfMetrics(const QFont& font)
{
    return measuresOf(font).metrics;
}

double pdfTextWidth(const QFont& font, const QString& text)
{
    FontMeasures& m = measuresOf(font);
    if (const auto it = m.widths.constFind(text); it != m.widths.cend())
        return *it;
    // Bounded: a long run of unique texts (descriptions) must not grow it
    // without end.
    if (m.widths.size() > 20000)
        m.widths.clear();
    const double width = m.metrics.horizontalAdvance(text);
    m.widths.insert(text, width);
    return width;
}

double pdfLineHeight(const QFont& font)
{
    FontMeasures& m = measuresOf(font);
    if (m.lineHeight < 0)
        m.lineHeight = pdfTextHeight(font, 1000, QStringLiteral("Ag"));
    return m.lineHeight;
}

bool pdfTextSurelyFitsLine(const QFont& font, const QString& text, double width)
{
    if (text.contains(QLatin1Char('\n')))
        return false;
    // The characters' own advances plus a generous allowance for kerning:
    // when that fits, the shaped text does too, and most texts are decided
    // without shaping them.
    FontMeasures& m = measuresOf(font);
    double estimate = 0;
    for (QChar c : text) {
        if (c.isSurrogate())
            return false;
        auto it = m.advances.constFind(c.unicode());
        if (it == m.advances.cend())
            it = m.advances.insert(c.unicode(), m.metrics.horizontalAdvance(c));
        estimate += *it + m.kerningAllowance;
        if (estimate > width)
            return false;
    }
    return true;
}

bool pdfTextFitsLine(const QFont& font, const QString& text, double width)
{
    // Only the doubtful texts are measured exactly.
    return pdfTextSurelyFitsLine(font, text, width) ||
           (!text.contains(QLatin1Char('\n')) && pdfTextWidth(font, text) <= width);
}

void pdfCell(QPainter& painter, const QRectF& cell, const QString& text, const QFont& font, const QColor& color,
             Qt::Alignment align, double vInset)
{
    if (text.isEmpty())
        return;
    if (!painter.font().isCopyOf(font) && painter.font() != font)
        painter.setFont(font);
    if (painter.pen().color() != color || painter.pen().widthF() != 1)
        painter.setPen(color);
    const QRectF inner = cell.adjusted(4, vInset, -4, -vInset);
    // A one-line text is placed directly: laying it out would give the same
    // place at several times the cost.
    const bool leading = !(align & (Qt::AlignRight | Qt::AlignHCenter));
    if (leading ? pdfTextFitsLine(font, text, inner.width() - 2)
                : (!text.contains(QLatin1Char('\n')) && pdfTextWidth(font, text) <= inner.width() - 2)) {
        const QFontMetricsF& fm = pdfMetrics(font);
        double x = inner.left();
        if (align & Qt::AlignRight)
            x = inner.right() - pdfTextWidth(font, text);
        else if (align & Qt::AlignHCenter)
            x = inner.left() + (inner.width() - pdfTextWidth(font, text)) / 2;
        double y = inner.top() + fm.ascent();
        if (align & Qt::AlignVCenter)
            y = inner.top() + (inner.height() - fm.height()) / 2 + fm.ascent();
        else if (align & Qt::AlignBottom)
            y = inner.bottom() - fm.descent();
        painter.drawText(QPointF(x, y), text);
        return;
    }
    painter.drawText(inner, int(align | Qt::TextWordWrap | Qt::TextDontClip), text);
}

void pdfCell(QPainter& painter, const QRectF& cell, const PdfTextLayout& layout, const QFont& font,
             const QColor& color, Qt::Alignment align, double vInset)
{
    if (!painter.font().isCopyOf(font) && painter.font() != font)
        painter.setFont(font);
    if (painter.pen().color() != color || painter.pen().widthF() != 1)
        painter.setPen(color);
    layout.draw(painter, cell.adjusted(4, vInset, -4, -vInset), int(align | Qt::TextWordWrap | Qt::TextDontClip));
}

} // namespace qd
