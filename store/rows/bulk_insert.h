#pragma once

// New rows written in bulk (an import of thousands of lines): one kept
// statement, values bound by column position straight from the rows, one
// transaction. It takes the connection it is given, so a worker can write
// on a connection of its own while the window keeps the application's one.

#include "store/rows/computation_row.h"

#include <QList>
#include <QString>

#include <functional>

namespace qd {

namespace sql {
class Database;
}

// Appends the rows to the project's live rows in one transaction, all or,
// on any failure, none: each gets a new id, the project and the next order
// number after the project's last live row (read under the same write
// lock), and is written with its 36 columns and made live. Answers the rows
// as stored. Throws StorageException "Failed to insert computation rows"
// with the cause. `progress`, when given, is called now and then with (rows
// written, row count).
using RowsWritten = std::function<void(qsizetype done, qsizetype count)>;
QList<ComputationRow> appendNewRows(sql::Database& db, const QString& projectId, QList<ComputationRow> rows,
                                    const RowsWritten& progress = {});

// The same on a connection of its own to the database file, opened for this
// call and closed after it: for a worker, while the application's
// connection stays with the thread that uses it.
QList<ComputationRow> appendNewRowsToFile(const QString& databasePath, const QString& projectId,
                                          QList<ComputationRow> rows, const RowsWritten& progress = {});

} // namespace qd
