// Damaged layouts stored in the host's database, opened in the designers through "设计F5" of the
// print-format dialog: sizes beyond any paper are limited on reading, the band designer says what
// was repaired, and the windows open at once.
#include "host_fixture.h"

#include "core/base/load_damage.h"
#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "designer/grid/grid_designer.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "output/preview/report_windows.h"
#include "support/band_designer_driver.h"
#include "support/object_records.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

using namespace kxtest;

namespace {

const AnsiString Band = KX_ANSI("标准式");
const AnsiString Grid = KX_ANSI("网格式");
constexpr int32_t Marker = 0x0BADF00D;

std::string Saved(TKXReport& report) {
    TMemoryStream stream;
    report.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

// Every stored Marker replaced by `value`.
std::string WithMarkersAs(std::string bytes, int32_t value) {
    const std::string marker(reinterpret_cast<const char*>(&Marker), 4);
    for (size_t at = bytes.find(marker); at != std::string::npos; at = bytes.find(marker, at + 4))
        bytes.replace(at, 4, reinterpret_cast<const char*>(&value), 4);
    return bytes;
}

TModalAnswer Password() {
    return [](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("Value")->setText("20240601");
        return mrOk;
    };
}

// Answers a message box with `result` and keeps its text.
TModalAnswer Answer(TModalResult result, QString& text) {
    return [result, &text](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) text = box->text();
        return result;
    };
}

class DamagedLayoutTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        KXClassStartup();
        KXInstallReportWindows();
    }
    void SetUp() override {
        FHost = std::make_unique<TestHost>();
        ClearModalAnswers();
    }
    void TearDown() override {
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
        FHost.reset();
    }
    // Opens the stored layout in its designer with "设计F5"; the modal dialogs shown after the
    // password (the repair notice) take `later` in turn.
    bool Design(const char* key, std::vector<TModalAnswer> later = {}) {
        PushModalAnswer(Drive([](QDialog& dialog) {
            Press(dialog, Qt::Key_F9);
            Press(dialog, Qt::Key_F5);
        }));
        PushModalAnswer(Password());
        for (auto& answer : later) PushModalAnswer(std::move(answer));
        return FHost->PrintForReturn(nullptr, key, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    std::unique_ptr<TestHost> FHost;
};

// A page whose column count, margin and memo width were stored far beyond any paper: the band
// designer opens on the limited values and tells what it limited.
TEST_F(DamagedLayoutTest, TheBandDesignerOpensALayoutWithImpossibleSizesAndSaysSo) {
    const TClassInfo* previous = KXDesignerClass;
    KXRegisterBandDesigner();
    TKXReport layout;
    auto& page = *static_cast<TKXReportPage*>(layout.Pages().AddReportPage());
    page.SetName("Page1");
    page.SetColumnCount(Marker);
    page.MarginTop = Marker;
    auto* memo = new TKXMemoView;
    memo->SetParentPage(&page);
    memo->SetName("Memo1");
    memo->SetspBounds(20, 20, 120, 24);
    memo->mmWidth = Marker;
    FHost->AddLayout("books", 1, "list", Band, WithMarkersAs(Saved(layout), INT32_MAX));

    QString message;
    int columns = 0, margin = 0, width = 0;
    const auto driver = WhenBandDesignerShows([&](TKXDesignerForm& form) {
        auto& shown = *static_cast<TKXReportPage*>(form.Report->GetPage(0));
        columns = shown.ColumnCount();
        margin = shown.MarginTop;
        width = form.Report->FindObject("Memo1")->mmWidth;
        form.setWindowState(Qt::WindowNoState);
        form.setGeometry(0, 0, 1280, 1024);
        EXPECT_FALSE(form.grab().isNull()); // the window, work area and rulers drawn at once
        QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
    });
    const TModalAnswer notice = [&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) message = box->text();
        return mrOk;
    };
    EXPECT_FALSE(Design("books", {notice}));
    KXDesignerClass = previous;
    EXPECT_EQ(columns, KXMaxColumns);
    EXPECT_EQ(margin, KXMaxDesignLength);
    EXPECT_EQ(width, KXMaxDesignLength);
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("报表载入时发现损坏的内容"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8("Page1: 尺寸超出范围"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8("Memo1: 尺寸超出范围"))) << message.toStdString();
}

