#include "core/ui/error_placeholder.h"

#include "core/ui/colors.h"
#include "core/ui/icons.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qd::ui {

QWidget* buildErrorPlaceholder(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("errorPlaceholder"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addStretch();
    auto* icon = new QLabel(box);
    QColor red = QColor::fromRgba(kErrorRed);
    red.setAlphaF(0.5f);
    icon->setPixmap(materialIcon(icon::errorOutline, red, 48).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("Something went wrong"), box);
    text->setObjectName(QStringLiteral("errorPlaceholderText"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: #6B7280; font-size: 14px;"));
    column->addWidget(text);
    column->addStretch();
    return box;
}

} // namespace qd::ui
