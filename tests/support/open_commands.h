#pragma once
// Reading a file of each kind as the designers' and the preview's open commands read it, with
// what they raise turned into the message that names the file.
#include "core/datasource/dictionary.h"
#include "core/report/report.h"
#include "core/storage/end_pages.h"
#include "core/storage/unreadable_file.h"
#include "grid/grid_report.h"
#include "grid/master/report_master.h"
#include "platform/rtl/streams.h"

// `prepared` is the report whose prepared pages a prepared-report file is checked against.
inline void ReadAsOpened(TKXFileKind kind, const AnsiString& file, TKXReport& prepared) {
    KXReadingFile(kind, file, [&] {
        TKXReport target;
        TKXGridReport gridTarget;
        TKXCustomReportMaster master;
        switch (kind) {
        case TKXFileKind::Report:
            target.LoadFromFile(file);
            break;
        case TKXFileKind::Template:
        case TKXFileKind::GridTemplate:
            target.LoadTemplate(file, nullptr, nullptr);
            break;
        case TKXFileKind::Dictionary:
            target.Dictionary().LoadFromFile(file);
            break;
        case TKXFileKind::PreparedReport:
            KXCheckPreparedFile(prepared.EndPages().Report(), file);
            break;
        case TKXFileKind::GridReport: {
            TFileStream stream(file, fmOpenRead);
            gridTarget.LoadFromStream(stream);
            break;
        }
        case TKXFileKind::ReportMaster:
            master.LoadFromFile(file);
            break;
        }
    });
}
