#include "designer/controls/tool_glyphs.h"

#include <QBitmap>
#include <QFile>
#include <QPainter>

QPixmap KXToolPixmap(const QString& resourceName, const QString& caption, int size) {
    const QString path = ":/kxreport/bitmaps/" + resourceName.toUpper() + ".bmp";
    if (QFile::exists(path)) {
        QPixmap stored(path);
        // The bottom-left pixel is the transparent colour, as with the stored toolbar glyphs.
        stored.setMask(stored.createMaskFromColor(stored.toImage().pixelColor(0, stored.height() - 1)));
        return stored;
    }
    QPixmap placeholder(size, size);
    placeholder.fill(Qt::transparent);
    QPainter painter(&placeholder);
    painter.setPen(QColor(0x40, 0x40, 0x80));
    painter.drawRect(1, 1, size - 3, size - 3);
    QFont font = painter.font();
    font.setPixelSize(size * 2 / 3);
    painter.setFont(font);
    const QString letter =
        caption.isEmpty() ? resourceName.right(1) : caption.right(caption.size() > 2 ? 2 : 1);
    painter.drawText(placeholder.rect(), Qt::AlignCenter, letter.left(1));
    return placeholder;
}

QIcon KXToolGlyph(const QString& resourceName, const QString& caption) {
    return QIcon(KXToolPixmap(resourceName, caption));
}
