/*
 * Checks a single memo through its life: its defaults, its stored record, filling its text,
 * measuring, splitting over pages and handling repeated values. Most tests share a fixture that
 * ties the memo to a fake report and page; the report supplies variable values, the page number
 * and the blank-row flag, and collects errors. Text runs from Memo through ExpandMemo into
 * ExpandedLines, which CalcHeight measures and PlaceOnEndPage writes to a stream. Prepare has to
 * come first where a highlight condition or repeated values are involved. The closing tests cover
 * the popup menu, style names, script properties and the object factory.
 */
#include "core/objects/memo_view.h"

#include "core/base/object_factory.h"
#include "core/base/stream_io.h"
#include "core/base/units.h"
#include "core/objects/word_wrap.h"
#include "memo_doubles.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "support/expect_raises.h"
#include "support/stream_bytes.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <fstream>
#include <iterator>

namespace {

AnsiString A(const char* utf8) {
    return cp936::FromUtf8(utf8);
}

std::string ReadFixture(const char* name) {
    return ReadFixtureBytes(std::string("memo/") + name);
}

// The memo is declared last, so it is destroyed before the report and page it points to.
// DBFieldOnly keeps its default of true here, and tests that fill the memo's own text switch it
// off first.
struct MemoFixture : ::testing::Test {
    FakeMemoReport report;
    FakePage page{&report};
    TKXMemoView memo;
    MemoFixture() {
        report.State = 2;
        memo.SetParentReport(&report);
        memo.SetParentPage(&page);
        memo.SetName("Memo1");
        memo.SetspBounds(0, 0, 200, 100);
    }
};

TEST(MemoView, Defaults) {
    TKXMemoView memo;
    EXPECT_EQ(memo.TypeCode, 0);
    EXPECT_EQ(memo.BaseName, "Memo");
    EXPECT_EQ(memo.Font().Name(), "Arial");
    EXPECT_EQ(memo.Font().Size(), 10);
    EXPECT_EQ(memo.Font().Charset(), 134);
    EXPECT_TRUE(memo.Highlight().Font()->Style().Contains(fsBold));
    EXPECT_FALSE(memo.GetStretched());
    EXPECT_TRUE(memo.GetStretchedMax());
    EXPECT_TRUE(memo.GetHideZeros());
    EXPECT_TRUE(memo.GetDBFieldOnly());
    EXPECT_FALSE(memo.GetWordWrap());
    EXPECT_TRUE(memo.GetShowAtNewColumn());
    EXPECT_EQ(memo.LineSpacing, 2);
    // With a begin of -1 no range applies and the whole text is shown.
    EXPECT_EQ(memo.DisplayBeginLine, -1);
    EXPECT_EQ(memo.DisplayEndLine, -1);
    EXPECT_EQ(memo.LastPage, -1);
    EXPECT_FALSE(memo.ClassAnswer());
    EXPECT_EQ(memo.GetExportMode(), 0);
}

// --- the record --------------------------------------------------------------------------------

struct RecordCase {
    const char* File;
    bool Prepared;
    bool WritesBack; // the record is in the current version
};

TEST(MemoRecord, FixturesLoadAndWriteBackUnchanged) {
    const RecordCase cases[] = {{"memo_design_v5.bin", false, true},
                                {"memo_prepared_v5.bin", true, true},
                                {"memo_design_v1.bin", false, false},
                                {"memo_prepared_v0.bin", true, false}};
    for (const RecordCase& c : cases) {
        // Names the record file in the failure message, since all four run through the same
        // checks.
        SCOPED_TRACE(c.File);
        const std::string bytes = ReadFixture(c.File);
        ASSERT_FALSE(bytes.empty());
        TMemoryStream in;
        FillStream(in, bytes);
        TKXMemoView memo;
        memo.PreparedForm = c.Prepared;
        memo.LoadFromStream(in);
        // Shows that the loader used up the whole record, also in the older versions with fewer
        // fields.
        EXPECT_EQ(in.Position(), in.Size());
        EXPECT_EQ(memo.Name(), "Memo1");
        EXPECT_EQ(memo.Font().Name(), A("宋体"));
        // A negative height is the letter height in pixels without the extra leading: 16 pixels
        // are 12 points at 96 dpi.
        EXPECT_EQ(memo.Font().Height(), -16);
        // Colours hold blue in the high byte and red in the low one, so this is blue, and the
        // highlight's 0xFFFF is yellow.
        EXPECT_EQ(memo.Font().Color(), 0xFF0000);
        EXPECT_EQ(memo.HAlign(), kxhEuqal);
        EXPECT_EQ(memo.VAlign(), kxvCenter);
        EXPECT_EQ(memo.LineSpacing, 4);
        EXPECT_EQ(memo.CharacterSpacing, 1);
        EXPECT_EQ(memo.ScaleFontType, kxstByHeight);
        EXPECT_EQ(memo.RepeatedOptions().MasterMemoView, "Memo2");
        EXPECT_TRUE(memo.RepeatedOptions().SuppressRepeated);
        EXPECT_TRUE(memo.RepeatedOptions().MergeRepeated);
        EXPECT_TRUE(memo.GetAutoAddBlank());
        if (!c.Prepared) {
            EXPECT_EQ(memo.Highlight().Condition, "[Sum] > 100");
            EXPECT_EQ(memo.Highlight().Color, 0xFFFF);
            EXPECT_EQ(memo.Memo().Strings(0), A("合计：[Sum #N#,##0.00]"));
        } else {
            EXPECT_EQ(memo.Memo().Count(), 3);
        }
        const bool current = c.WritesBack;
        // These fields are filled only from a current design record. The older version and the
        // prepared form do not carry them, so the memo must keep its defaults: false, an empty
        // name and -1.
        EXPECT_EQ(memo.RepeatedOptions().MergeStretchedHeight, current && !c.Prepared);
        EXPECT_EQ(memo.StyleName(), current && !c.Prepared ? "Style1" : "");
        EXPECT_EQ(memo.DisplayBeginLine, current && !c.Prepared ? 1 : -1);
        EXPECT_EQ(memo.DisplayEndLine, current && !c.Prepared ? 2 : -1);
        // Saving writes the current version, so an older record could not come back byte for byte.
        if (!current) continue;
        // A prepared memo saves its expanded lines, while loading puts the stored text into Memo.
        // Without this copy the text would be missing from the output.
        if (c.Prepared) memo.ExpandedLines().Assign(&memo.Memo());
        TMemoryStream out;
        memo.SaveToStream(out);
        EXPECT_EQ(StreamBytes(out), bytes);
    }
}

// A record cut anywhere inside the memo's own fields raises the stream's read error.
TEST(MemoRecord, CutRecordRaises) {
    const std::string bytes = ReadFixture("memo_design_v5.bin");
    TMemoryStream whole;
    FillStream(whole, bytes);
    // Reads just the part of the record shared by all views. Where it stops is where the memo's
    // own fields begin, so the cuts below start there.
    TestView common;
    common.LoadFromStream(whole);
    const size_t memoStart = size_t(whole.Position());
    // The last cut leaves out a single byte. The full length is not tried, because that record
    // loads without an error.
    for (size_t cut = memoStart; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        TMemoryStream in;
        FillStream(in, bytes.substr(0, cut));
        TKXMemoView memo;
        ExpectRaises<EReadError>([&] { memo.LoadFromStream(in); }, KX_ANSI("读取数据时出错：数据不完整或已损坏。"));
    }
    // A prepared version-0 record whose count of skipped values is beyond the stream.
    std::string prepared = ReadFixture("memo_prepared_v0.bin");
    prepared[prepared.size() - 16] = '\x7F';
    TMemoryStream in;
    FillStream(in, prepared);
    TKXMemoView memo;
    memo.PreparedForm = true;
    ExpectRaises<EReadError>([&] { memo.LoadFromStream(in); }, KX_ANSI("读取数据时出错：数据不完整或已损坏。"));
}

// Damaged records end in an exception or a memo, never in a crash or a runaway allocation.
TEST(MemoRecord, DamagedRecordsFailCleanly) {
    for (const char* name : {"memo_design_v5.bin", "memo_prepared_v0.bin"}) {
        const std::string bytes = ReadFixture(name);
        // A fixed seed gives the same damage in every run, so a failing round can be repeated.
        uint32_t seed = 12345;
        const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
        for (int round = 0; round < 300; ++round) {
            std::string damaged = bytes;
            // Overwrites up to four bytes, fewer if a position comes up twice. The new value is
            // taken from higher bits because the lowest bits of such a generator repeat after a
            // few steps.
            for (int i = 0; i < 4; ++i)
                damaged[next() % damaged.size()] = char(next() >> 16);
            TMemoryStream in;
            // Also drops 0 to 7 bytes from the end, so damage and truncation occur together.
            FillStream(in, damaged.substr(0, damaged.size() - next() % 8));
            TKXMemoView memo;
            memo.PreparedForm = std::string(name).find("prepared") != std::string::npos;
            // Only the library's own Exception is accepted. Anything else, such as std::bad_alloc
            // from a huge damaged count, escapes and fails the test.
            try {
                memo.LoadFromStream(in);
            } catch (const Exception&) {
            }
        }
    }
}

// --- filling -------------------------------------------------------------------------------------

struct ExpandCase {
    const char* Name;
    const char* Text;
    const char* DisplayFormat;
    bool HideZeros;
    bool TextOnly;
    std::vector<std::string> Lines;
};

TEST_F(MemoFixture, ExpandMemoTable) {
    // Keys are in capitals because the fake report converts a name to upper case before it looks
    // it up; a key in mixed case would never be found and would read as null.
    report.Values = {{"SUM", Variant(1234.5)},
                     {"ZERO", Variant(0)},
                     {"NAME", Variant(A("张三"))},
                     {"NUL", Variant::Null()},
                     {"MULTI", Variant(AnsiString("a\r\nb"))}};
    memo.SetDBFieldOnly(false);
    // An expression that gives nothing, such as a hidden zero or a null, leaves the memo without
    // lines, while a blank line written between two others stays. In the format case 1234.5 passes
    // through #,##0.00 and becomes "1,234.50".
    const ExpandCase cases[] = {
        {"plain expression", "Total: [Sum]", "", true, false, {"Total: 1234.5"}},
        {"format suffix", "[Sum #N#,##0.00]", "", true, false, {"1,234.50"}},
        {"memo display format", "[Sum]", "N0.0", true, false, {"1234.5"}},
        {"zero hidden", "[Zero]", "", true, false, {}},
        {"zero shown", "[Zero]", "", false, false, {"0"}},
        {"null is empty", "[Nul]", "", true, false, {}},
        {"chinese value", "A[Name]B", "", true, false, {"A张三B"}},
        {"value with a line break", "[Multi]", "", true, false, {"a", "b"}},
        {"empty line kept", "x\r\n\r\ny", "", true, false, {"x", "", "y"}},
        {"nested brackets", "[Sum + [Zero]]", "", true, false, {"1234.5"}},
        {"quoted bracket", "['[x]']", "", true, false, {"[x]"}},
        {"text only", "Total: [Sum]", "", true, true, {"Total: [Sum]"}},
        // Only square brackets hold expressions, whatever the stored delimiters say.
        {"other delimiters stay text", "<Sum> [Sum]", "", true, false, {"<Sum> 1234.5"}},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // One memo serves all the cases, so the settings they vary are set again for each;
        // otherwise a format or flag would leak into the next one.
        memo.Memo().SetText(A(c.Text));
        memo.SetDisplayFormat(c.DisplayFormat);
        memo.SetHideZeros(c.HideZeros);
        memo.SetTextOnly(c.TextOnly);
        memo.ExpressionDelimiters = "<;>";
        memo.ExpandMemo();
        std::vector<std::string> lines;
        for (int i = 0; i < memo.ExpandedLines().Count(); ++i)
            lines.push_back(cp936::ToUtf8(memo.ExpandedLines().Strings(i)));
        EXPECT_EQ(lines, c.Lines);
    }
}

TEST_F(MemoFixture, DataFieldAndBlankRows) {
    // Any object will do as the dataset: the fake report answers "field" without looking at it.
    memo.DataFieldDataset = &memo;
    memo.DataFieldName = "F";
    memo.ExpandMemo();
    EXPECT_EQ(memo.ExpandedLines().Text(), "field\r\n");
    memo.SetDBFieldOnly(false);
    memo.Memo().SetText("text");
    report.Appending = true;
    TKXMemoView band;
    band.TypeCode = KXBandTypeCode(6);
    memo.ParentBand = &band;
    memo.ExpandMemo();
    // While the report is appending blank rows, a memo on this band stays empty unless
    // ShowAtAppendBlank is set.
    EXPECT_EQ(memo.ExpandedLines().Count(), 0);
    memo.SetShowAtAppendBlank(true);
    memo.ExpandMemo();
    EXPECT_EQ(memo.ExpandedLines().Text(), "text\r\n");
    // Filling a memo that does show on blank rows must leave the report's flag as it was, or the
    // rest of the row would no longer count as blank.
    EXPECT_TRUE(report.Appending);
}

TEST_F(MemoFixture, HeightsAndHighlight) {
    memo.SetDBFieldOnly(false);
    memo.Memo().SetText("[Zero]");
    report.Values = {{"ZERO", Variant(0)}, {"SUM", Variant(1)}};
    EXPECT_EQ(memo.CalcHeight(), 0); // nothing to show: a stretched memo does not grow

    memo.Memo().SetText("one\r\ntwo\r\nthree");
    memo.Highlight().Font()->Assign(&memo.Font());
    memo.Highlight().Font()->SetStyle({fsBold});
    memo.Highlight().Condition = "SUM > 0";
    // Repeated after each change of the condition, before CalcHeight makes use of it.
    memo.Prepare();
    const int32_t height = memo.CalcHeight();
    // Both gaps and three lines of 13 + 2 pixels less the last spacing; no frame lines shown.
    EXPECT_EQ(height, KXFromUnits(kxutScreenPixels, 2 * 2 + 3 * 15 - 2));
    EXPECT_EQ(memo.ExpandedLines().Count(), 4);             // three lines and the end mark
    EXPECT_EQ(memo.Font().Style().Contains(fsBold), false); // the highlight font was put back
    memo.SplitMode = 2;
    // The end mark is not counted as a line. Unlike CalcHeight, this keeps the spacing after the
    // last line: with gaps of 2 it comes to 4 + 45 = 49 pixels, against 47 above.
    EXPECT_EQ(memo.RemainHeight(), KXFromUnits(kxutScreenPixels, 2 * memo.GetspGap(1) + 3 * 15));

    memo.Highlight().Condition = "1 +";
    memo.Prepare();
    memo.SplitMode = 0;
    memo.CalcHeight();
    // A condition that cannot be parsed is reported to the report and not thrown, and only once
    // although both Prepare and CalcHeight have run.
    EXPECT_EQ(report.Errors.size(), 1u);
}

TEST_F(MemoFixture, BeforePrintHandlers) {
    memo.SetDBFieldOnly(false);
    memo.Memo().SetText("[Sum]");
    report.Values = {{"SUM", Variant(5)}};
    // The memo's own handler changes its text: the new text stands as written, the design
    // text comes back.
    memo.OnBeforePrint = [&](TObject*) { memo.Memo().SetText("[changed]"); };
    memo.EvaluateContents();
    EXPECT_EQ(memo.ExpandedLines().Text(), "[changed]\r\n");
    EXPECT_EQ(memo.Memo().Text(), "[Sum]\r\n");
    // The report's handler sees that text and may change it again.
    report.BeforePrint = true;
    memo.EvaluateContents();
    EXPECT_EQ(memo.ExpandedLines().Text(), "[changed]\r\n");
    EXPECT_EQ(report.BeforePrintCalls, 1);
    // Neither changes anything: the text is filled.
    memo.OnBeforePrint = nullptr;
    memo.EvaluateContents();
    EXPECT_EQ(memo.ExpandedLines().Text(), "5\r\n");
    // An invisible memo writes nothing but its handlers still run.
    memo.Visible = false;
    TMemoryStream stream;
    memo.PlaceOnEndPage(stream);
    EXPECT_EQ(stream.Size(), 0);
    // One call for each evaluation since the report's handler was switched on: two from
    // EvaluateContents and one from placing the invisible memo.
    EXPECT_EQ(report.BeforePrintCalls, 3);
}

// --- splitting over pages ------------------------------------------------------------------------

std::vector<AnsiString> PlacedLines(TMemoryStream& stream, int64_t from) {
    // Moves the stream's position and leaves it behind the record just read. Callers have to go
    // back to the end before they place another memo, since placing writes at the current
    // position.
    stream.SetPosition(from);
    EXPECT_EQ(KXReadByte(stream), 0);
    TKXMemoView placed;
    placed.PreparedForm = true;
    placed.LoadFromStream(stream);
    std::vector<AnsiString> lines;
    for (int i = 0; i < placed.Memo().Count(); ++i)
        lines.push_back(placed.Memo().Strings(i));
    return lines;
}

TEST_F(MemoFixture, SplitHandsOnExactlyTheRemainingLines) {
    memo.SetDBFieldOnly(false);
    memo.SetWordWrap(true);
    memo.SetStretched(true);
    AnsiString text;
    for (int i = 1; i <= 40; ++i)
        text += "line " + std::to_string(i) + A(" 中文文字") + "\r\n";
    memo.Memo().SetText(text);
    memo.SetspBounds(0, 0, 80, 40);
    memo.PreparedForm = true;
    memo.CalcHeight();
    std::vector<AnsiString> whole;
    for (int i = 0; i < memo.ExpandedLines().Count(); ++i)
        whole.push_back(memo.ExpandedLines().Strings(i));
    // Forty lines and the end mark make 41 entries, so more than that proves that some lines were
    // wrapped.
    ASSERT_GT(whole.size(), 41u);

    TMemoryStream stream;
    std::vector<AnsiString> joined;
    // Uneven heights make the splits fall at different points, and the large ones at the end take
    // whatever is left.
    for (int height : {40, 75, 200, 33, 1000, 1000, 1000}) {
        // A single remaining entry is the end mark, so the text is used up.
        if (memo.ExpandedLines().Count() <= 1) break;
        memo.SetspCoord(kxciHeight, height);
        memo.SplitMode = 2;
        const int64_t start = stream.Position();
        memo.PlaceOnEndPage(stream);
        const std::vector<AnsiString> part = PlacedLines(stream, start);
        stream.SetPosition(stream.Size());
        for (const AnsiString& line : part)
            if (line != "\x01") joined.push_back(line);
        // Called as it would be between two pages. Its result is not needed, but it must not
        // disturb the lines still waiting.
        memo.RemainHeight();
    }
    whole.pop_back(); // the end mark
    // Equality in order rules out lost, doubled and swapped lines at once.
    EXPECT_EQ(joined, whole);
}

TEST_F(MemoFixture, SplitReopensTagsLeftOpen) {
    memo.SetDBFieldOnly(false);
    memo.SetAllowHtmlTag(true);
    memo.Memo().SetText("<b>one\r\ntwo</b>\r\nthree");
    memo.CalcHeight();
    ASSERT_EQ(memo.ExpandedLines().Count(), 4);
    // The upper gap and one line take 2 + 15 = 17 pixels; a second line would need 32.
    memo.SetspCoord(kxciHeight, 20); // room for one line
    memo.SplitMode = 2;
    memo.PreparedForm = true;
    TMemoryStream stream;
    memo.PlaceOnEndPage(stream);
    EXPECT_EQ(memo.PrintedLineCount, 1);
    // The first line opened <b> without closing it, so the part handed on gets the tag again.
    // Otherwise "two" would lose its bold type on the next page.
    EXPECT_EQ(memo.ExpandedLines().Strings(0), "<b>two</b>");
}

// --- repeated values -----------------------------------------------------------------------------

TEST_F(MemoFixture, SuppressAndMergeRepeatedValues) {
    memo.SetDBFieldOnly(false);
    memo.Memo().SetText("[Name]");
    report.Values = {{"NAME", Variant(AnsiString("A"))}};
    memo.RepeatedOptions().SuppressRepeated = true;
    memo.PreparedForm = true;
    memo.Prepare();
    TMemoryStream stream;
    // Gives back where the record begins, so that PlacedLines can find it later. The stream has to
    // stand at its end when this is called.
    const auto place = [&](int top) {
        memo.SetspCoord(kxciTop, top);
        const int64_t start = stream.Position();
        memo.PlaceOnEndPage(stream);
        return start;
    };
    place(0);
    const int64_t second = place(20);
    EXPECT_TRUE(PlacedLines(stream, second).empty()); // suppressed: written without text
    stream.SetPosition(stream.Size());
    report.PageNo = 1;
    const int64_t third = place(0);
    EXPECT_TRUE(PlacedLines(stream, third).empty()); // also on a new page
    stream.SetPosition(stream.Size());
    Variant last;
    script::ScriptArgs none;
    // The suppressed records were written empty, but the memo still remembers the value it
    // compares with.
    memo.GetPropValue(&memo, "LASTVALUE", none, last);
    EXPECT_EQ(last.AsString(), "A");

    // With merging, the first record grows down to the repeated one and nothing new is written.
    TKXMemoView merged;
    merged.SetParentReport(&report);
    merged.SetDBFieldOnly(false);
    merged.Memo().SetText("[Name]");
    merged.RepeatedOptions().SuppressRepeated = merged.RepeatedOptions().MergeRepeated = true;
    merged.PreparedForm = true;
    merged.SetspBounds(0, 0, 100, 20);
    merged.Prepare();
    TMemoryStream out;
    merged.PlaceOnEndPage(out);
    const int64_t size = out.Size();
    // Puts the second placing directly below the first, whose box runs from 0 to 20.
    merged.SetspCoord(kxciTop, 20);
    merged.PlaceOnEndPage(out);
    EXPECT_EQ(out.Size(), size);
    EXPECT_FALSE(merged.ValueChanged);
    out.SetPosition(1);
    TKXMemoView first;
    first.PreparedForm = true;
    first.LoadFromStream(out);
    // The record already in the stream was changed in place: its height of 20 grew by the repeated
    // memo's 20.
    EXPECT_EQ(first.GetspCoord(kxciHeight), 40);
    EXPECT_EQ(first.Memo().Text(), "A\r\n");
    // A box cannot grow across a page break, so the same value is written anew on another page and
    // counts as changed. Without merging, as shown above, it stays suppressed there too. The
    // stream stands at its end again because its only record has just been read.
    report.PageNo = 2;
    merged.PlaceOnEndPage(out);
    EXPECT_GT(out.Size(), size);
    EXPECT_TRUE(merged.ValueChanged);
}

TEST(MemoView, PopupTogglesWordWrapOnTheSelection) {
    DesignedPage scene;
    TKXMemoView memo;
    memo.SetParentReport(&scene.report);
    memo.SetParentPage(&scene.page);
    // The menu command acts on the page's selected objects, so the memo has to be in the page's
    // list as well as marked as selected.
    scene.page.List.push_back(&memo);
    memo.Selected = true;
    QMenu menu;
    memo.DefinePopupMenu(menu);
    std::vector<std::string> texts;
    for (QAction* item : menu.actions())
        texts.push_back(item->text().toStdString());
    // Empty texts are separators. They count as actions too, which is why the word wrap item has
    // index 3 below.
    const std::vector<std::string> expected = {"",         "字体...",        "显示格式...", "自动折行",
                                               "自动大小", "只能是文本",     "隐藏零值",    "",
                                               "伸展",     "伸展到最大高度", "显示",        "可打印"};
    EXPECT_EQ(texts, expected);
    QAction* wordWrap = menu.actions()[3];
    EXPECT_FALSE(wordWrap->isChecked());
    wordWrap->trigger();
    EXPECT_TRUE(memo.GetWordWrap());
}

TEST(MemoView, StyleNameClearedOnlyWhileDesigning) {
    DesignedPage scene;
    TKXMemoView memo;
    memo.SetParentReport(&scene.report);
    memo.SetStyleName("Style1"); // no text styles in this report: the name is kept without one
    EXPECT_EQ(memo.StyleName(), "Style1");
    // A format changed by hand in the designer no longer matches the style, so the name is
    // dropped. During a build the same change must leave the name alone.
    memo.SetHAlign(kxhRight);
    EXPECT_EQ(memo.StyleName(), "");
    scene.report.OpenDesigner = nullptr; // a build, run from a script
    memo.SetStyleName("Style1");
    memo.SetHAlign(kxhCenter);
    EXPECT_EQ(memo.StyleName(), "Style1");
}

TEST_F(MemoFixture, ScriptValues) {
    script::ScriptArgs none;
    Variant value;
    // The trailing line break is dropped, so a script reads back the bare value.
    memo.SetPropValue(&memo, "LASTVALUE", Variant(AnsiString("x\r\n")));
    ASSERT_TRUE(memo.GetPropValue(&memo, "LASTVALUE", none, value));
    EXPECT_EQ(value.AsString(), "x");
    memo.SetPropValue(&memo, "VALUECHANGED", Variant(true));
    // The flag is set under one name and read under another; both reach the same value.
    memo.GetPropValue(&memo, "LASTVALUECHANGED", none, value);
    EXPECT_TRUE(value.AsBoolean());
    EXPECT_TRUE(memo.GetPropValue(&memo, "MEMO", none, value)); // inherited names still answer
}

TEST(MemoView, FactoryCreatesMemos) {
    // Has to run first, since the factory creates only the kinds that have been registered.
    KXRegisterMemoView();
    std::unique_ptr<TKXCustomView> created = KXCreateObject(kxtcMemo, {});
    EXPECT_NE(dynamic_cast<TKXMemoView*>(created.get()), nullptr);
}

TEST(MemoLines, RemoveLineMarks) {
    TStringList lines;
    // A mark in front of text is cut off and the text stays, while a line holding nothing but the
    // mark goes entirely. A hex escape takes in all hex digits that follow it, so text placed
    // right after \x01 must not begin with a digit or a letter from a to f.
    lines.SetText("\x01one\r\ntwo\r\n\x01\r\n");
    KXRemoveLineMarks(lines);
    EXPECT_EQ(lines.Text(), "one\r\ntwo\r\n");
}

} // namespace
