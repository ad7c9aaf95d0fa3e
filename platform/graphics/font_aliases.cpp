// Layouts name the fonts of a Chinese Windows desktop ("宋体", "黑体", "Arial", ...). The alias
// table that maps them to installed fonts is compiled into the library and added to this
// process's fontconfig configuration whenever an application object starts: fonts resolve the
// same for every user and every way the library is installed, and no other program's fonts
// change.
#include "platform/graphics/font_aliases.h"

#include "platform/graphics/font_warmup.h"

#include <QCoreApplication>
#include <QFile>
#include <QXmlStreamReader>
#include <QtGlobal>

#include <fontconfig/fontconfig.h>

// The table's resource registers itself when the library's static objects are made. A host that
// made its application object before it loaded the library runs the loader below in that same
// phase, possibly first: it registers the resource itself (registering twice is harmless).
static void RegisterAliasTable() {
    Q_INIT_RESOURCE(kxplatform_fonts);
}

namespace {

constexpr char AliasTable[] = ":/kxplatform/fontconfig/60-kxreport-aliases.conf";

void LoadFontAliases() {
    RegisterAliasTable();
    QFile file(AliasTable);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("kxplatform: the font alias table is missing from the library");
        return;
    }
    const QByteArray table = file.readAll(); // zero-terminated, as fontconfig reads it
    FcConfig* config = FcConfigGetCurrent();
    if (!config ||
        !FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(table.constData()), FcTrue))
        qWarning("kxplatform: the font alias table could not be loaded");
    StartFontWarmUp();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(LoadFontAliases)

QStringList FontAliasFamilies() {
    RegisterAliasTable();
    QStringList names;
    QFile file(AliasTable);
    if (!file.open(QIODevice::ReadOnly)) return names;
    QXmlStreamReader xml(&file);
    bool named = true; // the first family of each alias is the name it maps
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"alias")
            named = false;
        else if (!named && xml.isStartElement() && xml.name() == u"family") {
            names << xml.readElementText();
            named = true;
        }
    }
    return names;
}
