/*
 * Shows the sign-in form and turns its buttons into calls on AuthNotifier, whose state in turn
 * drives the banner, the resend button and the busy mark. The constructor builds the widgets once,
 * connects the state and language signals, then calls retranslate, which writes the texts and ends
 * in refreshFromState. Network actions are coroutines that can outlast the page, so they copy
 * their input before waiting and afterwards either leave the page alone or check a QPointer first.
 * The notifier, translations and clock are held by reference and must outlive the page.
 */
#include "core/screens/login_screen.h"

#include "core/auth/auth_notifier.h"
#include "core/guard.h"
#include "core/screens/signup_screen.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/snack.h"
#include "core/ui/style.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>

#include <tuple>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qd {

namespace {
const QString kEmailNotConfirmed = QStringLiteral("email_not_confirmed");
} // namespace

LoginScreen::LoginScreen(AuthNotifier& auth, TranslationsProvider& translations, Clock& clock,
                         ui::PageBuilder homePage, QWidget* parent)
    : AuthPage(parent), m_auth(auth), m_translations(translations), m_clock(clock),
      m_homePage(std::move(homePage))
{
    setObjectName(QStringLiteral("loginScreen"));
    QVBoxLayout* col = column();

    // Logo on a white rounded square.
    m_logo = new QLabel(columnWidget());
    m_logo->setObjectName(QStringLiteral("loginLogo"));
    m_logo->setFixedSize(72, 72);
    m_logo->setAlignment(Qt::AlignCenter);
    ui::setKind(m_logo, ui::kind::badge);
    const QPixmap logo(QStringLiteral(":/assets/images/logo_blue.png"));
    if (!logo.isNull()) {
        // Scaled in device pixels and then tagged with the ratio, so the logo stays sharp: at a
        // ratio of 2 the image fits 104 by 104 pixels and is shown within 52 by 52.
        QPixmap scaled = logo.scaled(QSize(52, 52) * devicePixelRatioF(), Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(devicePixelRatioF());
        m_logo->setPixmap(scaled);
    }
    col->addWidget(m_logo, 0, Qt::AlignHCenter);
    col->addSpacing(20);

    std::tie(m_title, m_subtitle) = addHeading(QStringLiteral("login"));

    // The form card.
    QFrame* card = authui::makeCard(columnWidget(), "loginCard");
    auto* form = new QVBoxLayout(card);
    form->setContentsMargins(24, 24, 24, 24);
    form->setSpacing(0);

    // The box also owns the 16 pixel gap below the banner, so hiding the box removes the gap along
    // with the error.
    auto* bannerBox = new QWidget(card);
    bannerBox->setObjectName(QStringLiteral("bannerBox"));
    auto* bannerLayout = new QVBoxLayout(bannerBox);
    bannerLayout->setContentsMargins(0, 0, 0, 16);
    bannerLayout->setSpacing(4);
    m_banner = authui::buildAuthErrorBanner(bannerBox, QString());
    bannerLayout->addWidget(m_banner);
    m_resendButton = authui::makeButton(bannerBox, "resendConfirmationButton", ui::kind::text);
    m_resendButton->setProperty("dense", true);
    bannerLayout->addWidget(m_resendButton, 0, Qt::AlignRight);
    form->addWidget(bannerBox);

    m_emailLabel = authui::makeFieldLabel(card, "emailLabel");
    form->addWidget(m_emailLabel);
    form->addSpacing(6);
    m_email = authui::makeLineEdit(card, "emailField");
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_email->setText(m_auth.state().lastEmail.value_or(QString()));
    form->addWidget(m_email);
    m_emailErrorLine = authui::makeFieldError(card, "emailError");
    form->addWidget(m_emailErrorLine);
    form->addSpacing(16);

    auto* passwordRow = new QHBoxLayout;
    passwordRow->setContentsMargins(0, 0, 0, 0);
    m_passwordLabel = authui::makeFieldLabel(card, "passwordLabel");
    passwordRow->addWidget(m_passwordLabel);
    passwordRow->addStretch(1);
    m_forgotButton = authui::makeButton(card, "forgotPasswordButton", ui::kind::text);
    m_forgotButton->setProperty("dense", true);
    passwordRow->addWidget(m_forgotButton);
    form->addLayout(passwordRow);
    form->addSpacing(4);
    m_password = new authui::PasswordField(card);
    m_password->setObjectName(QStringLiteral("passwordField"));
    form->addWidget(m_password);
    m_passwordErrorLine = authui::makeFieldError(card, "passwordError");
    form->addWidget(m_passwordErrorLine);
    form->addSpacing(24);

    m_signInButton = authui::makeBusyButton(card, "signInButton", ui::kind::filled);
    form->addWidget(m_signInButton);
    col->addWidget(card);
    col->addSpacing(20);

    m_signUpLine = authui::makeLinkLine(columnWidget(), "signUpLink", this, [this] { guarded([this] { openSignUp(); }); });
    col->addWidget(m_signUpLine);
    col->addSpacing(4);

    m_continueButton = authui::makeButton(columnWidget(), "continueWithoutAccountButton", ui::kind::text,
                                          ui::tone::onColor);
    // The arrow after the label.
    m_continueButton->setLayoutDirection(Qt::RightToLeft);
    m_continueButton->setIconSize(QSize(18, 18));
    col->addWidget(m_continueButton, 0, Qt::AlignHCenter);

    // Fields are checked on submission only; Enter moves on or submits.
    authui::onReturn(m_email, this, [this] { m_password->setFocus(); });
    authui::onReturn(m_password, this, [this] {
        // Return in the field does not pass through the button, so its disabled state must be
        // checked here; otherwise Enter could start a second sign-in while one is loading.
        if (m_signInButton->isEnabled())
            signIn();
    });
    authui::onActivated(m_signInButton, this, [this] { signIn(); });
    authui::onActivated(m_forgotButton, this, [this] { forgotPassword(); });
    authui::onActivated(m_resendButton, this, [this] { resendConfirmation(); });
    authui::onActivated(m_continueButton, this, [this] { guarded([this] { continueWithoutAccount(); }); });

    connect(&m_auth, &StateHolderBase::changed, this, guardedSlot([this] { refreshFromState(); }));
    connect(&m_translations, &StateHolderBase::changed, this, guardedSlot([this] { retranslate(); }));

    // Runs last because it writes to almost every widget made above, and it also applies the
    // notifier's present state, which the signals report only when it next changes.
    retranslate();
    applyTheme();
}

LoginScreen::~LoginScreen() = default;

const Translations& LoginScreen::texts() const { return m_translations.state(); }

void LoginScreen::applyTheme()
{
    m_resendButton->setIcon(ui::materialIcon(ui::icon::inbox, ui::linkColor(), 18));
    m_continueButton->setIcon(ui::materialIcon(ui::icon::arrowForward, Qt::white, 18));
    // The base call must stay: it redraws the password eye and the banner icon, and records the
    // brightness without which the palette filter never reacts.
    AuthPage::applyTheme();
}

void LoginScreen::retranslate()
{
    const Translations& t = texts();
    m_title->setText(t.tr(QStringLiteral("appTitle")));
    m_subtitle->setText(t.tr(QStringLiteral("appSubtitle")));
    m_resendButton->setText(t.tr(QStringLiteral("resendConfirmation")));
    m_emailLabel->setText(t.tr(QStringLiteral("email")));
    m_email->setPlaceholderText(t.tr(QStringLiteral("emailHint")));
    m_passwordLabel->setText(t.tr(QStringLiteral("password")));
    m_forgotButton->setText(t.tr(QStringLiteral("forgotPassword")));
    m_signInButton->setLabel(t.tr(QStringLiteral("signIn")));
    authui::setLinkLine(m_signUpLine, t.tr(QStringLiteral("noAccount")), t.tr(QStringLiteral("signUp")));
    m_continueButton->setText(t.tr(QStringLiteral("continueWithoutAccount")));

    // The message is worked out from the stored error kind, so an error already on display changes
    // language with the rest. With no error the optional stays empty and setFieldError clears the
    // line.
    std::optional<QString> emailMessage;
    if (m_emailError == EmailError::required)
        emailMessage = t.tr(QStringLiteral("emailRequired"));
    else if (m_emailError == EmailError::invalid)
        emailMessage = t.tr(QStringLiteral("invalidEmail"));
    authui::setFieldError(m_email, m_emailErrorLine, emailMessage);
    std::optional<QString> passwordMessage;
    if (m_passwordMissing)
        passwordMessage = t.tr(QStringLiteral("passwordRequired"));
    authui::setFieldError(m_password, m_passwordErrorLine, passwordMessage);

    // The banner text is translated as well, so it has to be set again after a language change.
    refreshFromState();
}

void LoginScreen::refreshFromState()
{
    const AuthState& s = m_auth.state();
    const bool hasError = s.errorMessage.has_value() || s.errorCode.has_value();
    // Acts on the enclosing box, not on the banner alone, so that the resend button and the gap go
    // with it.
    m_banner->parentWidget()->setVisible(hasError);
    // An error message without a code opens the banner too, but its own text is not shown: the
    // missing code gives the generic translation.
    if (hasError)
        m_banner->setText(authErrorMessage(texts(), s.errorCode));
    // An absent code compares unequal to the constant, so the button appears only for an
    // unconfirmed address.
    m_resendButton->setVisible(hasError && s.errorCode == kEmailNotConfirmed);
    // The running resend is remembered in a member because this method runs on every state change
    // and would otherwise enable the button again halfway through.
    m_resendButton->setEnabled(!m_resending);

    const bool loading = s.status == AuthStatus::loading;
    m_signInButton->setBusy(loading);
    m_signInButton->setEnabled(!loading);
}

bool LoginScreen::validate()
{
    const QString email = m_email->text();
    // The order decides the message: three spaces count as empty, "ab" is invalid for want of an
    // @, and "a@" passes, leaving any stricter check to the sign-in call.
    if (email.trimmed().isEmpty())
        m_emailError = EmailError::required;
    else if (!email.contains(QLatin1Char('@')))
        m_emailError = EmailError::invalid;
    else
        m_emailError = EmailError::none;
    // No length rule at sign-in.
    m_passwordMissing = m_password->text().isEmpty();
    // Puts the two results on screen, and also removes marks left by an earlier attempt.
    retranslate();
    return m_emailError == EmailError::none && !m_passwordMissing;
}

QCoro::Task<> LoginScreen::signIn()
{
    if (!validate())
        co_return;
    // The gate drops this page as soon as the status turns to loading, so
    // nothing of the screen is touched once the sign-in has started.
    AuthNotifier& auth = m_auth;
    // These copies live in the coroutine and survive the page. The address loses its outer spaces,
    // while the password is passed exactly as typed.
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    auth.clearError();
    try {
        co_await auth.signIn(email, password);
    } catch (...) {
        // Only the exception is handed over, since the page may no longer exist at this point.
        handleUnexpectedError(std::current_exception());
    }
}

QCoro::Task<> LoginScreen::forgotPassword()
{
    QPointer<LoginScreen> self(this);
    const QString email = m_email->text().trimmed();
    if (email.isEmpty()) {
        ui::showSnackMessage(QPointer<QWidget>(self.data()), texts().tr(QStringLiteral("enterEmailFirst")));
        co_return;
    }
    AuthNotifier& auth = m_auth;
    // The state is read after the wait to detect failure, so an error left over from an earlier
    // action would make a successful reset look failed.
    auth.clearError();
    bool failed = false;
    try {
        co_await auth.resetPassword(email);
    } catch (const std::exception& e) {
        qDebug() << "[auth] password reset:" << e.what();
        failed = true;
    } catch (...) {
        failed = true;
    }
    // A failure can arrive as an exception or as an error in the state, so both are examined. The
    // local reference is used because the page may be gone by now.
    if (!failed)
        failed = auth.state().errorMessage.has_value() || auth.state().errorCode.has_value();
    if (!self)
        co_return;
    // The texts are looked up after the wait, so the message is in the language selected at that
    // time.
    const QString message = failed ? texts().tr(QStringLiteral("passwordResetFailed"))
                                   : texts().tr(QStringLiteral("passwordResetSent"));
    ui::showSnackMessage(QPointer<QWidget>(self.data()), message);
}

QCoro::Task<> LoginScreen::resendConfirmation()
{
    QPointer<LoginScreen> self(this);
    const QString email = m_email->text().trimmed();
    if (email.isEmpty())
        co_return;
    AuthNotifier& auth = m_auth;
    m_resending = true;
    // Disables the button at once, before the request is started, so a second click cannot send
    // another.
    refreshFromState();
    bool sent = false;
    std::exception_ptr failure;
    try {
        sent = co_await auth.resendConfirmation(email);
    } catch (...) {
        // Kept for later, so that the button is enabled again before the failure is reported.
        failure = std::current_exception();
    }
    if (self) {
        // Must be reset before the refresh, which takes the button's enabled state from it.
        m_resending = false;
        refreshFromState();
        // When nothing was sent, no error is cleared here, so the banner goes on showing what the
        // state holds.
        if (sent) {
            auth.clearError();
            const QString message = texts().tr(QStringLiteral("confirmationResent"));
            ui::showSnackMessage(QPointer<QWidget>(self.data()), message);
        }
    }
    // Stands outside the check on the page, so a failure is reported even if the user has left the
    // screen.
    if (failure)
        handleUnexpectedError(failure);
}

void LoginScreen::openSignUp()
{
    m_auth.clearAll();
    ui::Navigator* root = ui::Navigator::root(this);
    if (!root)
        return;
    // The route keeps the builder, which may outlast this page, so it captures pointers to the
    // shared objects instead of this.
    AuthNotifier* auth = &m_auth;
    TranslationsProvider* translations = &m_translations;
    Clock* clock = &m_clock;
    root->push(authui::standardRoute([auth, translations, clock]() -> QWidget* {
        return new SignUpScreen(*auth, *translations, *clock);
    }));
}

void LoginScreen::continueWithoutAccount()
{
    // Clears the error before looking for a navigator, so this happens even when none is found and
    // the page stays.
    m_auth.clearError();
    ui::Navigator* nav = ui::Navigator::of(this);
    if (!nav)
        return;
    // The state stays unauthenticated: the user goes on with the projects
    // of users without an account.
    if (nav->canPop())
        nav->pop();
    else
        nav->pushReplacement(authui::standardRoute(m_homePage));
}

} // namespace qd
