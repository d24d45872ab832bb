#include "core/screens/auth_widgets.h"

#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace qd {

QString authErrorMessage(const Translations& t, const std::optional<QString>& code)
{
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

QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

QPixmap iconPixmap(char16_t glyph, const QColor& color, int size)
{
    return ui::materialIcon(glyph, color, size).pixmap(size, size);
}

// One style sheet for a whole auth page, from the current theme. Set on the
// page, it wins over the application's sheet for these widgets.
QString authStyleSheet()
{
    const QColor red = QColor::fromRgba(ui::kErrorRed);
    const QColor blue = QColor::fromRgba(ui::kPrimaryBlue);
    const QColor green = QColor::fromRgba(ui::kSuccessGreen);
    const QColor bannerFill = ui::tintedSurfaceColor(ui::kRedSwatch);
    QString s;
    // The containers stay see-through whatever the application's sheet
    // says about plain widgets, so the gradient shows.
    s += QStringLiteral("QScrollArea#authScroll, QWidget#qt_scrollarea_viewport, QWidget#authScrollContent,"
                        " QWidget#authColumn, QWidget#linkRow, QWidget#bannerBox { background: transparent; border: none; }");
    s += QStringLiteral("QFrame[authCard=\"true\"] { background: %1; border: 1px solid %2; border-radius: 16px; }")
             .arg(rgba(ui::cardColor()), rgba(ui::borderColor()));
    s += QStringLiteral("QLabel[role=\"fieldLabel\"] { color: %1; font-size: 13px; font-weight: 500; background: transparent; }")
             .arg(rgba(ui::primaryTextColor()));
    s += QStringLiteral("QLabel[role=\"fieldError\"] { color: %1; font-size: 12px; background: transparent; padding: 4px 0 0 12px; }")
             .arg(rgba(red));
    s += QStringLiteral("QLabel[role=\"cardText\"] { color: %1; font-size: 14px; background: transparent; }")
             .arg(rgba(ui::primaryTextColor()));
    s += QStringLiteral("QLabel[role=\"cardTitle\"] { color: %1; font-size: 20px; font-weight: 600; background: transparent; }")
             .arg(rgba(ui::primaryTextColor()));
    s += QStringLiteral("QLabel[role=\"cardHint\"] { color: %1; font-size: 13px; background: transparent; }")
             .arg(rgba(ui::mutedTextColor()));
    s += QStringLiteral("QLabel[role=\"gradientTitle\"] { color: white; font-size: 28px; font-weight: 700; background: transparent; }");
    s += QStringLiteral("QLabel[role=\"gradientText\"] { color: %1; font-size: 14px; background: transparent; }")
             .arg(rgba(withAlpha(Qt::white, 0.85)));
    s += QStringLiteral("QLineEdit[role=\"authField\"] { background: %1; color: %2; border: 1px solid %3;"
                        " border-radius: 12px; padding: 13px 12px; font-size: 14px;"
                        " selection-background-color: %4; selection-color: white; }")
             .arg(rgba(inputFillColor()), rgba(ui::primaryTextColor()), rgba(ui::borderColor()), rgba(blue));
    s += QStringLiteral("QLineEdit[role=\"authField\"] QToolButton { background: transparent; border: none; padding: 0; }");
    // Two pixels for the focused border, the padding one less so the text
    // does not move.
    s += QStringLiteral("QLineEdit[role=\"authField\"]:focus { border: 2px solid %1; padding: 12px 11px; }").arg(rgba(blue));
    s += QStringLiteral("QLineEdit[role=\"authField\"][invalid=\"true\"] { border: 1px solid %1; padding: 13px 12px; }")
             .arg(rgba(red));
    s += QStringLiteral("QLineEdit[role=\"authField\"][invalid=\"true\"]:focus { border: 2px solid %1; padding: 12px 11px; }")
             .arg(rgba(red));
    const auto filled = [&](const char* role, const QColor& base) {
        s += QStringLiteral("QPushButton[role=\"%1\"] { background: %2; color: white; border: none; border-radius: 12px;"
                            " font-size: 15px; font-weight: 600; padding: 0 24px; min-height: 48px; max-height: 48px; }")
                 .arg(QLatin1String(role), rgba(base));
        s += QStringLiteral("QPushButton[role=\"%1\"]:hover { background: %2; }")
                 .arg(QLatin1String(role), rgba(base.lighter(110)));
        s += QStringLiteral("QPushButton[role=\"%1\"]:pressed { background: %2; }")
                 .arg(QLatin1String(role), rgba(base.darker(110)));
        // Still the button's colour, only lighter, so that the white spinner
        // shows while it is busy.
        s += QStringLiteral("QPushButton[role=\"%1\"]:disabled { background: %2; color: %3; }")
                 .arg(QLatin1String(role), rgba(withAlpha(base, 0.6)), rgba(withAlpha(Qt::white, 0.8)));
    };
    filled("filled", blue);
    filled("filledGreen", green);
    s += QStringLiteral("QPushButton[role=\"outlined\"] { background: transparent; color: %1; border: 1px solid %2;"
                        " border-radius: 12px; font-size: 15px; font-weight: 600; padding: 0 16px; min-height: 48px; max-height: 48px; }")
             .arg(rgba(linkColor()), rgba(ui::borderColor()));
    s += QStringLiteral("QPushButton[role=\"outlined\"]:hover { background: %1; }").arg(rgba(withAlpha(blue, 0.06)));
    s += QStringLiteral("QPushButton[role=\"outlined\"]:disabled { color: %1; }").arg(rgba(ui::mutedTextColor()));
    s += QStringLiteral("QPushButton[role=\"text\"] { background: transparent; color: %1; border: none; border-radius: 8px;"
                        " font-size: 13px; font-weight: 500; padding: 8px 12px; }")
             .arg(rgba(linkColor()));
    s += QStringLiteral("QPushButton[role=\"text\"]:hover { background: %1; }").arg(rgba(withAlpha(blue, 0.08)));
    s += QStringLiteral("QPushButton[role=\"text\"]:disabled { color: %1; }").arg(rgba(ui::mutedTextColor()));
    s += QStringLiteral("QPushButton[role=\"onGradient\"] { background: transparent; color: white; border: none; border-radius: 8px;"
                        " font-size: 14px; font-weight: 600; padding: 8px 12px; }");
    s += QStringLiteral("QPushButton[role=\"onGradient\"]:hover { background: rgba(255,255,255,0.12); }");
    s += QStringLiteral("QFrame#authErrorBanner, QFrame#checkEmailErrorBanner { background: %1; border: 1px solid %2; border-radius: 12px; }")
             .arg(rgba(bannerFill), rgba(withAlpha(red, 0.35)));
    s += QStringLiteral("QLabel#authErrorText { color: %1; font-size: 13px; background: transparent; border: none; }")
             .arg(rgba(ui::isDarkTheme() ? QColor(0xFFEF9A9A) : red));
    s += QStringLiteral("QLabel#authErrorIcon { background: transparent; border: none; }");
    // A thin translucent scroll bar that sits well on the gradient.
    s += QStringLiteral("QScrollArea#authScroll QScrollBar:vertical { background: transparent; width: 10px; margin: 4px 2px; }"
                        "QScrollArea#authScroll QScrollBar::handle:vertical { background: rgba(255,255,255,0.35);"
                        " border-radius: 3px; min-height: 32px; }"
                        "QScrollArea#authScroll QScrollBar::handle:vertical:hover { background: rgba(255,255,255,0.55); }"
                        "QScrollArea#authScroll QScrollBar::add-line:vertical, QScrollArea#authScroll QScrollBar::sub-line:vertical"
                        " { height: 0; }"
                        "QScrollArea#authScroll QScrollBar::add-page:vertical, QScrollArea#authScroll QScrollBar::sub-page:vertical"
                        " { background: none; }");
    return s;
}

} // namespace

