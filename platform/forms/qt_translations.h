#pragma once
// Qt's own dialogs (file dialogs, message-box buttons, printer dialogs) in the program's
// language, from the translations Debian installs with Qt.
#include <QString>

// The language of a font character set of the string table: 134 simplified Chinese ("zh_CN"),
// 136 traditional Chinese ("zh_TW"), 128 Japanese, 129 Korean; empty (Qt's English) for others.
QString KXLanguageOfCharset(int charset);
// Installs Qt's translations of `language` into the application once; a second call, or one
// for another language, changes nothing. False when none were found (or the language is empty).
bool KXLoadQtTranslations(const QString& language);
