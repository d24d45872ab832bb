#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>

namespace qd {
class Translations;
}

namespace qd::ui {

// True when the failure's text holds one of the markers that the storage
// layer and the OS report when Windows keeps the application from writing
// its files (exact, case-sensitive).
bool isWriteBlockedError(const QString& failureText);

// The one handler for unexpected failures of screen actions: logs
// "[save] <failure>", then, while the screen exists, shows on the error red
// the reason of a refused change (ChangeRefusedException) for 6 s,
// "writeBlocked" for 15 s or "errorOccurred" for 6 s. Never throws.
void reportSaveError(const QPointer<QWidget>& screen, const Translations& translations,
                     const QString& failureText);
void reportSaveError(const QPointer<QWidget>& screen, const Translations& translations,
                     std::exception_ptr failure);

} // namespace qd::ui