// ---------------------------------------------------------------- banner

AuthErrorBanner::AuthErrorBanner(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("authErrorBanner"));
    setAttribute(Qt::WA_StyledBackground);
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
    m_text->setTextFormat(Qt::PlainText);
    row->addWidget(m_text, 1);
    applyTheme();
}

void AuthErrorBanner::setText(const QString& text) { m_text->setText(text); }
QString AuthErrorBanner::text() const { return m_text->text(); }

void AuthErrorBanner::applyTheme()
{
    m_icon->setPixmap(iconPixmap(ui::icon::errorOutline, ui::isDarkTheme() ? QColor(0xFFEF9A9A) : QColor::fromRgba(ui::kErrorRed), 20));
}

AuthErrorBanner* buildAuthErrorBanner(QWidget* parent, const QString& text)
{
    auto* banner = new AuthErrorBanner(parent);
    banner->setText(text);
    return banner;
}

// ---------------------------------------------------------------- spinner

BusyIndicator::BusyIndicator(QColor color, int diameter, QWidget* parent)
    : QWidget(parent), m_color(std::move(color)), m_diameter(diameter), m_spin(new QVariantAnimation(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toDouble();
        update();
    });
}

void BusyIndicator::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize BusyIndicator::sizeHint() const { return {m_diameter, m_diameter}; }

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(2.0, m_diameter / 9.0);
    p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF r = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    // Angles in sixteenths of a degree, counter-clockwise from three o'clock.
    p.drawArc(r, int(-m_angle * 16), 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_spin->start();
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    m_spin->stop();
    QWidget::hideEvent(event);
}

