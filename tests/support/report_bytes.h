#pragma once
// A report's layout as the bytes it saves: what the designer tests compare before and after a
// change, an undo or a cancelled dialog.
#include "core/report/report.h"
#include "support/stream_bytes.h"

#include <QByteArray>

#include <memory>
#include <string>

inline QByteArray LayoutBytes(TKXReport& report) {
    TMemoryStream stream;
    report.SaveToStream(stream);
    return QByteArray::fromStdString(StreamBytes(stream));
}

// A report read from the bytes a layout saves.
inline std::unique_ptr<TKXReport> LayoutFromBytes(const std::string& bytes) {
    auto report = std::make_unique<TKXReport>();
    TMemoryStream stream;
    FillStream(stream, bytes);
    report->LoadFromStream(stream);
    return report;
}
