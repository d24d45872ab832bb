/*
 * Builds the text form of errors and reads a refusal's translation key back out of it, so the
 * wording in toString, the ChangeRefusedException constructor and kRefusedPrefix must change
 * together.
 */
#include "core/errors.h"

namespace qd {

AppException::AppException(QString message, std::optional<QString> cause)
    : m_message(std::move(message)), m_cause(std::move(cause)) {}

QString AppException::toString() const
{
    QString text = QStringLiteral("AppException: ") + m_message;
    if (m_cause)
        text += QStringLiteral(" (") + *m_cause + QLatin1Char(')');
    return text;
}

const char* AppException::what() const noexcept
{
    // Held in a member so the returned pointer outlives this call; the next what() on the same
    // object rewrites it.
    m_what = toString().toStdString();
    return m_what.c_str();
}

AuthException::AuthException(QString message, std::optional<QString> code,
                             std::optional<QString> cause)
    : AppException(std::move(message), std::move(cause)), m_code(std::move(code)) {}

namespace {
const QString kRefusedPrefix = QStringLiteral("AppException: Change refused (");
} // namespace

ChangeRefusedException::ChangeRefusedException(const QString& reasonKey)
    : AppException(QStringLiteral("Change refused"), reasonKey) {}

std::optional<QString> refusalReasonKey(const QString& failureText)
{
    if (!failureText.startsWith(kRefusedPrefix) || !failureText.endsWith(QLatin1Char(')')))
        return std::nullopt;
    // The prefix ends in "(", so the closing ")" lies beyond it and the length cannot go negative;
    // "AppException: Change refused ()" gives an empty key, not nullopt.
    return failureText.mid(kRefusedPrefix.size(), failureText.size() - kRefusedPrefix.size() - 1);
}

QString errorText(const std::exception& e)
{
    if (auto app = dynamic_cast<const AppException*>(&e))
        return app->toString();
    return QString::fromUtf8(e.what());
}

QString errorText(std::exception_ptr e)
{
    // Rethrowing a null exception_ptr is undefined behaviour.
    if (!e)
        return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return errorText(ex);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace qd
