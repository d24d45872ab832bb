#pragma once

#include "core/state_holder.h"
#include "store/pricing/project_pricing.h"

#include <QString>
#include <optional>

namespace qd {

class CurrentProjectIdProvider;
class LoadProjectPricing;
class SaveProjectPricing;

struct ProjectPricingState {
    ProjectPricing pricing;
    // Text form of the last failed write, e.g. "AppException: Failed to save
    // project pricing (...)"; the screen hands each new one to
    // reportSaveError. Cleared by the next update and on a project change.
    std::optional<QString> saveError;

    friend bool operator==(const ProjectPricingState&, const ProjectPricingState&) = default;
};

// The open project's margin and second tax. Follows the open project: on
// every new project id it starts again at {id, 0, 0} and, for a non-empty
// id, loads the stored values right after the current work item.
class ProjectPricingNotifier : public StateHolder<ProjectPricingState> {
    Q_OBJECT
public:
    ProjectPricingNotifier(const CurrentProjectIdProvider& projectId, const LoadProjectPricing& load,
                           const SaveProjectPricing& save, QObject* parent = nullptr);

    // Publishes the stored pricing of projectId, but only while the state
    // still belongs to that project (a late result for a project that is no
    // longer open is dropped). A failed load leaves the state as it is.
    void load(const QString& projectId);
    // Publishes the pricing at once, then stores it when its project id is
    // not empty. A failed write keeps the published values and sets
    // saveError; it never throws.
    void update(const ProjectPricing& pricing);

private:
    void restart(const QString& projectId);
    void scheduleLoad(const QString& projectId);

    const LoadProjectPricing& m_load;
    const SaveProjectPricing& m_save;
};

// One percent of the open project's pricing, following every published
// pricing; it announces a change only when the percent itself changes.
class PricingPercentNotifier : public StateHolder<double> {
    Q_OBJECT
public:
    double value() const { return state(); }

protected:
    PricingPercentNotifier(ProjectPricingNotifier& pricing, double ProjectPricing::*field,
                           QObject* parent);
    // Hands the pricing holder the current pricing with this percent
    // replaced; no check of its own (the totals bar clamps the value).
    void set(double percent);

private:
    ProjectPricingNotifier& m_pricing;
    double ProjectPricing::*m_field;
};

class MarginPercentNotifier : public PricingPercentNotifier {
    Q_OBJECT
public:
    explicit MarginPercentNotifier(ProjectPricingNotifier& pricing, QObject* parent = nullptr)
        : PricingPercentNotifier(pricing, &ProjectPricing::marginPercent, parent) {}

    void setMarginPercent(double percent) { set(percent); }
};

class SecondTaxPercentNotifier : public PricingPercentNotifier {
    Q_OBJECT
public:
    explicit SecondTaxPercentNotifier(ProjectPricingNotifier& pricing, QObject* parent = nullptr)
        : PricingPercentNotifier(pricing, &ProjectPricing::tax2Percent, parent) {}

    void setSecondTaxPercent(double percent) { set(percent); }
};

} // namespace qd
