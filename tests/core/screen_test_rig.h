#pragma once

// A window for the login and sign-up screen tests: the application's root
// navigator, whose first page is a nested navigator standing in for the
// gate's, over a scripted authentication service.

#include "fake_auth_service.h"

#include "core/auth/auth_notifier.h"
#include "core/clock.h"
#include "core/translations.h"
#include "core/ui/navigator.h"
#include "core/ui/page_route.h"
#include "core/ui/snack.h"
#include "core/app/app_theme.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextDocument>
#include <QtTest>

// Readable failures of comparisons with a text that may be absent.
template <>
inline char* QTest::toString<std::optional<QString>>(const std::optional<QString>& v)
{
    return v ? QTest::toString(QLatin1Char('"') + *v + QLatin1Char('"')) : qstrdup("none");
}

namespace qd::test {

struct ScreenRig {
    ScriptedAuthService service;
    LanguageNotifier language;
    TranslationsProvider translations{language};
    AuthNotifier auth{service, [this] { return languageCode(language.state()); }};
    FakeClock clock;
    QWidget window;
    ui::Navigator* root = nullptr;
    QPointer<ui::Navigator> inner;

    ScreenRig()
    {
        ui::setAnimationSpeedFactor(0.0);
        // The screens' look is the application's sheet, as in the app.
        applyAppTheme(false);
        language.setLanguage(LanguageType::en);
        window.resize(480, 860);
        root = new ui::Navigator(&window);
        root->resize(window.size());
        root->push(ui::AppPageRoute{[this]() -> QWidget* {
            inner = new ui::Navigator;
            inner->setObjectName(QStringLiteral("gateNavigator"));
            return inner;
        }});
        window.show();
    }

    const Translations& t() const { return translations.state(); }
    QString tr(const char* key) const { return t().tr(QString::fromLatin1(key)); }

    // Lets queued handlers, coroutine continuations and deferred deletes run.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QString snackText() const
    {
        ui::SnackBar* bar = ui::currentSnackBar(&window);
        return bar ? bar->text() : QString();
    }
};

template <typename T = QWidget>
T* child(QWidget* screen, const char* name)
{
    T* w = screen ? screen->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!w)
        qWarning("no child named %s", name);
    return w;
}

// Where the link at the end of a centred one-line rich-text label is drawn:
// the middle of its text (the link is set semi-bold).
inline QPoint linkCentre(const QLabel* label)
{
    QTextDocument doc;
    doc.setHtml(label->text());
    const QString plain = doc.toPlainText();
    const QString linkText = plain.mid(plain.lastIndexOf(QLatin1Char(' ')) + 1);
    const QString before = plain.left(plain.size() - linkText.size());
    QFont bold = label->font();
    bold.setWeight(QFont::DemiBold);
    const int beforeWidth = label->fontMetrics().horizontalAdvance(before);
    const int linkWidth = QFontMetrics(bold).horizontalAdvance(linkText);
    const QRect area = label->contentsRect();
    const int start = area.left() + (area.width() - beforeWidth - linkWidth) / 2;
    return {start + beforeWidth + linkWidth / 2, area.center().y()};
}

// A click as the user makes it: nothing happens on a hidden or disabled
// button; on a label, the click goes to its link.
inline void click(QWidget* screen, const char* name)
{
    auto* w = child<QWidget>(screen, name);
    QVERIFY(w);
    if (w->isVisibleTo(screen->window())) {
        if (auto* label = qobject_cast<QLabel*>(w))
            QTest::mouseClick(label, Qt::LeftButton, {}, linkCentre(label));
        else
            QTest::mouseClick(w, Qt::LeftButton);
    }
    ScreenRig::settle();
}

inline void type(QWidget* screen, const char* name, const QString& text)
{
    auto* edit = child<QLineEdit>(screen, name);
    QVERIFY(edit);
    edit->clear();
    QTest::keyClicks(edit, text);
}

inline void pressEnter(QWidget* screen, const char* name)
{
    auto* edit = child<QLineEdit>(screen, name);
    QVERIFY(edit);
    QTest::keyClick(edit, Qt::Key_Return);
    ScreenRig::settle();
}

// The text a label shows, or none while it is hidden.
inline std::optional<QString> shown(QWidget* screen, const char* name)
{
    auto* w = child<QWidget>(screen, name);
    if (!w || !w->isVisibleTo(screen->window()))
        return std::nullopt;
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    return QString();
}

} // namespace qd::test
