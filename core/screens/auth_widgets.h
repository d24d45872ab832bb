#pragma once

#include <utility>

// Widgets shared by the login and sign-up screens: the error text of an
// authentication code, the red banner, the password field and the page
// over the blue gradient that both screens sit on. Their look comes from
// the application's style sheet (core/ui/style.h).

#include "core/ui/busy_button.h"
#include "core/ui/navigator.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QScrollArea;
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

// Buttons of the auth screens by style kind and optional tone
// (core/ui/style.h).
QPushButton* makeButton(QWidget* parent, const char* objectName, const char* kind, const char* tone = nullptr);
ui::BusyButton* makeBusyButton(QWidget* parent, const char* objectName, const char* kind,
                               const char* tone = nullptr);

// A centred line of white text on the gradient that ends with a link; it
// wraps as one paragraph when the column is narrow. setLinkLine fills it;
// activating the link calls `onLink` from the event loop.
QLabel* makeLinkLine(QWidget* parent, const char* objectName, QObject* context, std::function<void()> onLink);
void setLinkLine(QLabel* line, const QString& text, const QString& linkText);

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

// The page both screens are built on: the blue diagonal gradient, and a
// vertically scrolling area with a centred column at most 440 pixels wide.
// Its icons follow the theme's brightness.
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

    // The centred title and subtitle on the gradient, named
    // "<prefix>Title" and "<prefix>Subtitle", then the gap before the form.
    std::pair<QLabel*, QLabel*> addHeading(const QString& objectPrefix);

    // Redraws the icons in the current brightness; subclasses recolour
    // their own, then call this.
    virtual void applyTheme();

    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVBoxLayout* m_pageLayout;
    QScrollArea* m_scroll;
    QWidget* m_columnWidget;
    QVBoxLayout* m_column;
    std::optional<bool> m_themedDark;
};

// The form card.
QFrame* makeCard(QWidget* parent, const char* objectName);

// The route the auth screens open pages with (the default transition).
ui::AppPageRoute standardRoute(ui::PageBuilder builder);

} // namespace authui
} // namespace qd
