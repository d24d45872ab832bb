#include "runner/host_window.h"

#include "runner/runner.h"
#include "runner/win32/window_chrome.h"

#include <QVBoxLayout>

namespace qd::runner {

HostWindow::HostWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hostWindow"));
    setWindowTitle(QString::fromUtf8(kWindowTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Position and size as the window's frame origin and client size; on
    // Windows the runner then sizes the frame itself, scaled by the
    // monitor's DPI.
    move(kWindowX, kWindowY);
    resize(kWindowWidth, kWindowHeight);
}

bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    if (eventType == "windows_generic_MSG" && isThemeChangeMessage(message))
        updateTitleBarTheme(reinterpret_cast<void*>(winId()));
    return QWidget::nativeEvent(eventType, message, result);
}

} // namespace qd::runner
