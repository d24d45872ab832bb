#pragma once

// Widgets shared by the login and sign-up screens: the error text of an
// authentication code, the red banner, the busy button, the password field
// and the page over the blue gradient that both screens sit on.

#include "core/ui/navigator.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace qd {

class Translations;

// The translated text of an authentication error code (codes compared
// exactly). The screens show this, never a failure's own message.
QString authErrorMessage(const Translations& translations, const std::optional<QString>& code);

namespace authui {

// The red banner with an error icon above a form.
class AuthErrorBanner : public QFrame {
    Q_OBJECT
public:
    explicit AuthErrorBanner(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    void applyTheme();

private:
    QLabel* m_icon;
    QLabel* m_text;
};

AuthErrorBanner* buildAuthErrorBanner(QWidget* parent, const QString& text);

// A small spinning circle.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QColor color, int diameter, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    int m_diameter;
    qreal m_angle = 0;
    QVariantAnimation* m_spin;
};

// A push button that can show a spinner in place of its label.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(QWidget* parent = nullptr);

    // The label shown while not busy.
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    BusyIndicator* indicator() const { return m_indicator; }
    void setIndicatorColor(const QColor& color);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_label;
    bool m_busy = false;
    BusyIndicator* m_indicator;
};

// A password line edit with an eye button at its end that shows or hides
// the text. The eye is open while the text is visible.
class PasswordField : public QLineEdit {
    Q_OBJECT
public:
    explicit PasswordField(QWidget* parent = nullptr);
    bool isObscured() const { return m_obscured; }
    void setObscured(bool obscured);
    QAction* visibilityToggle() const { return m_toggle; }
    void applyTheme();

private:
    bool m_obscured = true;
    QAction* m_toggle;
};

// Field furniture: the label above a field and the error line under it.
QLabel* makeFieldLabel(QWidget* parent, const char* objectName);
QLineEdit* makeLineEdit(QWidget* parent, const char* objectName);
QLabel* makeFieldError(QWidget* parent, const char* objectName);
// Shows (or clears, with none) a field's error and marks its border.
void setFieldError(QLineEdit* field, QLabel* errorLine, const std::optional<QString>& message);

// Buttons of the auth screens, told apart in the style sheet by "role":
// "filled" (blue), "filledGreen", "outlined", "text" (inside a card) and
// "onGradient" (white text on the gradient).
QPushButton* makeButton(QWidget* parent, const char* objectName, const char* role);
BusyButton* makeBusyButton(QWidget* parent, const char* objectName, const char* role);

// A handler run from the event loop rather than inside the signal: an
// action may take the whole page down (the gate replaces its navigator,
// the page closes itself), which must not happen under the emitting widget.
template <typename Fn>
void onActivated(QPushButton* button, QObject* context, Fn fn)
{
    QObject::connect(button, &QPushButton::clicked, context, fn, Qt::QueuedConnection);
}
template <typename Fn>
void onReturn(QLineEdit* field, QObject* context, Fn fn)
{
    QObject::connect(field, &QLineEdit::returnPressed, context, fn, Qt::QueuedConnection);
}

// Colours of the auth forms that the colour roles lack.
QColor inputFillColor();
QColor linkColor();

// The page both screens are built on: the blue diagonal gradient, and a
// vertically scrolling area with a centred column at most 440 pixels wide.
// It restyles itself when the theme's brightness changes.
class AuthPage : public ui::Page {
    Q_OBJECT
public:
    static constexpr int kMaxColumnWidth = 440;

protected:
    explicit AuthPage(QWidget* parent = nullptr);

    // The page's own rows above the scrolling area (a back button).
    QVBoxLayout* pageLayout() const { return m_pageLayout; }
    QVBoxLayout* column() const { return m_column; }
    QWidget* columnWidget() const { return m_columnWidget; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // Re-reads the colours; subclasses recolour their icons, then call this.
    virtual void applyTheme();

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyleIfBrightnessChanged();

    QVBoxLayout* m_pageLayout;
    QScrollArea* m_scroll;
    QWidget* m_columnWidget;
    QVBoxLayout* m_column;
    std::optional<bool> m_themedDark;
};

// A line of text followed by a link button, centred as one. The text
// wraps only when the pair does not fit on one line.
class LinkRow : public QWidget {
    Q_OBJECT
public:
    LinkRow(QWidget* parent, QLabel* label, QPushButton* button);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fitText();
    QLabel* m_label;
    QPushButton* m_button;
};

// The form card in the card colour.
QFrame* makeCard(QWidget* parent, const char* objectName);

// The application's root navigator: the outermost one that holds the widget.
ui::Navigator* rootNavigatorOf(const QWidget* widget);

// The route the auth screens open pages with (the default transition).
ui::AppPageRoute standardRoute(ui::PageBuilder builder);

} // namespace authui
} // namespace qd
