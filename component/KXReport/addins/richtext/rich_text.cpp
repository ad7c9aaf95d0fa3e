/*
 * Keeps a rich text as a QTextDocument beside the RTF bytes it was read from, and copies ranges
 * between documents. The document's modified flag decides which of the two counts: LoadRtf and
 * Clear reset it, an edit such as Delete sets it, and Rtf then writes anew from the document.
 * Assign goes through Rtf and LoadRtf, so the copy takes over the same bytes.
 */
#include "addins/richtext/rich_text.h"

#include "addins/richtext/rtf_reader.h"
#include "addins/richtext/rtf_writer.h"
#include "core/base/resource_manager.h"
#include "platform/rtl/codepage.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocumentFragment>

KX_DEFINE_CLASS(TJvRichEdit, TPersistent)

TJvRichEdit::TJvRichEdit() {
    QFont font(cp936::ToUnicode(KXLoadText(47444)));
    font.setPointSize(11);
    FDocument.setDefaultFont(font);
    FDocument.setDocumentMargin(0);
    FDocument.setUndoRedoEnabled(false);
}

void TJvRichEdit::LoadRtf(const QByteArray& rtf) {
    KXReadRtf(rtf, FDocument);
    FRtf = rtf;
    // Filling the document can mark it modified; without this reset Rtf would write new RTF
    // instead of giving back the stored bytes.
    FDocument.setModified(false);
}

QByteArray TJvRichEdit::Rtf() const {
    return FDocument.isModified() || FRtf.isEmpty() ? KXWriteRtf(FDocument) : FRtf;
}

void TJvRichEdit::Assign(const TPersistent* source) {
    if (auto* edit = dynamic_cast<const TJvRichEdit*>(source)) {
        if (edit != this) LoadRtf(edit->Rtf());
        return;
    }
    TPersistent::Assign(source);
}

void TJvRichEdit::Clear() {
    FDocument.clear();
    FRtf.clear();
    FDocument.setModified(false);
}

void TJvRichEdit::Delete(int from, int to) {
    // An end past the text is cut back, and an empty or reversed range changes nothing, so the
    // stored RTF stays in use.
    to = std::min(to, Length());
    if (from >= to) return;
    QTextCursor cursor(&FDocument);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void KXCopyRange(const QTextDocument& source, int from, QTextDocument& target) {
    target.clear();
    target.setDefaultFont(source.defaultFont());
    target.setDocumentMargin(source.documentMargin());
    // A fragment carries just the names of its pictures, so their data has to be handed to the
    // target separately.
    for (const QTextFormat& format : source.allFormats())
        if (format.isImageFormat()) {
            const QUrl name(format.toImageFormat().name());
            target.addResource(QTextDocument::ImageResource, name,
                               source.resource(QTextDocument::ImageResource, name));
        }
    QTextCursor range(const_cast<QTextDocument*>(&source));
    // The last cursor position is characterCount() - 1, as the count includes the final paragraph
    // separator.
    range.setPosition(std::clamp(from, 0, source.characterCount() - 1));
    range.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QTextCursor(&target).insertFragment(range.selection());
}

QByteArray KXReadRichFile(const AnsiString& fileName) {
    QFile file(cp936::ToUnicode(fileName));
    if (!file.open(QIODevice::ReadOnly)) throw EFOpenError(KXRtlText(rtltext::FileOpen, {fileName, KXSystemErrorText(errno)}));
    return file.readAll();
}
