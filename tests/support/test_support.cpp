#include "tests/support/test_support.h"

#include <QDir>

namespace qd::test {

QString fixturePath(const QString& name)
{
    return QDir(QStringLiteral(QD_FIXTURES_DIR)).filePath(name);
}

} // namespace qd::test
