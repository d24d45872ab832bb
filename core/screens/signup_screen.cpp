/*
 * Builds the account-creation page and keeps it in step with the AuthNotifier. A submission passes
 * validate(), then signUp() awaits the notifier, and the result comes back through the notifier's
 * changed signal, where refreshFromState() picks the form or the confirmation card by whether
 * pendingEmail is set. The resend button is drawn from m_secondsLeft and m_resending alone, so
 * code that changes either must call refreshResendButton() afterwards. Both coroutines can outlive
 * the page: after an await they reach its members only once a QPointer shows that it still exists.
 */
#include "core/screens/signup_screen.h"

#include "core/auth/auth_notifier.h"
#include "core/clock.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/snack.h"
#include "core/ui/style.h"

#include <QHBoxLayout>
#include <QLabel>

#include <tuple>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qd {

namespace {

QLabel* makeCardLabel(QWidget* parent, const char* objectName, const char* kind)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    ui::setKind(label, kind);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    // The body text contains the pending address, so plain text keeps characters such as < in it
    // from being read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A banner in a box that also holds the gap below it, so that the gap
// goes away with the banner.
authui::AuthErrorBanner* addBanner(QVBoxLayout* layout, QWidget* card, const char* objectName)
{
    auto* box = new QWidget(card);
    box->setObjectName(QStringLiteral("bannerBox"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 16);
    auto* banner = authui::buildAuthErrorBanner(box, QString());
    banner->setObjectName(QString::fromLatin1(objectName));
    boxLayout->addWidget(banner);
    layout->addWidget(box);
    // showBanner() reaches this box through parentWidget(), so the banner has to stay its direct
    // child.
    box->hide();
    return banner;
}

// A message or a code alone is enough to count as an error, but the wording is chosen from the
// code. Without an error the old text stays in the hidden box.
void showBanner(authui::AuthErrorBanner* banner, const AuthState& s, const Translations& t)
{
    const bool hasError = s.errorMessage.has_value() || s.errorCode.has_value();
    banner->parentWidget()->setVisible(hasError);
    if (hasError)
        banner->setText(authErrorMessage(t, s.errorCode));
}

} // namespace

// m_lastStatus starts from the current status, so a page opened while a user is already signed in
// does not take the next change for a new sign-in and close.
SignUpScreen::SignUpScreen(AuthNotifier& auth, TranslationsProvider& translations, Clock& clock,
                           QWidget* parent)
    : AuthPage(parent), m_auth(auth), m_translations(translations), m_clock(clock),
      m_lastStatus(auth.state().status), m_countdown(new QTimer(this))
{
    setObjectName(QStringLiteral("signUpScreen"));
    m_countdown->setObjectName(QStringLiteral("resendCountdownTimer"));
    m_countdown->setInterval(1000);
    // The timer repeats until tick() reaches zero and stops it.
    connect(m_countdown, &QTimer::timeout, this, [this] { guarded([this] { tick(); }); });

    // Back arrow at the top start, outside the scrolling column.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 0);
    m_backButton = authui::makeButton(this, "backButton", ui::kind::text, ui::tone::onColor);
    m_backButton->setFixedSize(40, 40);
    m_backButton->setIconSize(QSize(24, 24));
    header->addWidget(m_backButton);
    header->addStretch(1);
    pageLayout()->insertLayout(0, header);

    QVBoxLayout* col = column();
    m_badge = new QLabel(columnWidget());
    m_badge->setObjectName(QStringLiteral("signUpBadge"));
    m_badge->setFixedSize(72, 72);
    m_badge->setAlignment(Qt::AlignCenter);
    ui::setKind(m_badge, ui::kind::badge);
    ui::setTone(m_badge, ui::tone::onColor);
    col->addWidget(m_badge, 0, Qt::AlignHCenter);
    col->addSpacing(20);
    std::tie(m_title, m_subtitle) = addHeading(QStringLiteral("signUp"));

    // The form card.
    m_formCard = authui::makeCard(columnWidget(), "signUpFormCard");
    auto* form = new QVBoxLayout(m_formCard);
    form->setContentsMargins(24, 24, 24, 24);
    form->setSpacing(0);
    m_formBanner = addBanner(form, m_formCard, "authErrorBanner");

    m_nameLabel = authui::makeFieldLabel(m_formCard, "nameLabel");
    form->addWidget(m_nameLabel);
    form->addSpacing(6);
    // No validation; the capital letters of a name are a keyboard hint that
    // a desktop keyboard ignores.
    m_name = authui::makeLineEdit(m_formCard, "nameField");
    form->addWidget(m_name);
    form->addSpacing(16);

    m_emailLabel = authui::makeFieldLabel(m_formCard, "emailLabel");
    form->addWidget(m_emailLabel);
    form->addSpacing(6);
    m_email = authui::makeLineEdit(m_formCard, "emailField");
    // These are hints for input methods, not a filter; validate() still has to check what was
    // typed.
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    form->addWidget(m_email);
    m_emailErrorLine = authui::makeFieldError(m_formCard, "emailError");
    form->addWidget(m_emailErrorLine);
    form->addSpacing(16);

    m_passwordLabel = authui::makeFieldLabel(m_formCard, "passwordLabel");
    form->addWidget(m_passwordLabel);
    form->addSpacing(6);
    m_password = new authui::PasswordField(m_formCard);
    m_password->setObjectName(QStringLiteral("passwordField"));
    form->addWidget(m_password);
    m_passwordErrorLine = authui::makeFieldError(m_formCard, "passwordError");
    form->addWidget(m_passwordErrorLine);
    form->addSpacing(16);

    m_confirmLabel = authui::makeFieldLabel(m_formCard, "confirmLabel");
    form->addWidget(m_confirmLabel);
    form->addSpacing(6);
    m_confirm = new authui::PasswordField(m_formCard);
    m_confirm->setObjectName(QStringLiteral("confirmField"));
    form->addWidget(m_confirm);
    m_confirmErrorLine = authui::makeFieldError(m_formCard, "confirmError");
    form->addWidget(m_confirmErrorLine);
    form->addSpacing(24);

    m_createButton = authui::makeBusyButton(m_formCard, "createAccountButton", ui::kind::filled, ui::tone::success);
    form->addWidget(m_createButton);
    col->addWidget(m_formCard);

    // The confirmation view, in place of the form while an address awaits
    // its confirmation.
    m_checkCard = authui::makeCard(columnWidget(), "checkEmailView");
    auto* check = new QVBoxLayout(m_checkCard);
    check->setContentsMargins(24, 28, 24, 20);
    check->setSpacing(0);
    m_envelope = new QLabel(m_checkCard);
    m_envelope->setObjectName(QStringLiteral("checkEmailIcon"));
    m_envelope->setAlignment(Qt::AlignCenter);
    check->addWidget(m_envelope, 0, Qt::AlignHCenter);
    check->addSpacing(12);
    m_checkTitle = makeCardLabel(m_checkCard, "checkEmailTitle", ui::kind::title);
    check->addWidget(m_checkTitle);
    check->addSpacing(12);
    m_checkBody = makeCardLabel(m_checkCard, "checkEmailBody", ui::kind::body);
    check->addWidget(m_checkBody);
    check->addSpacing(10);
    m_checkHint = makeCardLabel(m_checkCard, "checkEmailHint", ui::kind::hint);
    check->addWidget(m_checkHint);
    check->addSpacing(20);
    m_checkBanner = addBanner(check, m_checkCard, "checkEmailErrorBanner");
    m_checkSignInButton = authui::makeButton(m_checkCard, "checkEmailSignInButton", ui::kind::filled);
    m_checkSignInButton->setFixedHeight(48);
    check->addWidget(m_checkSignInButton);
    check->addSpacing(12);
    m_resendButton = authui::makeBusyButton(m_checkCard, "resendButton", ui::kind::outlined);
    check->addWidget(m_resendButton);
    check->addSpacing(8);
    m_anotherEmailButton = authui::makeButton(m_checkCard, "useAnotherEmailButton", ui::kind::text);
    check->addWidget(m_anotherEmailButton, 0, Qt::AlignHCenter);
    // Both cards stay in the column for the life of the page and only their visibility changes, so
    // what was typed is still there when the form comes back.
    col->addWidget(m_checkCard);
    col->addSpacing(20);

    m_signInLine = authui::makeLinkLine(columnWidget(), "signInLink", this, [this] { guarded([this] { close(); }); });
    col->addWidget(m_signInLine);

    // Return moves from field to field in the order shown, and on the last one it submits.
    authui::onReturn(m_name, this, [this] { m_email->setFocus(); });
    authui::onReturn(m_email, this, [this] { m_password->setFocus(); });
    authui::onReturn(m_password, this, [this] { m_confirm->setFocus(); });
    // Return does not go through the button, so it has to test the enabled state itself; otherwise
    // a second sign-up could start while one is loading.
    authui::onReturn(m_confirm, this, [this] {
        if (m_createButton->isEnabled())
            signUp();
    });
    // The returned task can be dropped: a QCoro coroutine starts at once and runs on without its
    // handle.
    authui::onActivated(m_createButton, this, [this] { signUp(); });
    // Without a pending address nothing is sent. resend() takes the address by value, so its
    // coroutine keeps its own copy if the state changes while it waits.
    authui::onActivated(m_resendButton, this, [this] {
        if (const auto& pending = m_auth.state().pendingEmail)
            resend(*pending);
    });
    authui::onActivated(m_anotherEmailButton, this, [this] { guarded([this] { m_auth.clearAll(); }); });
    authui::onActivated(m_backButton, this, [this] { guarded([this] { close(); }); });
    authui::onActivated(m_checkSignInButton, this, [this] { guarded([this] { close(); }); });

    // With the page as context object, both connections end when it is destroyed, so neither
    // notifier calls into a dead page.
    connect(&m_auth, &StateHolderBase::changed, this, guardedSlot([this] { onAuthChanged(); }));
    connect(&m_translations, &StateHolderBase::changed, this, guardedSlot([this] { retranslate(); }));

    // This also sets the first visible card through refreshFromState(). A page opened while an
    // address is pending starts on the confirmation view, with resending allowed because
    // m_secondsLeft is still 0.
    retranslate();
    applyTheme();
}

SignUpScreen::~SignUpScreen() = default;

// The provider replaces its whole value on a language change, so texts already set on widgets go
// stale until retranslate() fetches them again.
const Translations& SignUpScreen::texts() const { return m_translations.state(); }

// The constructor calls this too, so each widget used here must exist before that call.
void SignUpScreen::applyTheme()
{
    m_backButton->setIcon(ui::materialIcon(ui::icon::arrowBack, Qt::white, 24));
    m_badge->setPixmap(ui::materialIcon(ui::icon::personAdd, Qt::white, 36).pixmap(36, 36));
    m_envelope->setPixmap(
        ui::materialIcon(ui::icon::drafts, QColor::fromRgba(ui::kSuccessGreen), 56).pixmap(56, 56));
    m_resendButton->setIndicatorColor(ui::linkColor());
    AuthPage::applyTheme();
}

// Field errors, the confirmation text and the countdown label are rebuilt from stored flags and
// state, not from stored strings. That is why the two calls at the end are enough to reword them
// in the new language.
void SignUpScreen::retranslate()
{
    const Translations& t = texts();
    m_backButton->setToolTip(t.tr(QStringLiteral("navBack")));
    m_title->setText(t.tr(QStringLiteral("createAccount")));
    m_subtitle->setText(t.tr(QStringLiteral("signUpSubtitle")));
    // With both keys missing from the map this reads "[fullName] ([optionalLabel])", since tr()
    // puts unknown keys in brackets.
    m_nameLabel->setText(t.tr(QStringLiteral("fullName")) + QStringLiteral(" (")
                         + t.tr(QStringLiteral("optionalLabel")) + QLatin1Char(')'));
    m_name->setPlaceholderText(t.tr(QStringLiteral("nameHint")));
    m_emailLabel->setText(t.tr(QStringLiteral("email")));
    m_email->setPlaceholderText(t.tr(QStringLiteral("emailHint")));
    m_passwordLabel->setText(t.tr(QStringLiteral("password")));
    m_confirmLabel->setText(t.tr(QStringLiteral("confirmPassword")));
    m_createButton->setLabel(t.tr(QStringLiteral("createAccount")));
    m_checkTitle->setText(t.tr(QStringLiteral("checkEmailTitle")));
    m_checkHint->setText(t.tr(QStringLiteral("checkEmailHint")));
    m_checkSignInButton->setText(t.tr(QStringLiteral("signIn")));
    m_anotherEmailButton->setText(t.tr(QStringLiteral("useAnotherEmail")));
    authui::setLinkLine(m_signInLine, t.tr(QStringLiteral("alreadyHaveAccount")), t.tr(QStringLiteral("signIn")));
    showFieldErrors();
    refreshFromState();
}

// An optional left empty tells setFieldError() that the field has no error. Only validate()
// changes the flags read here, so they describe the last submission, not the text being typed.
void SignUpScreen::showFieldErrors()
{
    const Translations& t = texts();
    std::optional<QString> email;
    if (m_emailError == EmailError::required)
        email = t.tr(QStringLiteral("emailRequired"));
    else if (m_emailError == EmailError::invalid)
        email = t.tr(QStringLiteral("invalidEmail"));
    authui::setFieldError(m_email, m_emailErrorLine, email);

    std::optional<QString> password;
    if (m_passwordError == PasswordError::required)
        password = t.tr(QStringLiteral("passwordRequired"));
    else if (m_passwordError == PasswordError::tooShort)
        password = t.tr(QStringLiteral("passwordTooShort"));
    authui::setFieldError(m_password, m_passwordErrorLine, password);

    std::optional<QString> confirm;
    if (m_mismatch)
        confirm = t.tr(QStringLiteral("passwordsDoNotMatch"));
    authui::setFieldError(m_confirm, m_confirmErrorLine, confirm);
}

// Closing is queued so that the page is not popped in the middle of the notifier's signal. A
// queued call is dropped if the page is destroyed first.
void SignUpScreen::onAuthChanged()
{
    const AuthStatus status = m_auth.state().status;
    // Only the step into authenticated counts: loading to authenticated closes the page, while a
    // further change within authenticated does not.
    const bool signedIn = status == AuthStatus::authenticated && m_lastStatus != AuthStatus::authenticated;
    m_lastStatus = status;
    refreshFromState();
    // The gate below already shows the home screen.
    if (signedIn)
        QMetaObject::invokeMethod(this, [this] { guarded([this] { close(); }); }, Qt::QueuedConnection);
}

void SignUpScreen::refreshFromState()
{
    const AuthState& s = m_auth.state();
    const Translations& t = texts();
    const bool pending = s.pendingEmail.has_value();
    m_formCard->setVisible(!pending);
    m_checkCard->setVisible(pending);
    // Only the banner of the visible card is updated; the other one is refreshed when its card is
    // shown again.
    if (pending) {
        m_checkBody->setText(t.tr(QStringLiteral("checkEmailBody")).replace(QStringLiteral("{email}"), *s.pendingEmail));
        showBanner(m_checkBanner, s, t);
    } else {
        showBanner(m_formBanner, s, t);
    }
    // Any loading status disables the button, whether or not this page started it. The Return
    // handler of the last field relies on this too.
    const bool loading = s.status == AuthStatus::loading;
    m_createButton->setBusy(loading);
    m_createButton->setEnabled(!loading);
    refreshResendButton();
}

// At 42 seconds left the label carries the number 42 in place of {s} and the button is disabled;
// at 0 it shows the plain text and is enabled unless a request is running.
void SignUpScreen::refreshResendButton()
{
    const Translations& t = texts();
    if (m_secondsLeft < 1)
        m_resendButton->setLabel(t.tr(QStringLiteral("resendEmail")));
    else
        m_resendButton->setLabel(
            t.tr(QStringLiteral("resendEmailIn")).replace(QStringLiteral("{s}"), QString::number(m_secondsLeft)));
    m_resendButton->setBusy(m_resending);
    m_resendButton->setEnabled(m_secondsLeft <= 0 && !m_resending);
}

// All three fields are checked without stopping at the first fault, so one submission marks each
// wrong field.
bool SignUpScreen::validate()
{
    const QString email = m_email->text();
    // Three blanks count as a missing address, "ann" as an invalid one, and "a@b" passes.
    if (email.trimmed().isEmpty())
        m_emailError = EmailError::required;
    else if (!email.contains(QLatin1Char('@')))
        m_emailError = EmailError::invalid;
    else
        m_emailError = EmailError::none;
    // Not trimmed: blanks count, as 16-bit units.
    const QString password = m_password->text();
    // Nine characters are too short and ten pass. A character outside the 16-bit range counts as
    // two.
    if (password.isEmpty())
        m_passwordError = PasswordError::required;
    else if (password.size() < kMinPasswordLength)
        m_passwordError = PasswordError::tooShort;
    else
        m_passwordError = PasswordError::none;
    // Two empty fields match, so an empty form reports the missing password but no mismatch.
    m_mismatch = m_confirm->text() != password;
    showFieldErrors();
    return m_emailError == EmailError::none && m_passwordError == PasswordError::none && !m_mismatch;
}

QCoro::Task<> SignUpScreen::signUp()
{
    if (!validate())
        co_return;
    // The page may be destroyed during the await, so the notifier is held by a local reference
    // that does not go through the page. The notifier itself must outlive the coroutine.
    QPointer<SignUpScreen> self(this);
    AuthNotifier& auth = m_auth;
    // A blank name is passed as no value rather than as an empty string.
    const QString name = m_name->text().trimmed();
    std::optional<QString> displayName;
    if (!name.isEmpty())
        displayName = name;
    // The address is trimmed but the password is sent as typed, just as validate() measured it.
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    auth.clearError();
    try {
        co_await auth.signUp(displayName, email, password);
    } catch (...) {
        handleUnexpectedError(std::current_exception());
    }
    // This is reached after an exception as well. The pending address decides: a sign-up that
    // leaves none starts no countdown.
    if (self && auth.state().pendingEmail)
        startResendCountdown();
}

QCoro::Task<> SignUpScreen::resend(QString pendingEmail)
{
    QPointer<SignUpScreen> self(this);
    AuthNotifier& auth = m_auth;
    auth.clearError();
    // Set before the first suspension, so the button is already disabled when control returns to
    // the event loop and a second click cannot send again.
    m_resending = true;
    refreshResendButton();
    bool sent = false;
    // The exception is kept until the button has been restored, and it is reported even when the
    // page is gone.
    std::exception_ptr failure;
    try {
        sent = co_await auth.resendConfirmation(pendingEmail);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        m_resending = false;
        if (sent) {
            const QString message = texts().tr(QStringLiteral("confirmationResent"));
            ui::showSnackMessage(QPointer<QWidget>(self.data()), message);
            startResendCountdown();
        }
        // A failed resend shows its banner by the state, and the button
        // is usable again at once.
        refreshResendButton();
    }
    if (failure)
        handleUnexpectedError(failure);
}

// The end time is what tick() measures against, while m_secondsLeft is the number shown. Setting
// both here makes the label start at 60 at once instead of after the first timeout.
void SignUpScreen::startResendCountdown()
{
    m_countdown->stop();
    m_resendAllowedAt = m_clock.now().addSecs(kResendWaitSeconds);
    m_secondsLeft = kResendWaitSeconds;
    m_countdown->start();
    refreshResendButton();
}

void SignUpScreen::tick()
{
    // Whole seconds to the moment a resend is allowed, by the clock; the
    // rounding absorbs a timer that fires a little early or late.
    const qint64 ms = m_clock.now().msecsTo(m_resendAllowedAt);
    // With 57600 ms to go this gives 58; with 499 ms it gives 0, so the wait can end up to half a
    // second early. A moment already past is raised to 0.
    const int left = int(std::max<qint64>(0, (ms + 500) / 1000));
    // The count never rises: if the clock is set back five minutes at 40 seconds left, the label
    // stays at 40 until the clock catches up.
    m_secondsLeft = std::min(m_secondsLeft, left);
    if (m_secondsLeft <= 0) {
        m_secondsLeft = 0;
        m_countdown->stop();
    }
    refreshResendButton();
}

// Pops only while this page is on top. A queued close that arrives after the back arrow was used,
// or without a navigator, therefore does nothing and cannot remove another page.
void SignUpScreen::close()
{
    ui::Navigator* nav = ui::Navigator::of(this);
    if (nav && nav->topPage() == this)
        nav->pop();
}

} // namespace qd
