#pragma once

#include <QString>

#include <utility>

namespace qd {

// A predicate for filtering one item out of a list by its id: true for every
// item whose `id` differs from the given one.
inline auto isOtherId(QString id)
{
    return [id = std::move(id)](const auto& item) { return item.id != id; };
}

} // namespace qd
