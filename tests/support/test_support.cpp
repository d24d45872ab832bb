/*
 * Builds fixture paths and drains pending Qt events.
 */
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>

namespace qd::test {

QString fixturePath(const QString& name)
{
    return QDir(QStringLiteral(QD_FIXTURES_DIR)).filePath(name);
}

void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        // processEvents() alone can leave deleteLater() objects alive, so their deletion is forced
        // here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace qd::test
