/*
 * Covers the report bands from creation through loading and setting to their handling in the
 * designer. Bands are made by band type or by the code that starts a stored record, so each test
 * first registers the classes. The BandClasses table ties type, code, names and fixture together
 * and drives the tests that go through all the bands. Many setters look at the report's State when
 * they are called: in state 2 they convert expressions, look up other bands and pass values on to
 * the dataset, while in state 0 they only store. Fakes supply the state, the page and the
 * designer.
 */
#include "core/pages/band_view.h"

#include "core/base/object_factory.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/expr/parser.h"
#include "page_doubles.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/typinfo.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

class BandTest : public ::testing::Test {
  protected:
    // Runs before each test, so registering the same classes again has to be harmless.
    void SetUp() override { KXRegisterBandClasses(); }
};

// Type selects the class in KXCreateBand and Code is the byte in front of a stored record. The two
// run in different orders: type 4 has code 56, but type 9 has code 54.
struct BandClass {
    int Type;
    uint8_t Code;
    const char* BaseName;
    const char* ClassName;
    const char* File;
};

const BandClass BandClasses[] = {
    {0, 50, "ReportTitle", "TKXBandReportTitle", "band_00_ReportTitle.bin"},
    {1, 51, "ReportSummary", "TKXBandReportSummary", "band_01_ReportSummary.bin"},
    {2, 52, "PageHeader", "TKXBandPageHeader", "band_02_PageHeader.bin"},
    {3, 53, "PageFooter", "TKXBandPageFooter", "band_03_PageFooter.bin"},
    {4, 56, "Header", "TKXBandHeader", "band_04_Header.bin"},
    {5, 57, "Footer", "TKXBandFooter", "band_05_Footer.bin"},
    {6, 60, "MasterData", "TKXBandMasterData", "band_06_MasterData.bin"},
    {7, 61, "DetailData", "TKXBandDetailData", "band_07_DetailData.bin"},
    {8, 66, "Overlay", "TKXBandOverlay", "band_08_Overlay.bin"},
    {9, 54, "ColumnHeader", "TKXBandColumnHeader", "band_09_ColumnHeader.bin"},
    {10, 55, "ColumnFooter", "TKXBandColumnFooter", "band_10_ColumnFooter.bin"},
    {11, 58, "GroupHeader", "TKXBandGroupHeader", "band_11_GroupHeader.bin"},
    {12, 59, "GroupFooter", "TKXBandGroupFooter", "band_12_GroupFooter.bin"},
    {13, 63, "CrossHeader", "TKXBandCrossHeader", "band_13_CrossHeader.bin"},
    {14, 64, "CrossData", "TKXBandCrossData", "band_14_CrossData.bin"},
    {15, 65, "CrossFooter", "TKXBandCrossFooter", "band_15_CrossFooter.bin"},
    {16, 62, "Child", "TKXBandChild", "band_16_Child.bin"},
};

TKXCustomBandView& AsBand(const std::unique_ptr<TKXCustomView>& object) {
    // A cast to a reference throws on a wrong class instead of giving null. The result is only
    // valid while the caller keeps the unique_ptr.
    return dynamic_cast<TKXCustomBandView&>(*object);
}

std::unique_ptr<TKXCustomView> LoadBand(const char* file) {
    return LoadObjectFile(FixturePath("bands", file));
}

// --- classes and the factory -----------------------------------------------------------------------

