/*
 * Fills a database file from a SQL script and turns such a file into text that tests can compare.
 * Each function opens its own connection and gives it up on return, so callers deal only in paths.
 */
#include "tests/support/db_fixtures.h"

#include "store/sqlite/database.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QStringList>
#include <stdexcept>

namespace qd::test {

void createDatabaseFromFixture(const QString& path, const QString& fixtureName)
{
    QFile script(fixturePath(fixtureName));
    // Checked before the database is opened, so a missing script leaves no empty file behind.
    if (!script.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + fixtureName.toStdString());
    auto db = sql::Database::open(path);
    db->execScript(QString::fromUtf8(script.readAll()));
}

QString databaseDump(const QString& path)
{
    auto db = sql::Database::open(path);
    QStringList lines;
    lines << QStringLiteral("user_version %1").arg(db->userVersion());
    QStringList tables;
    // Sorted, so the order in which tables were created makes no difference.
    for (const sql::Row& row : db->query(QStringLiteral(
             "SELECT type, name, sql FROM sqlite_master ORDER BY type, name"))) {
        const QString type = *row.value(QStringLiteral("type")).text();
        const QString name = *row.value(QStringLiteral("name")).text();
        lines << type + QLatin1Char(' ') + name + QLatin1Char(' ')
                     + row.value(QStringLiteral("sql")).debugText();
        // SQLite keeps its AUTOINCREMENT counters in sqlite_sequence; its schema line is listed
        // but its rows are not, so counters alone cannot make dumps differ.
        if (type == QLatin1String("table") && name != QLatin1String("sqlite_sequence"))
            tables << name;
    }
    for (const QString& table : tables) {
        // Table names come from sqlite_master of a test file.
        for (const sql::Row& row : db->query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(table))) {
            QStringList cells;
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                cells << it.key() + QLatin1Char('=') + it.value().debugText();
            lines << table + QStringLiteral(": ") + cells.join(QStringLiteral(", "));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace qd::test
