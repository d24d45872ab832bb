/*
 * Builds the page format for print jobs; margins are in millimetres, so 20 is 2 cm.
 */
#include "core/platform/printing.h"

#include <QPageSize>

namespace qd {

QPageLayout printPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                       QPageLayout::Millimeter);
}

} // namespace qd
