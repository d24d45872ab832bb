/*
 * Puts the stored rows behind the shown ones, then derives the published list and the id index
 * from the combined result.
 */
#include "store/rows/appended_rows.h"

namespace qd {

AppendedRows appendedRows(SharedRows shown, const std::vector<RowRef>& stored)
{
    AppendedRows appended;
    appended.after = shown;
    for (const RowRef& row : stored)
        appended.after.append(slotOf(row));
    // Moved last, because `after` was copied from it above.
    appended.before = std::move(shown);
    appended.published = appended.after.rows();
    appended.positions.reserve(appended.after.size());
    for (qsizetype i = 0; i < appended.after.size(); ++i)
        appended.positions.insert(appended.after.fields(i).id, i);
    return appended;
}

} // namespace qd
