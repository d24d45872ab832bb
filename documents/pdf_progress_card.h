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
    enum class Shown { now, later };
    // Shown at once, or built and laid out hidden until show() (the text
    // layout of a first card is the costly part, and gets a turn of its own).
    PdfProgressCard(QWidget* window, const QString& text, Shown shown = Shown::now);

    // Places the card over its window and shows it.
    void showOverWindow();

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
