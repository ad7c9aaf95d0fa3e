#pragma once
// Reading RTF into a text document: fonts and their character sets (code page 936 text in
// \'hh escapes), sizes, colours, bold, italic, underline, strike-out, super- and subscript,
// paragraphs with indents, spacing and alignment, bullets, and PNG, JPEG and device-independent
// bitmap pictures. Unknown control words and destinations are skipped without losing the text
// around them; damaged input gives whatever could be read and never throws.
#include <QByteArray>

class QTextDocument;

// Replaces the document's content by the RTF's. Text that is not RTF at all is taken as plain
// code page 936 text.
void KXReadRtf(const QByteArray& rtf, QTextDocument& document);

// The resource scheme under which pictures read from RTF are added to the document.
inline constexpr const char* KXRtfPictureScheme = "rtfpict";
