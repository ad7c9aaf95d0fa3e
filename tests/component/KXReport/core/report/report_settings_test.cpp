// A report's print settings kept between runs in the user's settings or an ini file, read back
// after every load; NewReport and ChangePrinter.
#include "../printer/printer_fixture.h"
#include "core/base/application.h"
#include "core/base/prop_access.h"
#include "core/base/registries.h"
#include "core/base/styles.h"
#include "core/pages/dialog_page.h"
#include "core/report/report.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/thread.h"
#include "platform/rtl/typinfo.h"
#include "platform/rtl/codepage.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

class ReportSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KXRegisterPageClasses();
        SetSettingsFolder(Folder.path());
        Report = MakeReport();
    }
    void TearDown() override { SetSettingsFolder({}); }

    // Three design pages, the middle one a dialog page, under the title "Loans".
    std::unique_ptr<TKXReport> MakeReport() {
        auto report = std::make_unique<TKXReport>();
        report->ReportInfo.Title = "Loans";
        report->Pages().AddReportPage();
        report->Pages().AddDialogPage();
        report->Pages().AddReportPage();
        report->SaveReportOptions.AutoLoadSaveSetting = true;
        return report;
    }
    TKXReportPage& PageOf(TKXReport& report, int index) {
        return dynamic_cast<TKXReportPage&>(*report.Pages().Pages(index));
    }
    void ChangeEverything(TKXReport& report) {
        report.Taoda = true;
        report.ColorPrint = false;
        report.DoublePass = true;
        report.mmPrintOffsetTop = 5000;
        report.mmPrintOffsetLeft = -1200;
        report.PrinterName = "Default Printer";
        for (int i : {0, 2}) {
            TKXReportPage& page = PageOf(report, i);
            page.MarginLeft = 1000 + i;
            page.MarginTop = 2000 + i;
            page.MarginRight = 3000 + i;
            page.MarginBottom = 4000 + i;
            page.PageBin = 15 + i;
        }
    }
    QString Text(const QString& file) {
        QFile f(QDir(Folder.path()).filePath(file));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        return QString::fromUtf8(f.readAll());
    }

    QTemporaryDir Folder;
    std::unique_ptr<TKXReport> Report;
};

} // namespace

// Saved into the user's settings or an ini file, and read back into a fresh report of the same
// name; dialog pages get no keys, though their index counts.
TEST_F(ReportSettingsTest, SettingsRoundTripInBothStores) {
    struct Case {
        bool Registry;
        QString File;
    };
    for (const Case& c : {Case{true, "Kalvexitronia/ReportSettings.ini"}, Case{false, "loans.ini"}}) {
        SCOPED_TRACE(c.File.toStdString());
        Report->SaveReportOptions.UseRegistry = c.Registry;
        Report->SaveReportOptions.IniFileName = "loans.ini";
        ChangeEverything(*Report);
        Report->SaveReportSetting();
        const QString text = Text(c.File);
        EXPECT_TRUE(text.contains("[Loans]"));
        for (const char* line : {"taoda=1", "mmPrintOffsetTop=5000", "mmPrintOffsetLeft=-1200",
                                 "ColorPrint=0", "DoublePass=1", "PrinterName=Default Printer", "PageCount=3",
                                 "Page_0_LeftMargin=1000", "Page_2_BottomMargin=4002", "Page_2_PageBin=17"})
            EXPECT_TRUE(text.contains(line)) << line;
        EXPECT_FALSE(text.contains("Page_1_")) << text.toStdString();

        std::unique_ptr<TKXReport> fresh = MakeReport();
        fresh->SaveReportOptions.Assign(Report->SaveReportOptions);
        fresh->SaveReportOptions.LoadReportSetting(*fresh, {});
        EXPECT_TRUE(fresh->Taoda);
        EXPECT_FALSE(fresh->ColorPrint);
        EXPECT_TRUE(fresh->DoublePass);
        EXPECT_EQ(fresh->mmPrintOffsetTop, 5000);
        EXPECT_EQ(fresh->mmPrintOffsetLeft, -1200);
        EXPECT_EQ(fresh->PrinterName, "Default Printer");
        EXPECT_EQ(PageOf(*fresh, 2).MarginTop, 2002);
        EXPECT_EQ(PageOf(*fresh, 2).MarginRight, 3002);
        EXPECT_EQ(PageOf(*fresh, 0).PageBin, 15);
    }
}

