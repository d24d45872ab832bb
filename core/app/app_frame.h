#pragma once

#include <QScrollArea>

namespace qd {

// Wraps the application's navigator: below 320 logical pixels of width the
// content keeps 320 and scrolls sideways. A click on empty space takes the
// focus away from the field that has it; a click on a button or another
// control leaves it (AppStyle keeps buttons from taking the focus on a
// click), a click on another field moves it.
class AppFrame : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 320;

    explicit AppFrame(QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return widget(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace qd
