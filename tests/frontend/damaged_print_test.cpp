// Printing and previewing stored layouts that did not load whole, through the host's exports: the
// print-format dialogs ask before they print or preview what could be read, naming the layout and
// saying what was lost; where no one can answer, nothing is printed and the host is told why.
// The answers of the exports say whether anything was printed: a print dialog left with Cancel
// printed nothing.
#include "books_screen.h"
#include "host_fixture.h"

#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/pages/page.h"
#include "core/printer/printer.h"
#include "core/report/report.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "output/preview/preview_form.h"
#include "output/preview/report_windows.h"
#include "output/print/print_dialog.h"
#include "platform/printing/qt_print_system.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kxtest;

namespace {

const AnsiString Band = KX_ANSI("标准式");

std::string Bytes(TKXReport& report) {
    TMemoryStream stream;
    report.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

// Six memos down the page, each with a line of its own.
std::string SixMemos() {
    TKXReport report;
    TKXReportPage* page = report.Pages().AddReportPage();
    page->SetName("Page1");
    for (int i = 1; i <= 6; ++i) {
        auto* memo = new TKXMemoView;
        memo->SetParentPage(page);
        memo->SetName("Memo" + std::to_string(i));
        memo->SetspBounds(20, 20 + 30 * i, 300, 24);
        memo->Memo().Add("line " + std::to_string(i) + std::string(200, 'x'));
    }
    return Bytes(report);
}

// The first part of a layout, as a row cut short keeps it.
std::string Truncated(const std::string& bytes) {
    return bytes.substr(0, bytes.size() * 3 / 5);
}

// What a question or message box says, with how it was answered.
struct Asked {
    QString Text;
    QStringList Buttons;
};

// Answers a message box with `result` and keeps what it said.
TModalAnswer Answer(TModalResult result, Asked& asked) {
    return [result, &asked](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            asked.Text = box->text();
            for (QAbstractButton* button : box->buttons())
                asked.Buttons << button->text();
            asked.Buttons.sort();
        }
        return result;
    };
}

// Clicks a button of the print-format dialog's panel with the mouse.
void Click(QDialog& dialog, const char* name) {
    auto* button = dialog.findChild<QToolButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

class DamagedPrintTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        KXClassStartup();
        KXInstallReportWindows();
    }
    void SetUp() override {
        FHost = std::make_unique<TestHost>();
        FPrevious = SetExceptionHandler([this](const std::exception& e) { FErrors.push_back(e.what()); });
        ClearModalAnswers();
        TKXPrinter& printer = KXPrinter();
        FPrinterIndex = printer.PrinterIndex;
        printer.SetPrinterIndex(KXPrinterList().Printers.IndexOf(PdfPrinterName()));
        printer.FileName = cp936::FromUnicode(Pdf());
    }
    void TearDown() override {
        KXPrinter().FileName.clear();
        KXPrinter().SetPrinterIndex(FPrinterIndex);
        SetExceptionHandler(FPrevious);
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
        FHost.reset();
    }
    QString Pdf() const { return FDir.filePath("out.pdf"); }
    // The question's expected start and end for the row "list".
    static void ExpectQuestion(const Asked& asked) {
        EXPECT_TRUE(asked.Text.startsWith(QString::fromUtf8("报表“list”载入时已损坏，只读出了一部分：\n")))
            << asked.Text.toStdString();
        EXPECT_TRUE(asked.Text.contains(QString::fromUtf8("后面的对象已丢失"))) << asked.Text.toStdString();
        EXPECT_TRUE(asked.Text.endsWith(QString::fromUtf8("打印、预览或导出的只是读出的部分。仍要继续吗？")))
            << asked.Text.toStdString();
        EXPECT_FALSE(asked.Text.contains('\r'));
        EXPECT_EQ(asked.Buttons, (QStringList{QString::fromUtf8("否(&N)"), QString::fromUtf8("是(&Y)")}));
    }

    QTemporaryDir FDir;
    std::unique_ptr<TestHost> FHost;
    std::vector<std::string> FErrors;
    TExceptionHandler FPrevious;
    int FPrinterIndex = 0;
};

