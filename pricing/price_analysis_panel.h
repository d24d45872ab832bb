#pragma once

// The price analysis module: the open project's overhead and profit
// coefficients and hourly labour rate, saved on every change.

#include <QWidget>

class QLabel;

namespace qd {

class AppContainer;
class DecimalField;

class PriceAnalysisPanel : public QWidget {
    Q_OBJECT
public:
    PriceAnalysisPanel(AppContainer& container, bool embedded, QWidget* parent = nullptr);

    // Stores the three fields' values together (unreadable text counts as 0).
    void saveCoefficients();

private:
    void fillFromConfig();
    void refreshTexts();

    AppContainer& m_container;
    QLabel* m_title;
    QLabel* m_overheadLabel;
    QLabel* m_profitLabel;
    QLabel* m_rateLabel;
    QLabel* m_rateSuffix;
    DecimalField* m_overhead;
    DecimalField* m_profit;
    DecimalField* m_rate;
    bool m_filled = false;
};

} // namespace qd
