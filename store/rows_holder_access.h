#pragma once

// The rows holder as the price-list, billing and variant holders see it.

#include "store/billing/open_project_rows.h"
#include "store/catalog/linked_rows_updater.h"

namespace qd {

class ComputationRowsNotifier;

class RowsHolderAccess final : public OpenProjectRows, public LinkedRowsUpdater {
public:
    explicit RowsHolderAccess(ComputationRowsNotifier& rows) : m_rows(rows) {}

    QList<ComputationRow> rows() const override;
    void reload() override;
    void applyArticleChanges(const LinkedArticleChanges& article) override;

private:
    ComputationRowsNotifier& m_rows;
};

} // namespace qd
