#include "designer/controls/tool_glyphs.h"

#include "designer/controls/tool_glyphs_drawn.h"

#include <QBitmap>
#include <QFile>
#include <QHash>
#include <QPainter>

namespace {

// The icon theme the common commands are drawn from, whatever theme the desktop uses (an
// offscreen or bare X session has none).
const char* const GlyphTheme = "breeze";
const char* const ThemeFolder = "/usr/share/icons";

// Common commands, by the band designer's button names and the grid designer's action names,
// with the theme icon that shows each.
const struct {
    const char* Names;
    const char* Icon;
} ThemeGlyphs[] = {
    {"btnFileNew NewButton", "document-new"},
    {"btnFileOpen OpenButton", "document-open"},
    {"btnFileSave Save", "document-save"},
    {"btnAutoSave", "document-save-all"},
    {"btnPrint Print", "document-print"},
    {"btnPreview Preview", "document-print-preview"},
    {"btnCut Cut", "edit-cut"},
    {"btnCopy Copy", "edit-copy"},
    {"btnPaste Paste", "edit-paste"},
    {"btnUndo Undo", "edit-undo"},
    {"btnRedo Redo", "edit-redo"},
    {"btnSelectAll", "edit-select-all"},
    {"btnBringtoFront", "object-order-front"},
    {"btnSendtoBack", "object-order-back"},
    {"btnExit Exit", "application-exit"},
    {"btnBold Bold", "format-text-bold"},
    {"btnItalic Italic", "format-text-italic"},
    {"btnUnderline Underline", "format-text-underline"},
    {"btnAlignLeft AlignLeft", "format-justify-left"},
    {"btnAlignCenter AlignCenter", "format-justify-center"},
    {"btnAlignRight AlignRight", "format-justify-right"},
    {"btnAlignJustify AlignJustify", "format-justify-fill"},
    {"btnAlignTop AlignTop", "align-vertical-top"},
    {"btnAlignMiddle AlignMiddle", "align-vertical-center"},
    {"btnAlignBottom AlignBottom", "align-vertical-bottom"},
    {"btnFirstPage", "go-first"},
    {"btnPriorPage", "go-previous"},
    {"btnNextPage", "go-next"},
    {"btnLastPage", "go-last"},
};

QString ThemeIcon(const QString& name) {
    static const QHash<QString, QString> index = [] {
        QHash<QString, QString> names;
        for (const auto& glyph : ThemeGlyphs)
            for (const QString& each : QString(glyph.Names).split(' ', Qt::SkipEmptyParts))
                names.insert(each.toLower(), glyph.Icon);
        return names;
    }();
    return index.value(name.toLower());
}

// The theme icon drawn at the size. The theme is chosen only while the icon is drawn, so the
// host's own theme stays as it was. Toolbar-sized themes draw 22 pixels; 24-pixel glyphs get
// that drawing centred rather than scaled.
QPixmap ThemePixmap(const QString& icon, int size) {
    if (!QIcon::themeSearchPaths().contains(ThemeFolder))
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << ThemeFolder);
    const QString previous = QIcon::themeName();
    QIcon::setThemeName(GlyphTheme);
    const int drawn = size > 22 && size < 32 ? 22 : size;
    const QPixmap themed = QIcon::fromTheme(icon).pixmap(drawn, drawn);
    QIcon::setThemeName(previous);
    if (themed.isNull() || drawn == size) return themed;
    QPixmap centred(size, size);
    centred.fill(Qt::transparent);
    QPainter(&centred).drawPixmap((size - drawn) / 2, (size - drawn) / 2, themed);
    return centred;
}

QPixmap StoredPixmap(const QString& resourceName) {
    const QString path = ":/kxreport/bitmaps/" + resourceName.toUpper() + ".bmp";
    if (resourceName.isEmpty() || !QFile::exists(path)) return {};
    QPixmap stored(path);
    // The bottom-left pixel is the transparent colour, as with the stored toolbar glyphs.
    stored.setMask(stored.createMaskFromColor(stored.toImage().pixelColor(0, stored.height() - 1)));
    return stored;
}

// The theme's or the drawn glyph of the name; a null pixmap when it has neither.
QPixmap OwnPixmap(const QString& name, int size) {
    if (name.isEmpty()) return {};
    const QString icon = ThemeIcon(name);
    return icon.isEmpty() ? KXDrawnGlyph(name, size) : ThemePixmap(icon, size);
}

QPixmap Placeholder(const QString& resourceName, const QString& caption, int size) {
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

// The glyph at the toolbars', the palette's and double density's sizes, kept once made.
QIcon OwnIcon(const QString& name) {
    static QHash<QString, QIcon> made;
    const QString key = name.toLower();
    if (const auto found = made.constFind(key); found != made.cend()) return *found;
    QIcon icon;
    for (int size : {16, 24, 32}) {
        const QPixmap pixmap = OwnPixmap(name, size);
        if (pixmap.isNull()) break;
        icon.addPixmap(pixmap);
    }
    made.insert(key, icon);
    return icon;
}

} // namespace

QPixmap KXToolPixmap(const QString& resourceName, const QString& caption, int size) {
    if (QPixmap stored = StoredPixmap(resourceName); !stored.isNull()) return stored;
    if (QPixmap own = OwnPixmap(resourceName, size); !own.isNull()) return own;
    return Placeholder(resourceName, caption, size);
}

QIcon KXToolGlyph(const QString& resourceName, const QString& caption) {
    if (QPixmap stored = StoredPixmap(resourceName); !stored.isNull()) return QIcon(stored);
    if (QIcon own = OwnIcon(resourceName); !own.isNull()) return own;
    return QIcon(Placeholder(resourceName, caption, 24));
}

QIcon KXToolGlyph(const QObject& named) {
    return KXToolGlyph(named.objectName(), named.objectName().left(2));
}

bool KXHasToolGlyph(const QString& name) {
    return !StoredPixmap(name).isNull() || !OwnPixmap(name, 16).isNull();
}