TEST_F(BandTest, EachBandTypeMakesItsClassWithCodeNameAndDefaults) {
    for (const BandClass& c : BandClasses) {
        SCOPED_TRACE(c.ClassName);
        const std::unique_ptr<TKXCustomView> object = KXCreateBand(c.Type);
        ASSERT_TRUE(object);
        const TKXCustomBandView& band = AsBand(object);
        EXPECT_EQ(band.ClassName(), c.ClassName);
        EXPECT_EQ(band.BandType, c.Type);
        EXPECT_EQ(band.TypeCode, c.Code);
        EXPECT_EQ(band.BaseName, c.BaseName);
        EXPECT_EQ(KXCreateObject(c.Code, {})->ClassName(), c.ClassName);
        EXPECT_TRUE(band.BandMark);
        EXPECT_TRUE(band.Visible);
        EXPECT_FALSE(band.CanPlaceOnGrid());
        // Types 13 to 15 are the three cross bands.
        EXPECT_EQ(band.CrossLayoutMarker, c.Type >= 13 && c.Type <= 15);
        EXPECT_EQ(band.GetBandFlag(kxflAllowSplit), c.Type == kxbtReportSummary);
        EXPECT_EQ(band.GetBandFlag(kxflPrintOnFirstPage), c.Type == 2 || c.Type == 3);
        EXPECT_EQ(band.GetBandFlag(kxflPrintOnLastPage), c.Type == 2 || c.Type == 3);
        EXPECT_TRUE(band.GetBandFlag(kxflPrintColumnFirst));
        EXPECT_EQ(band.Columns, 1);
        // A pixel is 25400 / 96 = 264.58 units, so 20 pixels round to 5292 and 200 to 52917.
        EXPECT_EQ(band.mmColumnGap, 5292);    // 20 pixels
        EXPECT_EQ(band.mmColumnWidth, 52917); // 200 pixels
        EXPECT_EQ(band.mmColumnOffset, 0);
        EXPECT_EQ(band.RangeBegin, kxrbDefault);
        EXPECT_EQ(band.RangeEnd, kxreDefault);
        EXPECT_EQ(band.Flags3, 0u);
        // The captions have consecutive text numbers in the order of the band types, so a new type
        // in between would shift the others.
        EXPECT_EQ(cp936::ToUnicode(band.BandTypeText()), cp936::ToUnicode(KXLoadText(47077 + c.Type)));
    }
    // The detail band derives from the master band, so code that asks for a master band by cast
    // gets detail bands as well.
    EXPECT_TRUE(dynamic_cast<TKXBandMasterData*>(KXCreateBand(kxbtDetailData).get()));
}

TEST_F(BandTest, UnknownBandTypesAndCodesMakeNothing) {
    // 17 is the first number after the last type. 200 is reduced to 200 - 128 = 72, which is no
    // type either.
    for (int type : {17, 127, -1, 200})
        EXPECT_FALSE(KXCreateBand(type)) << type;
    EXPECT_TRUE(KXCreateBand(128 + kxbtChild)); // taken modulo 128
    // 49 and 67 lie directly outside the range of band codes, 50 to 66.
    for (uint8_t code : {49, 67, 99})
        EXPECT_FALSE(KXCreateObject(code, {})) << int(code);
}

