/*
 * Sets the properties that the style sheet's rules match and restyles widgets already polished.
 * The setters share setStyleProperty, which ignores a null widget and an unchanged value.
 */
#include "core/ui/style.h"

#include "core/ui/colors.h"

#include <QStyle>
#include <QWidget>

namespace qd::ui {

namespace {
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value)
{
    if (!widget || widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // A shown widget keeps the rules it matched until it is polished again.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}
} // namespace

void setKind(QWidget* widget, const char* kind)
{
    // A plain QWidget draws a sheet's background only when asked to.
    if (widget && kind)
        widget->setAttribute(Qt::WA_StyledBackground);
    // A null kind becomes an invalid QVariant, which removes the dynamic property.
    setStyleProperty(widget, kKindProperty, kind ? QVariant(QString::fromLatin1(kind)) : QVariant());
}

void setTone(QWidget* widget, const char* tone)
{
    setStyleProperty(widget, kToneProperty, tone ? QVariant(QString::fromLatin1(tone)) : QVariant());
}

void setStyleFlag(QWidget* widget, const char* name, bool on)
{
    // A property that was never set reads as false, so switching it off costs no restyling.
    if (widget && widget->property(name).toBool() != on)
        setStyleProperty(widget, name, on);
}

QString textWithLink(const QString& text, const QString& linkText, const QString& href, bool onColor)
{
    const QColor colour = onColor ? QColor(Qt::white) : linkColor();
    // One arg() call with all four strings fills the places in a single pass, so a "%2" inside the
    // text is not replaced in turn.
    return QStringLiteral("%1 <a href=\"%2\" style=\"color: %3; text-decoration: none; font-weight: 600;\">%4</a>")
        .arg(text.toHtmlEscaped(), href.toHtmlEscaped(), colour.name(), linkText.toHtmlEscaped());
}

} // namespace qd::ui
