#pragma once

// A named area of a project (a floor, a room, a wing).

#include "store/sqlite/value.h"

#include <QDateTime>
#include <QString>

namespace qd {

class Clock;

struct Zone {
    QString id;
    QString projectId;
    QString name;
    QString floor;
    QString description;
    QDateTime createdAt;

    friend bool operator==(const Zone&, const Zone&) = default;
};

// Row form of Zone for zones; all texts. Only the read direction: zones are
// written by copying whole rows (project-file import, duplication).
struct ZoneRecord {
    QString zoneId;
    QString projectId;
    QString name;
    QString floor;
    QString description;
    QString createdAt;

    // zone_id and project_id must hold texts; the others default to ''.
    static ZoneRecord fromMap(const sql::Row& row);
    // An empty or unreadable created_at gives the clock's now.
    Zone toZone(const Clock& clock) const;

    friend bool operator==(const ZoneRecord&, const ZoneRecord&) = default;
};

} // namespace qd
