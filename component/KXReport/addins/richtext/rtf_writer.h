#pragma once
// Writing a text document as RTF (code page 936, with \uN for characters outside it): the font
// and colour tables, character and paragraph formats, bullets and pictures (as PNG), in the
// forms the reader reads back.
#include <QByteArray>

class QTextDocument;

QByteArray KXWriteRtf(const QTextDocument& document);
