/*
 * Runs widget builders so that a failure gives a substitute view instead of an exception.
 * buildOrPlaceholder catches whatever the builder throws, logs it, and turns to the view installed
 * with setBuildFailureView, or to buildErrorPlaceholder when none is set.
 */
#include "core/ui/error_placeholder.h"

#include "core/errors.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"

#include <QDebug>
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
    // Together with the stretch at the end, this keeps the icon and text in the middle of the
    // height.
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
    // Styled by object name in the application's sheet (grey, 14 px); the
    // same values by hand for a failure before the sheet is installed.
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, QColor(0xFF6B7280));
    text->setPalette(palette);
    QFont font = text->font();
    font.setPixelSize(14);
    text->setFont(font);
    column->addWidget(text);
    column->addStretch();
    return box;
}

} // namespace qd::ui

namespace qd::ui {

namespace {
FailureViewBuilder& failureView()
{
    // Created on first use, so it exists even if another file's static initialisation asks for it.
    static FailureViewBuilder builder;
    return builder;
}
} // namespace

void setBuildFailureView(FailureViewBuilder builder) { failureView() = std::move(builder); }
bool hasBuildFailureView() { return bool(failureView()); }

QWidget* buildOrPlaceholder(const std::function<QWidget*()>& builder)
{
    try {
        return builder();
    } catch (...) {
        // std::current_exception is null outside a handler, so the text is taken here.
        qDebug().noquote() << QStringLiteral("[build] ") + errorText(std::current_exception());
    }
    // Outside the try block: what the failure view itself throws reaches the caller. The
    // placeholder is made without a parent, so the caller must give it one or delete it.
    return failureView() ? failureView()() : buildErrorPlaceholder();
}

} // namespace qd::ui