// ---------------------------------------------------------------- busy button

BusyButton::BusyButton(QWidget* parent)
    : QPushButton(parent), m_indicator(new BusyIndicator(Qt::white, 20, this))
{
    m_indicator->setObjectName(QStringLiteral("busyIndicator"));
    m_indicator->hide();
}

void BusyButton::setLabel(const QString& label)
{
    m_label = label;
    if (!m_busy)
        setText(label);
}

void BusyButton::setBusy(bool busy)
{
    m_busy = busy;
    setText(busy ? QString() : m_label);
    m_indicator->setVisible(busy);
    if (busy)
        m_indicator->move((width() - m_indicator->width()) / 2, (height() - m_indicator->height()) / 2);
}

void BusyButton::setIndicatorColor(const QColor& color) { m_indicator->setColor(color); }

void BusyButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    m_indicator->move((width() - m_indicator->width()) / 2, (height() - m_indicator->height()) / 2);
}

// ---------------------------------------------------------------- password field

PasswordField::PasswordField(QWidget* parent) : QLineEdit(parent)
{
    setProperty("role", QStringLiteral("authField"));
    setPlaceholderText(QStringLiteral("••••••••"));
    m_toggle = addAction(QIcon(), QLineEdit::TrailingPosition);
    m_toggle->setObjectName(QStringLiteral("visibilityToggle"));
    connect(m_toggle, &QAction::triggered, this, [this] { setObscured(!m_obscured); });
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
    QPalette pal = palette();
    pal.setColor(QPalette::PlaceholderText, ui::mutedTextColor());
    setPalette(pal);
}

// ---------------------------------------------------------------- field helpers

QLabel* makeFieldLabel(QWidget* parent, const char* objectName)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setProperty("role", QStringLiteral("fieldLabel"));
    return label;
}

QLineEdit* makeLineEdit(QWidget* parent, const char* objectName)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setProperty("role", QStringLiteral("authField"));
    QPalette pal = edit->palette();
    pal.setColor(QPalette::PlaceholderText, ui::mutedTextColor());
    edit->setPalette(pal);
    return edit;
}

QLabel* makeFieldError(QWidget* parent, const char* objectName)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setProperty("role", QStringLiteral("fieldError"));
    label->setWordWrap(true);
    label->hide();
    return label;
}

void setFieldError(QLineEdit* field, QLabel* errorLine, const std::optional<QString>& message)
{
    errorLine->setText(message.value_or(QString()));
    errorLine->setVisible(message.has_value());
    if (field->property("invalid").toBool() != message.has_value()) {
        field->setProperty("invalid", message.has_value());
        field->style()->unpolish(field);
        field->style()->polish(field);
        field->update();
    }
}

QPushButton* makeButton(QWidget* parent, const char* objectName, const char* role)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setProperty("role", QString::fromLatin1(role));
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    return b;
}

BusyButton* makeBusyButton(QWidget* parent, const char* objectName, const char* role)
{
    auto* b = new BusyButton(parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setProperty("role", QString::fromLatin1(role));
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    b->setFixedHeight(48);
    return b;
}

QColor inputFillColor() { return QColor::fromRgba(ui::isDarkTheme() ? 0xFF252535 : 0xFFF9FAFB); }

// The primary blue is too dark to read on the dark card.
QColor linkColor() { return ui::isDarkTheme() ? ui::accentColor() : QColor::fromRgba(ui::kPrimaryBlue); }

QFrame* makeCard(QWidget* parent, const char* objectName)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QString::fromLatin1(objectName));
    card->setProperty("authCard", true);
    card->setAttribute(Qt::WA_StyledBackground);
    return card;
}

