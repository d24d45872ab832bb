#pragma once

// The sheet the export preview is drawn on and how it scrolls: the white
// card, the column that centres it, the sideways scroller of the items
// table and the page's vertical scroll area.

#include "documents/export_preview_blocks.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace qd::preview {

// The white sheet with its rounded corners and faint shadow. A long sheet
// is alike from row to row between its ends, so its look is drawn once at a
// small height, by width, and a paint copies from it only what is exposed.
class PaperCard : public QWidget {
public:
    static constexpr int kShadow = 8;
    // Rows at either end that hold the corners and the shadow's blur.
    static constexpr int kEnd = 3 * kShadow;

    explicit PaperCard(QWidget* parent) : QWidget(parent) {}

    // The sheet and its shadow drawn whole into a rectangle.
    static void paintSheet(QPainter& p, const QRect& rect)
    {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF sheet = QRectF(rect).adjusted(kShadow, kShadow - 2, -kShadow, -kShadow - 2);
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

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        const int h = height();
        if (h <= 2 * kEnd + 1) {
            paintSheet(p, rect());
            return;
        }
        const QPixmap& look = lookAtWidth();
        const qreal ratio = look.devicePixelRatio();
        // Rows [top, top + rows) of the card from the look's rows from `from`
        // on, or from its one row `from` stretched over them.
        const auto copy = [&](int top, int rows, int from, bool stretched) {
            const QRect target = QRect(0, top, width(), rows).intersected(event->rect());
            if (target.isEmpty())
                return;
            const int first = stretched ? from : from + target.top() - top;
            const QRectF source(target.left() * ratio, first * ratio, target.width() * ratio,
                                (stretched ? 1 : target.height()) * ratio);
            p.drawPixmap(QRectF(target), look, source);
        };
        copy(0, kEnd, 0, false);
        // Every row between the ends is alike.
        copy(kEnd, h - 2 * kEnd, kEnd, true);
        copy(h - kEnd, kEnd, kEnd + 1, false);
    }

private:
    const QPixmap& lookAtWidth()
    {
        // Drawn over what is under the card when that is one colour (the
        // column's fill, by theme), as a paint straight onto it would be.
        const QWidget* under = parentWidget();
        const QBrush fill = under && under->autoFillBackground() ? under->palette().brush(under->backgroundRole())
                                                                  : QBrush();
        const QColor ground = fill.style() == Qt::SolidPattern ? fill.color() : QColor(Qt::transparent);
        const qreal ratio = devicePixelRatioF();
        if (m_look.isNull() || m_look.width() != qRound(width() * ratio) || m_look.devicePixelRatio() != ratio ||
            m_ground != ground) {
            QPixmap look(QSize(qRound(width() * ratio), qRound((2 * kEnd + 1) * ratio)));
            look.setDevicePixelRatio(ratio);
            look.fill(ground);
            QPainter p(&look);
            paintSheet(p, QRect(0, 0, width(), 2 * kEnd + 1));
            p.end();
            m_look = look;
            m_ground = ground;
        }
        return m_look;
    }

    QPixmap m_look;
    QColor m_ground;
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
    // The height it has: the page's scroll area gives it its size (and asks
    // for a hint on every change, which must not lay a long table out).
    QSize sizeHint() const override { return QSize(kMaxWidth, height()); }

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

// Holds the items table at its width, never less than 800 px (or the least
// width its figures need, when more); narrower, it scrolls sideways.
class TableScroller : public QScrollArea {
public:
    TableScroller(PreviewCanvas* table, QWidget* parent)
        : QScrollArea(parent), m_table(table), m_least(std::max(kMinTableWidth, table->minimumWidth()))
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
        // Heights measured off the UI thread land later.
        connect(table, &PreviewCanvas::heightChanged, this, [this] {
            fitTable();
            updateGeometry();
        });
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int tableWidth = std::max(m_least, width);
        return m_table->heightForWidth(tableWidth) +
               (tableWidth > width ? horizontalScrollBar()->sizeHint().height() : 0);
    }
    // The table's height as it is: the layout asks heightForWidth for the
    // height at the width it gives.
    QSize sizeHint() const override { return QSize(m_least, m_table->height()); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        fitTable();
        QScrollArea::resizeEvent(event);
    }

private:
    void fitTable()
    {
        const int tableWidth = std::max(m_least, width());
        m_table->setFixedSize(tableWidth, m_table->heightForWidth(tableWidth));
    }

    PreviewCanvas* m_table;
    int m_least;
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

    // Measures the column for the size the area is about to get, so that
    // taking it costs little.
    void prepare(QSize size) const { columnSize(size); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        fit();
    }

    void fit()
    {
        const QSize column = columnSize(size());
        m_column->resize(column.width(), std::max(column.height(), viewport()->height()));
    }

    QSize columnSize(QSize size) const
    {
        // The width without the vertical bar first; with the bar when the
        // column is taller than the view.
        int w = size.width();
        int h = m_column->heightForWidth(w);
        if (h > size.height()) {
            w = size.width() - verticalScrollBar()->sizeHint().width();
            h = m_column->heightForWidth(w);
        }
        return QSize(w, h);
    }

private:
    CentredColumn* m_column;
};

} // namespace qd::preview
