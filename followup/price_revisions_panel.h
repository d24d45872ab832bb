#pragma once

// The price revisions module: unit prices whose actual cost moved away from
// the contract price, with the compensation due beyond the alea. The list is
// the run's own, shown by every project.

#include "core/enums.h"
#include "followup/followup_widgets.h"
#include "store/billing/billing_records.h"

#include <QWidget>

#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QScrollArea;

namespace qd {

class AppContainer;
class PriceRevisionsNotifier;
class ProjectCurrencyProvider;
class Translations;
class TranslationsProvider;

// Children: "revisionDescription", "revisionDelete", "revisionContract",
// "revisionArrow", "revisionActual", "revisionVariation", "revisionQuantity",
// "revisionAlea", and "revisionCompensation" over the alea or
// "revisionWithinAlea" within it.
class PriceRevisionCard : public FilledBox {
    Q_OBJECT
public:
    PriceRevisionCard(const PriceRevisionItem& item, CurrencyType currency, const Translations& t,
                      std::function<void()> remove, QWidget* parent = nullptr);
};

// Children: "revisionsAdd", "revisionsTotal" (with revisions only, with
// "revisionsTotalAmount"), one PriceRevisionCard per revision or
// "revisionsEmpty".
class PriceRevisionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit PriceRevisionsPanel(AppContainer& container, QWidget* parent = nullptr);

    QList<PriceRevisionCard*> cards() const;

    QCoro::Task<> addRevision();
    // Asks, then removes the revision at that position.
    QCoro::Task<> confirmDelete(qsizetype index);

private:
    void rebuild();

    const TranslationsProvider& m_translations;
    const ProjectCurrencyProvider& m_currency;
    PriceRevisionsNotifier& m_revisions;

    QPushButton* m_add = nullptr;
    FilledBox* m_total = nullptr;
    QLabel* m_totalIcon = nullptr;
    ColouredText* m_totalLabel = nullptr;
    ColouredText* m_totalAmount = nullptr;
    QScrollArea* m_list = nullptr;
};

} // namespace qd
