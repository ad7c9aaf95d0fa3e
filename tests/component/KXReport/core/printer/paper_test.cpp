/*
 * Checks paper names and sizes, the guards of the page setting, and the printer list built from
 * what a print system reports. Sizes are in tenths of a millimetre, so 2100 is 210 mm. The list
 * tests install fake printers, read KXPrinterList() and look into a printer's TKXPrinterInfo,
 * where paper ids, names and widths stand in parallel lists. A changed fake shows up after
 * KXStopPrinterUnit(), when the list is read anew. KXLoadPaperNames() fills the names and
 * KXReleasePaperNames() empties them again.
 */
#include "core/printer/paper.h"

#include "core/base/resource_manager.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "printer_fixture.h"

#include <gtest/gtest.h>

namespace {

std::vector<AnsiString> Lines(const TStrings& list) {
    std::vector<AnsiString> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Strings(i));
    return lines;
}

int HookCalls = 0;
void CountingHook(void*) {
    ++HookCalls;
}

} // namespace

TEST(PaperTableTest, NamesAndSizes) {
    KXLoadPaperNames();
    EXPECT_EQ(KXPaperName(9), "A4 210 x 297 mm");
    EXPECT_EQ(KXPaperName(256), KX_ANSI("自定义大小"));
    EXPECT_EQ(KXPaperName(48), "Unknown");
    EXPECT_EQ(KXPaperName(800), "Unknown"); // the extra sizes are no standard papers
    EXPECT_EQ(KXPaperSizeText(2100, 2970), "210 x 297 mm");
    // The last digit is cut off, not rounded: 1839 gives 183 and 2599 gives 259.
    EXPECT_EQ(KXPaperSizeText(1839, 2599), "183 x 259 mm");
    EXPECT_EQ(KXStandardPaperSize(8), std::make_pair(2970, 4200));
    EXPECT_EQ(KXStandardPaperSize(256), std::make_pair(0, 0));
    EXPECT_EQ(KXStandardPaperSize(48), std::make_pair(0, 0));
    EXPECT_EQ(KXPaperTable()[66].Name, KX_ANSI("自定义"));
    EXPECT_EQ(KXExtraPapers()[0].Name, KX_ANSI("16开(18.4 x 26 厘米)"));
    KXReleasePaperNames();
}

TEST(PaperTableTest, LanguageChangeReloadsNamesAndCallsTheEarlierHook) {
    // The counting hook goes in before the names are loaded, because loading puts a hook of its
    // own on top and passes calls on to this one. Releasing the names brings this one back.
    auto earlier = KXResourceManager().SetLanguageHook(CountingHook);
    KXLoadPaperNames();
    HookCalls = 0;
    // Spoils the name in the table itself, so the check after the hook passes only if the names
    // were loaded again.
    const_cast<AnsiString&>(KXPaperTable()[8].Name) = "changed";
    KXResourceManager().FireLanguageHook(nullptr);
    EXPECT_EQ(KXPaperTable()[8].Name, "A4 210 x 297 mm");
    EXPECT_EQ(HookCalls, 1);
    KXReleasePaperNames();
    EXPECT_TRUE(KXPaperTable()[8].Name.empty());
    EXPECT_EQ(KXResourceManager().LanguageHook(), CountingHook);
    KXResourceManager().SetLanguageHook(earlier);
}

TEST(PageSettingTest, SettersIgnoreInvalidValues) {
    TKXPageSetting setting;
    setting.MarginTop = 10;
    setting.SetMargin(1, -2);
    EXPECT_EQ(setting.MarginTop, 10);
    setting.SetMargin(4, 3.5);
    EXPECT_EQ(setting.ColumnGap, 3.5);
    setting.ColumnCount = 2;
    setting.SetColumnCount(0);
    EXPECT_EQ(setting.ColumnCount, 2);
    setting.PageWidth = 2100;
    setting.PageHeight = 2970;
    setting.SetOrientation(kxpoPortrait);
    EXPECT_EQ(setting.PageWidth, 2100);
    // Landscape swaps the sides of the 2100 x 2970 page; the portrait call before it had nothing
    // to swap.
    setting.SetOrientation(kxpoLandscape);
    EXPECT_EQ(setting.PageWidth, 2970);
    EXPECT_EQ(setting.PageHeight, 2100);
}

