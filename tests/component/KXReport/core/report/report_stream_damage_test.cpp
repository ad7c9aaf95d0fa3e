// Damaged layouts that still load: stored sizes beyond any paper or screen are limited, an object
// whose own section breaks off keeps what was read, and the report's error state lists each
// repair. Texts too long for the stored format are refused whole when a layout is written.
#include "component/KXReport/core/report/report_stream_support.h"
#include "support/expect_raises.h"

#include "core/base/load_damage.h"
#include "core/base/object_factory.h"
#include "core/objects/memo_view.h"
#include "core/pages/band_view.h"
#include "core/pages/page.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <functional>

namespace {

// Stored fields are found by a value unlikely anywhere else in a layout.
constexpr int32_t Marker = 0x0BADF00D;

// Registration has to come before the first object is made: Layout creates its band and memo from
// type codes, and loading builds objects from what the stream names.
class StreamDamageTest : public ::testing::Test {
  protected:
    void SetUp() override { RegisterStreamClasses(); }

    // A page "Page1" with a band "Band1" and a memo "Memo1"; `mark` sets one field to Marker.
    std::string Layout(const std::function<void(TKXReportPage&, TKXView&, TKXView&)>& mark) {
        TKXReport report;
        auto& page = *static_cast<TKXReportPage*>(report.Pages().AddReportPage());
        page.SetName("Page1");
        TKXView* band = Place(page, kxtcFirstBand + 4, "Band1", 0);
        TKXView* memo = Place(page, kxtcMemo, "Memo1", 1000);
        // The mark runs last, after Place has set name and geometry, so a Marker put into mmLeft,
        // mmWidth or mmHeight is not overwritten before the save.
        mark(page, *band, *memo);
        return SaveBytes(report);
    }
};

// Overwrites the four marker bytes in place, so the layout keeps its length and every stored
// position still holds. Marker and value are both taken in host byte order. The marker must occur
// exactly once; with a second hit the patched field might not be the one the test means.
std::string WithMarkerAs(std::string bytes, int32_t value) {
    const std::string marker(reinterpret_cast<const char*>(&Marker), 4);
    const size_t at = bytes.find(marker);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.find(marker, at + 1), std::string::npos) << "the marker is not unique";
    // EXPECT does not end the function, and replace at npos would throw, so a missing marker
    // returns the bytes unchanged. The explicit length 4 lets values with zero bytes through, such
    // as -32768.
    if (at != std::string::npos) bytes.replace(at, 4, reinterpret_cast<const char*>(&value), 4);
    return bytes;
}