// A stored page count of 1 reads the keys of pages 0 and 1 only; a third page keeps its own.
TEST_F(ReportSettingsTest, StoredPageCountLimitsThePagesRead) {
    Report->SaveReportOptions.UseRegistry = false;
    Report->SaveReportOptions.IniFileName = "loans.ini";
    TIniFile store("loans.ini");
    store.WriteInteger("Loans", "PageCount", 1);
    for (int i : {0, 2})
        store.WriteInteger("Loans", "Page_" + std::to_string(i) + "_LeftMargin", 777);
    Report->SaveReportOptions.LoadReportSetting(*Report, {});
    EXPECT_EQ(PageOf(*Report, 0).MarginLeft, 777);
    EXPECT_EQ(PageOf(*Report, 0).MarginTop, 0); // a missing key reads 0
    EXPECT_EQ(PageOf(*Report, 2).MarginLeft, 15000);
}

// Nothing is read without automatic storage, without a name to store under or without the
// section; a handler of the report's replaces the storage; every load reads the settings.
TEST_F(ReportSettingsTest, WhenSettingsAreRead) {
    Report->SaveReportOptions.UseRegistry = false;
    Report->SaveReportOptions.IniFileName = "loans.ini";
    TIniFile store("loans.ini");
    store.WriteInteger("Loans", "mmPrintOffsetTop", 900);
    store.WriteInteger("report.kxf", "mmPrintOffsetTop", 800);

    Report->SaveReportOptions.AutoLoadSaveSetting = false;
    Report->SaveReportOptions.LoadReportSetting(*Report, {});
    EXPECT_EQ(Report->mmPrintOffsetTop, 0);
    Report->SaveReportOptions.AutoLoadSaveSetting = true;
    Report->ReportInfo.Title.clear();
    Report->FileName.clear();
    Report->SaveReportOptions.LoadReportSetting(*Report, {});
    EXPECT_EQ(Report->mmPrintOffsetTop, 0);
    Report->SaveReportOptions.LoadReportSetting(*Report, "Elsewhere");
    EXPECT_EQ(Report->mmPrintOffsetTop, 0);
    Report->FileName = "/some/folder/report.kxf";
    Report->SaveReportOptions.LoadReportSetting(*Report, {});
    EXPECT_EQ(Report->mmPrintOffsetTop, 800);

    Report->ReportInfo.Title = "Loans";
    int handled = 0;
    Report->OnLoadReportSetting = [&handled](TKXReport*) { ++handled; };
    Report->SaveReportOptions.LoadReportSetting(*Report, {});
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(Report->mmPrintOffsetTop, 800);
    Report->OnLoadReportSetting = nullptr;

    TMemoryStream layout;
    Report->SaveToStream(layout);
    layout.SetPosition(0);
    Report->mmPrintOffsetTop = 0;
    Report->LoadFromStream(layout);
    EXPECT_EQ(Report->mmPrintOffsetTop, 900);
}

