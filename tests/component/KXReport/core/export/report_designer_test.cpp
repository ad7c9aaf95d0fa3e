#include "core/export/report_designer.h"

#include "core/pages/page.h"
#include "core/storage/report.h"

#include <gtest/gtest.h>

namespace {

// A designer window that implements nothing of its own.
class BareDesigner : public TKXReportDesigner {
  public:
    bool GetModified() const override { return false; }
    void SetModified(bool) override {}
    void SetZoom(int) override {}
    TKXDesignerRestrictions GetDesignerRestrictions() const override { return {}; }
    void SetDesignerRestrictions(TKXDesignerRestrictions) override {}
    void BeforeChange() override {}
    void AfterChange() override {}
    void InsertDBField(TObject*, AnsiString&) override {}
    void InsertExpression(TObject*, AnsiString&) override {}
    void ShowMemoEditor(TKXView*) override {}
    void ShowFontEditor() override {}
    void ShowFormatEditor() override {}
    void ShowPictureEditor(TKXView*) override {}
    void ShowCalcMemoEditor() override {}
    QWidget* MemoEditorForm() override { return nullptr; }
    TKXView* FindBandOfView(TKXView*) override { return nullptr; }
};

// The designer's page objects are those of the page it shows; none without a page.
TEST(ReportDesigner, PageObjectsAreThoseOfTheCurrentPage) {
    TKXReport report;
    TKXReportPage* page = report.Pages().AddReportPage();
    BareDesigner designer;
    EXPECT_EQ(designer.PageObjects(), nullptr);
    designer.CurrentPage = page;
    EXPECT_EQ(designer.PageObjects(), &page->ViewObjects());
    EXPECT_EQ(&designer.ScriptParser(), &designer.ScriptParser());
}

} // namespace
