/*
 * Builds title bars out of plain widgets and layouts. buildTopNavigationBar prepares a box with
 * the home and back buttons and hands it to buildTitleBar, which takes it and the actions as
 * children and lays them out around the title. The click handlers are tied to the leading box and
 * end with it.
 */
#include "core/ui/top_bar.h"

#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"
#include "core/ui/style.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace qd::ui {

QToolButton* appBarIconButton(QWidget* parent, char16_t glyph, const QString& tooltip, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(materialIcon(glyph, primaryTextColor(), 20));
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(32, 32);
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QWidget* buildTopNavigationBar(QWidget* parent, const Translations& translations, std::function<void()> onHome,
                               const QString& title, const QList<QWidget*>& actions, bool showBack)
{
    auto* leading = new QWidget(parent);
    // The fixed width is also the minimum width that buildTitleBar reads. With the back button 8 +
    // 32 + 2 + 32 = 74 fits into 78; without it 8 + 32 = 40 fits into 56.
    leading->setFixedWidth(showBack ? 78 : 56);
    auto* lead = new QHBoxLayout(leading);
    lead->setContentsMargins(8, 0, 0, 0);
    lead->setSpacing(2);
    auto* home = appBarIconButton(leading, icon::home, translations.tr(QStringLiteral("navHome")), "navHomeButton");
    QObject::connect(home, &QToolButton::clicked, leading, [onHome] {
        if (onHome)
            onHome();
    });
    lead->addWidget(home);
    if (showBack) {
        auto* back =
            appBarIconButton(leading, icon::chevronLeft, translations.tr(QStringLiteral("navBack")), "navBackButton");
        QObject::connect(back, &QToolButton::clicked, leading, [leading] {
            // The navigator is looked up at each click, so the bar need not be inside one while it
            // is built. With no navigator, or nothing to pop, the click does nothing.
            if (Navigator* nav = Navigator::of(leading); nav && nav->canPop())
                nav->maybePop();
        });
        lead->addWidget(back);
    }
    lead->addStretch();
    auto* bar = buildTitleBar(parent, title, leading, actions);
    // Replaces the name "titleBar" that buildTitleBar has just set, so it must come after that
    // call.
    bar->setObjectName(QStringLiteral("topNavigationBar"));
    return bar;
}

// The bar becomes the parent of the leading widget and of each action, so the caller must not
// delete them or put them in a second bar. The leading widget may be null, an action may not.
QWidget* buildTitleBar(QWidget* parent, const QString& title, QWidget* leading, const QList<QWidget*>& actions)
{
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("titleBar"));
    setKind(bar, kind::appBar);
    bar->setFixedHeight(kAppBarHeight);
    // Three columns: the leading buttons, the title centred on the whole
    // bar (its side columns are as wide as the wider of the two), the actions.
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    if (!leading)
        leading = new QWidget(bar);
    leading->setParent(bar);
    leading->setObjectName(QStringLiteral("topBarLeading"));
    grid->addWidget(leading, 0, 0, Qt::AlignLeft);

    auto* trailing = new QWidget(bar);
    trailing->setObjectName(QStringLiteral("topBarActions"));
    auto* trail = new QHBoxLayout(trailing);
    trail->setContentsMargins(0, 0, actions.isEmpty() ? 0 : 4, 0);
    trail->setSpacing(0);
    for (QWidget* action : actions) {
        action->setParent(trailing);
        trail->addWidget(action);
    }
    grid->addWidget(trailing, 0, 2, Qt::AlignRight);

    auto* label = new QLabel(title, bar);
    label->setObjectName(QStringLiteral("topBarTitle"));
    setKind(label, kind::appBarTitle);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, kAppBarTitleLetterSpacing);
    label->setFont(f);
    grid->addWidget(label, 0, 1);

    // Measured once the actions are in their layout. minimumWidth() is asked too because a fixed
    // width does not show in sizeHint(). With 78 at the left and 100 at the right both columns get
    // 100; left unequal, they would put the title 11 pixels left of the centre.
    const int side = std::max({leading->minimumWidth(), leading->sizeHint().width(), trailing->sizeHint().width()});
    grid->setColumnMinimumWidth(0, side);
    grid->setColumnMinimumWidth(2, side);
    grid->setColumnStretch(1, 1);
    return bar;
}

} // namespace qd::ui
