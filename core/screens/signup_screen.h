#pragma once

#include "core/auth/auth_types.h"
#include "core/screens/auth_widgets.h"

#include <QDateTime>
#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qd {

class AuthNotifier;
class Clock;
class Translations;
class TranslationsProvider;

// Creates an account: optional full name, e-mail, a password of at least
// ten characters and its confirmation. While a confirmation is pending the
// form card gives way to the "check your inbox" view, whose resend button
// waits out a 60-second countdown. Closes itself once a user is signed in.
class SignUpScreen : public authui::AuthPage {
    Q_OBJECT
public:
    static constexpr int kMinPasswordLength = 10;
    static constexpr int kResendWaitSeconds = 60;

    // The countdown is measured on `clock`; its timer only decides when to
    // look again.
    SignUpScreen(AuthNotifier& auth, TranslationsProvider& translations, Clock& clock,
                 QWidget* parent = nullptr);
    ~SignUpScreen() override;

    int resendSecondsLeft() const { return m_secondsLeft; }
    bool isResending() const { return m_resending; }

protected:
    void applyTheme() override;

private:
    const Translations& texts() const;
    void retranslate();
    void refreshFromState();
    void refreshResendButton();
    bool validate();
    void showFieldErrors();

    QCoro::Task<> signUp();
    QCoro::Task<> resend(QString pendingEmail);
    void startResendCountdown();
    void tick();
    void close();
    void onAuthChanged();

    AuthNotifier& m_auth;
    TranslationsProvider& m_translations;
    Clock& m_clock;
    AuthStatus m_lastStatus;

    int m_secondsLeft = 0;
    bool m_resending = false;
    QDateTime m_resendAllowedAt;
    QTimer* m_countdown;

    enum class EmailError { none, required, invalid };
    enum class PasswordError { none, required, tooShort };
    EmailError m_emailError = EmailError::none;
    PasswordError m_passwordError = PasswordError::none;
    bool m_mismatch = false;

    QPushButton* m_backButton;
    QLabel* m_badge;
    QLabel* m_title;
    QLabel* m_subtitle;

    QFrame* m_formCard;
    authui::AuthErrorBanner* m_formBanner;
    QLabel* m_nameLabel;
    QLineEdit* m_name;
    QLabel* m_emailLabel;
    QLineEdit* m_email;
    QLabel* m_emailErrorLine;
    QLabel* m_passwordLabel;
    authui::PasswordField* m_password;
    QLabel* m_passwordErrorLine;
    QLabel* m_confirmLabel;
    authui::PasswordField* m_confirm;
    QLabel* m_confirmErrorLine;
    ui::BusyButton* m_createButton;

    QFrame* m_checkCard;
    QLabel* m_envelope;
    QLabel* m_checkTitle;
    QLabel* m_checkBody;
    QLabel* m_checkHint;
    authui::AuthErrorBanner* m_checkBanner;
    QPushButton* m_checkSignInButton;
    ui::BusyButton* m_resendButton;
    QPushButton* m_anotherEmailButton;

    QLabel* m_signInLine;
};

} // namespace qd
