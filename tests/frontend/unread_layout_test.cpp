// Stored rows that did not load, opened with "设计F5" in the host's print-format dialogs and
// driven with the mouse and keys: a row of junk, a few bytes, a band layout whose header puts
// its page data past the end, and a row holding the other kind of layout. The row keeps its
// bytes unless the user said yes to replacing it; a layout of the other kind is not designed or
// printed, and the message says which kind the row holds.
#include "books_screen.h"
#include "grid_designer_driver.h"
#include "host_fixture.h"

#include "core/engine/startup.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "designer/grid/grid_designer.h"
#include "designer/workarea/palette.h"
#include "designer/workarea/work_space.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "output/preview/report_windows.h"
#include "support/band_designer_driver.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/streams.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kxtest;

namespace {

const AnsiString Band = KX_ANSI("标准式");
const AnsiString Grid = KX_ANSI("网格式");
const char* const ReplaceQuestion = "报表“%1”载入时已损坏。保存会用修复后的内容替换原来的报表，原来的内容将无法找回。仍要保存吗？";

std::string Bytes(TKXReport& report) {
    TMemoryStream stream;
    report.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

// The bytes read back by a report of the class, independently of the dialog.
std::unique_ptr<TKXReport> Read(const std::string& bytes, bool grid) {
    std::unique_ptr<TKXReport> report = grid ? std::make_unique<TKXGridReport>() : std::make_unique<TKXReport>();
    report->OnShowError = [](const AnsiString&) {};
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    report->LoadFromStream(stream);
    return report;
}

std::vector<std::string> ObjectNames(TKXReport& report) {
    std::vector<std::string> names;
    for (int p = 0; p < report.Pages().Count(); ++p)
        for (int i = 0; i < report.GetPage(p)->Count(); ++i)
            names.push_back(report.GetPage(p)->Objects(i)->Name());
    return names;
}

// The nine objects of a layout with group headers and totals.
std::string NineObjects() {
    TMemoryStream fixture;
    TFileStream file(KX_TEST_FIXTURES "/layouts/header_totals.kxf", fmOpenRead);
    fixture.CopyFrom(file, 0);
    TKXReport report;
    fixture.SetPosition(0);
    report.LoadFromStream(fixture);
    return Bytes(report);
}

// The layout with its header's page-data position (after the magic, the version and the
// reserved word) set to `position`.
std::string WithPageDataAt(std::string bytes, uint32_t position) {
    const size_t field = 2 + std::string(KXReportMagicText).size() + 1 + 4;
    for (int i = 0; i < 4; ++i)
        bytes[field + size_t(i)] = char(position >> (8 * i) & 0xFF);
    return bytes;
}

// Answers a message box with `result` and keeps its text.
TModalAnswer Answer(TModalResult result, QString& text) {
    return [result, &text](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) text = box->text();
        return result;
    };
}

TModalAnswer Password() {
    return [](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("Value")->setText("20240601");
        return mrOk;
    };
}

class UnreadLayoutTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        KXClassStartup();
        KXInstallReportWindows();
    }
    void SetUp() override {
        FHost = std::make_unique<TestHost>();
        FBand = KXDesignerClass;
        FGrid = KXGridDesignerClass;
        KXRegisterBandDesigner();
        KXRegisterGridDesigner();
        FPrevious = SetExceptionHandler([this](const std::exception& e) { FErrors.push_back(e.what()); });
        ClearModalAnswers();
    }
    void TearDown() override {
        TKXGridReportDesignerForm::OnShownHook = nullptr;
        KXDesignerClass = FBand;
        KXGridDesignerClass = FGrid;
        SetExceptionHandler(FPrevious);
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
        FHost.reset();
    }
    // 编辑F9 with the password, then `keys` in the print-format dialog of "books"; the modal
    // dialogs shown after the password take `later` in turn.
    bool InPrintFormat(std::vector<Qt::Key> keys, std::vector<TModalAnswer> later = {}) {
        PushModalAnswer(Drive([keys](QDialog& dialog) {
            Press(dialog, Qt::Key_F9);
            for (Qt::Key key : keys)
                Press(dialog, key);
        }));
        PushModalAnswer(Password());
        for (auto& answer : later)
            PushModalAnswer(std::move(answer));
        return FHost->PrintForReturn(nullptr, "books", nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    // The same in the grid print-format dialog, which asks no password.
    bool InGridPrintFormat(std::vector<Qt::Key> keys, std::vector<TModalAnswer> later = {}) {
        PushModalAnswer(Drive([keys](QDialog& dialog) {
            Press(dialog, Qt::Key_F9);
            for (Qt::Key key : keys)
                Press(dialog, key);
        }));
        for (auto& answer : later)
            PushModalAnswer(std::move(answer));
        return FHost->PrintForGrid(nullptr, "books", "", nullptr, nullptr, false);
    }
    std::string StoredGrid() { return StoredGridLayout(*FHost, "books"); }

    std::unique_ptr<TestHost> FHost;
    std::vector<std::string> FErrors;
    TExceptionHandler FPrevious;
    const TClassInfo* FBand = nullptr;
    const TClassInfo* FGrid = nullptr;
};

// A memo put on the page with the palette and a click, as a user adds one.
void AddMemo(TKXDesignerForm& form) {
    QTest::mouseClick(form.ToolbarComponent->MemoButton, Qt::LeftButton);
    const QRect visible = form.Area()->visibleRegion().boundingRect();
    const QPoint at(visible.left() + 40, visible.top() + 300 * form.Zoom / 100);
    QTest::mouseMove(form.Area(), at);
    QTest::mouseClick(form.Area(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

// Band rows that did not load: the designer opens on what could be read and says so; Ctrl+S and
// closing with 是 ask before the row is replaced, and 否 keeps its bytes. Only 是 to the question
// replaces it, with the layout the window shows.
TEST_F(UnreadLayoutTest, ABandRowThatDidNotLoadIsReplacedOnlyAfterAYes) {
    const std::string nine = NineObjects();
    // The position just past the last byte: there is no page data there.
    const std::string atSize = QString::fromUtf8("文件头中的页面数据位置（%1）已损坏，页面数据已从文件头之后读出")
                                   .arg(QString("%1").arg(uint(nine.size()), 8, 16, QChar('0')).toUpper())
                                   .toStdString();
    struct Case {
        const char* what;
        std::string bytes;
        const char* notice;   // a line of the repair notice
        size_t objects;       // what the designer shows
    };
    const Case cases[] = {
        {"junk", cp936::FromUtf8("这一行保存的只是几个字，不是报表"),
         "保存的内容不是标准式报表，什么也没有读出", 0},
        {"a few bytes", "abc", "保存的内容不是标准式报表，什么也没有读出", 0},
        {"page data at FFFFFFFF", WithPageDataAt(nine, 0xFFFFFFFF),
         "文件头中的页面数据位置（FFFFFFFF）已损坏，页面数据已从文件头之后读出", 9},
        {"page data at 7F000200", WithPageDataAt(nine, 0x7F000200),
         "文件头中的页面数据位置（7F000200）已损坏，页面数据已从文件头之后读出", 9},
        {"page data at the row's size", WithPageDataAt(nine, uint32_t(nine.size())), atSize.c_str(), 9},
    };
    for (const Case& c : cases)
        for (const TModalResult answer : {mrNo, mrYes}) {
            SCOPED_TRACE(testing::Message() << c.what << (answer == mrYes ? ", 是" : ", 否"));
            FHost->Exec("DELETE FROM report_module_kx");
            FHost->AddLayout("books", 1, "list", Band, c.bytes);
            std::vector<std::string> shown;
            QString notice, question, closeQuestion, again;
            bool stillOpen = false;
            const auto steps = [&](TKXDesignerForm& form) {
                // The window takes the whole screen once a state change it still has pending is done.
                const QSize screen(1280, 1024);
                for (int tries = 0; tries < 50 && form.windowHandle()->geometry().size() != screen; ++tries) {
                    form.setWindowState(Qt::WindowNoState);
                    form.setGeometry(QRect(QPoint(0, 0), screen));
                    QTest::qWait(20);
                }
                ASSERT_EQ(form.windowHandle()->geometry().size(), screen);
                QApplication::setActiveWindow(&form);
                EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
                QApplication::processEvents();
                shown = ObjectNames(*form.Report);
                AddMemo(form);
                EXPECT_EQ(form.Report->GetPage(0)->Count(), int(c.objects + 1)) << "no memo added";
                QApplication::setActiveWindow(&form);
                PushModalAnswer(Answer(answer, question));
                QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
                if (answer == mrNo) {
                    // Closing with 是 asks again; 否 there keeps the window open.
                    PushModalAnswer(Answer(mrYes, closeQuestion));
                    PushModalAnswer(Answer(mrNo, again));
                    QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
                    stillOpen = form.isVisible();
                    PushModalAnswer(Answer(mrNo, closeQuestion));
                }
                QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
            };
            std::vector<TModalAnswer> later;
            // The window is driven once the notice, which it shows as it opens, is answered: it
            // is the first box, as the row is told of once (the engine's own message that the
            // bytes are no report, which names no row, is not shown).
            bool noticed = false;
            const auto driver = WhenBandDesignerShows(steps, &noticed);
            later.push_back([&](QDialog& dialog) {
                if (auto* box = qobject_cast<QMessageBox*>(&dialog)) notice = box->text();
                noticed = true;
                return mrOk;
            });
            EXPECT_FALSE(InPrintFormat({Qt::Key_F5}, std::move(later)));
            EXPECT_TRUE(FErrors.empty()) << FErrors.front();
            EXPECT_TRUE(notice.startsWith(QString::fromUtf8("报表载入时发现损坏的内容"))) << notice.toStdString();
            EXPECT_TRUE(notice.contains(QString::fromUtf8(c.notice))) << notice.toStdString();
            // The notice names the row it is about.
            EXPECT_TRUE(notice.contains(QString::fromUtf8("\n报表: list\n"))) << notice.toStdString();
            EXPECT_EQ(shown.size(), c.objects);
            EXPECT_EQ(question, QString::fromUtf8(ReplaceQuestion).arg("list"));
            const std::string stored = FHost->LayoutData("books", "list");
            if (answer == mrNo) {
                EXPECT_TRUE(stillOpen);
                EXPECT_EQ(again, question);
                EXPECT_TRUE(stored == c.bytes) << "the row was replaced without a yes";
                continue;
            }
            // The row holds what the window showed and the memo added, and reads back whole.
            const std::unique_ptr<TKXReport> read = Read(stored, false);
            EXPECT_FALSE(read->ErrorFlag) << read->ErrorText;
            const std::vector<std::string> names = ObjectNames(*read);
            ASSERT_EQ(names.size(), c.objects + 1);
            for (const std::string& name : shown)
                EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        }
}

// The grid print-format dialog: a row of junk opens the grid designer on one empty grid page and
// says so, once (the engine's own message that the bytes are no report is not shown); the text
// typed into a cell replaces the row only after 是.
TEST_F(UnreadLayoutTest, AGridRowOfJunkIsReplacedOnlyAfterAYes) {
    const std::string junk = cp936::FromUtf8("这一行保存的只是几个字，不是网格报表");
    for (const TModalResult answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrYes ? "是" : "否");
        FHost->Exec("DELETE FROM report_print_kx");
        FHost->AddGridLayout("books", 1, "list", junk);
        QString notice, question;
        bool opened = false;
        TKXGridReportDesignerForm::OnShownHook = [&](TKXGridReportDesignerForm& form) {
            opened = true;
            form.setWindowState(Qt::WindowNoState);
            form.setGeometry(0, 0, 1280, 1024);
            QApplication::setActiveWindow(&form);
            QApplication::processEvents();
            ASSERT_NE(form.Grid(), nullptr);
            TypeIntoCell(form, 1, 1, "typed");
            PushModalAnswer(Answer(answer, question));
            Key(form, Qt::Key_S, Qt::ControlModifier);
            if (answer == mrNo) PushModalAnswer(kxtest::Answer(mrNo)); // the close question: leave unsaved
            QTest::mouseClick(form.ToolbarStandard->widgetForAction(form.Action("Exit")), Qt::LeftButton);
        };
        EXPECT_FALSE(InGridPrintFormat({Qt::Key_F5}, {Answer(mrOk, notice)}));
        TKXGridReportDesignerForm::OnShownHook = nullptr;
        EXPECT_TRUE(opened);
        EXPECT_TRUE(FErrors.empty()) << FErrors.front();
        EXPECT_TRUE(notice.contains(QString::fromUtf8("保存的内容不是网格式报表，什么也没有读出"))) << notice.toStdString();
        EXPECT_TRUE(notice.contains(QString::fromUtf8("\n报表: list\n"))) << notice.toStdString();
        EXPECT_EQ(question, QString::fromUtf8(ReplaceQuestion).arg("list"));
        if (answer == mrNo) {
            EXPECT_TRUE(StoredGrid() == junk) << "the row was replaced without a yes";
            continue;
        }
        const std::unique_ptr<TKXReport> read = Read(StoredGrid(), true);
        EXPECT_FALSE(read->ErrorFlag) << read->ErrorText;
        auto* page = dynamic_cast<TKXGridReportPage*>(read->GetPage(0));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Grid().Cells(1, 1)->GetText(), "typed");
    }
}

// A row holding the other kind of layout is neither designed nor printed: F5 and F8 say which
// kind it holds, no designer opens, and the row keeps its bytes.
TEST_F(UnreadLayoutTest, ARowOfTheOtherKindIsRefusedSayingWhichKindItHolds) {
    const std::string bandLayout = NineObjects();
    TKXGridReport grid;
    grid.AddGridPage()->Grid().Cells(1, 1)->SetText("kept");
    const std::string gridLayout = Bytes(grid);
    struct Case {
        const char* what;
        bool gridDialog;
        AnsiString rowKind; // the type column of the band dialog's row
        std::string bytes;
        const char* refused;
        const char* notPrinted;
    };
    const Case cases[] = {
        {"grid layout in a band row", false, Band, gridLayout,
         "报表“list”保存的是网格式报表，不是标准式报表。为免原来的报表被替换，没有打开设计器。\n"
         "请先把这一行的类型改为“网格式”再设计。",
         "报表“list”保存的是网格式报表，不是标准式报表，没有打印。"},
        {"band layout in a grid row", false, Grid, bandLayout,
         "报表“list”保存的是标准式报表，不是网格式报表。为免原来的报表被替换，没有打开设计器。\n"
         "请先把这一行的类型改为“标准式”再设计。",
         "报表“list”保存的是标准式报表，不是网格式报表，没有打印。"},
        {"band layout in the grid dialog", true, {}, bandLayout,
         "报表“list”保存的是标准式报表，不是网格式报表。为免原来的报表被替换，没有打开设计器。",
         "报表“list”保存的是标准式报表，不是网格式报表，没有打印。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FHost->Exec("DELETE FROM report_module_kx");
        FHost->Exec("DELETE FROM report_print_kx");
        if (c.gridDialog)
            FHost->AddGridLayout("books", 1, "list", c.bytes);
        else
            FHost->AddLayout("books", 1, "list", c.rowKind, c.bytes);
        bool opened = false;
        TKXGridReportDesignerForm::OnShownHook = [&](TKXGridReportDesignerForm& form) {
            opened = true;
            QTest::mouseClick(form.ToolbarStandard->widgetForAction(form.Action("Exit")), Qt::LeftButton);
        };
        const auto driver = WhenBandDesignerShows([&](TKXDesignerForm&) { opened = true; });
        QString refused;
        FErrors.clear();
        const std::vector<Qt::Key> keys = {Qt::Key_F5, Qt::Key_F8};
        const bool printed = c.gridDialog ? InGridPrintFormat(keys, {Answer(mrOk, refused)})
                                          : InPrintFormat(keys, {Answer(mrOk, refused)});
        TKXGridReportDesignerForm::OnShownHook = nullptr;
        EXPECT_FALSE(printed);
        EXPECT_FALSE(opened);
        EXPECT_EQ(refused, QString::fromUtf8(c.refused));
        ASSERT_EQ(FErrors.size(), 1u);
        EXPECT_EQ(cp936::ToUnicode(FErrors[0]), QString::fromUtf8(c.notPrinted));
        const std::string stored = c.gridDialog ? StoredGrid() : FHost->LayoutData("books", "list");
        EXPECT_TRUE(stored == c.bytes) << "the row changed";
    }
    FErrors.clear();
}

// Printing without the dialog (AutoPrintByName) a row that holds no layout of its kind, or
// nothing at all: the host gets an error that names the row, nothing is printed, and nothing is
// shown before it (the reader's own message that the bytes are no report would not name it).
TEST_F(UnreadLayoutTest, ARowWithoutALayoutOfItsKindIsNotPrintedByName) {
    const std::string junk = cp936::FromUtf8("这一行保存的只是几个字，不是报表");
    struct Case {
        const char* what;
        AnsiString rowKind;
        std::string bytes;
        const char* error;
    };
    const Case cases[] = {
        {"junk", Band, junk, "报表“list”保存的内容不是报表，无法读出，没有打印。"},
        {"a few bytes", Grid, "abc", "报表“list”保存的内容不是报表，无法读出，没有打印。"},
        {"nothing", Band, "", "报表“list”这一行是空的，没有保存报表格式，没有打印。"},
        {"band layout in a grid row", Grid, NineObjects(),
         "报表“list”保存的是标准式报表，不是网格式报表，没有打印。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FHost->Exec("DELETE FROM report_module_kx");
        FHost->AddLayout("books", 1, "list", c.rowKind, c.bytes);
        QString engine;
        PushModalAnswer(Answer(mrOk, engine));
        QString error;
        try {
            FHost->AutoPrintByName(nullptr, "books", "list", nullptr, nullptr, nullptr, nullptr, nullptr, false);
            ADD_FAILURE() << "printed";
        } catch (const std::exception& e) {
            error = cp936::ToUnicode(e.what());
        }
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        EXPECT_TRUE(engine.isEmpty()) << "shown before: " << engine.toStdString();
        EXPECT_EQ(PendingModalAnswers(), 1);
        ClearModalAnswers();
        EXPECT_EQ(FindGlobalComponent("FrmKXPrintdlg"), nullptr);
    }
}

} // namespace
