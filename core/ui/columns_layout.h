#pragma once

#include <QLayout>
#include <QList>

namespace qd {

// Lays its items side by side while their least widths fit the line, the
// spare width shared out equally; otherwise one under the other, each at
// the full width. So figures that need their whole width stand in columns
// on a wide panel and stack on a narrow one, never cut and never scrolled
// sideways. A divider (a thin rule between columns) keeps its own width
// beside the others and is folded away when they stack.
class ColumnsLayout : public QLayout {
public:
    explicit ColumnsLayout(QWidget* parent = nullptr, int spacing = 8);
    ~ColumnsLayout() override;

    void addDivider(QWidget* divider);
    // Whether the items stack at that width (margins included).
    bool stacksAt(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    bool isDivider(const QLayoutItem* item) const;
    QList<QLayoutItem*> shownItems() const;
    int rowWidth() const;
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    QList<const QWidget*> m_dividers;
    int m_spacing;
};

} // namespace qd
