// Small pieces the row card's boxes are built from.

#include "boq/card_parts.h"

#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/style.h"

#include <QHBoxLayout>
#include <QLabel>

namespace qd::card_parts {

// The colour is painted into the pixmap, so a later theme change does not reach it. The fixed
// square size also keeps the icon's size readable from the label's width.
QLabel* iconLabel(char16_t glyph, const QColor& color, int size, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setPixmap(ui::materialIcon(glyph, color, size).pixmap(size, size));
    l->setFixedSize(size, size);
    return l;
}

QLabel* themedIcon(char16_t glyph, int size, QWidget* parent)
{
    QLabel* l = iconLabel(glyph, ui::secondaryTextColor(), size, parent);
    // The pixmap cannot tell which glyph it shows, so the label carries the code itself. Labels
    // from iconLabel alone lack this property and keep their colour.
    l->setProperty("themedGlyph", int(glyph));
    return l;
}

void recolourThemedIcons(QWidget* root)
{
    // Searches all levels below root, but not root itself.
    const QList<QLabel*> labels = root->findChildren<QLabel*>();
    for (QLabel* l : labels) {
        const QVariant glyph = l->property("themedGlyph");
        if (glyph.isValid())
            l->setPixmap(ui::materialIcon(char16_t(glyph.toInt()), ui::secondaryTextColor(), l->width())
                             .pixmap(l->size()));
    }
}

QLabel* caption(QWidget* parent)
{
    auto* l = new QLabel(parent);
    ui::setKind(l, ui::kind::caption);
    return l;
}

// The caption is left empty for the caller to fill through title; w owns both labels.
QWidget* titled(char16_t glyph, QLabel*& title, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(themedIcon(glyph, 16, w));
    title = caption(w);
    row->addWidget(title);
    return w;
}

} // namespace qd::card_parts
