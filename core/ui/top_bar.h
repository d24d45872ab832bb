#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace qd {
class Translations;
}

namespace qd::ui {

// The top bar of the list screens: a house button (and, with showBack, a
// back chevron that closes the current page when the navigator can), the
// title, and extra actions at the right.
QWidget* buildTopNavigationBar(QWidget* parent, const Translations& translations,
                               std::function<void()> onHome, const QString& title,
                               const QList<QWidget*>& actions = {}, bool showBack = false);

} // namespace qd::ui
