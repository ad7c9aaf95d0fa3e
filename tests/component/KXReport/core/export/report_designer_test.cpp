#include "core/export/report_designer.h"

#include "core/pages/page.h"
#include "core/report/report.h"
#include "support/idle_windows.h"

#include <gtest/gtest.h>

namespace {

// A designer window that implements nothing of its own.
using BareDesigner = TKXIdleDesigner;

// The designer's page objects are those of the page it shows; none without a page.
TEST(ReportDesigner, PageObjectsAreThoseOfTheCurrentPage) {
    TKXReport report;
    TKXReportPage* page = report.Pages().AddReportPage();
    BareDesigner designer;
    EXPECT_EQ(designer.PageObjects(), nullptr);
    designer.Page = page;
    EXPECT_EQ(designer.PageObjects(), &page->ViewObjects());
    EXPECT_EQ(&designer.ScriptParser(), &designer.ScriptParser());
}

} // namespace
