/*
 * Takes pages through loading and saving, paper changes, pixel measures, naming, sub-report links
 * and creation by class name. The record tests read fixture files and compare the bytes written
 * back, so a field that is lost or moved shows up. Pages that must see one another go through
 * AddPage, which puts them in the list FakePageReport answers from; other tests use a page on the
 * stack. Three units meet here: paper in tenths of a millimetre, margins and offsets in
 * thousandths, and screen pixels at 96 to the inch. A margin of 15000 is thus 15 mm, or 57 pixels.
 */
#include "core/pages/page.h"

#include "component/KXReport/core/printer/printer_fixture.h"
#include "core/base/application.h"
#include "core/base/object_factory.h"
#include "core/base/picture_record.h"
#include "core/base/report_hooks.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "page_doubles.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/typinfo.h"

#include <gtest/gtest.h>

namespace {

class PageTest : public FakePrintersTest {
  protected:
    void SetUp() override {
        FakePrintersTest::SetUp();
        // Both papers are listed upright. The second, 2970 by 4200, is there for the landscape
        // case.
        Install({Printer("Office", {9, 8}, {{2100, 2970}, {2970, 4200}})});
    }

    // A page of the report, in its page list.
    TKXReportPage& AddPage(const AnsiString& name) {
        auto page = std::make_unique<TKXReportPage>(&Report, 9, 2100, 2970, 0xFFFF, 0);
        page->SetName(name);
        Report.Pages.push_back(page.get());
        Owned.push_back(std::move(page));
        // The local pointer is empty after the move, so the reference is taken from Owned. The
        // page itself stays where it is when the vector grows, so earlier references remain good.
        return static_cast<TKXReportPage&>(*Owned.back());
    }

