#pragma once

#include <QScrollArea>

namespace qd {

// A vertical scroll area whose visible part ends on a whole line of text:
// where its foot would cut through a line (a figure cut under its digits
// reads as another one, "1.050,00" as "1.050.00"), the visible part ends
// just above that line, which the next scroll shows whole. The content is
// never moved: the user's scrolling is left as it is.
class WholeLineScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit WholeLineScrollArea(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleFit();
    void fitFoot();

    bool m_fitPending = false;
    bool m_fitting = false;
};

// The highest row, at or above foot (in root's coordinates), where no line
// of text of root's shown descendants is cut: rows above it show whole.
int wholeLineFoot(const QWidget* root, int foot);

} // namespace qd
