#pragma once

#include "core/enums.h"
#include "core/state_holder.h"

#include <QString>

namespace qd {

// The open project's id ('' when none is open). The project configuration
// holder feeds it; the rows holder and the other project-bound holders follow
// it. It wakes its watchers only when the id really changes.
class CurrentProjectIdProvider : public DistinctValueHolder<QString> {
public:
    using DistinctValueHolder::DistinctValueHolder;
};

// The open project's currency; changes only when the currency changes.
class ProjectCurrencyProvider : public DistinctValueHolder<CurrencyType> {
public:
    explicit ProjectCurrencyProvider(QObject* parent = nullptr)
        : DistinctValueHolder(CurrencyType::eur, parent) {}
};

} // namespace qd
