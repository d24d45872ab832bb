/*
 * Builds the cards that ask for contract changes and turns the confirmed ones into values. A
 * dialog's constructor lays out its captioned fields and ends with addButtons, which wires the two
 * buttons to answer the overlay with false or true. The show functions create the dialog and hand
 * it to confirmedAnswer, which waits for that answer and then runs a small reader on the card. The
 * fields hold plain text until then: the reader calls the dialog's const getter, which parses the
 * text. The plain confirmations have no fields and go through ConfirmDialog instead.
 */
#include "followup/contract_dialogs.h"

#include "core/format.h"
#include "core/translations.h"
#include "core/ui/lines_text_edit.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/style.h"
#include "followup/followup_widgets.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <type_traits>

namespace qd {

namespace {

// The object name identifies the label among the dialog's children, and the kind selects its
// styling. Wrapping lets a long translation or item description grow downwards instead of widening
// the card.
QLabel* dialogLabel(const QString& text, const char* kind, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    ui::setKind(label, kind);
    return label;
}

// A caption over a one-line field, added to the row or column given.
QLineEdit* labelledField(const QString& caption, const QString& name, QWidget* parent, QBoxLayout* into,
                         bool number = true, const QString& text = {})
{
    // The layout has no parent until it is added to `into` below, but the label and the field get
    // theirs at once, so the dialog owns them from the start. The caption's name is derived from
    // the field's: "revisionQuantity" gets "revisionQuantityLabel".
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(dialogLabel(caption, ui::kind::fieldLabel, name + QStringLiteral("Label"), parent));
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    // Only a hint for on-screen keyboards. No validator is set, so a number field can still hold
    // any text, and whoever reads it has to cope with that.
    if (number)
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(field);
    // The stretch of 1 gives fields that share a row from sideBySide equal shares of its width.
    into->addLayout(column, 1);
    return field;
}

// Returns an empty row that `into` already owns; the caller fills it by passing it to
// labelledField as the layout to add to.
QHBoxLayout* sideBySide(QBoxLayout* into)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    into->addLayout(row);
    return row;
}

// "cancel" answers false, the filled confirm answers true unless `accept`
// says the fields are not ready.
QPushButton* addButtons(DialogSurface* dialog, const QString& cancelText, const QString& confirmText,
                        std::function<bool()> accept = {})
{
    // The leading stretch takes the spare width and pushes both buttons to the right edge.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    auto* cancel = new QPushButton(cancelText, dialog);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    ui::setKind(cancel, ui::kind::text);
    auto* confirm = new QPushButton(confirmText, dialog);
    confirm->setObjectName(QStringLiteral("dialogConfirm"));
    ui::setKind(confirm, ui::kind::filled);
    for (QPushButton* b : {cancel, confirm}) {
        b->setCursor(Qt::PointingHandCursor);
        // Keeps Enter from pressing a button by Qt's automatic default. A dialog that wants Enter
        // to confirm connects it itself, as ApprovedQuantityDialog does.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    dialog->column()->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->answer(false); });
    // An empty `accept` lets the click through. When it returns false no answer is given, so the
    // card stays open with its text intact. The dialog is the connection's context, so the
    // pointers captured here and in `accept` are not used after it is gone.
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, accept] {
        if (!accept || accept())
            dialog->answer(true);
    });
    // Returned so that a dialog can trigger the same click from elsewhere, for example from Enter
    // in a field.
    return confirm;
}

// The overlay takes the focus when it opens; the field takes it back.
void focusWhenShown(QWidget* field)
{
    // The constructors call this before the overlay is shown, so focus set directly would be lost
    // to it. A zero timer waits for the next turn of the event loop; with the field as context,
    // nothing runs if it is destroyed first.
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
}

// True when the dialog was confirmed; the caller reads it before the
// overlay is deleted later.
QCoro::Task<bool> confirmed(QWidget* context, QWidget* dialog)
{
    // Folds three outcomes into two: no answer (dismissed) and a false answer (cancel) both give
    // false, and only a true answer gives true.
    const std::optional<QVariant> answer = co_await ui::showOverlayDialog(context, dialog);
    co_return answer && answer->toBool();
}

