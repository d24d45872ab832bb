#pragma once

// The cost breakdown box of the row card: one chip per share of the line
// total (labour, material, equipment, overhead) with its percentage and
// amount, and the labour time in hours and days at the project's hourly
// rate. Shown only when the row carries a labour, material or equipment
// share.

#include "core/enums.h"

#include <QFrame>

class QLabel;

namespace qd {

struct ComputationRow;
class Translations;

class RowCostBreakdown : public QFrame {
public:
    explicit RowCostBreakdown(QWidget* parent = nullptr);

    void setTranslations(const Translations& translations);
    // quantity: the row's computed quantity; hourlyRate 0: no labour time.
    void refresh(const ComputationRow& edited, double quantity, CurrencyType currency, double hourlyRate,
                 const Translations& translations);

private:
    struct Chip {
        QFrame* frame = nullptr;
        QLabel* text = nullptr;
        QLabel* amount = nullptr;
    };

    QLabel* m_title = nullptr;
    Chip m_chips[4];
    QWidget* m_labourLine = nullptr;
    QLabel* m_labourHours = nullptr;
    QLabel* m_labourDays = nullptr;
};

} // namespace qd
