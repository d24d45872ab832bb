#pragma once

// Rows the store changed behind the holders that show them (a restore from
// the recycle bin): whoever shows that project's rows reads them again.

#include <QObject>
#include <QString>

namespace qd {

class AppContainer;

class StoredRowsChanges : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // After the write has committed.
    void announce(const QString& projectId) { Q_EMIT rowsChanged(projectId); }

Q_SIGNALS:
    void rowsChanged(const QString& projectId);
};

// Registers the one StoredRowsChanges unless the container has it already.
void registerStoredRowsChanges(AppContainer& container);

} // namespace qd