// ---------------------------------------------------------------- link row

LinkRow::LinkRow(QWidget* parent, QLabel* label, QPushButton* button)
    : QWidget(parent), m_label(label), m_button(button)
{
    setObjectName(QStringLiteral("linkRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The row decides its own minimum (below), so that a narrow column can
    // make the text wrap instead of being pushed wider.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    row->addStretch(1);
    label->setParent(this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(label);
    button->setParent(this);
    row->addWidget(button);
    row->addStretch(1);
}

QSize LinkRow::minimumSizeHint() const
{
    return {m_button->sizeHint().width() + 80, QWidget::minimumSizeHint().height()};
}

void LinkRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitText();
}

// A new text (another language) asks for a new layout.
bool LinkRow::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitText();
    return handled;
}

void LinkRow::fitText()
{
    const int natural = m_label->fontMetrics().horizontalAdvance(m_label->text()) + 2 * m_label->margin() + 4;
    const bool wrap = natural + m_button->sizeHint().width() > width();
    // A wrapped label takes all the width beside the button; left to
    // itself it would wrap at a width of its own choosing.
    const int wrapWidth = wrap ? std::max(0, width() - m_button->sizeHint().width()) : -1;
    if (m_label->wordWrap() != wrap || (wrap && m_label->width() != wrapWidth)) {
        m_label->setWordWrap(wrap);
        if (wrap) {
            m_label->setFixedWidth(wrapWidth);
        } else {
            m_label->setMinimumWidth(0);
            m_label->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        updateGeometry();
    }
}

// ---------------------------------------------------------------- page

AuthPage::AuthPage(QWidget* parent) : ui::Page(parent)
{
    m_pageLayout = new QVBoxLayout(this);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    m_pageLayout->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("authScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_pageLayout->addWidget(m_scroll, 1);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("authScrollContent"));
    content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(0);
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
    row->addWidget(m_columnWidget, 1000);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    m_scroll->setWidget(content);
    qApp->installEventFilter(this);
}

void AuthPage::applyTheme()
{
    m_themedDark = ui::isDarkTheme();
    setStyleSheet(authStyleSheet());
    for (auto* banner : findChildren<AuthErrorBanner*>())
        banner->applyTheme();
    for (auto* field : findChildren<PasswordField*>())
        field->applyTheme();
    for (auto* edit : findChildren<QLineEdit*>()) {
        QPalette pal = edit->palette();
        pal.setColor(QPalette::PlaceholderText, ui::mutedTextColor());
        edit->setPalette(pal);
    }
}

void AuthPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0.0, QColor(0xFF0D47A1));
    g.setColorAt(0.5, QColor(0xFF1565C0));
    g.setColorAt(1.0, QColor(0xFF1976D2));
    p.fillRect(rect(), g);
}

void AuthPage::restyleIfBrightnessChanged()
{
    if (m_themedDark && *m_themedDark != ui::isDarkTheme())
        applyTheme();
}

// The root view flips the brightness, then changes the application's
// palette or style sheet. Widgets styled by their own sheet hear of neither
// directly: the palette change reaches the application object, the sheet
// change arrives as a style change.
bool AuthPage::event(QEvent* event)
{
    const bool handled = ui::Page::event(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        restyleIfBrightnessChanged();
    return handled;
}

bool AuthPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        restyleIfBrightnessChanged();
    return ui::Page::eventFilter(watched, event);
}

// ---------------------------------------------------------------- navigation

ui::Navigator* rootNavigatorOf(const QWidget* widget)
{
    ui::Navigator* root = nullptr;
    for (ui::Navigator* n = ui::Navigator::of(widget); n; n = ui::Navigator::of(n))
        root = n;
    return root;
}

ui::AppPageRoute standardRoute(ui::PageBuilder builder)
{
    ui::AppPageRoute route;
    route.builder = std::move(builder);
    return route;
}

} // namespace authui
} // namespace qd
