#pragma once

// The check that a screen keeps to the application's one style sheet.

#include "core/ui/style.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

// Every widget of a tree that brings its own sheet, asks for a kind or a
// tone the application's sheet does not know, or still sets one of the
// property names the sheet no longer reads.
namespace qd::test {

inline QStringList styleFaults(const QWidget* root, const QString& sheet)
{
    QStringList faults;
    QList<const QWidget*> all{root};
    for (const QWidget* w : root->findChildren<QWidget*>())
        all << w;
    for (const QWidget* w : all) {
        const QString name = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
        if (!w->styleSheet().isEmpty())
            faults << name + QStringLiteral(" sets its own sheet");
        // The names screens used before the one sheet; it reads none of them.
        for (const char* retired : {"card", "textRole"})
            if (w->property(retired).isValid())
                faults << name + QStringLiteral(" sets the retired property ") + QLatin1String(retired);
        for (const char* property : {ui::kKindProperty, ui::kToneProperty}) {
            const QString value = w->property(property).toString();
            const QString selector = QStringLiteral("[%1=\"%2\"]").arg(QLatin1String(property), value);
            if (!value.isEmpty() && !sheet.contains(selector))
                faults << name + QStringLiteral(" asks for unknown ") + selector;
        }
    }
    return faults;
}

inline QStringList styleFaults(const QWidget* root)
{
    return styleFaults(root, qApp->styleSheet());
}

} // namespace qd::test
