#pragma once

// The zones of a project. Zones only enter the table with imported or
// duplicated projects; nothing here writes them.

#include "core/state_holder.h"
#include "store/records/zone.h"

#include <QList>
#include <QString>

namespace qd {

class AppDatabase;
class Clock;

// Database errors pass through unchanged.
class ZonesRepository {
public:
    ZonesRepository(AppDatabase& database, const Clock& clock) : m_database(database), m_clock(clock) {}

    // Ordered by name.
    QList<Zone> listByProject(const QString& projectId);

private:
    AppDatabase& m_database;
    const Clock& m_clock;
};

struct ZonesState {
    QList<Zone> zones;

    friend bool operator==(const ZonesState&, const ZonesState&) = default;
};

// Does not follow the open project: the list changes only through load().
class ZonesNotifier : public StateHolder<ZonesState> {
public:
    explicit ZonesNotifier(ZonesRepository& repository, QObject* parent = nullptr)
        : StateHolder(ZonesState{}, parent), m_repository(repository) {}

    // A failure keeps the previous list and is not reported.
    void load(const QString& projectId);

private:
    ZonesRepository& m_repository;
};

} // namespace qd