// An ini file store without a file name stores nothing and reads nothing.
TEST_F(ReportSettingsTest, IniStoreWithoutFileNameDoesNothing) {
    Report->SaveReportOptions.UseRegistry = false;
    ChangeEverything(*Report);
    Report->SaveReportSetting();
    EXPECT_TRUE(QDir(Folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(ReportSettingsTest, NewReportStartsAFreshLayout) {
    ChangeEverything(*Report);
    Report->SetOption(0, true);
    Report->ConvertNulls = true;
    Report->FileName = "old.kxf";
    Report->NewReport();
    EXPECT_EQ(Report->Pages().Count(), 0);
    EXPECT_TRUE(Report->ColorPrint);
    EXPECT_FALSE(Report->Taoda);
    EXPECT_FALSE(Report->DoublePass);
    EXPECT_EQ(Report->mmPrintOffsetTop, 0);
    EXPECT_EQ(Report->mmPrintOffsetLeft, 0);
    EXPECT_EQ(Report->OptionWord, 0);
    EXPECT_EQ(Report->ReportInfo.Title, "");
    EXPECT_FALSE(Report->ConvertNulls);
    EXPECT_EQ(Report->FileName, KX_ANSI("未命名"));
}

class ChangePrinterTest : public FakePrintersTest {};

// A printer that is gone from the list shows "所选打印机错误" and the report stays on the
// printer it had; a working one takes the report and its pages.
TEST_F(ChangePrinterTest, MissingPrinterBringsTheOldOneBack) {
    Install({Printer("Office", {9, 11}, {{2100, 2970}, {1480, 2100}})}, "Office");
    KXRegisterPageClasses();
    TKXReport report;
    TKXReportPage* page = report.Pages().AddReportPage();
    page->ChangePaper(11, 0, 0, 0xFFFF, 0);
    const int office = KXPrinterList().Printers.IndexOf("Office");
    const int gone = KXPrinterList().Printers.Count();
    ASSERT_GE(office, 2);
    EXPECT_TRUE(report.ChangePrinter(0, office));
    EXPECT_EQ(report.PrinterName, "Office");
    EXPECT_EQ(report.ReportPrinter().PrinterIndex, office);
    EXPECT_EQ(page->PageSize, 11);

    QString message;
    PushModalAnswer([&message](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (!box) return mrCancel;
        message = box->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        return mrOk;
    });
    EXPECT_FALSE(report.ChangePrinter(office, gone));
    EXPECT_EQ(PendingModalAnswers(), 0);
    ClearModalAnswers();
    EXPECT_EQ(message, QString::fromUtf8("所选打印机错误"));
    EXPECT_EQ(report.PrinterName, "Office");
    EXPECT_EQ(report.ReportPrinter().PrinterIndex, office);
}

// Before any thread of the engine runs, reports print on the process-wide printer; once one
// has run, each report makes a printer of its own, keeps it and chooses printers on it.
TEST_F(ChangePrinterTest, ReportsGetTheirOwnPrinterOnceThreadsRun) {
    Install({Printer("Office", {9, 11}, {{2100, 2970}, {1480, 2100}})}, "Office");
    KXRegisterPageClasses();
    if (!IsMultiThread()) { // the flag stays set: an earlier test of this process may have run a thread
        TKXReport shared;
        EXPECT_EQ(&shared.ReportPrinter(), &KXPrinter());
    }
    struct EmptyThread : TThread {
        void Execute() override {}
    } thread;
    thread.Start();
    thread.WaitFor();

    TKXReport report;
    TKXPrinter& own = report.ReportPrinter();
    EXPECT_NE(&own, &KXPrinter());
    EXPECT_EQ(&report.ReportPrinter(), &own);
    EXPECT_EQ(own.PrinterIndex, 0);
    report.SelectPrinter("Office");
    EXPECT_EQ(own.GetPrinterName(), "Office");
    EXPECT_EQ(KXPrinter().PrinterIndex, 0);
    EXPECT_EQ(report.Pages().AddReportPage()->PageSize, own.PaperSize);
}

// The print defaults a host sets through the published properties.
TEST_F(ReportSettingsTest, PublishedPrintDefaults) {
    TKXReport report;
    EXPECT_EQ(GetOrdProp(report, "DefaultCopies"), 1);
    EXPECT_EQ(GetOrdProp(report, "DefaultCollate"), 1);
    EXPECT_EQ(GetOrdProp(report, "ShowPrintDialog"), 1);
    EXPECT_EQ(GetOrdProp(report, "ShowProgress"), 1);
    SetOrdProp(report, "DefaultCopies", 3);
    SetOrdProp(report, "ShowPrintDialog", 0);
    EXPECT_EQ(report.DefaultCopies, 3);
    EXPECT_EQ(report.PrintSettings().DefaultCopies, 3); // the preview's print reads the same value
    EXPECT_FALSE(report.ShowPrintDialog);
}

// The preview settings a host sets through the published properties: their defaults (the
// preview offers zoom to exit, no design or spreadsheet buttons) and what the preview reads.
TEST_F(ReportSettingsTest, PublishedPreviewSettings) {
    TKXReport report;
    const struct {
        const char* Name;
        int64_t Default, Changed;
    } rows[] = {
        {"ThreadPrepareReport", 1, 0}, {"ModifyPrepared", 0, 1},       {"InitialZoom", pzDefault, pzTwoPages},
        {"PreviewButtons", 0x7F, 0x1FF}, {"ModalPreview", 1, 0},       {"MDIPreview", 0, 1},
        {"ReportType", 0, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(GetPropInfo(report, row.Name));
        EXPECT_EQ(GetOrdProp(report, row.Name), row.Default);
        SetOrdProp(report, row.Name, row.Changed);
        EXPECT_EQ(GetOrdProp(report, row.Name), row.Changed);
    }
    SetStrProp(report, "PreviewInitialDir", "/srv/loans");
    TKXPreviewOptions options;
    options.RulerVisible = true;
    SetObjectProp(report, "PreviewOptions", &options);
    EXPECT_EQ(GetObjectProp(report, "PreviewOptions"), &report.PreviewOptions);
    EXPECT_TRUE(report.PreviewOptions.RulerVisible);

    const TKXPreviewReport& preview = report;
    EXPECT_FALSE(report.ThreadPrepareReport);
    EXPECT_TRUE(preview.ModifyPrepared());
    EXPECT_EQ(preview.InitialZoom(), pzTwoPages);
    EXPECT_EQ(preview.PreviewButtons(), 0x1FF);
    EXPECT_FALSE(preview.ModalPreview());
    EXPECT_TRUE(preview.MDIPreview());
    EXPECT_EQ(preview.PreviewInitialDir(), "/srv/loans");
    EXPECT_EQ(report.ReportType, 1);
}

// The settings store is a published object of the report: its four settings read and write
// through the type information and by a dotted path; setting the object copies another's
// settings and keeps the report's own object.
TEST_F(ReportSettingsTest, PublishedSaveReportOptions) {
    TKXReport report;
    const TPropInfo* prop = GetPropInfo(report, "SaveReportOptions");
    ASSERT_TRUE(prop);
    EXPECT_EQ(prop->PropType->Name, "TKXSaveReportOptions");
    TObject* options = GetObjectProp(report, "SaveReportOptions");
    ASSERT_EQ(options, &report.SaveReportOptions);
    EXPECT_EQ(GetOrdProp(*options, "AutoLoadSaveSetting"), 0);
    EXPECT_EQ(GetOrdProp(*options, "UseRegistry"), 1);
    EXPECT_EQ(GetStrProp(*options, "IniFileName"), "");
    EXPECT_EQ(GetStrProp(*options, "RegistryPath"), "Software\\Kalvexitronia\\ReportSettings\\");

    SetStrProp(*options, "RegistryPath", "Software\\Library\\Loans\\");
    SetOrdProp(*options, "UseRegistry", 0);
    EXPECT_EQ(report.SaveReportOptions.RegistryPath, "Software\\Library\\Loans\\");
    EXPECT_FALSE(report.SaveReportOptions.UseRegistry);

    TObject* object = &report;
    AnsiString path = "SaveReportOptions.IniFileName";
    ASSERT_TRUE(KXResolvePropPath(object, path));
    EXPECT_TRUE(KXSetPropValue(object, path, Variant(AnsiString("loans.ini"))));
    EXPECT_EQ(report.SaveReportOptions.IniFileName, "loans.ini");

    TKXSaveReportOptions other;
    other.AutoLoadSaveSetting = true;
    other.IniFileName = "other.ini";
    SetObjectProp(report, "SaveReportOptions", &other);
    EXPECT_EQ(GetObjectProp(report, "SaveReportOptions"), &report.SaveReportOptions);
    EXPECT_TRUE(report.SaveReportOptions.AutoLoadSaveSetting);
    EXPECT_TRUE(report.SaveReportOptions.UseRegistry);
    EXPECT_EQ(report.SaveReportOptions.IniFileName, "other.ini");
    EXPECT_EQ(report.SaveReportOptions.RegistryPath, other.RegistryPath);
}
