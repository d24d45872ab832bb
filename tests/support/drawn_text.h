#pragma once

// What a paint routine draws as text: each run with the rectangle it takes
// and the part of it left inside the painter's clip. A figure cut by a clip
// or drawn over another run shows here, where a picture of it would only
// look wrong.

#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTextItem>

#include <algorithm>
#include <memory>

namespace qd::test {

struct DrawnText {
    QString text;
    QRectF rect;    // the whole run, in device coordinates
    QRectF visible; // the part inside the clip
    // Drawn whole: no part of it clipped away.
    bool whole() const { return visible.width() >= rect.width() - 0.5 && visible.height() >= rect.height() - 0.5; }
};

// A paint device that keeps the text drawn on it and draws nothing else.
class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(QSize size) : m_size(size), m_engine(std::make_unique<Engine>(this)) {}
    ~TextRecorder() override
    {
        // A painter still open on the device ends before its engine goes.
        if (paintingActive())
            m_engine->painter()->end();
    }

    QPaintEngine* paintEngine() const override { return m_engine.get(); }
    const QList<DrawnText>& runs() const { return m_runs; }
    void clear() { m_runs.clear(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // Measured as an image of that size would be, so that text takes the
        // room it takes on screen.
        static const QImage reference(1, 1, QImage::Format_ARGB32_Premultiplied);
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 1000 / std::max(1, reference.dotsPerMeterX());
        case PdmHeightMM: return m_size.height() * 1000 / std::max(1, reference.dotsPerMeterY());
        case PdmNumColors: return 0;
        case PdmDepth: return reference.depth();
        case PdmDpiX: return reference.logicalDpiX();
        case PdmDpiY: return reference.logicalDpiY();
        case PdmPhysicalDpiX: return reference.physicalDpiX();
        case PdmPhysicalDpiY: return reference.physicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* device) : QPaintEngine(AllFeatures), m_device(device) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        Type type() const override { return User; }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            QPainter* p = painter();
            const QFontMetricsF fm(item.font(), m_device);
            const QRectF local(at.x(), at.y() - fm.ascent(), fm.horizontalAdvance(item.text()),
                               fm.ascent() + fm.descent());
            const QTransform toDevice = p->deviceTransform();
            const QRectF rect = toDevice.mapRect(local);
            QRectF visible = rect;
            if (p->hasClipping())
                visible &= toDevice.mapRect(p->clipBoundingRect());
            m_device->m_runs.append({item.text(), rect, visible});
        }

    private:
        TextRecorder* m_device;
    };

    QSize m_size;
    std::unique_ptr<Engine> m_engine;
    QList<DrawnText> m_runs;
};

} // namespace qd::test
