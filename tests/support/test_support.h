#pragma once

#include <QString>

namespace qd::test {

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString& name);

// Runs posted events and deferred deletions until widgets have settled.
void settle();

} // namespace qd::test
