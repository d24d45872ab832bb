/*
 * Reads a zone in two steps, first the columns as texts and then the typed Zone, so that a damaged
 * creation time costs only that time and not the zone.
 */
#include "store/records/zone.h"

#include "core/clock.h"
#include "store/records/record_format.h"
#include "store/records/stored_time.h"

namespace qd {

ZoneRecord ZoneRecord::fromMap(const sql::Row& row)
{
    const ColumnReader r(row, QStringLiteral("zones"));
    ZoneRecord rec;
    rec.zoneId = r.requiredText(QStringLiteral("zone_id"));
    rec.projectId = r.requiredText(QStringLiteral("project_id"));
    rec.name = r.text(QStringLiteral("name"));
    rec.floor = r.text(QStringLiteral("floor"));
    rec.description = r.text(QStringLiteral("description"));
    rec.createdAt = r.text(QStringLiteral("created_at"));
    return rec;
}

Zone ZoneRecord::toZone(const Clock& clock) const
{
    // Values go to the members of Zone by position; five of them are texts, so a changed order
    // would still compile.
    return {zoneId, projectId, name, floor, description,
            parseStoredTime(createdAt).value_or(clock.now())};
}

} // namespace qd