    FakePageReport Report;
    // Owned frees the pages, while Report.Pages just points at them. Being declared after Report,
    // it is destroyed before it.
    std::vector<std::unique_ptr<TKXCustomPage>> Owned;
};

std::string FileBytes(const std::string& path) {
    TMemoryStream file;
    file.LoadFromFile(path);
    return StreamBytes(file);
}

// --- the report page record ----------------------------------------------------------------------

TEST_F(PageTest, ReportPageVersion4LoadsAndWritesBackTheSameBytes) {
    TMemoryStream file;
    file.LoadFromFile(FixturePath("pages", "report_page_v4.bin"));
    TKXReportPage page(&Report, 9, 2100, 2970, 0xFFFF, 0);
    page.LoadFromStream(file);
    EXPECT_EQ(file.Position(), file.Size());
    EXPECT_EQ(page.Name(), "Page1");
    EXPECT_EQ(page.PageSize, 9);
    EXPECT_EQ(page.PageWidth, 2100);
    EXPECT_EQ(page.PageHeight, 2970);
    EXPECT_EQ(page.MarginTop, 20000);
    EXPECT_EQ(page.MarginBottom, 12500);
    EXPECT_EQ(page.PageBin, 0xFFFF);
    EXPECT_TRUE(page.ResetPageNo);
    EXPECT_FALSE(page.NewPrintJob);
    ASSERT_TRUE(page.BackPicture().Graphic());
    EXPECT_EQ(page.BackPicture().Width(), 3);
    EXPECT_EQ(page.BackPictureLeft, 1000);
    EXPECT_EQ(page.BackPictureWidth, 3);
    EXPECT_EQ(page.Duplex, kxdpHorizontal);
    EXPECT_TRUE(page.AutoVCenter);
    EXPECT_FALSE(page.AutoHCenter);
    // The reserved word has to survive loading, or the bytes written back would differ.
    EXPECT_EQ(page.ReservedWord, 0x1234);
    EXPECT_EQ(page.ColumnCount(), 2);
    EXPECT_EQ(page.ColumnGap, 5000);
    EXPECT_EQ(VarToStr(page.GetScriptEvents().GetValue("OnBeginPage")), "Page1OnBeginPage");
    EXPECT_EQ(page.OutlineText(), "Chapter");
    // The screen width follows from the paper: 210 mm / 25.4 * 96 = 793.7, rounded to 794.
    EXPECT_EQ(page.PageInfo.ScreenWidth, 794);

    TMemoryStream out;
    page.SaveToStream(out);
    EXPECT_EQ(StreamBytes(out), StreamBytes(file));
}

TEST_F(PageTest, ReportPageVersion0LoadsWithDefaults) {
    TMemoryStream file;
    file.LoadFromFile(FixturePath("pages", "report_page_v0.bin"));
    TKXReportPage page(&Report, 9, 2100, 2970, 0xFFFF, 0);
    // These fields are given other values first, so the checks below show that loading an old
    // record resets them and does not merely leave a new page's defaults.
    page.AutoHCenter = page.AutoVCenter = true;
    page.SetColumnCount(3);
    page.ColumnGap = 7;
    page.SetOutlineText("old");
    page.LoadFromStream(file);
    EXPECT_EQ(file.Position(), file.Size());
    EXPECT_FALSE(page.AutoHCenter);
    EXPECT_FALSE(page.AutoVCenter);
    EXPECT_EQ(page.ColumnCount(), 1);
    EXPECT_EQ(page.ColumnGap, 0);
    EXPECT_FALSE(page.HasScriptEvents() && page.GetScriptEvents().Count() > 0);
    EXPECT_EQ(page.OutlineText(), "");
    EXPECT_FALSE(page.BackPicture().Graphic());
}

TEST_F(PageTest, PageRecordsCutShortRaiseAtEveryLength) {
    for (const char* name : {"report_page_v4.bin", "dialog_page_v1.bin"}) {
        const std::string bytes = FileBytes(FixturePath("pages", name));
        // The loop stops one byte short of the full record, which would load without an error. A
        // fresh page is made for each length, so nothing half loaded carries over.
        for (size_t length = 0; length < bytes.size(); ++length) {
            TMemoryStream cut;
            cut.WriteBuffer(bytes.data(), int64_t(length));
            // Writing leaves the position at the end, so the stream is rewound before the page
            // reads it.
            cut.SetPosition(0);
            std::unique_ptr<TKXCustomPage> page;
            if (AnsiString(name) == "dialog_page_v1.bin")
                page = std::make_unique<TKXDialogPage>(&Report);
            else
                page = std::make_unique<TKXReportPage>(&Report, 9, 2100, 2970, 0xFFFF, 0);
            EXPECT_THROW(page->LoadFromStream(cut), EReadError) << name << " cut at " << length;
        }
    }
}

TEST_F(PageTest, BackgroundPictureRunningPastTheEndIsRefusedBeforeCopying) {
    std::string bytes = FileBytes(FixturePath("pages", "report_page_v4.bin"));
    // Version, name, Visible, seven sizes, orientation, PrintToPrevPage, bin, two flags, then the
    // picture record's kind byte and its end position.
    const size_t endField = 2 + 2 + 5 + 1 + 7 * 4 + 1 + 1 + 4 + 1 + 1 + 1;
    // The sum above is 47, with the name taking 2 bytes of length and 5 for Page1. The kind byte
    // is therefore at 46, and this check stops the test if the record's layout no longer fits.
    ASSERT_EQ(uint8_t(bytes[endField - 1]), kxpkBitmap);
    // The end position is stored low byte first, so offset 3 is its top byte. 0x7F there is the
    // largest value that keeps a signed 32-bit number positive, so the page has to compare it with
    // the stream's size.
    bytes[endField + 3] = '\x7F'; // an end two gigabytes away
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    TKXReportPage page(&Report, 9, 2100, 2970, 0xFFFF, 0);
    EXPECT_THROW(page.LoadFromStream(stream), EReadError);
}

// --- report page operations ------------------------------------------------------------------------

TEST_F(PageTest, PaperComesBackFromThePrinter) {
    // The size is passed as 0 by 0, so it can come only from the printer: paper 8 is 2970 by 4200,
    // and orientation 1 swaps the two.
    TKXReportPage page(&Report, 8, 0, 0, 0xFFFF, 1);
    EXPECT_EQ(page.PageSize, 8);
    EXPECT_EQ(page.PageWidth, 4200); // landscape A3
    EXPECT_EQ(page.PageHeight, 2970);
    EXPECT_EQ(page.PageOrientation, 1);
    EXPECT_EQ(page.PageBin, 0xFFFF);
    EXPECT_EQ(page.MarginLeft, 15000);
    page.ChangePaper(9, 2100, 2970, 0x2FFFF, 0); // low word 0xFFFF: the default bin
    EXPECT_EQ(page.PageBin, 0xFFFF);
    EXPECT_EQ(page.PageSize, 9);
    page.ChangePaper(9, 1500, 1000, 7, 0); // a size of no listed paper becomes custom
    EXPECT_EQ(page.PageWidth, 1500);
    EXPECT_EQ(page.PageHeight, 1000);
    // 150 mm / 25.4 * 96 = 566.9, rounded to 567, so the screen measures are worked out again when
    // the paper changes.
    EXPECT_EQ(page.PageInfo.ScreenWidth, 567);
}

TEST_F(PageTest, ColumnCountIgnoresValuesBelowOne) {
    TKXReportPage page(&Report, 9, 2100, 2970, 0xFFFF, 0);
    // The 3 is accepted first; 0 and -2 must then leave it in place.
    for (int value : {3, 0, -2}) {
        page.SetColumnCount(value);
        EXPECT_EQ(page.ColumnCount(), 3) << value;
    }
}

TEST_F(PageTest, MeasuresInPixelsByIndex) {
    TKXReportPage& page = AddPage("Page1");
    // 96 pixels are one inch, which is 25400 thousandths of a millimetre.
    page.SetspValue(kxpmColumnGap, 96);
    EXPECT_EQ(page.ColumnGap, 25400);
    EXPECT_EQ(page.GetspValue(kxpmMarginLeft), 57);
    // No measure has index 7: setting it does nothing and reading it gives 0.
    page.SetspValue(7, 500);
    EXPECT_EQ(page.GetspValue(7), 0);
    Variant value;
    ASSERT_TRUE(page.GetPropValue(&page, "SPCOLUMNGAP", {}, value));
    EXPECT_EQ(value.AsInteger(), 96);
    ASSERT_TRUE(page.SetPropValue(&page, "SPBACKGROUNDTOP", Variant(10)));
    // 10 pixels are 10 * 25.4 / 96 = 2.6458 mm, stored as 2646.
    EXPECT_EQ(page.BackPictureTop, 2646);
    // Published in the designer's unit while designing.
    const TKXUnitType units = KXDesignerUnits;
    // The unit is a global that outlives the test, which is why its old value is kept and put back
    // below.
    KXDesignerUnits = kxutMillimeters;
    EXPECT_DOUBLE_EQ(GetPropValue(page, "ColumnGap").AsDouble(), 25.4);
    // In this state the same property reads in pixels, although millimetres are still set.
    Report.View.State = 2;
    EXPECT_DOUBLE_EQ(GetPropValue(page, "ColumnGap").AsDouble(), 96.0);
    Report.View.State = 0;
    KXDesignerUnits = units;
    Report.PageNo = 7;
    Report.Total = 9;
    // With page numbers counted from 0 and this page's first at 4, page 7 is its fourth (7 - 4 +
    // 1), and 9 - 4 = 5 pages belong to it.
    page.FirstPageNo = 4;
    ASSERT_TRUE(page.GetPropValue(&page, "CURPAGENO", {}, value));
    EXPECT_EQ(value.AsInteger(), 4);
    ASSERT_TRUE(page.GetPropValue(&page, "TOTALPAGES", {}, value));
    EXPECT_EQ(value.AsInteger(), 5);
    ASSERT_TRUE(page.GetPropValue(&page, "PAGEWIDTH", {}, value));
    EXPECT_EQ(value.AsInteger(), 2100);
}

TEST_F(PageTest, NewMarginsMoveTheObjects) {
    TKXReportPage& page = AddPage("Page1");
    auto* band = new TKXBandMasterData;
    band->SetParentPage(&page);
    band->SetspBounds(0, 100, 700, 20);
    const TRect old = page.GetspMargins();
    // Objects move by the change in the margins: 10 to the right, from 0 to 10, and 20 up, from
    // 100 to 80.
    page.SetspMargins(TRect{old.Left + 10, old.Top - 20, 30, 40});
    EXPECT_EQ(band->GetspCoord(kxciLeft), 10);
    EXPECT_EQ(band->GetspCoord(kxciTop), 80);
    EXPECT_EQ(page.GetspMargins().Right, 30);
    page.IsSubReportPage = true;
    // Going back to the old margins would bring the left to 0 again on an ordinary page. Here just
    // the top follows, from 80 to 100.
    page.SetspMargins(TRect{old.Left, old.Top, 30, 40});
    EXPECT_EQ(band->GetspCoord(kxciLeft), 10); // sub-report pages take their left from the object
    EXPECT_EQ(band->GetspCoord(kxciTop), 100);
}

TEST_F(PageTest, BackPictureSizeInScreenPixels) {
    TKXReportPage page(&Report, 9, 2100, 2970, 0xFFFF, 0);
    // The width is -1 until a picture is set; SetBackPicture then takes over the bitmap's own
    // size.
    EXPECT_EQ(page.BackPictureWidth, -1);
    TBitmap bitmap;
    bitmap.SetWidth(30);
    bitmap.SetHeight(20);
    TPicture picture;
    picture.Assign(&bitmap);
    page.SetBackPicture(&picture);
    EXPECT_EQ(page.BackPictureWidth, 30);
    EXPECT_EQ(page.BackPictureHeight, 20);
    EXPECT_TRUE(page.HasBackPicture());
}

// --- names and objects -----------------------------------------------------------------------------

TEST_F(PageTest, UniqueNamesFillTheFirstGap) {
    AddPage("Page1");
    AddPage("page3");
    TKXReportPage& page = AddPage("");
    // The page being named is in the list too, with an empty name that takes up no number. 1 and 3
    // are in use, so the result is 2 and not 4.
    page.CreateUniqueName(false);
    EXPECT_EQ(page.Name(), "Page2");
    AddPage("SubReportPage1");
    TKXReportPage& sub = AddPage("");
    // Sub-report pages have their own prefix and are numbered apart from the others, so the Page
    // names do not matter here.
    sub.CreateUniqueName(true);
    EXPECT_EQ(sub.Name(), "SubReportPage2");
}

TEST_F(PageTest, RenamingToATakenNameIsRefusedOnlyInTheDesigner) {
    AddPage("Page1");
    TKXReportPage& second = AddPage("Page2");
    Report.OpenDesigner(&second);
    // The name differs from Page1 in case alone and still counts as taken. The refusal is silent:
    // the old name stays.
    second.SetName("page1");
    EXPECT_EQ(second.Name(), "Page2");
    // An empty name is accepted even with the designer open.
    second.SetName("");
    EXPECT_EQ(second.Name(), "");
    Report.View.OpenDesigner = nullptr;
    second.SetName("page1");
    EXPECT_EQ(second.Name(), "page1");
}

TEST_F(PageTest, ObjectsAreFoundIgnoringCaseAndDeletedByIndex) {
    TKXReportPage& page = AddPage("Page1");
    auto* title = new TKXBandReportTitle;
    title->SetParentPage(&page);
    title->SetName("Title");
    auto* data = new TKXBandMasterData;
    data->SetParentPage(&page);
    data->SetName("Data");
    EXPECT_EQ(page.FindObject("TITLE"), title);
    EXPECT_EQ(page.FindObject("none"), nullptr);
    EXPECT_EQ(page.FindObjectIndex("none"), -1);
    EXPECT_EQ(page.FindObjectIndex("data"), 1);
    TStringList names;
    page.CollectObjectNames(names, false);
    // Names are collected in upper case, with the page's own name after those of its objects.
    EXPECT_EQ(names.Text(), "TITLE\r\nDATA\r\nPAGE1\r\n");
    // An index of -1, which FindObjectIndex returns for an unknown name, is ignored.
    page.Delete(-1);
    EXPECT_EQ(page.Count(), 2);
    page.Delete(0);
    EXPECT_EQ(page.Count(), 1);
    // The remaining objects close up, so data moves from index 1 to 0. The title pointer must not
    // be used after the deletion.
    EXPECT_EQ(page.Objects(0), data);
    page.Clear();
    EXPECT_EQ(page.Count(), 0);
}

TEST_F(PageTest, SortListKeepsEqualTopsInArrivalOrder) {
    TKXBandMasterData a, b, c, d;
    a.mmTop = 300;
    b.mmTop = 100;
    c.mmTop = 300;
    d.mmTop = 200;
    TSortList list;
    for (TKXView* view : {static_cast<TKXView*>(&a), static_cast<TKXView*>(&b), static_cast<TKXView*>(&c),
                          static_cast<TKXView*>(&d)})
        list.AddSorted(view);
    // a and c share top 300. a was added first, so c has to go in behind it.
    EXPECT_EQ(list, (std::vector<TKXView*>{&b, &d, &a, &c}));
}

TEST_F(PageTest, SubReportLinksItsTargetPage) {
    TKXReportPage& host = AddPage("Page1");
    TKXReportPage& target = AddPage("SubReportPage1");
    // The sub-report view looks up its target through its own report, so this one passes the calls
    // on to the page list.
    struct PagesReport : FakeReport {
        FakePageReport* Owner;
        int PageCount() const override { return Owner->PageCount(); }
        TKXViewPage* GetPage(int index) const override { return Owner->GetPage(index); }
    };
    auto* sub = new TKXSubReportView;
    sub->SetParentPage(&host);
    PagesReport report;
    report.Owner = &Report;
    sub->SetParentReport(&report);
    sub->mmLeft = 5000;
    sub->mmTop = 10000;
    sub->mmWidth = 50000;
    sub->mmHeight = 20000;
    sub->SubReportType = kxstFixed;
    // SubPage is an index into the page list, so 1 means the second page added, the target.
    sub->SubPage = 1;
    sub->Prepare();
    EXPECT_EQ(sub->PreparedMark, 1);
    EXPECT_TRUE(target.IsSubReportPage);
    EXPECT_EQ(target.ParentPage, &host);
    EXPECT_EQ(target.ParentPages, (std::vector<TKXReportPage*>{&host}));
    EXPECT_EQ(target.MarginLeft, 5000);
    // A fixed sub-report is placed by its object: the left is the object's own, the top adds the
    // host's margin, and PlaceOffsetY keeps the top without it. The width comes from the object
    // too: 50 mm / 25.4 * 96 = 189 pixels.
    EXPECT_EQ(target.MarginTop, 10000 + host.MarginTop);
    EXPECT_EQ(target.MarginRight, 0);
    EXPECT_EQ(target.PlaceOffsetY, 10000);
    EXPECT_EQ(target.PageInfo.ScreenWidth, 189);

    sub->SubReportType = kxstChild;
    host.MarginRight = 1234;
    sub->Prepare();
    // A child sub-report takes its left and right margins from the host page, so the object's
    // position no longer counts.
    EXPECT_EQ(target.MarginLeft, host.MarginLeft);
    EXPECT_EQ(target.MarginRight, 1234);

    sub->SubPage = 65535; // a stored -1
    sub->Prepare();
    // Prepare must also take back the mark set by the earlier calls when the page cannot be found.
    EXPECT_EQ(sub->PreparedMark, 0);
    EXPECT_EQ(sub->GetPage(), nullptr);
}

TEST_F(PageTest, FactoryMakesTheCorePages) {
    struct Hooks : TKXReportHooks, FakePageReport {
        // Returning null here leaves the registered core classes as the only source of pages.
        std::unique_ptr<TKXPersistent> CreatePageByClassName(const AnsiString&) override { return nullptr; }
        int ReportKind() const override { return 1; }
        AnsiString ReportKindName() const override { return "Report"; }
        AnsiString MagicText() const override { return KXReportMagicText; }
        TKXCustomPrinter& ReportPrinter() override { return KXPrinter(); }
    } hooks;
    // The classes must be registered before the factory can find them by name; the lower-case name
    // below shows that case is ignored.
    KXRegisterPageClasses();
    const std::unique_ptr<TKXPersistent> page = KXCreatePage(hooks, "tkxreportpage");
    auto* reportPage = dynamic_cast<TKXReportPage*>(page.get());
    ASSERT_TRUE(reportPage);
    // The hooks object is also a page report, and the factory makes the new page belong to it.
    EXPECT_EQ(reportPage->OwnerReport(), &hooks);
    EXPECT_EQ(reportPage->PageSize, KXPrinter().PaperSize);
    EXPECT_EQ(reportPage->PageSize, 9);
    EXPECT_EQ(reportPage->PageWidth, KXPrinter().GetPaperWidth());
    EXPECT_EQ(reportPage->PageHeight, KXPrinter().GetPaperHeight());
    EXPECT_EQ(reportPage->PageBin, 0xFFFF);
    EXPECT_EQ(reportPage->PageOrientation, 0);
    EXPECT_TRUE(dynamic_cast<TKXDialogPage*>(KXCreatePage(hooks, "TKXDialogPage").get()));
    // A name that is neither registered nor known to the hooks gives null and does not raise.
    EXPECT_FALSE(KXCreatePage(hooks, "TKXGridPage"));
}

} // namespace
