#include "store/rows/rows_delta.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace qd {

namespace {

bool equalBesidesOrder(const ComputationRow& a, const ComputationRow& b)
{
    if (a.orderNumber == b.orderNumber)
        return a == b;
    ComputationRow c = b;
    c.orderNumber = a.orderNumber;
    return a == c;
}

} // namespace

RowsDelta rowsDelta(const SharedRows& shown, const SharedRows& target)
{
    RowsDelta delta;
    delta.target = target;
    // Most restores change one place of the list; the rows around it are
    // the same objects on both sides.
    const auto [head, tail] = commonEnds(shown, target);

    QHash<QString, RowRef> before;
    before.reserve(shown.size() - head - tail);
    for (qsizetype i = head; i < shown.size() - tail; ++i)
        before.insert(shown.at(i)->id, shown.at(i));

    QSet<QString> kept;
    for (qsizetype i = head; i < target.size() - tail; ++i) {
        const RowRef& row = target.at(i);
        kept.insert(row->id);
        const auto was = before.constFind(row->id);
        if (was == before.constEnd())
            delta.written.push_back({row, false});
        else if (*was != row && !(**was == *row))
            delta.written.push_back({row, true});
    }
    for (qsizetype i = head; i < shown.size() - tail; ++i) {
        if (!kept.contains(shown.at(i)->id))
            delta.removed << shown.at(i)->id;
    }
    return delta;
}

OrderDelta renumberedOrder(std::vector<RowRef> rows)
{
    OrderDelta delta;
    numberInOrder(rows, delta.renumbered);
    delta.target = SharedRows(rows);
    return delta;
}

OrderDelta orderDelta(const SharedRows& stored, const SharedRows& target)
{
    QHash<QString, RowRef> before;
    before.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i)
        before.insert(stored.at(i)->id, stored.at(i));

    OrderDelta delta;
    std::vector<RowRef> numbered;
    numbered.reserve(std::size_t(target.size()));
    for (qsizetype i = 0; i < target.size(); ++i) {
        const RowRef row = withOrderNumber(target.at(i), int(i + 1));
        numbered.push_back(row);
        const auto was = before.constFind(row->id);
        if (was == before.constEnd() || !equalBesidesOrder(**was, *row))
            delta.rewritten.push_back(row);
        else if ((*was)->orderNumber != row->orderNumber)
            delta.renumbered.push_back(row);
    }
    delta.target = SharedRows(numbered);
    return delta;
}

} // namespace qd
