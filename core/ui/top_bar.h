#pragma once

#include <QList>
#include <QString>
#include <functional>

class QToolButton;
class QWidget;

namespace qd {
class Translations;
}

namespace qd::ui {

inline constexpr int kAppBarHeight = 52;
inline constexpr double kAppBarTitleLetterSpacing = -0.2;

// The top bar of the list screens: a house button (and, with showBack, a
// back chevron that closes the current page when the navigator can), the
// title centred on the bar, and extra actions at the right. 52 pixels high,
// styled as the "appBar" kind.
QWidget* buildTopNavigationBar(QWidget* parent, const Translations& translations,
                               std::function<void()> onHome, const QString& title,
                               const QList<QWidget*>& actions = {}, bool showBack = false);

// The bar under buildTopNavigationBar: the leading widget (none: an empty
// column), the title centred on the whole bar and the actions at the right.
QWidget* buildTitleBar(QWidget* parent, const QString& title, QWidget* leading, const QList<QWidget*>& actions = {});

// A 32-pixel icon button of a bar, drawn in the primary text colour.
QToolButton* appBarIconButton(QWidget* parent, char16_t glyph, const QString& tooltip, const char* name);

} // namespace qd::ui