// In the print-format dialog, 打印F8 and 预览F7 on a truncated row ask first: 否 prints and
// previews nothing; 是 goes on to the print dialog (whose Cancel prints nothing) and to the
// preview. Nothing printed: the export answers false.
TEST_F(DamagedPrintTest, ThePrintFormatDialogAsksBeforeItPrintsOrPreviewsATruncatedLayout) {
    FHost->AddLayout("books", 1, "list", Band, Truncated(SixMemos()));
    Asked print, preview, printYes, previewYes;
    bool printDialogShown = false;
    QString previewCaption;
    PushModalAnswer(Drive([&](QDialog& dialog) {
        PushModalAnswer(Answer(mrNo, print));
        Click(dialog, "BtnPrint");
        PushModalAnswer(Answer(mrNo, preview));
        Click(dialog, "BtnPrew");
        EXPECT_EQ(PendingModalAnswers(), 0);
        PushModalAnswer(Answer(mrYes, printYes));
        PushModalAnswer([&](QDialog& window) {
            auto* form = dynamic_cast<TKXPrintDialogForm*>(&window);
            printDialogShown = form != nullptr;
            if (form) QTest::mouseClick(form->btnCancel, Qt::LeftButton);
            return mrCancel;
        });
        Click(dialog, "BtnPrint");
        PushModalAnswer(Answer(mrYes, previewYes));
        PushModalAnswer([&](QDialog& window) {
            previewCaption = window.windowTitle();
            return mrCancel;
        });
        Click(dialog, "BtnPrew");
    }));
    EXPECT_FALSE(FHost->PrintForReturn(nullptr, "books", nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(FErrors.empty()) << FErrors.front();
    for (const Asked* asked : {&print, &preview, &printYes, &previewYes})
        ExpectQuestion(*asked);
    EXPECT_TRUE(printDialogShown);
    EXPECT_EQ(previewCaption, QString::fromUtf8("预览 - list"));
    EXPECT_FALSE(QFile::exists(Pdf()));
}

// AutoPrintByName where no one can answer (offscreen, nothing queued): refused, naming the
// layout and what was lost; no file is written. With someone there, 否 prints nothing: false.
TEST_F(DamagedPrintTest, AutoPrintByNameRefusesATruncatedLayoutWhereNoOneCanAnswer) {
    FHost->AddLayout("books", 1, "list", Band, Truncated(SixMemos()));
    for (const bool previewOnly : {false, true}) {
        SCOPED_TRACE(previewOnly ? "preview" : "print");
        QString error;
        try {
            FHost->AutoPrintByName(nullptr, "books", "list", nullptr, nullptr, nullptr, nullptr, nullptr, previewOnly);
            ADD_FAILURE() << "printed";
        } catch (const std::exception& e) {
            error = cp936::ToUnicode(e.what());
        }
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(
            "报表“list”载入时已损坏，只读出了一部分。这里没有人能确认是否继续，所以没有打印：\n")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8("后面的对象已丢失"))) << error.toStdString();
        EXPECT_FALSE(QFile::exists(Pdf()));
        EXPECT_EQ(FindGlobalComponent("FrmKXPrintdlg"), nullptr);
    }
    Asked asked;
    PushModalAnswer(Answer(mrNo, asked));
    EXPECT_FALSE(FHost->AutoPrintByName(nullptr, "books", "list", nullptr, nullptr, nullptr, nullptr, nullptr, false));
    ExpectQuestion(asked);
    EXPECT_FALSE(QFile::exists(Pdf()));
}

// The grid print-format dialog of PrintForGrid asks the same before 打印F8 and 预览F7, here for
// a grid layout whose header puts its page data at the row's end.
TEST_F(DamagedPrintTest, TheGridPrintFormatDialogAsksBeforeItPrintsADamagedGridLayout) {
    BooksScreen books;
    std::string cut = books.Sample;
    const size_t field = 2 + std::string(KXGridReportMagicText).size() + 1 + 4;
    for (size_t i = 0; i < 4; ++i)
        cut[field + i] = char(cut.size() >> (8 * i) & 0xFF);
    FHost->AddGridLayout("books", 1, "list", cut);
    Asked print, preview;
    PushModalAnswer(Drive([&](QDialog& dialog) {
        PushModalAnswer(Answer(mrNo, print));
        Click(dialog, "BtnPrint");
        PushModalAnswer(Answer(mrNo, preview));
        Click(dialog, "BtnPrew");
    }));
    EXPECT_FALSE(FHost->PrintForGrid(nullptr, "books", "", &books.Grid, nullptr, false));
    EXPECT_TRUE(FErrors.empty()) << FErrors.front();
    for (const Asked* asked : {&print, &preview}) {
        EXPECT_TRUE(asked->Text.startsWith(QString::fromUtf8("报表“list”载入时已损坏，只读出了一部分：\n")))
            << asked->Text.toStdString();
        EXPECT_TRUE(asked->Text.contains(QString::fromUtf8("文件头中的页面数据位置"))) << asked->Text.toStdString();
        EXPECT_TRUE(asked->Text.endsWith(QString::fromUtf8("仍要继续吗？"))) << asked->Text.toStdString();
    }
    EXPECT_FALSE(QFile::exists(Pdf()));
    EXPECT_TRUE(StoredGridLayout(*FHost, "books") == cut) << "the row changed";
}

// A print dialog left with Cancel printed nothing: AutoPrintByName answers false and no file
// is written; OK prints and answers true.
TEST_F(DamagedPrintTest, CancelInThePrintDialogAnswersFalse) {
    FHost->AddLayout("books", 1, "list", Band, SixMemos());
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        PushModalAnswer([ok](QDialog& window) {
            auto& form = dynamic_cast<TKXPrintDialogForm&>(window);
            QTest::mouseClick(ok ? form.btnOK : form.btnCancel, Qt::LeftButton);
            return window.result();
        });
        EXPECT_EQ(FHost->AutoPrintByName(nullptr, "books", "list", nullptr, nullptr, nullptr, nullptr, nullptr, false),
                  ok);
        EXPECT_EQ(QFile::exists(Pdf()), ok);
    }
}

} // namespace
