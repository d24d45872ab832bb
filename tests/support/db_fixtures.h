#pragma once

#include <QString>

namespace qd::test {

// Creates (or extends) the database file at path by running a SQL script
// from tests/fixtures, e.g. "db/v3.sql".
void createDatabaseFromFixture(const QString& path, const QString& fixtureName);

// A text form of a database file: user_version, every schema entry and every
// row of every table, each value with its kind. Two equal dumps mean equal
// contents.
QString databaseDump(const QString& path);

} // namespace qd::test
