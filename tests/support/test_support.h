#pragma once

#include <QString>

namespace qd::test {

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString& name);

} // namespace qd::test
