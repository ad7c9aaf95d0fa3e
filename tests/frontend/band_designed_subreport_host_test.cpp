// A sub-report designed inside a master band as the host's user designs one: in the
// print-format dialog 编辑F9, a new row, 设计F5, and in the band designer (1280 x 1024) a master
// data band over the books with the book's name, the sub-report tool clicked into that band,
// and on the sub-report's page a master data band bound to a count of 3 records holding a memo
// clicked in with the tool and typed as "SUB-[行#]" (the caption the field list shows for the
// line number). Saved with Ctrl+S and previewed from the dialog, every book prints its three
// sub-report rows from its own top down, and the next book follows below them.
#include "host_fixture.h"

#include "component/KXReport/core/engine/build_harness.h"
#include "component/KXReport/designer/band/band_binding_support.h"

#include "core/objects/subreport_view.h"
#include "designer/band/designer_window.h"
#include "designer/controls/tab_control.h"

#include "platform/db/ado.h"
#include "platform/rtl/codepage.h"

#include <QApplication>
#include <QToolButton>
#include <gtest/gtest.h>

#include <sstream>

using namespace kxtest;

namespace {

class DesignedSubReportHostTest : public BandDesignerHostFixture {
  protected:
    void SetUp() override {
        BandDesignerHostFixture::SetUp();
        FShelf.SetConnection(&FHost->Business);
        for (const char* sql : {"CREATE TABLE shelf (title VARCHAR(20))", "INSERT INTO shelf VALUES ('红楼梦')",
                                "INSERT INTO shelf VALUES ('水浒传')", "INSERT INTO shelf VALUES ('西游记')"}) {
            FShelf.SQL().SetText(cp936::FromUtf8(sql));
            FShelf.ExecSQL();
        }
        FShelf.SQL().SetText("SELECT * FROM shelf");
        FShelf.Open();
    }
    void TearDown() override {
        FShelf.Close();
        BandDesignerHostFixture::TearDown();
    }

    static void ShowPage(TKXDesignerForm& form, int index) {
        TKXTabControl& tabs = *form.PageTabs;
        MouseClickAt(&tabs, tabs.tabRect(index + 1).center());
        ASSERT_EQ(form.CurPage, index);
    }

    // Clicks the palette's memo tool, then the work area at `at`; with a text, types it into
    // the memo editor that a double click opens.
    static TKXView* ClickMemo(TKXDesignerForm& form, TKXCustomPage& page, QPoint at, const QString& text) {
        const size_t before = page.ViewObjects().size();
        QTest::mouseClick(form.ToolbarComponent->MemoButton, Qt::LeftButton);
        MouseClickAt(form.Area(), at);
        if (page.ViewObjects().size() != before + 1) {
            ADD_FAILURE() << "no memo clicked in at " << at.x() << "," << at.y();
            return nullptr;
        }
        TKXView* memo = page.ViewObjects().back();
        PushModalAnswer([text](QDialog& dialog) {
            auto* editor = dynamic_cast<TKXEditorForm*>(&dialog);
            if (!editor) return mrCancel;
            editor->Memo->setFocus();
            // Characters beyond ASCII come as an input method gives them: a key event with text.
            for (const QChar c : text)
                if (c.unicode() < 0x80)
                    QTest::keyClicks(editor->Memo, QString(c));
                else
                    QTest::sendKeyEvent(QTest::Click, editor->Memo, Qt::Key_unknown, QString(c), {});
            QTest::mouseClick(editor->btnOK, Qt::LeftButton);
            return editor->result();
        });
        DoubleClickAt(form, ViewCenter(memo), {560, 20});
        EXPECT_EQ(PendingModalAnswers(), 0);
        return memo;
    }

    void Design(TKXDesignerForm& form) {
        QTest::mouseClick(form.Button("btnFileNew"), Qt::LeftButton);
        TKXReport& report = *form.Report;
        TKXCustomPage& page = *report.Pages().Pages(0);
        InsertBand(form, kxbtMasterData, 60);
        BindBand(form, page, kxbtMasterData, "KxdsMaster", FreePlace);
        const int books = BandTop(page, kxbtMasterData);
        DrawFieldMemo(form, page, QRect(40, books + 3, 150, 18), "title", FreePlace);
        // The sub-report tool clicked into the band, right of the title.
        QTest::mouseClick(form.ToolbarComponent->findChild<QToolButton*>("KX_ComponentSubReport"),
                          Qt::LeftButton);
        MouseClickAt(form.Area(), {240, books + 3});
        auto* sub = dynamic_cast<TKXSubReportView*>(page.ViewObjects().back());
        ASSERT_NE(sub, nullptr);
        ASSERT_EQ(report.Pages().Count(), 2);
        EXPECT_EQ(sub->SubReportType, kxstChild);
        ShowPage(form, 1);
        TKXCustomPage& subPage = *report.Pages().Pages(1);
        InsertBand(form, kxbtMasterData, 60);
        BindBand(form, subPage, kxbtMasterData, "3", FreePlace);
        const int rows = BandTop(subPage, kxbtMasterData);
        ASSERT_NE(ClickMemo(form, subPage, {40, rows + 3}, QString::fromUtf8("SUB-[行#]")), nullptr);
        if (const QString shots = qEnvironmentVariable("KX_SHOTS"); !shots.isEmpty())
            form.grab().save(shots + "/band-designed-subreport-page.png");
        ShowPage(form, 0);
    }

    const QPoint FreePlace{560, 20};
    TADOQuery FShelf;
};

// The memos of the prepared pages in order: their text and top.
std::vector<std::pair<std::string, int>> PlacedMemos(const std::string& dump) {
    std::vector<std::pair<std::string, int>> memos;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind, place, size, text;
        fields >> kind >> place >> size;
        std::getline(fields, text);
        if (kind != "TKXMemoView") continue;
        memos.emplace_back(text.substr(text.empty() ? 0 : 1), std::stoi(place.substr(place.find(',') + 1)));
    }
    return memos;
}

TEST_F(DesignedSubReportHostTest, PrintsThreeRowsPerBookBelowIt) {
    const auto newRow = [](QDialog& dialog) {
        Press(dialog, Qt::Key_F2);
        TypeIntoGrid(dialog, 0, 1, "sub");
    };
    EXPECT_FALSE(DesignInBandDesigner(
        *FHost, "books",
        [&](TKXDesignerForm& form) {
            Design(form);
            QApplication::setActiveWindow(&form);
            QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(form.GetModified());
            QTest::mouseClick(form.Button("btnExit"), Qt::LeftButton);
        },
        newRow, &FShelf));

    const std::string pages = PreviewedPagesDump(*FHost, "books", &FShelf);
    const std::vector<std::pair<std::string, int>> memos = PlacedMemos(pages);
    std::vector<std::string> texts;
    for (const auto& memo : memos)
        texts.push_back(memo.first);
    EXPECT_EQ(texts, (std::vector<std::string>{"红楼梦", "SUB-1", "SUB-2", "SUB-3", "水浒传", "SUB-1", "SUB-2",
                                               "SUB-3", "西游记", "SUB-1", "SUB-2", "SUB-3"}))
        << pages;
    // The first sub-report row starts at its book's top, beside it; each further row, and the
    // next book, lies below the row before.
    for (size_t i = 1; i < memos.size(); ++i) {
        if (memos[i].first == "SUB-1")
            EXPECT_GE(memos[i].second, memos[i - 1].second) << pages;
        else
            EXPECT_GT(memos[i].second, memos[i - 1].second) << memos[i].first << "\n" << pages;
    }
    EXPECT_TRUE(FErrors.empty()) << FErrors.front();
}

} // namespace
