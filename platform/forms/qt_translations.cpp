/*
 * Maps a font character set to a Qt language code and loads the matching catalogue once, keeping
 * the installed translator in a static that later calls test first.
 */
#include "platform/forms/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QString KXLanguageOfCharset(int charset) {
    switch (charset) {
    case 134:
        return "zh_CN";
    case 136:
        return "zh_TW";
    case 128:
        return "ja";
    case 129:
        return "ko";
    default:
        return {};
    }
}

bool KXLoadQtTranslations(const QString& language) {
    static QTranslator* installed = nullptr;
    if (installed) return true;
    if (language.isEmpty() || !QCoreApplication::instance()) return false;
    auto* translator = new QTranslator(QCoreApplication::instance());
    // "qt" bundles the Qt modules' catalogues; "qtbase" alone holds the dialogs' texts.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // For "zh_CN" this tries qt_zh_CN, then qtbase_zh_CN. When neither loads, nothing is
    // remembered, so a later call may try again.
    if (!translator->load("qt_" + language, folder) && !translator->load("qtbase_" + language, folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}