// 20 bytes repeated inside the fifth object's record of a stored layout: every record after it
// lies 20 bytes from where its end position says. The band designer opens all nine objects and
// says in Chinese which object was damaged and what it kept.
TEST_F(DamagedLayoutTest, TheBandDesignerKeepsTheRecordsAfterAShiftedOne) {
    const TClassInfo* previous = KXDesignerClass;
    KXRegisterBandDesigner();
    TMemoryStream fixture;
    {
        TFileStream file(KX_TEST_FIXTURES "/layouts/header_totals.kxf", fmOpenRead);
        fixture.CopyFrom(file, 0);
    }
    TKXReport original;
    fixture.SetPosition(0);
    original.LoadFromStream(fixture);
    const std::string damaged = WithRecordTailRepeated(Saved(original), 4, 20);
    FHost->AddLayout("books", 1, "list", Band, damaged);

    std::vector<std::string> names;
    QString notice;
    const auto driver = WhenBandDesignerShows([&](TKXDesignerForm& form) {
        form.setGeometry(0, 0, 1280, 1024);
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        QApplication::processEvents();
        for (int i = 0; i < form.Report->GetPage(0)->Count(); ++i)
            names.push_back(form.Report->GetPage(0)->Objects(i)->Name());
        QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
    });
    EXPECT_FALSE(Design("books", {Answer(mrOk, notice)}));
    KXDesignerClass = previous;

    std::vector<std::string> expected;
    for (int i = 0; i < original.GetPage(0)->Count(); ++i)
        expected.push_back(original.GetPage(0)->Objects(i)->Name());
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    const QString fifth = cp936::ToUnicode(original.GetPage(0)->Objects(4)->Name());
    EXPECT_TRUE(notice.startsWith(QString::fromUtf8("报表载入时发现损坏的内容"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(fifth)) << notice.toStdString();
    EXPECT_TRUE(notice.endsWith(QString::fromUtf8("已读出 1 页、9 个对象。"))) << notice.toStdString();
    EXPECT_FALSE(notice.contains(QChar(0))) << "no bytes of the stream shown as text";
}

// A grid layout whose row height and column width were stored far beyond any paper: the grid
// designer opens on the limited sizes and says so; leaving it unsaved keeps the stored layout.
TEST_F(DamagedLayoutTest, TheGridDesignerOpensALayoutWithImpossibleCellSizes) {
    const TClassInfo* previous = KXGridDesignerClass;
    KXRegisterGridDesigner();
    TKXGridReport layout;
    TKXGridEx& grid = layout.AddGridPage()->Grid();
    grid.SetColCount(4);
    grid.SetColWidth(2, Marker);
    grid.SetRowHeight(3, Marker);
    grid.Cells(2, 3)->SetText("huge");
    const std::string stored = WithMarkersAs(Saved(layout), INT32_MAX);
    FHost->AddLayout("books", 1, "list", Grid, stored);

    int width = 0, height = 0;
    bool damaged = false;
    TKXGridReportDesignerForm::OnShownHook = [&](TKXGridReportDesignerForm& form) {
        width = form.Grid()->GetColWidth(2);
        height = form.Grid()->GetRowHeight(3);
        damaged = static_cast<TKXReport*>(form.Report)->ErrorFlag;
        form.Grid()->DrawViews = true;
        form.Grid()->Render(1280, 1024);
        QTest::mouseClick(form.ToolbarStandard->widgetForAction(form.Action("Exit")), Qt::LeftButton);
    };
    QString notice;
    EXPECT_FALSE(Design("books", {Answer(mrOk, notice)}));
    TKXGridReportDesignerForm::OnShownHook = nullptr;
    EXPECT_TRUE(notice.startsWith(QString::fromUtf8("报表载入时发现损坏的内容"))) << notice.toStdString();
    EXPECT_TRUE(FHost->LayoutData("books", "list") == stored);
    KXGridDesignerClass = previous;
    EXPECT_EQ(width, KXMaxGridLineSize);
    EXPECT_EQ(height, KXMaxGridLineSize);
    EXPECT_TRUE(damaged);
}

} // namespace
