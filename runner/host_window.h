#pragma once

#include <QWidget>

namespace qd::runner {

// The top-level window. The application puts its root widget into the
// margin-free layout; geometry is in logical pixels, so Qt scales it to the
// monitor's DPI.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    explicit HostWindow(QWidget* parent = nullptr);

protected:
    // Keeps the title bar in step with the system's light or dark setting.
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
};

} // namespace qd::runner
