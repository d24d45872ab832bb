#pragma once

// A small card at the foot of the window while a document is written in
// the background: what is going on, a bar and the share done. It takes no
// input, so the window stays usable under it.

#include <QFrame>

class QLabel;
class QProgressBar;

namespace qd {

class PdfProgressCard : public QFrame {
public:
    PdfProgressCard(QWidget* window, const QString& text);

    // Pages painted out of the page count; the count is 0 until known.
    void setProgress(int done, int total);
    // Hides the card and deletes it later.
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QLabel* m_percent;
    QProgressBar* m_bar;
};

} // namespace qd
