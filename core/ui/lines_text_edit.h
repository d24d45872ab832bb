#pragma once

#include <QPlainTextEdit>

namespace qd::ui {

// A plain-text field as high as its text, between minLines and maxLines
// lines; past maxLines it scrolls. Tab moves the focus on.
class LinesTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    LinesTextEdit(int minLines, int maxLines, QWidget* parent = nullptr);

    // The height of its lines, not the scroll area's default.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitHeight();
    int fittedHeight() const;

    int m_minLines;
    int m_maxLines;
};

} // namespace qd::ui
