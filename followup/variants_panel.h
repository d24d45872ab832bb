#pragma once

// The variants module: the baseline taken from the estimate, the approved
// quantities and the new prices, compared with the baseline.

#include "core/enums.h"
#include "followup/contract_values.h"
#include "followup/followup_widgets.h"
#include "store/billing/billing_records.h"

#include <QWidget>

#include <functional>
#include <qcoro/qcorotask.h>

class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qd {

class AppContainer;
class CurrentProjectIdProvider;
class ProjectCurrencyProvider;
class Translations;
class TranslationsProvider;
class VariantComparisonProvider;
class VariantsNotifier;

// Children: "comparisonBaseline", "comparisonApproved", "comparisonEconomies",
// "comparisonOverruns", "comparisonBalanceBox" with "comparisonBalance" and
// "comparisonPercent", and "comparisonWarning" beyond the limit only.
class VariantComparisonCard : public FilledBox {
    Q_OBJECT
public:
    VariantComparisonCard(const VariantComparison& comparison, CurrencyType currency, const Translations& t,
                          QWidget* parent = nullptr);
};

// One variant line. Children: "variantBadge" (new prices), "variantDescription",
// "variantEdit", "variantDelete", "variantBaselineQuantity",
// "variantBaselineAmount", "variantApprovedQuantity", "variantApprovedAmount",
// "variantDifferenceQuantity", "variantDifferenceAmount", "variantNote"
// (with a justification only).
class NewPriceRow : public FilledBox {
    Q_OBJECT
public:
    NewPriceRow(const VariantItem& variant, CurrencyType currency, const Translations& t,
                std::function<void()> edit, std::function<void()> remove, QWidget* parent = nullptr);
    const VariantItem& variant() const { return m_variant; }

private:
    VariantItem m_variant;
};

// Children: "variantsSnapshot", "variantsClear" (with lines only),
// "variantsNewPrice", a VariantComparisonCard unless both amounts are 0, then
// one NewPriceRow per line or "variantsEmpty" ("variantsEmptyText",
// "variantsEmptyHint"). Loads the open project's lines once built, and
// again when another project opens.
class VariantsPanel : public QWidget {
    Q_OBJECT
public:
    explicit VariantsPanel(AppContainer& container, QWidget* parent = nullptr);

    QList<NewPriceRow*> rows() const;

    QCoro::Task<> snapshotBaseline();
    QCoro::Task<> clearAll();
    QCoro::Task<> addNewPrice();
    QCoro::Task<> editApprovedQuantity(VariantItem variant);
    QCoro::Task<> deleteVariant(VariantItem variant);

private:
    void load();
    void rebuild();
    // Runs a holder operation; a failure goes to the save-error report.
    bool attempt(const std::function<void()>& operation);

    const TranslationsProvider& m_translations;
    const ProjectCurrencyProvider& m_currency;
    const CurrentProjectIdProvider& m_projectId;
    VariantsNotifier& m_variants;
    const VariantComparisonProvider& m_comparison;

    QPushButton* m_snapshot = nullptr;
    QToolButton* m_clear = nullptr;
    QPushButton* m_newPrice = nullptr;
    QVBoxLayout* m_cardSlot = nullptr;
    QScrollArea* m_list = nullptr;
};

} // namespace qd
