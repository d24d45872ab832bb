#pragma once

#include "core/screens/auth_widgets.h"
#include "core/ui/page_route.h"

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qd {

class AuthNotifier;
class Clock;
class Translations;
class TranslationsProvider;

// Sign in with an e-mail address and a password, ask for a password-reset
// e-mail, ask again for the sign-up confirmation, open the sign-up screen or
// go on without an account. Everything goes through the AuthNotifier; the
// screen shows the error of the current authentication state.
class LoginScreen : public authui::AuthPage {
    Q_OBJECT
public:
    // `homePage` builds the page that "continue without an account" shows
    // when there is no page to go back to. The clock is handed on to the
    // sign-up screen.
    LoginScreen(AuthNotifier& auth, TranslationsProvider& translations, Clock& clock,
                ui::PageBuilder homePage, QWidget* parent = nullptr);
    ~LoginScreen() override;

    bool isResending() const { return m_resending; }

protected:
    void applyTheme() override;

private:
    const Translations& texts() const;
    void retranslate();
    void refreshFromState();
    bool validate();

    QCoro::Task<> signIn();
    QCoro::Task<> forgotPassword();
    QCoro::Task<> resendConfirmation();
    void openSignUp();
    void continueWithoutAccount();

    AuthNotifier& m_auth;
    TranslationsProvider& m_translations;
    Clock& m_clock;
    ui::PageBuilder m_homePage;
    bool m_resending = false;

    // Which message each field shows since the last submission.
    enum class EmailError { none, required, invalid };
    EmailError m_emailError = EmailError::none;
    bool m_passwordMissing = false;

    QLabel* m_logo;
    QLabel* m_title;
    QLabel* m_subtitle;
    authui::AuthErrorBanner* m_banner;
    QPushButton* m_resendButton;
    QLabel* m_emailLabel;
    QLineEdit* m_email;
    QLabel* m_emailErrorLine;
    QLabel* m_passwordLabel;
    QPushButton* m_forgotButton;
    authui::PasswordField* m_password;
    QLabel* m_passwordErrorLine;
    ui::BusyButton* m_signInButton;
    QLabel* m_signUpLine;
    QPushButton* m_continueButton;
};

} // namespace qd
