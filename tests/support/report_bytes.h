#pragma once
// A report's layout as the bytes it saves: what the designer tests compare before and after a
// change, an undo or a cancelled dialog.
#include "core/report/report.h"
#include "support/stream_bytes.h"

#include <QByteArray>

inline QByteArray LayoutBytes(TKXReport& report) {
    TMemoryStream stream;
    report.SaveToStream(stream);
    return QByteArray::fromStdString(StreamBytes(stream));
}