// Shows the dialog; once confirmed, its answer is read while it still lives.
template <typename Dialog, typename Read>
QCoro::Task<std::invoke_result_t<Read, const Dialog&>> confirmedAnswer(QWidget* context, Dialog* dialog,
                                                                       Read read)
{
    // The dialog can be destroyed while this coroutine is suspended; the guarded pointer then
    // becomes null where the raw one would dangle. `read` is taken by value because it too has to
    // survive the wait.
    QPointer<Dialog> card(dialog);
    const bool yes = co_await confirmed(context, dialog);
    // Returning nullopt here means that `read` must return an optional; its type is also the type
    // of the task.
    if (!yes || !card)
        co_return std::nullopt;
    // Read straight after resuming, with no further wait in between, since the card is due for
    // deletion. An empty result from `read` looks the same to the caller as a cancel.
    co_return read(*card);
}

} // namespace

// ---- confirmation ----------------------------------------------------------------------

ConfirmDialogSpec fixedConfirmSpec(const QString& title, const QString& message)
{
    // Not translated: these two buttons read the same in every language.
    return {title, message, QStringLiteral("Cancel"), QStringLiteral("Confirm"), std::nullopt, true};
}

QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, QString title, QString message)
{
    // Hands on the task without awaiting it, so the caller still sees true, false and none as
    // separate outcomes.
    return ConfirmDialog::ask(context, fixedConfirmSpec(title, message));
}

QCoro::Task<bool> confirmLineDeletion(QWidget* context, Translations t)
{
    const QString title = t.tr(QStringLiteral("delete"));
    const QString message = t.tr(QStringLiteral("deleteConfirm"));
    const std::optional<bool> answer = co_await showConfirmDialog(context, title, message);
    // Compares the value, not its presence: an empty optional and one holding false both differ
    // from true. Testing `answer` alone would take Cancel for a yes and delete the line.
    co_return answer == true;
}

// ---- new price ------------------------------------------------------------------------

NewPriceDialog::NewPriceDialog(const Translations& t, QWidget* parent) : DialogSurface(parent)
{
    setObjectName(QStringLiteral("newPriceDialog"));
    column()->setSpacing(12);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(newPriceBadge(QStringLiteral("newPriceBadge"), this), 0, Qt::AlignVCenter);
    title->addWidget(dialogLabel(t.tr(QStringLiteral("newPrice")), ui::kind::dialogTitle,
                                 QStringLiteral("newPriceTitle"), this),
                     1);
    column()->addLayout(title);

    // The false marks a text field, which goes without the number keyboard hint.
    m_description = labelledField(t.tr(QStringLiteral("description")), QStringLiteral("newPriceDescription"), this,
                                  column(), false);
    QHBoxLayout* figures = sideBySide(column());
    m_quantity = labelledField(t.tr(QStringLiteral("qty")), QStringLiteral("newPriceQuantity"), this, figures);
    m_unitPrice = labelledField(t.tr(QStringLiteral("unitPrice")), QStringLiteral("newPriceUnitPrice"), this, figures);

    column()->addWidget(dialogLabel(t.tr(QStringLiteral("justification")), ui::kind::fieldLabel,
                                    QStringLiteral("newPriceJustificationLabel"), this));
    m_justification = new ui::LinesTextEdit(2, 2, this);
    m_justification->setObjectName(QStringLiteral("newPriceJustification"));
    column()->addWidget(m_justification);
    m_reference = labelledField(t.tr(QStringLiteral("priceReference")), QStringLiteral("newPriceReference"), this,
                                column(), false);
    // Shown only while the field is empty and not part of its text, so an untouched reference
    // reads as empty.
    m_reference->setPlaceholderText(QStringLiteral("DEI 2025 - A.01.10"));

    // No `accept` check here: confirming closes the card even when input() has nothing to give,
    // and the caller then gets none. AddRevisionDialog stays open in that case.
    addButtons(this, t.tr(QStringLiteral("cancel")), t.tr(QStringLiteral("confirm")));
    focusWhenShown(m_description);
}