using PrinterListTest = FakePrintersTest;

TEST_F(PrinterListTest, VirtualPrinterHasTheBuiltInTableInItsFixedShape) {
    Install({});
    TKXPrinterList& list = KXPrinterList();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Printers.Strings(0), KX_ANSI("默认打印机"));
    EXPECT_EQ(list.Printers.Strings(1), KX_ANSI("虚拟打印机"));
    EXPECT_EQ(list.DefaultIndex, 1);
    TKXPrinterInfo* info = list.GetPrinterInfo(0);
    ASSERT_EQ(info, list.GetPrinterInfo(1));
    // 66 table papers, five extra sizes with ids 800 to 804 and the custom entry make 72, which
    // puts the custom entry at index 71.
    ASSERT_EQ(info->GetPaperCount(), 72);
    EXPECT_EQ(info->DevicePaperCount, 66);
    EXPECT_EQ(info->GetPaperId(8), 9);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(info->GetPaperId(66 + i), 800 + i);
    EXPECT_EQ(info->GetPaperId(71), 256);
    EXPECT_EQ(info->PaperNames.Strings(71), KX_ANSI("自定义大小"));
    EXPECT_EQ(Lines(info->BinNames), std::vector<AnsiString>{KX_ANSI("缺省")});
    EXPECT_EQ(Lines(info->Bins), std::vector<AnsiString>{"65535"});
    // An unknown id falls back instead of failing: paper 48 leads to the custom entry and bin 3 to
    // the first bin. A paper index past the end, 72, does raise.
    EXPECT_EQ(info->GetPaperIndex(48), 71);
    EXPECT_EQ(info->GetBinIndex(3), 0);
    EXPECT_EQ(info->GetBinId(5), 0);
    EXPECT_THROW(info->GetPaperWidth(72), EStringListError);
}

TEST_F(PrinterListTest, EntriesDefaultAndFailures) {
    auto& fake = Install({Printer("A", {9}, {{2100, 2970}}), Printer("B", {9}, {{2100, 2970}})}, "B");
    TKXPrinterList& list = KXPrinterList();
    // The two built-in entries come before A and B, so B stands at index 3. Entry 0 carries the
    // info of the default printer, here B.
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.DefaultIndex, 3);
    EXPECT_EQ(list.GetPrinterInfo(0)->Device, "B");
    EXPECT_EQ(list.GetPrinterInfo(4), nullptr);
    EXPECT_EQ(list.GetPrinterInfo(-1), nullptr);

    KXStopPrinterUnit();
    // A default name that matches no printer makes the virtual printer at index 1 the default.
    fake.Default = "Missing";
    EXPECT_EQ(KXPrinterList().DefaultIndex, 1);

    KXStopPrinterUnit();
    // When enumeration fails, even the two built-in entries are absent.
    fake.EnumerationFails = true;
    EXPECT_EQ(KXPrinterList().GetCount(), 0);
}

