// The rich-text objects' RTF reader: the input is read into a document, drawn once, written
// back and read again. Damaged RTF must give what can be read, never a crash or a hang.
#include "addins/richtext/rtf_reader.h"
#include "addins/richtext/rtf_writer.h"
#include "fuzz_support.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray rtf(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument document;
    KXReadRtf(rtf, document);
    document.setTextWidth(200);
    QImage image(64, 64, QImage::Format_RGB32);
    QPainter painter(&image);
    document.drawContents(&painter, QRectF(0, 0, 64, 64));
    painter.end();
    QTextDocument again;
    KXReadRtf(KXWriteRtf(document), again);
    return 0;
}
