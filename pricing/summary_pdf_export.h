#pragma once

// How the summary screen reaches the summary PDF, which the documents
// subsystem makes: it registers a SummaryPdfExport in the container.

#include "core/enums.h"
#include "core/translations.h"
#include "store/records/project_config.h"
#include "store/rows/computation_row.h"

#include <QList>

class QWidget;

namespace qd {

// What the summary page is drawn from: the open project's configuration,
// its estimate rows, currency, the interface texts and the two percents.
struct SummaryPdfRequest {
    ProjectConfig config;
    QList<ComputationRow> rows;
    CurrencyType currency = CurrencyType::eur;
    Translations translations;
    double marginPercent = 0;
    double tax2Percent = 0;
};

class SummaryPdfExport {
public:
    virtual ~SummaryPdfExport() = default;
    // Writes the summary PDF into the export folder and reports the outcome
    // on `screen` while it exists; the caller does not wait for it.
    virtual void exportSummaryPdf(QWidget* screen, const SummaryPdfRequest& request) = 0;
};

} // namespace qd
