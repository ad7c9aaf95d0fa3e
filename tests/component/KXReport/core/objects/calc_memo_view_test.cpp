/*
 * Drives a calc memo through the life it has in a report and compares the text it shows. The memo
 * is prepared, then accumulates a value whenever its aggregate band prints a record, and is
 * finally expanded or placed, which may also start the value over. Fake report and page objects
 * supply field values and record what the memo passes back. Further tests cover the stored record
 * in its versions, two-pass builds where a first pass stores totals for the second, and the
 * design-time popup menu.
 */
#include "core/objects/calc_memo_view.h"

#include "core/base/object_factory.h"
#include "memo_doubles.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"
#include "support/expect_raises.h"
#include "support/stream_bytes.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <fstream>
#include <iterator>

namespace {

// Memo texts are held in cp936 while the literals here are UTF-8, so both inputs and expected
// results go through this.
AnsiString A(const char* utf8) {
    return cp936::FromUtf8(utf8);
}

std::string ReadFixture(const char* name) {
    return ReadFixtureBytes(std::string("calc_memo/") + name);
}

// A memo report that also makes two passes on request, records the values the memo hands it
// and writes amounts in words as "BIG(amount)".
class FakeCalcReport : public FakeMemoReport, public TKXCalcMemoReport {
  public:
    bool TwoPasses = false;
    // Keeps the raw values, which lets a test tell a null from a hidden zero; both show as blank
    // text.
    std::vector<Variant> Values_;
    bool DoublePass() const override { return TwoPasses; }
    void SetValue(const Variant& value) override { Values_.push_back(value); }
    AnsiString MoneyToChinese(Currency amount) override { return "BIG(" + CurrToStr(amount) + ")"; }
};

class FakeCalcPage : public FakePage, public TKXCalcMemoPage {
  public:
    using FakePage::FakePage;
    std::vector<TKXCalcMemoView*> CalcMemos;
    // Appends without looking for duplicates, so a memo that registers twice shows up twice. The
    // pointers are not owned.
    void AddCalcMemo(TKXCalcMemoView& memo) override { CalcMemos.push_back(&memo); }
};

// A report building one page: a data band "MasterData1", a group header and a calc memo.
struct CalcFixture : ::testing::Test {
    FakeCalcReport report;
    FakeCalcPage page{&report};
    TestView data, header;
    // Declared after the report, page and bands it is connected to, so it is destroyed before
    // them.
    TKXCalcMemoView memo;
    CalcFixture() {
        report.State = 2;
        data.SetName("MasterData1");
        data.TypeCode = KXBandTypeCode(6);
        header.SetName("GroupHeader1");
        header.TypeCode = KXBandTypeCode(11);
        memo.SetParentReport(&report);
        memo.SetParentPage(&page);
        memo.SetName("CalcMemo1");
        memo.SetspBounds(0, 0, 200, 30);
        memo.CalcOptions().AggrBandName = "masterdata1"; // names compare ignoring case
    }
    // Sets text and kind before preparing, since the aggregated expression comes from the text.
    // Calling it again on the same memo also starts a new total, which the table tests rely on.
    // The null argument means that there is no reset band.
    void Design(const char* text, TKXDBCalcType kind) {
        memo.Memo().SetText(A(text));
        memo.CalcOptions().CalcType = kind;
        memo.Prepare();
        memo.PrepareForPass(nullptr);
    }
    // Plays one record of the data band. The field value has to be in place before Accumulate,
    // which evaluates the expression at once.
    void Print(const Variant& amount) {
        report.Values["AMOUNT"] = amount;
        memo.Accumulate(data);
    }
    AnsiString Shown() {
        memo.ExpandMemo();
        return memo.ExpandedLines().Count() > 0 ? memo.ExpandedLines().Strings(0) : AnsiString("<none>");
    }
    // Goes through the end-of-page path, which also resets the total when ResetAfterPrint is on
    // and no reset group is named. The expanded lines survive that reset and can still be read.
    AnsiString Placed() {
        TMemoryStream stream;
        memo.PlaceOnEndPage(stream);
        return memo.ExpandedLines().Count() > 0 ? memo.ExpandedLines().Strings(0) : AnsiString();
    }
};

TEST(CalcMemoView, Defaults) {
    TKXCalcMemoView memo;
    EXPECT_EQ(memo.TypeCode, 4);
    EXPECT_EQ(memo.BaseName, "CalcMemo");
    EXPECT_FALSE(memo.GetStretched());
    EXPECT_FALSE(memo.GetWordWrap());
    EXPECT_TRUE(memo.GetHideZeros());
    EXPECT_EQ(memo.CalcOptions().CalcType, kxdcSum);
    EXPECT_TRUE(memo.CalcOptions().ResetAfterPrint);
    EXPECT_FALSE(memo.CalcOptions().GetCalcNoVisible());
    EXPECT_EQ(memo.CalcOptions().Owner(), &memo);
    EXPECT_EQ(memo.StoredValues().Count(), 0);
    EXPECT_EQ(memo.ResultExpression(), "");
    EXPECT_FALSE(memo.ClassAnswer());
    KXRegisterCalcMemoView();
    std::unique_ptr<TKXCustomView> created = KXCreateObject(kxtcCalcMemo, "");
    EXPECT_NE(dynamic_cast<TKXCalcMemoView*>(created.get()), nullptr);
}

// The options reach the flags word of their memo and are published by name.
TEST(CalcMemoView, PublishedOptions) {
    TKXCalcMemoView memo;
    TKXCalcOptions& options = memo.CalcOptions();
    SetPropValue(options, "TotalCalc", Variant(true));
    SetPropValue(options, "CalcNoVisible", Variant(true));
    SetPropValue(options, "CalcType", Variant(3));
    // The mask covers two bits, 0x200 and 0x400, so the check fails unless both TotalCalc and
    // CalcNoVisible have reached the word.
    EXPECT_EQ(memo.Flags & 0x600, 0x600u);
    EXPECT_EQ(options.CalcType, kxdcMax);
    SetPropValue(memo, "IsCurrency", Variant(true));
    SetPropValue(memo, "OutBigNum", Variant(true));
    EXPECT_EQ(memo.Flags & 0x6000, 0x6000u);
    TKXCalcMemoView copy;
    // Copies the settings, including those kept in the flags word, but the target's options keep
    // their own owner.
    copy.SetCalcOptions(options);
    EXPECT_TRUE(copy.GetTotalCalc());
    EXPECT_EQ(copy.CalcOptions().CalcType, kxdcMax);
    EXPECT_EQ(copy.CalcOptions().Owner(), &copy);
}

// --- the record --------------------------------------------------------------------------------

TEST(CalcMemoRecord, FixturesLoadAndWriteBackUnchanged) {
    struct Case {
        const char* File;
        bool Prepared;
        uint16_t Version;
    } cases[] = {{"calc_design_v2.bin", false, 2},
                 {"calc_prepared_v2.bin", true, 2},
                 {"calc_design_v1.bin", false, 1},
                 {"calc_design_v0.bin", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string bytes = ReadFixture(c.File);
        ASSERT_FALSE(bytes.empty());
        TMemoryStream in;
        FillStream(in, bytes);
        TKXCalcMemoView memo;
        memo.PreparedForm = c.Prepared;
        memo.LoadFromStream(in);
        // The whole file must be consumed; a field read too short or too long would shift whatever
        // follows in a report stream.
        EXPECT_EQ(in.Position(), in.Size());
        EXPECT_EQ(memo.Name(), "CalcMemo1");
        EXPECT_TRUE(memo.GetIsCurrency());
        EXPECT_TRUE(memo.GetOutBigNum());
        EXPECT_TRUE(memo.GetTotalCalc());
        EXPECT_TRUE(memo.GetCalcNoVisible());
        const TKXCalcOptions& options = memo.CalcOptions();
        if (!c.Prepared) {
            EXPECT_FALSE(options.ResetAfterPrint);
            EXPECT_EQ(options.CalcType, kxdcAvg);
            EXPECT_EQ(options.AggrBandName, "MasterData1");
            EXPECT_EQ(options.Filter, "[Amount] > 0");
            EXPECT_EQ(options.IntalizeValue, "0");
            EXPECT_EQ(options.AggregateValue, "[Value] + [Amount]");
            EXPECT_EQ(memo.Memo().Strings(0), A("合计：[Amount #N#,##0.00]"));
        }
        // The result expression is present from version 1 and the reset group name from version 2.
        // Older design records leave them empty, and so do prepared ones.
        EXPECT_EQ(memo.ResultExpression(), !c.Prepared && c.Version >= 1 ? "[Value] * 2" : "");
        EXPECT_EQ(options.ResetGroupName, !c.Prepared && c.Version >= 2 ? "GroupHeader1" : "");
        if (c.Version != 2) continue;
        // Loading puts the text into Memo(), while saving a prepared memo writes its expanded
        // lines, so these are filled first.
        if (c.Prepared) memo.ExpandedLines().Assign(&memo.Memo());
        TMemoryStream out;
        memo.SaveToStream(out);
        EXPECT_EQ(StreamBytes(out), bytes);
    }
}

TEST(CalcMemoRecord, FilterIsTrimmedWhenWritten) {
    TKXCalcMemoView memo;
    memo.CalcOptions().Filter = "  [Amount] > 1 \t";
    TMemoryStream stream;
    memo.SaveToStream(stream);
    stream.SetPosition(0);
    TKXCalcMemoView loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.CalcOptions().Filter, "[Amount] > 1");
    // Trimming applies to what is written; the memo being saved keeps its filter as typed.
    EXPECT_EQ(memo.CalcOptions().Filter, "  [Amount] > 1 \t");
}

// A record cut anywhere inside the calc memo's own fields raises the stream's read error.
TEST(CalcMemoRecord, CutRecordRaises) {
    const std::string bytes = ReadFixture("calc_design_v2.bin");
    TMemoryStream whole;
    FillStream(whole, bytes);
    // A calc record starts with a plain memo record. Reading that part with the base class leaves
    // the stream position at the first calc field.
    TKXMemoView memoPart;
    memoPart.LoadFromStream(whole);
    const size_t calcStart = size_t(whole.Position());
    ASSERT_LT(calcStart, bytes.size());
    // The cut is the number of bytes kept, running from no calc fields at all to one byte short of
    // the full record.
    for (size_t cut = calcStart; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        TMemoryStream in;
        FillStream(in, bytes.substr(0, cut));
        TKXCalcMemoView memo;
        ExpectRaises<EReadError>([&] { memo.LoadFromStream(in); }, KX_ANSI("读取数据时出错：数据不完整或已损坏。"));
    }
}

// --- aggregates over a small dataset ------------------------------------------------------------

struct AggregateCase {
    const char* Name;
    TKXDBCalcType Kind;
    const char* Text;
    std::vector<Variant> Amounts;
    const char* Expected;
    bool HideZeros = true;
    bool IsCurrency = false;
    const char* Filter = "";
};

TEST_F(CalcFixture, AggregatesTable) {
    const Variant day1 = Variant::FromDate(EncodeDate(2024, 3, 5));
    const Variant day2 = Variant::FromDate(EncodeDate(2023, 12, 31));
    const std::vector<Variant> tenths(10, Variant(0.1));
    // Some rows need their numbers. A text without a bracket gets the value appended, as in the
    // count row. The texts 9, 12 and 3 compare as numbers, since as text "9" would win. Ten
    // additions of 0.1 give 0.9999999999999999 in plain doubles, yet must show as 1. Null and
    // empty text are counted records of value 0, so the average is (0 + 0 + 6) / 3 = 2. A maximum
    // whose one record, 5, fails the filter stays blank.
    const AggregateCase cases[] = {
        {"sum", kxdcSum, "[Amount]", {1, 2, 6}, "9"},
        {"sum with format suffix", kxdcSum, "合计：[Amount #N#,##0.00]元", {1234, 0.5}, "合计：1,234.50元"},
        {"count appended", kxdcCount, "件数：", {1, 2, 6}, "件数：3"},
        {"average", kxdcAvg, "[Amount]", {1, 2, 6}, "3"},
        {"average of an empty set", kxdcAvg, "Avg [Amount #N0.00]", {}, "Avg "},
        {"maximum of numeric texts", kxdcMax, "[Amount]", {"9", "12", "3"}, "12"},
        {"maximum of dates", kxdcMax, "[Amount #Dyyyy-mm-dd]", {day2, day1}, "2024-03-05"},
        {"minimum", kxdcMin, "[Amount]", {4, -2.5, 3}, "-2.5"},
        {"maximum over no counted record", kxdcMax, "[Amount]", {5}, "", true, false, "[Amount] > 10"},
        {"tenths", kxdcSum, "[Amount]", tenths, "1"},
        {"zero sum hidden", kxdcSum, "[Amount #N0.00]", {1, -1}, ""},
        {"zero sum shown", kxdcSum, "[Amount #N0.00]", {1, -1}, "0.00", false},
        {"currency", kxdcSum, "[Amount]", {0.1, 0.2}, "0.3", true, true},
        {"filter", kxdcSum, "[Amount]", {1, 2, 6}, "8", true, false, "[Amount] > 1"},
        {"null and empty text count as 0", kxdcAvg, "[Amount]", {Variant::Null(), "", 6}, "2"},
    };
    for (const AggregateCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // All rows share one memo, so each setting is written for every row; otherwise a filter or
        // flag would carry over into the next.
        memo.SetHideZeros(c.HideZeros);
        memo.SetIsCurrency(c.IsCurrency);
        memo.CalcOptions().Filter = c.Filter;
        Design(c.Text, c.Kind);
        for (const Variant& amount : c.Amounts)
            Print(amount);
        EXPECT_EQ(Shown(), A(c.Expected));
    }
}

// The expression written inside a later bracket only chooses the format: every bracket shows the
// value of the first one.
TEST_F(CalcFixture, LaterBracketsOnlyChooseTheFormat) {
    // A value far from the sum: 2 + 3 must appear as 5.0 in the second bracket, not as 1000.0.
    report.Values["OTHER"] = Variant(1000);
    Design("[Amount] / [Other #N0.0]", kxdcSum);
    EXPECT_EQ(memo.Expression(), "[Amount]");
    Print(2);
    Print(3);
    EXPECT_EQ(Shown(), "5 / 5.0");
}

// A memo that never accumulated starts at the empty value of its kind, formatted as any value.
TEST_F(CalcFixture, NeverAccumulatedShowsTheEmptyValue) {
    struct Case {
        TKXDBCalcType Kind;
        const char* Text;
        bool HideZeros;
        const char* Expected;
    } cases[] = {{kxdcSum, "[Amount #N0.00]", false, "0.00"},
                 {kxdcSum, "[Amount #N0.00]", true, ""},
                 {kxdcCount, "n=", false, "n=0"},
                 {kxdcCount, "n=", true, ""},
                 {kxdcAvg, "[Amount #N0.00]", false, ""},
                 {kxdcMax, "x[Amount]", false, "x"},
                 {kxdcMin, "[Amount #N0.00]", false, ""},
                 {kxdcUser, "u=", false, "u=0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        SCOPED_TRACE(int(c.Kind));
        memo.SetHideZeros(c.HideZeros);
        Design(c.Text, c.Kind);
        EXPECT_EQ(Shown(), c.Expected);
        EXPECT_EQ(Placed(), c.Expected);
        ASSERT_FALSE(report.Values_.empty());
        // Sum, count and user kinds start at 0, which HideZeros can blank. Average, maximum and
        // minimum start at null, which shows as blank even with HideZeros off.
        EXPECT_EQ(report.Values_.back().IsNull(),
                  c.Kind == kxdcAvg || c.Kind == kxdcMax || c.Kind == kxdcMin);
    }
}

TEST_F(CalcFixture, UserAccumulation) {
    memo.CalcOptions().IntalizeValue = "100";
    memo.CalcOptions().AggregateValue = "[Amount] * 10";
    memo.SetHideZeros(false);
    Design("total ", kxdcUser);
    Print(1);
    EXPECT_EQ(report.Current, &memo);
    // The aggregate expression's result replaces the value: 1 * 10 gives 10, and the initial 100
    // is not added to it.
    EXPECT_EQ(Shown(), "total 10");
    memo.Reset();
    report.Values["AMOUNT"] = Variant(7);
    memo.Accumulate(header); // another band's printing feeds nothing
    // Reset leaves 0, not 100, because the initial value is applied at the next record of the
    // aggregate band and not by Reset.
    EXPECT_EQ(Shown(), "total 0");
    data.Visible = false; // an invisible band's record initialises but does not count
    Print(5);
    // The initial 100 was applied, but 5 * 10 was not.
    EXPECT_EQ(Shown(), "total 100");
}

TEST_F(CalcFixture, InvisibleBandsCountOnlyWithCalcNoVisible) {
    data.Visible = false;
    Design("[Amount]", kxdcSum);
    Print(4);
    EXPECT_EQ(Shown(), "");
    // Takes effect without preparing again, but does not bring back the skipped record: the total
    // is 5, not 9.
    memo.SetCalcNoVisible(true);
    Print(5);
    EXPECT_EQ(Shown(), "5");
}

TEST_F(CalcFixture, SuppressRepeatedCountsEqualConsecutiveValuesOnce) {
    memo.RepeatedOptions().SuppressRepeated = true;
    Design("[Amount]", kxdcSum);
    // Only neighbouring values are compared, so the 5 after the 7 counts again: 5 + 7 + 5 = 17.
    for (int amount : {5, 5, 7, 5, 5})
        Print(amount);
    EXPECT_EQ(Shown(), "17");
    // A count with SuppressRepeated compares the values too.
    Design("", kxdcCount);
    // The bracket gives the count something to compare. The values 6, 6, 7 form two runs, so the
    // count is 2.
    memo.Memo().SetText("[Amount]");
    memo.PrepareForPass(nullptr);
    for (int amount : {6, 6, 7})
        Print(amount);
    EXPECT_EQ(Shown(), "2");
}

TEST_F(CalcFixture, BlankRowsStartTheValueWithoutCounting) {
    Design("[Amount]", kxdcCount);
    report.Appending = true;
    Print(3);
    // The count has started at 0, which HideZeros, on by default, shows as blank. The next real
    // record makes it 1, not 2.
    EXPECT_EQ(Shown(), "");
    report.Appending = false;
    Print(3);
    EXPECT_EQ(Shown(), "1");
}

TEST_F(CalcFixture, TextThatIsNoNumberRaisesTheConversionError) {
    Design("[Amount]", kxdcSum);
    // Unlike null or empty text, which count as 0, this is not swallowed: the exception leaves
    // through Accumulate.
    EXPECT_THROW(Print(Variant("abc")), EConvertError);
}

// --- results, words, placing ----------------------------------------------------------------

TEST_F(CalcFixture, ResultExpressionAndAmountInWords) {
    report.Values["TEXT"] = Variant("[x]");
    memo.SetResultExpression("[Amount] + 1");
    Design("=[Amount]", kxdcSum);
    EXPECT_EQ(memo.ResultExpression(), "[Amount] + 1"); // the design text stays as written
    Print(2);
    // The result expression is applied on expansion, giving 2 + 1. The changes below therefore
    // need no new Design call.
    EXPECT_EQ(Shown(), "=3");
    // A value holding a bracket is inserted as it stands, never read again.
    memo.SetResultExpression("[Text]");
    EXPECT_EQ(Shown(), "=[x]");
    memo.SetResultExpression("[Nothing]");
    // A name the report has no value for leaves the bracket blank instead of raising an error.
    EXPECT_EQ(Shown(), "=");
    memo.SetResultExpression("");
    memo.SetOutBigNum(true);
    // The expansions above left the running sum alone, so this record makes it 2 + 10.5 = 12.5.
    Print(10.5);
    EXPECT_EQ(Shown(), "=BIG(12.5)");
}

TEST_F(CalcFixture, ResetAfterPrintAndGroupResets) {
    Design("[Amount]", kxdcSum);
    Print(2);
    Print(3);
    EXPECT_EQ(Placed(), "5");
    // The report receives the value as it was before the reset, as a number and not as the
    // formatted text.
    EXPECT_EQ(report.Values_.back().AsDouble(), 5);
    EXPECT_EQ(Shown(), ""); // reset after printing: the next group starts empty
    Print(4);
    EXPECT_EQ(Placed(), "4");

    // With a reset group the group's change resets, not the placing; the option stays as designed.
    memo.CalcOptions().ResetGroupName = "GroupHeader1";
    // With the header as reset band, placing no longer clears the total: 1 is placed, then 1 + 2 =
    // 3.
    memo.PrepareForPass(&header);
    EXPECT_EQ(memo.ResetBand(), &header);
    Print(1);
    EXPECT_EQ(Placed(), "1");
    Print(2);
    EXPECT_EQ(Placed(), "3");
    EXPECT_TRUE(memo.CalcOptions().ResetAfterPrint);
    memo.Reset(); // the group changed
    EXPECT_EQ(Placed(), "");
    // PrepareForPass has run twice by now, yet the memo has registered with its page once.
    ASSERT_EQ(page.CalcMemos.size(), 1u);
    EXPECT_EQ(page.CalcMemos[0], &memo);
}

TEST_F(CalcFixture, ScriptValue) {
    Design("[Amount]", kxdcSum);
    Print(2.5);
    script::ScriptArgs none;
    Variant value;
    ASSERT_TRUE(memo.GetPropValue(&memo, "CALCVALUE", none, value));
    EXPECT_EQ(value.AsDouble(), 2.5);
    // RESET goes through the same lookup as the values, but reading it performs the reset, so
    // VALUE gives 0 afterwards.
    ASSERT_TRUE(memo.GetPropValue(&memo, "RESET", none, value));
    ASSERT_TRUE(memo.GetPropValue(&memo, "VALUE", none, value));
    EXPECT_EQ(value.AsDouble(), 0);
}

// --- two-pass builds --------------------------------------------------------------------------

// Groups of 1, 2 and of 3, 4, 5: the group header's memo shows the total of the group that
// follows it in the final pass; a TotalCalc memo in the report title shows the grand total.
TEST_F(CalcFixture, FirstPassValuesShownInTheHeader) {
    report.TwoPasses = true;
    TestView title;
    title.TypeCode = KXBandTypeCode(0);
    TKXCalcMemoView total;
    total.SetParentReport(&report);
    total.SetParentPage(&page);
    total.SetspBounds(0, 0, 200, 30);
    total.ParentBand = &title;
    total.SetTotalCalc(true);
    total.CalcOptions().AggrBandName = "MasterData1";
    total.Memo().SetText("[Amount]");
    memo.ParentBand = &header;
    // Naming the group keeps the memo from being reset when it is placed in the header, ahead of
    // the records it totals.
    memo.CalcOptions().ResetGroupName = "GroupHeader1";
    memo.Memo().SetText("[Amount]");
    const std::vector<std::vector<int>> groups = {{1, 2}, {3, 4, 5}};
    // Runs one whole pass and returns the texts in placing order. Both passes take the same steps;
    // report.Final decides whether totals are stored or the stored ones are shown.
    auto build = [&] {
        std::vector<AnsiString> shown;
        for (TKXCalcMemoView* m : {&memo, &total}) {
            m->Prepare();
            m->PrepareForPass(&header);
        }
        TMemoryStream stream;
        // Placed before any record is accumulated, so the grand total can come only from the
        // values stored in the first pass.
        total.PlaceOnEndPage(stream);
        shown.push_back(total.ExpandedLines().Strings(0));
        for (const std::vector<int>& group : groups) {
            // The group change comes first, then the header is placed, then the records follow. In
            // the final pass the header must already show the total of records not yet printed.
            memo.Reset();
            shown.push_back(Placed());
            for (int amount : group) {
                report.Values["AMOUNT"] = Variant(amount);
                memo.Accumulate(data);
                total.Accumulate(data);
            }
            // Totals are stored at the end of a group, and only in the first pass, so the final
            // pass reads a finished list.
            if (!report.Final) {
                memo.StoreValue(true);
                total.StoreValue(true);
            }
        }
        return shown;
    };
    build();
    EXPECT_EQ(memo.StoredValues().Text(), "3\r\n12\r\n");
    // The group memo keeps one line per group. The TotalCalc memo is stored after both groups too,
    // but holds a single line: 3 gives way to 15.
    EXPECT_EQ(total.StoredValues().Text(), "15\r\n");
    report.Final = true;
    // The title's 15 comes first, then 3 and 12, each ahead of its own group's records.
    EXPECT_EQ(build(), (std::vector<AnsiString>{"15", "3", "12"}));
}

// --- designing ----------------------------------------------------------------------------------

class FakeCalcDesigner : public FakeDesigner, public TKXCalcMemoDesigner {
  public:
    int EditorShown = 0;
    void ShowCalcMemoEditor() override { ++EditorShown; }
};

TEST(CalcMemoView, PopupTogglesEachSelectedMemoFromItsOwnState) {
    FakeReport report;
    FakeCalcDesigner designer;
    FakePage page(&report);
    report.OpenDesigner = &designer;
    designer.Page = &page;
    TKXCalcMemoView first, second, unselected;
    for (TKXCalcMemoView* memo : {&first, &second, &unselected})
        memo->SetParentPage(&page);
    first.Selected = second.Selected = true;
    // Gives the two selected memos opposite states, so toggling each one differs from copying the
    // clicked memo's new state to both.
    second.CalcOptions().ResetAfterPrint = false;
    QMenu menu;
    first.DefinePopupMenu(menu);
    const QList<QAction*> items = menu.actions();
    ASSERT_GE(items.size(), 3);
    // Counted from the end, because the inherited menu entries come first and their number may
    // vary.
    QAction* editor = items[items.size() - 2];
    QAction* reset = items.back();
    EXPECT_EQ(editor->text().toStdString(), "统计类型...");
    EXPECT_EQ(reset->text().toStdString(), "打印后初始化");
    EXPECT_TRUE(items[items.size() - 3]->isSeparator());
    // The check mark follows the memo whose menu was opened, although the second selected memo has
    // the option off.
    EXPECT_TRUE(reset->isChecked());
    editor->trigger();
    EXPECT_EQ(designer.EditorShown, 1);
    reset->trigger();
    EXPECT_FALSE(first.CalcOptions().ResetAfterPrint);
    // Went from off to on while the first went from on to off; the unselected memo keeps its
    // default.
    EXPECT_TRUE(second.CalcOptions().ResetAfterPrint);
    EXPECT_TRUE(unselected.CalcOptions().ResetAfterPrint);
    EXPECT_EQ(designer.Changes, 2);
}

} // namespace