TEST_F(StreamDamageTest, StoredSizesBeyondAnyPaperOrScreenAreLimitedAndNoted) {
    using Mark = std::function<void(TKXReportPage&, TKXView&, TKXView&)>;
    using Read = std::function<int32_t(TKXReport&)>;
    // These readers cast and dereference without a check. They rely on Layout having put a report
    // page first and on both objects surviving the load.
    const auto page = [](TKXReport& r) -> TKXReportPage& { return *static_cast<TKXReportPage*>(r.GetPage(0)); };
    const auto band = [](TKXReport& r) -> TKXCustomBandView& {
        return *static_cast<TKXCustomBandView*>(r.FindObject("Band1"));
    };
    const auto memo = [](TKXReport& r) -> TKXView& { return *r.FindObject("Memo1"); };
    // One row is one round: mark puts Marker into a field before the save, stored replaces it in
    // the bytes, read fetches the field after the load, and expected is the limit it must have
    // been cut to. The owner is the name the error text must give, which is the page for page
    // fields and the object for all others.
    struct Case {
        const char* what;
        Mark mark;
        int32_t stored;
        Read read;
        int32_t expected;
        const char* owner;
    };
    // Signed lengths are limited on both sides, so INT32_MIN comes back as -KXMaxDesignLength and
    // INT32_MAX as KXMaxDesignLength. The background picture width has a lower bound of its own:
    // -1 - 0x7FFF is -32768 and comes back as -1.
    const Case cases[] = {
        {"page margin", [](auto& p, auto&, auto&) { p.MarginTop = Marker; }, INT32_MIN,
         [&](TKXReport& r) { return page(r).MarginTop; }, -KXMaxDesignLength, "Page1"},
        {"page columns", [](auto& p, auto&, auto&) { p.SetColumnCount(Marker); }, INT32_MAX,
         [&](TKXReport& r) { return page(r).ColumnCount(); }, KXMaxColumns, "Page1"},
        {"page column gap", [](auto& p, auto&, auto&) { p.ColumnGap = Marker; }, INT32_MAX,
         [&](TKXReport& r) { return page(r).ColumnGap; }, KXMaxDesignLength, "Page1"},
        {"background picture width", [](auto& p, auto&, auto&) { p.BackPictureWidth = Marker; }, -1 - 0x7FFF,
         [&](TKXReport& r) { return page(r).BackPictureWidth; }, -1, "Page1"},
        {"band height", [](auto&, auto& b, auto&) { b.mmHeight = Marker; }, INT32_MAX,
         [&](TKXReport& r) { return band(r).mmHeight; }, KXMaxDesignLength, "Band1"},
        {"band columns", [](auto&, auto& b, auto&) { static_cast<TKXCustomBandView&>(b).Columns = Marker; },
         INT32_MAX, [&](TKXReport& r) { return band(r).Columns; }, KXMaxColumns, "Band1"},
        {"object left", [](auto&, auto&, auto& m) { m.mmLeft = Marker; }, INT32_MIN,
         [&](TKXReport& r) { return memo(r).mmLeft; }, -KXMaxDesignLength, "Memo1"},
        {"object width", [](auto&, auto&, auto& m) { m.mmWidth = Marker; }, INT32_MAX,
         [&](TKXReport& r) { return memo(r).mmWidth; }, KXMaxDesignLength, "Memo1"},
        {"frame line width", [](auto&, auto&, auto& m) { m.Frame(2).mmWidth = Marker; }, INT32_MAX,
         [&](TKXReport& r) { return memo(r).Frame(2).mmWidth; }, KXMaxDesignLength, "Memo1"},
    };
    // Each row gets a fresh report and a layout with one bad field. The error text is compared
    // whole, so it must hold exactly one entry, closed by a carriage return; a second repair or a
    // repeated note would fail here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TKXReport report;
        LoadBytes(report, WithMarkerAs(Layout(c.mark), c.stored));
        EXPECT_EQ(c.read(report), c.expected);
        EXPECT_TRUE(report.ErrorFlag);
        EXPECT_TRUE(report.LoadDamaged);
        EXPECT_EQ(report.ErrorText, c.owner + KX_ANSI(": 尺寸超出范围，已限制在允许的范围内") + "\r");
        // Limiting a size must not cost an object: the band and the memo are both still there, in
        // their stored order.
        EXPECT_EQ(ObjectNames(report), "Band1 Memo1 ");
    }
}

// The paper itself: no printer takes a side beyond its 16-bit paper fields.
TEST_F(StreamDamageTest, PaperSidesAreLimitedToWhatAPrinterTakes) {
    // Two values lie below the range and one above it. The result is only checked to lie between 0
    // and KXMaxPaperSide, while the error text must name the page in all three rounds.
    for (const int32_t stored : {INT32_MIN, -1, INT32_MAX}) {
        SCOPED_TRACE(stored);
        TKXReport report;
        LoadBytes(report, WithMarkerAs(Layout([](auto& p, auto&, auto&) { p.PageHeight = Marker; }), stored));
        const auto& page = *static_cast<TKXReportPage*>(report.GetPage(0));
        EXPECT_GE(page.PageHeight, 0);
        EXPECT_LE(page.PageHeight, KXMaxPaperSide);
        EXPECT_EQ(report.ErrorText, KX_ANSI("Page1: 尺寸超出范围，已限制在允许的范围内\r"));
    }
}

