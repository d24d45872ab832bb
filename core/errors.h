#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace qd {

// Base of the system's own errors. Its text form is what the save-error
// reporter matches against, so it must stay exactly as it is.
class AppException : public std::exception {
public:
    explicit AppException(QString message, std::optional<QString> cause = std::nullopt);

    const QString& message() const { return m_message; }
    const std::optional<QString>& cause() const { return m_cause; }

    // "AppException: <message>" then " (<cause>)" when a cause is set.
    virtual QString toString() const;
    const char* what() const noexcept override;

private:
    QString m_message;
    std::optional<QString> m_cause;
    mutable std::string m_what;
};

// Raised by the database layer and the repositories.
class StorageException : public AppException {
public:
    using AppException::AppException;
};

// Authentication failure; code is the backend's own code or one of
// "network", "weak_password", "email_send_failed", "server_error".
class AuthException : public AppException {
public:
    AuthException(QString message, std::optional<QString> code = std::nullopt,
                  std::optional<QString> cause = std::nullopt);
    const std::optional<QString>& code() const { return m_code; }

private:
    std::optional<QString> m_code;
};

// A change refused for a reason the user is told (a row a billing
// statement bills, a measurement too large to compute): nothing was stored.
// Its text form, "AppException: Change refused (<key>)", carries the
// translation key of the reason, which the save-error reporter shows.
class ChangeRefusedException : public AppException {
public:
    explicit ChangeRefusedException(const QString& reasonKey);
};
// The reason's translation key when the text is a refusal's text form.
std::optional<QString> refusalReasonKey(const QString& failureText);

// Text form of any caught error, as the handlers log and match it.
QString errorText(const std::exception& e);
QString errorText(std::exception_ptr e);

} // namespace qd
