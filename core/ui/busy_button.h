#pragma once

#include "core/ui/spinner.h"

#include <QPushButton>

namespace qd::ui {

// A push button that shows a white spinner in place of its label while an
// action runs (a filled button; give another colour for other kinds).
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(QWidget* parent = nullptr);

    // The label shown while not busy, as written ("&" is no shortcut mark).
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    Spinner* indicator() const { return m_indicator; }
    void setIndicatorColor(const QColor& color);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void centreIndicator();
    QString m_label;
    bool m_busy = false;
    Spinner* m_indicator;
};

} // namespace qd::ui