// The limits themselves are legal. Here the sizes are written as real values instead of being
// patched, one of them at the negative end, so a check that also rejected the limit itself would
// report an error.
TEST_F(StreamDamageTest, SoundLayoutsLoadWithoutAnError) {
    TKXReport report;
    LoadBytes(report, Layout([](auto& p, auto& b, auto& m) {
        p.MarginTop = KXMaxDesignLength;
        b.mmHeight = KXMaxDesignLength;
        m.mmLeft = -KXMaxDesignLength;
    }));
    EXPECT_FALSE(report.ErrorFlag);
    EXPECT_FALSE(report.LoadDamaged);
    EXPECT_EQ(report.ErrorText, "");
}

// An add-in whose own section cannot be read is kept with its common record, and saving the
// layout again keeps it.
TEST_F(StreamDamageTest, AnAddInWithADamagedSectionIsKeptAndTheErrorReported) {
    TKXReport original;
    BuildLayout(original);
    std::string bytes = SaveBytes(original);
    // BuildLayout gives the add-in the text "own section", stored as a two-byte length, low byte
    // first (0x0b is 11), and then its 11 characters. The count of 13 is needed because the zero
    // byte would otherwise end the literal.
    const size_t section = bytes.find(std::string("\x0b\x00own section", 13));
    ASSERT_NE(section, std::string::npos);
    bytes.replace(section, 2, "\xff\xff"); // the section's text now runs past the stream's end

    TKXReport report;
    LoadBytes(report, bytes);
    auto* addIn = dynamic_cast<TTestAddInView*>(report.FindObject("AddIn1"));
    ASSERT_NE(addIn, nullptr);
    // The common record comes before the add-in's own section, so the top set by BuildLayout is
    // already read when the section breaks off. The text that could not be read stays empty and is
    // not kept in part.
    EXPECT_EQ(addIn->mmTop, 6000);
    EXPECT_EQ(addIn->Extra, "");
    EXPECT_TRUE(report.ErrorFlag);
    EXPECT_TRUE(report.LoadDamaged);
    EXPECT_EQ(report.ErrorText, KX_ANSI("AddIn1: 对象数据已损坏，只读出了一部分\r"));
    EXPECT_EQ(ObjectNames(report), ObjectNames(original)) << "the objects after it are read too";

    // Saving writes the add-in again with an empty but well-formed section, so the second load
    // reports nothing.
    TKXReport again;
    LoadBytes(again, SaveBytes(report));
    EXPECT_NE(again.FindObject("AddIn1"), nullptr);
    EXPECT_FALSE(again.ErrorFlag);
}

TEST_F(StreamDamageTest, TextsTooLongForTheFormatAreRefusedNamingObjectAndProperty) {
    TKXReport report;
    auto& page = *report.Pages().AddReportPage();
    page.SetName("Page1");
    TKXView* memo = Place(page, kxtcMemo, "Memo1", 1000);
    // 65535 is the largest number a two-byte length can hold. The first half shows that a text of
    // this size comes back whole, the second that one more byte is refused.
    memo->Url = AnsiString(65535, 'u');
    TKXReport whole;
    LoadBytes(whole, SaveBytes(report));
    EXPECT_EQ(whole.FindObject("Memo1")->Url.size(), 65535u) << "the longest text fits whole";

    memo->Url += "x";
    ExpectRaises<EWriteError>([&] { SaveBytes(report); },
                              KX_ANSI("对象 Memo1 的属性 Url 有 65536 字节，超过了能保存的 65535 字节，没有保存"));

    // The file first holds a good layout. The failing save that follows must leave it byte for
    // byte as it was, so the refusal has to come before the old contents are lost.
    QTemporaryDir dir;
    const std::string file = dir.filePath("kept.kxf").toStdString();
    whole.SaveToFile(file);
    const std::string before = FileBytes(file);
    EXPECT_THROW(report.SaveToFile(file), EWriteError);
    EXPECT_TRUE(FileBytes(file) == before) << "the file on disk was changed";

    // With Url emptied, the title is the only text left that is too long. This shows that the
    // limit also covers header fields, which belong to no object.
    memo->Url.clear();
    report.ReportInfo.Title = AnsiString(70000, 't');
    EXPECT_THROW(SaveBytes(report), EWriteError);
}

} // namespace
