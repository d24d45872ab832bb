#pragma once

// The economic summary of the open project: the works (A), the sums at
// disposal beside them (B), the grand total, and what was executed against
// what was paid. The settings it is computed with are the run's own.

#include <QWidget>

#include <qcoro/qcorotask.h>

class QScrollArea;
class QToolButton;

namespace qd {

class AppContainer;
class CurrentProjectIdProvider;
class EconomicSummaryProvider;
class EconomicSummarySettingsNotifier;
class ProjectCurrencyProvider;
class SalNotifier;
class TranslationsProvider;
class VariantsNotifier;

// Children: "qeSettings" (the settings button), then the table. Each amount
// row is named ("qeContractAmount", "qeDiscount" above 0 only,
// "qeAfterDiscount", "qeSafetyCosts" above 0 only, "qeVariantBalance" unless
// 0, "qeTotalWorks", "qeTechnicalFees", "qeContingency", "qeVat",
// "qeTotalDisposition", "qeGrandTotal", "qeExecuted", "qePaid",
// "qeRemaining") and holds "<name>Label" and "<name>Amount"; the section
// headers are "qeSectionWorks", "qeSectionDisposition" and
// "qeSectionExecution"; under them "qeProgress" and "qeExecutedPercent".
//
// Once built, and again whenever another project opens, it loads the open
// project's statements and variant lines itself, so that the paid amount
// and the variant balance are that project's.
class EconomicSummaryPanel : public QWidget {
    Q_OBJECT
public:
    explicit EconomicSummaryPanel(AppContainer& container, QWidget* parent = nullptr);

    // The settings dialog; a confirm sets the five settings in turn.
    QCoro::Task<> editSettings();

private:
    void load();
    void rebuild();

    const TranslationsProvider& m_translations;
    const ProjectCurrencyProvider& m_currency;
    const CurrentProjectIdProvider& m_projectId;
    EconomicSummarySettingsNotifier& m_settings;
    const EconomicSummaryProvider& m_summary;
    SalNotifier& m_statements;
    VariantsNotifier& m_variants;

    QToolButton* m_settingsButton = nullptr;
    QScrollArea* m_scroll = nullptr;
};

} // namespace qd
