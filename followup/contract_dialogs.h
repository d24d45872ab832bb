#pragma once

// The questions of the contract-change modules, shown as in-window overlays
// (a click outside or Esc dismisses them): the fixed-text confirmation the
// variants and revisions share, the new-price and approved-quantity dialogs,
// the add-revision dialog and the economic summary settings.

#include "core/enums.h"
#include "followup/contract_values.h"
#include "core/translations.h"
#include "projects/project_dialogs.h"

#include <QString>

#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QPlainTextEdit;

namespace qd {


// The confirmation whose buttons read "Cancel" (false) and "Confirm" (red,
// true) whatever the interface language; none when dismissed.
ConfirmDialogSpec fixedConfirmSpec(const QString& title, const QString& message);
QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, QString title, QString message);
// The line deletion's question ("delete", "deleteConfirm"): true only when
// confirmed.
QCoro::Task<bool> confirmLineDeletion(QWidget* context, Translations t);

// Children: "newPriceBadge", "newPriceTitle", "newPriceDescription" (focused),
// "newPriceQuantity", "newPriceUnitPrice", "newPriceJustification",
// "newPriceReference", "dialogCancel", "dialogConfirm".
class NewPriceDialog : public DialogSurface {
    Q_OBJECT
public:
    NewPriceDialog(const Translations& t, QWidget* parent = nullptr);
    // What the fields give; none for an empty description.
    std::optional<NewPriceInput> input(CurrencyType currency) const;

private:
    QLineEdit* m_description;
    QLineEdit* m_quantity;
    QLineEdit* m_unitPrice;
    QPlainTextEdit* m_justification;
    QLineEdit* m_reference;
};
// None when cancelled, dismissed or confirmed without a description.
QCoro::Task<std::optional<NewPriceInput>> showNewPriceDialog(QWidget* context, const Translations& t,
                                                             CurrencyType currency);

// Children: "approvedDescription", "approvedBaseline", "approvedQuantityField"
// (focused), "dialogCancel", "dialogConfirm".
class ApprovedQuantityDialog : public DialogSurface {
    Q_OBJECT
public:
    ApprovedQuantityDialog(const Translations& t, const VariantItem& variant, QWidget* parent = nullptr);
    // parseNumber of the field: none when empty or unreadable.
    std::optional<double> quantity() const;

private:
    QLineEdit* m_quantity;
};
// The number typed; none when cancelled, dismissed, empty or unreadable.
QCoro::Task<std::optional<double>> showApprovedQuantityDialog(QWidget* context, const Translations& t,
                                                              VariantItem variant);

// Children: "revisionDescription" (focused), "revisionContractPrice",
// "revisionActualPrice", "revisionQuantity", "revisionAlea" ("5"),
// "dialogCancel", "dialogConfirm". Confirm with an empty description keeps
// the dialog open.
class AddRevisionDialog : public DialogSurface {
    Q_OBJECT
public:
    AddRevisionDialog(const Translations& t, CurrencyType currency, QWidget* parent = nullptr);
    std::optional<PriceRevisionItem> item() const;

private:
    CurrencyType m_currency;
    QLineEdit* m_description;
    QLineEdit* m_contractPrice;
    QLineEdit* m_actualPrice;
    QLineEdit* m_quantity;
    QLineEdit* m_alea;
};
// The new revision; none when cancelled or dismissed.
QCoro::Task<std::optional<PriceRevisionItem>> showAddRevisionDialog(QWidget* context, const Translations& t,
                                                                    CurrencyType currency);

// Children: "qeSafetyCostsField", "qeDiscountField", "qeTechnicalFeesField",
// "qeVatField", "qeContingencyField", "dialogCancel", "dialogConfirm".
class EconomicSummarySettingsDialog : public DialogSurface {
    Q_OBJECT
public:
    EconomicSummarySettingsDialog(const Translations& t, const EconomicSummaryFields& prefill,
                                  QWidget* parent = nullptr);
    EconomicSummaryFields fields() const;

private:
    QLineEdit* m_safetyCosts;
    QLineEdit* m_discount;
    QLineEdit* m_technicalFees;
    QLineEdit* m_vat;
    QLineEdit* m_contingency;
};
// The settings the fields give (the amounts left at 0); none when cancelled
// or dismissed.
QCoro::Task<std::optional<EconomicSummary>> showEconomicSummarySettingsDialog(QWidget* context,
                                                                             const Translations& t,
                                                                             CurrencyType currency,
                                                                             EconomicSummary settings);

} // namespace qd
