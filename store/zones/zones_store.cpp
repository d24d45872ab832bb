/*
 * Reads a project's zones from the database and hands them to the notifier, whose state is
 * replaced only after the whole read has succeeded.
 */
#include "store/zones/zones_store.h"

#include "store/app_database.h"

namespace qd {

QList<Zone> ZonesRepository::listByProject(const QString& projectId)
{
    // A project without zones gives an empty list.
    QList<Zone> zones;
    for (const sql::Row& row : m_database.database().query(
             QStringLiteral("SELECT * FROM zones WHERE project_id = ? ORDER BY name ASC"), {projectId}))
        zones << ZoneRecord::fromMap(row).toZone(m_clock);
    return zones;
}

void ZonesNotifier::load(const QString& projectId)
{
    try {
        setState({m_repository.listByProject(projectId)});
    } catch (const std::exception&) {
        // The zone filter keeps what it showed.
    }
}

} // namespace qd