// The currency arrives with the call because the fields are read only once, after the
// confirmation.
std::optional<NewPriceInput> NewPriceDialog::input(CurrencyType currency) const
{
    return readNewPrice(m_description->text(), m_quantity->text(), m_unitPrice->text(),
                        m_justification->toPlainText(), m_reference->text(), currency);
}

QCoro::Task<std::optional<NewPriceInput>> showNewPriceDialog(QWidget* context, const Translations& t,
                                                             CurrencyType currency)
{
    // Not a coroutine itself: `t` is used only while the card is built, so the reference need not
    // outlive this call. The reader runs later and therefore holds its own copy of the currency.
    return confirmedAnswer(context, new NewPriceDialog(t),
                           [currency](const NewPriceDialog& dialog) { return dialog.input(currency); });
}

// ---- approved quantity ------------------------------------------------------------------

ApprovedQuantityDialog::ApprovedQuantityDialog(const Translations& t, const VariantItem& variant, QWidget* parent)
    : DialogSurface(parent)
{
    setObjectName(QStringLiteral("approvedQuantityDialog"));
    column()->setSpacing(12);
    column()->addWidget(dialogLabel(t.tr(QStringLiteral("editVariant")), ui::kind::dialogTitle,
                                    QStringLiteral("dialogTitle"), this));
    QLabel* description = dialogLabel(variant.description, ui::kind::body, QStringLiteral("approvedDescription"), this);
    // Starts from a copy of the label's font so that only the weight changes.
    QFont medium = description->font();
    medium.setWeight(QFont::Medium);
    description->setFont(medium);
    column()->addWidget(description);
    column()->addWidget(dialogLabel(t.tr(QStringLiteral("budget")) + QStringLiteral(": ")
                                        + formatAmount(variant.baselineQuantity),
                                    ui::kind::secondary, QStringLiteral("approvedBaseline"), this));
    m_quantity = labelledField(t.tr(QStringLiteral("approvedQuantity")), QStringLiteral("approvedQuantityField"), this,
                               column(), true, approvedQuantityPrefill(variant.approvedQuantity));
    QPushButton* confirm = addButtons(this, t.tr(QStringLiteral("cancel")), t.tr(QStringLiteral("confirm")));
    // Enter goes through the button's click, so it takes the same path as the mouse, including any
    // `accept` check added later.
    connect(m_quantity, &QLineEdit::returnPressed, confirm, &QPushButton::click);
    focusWhenShown(m_quantity);
}

std::optional<double> ApprovedQuantityDialog::quantity() const
{
    // Parsed from whatever text stands in the field, which is the prefill when the user changed
    // nothing.
    return parseNumber(m_quantity->text());
}

QCoro::Task<std::optional<double>> showApprovedQuantityDialog(QWidget* context, const Translations& t,
                                                              VariantItem variant)
{
    return confirmedAnswer(context, new ApprovedQuantityDialog(t, variant),
                           [](const ApprovedQuantityDialog& dialog) { return dialog.quantity(); });
}

// ---- price revision ---------------------------------------------------------------------

AddRevisionDialog::AddRevisionDialog(const Translations& t, CurrencyType currency, QWidget* parent)
    : DialogSurface(parent), m_currency(currency)
{
    setObjectName(QStringLiteral("addRevisionDialog"));
    column()->setSpacing(12);
    column()->addWidget(dialogLabel(t.tr(QStringLiteral("addRevision")), ui::kind::dialogTitle,
                                    QStringLiteral("dialogTitle"), this));
    m_description = labelledField(t.tr(QStringLiteral("description")), QStringLiteral("revisionDescription"), this,
                                  column(), false);
    QHBoxLayout* prices = sideBySide(column());
    m_contractPrice = labelledField(t.tr(QStringLiteral("contractPrice")), QStringLiteral("revisionContractPrice"),
                                    this, prices);
    m_actualPrice = labelledField(t.tr(QStringLiteral("actualPrice")), QStringLiteral("revisionActualPrice"), this,
                                  prices);
    QHBoxLayout* figures = sideBySide(column());
    m_quantity = labelledField(t.tr(QStringLiteral("qty")), QStringLiteral("revisionQuantity"), this, figures);
    // Prefilled with 5, so a revision confirmed without touching this field is read with 5 %.
    m_alea = labelledField(t.tr(QStringLiteral("alea")) + QStringLiteral(" %"), QStringLiteral("revisionAlea"), this,
                           figures, true, QStringLiteral("5"));
    // An empty description keeps the dialog open.
    addButtons(this, t.tr(QStringLiteral("cancel")), t.tr(QStringLiteral("confirm")),
               [this] { return item().has_value(); });
    focusWhenShown(m_description);
}

