#pragma once

// The progress billing statements: the executed work no statement has billed
// yet, the dialog that closes a billing period over it, and the project's
// statements, newest first.

#include "core/enums.h"
#include "core/language_type.h"
#include "followup/followup_widgets.h"
#include "store/billing/billing_records.h"
#include "store/rows/computation_row.h"

#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QWidget>

#include <optional>
#include <qcoro/qcorotask.h>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace qd {

class AppContainer;
class Clock;
class CurrentProjectIdProvider;
class ElidedLabel;
class ProjectCurrencyProvider;
class SalNotifier;
class Translations;
class LanguageNotifier;
class TranslationsProvider;
class UnbilledExecutedAmountProvider;
class UnbilledExecutedRowsProvider;

// What the period dialog answers; the percents read and clamped to 0..100,
// the notes trimmed.
struct SalPeriodRequest {
    QDateTime periodStart;
    QDateTime periodEnd;
    double withholdingPercent = 0;
    double discountPercent = 0;
    QString notes;
};

// One statement. Children: "salBadge", "salPeriod", "salSigned" (signed
// only), "salPrevious", "salCurrent", "salTotal", "salDiscount" and
// "salWithholding" (each only above 0), "salNetPayable", "salRowCount",
// "salClosedAt".
class SalStatementCard : public FilledBox {
    Q_OBJECT
public:
    SalStatementCard(const SalStatement& statement, CurrencyType currency, const Translations& t,
                     QWidget* parent = nullptr);
};

// The period dialog's card. Children: "salDialogSummary", "salDialogAmount",
// "salDialogRows" (with rows only), "salPeriodStart", "salPeriodEnd",
// "salDiscountField", "salWithholdingField", "salNotesField", "salPreview",
// "salCancel", "salConfirm".
class SalGenerateDialog : public QFrame {
    Q_OBJECT
public:
    // The pop-up calendars of the dates speak the interface language.
    SalGenerateDialog(const Translations& t, LanguageType language, CurrencyType currency,
                      const QList<ComputationRow>& rows, double amount, const QDateTime& now,
                      QWidget* parent = nullptr);

    SalPeriodRequest request() const;
    // The net payable the fields give now.
    double preview() const;

private:
    void refreshPreview();

    CurrencyType m_currency;
    double m_amount;
    QDateTime m_start;
    QDateTime m_end;
    QDateEdit* m_startField = nullptr;
    QDateEdit* m_endField = nullptr;
    QLineEdit* m_discount = nullptr;
    QLineEdit* m_withholding = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    ColouredText* m_preview = nullptr;
};

// Opens the period dialog over the context's window; none when it is
// cancelled or dismissed.
QCoro::Task<std::optional<SalPeriodRequest>> showSalPeriodDialog(QWidget* context, const Translations& t,
                                                                LanguageType language, CurrencyType currency,
                                                                QList<ComputationRow> rows, double amount,
                                                                QDateTime now);

// Children: "salGenerate" and "salPending" (with unbilled executed rows
// only; "salPendingText", "salPendingAmount"), then one SalStatementCard per
// statement, newest first, or "salEmpty".
class SalPanel : public QWidget {
    Q_OBJECT
public:
    explicit SalPanel(AppContainer& container, QWidget* parent = nullptr);

    // Closes a billing period over the unbilled executed rows, after the
    // dialog; one at a time.
    QCoro::Task<> generateSal();
    bool isGenerating() const { return m_generating; }

private:
    void loadStatements();
    void rebuild();
    void setGenerating(bool generating);

    const TranslationsProvider& m_translations;
    const ProjectCurrencyProvider& m_currency;
    const CurrentProjectIdProvider& m_projectId;
    SalNotifier& m_sal;
    const UnbilledExecutedRowsProvider& m_unbilledRows;
    const UnbilledExecutedAmountProvider& m_unbilledAmount;
    const Clock& m_clock;
    const LanguageNotifier& m_language;

    bool m_generating = false;
    QPushButton* m_generate = nullptr;
    FilledBox* m_pending = nullptr;
    QLabel* m_pendingText = nullptr;
    ColouredText* m_pendingAmount = nullptr;
    QScrollArea* m_scroll = nullptr;
};

} // namespace qd
