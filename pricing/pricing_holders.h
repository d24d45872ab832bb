#pragma once

// The holders behind the totals bar: the display currency, the rows
// subtotal, and the editor through which the bar's dialog changes the margin
// and the second tax.

#include "core/enums.h"
#include "core/state_holder.h"
#include "store/pricing/project_pricing.h"
#include "store/rows/computation_rows_notifier.h"

#include <QString>

#include <optional>

namespace qd {

class CurrentProjectIdProvider;
class LoadProjectPricing;
class ProjectPricingNotifier;

// The currency the grand total is read in; none means the project currency.
// Back to none whenever another project is opened; never stored.
class DisplayCurrencyNotifier : public StateHolder<std::optional<CurrencyType>> {
    Q_OBJECT
public:
    explicit DisplayCurrencyNotifier(const CurrentProjectIdProvider& projectId, QObject* parent = nullptr);

    void set(std::optional<CurrencyType> currency);
};

// The sum of the line totals of the open project's estimate rows, following
// every state the rows holder publishes.
class RowsSubtotalProvider : public DistinctValueHolder<double> {
    Q_OBJECT
public:
    explicit RowsSubtotalProvider(const StateHolder<ComputationRowsState>& rows, QObject* parent = nullptr);
};

// Whether the open project's stored margin and second tax could be read.
struct PricingLoadState {
    QString projectId;
    // Text form of the failure; none once the stored values were read.
    std::optional<QString> error;

    friend bool operator==(const PricingLoadState&, const PricingLoadState&) = default;
};

// The one way the bar changes the two percents.
//
// The pricing holder starts every project at 0 / 0 and keeps that when its
// load fails, so an edit made on top of it would write 0 over the percent
// the user did not touch. The editor reads the stored pricing itself once per
// project to know whether the holder's values can be trusted; while they
// cannot, every edit reads the store again first and changes only the
// percents the user changed.
class MarginTaxEditor : public StateHolder<PricingLoadState> {
    Q_OBJECT
public:
    MarginTaxEditor(ProjectPricingNotifier& pricing, const LoadProjectPricing& load,
                    QObject* parent = nullptr);

    bool loadFailed() const { return state().error.has_value(); }

    // Reads the stored pricing again when the last read failed; on success
    // the holder publishes it. Answers the failure's text, none on success.
    std::optional<QString> ensureLoaded();

    // Sets the percents given, the margin first, each published at once and
    // then stored (a failed write stays on screen and shows as the holder's
    // saveError). A percent equal to the one shown is left alone. While the
    // stored values could not be read, reads them first and builds on them;
    // when that fails nothing is written and the failure's text is answered.
    std::optional<QString> apply(std::optional<double> marginPercent, std::optional<double> tax2Percent);

private:
    void follow();
    void check(const QString& projectId);

    ProjectPricingNotifier& m_pricing;
    const LoadProjectPricing& m_load;
    bool m_editedSinceOpen = false;
};

} // namespace qd
