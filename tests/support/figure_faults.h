#pragma once

// What a window actually draws: every text it paints, where, and what clips
// it. From that, the figures a user cannot read: cut at the side by the
// widget or the cell that draws them, drawn over another text, or only
// reachable with a sideways scroll.

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace qd::test {

struct DrawnText {
    QString text;
    QRectF rect; // the text's box, in the window
    QRectF shown; // the part of it the clips let through
};

inline bool isFigureText(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

namespace drawn {

// A paint engine that keeps the texts and drops everything else.
class TextRecorder : public QPaintEngine {
public:
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QString text = item.text();
        if (text.trimmed().isEmpty())
            return;
        QPainter* painter = this->painter();
        const QTransform toDevice = painter->deviceTransform();
        const QRectF box = toDevice.mapRect(QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
        QRegion clip = systemClip();
        if (painter->hasClipping()) {
            const QRegion own = toDevice.map(painter->clipRegion());
            clip = clip.isEmpty() ? own : clip & own;
        }
        const QRectF shown = clip.isEmpty() ? box : box & QRectF(clip.boundingRect());
        texts.push_back({text, box, shown});
    }

    QList<DrawnText> texts;
};

class Canvas : public QPaintDevice {
public:
    explicit Canvas(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QList<DrawnText>& texts() { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QSize m_size;
    mutable TextRecorder m_engine;
};

} // namespace drawn

// The texts the widget (and all it holds) draws now, in its coordinates.
inline QList<DrawnText> drawnTexts(QWidget* root)
{
    drawn::Canvas canvas(root->size());
    {
        QPainter painter(&canvas);
        root->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    return canvas.texts();
}

inline QString describeDrawn(const DrawnText& t)
{
    return QStringLiteral("\"%1\" (%2 px at %3,%4)")
        .arg(t.text)
        .arg(qRound(t.rect.width()))
        .arg(qRound(t.rect.x()))
        .arg(qRound(t.rect.y()));
}

// Each figure drawn whole across (a figure elided with "…" is shown as cut
// on purpose), over no other text, and not in a list that needs a sideways
// scroll to be read.
inline QStringList drawnFigureFaults(QWidget* root)
{
    QStringList faults;
    const QList<DrawnText> texts = drawnTexts(root);
    QList<QRectF> sideways;
    for (const QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) {
        const QScrollBar* bar = area->horizontalScrollBar();
        if (area->isVisible() && bar->isVisible() && bar->maximum() > 0)
            sideways << QRectF(area->viewport()->mapTo(root, QPoint(0, 0)), area->viewport()->size());
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const DrawnText& a = texts[i];
        if (!isFigureText(a.text) || a.shown.isEmpty())
            continue;
        // Half a pixel of the ink's side bearing may fall outside.
        if (a.shown.width() + 1 < a.rect.width() && !a.text.contains(QChar(0x2026)))
            faults << QStringLiteral("%1 is cut to %2 px").arg(describeDrawn(a)).arg(qRound(a.shown.width()));
        for (const QRectF& area : sideways) {
            if (area.intersects(a.shown)) {
                faults << QStringLiteral("%1 is in a list that scrolls sideways").arg(describeDrawn(a));
                break;
            }
        }
        for (qsizetype j = 0; j < texts.size(); ++j) {
            const DrawnText& b = texts[j];
            if (j == i || b.shown.isEmpty() || (b.text == a.text && b.rect == a.rect))
                continue;
            // A pair of figures once.
            if (isFigureText(b.text) && j < i)
                continue;
            const QRectF both = a.shown & b.shown;
            if (both.width() > 2 && both.height() > 2)
                faults << QStringLiteral("%1 is drawn over %2").arg(describeDrawn(a), describeDrawn(b));
        }
    }
    return faults;
}

} // namespace qd::test
