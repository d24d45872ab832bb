/*
 * Turns the failure of an action into a log line and a message bar. The exception overload only
 * extracts the text; the string overload picks the message and its duration.
 */
#include "core/ui/save_error.h"

#include "core/errors.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/snack.h"

#include <QDebug>

namespace qd::ui {

bool isWriteBlockedError(const QString& failureText)
{
    // Each marker may stand anywhere in a longer text, and one is enough.
    static const QString markers[] = {
        QStringLiteral("unable to open database file"),
        QStringLiteral("(code 14)"),
        QStringLiteral("Access is denied"),
        QStringLiteral("errno = 5"),
    };
    for (const QString& marker : markers)
        if (failureText.contains(marker, Qt::CaseSensitive))
            return true;
    return false;
}

void reportSaveError(const QPointer<QWidget>& screen, const Translations& translations,
                     const QString& failureText)
{
    try {
        qDebug().noquote() << QStringLiteral("[save] ") + failureText;
        // Checked after logging, so a failure is still recorded when its screen has already been
        // closed.
        if (!screen)
            return;
        SnackOptions options;
        options.background = QColor::fromRgba(kErrorRed);
        // The order matters: a refusal reason wins over the write-blocked markers, and the general
        // message is left for texts that match neither.
        if (const std::optional<QString> reason = refusalReasonKey(failureText)) {
            options.durationMs = 6000;
            showSnackMessage(screen, translations.tr(*reason), options);
        } else if (isWriteBlockedError(failureText)) {
            options.durationMs = 15000;
            showSnackMessage(screen, translations.tr(QStringLiteral("writeBlocked")), options);
        } else {
            options.durationMs = 6000;
            showSnackMessage(screen, translations.tr(QStringLiteral("errorOccurred")), options);
        }
    } catch (...) {
    }
}

void reportSaveError(const QPointer<QWidget>& screen, const Translations& translations,
                     std::exception_ptr failure)
{
    reportSaveError(screen, translations, errorText(failure));
}

} // namespace qd::ui
