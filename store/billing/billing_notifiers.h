#pragma once

// The state holders of the contract follow-up: billing statements, variant
// lines, price revisions and the economic summary settings. None follows the
// open project by itself: their screens load them with its id.

#include "core/state_holder.h"
#include "store/billing/billing_records.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace qd {

class Clock;
class CurrentProjectIdProvider;
class OpenProjectRows;
class SalRepository;
class VariantsRepository;

// What closing a billing period needs.
struct SalPeriodClosing {
    QString projectId;
    QDateTime periodStart;
    QDateTime periodEnd;
    double discountPercent = 0;
    double withholdingPercent = 0;
    QString notes;
};

class SalNotifier : public StateHolder<SalState> {
public:
    SalNotifier(SalRepository& repository, OpenProjectRows& rows, const Clock& clock,
                QObject* parent = nullptr);

    // The project's statements; a failure keeps the previous ones silently.
    void load(const QString& projectId);

    // Bills the executed rows that no statement bills yet. The statement and
    // the stamping of its rows are stored together or not at all, outside
    // the rows' undo history; the rows holder then reloads. Answers the new
    // statement with its key, or none when there is nothing to bill or on
    // any failure (logged under "SalNotifier").
    std::optional<SalStatement> closePeriod(const SalPeriodClosing& closing);

private:
    SalRepository& m_repository;
    OpenProjectRows& m_rows;
    const Clock& m_clock;
};

// Works on the open project only (the project whose rows the rows holder
// holds): a call for another project, or on lines loaded for a project that
// is no longer open, is refused as not found and changes nothing stored.
class VariantsNotifier : public StateHolder<VariantsState> {
public:
    VariantsNotifier(VariantsRepository& repository, OpenProjectRows& rows,
                     CurrentProjectIdProvider& openProject, const Clock& clock,
                     QObject* parent = nullptr);

    // Shows the open project's lines; a failed load shows none and is not
    // reported. For another project: shows none, remembers no project, and
    // answers false.
    bool load(const QString& projectId);
    // Replaces every line of the open project by one line per description
    // of its estimate rows, in one transaction; then loads. False, and
    // nothing written, for another project.
    bool snapshotBaseline(const QString& projectId);
    // Approves a listed line of the open project with the quantity, now;
    // nothing when unlisted.
    void setApprovedQuantity(const QString& variantId, double quantity);
    // A new-price line of the open project, appended to the list. Throws
    // when the list does not hold the open project's lines.
    void addNewPrice(const QString& description, const QString& justificationNote,
                     const QString& priceReference, double quantity, double unitPrice);
    // Deletes a listed line of the open project; nothing when unlisted.
    void deleteVariant(const QString& variantId);
    // Deletes the open project's lines and empties the list. False, and
    // nothing deleted, when the list holds another project's lines.
    bool resetBaseline();

    const std::optional<QString>& projectId() const { return m_projectId; }

private:
    // The open project's id when the list holds its lines.
    std::optional<QString> listedOpenProject() const;
    bool isOpenProject(const QString& projectId) const;

    VariantsRepository& m_repository;
    OpenProjectRows& m_rows;
    CurrentProjectIdProvider& m_openProject;
    const Clock& m_clock;
    std::optional<QString> m_projectId;
};

// Price revision lines, in memory only, newest last; one list for the whole
// run.
class PriceRevisionsNotifier : public StateHolder<QList<PriceRevisionItem>> {
public:
    explicit PriceRevisionsNotifier(QObject* parent = nullptr)
        : StateHolder(QList<PriceRevisionItem>{}, parent) {}

    void add(const PriceRevisionItem& item);
    // Nothing for a position outside the list.
    void removeAt(qsizetype index);
};

// The economic summary settings; never stored, so every run starts with the
// defaults (technical fees 10 %, VAT 10 %, contingency 5 %, the rest 0).
class EconomicSummarySettingsNotifier : public StateHolder<EconomicSummary> {
public:
    explicit EconomicSummarySettingsNotifier(QObject* parent = nullptr)
        : StateHolder(EconomicSummary{}, parent) {}

    void setSafetyCosts(double value);
    void setDiscountPercent(double value);
    void setTechnicalFeesPercent(double value);
    void setVatPercent(double value);
    void setContingencyPercent(double value);

private:
    void change(double EconomicSummary::*field, double value);
};

} // namespace qd
