/*
 * Builds the parts shared by the authentication pages and the scrolling gradient page that carries
 * them. The factory functions give each widget an object name and, where needed, a style kind and
 * tone; colours of text and frames then come from the style sheet. Icons are pictures drawn in a
 * fixed colour, so they need their own path: AuthPage listens for application palette changes and
 * calls applyTheme, which redraws the icons of the banners and password fields below it. Texts are
 * left to the screens, which set them again when the language changes.
 */
#include "core/screens/auth_widgets.h"

#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/style.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qd {

QString authErrorMessage(const Translations& t, const std::optional<QString>& code)
{
    // A missing code is treated as an empty one, which matches no case below and so ends in the
    // generic text, as does an unknown code.
    const QString c = code.value_or(QString());
    if (c == QLatin1String("invalid_credentials"))
        return t.tr(QStringLiteral("authErrInvalidCredentials"));
    if (c == QLatin1String("email_not_confirmed"))
        return t.tr(QStringLiteral("authErrEmailNotConfirmed"));
    if (c == QLatin1String("over_email_send_rate_limit") || c == QLatin1String("over_request_rate_limit"))
        return t.tr(QStringLiteral("authErrRateLimit"));
    if (c == QLatin1String("user_already_exists") || c == QLatin1String("email_exists"))
        return t.tr(QStringLiteral("authErrAlreadyRegistered"));
    if (c == QLatin1String("weak_password"))
        return t.tr(QStringLiteral("authErrWeakPassword"));
    if (c == QLatin1String("email_address_invalid"))
        return t.tr(QStringLiteral("invalidEmail"));
    if (c == QLatin1String("network"))
        return t.tr(QStringLiteral("authErrNetwork"));
    if (c == QLatin1String("email_send_failed"))
        return t.tr(QStringLiteral("authErrEmailSend"));
    if (c == QLatin1String("server_error"))
        return t.tr(QStringLiteral("authErrServer"));
    return t.tr(QStringLiteral("authErrGeneric"));
}

namespace authui {

namespace {
QPixmap iconPixmap(char16_t glyph, const QColor& color, int size)
{
    return ui::materialIcon(glyph, color, size).pixmap(size, size);
}
} // namespace

// ---------------------------------------------------------------- banner

AuthErrorBanner::AuthErrorBanner(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("authErrorBanner"));
    ui::setKind(this, ui::kind::banner);
    ui::setTone(this, ui::tone::danger);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("authErrorIcon"));
    m_icon->setFixedSize(20, 20);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("authErrorText"));
    m_text->setWordWrap(true);
    // Shows the message literally; with automatic format detection, text that looks like markup
    // would be rendered as rich text.
    m_text->setTextFormat(Qt::PlainText);
    row->addWidget(m_text, 1);
    applyTheme();
}

void AuthErrorBanner::setText(const QString& text) { m_text->setText(text); }
QString AuthErrorBanner::text() const { return m_text->text(); }

void AuthErrorBanner::applyTheme()
{
    // The pixmap keeps the colour it was drawn in, so this must run again after a change of
    // brightness; the dark theme takes a lighter red.
    m_icon->setPixmap(iconPixmap(ui::icon::errorOutline, ui::isDarkTheme() ? QColor(0xFFEF9A9A) : QColor::fromRgba(ui::kErrorRed), 20));
}

AuthErrorBanner* buildAuthErrorBanner(QWidget* parent, const QString& text)
{
    auto* banner = new AuthErrorBanner(parent);
    banner->setText(text);
    return banner;
}

// ---------------------------------------------------------------- password field

PasswordField::PasswordField(QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("••••••••"));
    m_toggle = addAction(QIcon(), QLineEdit::TrailingPosition);
    m_toggle->setObjectName(QStringLiteral("visibilityToggle"));
    // The click goes through setObscured so that the flag, the echo mode and the eye icon change
    // together.
    connect(m_toggle, &QAction::triggered, this, [this] { setObscured(!m_obscured); });
    // Needed although m_obscured already starts as true: this call sets the echo mode and draws
    // the first icon.
    setObscured(true);
}

void PasswordField::setObscured(bool obscured)
{
    m_obscured = obscured;
    setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    applyTheme();
}

void PasswordField::applyTheme()
{
    // A struck-out eye while hidden, an open eye while shown.
    m_toggle->setIcon(ui::materialIcon(m_obscured ? ui::icon::visibilityOff : ui::icon::visibility,
                                       ui::secondaryTextColor(), 20));
}

// ---------------------------------------------------------------- field helpers

namespace {
// Returns the widget in its own type, so a factory can create, name and style it in one
// expression; a null kind leaves the style kind unset.
template <typename W>
W* named(W* widget, const char* objectName, const char* kind)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    if (kind)
        ui::setKind(widget, kind);
    return widget;
}
} // namespace

QLabel* makeFieldLabel(QWidget* parent, const char* objectName)
{
    return named(new QLabel(parent), objectName, ui::kind::fieldLabel);
}

QLineEdit* makeLineEdit(QWidget* parent, const char* objectName)
{
    return named(new QLineEdit(parent), objectName, nullptr);
}

QLabel* makeFieldError(QWidget* parent, const char* objectName)
{
    auto* label = named(new QLabel(parent), objectName, ui::kind::fieldError);
    label->setWordWrap(true);
    // A hidden widget takes no room in a layout, so the form stays compact until setFieldError
    // supplies a message.
    label->hide();
    return label;
}

void setFieldError(QLineEdit* field, QLabel* errorLine, const std::optional<QString>& message)
{
    errorLine->setText(message.value_or(QString()));
    errorLine->setVisible(message.has_value());
    // The flag is written in both directions, so passing nullopt removes the mark from the field
    // as well as hiding the line.
    ui::setStyleFlag(field, "invalid", message.has_value());
}

