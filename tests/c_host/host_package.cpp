// The host maker's package as a C host would use it: the host's connections, its current user
// and its printer choice are C++ objects of the platform library, which a C program can neither
// make nor assign, so a host maker's package (C++) fills them and offers plain C calls.
// This one serves the C host test; it also queues the answers a person would give to the
// print-format and print dialogs, through the hook the tests answer dialogs with.
#include "core/pages/band_view.h"
#include "core/printer/printer.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "platform/rtl/streams.h"
#include "support/band_layouts.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/hostlib/host_services.h"
#include "platform/printing/qt_print_system.h"
#include "platform/rtl/codepage.h"

#include <QDialog>
#include <QSqlQuery>
#include <QVariant>
#include <QToolButton>

#include <memory>

namespace {

struct Host {
    TADOConnection System;
    TADOConnection Business;
    TZNUser User{KX_ANSI("管理员"), true};
};

Host& TheHost() {
    static Host* host = new Host;
    return *host;
}

// Writes the layout as the key's first band layout row named `name`.
int StoreLayout(const char* key, const char* name, TKXReport& report) {
    TMemoryStream stream;
    report.SaveToStream(stream);
    QSqlQuery query(GConnect_SYS->Database());
    query.prepare("INSERT INTO report_module_kx (group_code, xh, report_name, rpttype, report_data) "
                  "VALUES (?, 1, ?, ?, ?)");
    query.addBindValue(QString::fromUtf8(key));
    query.addBindValue(cp936::ToUnicode(name));
    query.addBindValue(QString::fromUtf8("标准式"));
    query.addBindValue(QByteArray(reinterpret_cast<const char*>(stream.Memory()), int(stream.Size())));
    return query.exec() ? 1 : 0;
}

} // namespace

extern "C" {

// Names the SQLite databases of the host's data folder as its connections; they open when the
// library first reads them. Null leaves the host without connections.
__attribute__((visibility("default"))) void kx_host_connect(const char* dataFolder) {
    if (!dataFolder) {
        GConnect_SYS = GConnect_data = nullptr;
        curruser = nullptr;
        return;
    }
    Host& host = TheHost();
    host.System.Close();
    host.Business.Close();
    host.System.SetConnectionString("Provider=SQLite;Data Source=" + AnsiString(dataFolder) + "/system.db");
    host.Business.SetConnectionString("Provider=SQLite;Data Source=" + AnsiString(dataFolder) + "/library.db");
    GConnect_SYS = &host.System;
    GConnect_data = &host.Business;
    curruser = &host.User;
}

// Stores a band layout of the key that needs none of the host's datasets (a C host can pass
// none): a title band with one line of text. Answers whether the row was written.
__attribute__((visibility("default"))) int kx_host_store_layout(const char* key, const char* name, const char* text) {
    TKXReport report;
    TKXReportPage& page = *report.Pages().AddReportPage();
    AddBand<TKXBandReportTitle>(page, "ReportTitle1", 0);
    AddMemo(page, 0, 0, text);
    return StoreLayout(key, name, report);
}

// Stores a band layout of the key whose master band runs over the dialog's KxdsMaster: a C host
// passes no master dataset, so its build cannot open it. Answers whether the row was written.
__attribute__((visibility("default"))) int kx_host_store_master_layout(const char* key, const char* name) {
    TKXReport report;
    TKXReportPage& page = *report.Pages().AddReportPage();
    AddBand<TKXBandMasterData>(page, "MasterData1", 0)->SetDataSetName("KxdsMaster");
    AddMemo(page, 0, 0, "[KxdsMaster.title]");
    return StoreLayout(key, name, report);
}

// Whether the current user prints without the print dialog (on at first).
__attribute__((visibility("default"))) void kx_host_print_without_dialog(int on) {
    TheHost().User.PrintWithoutDialog = on != 0;
}

// Prints the next jobs to the built-in PDF printer, into that file.
__attribute__((visibility("default"))) void kx_host_print_to(const char* pdfFile) {
    TKXPrinter& printer = KXPrinter();
    printer.SetPrinterIndex(KXPrinterList().Printers.IndexOf(PdfPrinterName()));
    printer.FileName = pdfFile ? AnsiString(pdfFile) : AnsiString();
}

// Answers the next print-format dialog with "打印F8" and closes it, then the print dialog with OK.
__attribute__((visibility("default"))) void kx_host_answer_print(void) {
    PushModalAnswer([](QDialog& dialog) {
        if (auto* print = dialog.findChild<QToolButton*>("BtnPrint")) print->click();
        return mrCancel;
    });
    PushModalAnswer(AcceptWith());
}

// The answers queued and not used; clears them.
__attribute__((visibility("default"))) int kx_host_unused_answers(void) {
    const int unused = PendingModalAnswers();
    ClearModalAnswers();
    return unused;
}

} // extern "C"
