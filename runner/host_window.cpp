#include "runner/host_window.h"

#include "runner/runner.h"

#include <QVBoxLayout>

namespace qd::runner {

HostWindow::HostWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hostWindow"));
    setWindowTitle(QString::fromUtf8(kWindowTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Position and size as the window's frame origin and client size.
    move(kWindowX, kWindowY);
    resize(kWindowWidth, kWindowHeight);
}

} // namespace qd::runner
