#include "core/ui/top_bar.h"

#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace qd::ui {

namespace {
QToolButton* compactIconButton(QWidget* parent, char16_t glyph, const QString& tooltip, const char* name)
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
} // namespace

QWidget* buildTopNavigationBar(QWidget* parent, const Translations& translations, std::function<void()> onHome,
                               const QString& title, const QList<QWidget*>& actions, bool showBack)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("topNavigationBar"));
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* leading = new QWidget(bar);
    leading->setObjectName(QStringLiteral("topBarLeading"));
    leading->setFixedWidth(showBack ? 78 : 56);
    auto* lead = new QHBoxLayout(leading);
    lead->setContentsMargins(8, 0, 0, 0);
    lead->setSpacing(2);
    auto* home = compactIconButton(leading, icon::home, translations.tr(QStringLiteral("navHome")), "navHomeButton");
    QObject::connect(home, &QToolButton::clicked, bar, [onHome] {
        if (onHome)
            onHome();
    });
    lead->addWidget(home);
    if (showBack) {
        auto* back =
            compactIconButton(leading, icon::chevronLeft, translations.tr(QStringLiteral("navBack")), "navBackButton");
        QObject::connect(back, &QToolButton::clicked, bar, [bar] {
            if (Navigator* nav = Navigator::of(bar); nav && nav->canPop())
                nav->maybePop();
        });
        lead->addWidget(back);
    }
    lead->addStretch();
    row->addWidget(leading);

    auto* label = new QLabel(title, bar);
    label->setObjectName(QStringLiteral("topBarTitle"));
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 1.25);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    row->addWidget(label, 1);

    for (QWidget* action : actions) {
        action->setParent(bar);
        row->addWidget(action);
    }
    if (!actions.isEmpty())
        row->addSpacing(4);
    return bar;
}

} // namespace qd::ui