TEST_F(PrinterListTest, RepairsDriverPaperLists) {
    struct Case {
        const char* name;
        TPrinterCapabilities driver;
        std::vector<AnsiString> ids;    // after repair, before the extra sizes and the custom entry
        std::vector<AnsiString> names;  // same
        std::vector<AnsiString> widths; // same
        AnsiString customId = "256";
    };
    AnsiString a4 = "A4 210 x 297 mm";
    // Each driver gives names, ids, sizes, bin names and bins. With three ids but one name, 9 is
    // named from the paper table and 1234 after its size, 1000 x 1500. When the third size is
    // missing, paper 9 gets 2100 from the table, while 1234 is found nowhere and goes. One zero
    // side is enough to drop a paper, as with {0, 2970}.
    std::vector<Case> cases = {
        {"custom size appended",
         {{"A4", "A5"}, {9, 11}, {{2100, 2970}, {1480, 2100}}, {}, {}},
         {"9", "11"},
         {"A4", "A5"},
         {"2100", "1480"}},
        {"driver's 256 moved last and renamed",
         {{"A4", "Custom", "A5"}, {9, 256, 11}, {{2100, 2970}, {0, 0}, {1480, 2100}}, {}, {}},
         {"9", "11"},
         {"A4", "A5"},
         {"2100", "1480"}},
        {"custom found by name keeps its id",
         {{"User size", "A4"}, {1001, 9}, {{0, 0}, {2100, 2970}}, {}, {}},
         {"9"},
         {"A4"},
         {"2100"},
         "1001"},
        // 4321 has no size anywhere: named "Unknown: 4321", then dropped.
        {"names rebuilt from ids when too few",
         {{"one"}, {9, 1234, 4321}, {{2100, 2970}, {1000, 1500}}, {}, {}},
         {"9", "1234"},
         {a4, "100 x 150 mm"},
         {"2100", "1000"}},
        {"names cut when too many", {{"A4", "extra"}, {9}, {{2100, 2970}}, {}, {}}, {"9"}, {"A4"}, {"2100"}},
        {"missing sizes from the table; papers without a size dropped",
         {{"A3", "odd", "A4"}, {8, 1234, 9}, {{2970, 4200}}, {}, {}},
         {"8", "9"},
         {"A3", "A4"},
         {"2970", "2100"}},
        {"zero sizes dropped",
         {{"A4", "none"}, {9, 77}, {{2100, 2970}, {0, 2970}}, {}, {}},
         {"9"},
         {"A4"},
         {"2100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePrinter printer;
        printer.Name = "P";
        printer.Capabilities = c.driver;
        KXStopPrinterUnit();
        Install({printer});
        // The first two indexes belong to the built-in entries, so the only installed printer is
        // at 2.
        TKXPrinterInfo* info = KXPrinterList().GetPrinterInfo(2);
        ASSERT_NE(info, nullptr);
        int own = int(c.ids.size());
        EXPECT_EQ(info->DevicePaperCount, own);
        // Five extra sizes and the custom entry follow the printer's own papers, hence six more
        // than DevicePaperCount.
        ASSERT_EQ(info->GetPaperCount(), own + 6);
        for (int i = 0; i < own; ++i) {
            EXPECT_EQ(info->PaperSizes.Strings(i), c.ids[i]);
            EXPECT_EQ(info->PaperNames.Strings(i), c.names[i]);
            EXPECT_EQ(info->PaperWidths.Strings(i), c.widths[i]);
        }
        EXPECT_EQ(info->GetPaperId(own), 800);
        EXPECT_EQ(info->PaperSizes.Strings(own + 5), c.customId);
        EXPECT_EQ(info->PaperNames.Strings(own + 5), KX_ANSI("自定义大小"));
        // The custom entry has no width until a size is chosen for it.
        EXPECT_EQ(info->GetPaperWidth(own + 5), 0);
    }
}

TEST_F(PrinterListTest, RepairsBinLists) {
    struct Case {
        const char* name;
        std::vector<AnsiString> binNames;
        std::vector<int> bins;
        std::vector<AnsiString> names;
        std::vector<AnsiString> ids;
    };
    AnsiString byDefault = KX_ANSI("缺省");
    // Names and ids are first cut to the shorter list, then the default bin 65535 is put in front
    // unless the driver has its own. Two names with the single id 1 thus become the default and
    // "Tray 1".
    std::vector<Case> cases = {
        {"default inserted first",
         {"Tray 1", "Tray 2"},
         {1, 2},
         {byDefault, "Tray 1", "Tray 2"},
         {"65535", "1", "2"}},
        {"names cut to the ids", {"Tray 1", "Tray 2"}, {1}, {byDefault, "Tray 1"}, {"65535", "1"}},
        {"ids cut to the names", {"Tray 1"}, {1, 2}, {byDefault, "Tray 1"}, {"65535", "1"}},
        {"driver's default kept", {"Tray 1", byDefault}, {1, 15}, {"Tray 1", byDefault}, {"1", "15"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePrinter printer = Printer("P", {9}, {{2100, 2970}});
        printer.Capabilities.BinNames = c.binNames;
        printer.Capabilities.Bins = c.bins;
        KXStopPrinterUnit();
        Install({printer});
        TKXPrinterInfo* info = KXPrinterList().GetPrinterInfo(2);
        EXPECT_EQ(Lines(info->BinNames), c.names);
        EXPECT_EQ(Lines(info->Bins), c.ids);
    }
}