QPushButton* makeButton(QWidget* parent, const char* objectName, const char* kind, const char* tone)
{
    auto* b = named(new QPushButton(parent), objectName, kind);
    if (tone)
        ui::setTone(b, tone);
    b->setCursor(Qt::PointingHandCursor);
    // Keeps a surrounding dialog from pressing this button on Enter; the screens decide what Enter
    // does through onReturn.
    b->setAutoDefault(false);
    return b;
}

ui::BusyButton* makeBusyButton(QWidget* parent, const char* objectName, const char* kind, const char* tone)
{
    auto* b = named(new ui::BusyButton(parent), objectName, kind);
    if (tone)
        ui::setTone(b, tone);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    b->setFixedHeight(48);
    return b;
}

QFrame* makeCard(QWidget* parent, const char* objectName)
{
    return named(new QFrame(parent), objectName, ui::kind::card);
}

QLabel* makeLinkLine(QWidget* parent, const char* objectName, QObject* context, std::function<void()> onLink)
{
    auto* line = named(new QLabel(parent), objectName, ui::kind::body);
    ui::setTone(line, ui::tone::onColor);
    line->setTextFormat(Qt::RichText);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The connection ends with the context object, so a queued call is dropped if the page is
    // destroyed before the event loop reaches it.
    QObject::connect(line, &QLabel::linkActivated, context, [onLink](const QString&) { onLink(); },
                     Qt::QueuedConnection);
    return line;
}

void setLinkLine(QLabel* line, const QString& text, const QString& linkText)
{
    // The target "#" only makes the text a link that can be activated; makeLinkLine's handler
    // ignores the address.
    line->setText(ui::textWithLink(text, linkText, QStringLiteral("#"), true));
}

// ---------------------------------------------------------------- page

AuthPage::AuthPage(QWidget* parent) : ui::Page(parent)
{
    m_pageLayout = new QVBoxLayout(this);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    m_pageLayout->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("authScroll"));
    ui::setTone(m_scroll, ui::tone::onColor);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport would otherwise paint its own background over the gradient drawn by paintEvent.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_pageLayout->addWidget(m_scroll, 1);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("authScrollContent"));
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(0);
    // Together with the equal stretch after the row, this centres the column vertically while it
    // is shorter than the view; taller content scrolls.
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    m_columnWidget = new QWidget(content);
    m_columnWidget->setObjectName(QStringLiteral("authColumn"));
    m_columnWidget->setMaximumWidth(kMaxColumnWidth);
    m_columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(m_columnWidget);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The column takes the width up to its maximum; the rest is split
    // evenly so that it stays centred.
    row->addStretch(1);
    // In a row 600 pixels wide, the factor 1000 against 1 and 1 claims nearly everything, the
    // maximum caps the column at 440, and the two stretches share the other 160 as 80 each.
    row->addWidget(m_columnWidget, 1000);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    m_scroll->setWidget(content);
    // setWidget turns the fill on; the gradient shows through.
    content->setAutoFillBackground(false);
    // The filter sits on the application object because eventFilter waits for the palette change
    // delivered there. Qt drops the filter when the page is destroyed.
    qApp->installEventFilter(this);
}

// The constructor does not call this, so a subclass must do so once its widgets exist. The search
// covers children at any depth, which means that banners and password fields added later are
// included without being registered.
void AuthPage::applyTheme()
{
    // Records the brightness the icons were drawn for. eventFilter compares against it and does
    // nothing while it is still empty.
    m_themedDark = ui::isDarkTheme();
    for (auto* banner : findChildren<AuthErrorBanner*>())
        banner->applyTheme();
    for (auto* field : findChildren<PasswordField*>())
        field->applyTheme();
}

void AuthPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Built from the current rectangle at each paint, so the three colours run from corner to
    // corner at any page size.
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0.0, QColor(0xFF0D47A1));
    g.setColorAt(0.5, QColor(0xFF1565C0));
    g.setColorAt(1.0, QColor(0xFF1976D2));
    p.fillRect(rect(), g);
}

// The root view sets the brightness, then the application's palette and
// sheet; the sheet recolours the widgets, the icons are redrawn here.
bool AuthPage::eventFilter(QObject* watched, QEvent* event)
{
    // Palette changes that keep the brightness are skipped, as the icons would come out the same.
    // The event is passed on in either case, so other receivers still get it.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && m_themedDark
        && *m_themedDark != ui::isDarkTheme())
        applyTheme();
    return ui::Page::eventFilter(watched, event);
}

// ---------------------------------------------------------------- navigation

ui::AppPageRoute standardRoute(ui::PageBuilder builder)
{
    ui::AppPageRoute route;
    route.builder = std::move(builder);
    return route;
}

std::pair<QLabel*, QLabel*> AuthPage::addHeading(const QString& objectPrefix)
{
    auto makeLabel = [this](const QString& name, const char* kind) {
        auto* label = new QLabel(columnWidget());
        // The prefix becomes part of the object name: "login" gives "loginTitle" and
        // "loginSubtitle".
        label->setObjectName(name);
        ui::setKind(label, kind);
        ui::setTone(label, ui::tone::onColor);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        return label;
    };
    QLabel* title = makeLabel(objectPrefix + QStringLiteral("Title"), ui::kind::headline);
    column()->addWidget(title);
    column()->addSpacing(6);
    QLabel* subtitle = makeLabel(objectPrefix + QStringLiteral("Subtitle"), ui::kind::body);
    column()->addWidget(subtitle);
    column()->addSpacing(32);
    // Both labels are returned empty; the caller keeps the pointers and fills them from its
    // translations.
    return {title, subtitle};
}

} // namespace authui

} // namespace qd
