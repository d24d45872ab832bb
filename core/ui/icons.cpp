/*
 * Draws glyphs of the bundled icon font into icons; the font is registered on the first call and
 * its family name reused.
 */
#include "core/ui/icons.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>

namespace qd::ui {

QString iconFontFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

QIcon materialIcon(char16_t glyph, const QColor& color, int size)
{
    // Twice the pixels at a ratio of 2 stay sharp on dense screens. Painting uses logical units,
    // so size 24 fills a 48-pixel pixmap through a 24 by 24 rectangle.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(iconFontFamily());
    font.setPixelSize(size);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(QChar(glyph)));
    p.end();
    return QIcon(pixmap);
}

} // namespace qd::ui
