#pragma once
// The rich text an object holds: a text document with the RTF it was read from. The RTF comes
// back byte for byte until the text changes, so that layouts round-trip; after a change it is
// written from the document.
#include "platform/rtl/object.h"

#include <QByteArray>
#include <QTextDocument>

class TJvRichEdit : public TPersistent {
    KX_CLASS(TJvRichEdit)
  public:
    TJvRichEdit();

    QTextDocument& Document() { return FDocument; }
    const QTextDocument& Document() const { return FDocument; }
    void LoadRtf(const QByteArray& rtf);
    QByteArray Rtf() const;
    // Copies another rich edit's text through its RTF.
    void Assign(const TPersistent* source) override;
    void Clear();
    // Characters, a paragraph break and a picture counting one each.
    int Length() const { return FDocument.characterCount() - 1; }
    bool Empty() const { return Length() == 0; }
    // Removes the characters from `from` up to `to`.
    void Delete(int from, int to);

  private:
    QTextDocument FDocument;
    QByteArray FRtf;
};

// The bytes of an RTF or text file; EFOpenError when it can't be read.
QByteArray KXReadRichFile(const AnsiString& fileName);

// The document's text from character `from` to its end, in a document of its own.
void KXCopyRange(const QTextDocument& source, int from, QTextDocument& target);