// Runs twice for a confirmed revision: first as the `accept` check, whose result is dropped, then
// in the reader of showAddRevisionDialog. It must stay free of side effects. The check needs the
// currency while the dialog is open, hence the stored m_currency.
std::optional<PriceRevisionItem> AddRevisionDialog::item() const
{
    return readRevision(m_description->text(), m_contractPrice->text(), m_actualPrice->text(), m_quantity->text(),
                        m_alea->text(), m_currency);
}

QCoro::Task<std::optional<PriceRevisionItem>> showAddRevisionDialog(QWidget* context, const Translations& t,
                                                                    CurrencyType currency)
{
    return confirmedAnswer(context, new AddRevisionDialog(t, currency),
                           [](const AddRevisionDialog& dialog) { return dialog.item(); });
}

// ---- economic summary settings ------------------------------------------------------------

EconomicSummarySettingsDialog::EconomicSummarySettingsDialog(const Translations& t,
                                                             const EconomicSummaryFields& prefill, QWidget* parent)
    : DialogSurface(parent)
{
    setObjectName(QStringLiteral("economicSummarySettingsDialog"));
    column()->setSpacing(12);
    column()->addWidget(dialogLabel(t.tr(QStringLiteral("qeSettings")), ui::kind::dialogTitle,
                                    QStringLiteral("dialogTitle"), this));
    // Appended to the four captions whose fields hold percentages; the safety costs are an amount
    // and go without it.
    const QString percent = QStringLiteral(" %");
    m_safetyCosts = labelledField(t.tr(QStringLiteral("safetyCosts")), QStringLiteral("qeSafetyCostsField"), this,
                                  column(), true, prefill.safetyCosts);
    m_discount = labelledField(t.tr(QStringLiteral("discount")) + percent, QStringLiteral("qeDiscountField"), this,
                               column(), true, prefill.discount);
    m_technicalFees = labelledField(t.tr(QStringLiteral("technicalFees")) + percent,
                                    QStringLiteral("qeTechnicalFeesField"), this, column(), true,
                                    prefill.technicalFees);
    m_vat = labelledField(t.tr(QStringLiteral("vat")) + percent, QStringLiteral("qeVatField"), this, column(), true,
                          prefill.vat);
    m_contingency = labelledField(t.tr(QStringLiteral("contingency")) + percent,
                                  QStringLiteral("qeContingencyField"), this, column(), true, prefill.contingency);
    addButtons(this, t.tr(QStringLiteral("cancel")), t.tr(QStringLiteral("confirm")));
}

EconomicSummaryFields EconomicSummarySettingsDialog::fields() const
{
    // Filled by position, so the order must match the members of EconomicSummaryFields. The values
    // are all strings, and the compiler would not notice two of them swapped.
    return {m_safetyCosts->text(), m_discount->text(), m_technicalFees->text(), m_vat->text(), m_contingency->text()};
}

QCoro::Task<std::optional<EconomicSummary>> showEconomicSummarySettingsDialog(QWidget* context,
                                                                             const Translations& t,
                                                                             CurrencyType currency,
                                                                             EconomicSummary settings)
{
    return confirmedAnswer(context, new EconomicSummarySettingsDialog(t, economicSummaryPrefill(settings, currency)),
                           [currency](const EconomicSummarySettingsDialog& dialog) {
                               // Wrapped in an optional because confirmedAnswer needs a type that
                               // can also say none. The result is built from the fields alone;
                               // `settings` serves only for the prefill.
                               return std::optional(readEconomicSummaryFields(dialog.fields(), currency));
                           });
}

} // namespace qd