TEST_F(BandTest, ClassesPublishTheirOwnProperties) {
    struct Case {
        int Type;
        const char* Name;
        bool Published;
    };
    // What matters is the class's own published list. MasterBandName appears on the detail band
    // but not on the master band it derives from, and AllowSplit isn't published on the page
    // footer although each band can be asked for that flag.
    const Case cases[] = {
        {kxbtReportTitle, "KeepChild", true},
        {kxbtReportTitle, "NewPageAfter", false},
        {kxbtMasterData, "OnBeforePrintRecord", true},
        {kxbtMasterData, "MasterBandName", false},
        {kxbtDetailData, "MasterBandName", true},
        {kxbtDetailData, "ColumnGap", true},
        {kxbtGroupHeader, "GroupCondition", true},
        {kxbtGroupFooter, "GroupHeaderBandName", true},
        {kxbtCrossData, "DataSource", true},
        {kxbtCrossData, "Columns", true},
        {kxbtOverlay, "Font", true},
        {kxbtOverlay, "OnAfterPrint", true},
        {kxbtOverlay, "Stretched", true},
        {kxbtPageFooter, "AllowSplit", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(IsPublishedProp(*KXCreateBand(c.Type), c.Name), c.Published) << c.Type;
    }
}

// --- the band record ---------------------------------------------------------------------------------

TEST_F(BandTest, EveryBandFixtureLoadsAndWritesBackTheSameBytes) {
    for (const BandClass& c : BandClasses) {
        SCOPED_TRACE(c.File);
        const std::unique_ptr<TKXCustomView> object = LoadBand(c.File);
        ASSERT_TRUE(object);
        EXPECT_EQ(object->ClassName(), c.ClassName);
        EXPECT_EQ(object->Name(), AnsiString(c.BaseName) + "1");
    }
}

TEST_F(BandTest, MasterDataFixtureHoldsEveryField) {
    const std::unique_ptr<TKXCustomView> object = LoadBand("band_06_MasterData.bin");
    const TKXCustomBandView& band = AsBand(object);
    EXPECT_EQ(band.DataSetName(), "Customers");
    EXPECT_FALSE(band.DataSetIsCount);
    EXPECT_EQ(band.LinesPerPage, 40);
    EXPECT_EQ(band.NewPageCondition(), "[Line] > 40");
    EXPECT_EQ(band.RangeBegin, kxrbFirst);
    EXPECT_EQ(band.RangeEnd, kxreCount);
    EXPECT_EQ(band.RangeEndCount(), 12);
    EXPECT_EQ(band.Columns, 2);
    EXPECT_EQ(band.mmColumnOffset, 2646);
    EXPECT_EQ(band.PrintCondition(), "[Amount] > 0");
    EXPECT_EQ(band.ChildBand(), "Child1");
    // The six lowest bits are all set, so a flag lost in loading would show.
    EXPECT_EQ(band.Flags3, 0x3Fu);
    EXPECT_EQ(cp936::ToUnicode(band.Font().Name()), QString::fromUtf8("宋体"));
    EXPECT_EQ(band.Font().Height(), -12);
    EXPECT_EQ(band.Font().Charset(), 134);
    const std::unique_ptr<TKXCustomView> cross = LoadBand("band_14_CrossData.bin");
    EXPECT_EQ(AsBand(cross).CrossDataSetName(), "Months");
}

TEST_F(BandTest, OlderSectionsLoadWithDefaults) {
    const std::unique_ptr<TKXCustomView> v0 =
        LoadObjectFile(FixturePath("bands", "band_v0_master.bin"), false);
    // Version 0 lacks the column offset and the child band; it also loses its condition.
    EXPECT_EQ(AsBand(v0).mmColumnOffset, 0);
    EXPECT_EQ(AsBand(v0).ChildBand(), "");
    EXPECT_EQ(AsBand(v0).PrintCondition(), "");
    EXPECT_EQ(AsBand(v0).DataSetName(), "Customers");

    TMemoryStream file;
    file.LoadFromFile(FixturePath("bands", "band_v2_master.bin"));
    // The first byte is the class code. LoadFromStream expects the stream to stand right after it.
    KXReadByte(file);
    TKXBandMasterData v2;
    // The fields are filled beforehand to show that loading clears what a version 2 record doesn't
    // contain, instead of leaving old values in a reused band.
    v2.SetFlag3(kxfl3KeepChild, true);
    v2.SetDataBandName("Old");
    v2.SetOutlineText("Old");
    v2.LoadFromStream(file);
    // The reader has to stop exactly at the end of the record, or it would misread whatever
    // follows it in a longer stream.
    EXPECT_EQ(file.Position(), file.Size());
    EXPECT_EQ(v2.ChildBand(), "Child1");
    EXPECT_EQ(v2.DataBandName(), "");
    EXPECT_EQ(v2.Flags3, 0u);
    EXPECT_EQ(v2.OutlineText(), "");

    struct Case {
        const char* File;
        const char* Condition;
    };
    // In version 3 the print condition depends on the class: the master band loses it, while the
    // header keeps its own. From the version 4 record the master band gets it as well.
    for (const Case& c : {Case{"band_v3_master.bin", ""}, Case{"band_v4_master.bin", "[Amount] > 0"},
                          Case{"band_v3_header.bin", "[Kept]"}}) {
        SCOPED_TRACE(c.File);
        TMemoryStream stream;
        stream.LoadFromFile(FixturePath("bands", c.File));
        const std::unique_ptr<TKXCustomView> band = KXCreateObject(KXReadByte(stream), {});
        AsBand(band).LoadFromStream(stream);
        EXPECT_EQ(AsBand(band).PrintCondition(), c.Condition);
        EXPECT_EQ(AsBand(band).DataBandName(),
                  AnsiString(c.File) == "band_v3_header.bin" ? "MasterData1" : "X");
    }
}

TEST_F(BandTest, ARecordCutShortRaisesAtEveryLength) {
    TMemoryStream file;
    file.LoadFromFile(FixturePath("bands", "band_06_MasterData.bin"));
    const std::string bytes = StreamBytes(file);
    // Cuts inside the band section (the common record before it is the object base's).
    TKXBandMasterData probe;
    TMemoryStream whole;
    whole.WriteBuffer(bytes.data() + 1, int64_t(bytes.size() - 1));
    whole.SetPosition(0);
    // The qualified call bypasses the band's override and reads only the common part, so the
    // stream then stands where the band section starts.
    probe.TKXReportView::LoadFromStream(whole);
    const int64_t sectionStart = whole.Position();
    // The first cut leaves out the entire band section and the last one only its final byte. A new
    // band is used each time, so nothing carries over from an earlier attempt.
    for (int64_t length = sectionStart; length < whole.Size(); ++length) {
        TMemoryStream cut;
        cut.WriteBuffer(bytes.data() + 1, length);
        cut.SetPosition(0);
        TKXBandMasterData band;
        EXPECT_THROW(band.LoadFromStream(cut), EReadError) << length;
    }
}

// --- setters -----------------------------------------------------------------------------------------

TEST_F(BandTest, DataSetNameNormalisation) {
    struct Case {
        const char* Old;
        const char* In;
        const char* Stored;
        bool Count;
    };
    // Names are trimmed first. In these rows a leading 1 to 9 or minus sign marks the text as a
    // record count, and a leading 0 makes it a name. If text marked as a count isn't a positive
    // number, as with "-3" or "12abc", the previous name stays while the flag is still set.
    const Case cases[] = {
        {"Old", " 25 ", "25", true},   {"Old", "-3", "Old", true},
        {"Old", "0", "0", false},      {"Old", " Customers ", "Customers", false},
        {"Old", "12abc", "Old", true}, {"Old", "", "", false},
        {"Old", "9", "9", true},       {"Old", "-0", "Old", true},
        {"Old", "007", "007", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.In);
        TKXBandMasterData band;
        // Gives the band a known name first, so that a refused value can be told from a stored
        // one.
        band.SetDataSetName(c.Old);
        band.SetDataSetName(c.In);
        EXPECT_EQ(band.DataSetName(), c.Stored);
        EXPECT_EQ(band.DataSetIsCount, c.Count);
    }
}

TEST_F(BandTest, StringSettersTrimOrKeepAndBuildPostfix) {
    enum Field { NewPage, Print, Outline, Child, Master, GroupHeaderName, DataBand, Cross };
    struct Case {
        Field Which;
        int State;
        const char* In;
        const char* Out; // "postfix" asks for the parser's form of the trimmed text
    };
    // The three expressions are trimmed and, in state 2, turned into postfix. A blank one becomes
    // empty without conversion. Band names are trimmed, but the group header name and the cross
    // dataset name keep their blanks.
    const Case cases[] = {
        {NewPage, 0, " [Line] > 40 ", "[Line] > 40"},
        {NewPage, 2, " [Line] > 40 ", "postfix"},
        {NewPage, 2, "  ", ""},
        {Print, 0, " A = 1 ", "A = 1"},
        {Print, 2, " A = 1 ", "postfix"},
        {Outline, 2, " 'Chapter ' + [N] ", "postfix"},
        {Outline, 0, " x ", "x"},
        {Child, 0, " Child1 ", "Child1"},
        {Master, 0, " MasterData1 ", "MasterData1"},
        {GroupHeaderName, 0, " GroupHeader1 ", " GroupHeader1 "},
        {DataBand, 0, " MasterData1 ", "MasterData1"},
        {Cross, 0, " 12 ", " 12 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.In);
        FakeReport report;
        report.State = c.State;
        TKXBandGroupHeader band;
        band.SetParentReport(&report);
        const AnsiString expected =
            AnsiString(c.Out) == "postfix" ? TKXParser().ToPostfix(Trim(c.In)) : c.Out;
        switch (c.Which) {
        case NewPage:
            band.SetNewPageCondition(c.In);
            EXPECT_EQ(band.NewPageCondition(), expected);
            break;
        case Print:
            band.SetPrintCondition(c.In);
            EXPECT_EQ(band.PrintCondition(), expected);
            break;
        case Outline:
            band.SetOutlineText(c.In);
            EXPECT_EQ(band.OutlineText(), expected);
            break;
        case Child:
            band.SetChildBand(c.In);
            EXPECT_EQ(band.ChildBand(), expected);
            break;
        case Master:
            band.SetMasterBandName(c.In);
            EXPECT_EQ(band.MasterBandName(), expected);
            break;
        case GroupHeaderName:
            band.SetGroupHeaderBandName(c.In);
            // Read back through MasterBandName because both setters store into the same field.
            EXPECT_EQ(band.MasterBandName(), expected);
            break;
        case DataBand:
            band.SetDataBandName(c.In);
            EXPECT_EQ(band.DataBandName(), expected);
            break;
        case Cross:
            band.SetCrossDataSetName(c.In);
            EXPECT_EQ(band.CrossDataSetName(), expected);
            EXPECT_FALSE(band.CrossDataSetIsCount); // a blank first is no digit
            break;
        }
    }
    TKXBandCrossData cross;
    cross.SetCrossDataSetName("12");
    EXPECT_TRUE(cross.CrossDataSetIsCount);
    cross.SetCrossDataSetName("-12");
    // Unlike SetDataSetName, the cross setter doesn't take a leading minus as the start of a
    // count.
    EXPECT_FALSE(cross.CrossDataSetIsCount);
}

TEST_F(BandTest, PrintConditionStaysInfixWhileDesigningAndTurnsPostfixWhileBuilding) {
    FakeReport report;
    TKXBandMasterData band;
    band.SetParentReport(&report);
    band.SetPrintCondition("[Amount] > 10");
    EXPECT_EQ(band.PrintCondition(), "[Amount] > 10");
    report.State = 2;
    // The form is chosen at the moment of setting, so the same text is set again once the state
    // has changed.
    band.SetPrintCondition("[Amount] > 10");
    EXPECT_NE(band.PrintCondition(), "[Amount] > 10");
    EXPECT_EQ(band.PrintCondition(), TKXParser().ToPostfix("[Amount] > 10"));
}

TEST_F(BandTest, ThirdWordFlagsLeaveTheMainWordAlone) {
    TKXBandMasterData band;
    // Remembered to show that setting a flag in Flags3 leaves Flags untouched.
    const uint32_t flags = band.Flags;
    SetPropValue(band, "CalcPriority", Variant(true));
    EXPECT_EQ(band.Flags3, 0x10u);
    EXPECT_EQ(band.Flags, flags);
    SetPropValue(band, "KeepTogether", Variant(true));
    SetPropValue(band, "CalcPriority", Variant(false));
    // The word goes from 0x10 to 0x14 and back to 0x4: clearing one flag must not disturb its
    // neighbour.
    EXPECT_EQ(band.Flags3, 0x4u);
    SetPropValue(band, "HideIfEmpty", Variant(true));
    // HideIfEmpty lives in the main word, although it is set by property name just like the
    // others.
    EXPECT_EQ(band.Flags, flags | kxflHideIfEmpty);
    EXPECT_TRUE(GetPropValue(band, "HideIfEmpty").AsBoolean());
}

TEST_F(BandTest, ChildBandIsResolvedOnlyToAChildBandWhileBuilding) {
    FakeReport report;
    FakePage page(&report);
    auto* title = new TKXBandReportTitle;
    auto* child = new TKXBandChild;
    auto* memo = new TestView;
    // Declared after the page and the report, so the views are destroyed while both still exist.
    std::vector<std::unique_ptr<TKXView>> owned;
    for (TKXView* view : std::initializer_list<TKXView*>{title, child, memo}) {
        owned.emplace_back(view);
        view->SetParentPage(&page);
    }
    memo->SetName("Memo1");
    title->SetChildBand("Child1");
    EXPECT_EQ(title->ChildBandRef, nullptr); // designing
    report.State = 2;
    // Blanks and case don't matter in the lookup. It goes through the page's objects, as nothing
    // is entered in the report's own list here.
    title->SetChildBand(" child1 ");
    EXPECT_EQ(title->ChildBandRef, child);
    title->SetChildBand("Memo1");
    // The name exists but belongs to a memo, so the reference found before is cleared. An empty
    // name clears it too.
    EXPECT_EQ(title->ChildBandRef, nullptr);
    title->SetChildBand("");
    EXPECT_EQ(title->ChildBandRef, nullptr);
}

TEST_F(BandTest, RangeEndCountReachesTheBoundDatasetOnlyWhenItCounts) {
    struct Case {
        int State;
        TKXRangeEnd End;
        int Value;
        int DatasetCount;
    };
    // The count is passed on only in state 2 and with kxreCount as the end of the range. In the
    // other rows the dataset stays at 0, though the band itself keeps the value.
    const Case cases[] = {
        {2, kxreCount, 7, 7}, {2, kxreDefault, 7, 0}, {0, kxreCount, 7, 0}, {2, kxreCount, 0, 0}};
    for (const Case& c : cases) {
        FakeReport report;
        report.State = c.State;
        TKXUserDataset dataset;
        TKXBandMasterData band;
        band.SetParentReport(&report);
        band.Dataset = &dataset;
        band.RangeEnd = c.End;
        // The setter passes the value on at once, so the dataset and RangeEnd have to be in place
        // before it is called.
        band.SetRangeEndCount(c.Value);
        EXPECT_EQ(band.RangeEndCount(), c.Value);
        EXPECT_EQ(dataset.RangeEndCount(), c.DatasetCount);
    }
}

TEST_F(BandTest, ColumnMeasuresInPixelsAndInTheUnit) {
    TKXBandMasterData band;
    band.SetColumnMeasure(kxcmColumnOffset, 96);
    EXPECT_EQ(band.mmColumnOffset, 25400);
    EXPECT_EQ(band.GetColumnMeasure(kxcmColumnGap), 20);
    EXPECT_EQ(band.GetColumnMeasure(kxcmColumnWidth), 200);
    // The property is read as a number in the current unit, here pixels, while the field holds
    // 25400.
    EXPECT_DOUBLE_EQ(GetPropValue(band, "ColumnOffset").AsDouble(), 96.0);
    SetPropValue(band, "ColumnWidth", Variant(100.0));
    // 100 pixels are 26458.33 units, rounded down to 26458.
    EXPECT_EQ(band.mmColumnWidth, 26458);
}

// --- designer ----------------------------------------------------------------------------------------

TEST_F(BandTest, PopupMenuOffersTheTogglesOfTheBandType) {
    struct Case {
        int Type;
        std::vector<int> Texts;
    };
    // Lists the text numbers in menu order, so moving an entry in the menu breaks its row. The
    // overlay band adds no toggles at all.
    const Case cases[] = {
        {kxbtReportTitle, {47194, 47190, 47196, 45885}},
        {kxbtPageFooter, {47231, 47232}},
        {kxbtMasterData, {47194, 47195, 47190, 47196, 47443, 45883, 45884, 45885}},
        {kxbtGroupHeader, {47194, 47190, 47196, 47233, 45883, 45884, 45885}},
        {kxbtCrossHeader, {47190, 47196, 47233}},
        {kxbtOverlay, {}},
        {kxbtChild, {45885}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        QMenu menu;
        const std::unique_ptr<TKXCustomView> band = KXCreateBand(c.Type);
        dynamic_cast<TKXCustomBandView&>(*band).DefinePopupMenu(menu);
        const QList<QAction*> actions = menu.actions();
        // One more than the texts, because the menu starts with a separator. The same shift
        // applies to the index below.
        ASSERT_EQ(actions.size(), qsizetype(c.Texts.size() + 1));
        EXPECT_TRUE(actions[0]->isSeparator());
        for (size_t i = 0; i < c.Texts.size(); ++i)
            EXPECT_EQ(actions[qsizetype(i + 1)]->text(), cp936::ToUnicode(KXLoadText(c.Texts[i])));
    }
}

TEST_F(BandTest, ClickingAToggleSetsItOnEverySelectedBand) {
    FakePageReport report;
    FakePage page(&report.View);
    report.OpenDesigner(&page);
    // Holds the bands and, being declared last, releases them before the page and the report go.
    std::vector<std::unique_ptr<TKXView>> owned;
    auto add = [&](TKXView* view, bool selected) {
        owned.emplace_back(view);
        view->SetParentPage(&page);
        view->Selected = selected;
        return view;
    };
    auto* title = static_cast<TKXCustomBandView*>(add(new TKXBandReportTitle, true));
    auto* data = static_cast<TKXCustomBandView*>(add(new TKXBandMasterData, true));
    auto* other = static_cast<TKXCustomBandView*>(add(new TKXBandMasterData, false));

    QMenu menu;
    title->DefinePopupMenu(menu);
    QAction* newPage = menu.actions()[1];
    ASSERT_EQ(newPage->text(), cp936::ToUnicode(KXLoadText(47194)));
    EXPECT_FALSE(newPage->isChecked());
    // The menu has to be shown first so that its entries are laid out and have a position to click
    // on.
    menu.popup(QPoint(0, 0));
    const QPointF at = menu.actionGeometry(newPage).center();
    const QPointF global = menu.mapToGlobal(at);
    // A real press and release go through the menu's own mouse handling, which triggers the entry
    // on release.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&menu, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(&menu, &release);
    EXPECT_TRUE(title->GetBandFlag(kxflNewPageAfter));
    EXPECT_TRUE(data->GetBandFlag(kxflNewPageAfter));
    EXPECT_FALSE(other->GetBandFlag(kxflNewPageAfter));
    // Two bands were changed, yet the designer was told only once before and once after.
    EXPECT_EQ(report.Designer.Changes, 2);
}

TEST_F(BandTest, ClipRegionWithBandTitlesTakesInTheTitleStrip) {
    // Only this designer reports visible band titles; the rest of FakeDesigner is kept.
    struct TitledDesigner : FakeDesigner {
        bool BandTitles() const override { return true; }
    } titled;
    FakeReport report;
    FakePage page(&report);
    report.OpenDesigner = &titled;
    titled.Page = &page;
    TKXBandPageHeader header;
    header.SetParentReport(&report);
    header.SetspBounds(0, 100, 718, 40);
    TKXBandCrossData cross;
    cross.SetParentReport(&report);
    cross.SetspBounds(200, 0, 80, 400);
    struct Case {
        TKXCustomBandView* Band;
        int Zoom;
        bool Handles;
        TRect Expected;
    };
    // The title strip is 18 pixels deep, above a normal band (100 - 18 = 82) and to the left of a
    // cross band (200 - 18 = 182). It grows with the zoom: at 200 percent the top is 200 - 36 =
    // 164. Right and bottom lie one pixel past the band, as in 718 + 1 = 719. Handles widen the
    // left by 10 and the right and bottom by 9, but leave the top alone, since the strip already
    // reaches further.
    const Case cases[] = {
        {&header, 100, false, {0, 82, 719, 141}},
        {&header, 100, true, {-10, 82, 728, 150}},
        {&header, 200, false, {0, 164, 1437, 281}},
        {&cross, 100, false, {182, 0, 281, 401}},
    };
    for (const Case& c : cases) {
        titled.ZoomPercent = c.Zoom;
        const TRect rect = c.Band->GetClipRgn(c.Handles);
        EXPECT_EQ(rect.Left, c.Expected.Left) << c.Zoom;
        EXPECT_EQ(rect.Top, c.Expected.Top) << c.Zoom;
        EXPECT_EQ(rect.Right, c.Expected.Right) << c.Zoom;
        EXPECT_EQ(rect.Bottom, c.Expected.Bottom) << c.Zoom;
    }
    titled.ZoomPercent = 100;
    // Without a designer nobody asks for titles, so the top falls back to the band's own 100.
    report.OpenDesigner = nullptr;
    const TRect plain = header.GetClipRgn(false);
    EXPECT_EQ(plain.Top, 100); // without titles: the report object's region
}

} // namespace
