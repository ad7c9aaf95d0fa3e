/*
 * Exercises a report view from its stored record to its drawn pixels. Record bytes come from
 * fixture files or from OldRecord, pass through a TMemoryStream into a TestView, and are compared
 * field by field and, for version 10, byte for byte after saving. Placement tests attach a
 * FakeReport and inspect both the expanded text and the bytes written for the page. Drawing tests
 * set the view up with PlaceFramed or by hand, draw it on a Surface and probe single pixels. The
 * report's State must be set before drawing, because a view without a report draws as in design.
 */
#include "core/objects/report_view.h"

#include "core/base/stream_io.h"
#include "core/base/units.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/printed_page.h"
#include "platform/rtl/streams.h"
#include "view_doubles.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>

namespace {

// The explicit std::string is needed because two character pointers cannot be added with +.
std::string Fixture(const char* name) {
    return std::string(KX_TEST_FIXTURES) + "/views/" + name;
}

// Copies the whole buffer whatever the current position is, so it also works on a stream that has
// just been read to its end. The explicit length keeps zero bytes inside the record.
std::string Bytes(const TMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

// --- the common object record --------------------------------------------------------------------

TEST(ReportViewRecord, DesignFormVersion10ReadsAndWritesByteForByte) {
    TMemoryStream file;
    file.LoadFromFile(Fixture("record_v10_design.bin"));
    TestView view;
    view.LoadFromStream(file);
    // Ending exactly at the size shows that the reader knows the full record; a trailing field it
    // skipped would leave bytes behind.
    EXPECT_EQ(file.Position(), file.Size());

    EXPECT_EQ(view.Name(), "Memo1");
    EXPECT_EQ(view.mmLeft, 25400);
    EXPECT_EQ(view.mmHeight, 10583);
    // 0x10000000 for PrintFrame plus 0x8000000 for Printable, with the lowest bit set as well.
    EXPECT_EQ(view.Flags, 0x18000001u);
    EXPECT_EQ(view.Flags2, 1u);
    EXPECT_EQ(view.FillColor, 0x00FF00);
    EXPECT_EQ(view.BandAlign, kxbaLeft);
    EXPECT_EQ(view.Restrictions, 4);
    EXPECT_EQ(view.LeftFrame().Color, 0x0000FF);
    EXPECT_TRUE(view.TopFrame().DoubleFrame);
    EXPECT_EQ(view.TopFrame().Style, psDash);
    EXPECT_FALSE(view.RightFrame().Visible);
    EXPECT_EQ(view.BottomFrame().mmWidth, 1058);
    EXPECT_EQ(view.DiagonalKind, 3);
    EXPECT_TRUE(view.ShadowStyle().Visible);
    EXPECT_EQ(view.ShadowStyle().Color, 0x808080);
    EXPECT_EQ(view.DisplayFormat, "N#,##0.00");
    EXPECT_EQ(view.Memo().Text(), "Total: [Sum]\r\nabc\r\n");
    EXPECT_EQ(view.ShiftWith(), "Memo2");
    EXPECT_EQ((TKXDisplayFormat{1, 4, 2, '.'}), view.FormatRecord);
    EXPECT_EQ(VarToStr(view.GetScriptEvents().GetValue("OnBeforePrint")), "Memo1OnBeforePrint");
    EXPECT_EQ(view.BrushStyle, 6);
    EXPECT_EQ(view.Url, "http://x");
    EXPECT_EQ(view.Cursor, -21);
    EXPECT_EQ(view.TabOrder, 3);
    EXPECT_FALSE(view.GetFlag(kxflStretchedMax));

    TMemoryStream written;
    view.SaveToStream(written);
    // The comparison also covers fields with no expectation above, so a value dropped on loading
    // still shows up here.
    EXPECT_EQ(Bytes(written), Bytes(file));
}

TEST(ReportViewRecord, PreparedFormVersion10ReadsAndWritesByteForByte) {
    TMemoryStream file;
    file.LoadFromFile(Fixture("record_v10_prepared.bin"));
    TestView view;
    // Must be set before loading: the two forms share their first fields and then differ, and the
    // record holds no marker telling which one it is.
    view.PreparedForm = true;
    view.LoadFromStream(file);
    EXPECT_EQ(file.Position(), file.Size());
    EXPECT_EQ(view.Memo().Text(), "Total: 42\r\n");
    EXPECT_EQ(view.Url, "u");
    EXPECT_EQ(VarToStr(view.GetScriptEvents().GetValue("OnPreviewClick")), "ClickProc");
    EXPECT_EQ(view.GetScriptEvents().IndexOf("OnPreviewClickUrl"), -1);

    // The prepared form writes the filled lines.
    view.ExpandedLines().Assign(&view.Memo());
    // Loading put the text in Memo but saving takes it from ExpandedLines, so the bytes can match
    // only after that copy.
    TMemoryStream written;
    view.SaveToStream(written);
    EXPECT_EQ(Bytes(written), Bytes(file));
}

TEST(ReportViewRecord, VersionZeroReadsOldDoubleLinesAndDefaults) {
    TMemoryStream file;
    file.LoadFromFile(Fixture("record_v0_design.bin"));
    TestView view;
    // Values a new view would not have, so the checks below can tell a field left alone from one
    // reset to its default.
    view.BrushStyle = 5;
    view.Flags2 = 7;
    view.LoadFromStream(file);
    EXPECT_EQ(file.Position(), file.Size());
    EXPECT_EQ(view.Name(), "Old1");
    // A version 0 side has no separate double-line byte, so the double state has to be recovered
    // from the style byte, which then reads as a solid line.
    EXPECT_TRUE(view.LeftFrame().DoubleFrame);
    EXPECT_EQ(view.LeftFrame().Style, psSolid);
    EXPECT_FALSE(view.TopFrame().DoubleFrame);
    EXPECT_EQ(view.TopFrame().Style, psDot);
    EXPECT_TRUE(view.GetFlag(kxflStretchedMax));
    EXPECT_FALSE(view.ShadowStyle().Visible);
    EXPECT_EQ(view.BrushStyle, 5) << "no brush style in version 0";
    EXPECT_EQ(view.Flags2, 7u) << "no second flags word in version 0";
    EXPECT_EQ(view.Memo().Text(), "x\r\n");
}

// Writes the record of `version` field by field as the table lists it.
std::string OldRecord(uint16_t version, bool prepared) {
    // The leading fields are common to both forms. The prepared form then returns early, and the
    // design form goes on with its own tail. Some newer fields sit in the middle of the record
    // rather than at its end, so a wrong version test in the reader shifts what follows.
    TMemoryStream s;
    KXWriteWord(s, version);
    KXWriteString(s, "V");
    // Six different values, 100 to 600, so that reading one integer too many or too few is
    // noticed. The last one, 600, comes back as mmGapTop.
    for (int i = 0; i < 6; ++i)
        KXWriteInteger(s, 100 * (i + 1));
    KXWriteLongWord(s, 0x10000000);
    // The second flags word stands between the first one and the fill colour. It uses the top bit,
    // which must survive as an unsigned value.
    if (version >= 9) KXWriteLongWord(s, 0x80000000);
    KXWriteInteger(s, 0xFF);
    KXWriteByte(s, 0);
    KXWriteByte(s, 0);
    // Four sides, each with visible, style, two integers and, from version 1, a double-line byte.
    // Only index 1 is double, which is the side TopFrame returns.
    for (int i = 0; i < 4; ++i) {
        KXWriteByte(s, 1);
        KXWriteByte(s, 0);
        KXWriteInteger(s, 0);
        KXWriteInteger(s, 265);
        if (version >= 1) KXWriteByte(s, i == 1);
    }
    KXWriteWord(s, 0);
    KXWriteByte(s, 1);
    // The shadow block exists from version 10 on, so an older record must leave the shadow
    // invisible.
    if (version >= 10) {
        KXWriteInteger(s, 529);
        KXWriteInteger(s, 0);
        KXWriteByte(s, 1);
    }
    TStringList lines;
    lines.Add("line");
    // The prepared form has no script event list; its handlers are single strings, "Click" from
    // version 6 and "ClickUrl" from version 8.
    if (prepared) {
        KXWriteLines(s, lines);
        if (version >= 5) KXWriteByte(s, 2);
        if (version >= 6) {
            KXWriteInteger(s, 5);
            KXWriteString(s, "Click");
        }
        if (version >= 7) KXWriteString(s, "url");
        if (version >= 8) KXWriteString(s, "ClickUrl");
        return Bytes(s);
    }
    KXWriteWord(s, 0);
    KXWriteString(s, "");
    KXWriteLines(s, lines);
    KXWriteString(s, "");
    KXWriteString(s, "");
    // Stored low byte first, this integer is the four bytes 0, 0, 2 and '.', the layout of
    // TKXDisplayFormat with two decimals.
    KXWriteInteger(s, 0x2E020000);
    // The event list is a count followed by name and value pairs, here a single pair.
    if (version >= 2) {
        KXWriteWord(s, 1);
        KXWriteString(s, "OnBeforePrint");
        KXWriteString(s, "P");
    }
    if (version >= 3) KXWriteByte(s, 1);
    if (version >= 5) {
        KXWriteByte(s, 2);
        KXWriteInteger(s, 0);
        // Four strings in a row, of which the second is the Url. Filling just that one proves the
        // reader takes the right one.
        for (int i = 0; i < 4; ++i)
            KXWriteString(s, i == 1 ? "url" : "");
    }
    if (version >= 6) {
        KXWriteInteger(s, 5);
        KXWriteString(s, "{;}");
    }
    if (version >= 9) KXWriteInteger(s, 4);
    return Bytes(s);
}

TEST(ReportViewRecord, EveryOlderVersionReadsItsFieldsAndNoMore) {
    // Eleven versions in two forms make 22 records, each read by a fresh view so that no value
    // carries over from the one before.
    for (uint16_t version = 0; version <= 10; ++version) {
        for (bool prepared : {false, true}) {
            SCOPED_TRACE(testing::Message() << "version " << version << (prepared ? " prepared" : " design"));
            const std::string bytes = OldRecord(version, prepared);
            TMemoryStream stream;
            stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
            // Writing leaves the position at the end, and the load starts from the current
            // position.
            stream.SetPosition(0);
            TestView view;
            view.PreparedForm = prepared;
            view.LoadFromStream(stream);
            EXPECT_EQ(stream.Position(), stream.Size());
            EXPECT_EQ(view.mmGapTop, 600);
            EXPECT_EQ(view.Memo().Text(), "line\r\n");
            EXPECT_EQ(view.Flags2, version >= 9 ? 0x80000000u : 0u);
            EXPECT_EQ(view.TopFrame().DoubleFrame, version >= 1);
            EXPECT_EQ(view.ShadowStyle().Visible, version >= 10);
            // The written flags word is the same for each version, so the reader itself must turn
            // this flag on up to version 3. Version 4 has the same fields as version 3 and differs
            // in this alone.
            EXPECT_EQ(view.GetFlag(kxflStretchedMax), version <= 3);
            EXPECT_EQ(view.BrushStyle, version >= 5 ? 2 : 0);
            EXPECT_EQ(view.Cursor, version >= 6 ? 5 : 0);
            // The Url arrived at different times: version 5 in the design form, version 7 in the
            // prepared one.
            EXPECT_EQ(view.Url, (prepared ? version >= 7 : version >= 5) ? "url" : "");
            if (!prepared) {
                EXPECT_EQ(view.ExpressionDelimiters, version >= 6 ? "{;}" : "[;]");
                // A design record older than version 9 has no tab order, which leaves the view at
                // -1.
                EXPECT_EQ(view.TabOrder, version >= 9 ? 4 : -1);
                EXPECT_EQ(view.HasScriptEvents(), version >= 2);
            } else {
                EXPECT_EQ(view.HasBoundScriptEvents(), version >= 6);
            }
        }
    }
}

TEST(ReportViewRecord, TruncatedRecordRaisesTheStreamError) {
    // Version 1 ends with the display-format record, which is read as one block.
    const std::string bytes = OldRecord(1, false);
    TMemoryStream stream;
    // Leaves one byte of the four-byte block, so a block read that accepted a short count would go
    // unnoticed without this check.
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()) - 3);
    stream.SetPosition(0);
    TestView view;
    EXPECT_THROW(view.LoadFromStream(stream), EReadError);
}

// Every field of the record is needed: a record cut anywhere raises, in both forms.
TEST(ReportViewRecord, ARecordCutAnywhereRaisesTheStreamError) {
    for (const bool prepared : {false, true}) {
        TMemoryStream file;
        file.LoadFromFile(Fixture(prepared ? "record_v10_prepared.bin" : "record_v10_design.bin"));
        const std::string bytes = Bytes(file);
        // Starts with an empty stream and stops one byte short of the full record, so none of
        // these streams is complete.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << (prepared ? "prepared " : "design ") << cut);
            TMemoryStream stream;
            stream.WriteBuffer(bytes.data(), int64_t(cut));
            stream.SetPosition(0);
            TestView view;
            view.PreparedForm = prepared;
            EXPECT_THROW(view.LoadFromStream(stream), EReadError);
        }
    }
}

// No value is checked on reading: a pen style or band alignment the engine has no name for
// loads, draws as a solid line, and is written back as it was.
TEST(ReportViewRecord, UnnamedStyleBytesWriteBackUnchanged) {
    TMemoryStream file;
    file.LoadFromFile(Fixture("record_v10_design.bin"));
    std::string bytes = Bytes(file);
    // This gives 2 + 7 + 24 + 12 = 45. The name takes its five characters plus two more bytes, and
    // the three last integers include the second flags word of version 10.
    const size_t bandAlign = 2 + 7 + 6 * 4 + 3 * 4; // version, "Memo1", geometry, flags, fill
    // 45 + 3 = 48: band alignment at 45, restrictions at 46, the left line's Visible at 47, then
    // its style.
    const size_t leftStyle = bandAlign + 2 + 1;     // after restrictions and the left line's Visible
    bytes[bandAlign] = '\x09';
    bytes[leftStyle] = '\x08';
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    TestView view;
    view.LoadFromStream(stream);
    // Style gives the solid line used for drawing, yet the saved byte must still be 8, so the view
    // has to remember the raw byte apart from Style.
    EXPECT_EQ(view.LeftFrame().Style, psSolid);
    EXPECT_EQ(uint8_t(view.BandAlign), 9);
    TMemoryStream written;
    view.SaveToStream(written);
    // Compared with the patched bytes, not with the fixture.
    EXPECT_EQ(Bytes(written), bytes);
}

// --- flag words ----------------------------------------------------------------------------------

TEST(ReportViewFlags, EachPropertyOwnsItsBit) {
    // Pairs a getter and a setter with the one bit they may touch. Member pointers let the same
    // loop drive them all.
    struct Case {
        const char* name;
        bool (TKXReportView::*get)() const;
        void (TKXReportView::*set)(bool);
        uint32_t bit;
    };
    const Case cases[] = {
        {"Stretched", &TKXReportView::GetStretched, &TKXReportView::SetStretched, 0x80000000},
        {"PrintFrame", &TKXReportView::GetPrintFrame, &TKXReportView::SetPrintFrame, 0x10000000},
        {"Printable", &TKXReportView::GetPrintable, &TKXReportView::SetPrintable, 0x8000000},
        {"ReprintOnOverFlow", &TKXReportView::GetReprintOnOverFlow, &TKXReportView::SetReprintOnOverFlow,
         0x200000},
        {"ParentWidth", &TKXReportView::GetParentWidth, &TKXReportView::SetParentWidth, 0x80000},
        {"ParentHeight", &TKXReportView::GetParentHeight, &TKXReportView::SetParentHeight, 0x20000000},
        {"UseDoublePass", &TKXReportView::GetUseDoublePass, &TKXReportView::SetUseDoublePass, 0x20000},
        {"WantHook", &TKXReportView::GetWantHook, &TKXReportView::SetWantHook, 0x2000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestView view;
        // From no bits set, the setter must give exactly its own bit, which catches a property
        // sharing or adding a bit.
        view.Flags = 0;
        (view.*c.set)(true);
        EXPECT_EQ(view.Flags, c.bit);
        EXPECT_TRUE((view.*c.get)());
        // From all bits set, clearing must remove just that bit. For Printable, 0xFFFFFFFF becomes
        // 0xF7FFFFFF.
        view.Flags = ~0u;
        (view.*c.set)(false);
        EXPECT_EQ(view.Flags, ~c.bit);
        EXPECT_FALSE((view.*c.get)());
    }
    TestView view;
    view.SetNoUndo(true);
    EXPECT_TRUE(view.GetFlag(kxflNoUndo));
}

TEST(ReportViewFlags, NewObjectDefaults) {
    TestView view;
    EXPECT_EQ(view.Flags, kxflPrintable | kxflPrintFrame);
    EXPECT_EQ(view.Flags2, 0u);
    // This value means no fill; the dashed frame tests below use it to keep the gaps white.
    EXPECT_EQ(view.FillColor, 0x1FFFFFFF);
    EXPECT_EQ(view.mmGapLeft, 529);
    EXPECT_EQ(view.mmGapTop, 529);
    EXPECT_EQ(view.FormatRecord.Decimals, 2);
    EXPECT_EQ(view.Reserved, 1);
}

TEST(ReportViewFlags, ShiftWithAndStretchWithExcludeEachOther) {
    TestView view;
    view.SetStretchWith("A");
    // Naming a partner in one property empties the other, so both can never be set by these two
    // calls.
    view.SetShiftWith("B");
    EXPECT_EQ(view.StretchWith(), "");
    view.SetStretchWith("C");
    EXPECT_EQ(view.ShiftWith(), "");
    // An empty name only clears its own property. It must not count as a new choice, or "C" would
    // be lost.
    view.SetShiftWith("");
    EXPECT_EQ(view.StretchWith(), "C");
}

// --- placing on a prepared page ------------------------------------------------------------------

struct PlacedView : TestView {
    int BeforePlaceCalls = 0;
    // Replaces the hook with a counter that writes nothing to the stream.
    void BeforePlaceOnEndPage(TStream&) override { ++BeforePlaceCalls; }
};

TEST(ReportViewPlacing, FillsExpandsAndWritesThePreparedRecord) {
    FakeReport report;
    report.State = 2;
    PlacedView view;
    view.SetParentReport(&report);
    view.PreparedForm = true;
    // "[Sum]" expands to 42 and "[a]" to "{a}". The blank line and the two high bytes are plain
    // text and must pass through unchanged.
    view.Memo().SetText("Total: [Sum]\r\n\r\n[a]\xB0\xDB[Sum]");
    int fired = 0;
    view.OnBeforePrint = [&](TObject* sender) { fired += sender == &view; };
    TMemoryStream stream;
    view.PlaceOnEndPage(stream);
    // The literal is split after \xDB because a hex escape takes in the digits that follow it, so
    // "42" would otherwise become part of the escape.
    EXPECT_EQ(view.ExpandedLines().Text(), "Total: 42\r\n\r\n{a}\xB0\xDB"
                                           "42\r\n");
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(report.BeforePrintCalls, 1);
    EXPECT_EQ(view.BeforePlaceCalls, 1);
    // Expanding must be on while the text is filled and off again afterwards.
    EXPECT_TRUE(report.WasExpanding);
    EXPECT_FALSE(report.Expanding);
    stream.SetPosition(0);
    // A placed object is the byte 100, its class name and then the prepared record, so a reader
    // can create the right class before loading.
    EXPECT_EQ(KXReadByte(stream), 100);
    EXPECT_EQ(KXReadString(stream), "TKXReportView");
    TestView back;
    back.PreparedForm = true;
    back.LoadFromStream(stream);
    // What was the expanded text of the placed view is the plain Memo of the one read back; the
    // original expressions are not stored.
    EXPECT_EQ(back.Memo().Text(), view.ExpandedLines().Text());
    EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(ReportViewPlacing, InvisibleObjectsFilledCopiesAndTextOnly) {
    FakeReport report;
    PlacedView view;
    view.SetParentReport(&report);
    view.Memo().SetText("Total: [Sum]");
    int fired = 0;
    view.OnBeforePrint = [&](TObject*) { ++fired; };

    view.Visible = false;
    TMemoryStream invisible;
    view.PlaceOnEndPage(invisible);
    // An invisible object writes nothing at all, not even the leading byte or the class name, yet
    // its event still fires.
    EXPECT_EQ(invisible.Size(), 0);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(report.BeforePrintCalls, 1);

    view.Visible = true;
    // A filled copy skips the events and the hook, and the text-only flag keeps "[Sum]" as literal
    // text. The counters still hold the values from the invisible pass, so 1 means no new call.
    view.FilledCopy = true;
    view.Flags |= kxflTextOnly;
    TMemoryStream copy;
    view.PlaceOnEndPage(copy);
    EXPECT_EQ(fired, 1) << "a filled copy fires nothing again";
    EXPECT_EQ(report.BeforePrintCalls, 1);
    EXPECT_EQ(view.BeforePlaceCalls, 0);
    EXPECT_EQ(view.ExpandedLines().Text(), "Total: [Sum]\r\n");
    EXPECT_GT(copy.Size(), 0);
}

TEST(ReportViewPlacing, AppendingBlankRowsLeavesTheLinesEmpty) {
    FakeReport report;
    // Blank rows skip the filling altogether: the result is no lines, not one empty line.
    report.Appending = true;
    TestView view;
    view.SetParentReport(&report);
    view.Memo().SetText("[Sum]");
    TMemoryStream stream;
    view.PlaceOnEndPage(stream);
    EXPECT_EQ(view.ExpandedLines().Count(), 0);
}

// --- drawing -------------------------------------------------------------------------------------

struct Surface {
    // A new QImage holds undefined pixels, so it is filled before anything is drawn or probed.
    explicit Surface(int size) : Image(size, size, QImage::Format_RGB32), Canvas(&Image) {
        Image.fill(Qt::white);
    }
    // White, with `view` drawn on it.
    Surface(int size, TKXView& view) : Surface(size) { view.Draw(Canvas); }
    TColor At(int x, int y) const { return QColorToColor(Image.pixelColor(x, y)); }
    // Image must be declared before Canvas: members are built in this order and the canvas takes
    // the image's address. It is also destroyed last, after the canvas that draws on it.
    QImage Image;
    TCanvas Canvas;
};

// An object at (10, 10) of 40 x 30 pixels with a one-pixel black frame, drawn at a scale.
void PlaceFramed(TestView& view, FakeReport& report, double scale) {
    // State 2 is a report being built, which keeps the design-time corner marks out of the pixels.
    // The bounds put the right line at x = 50 and the bottom line at y = 40.
    report.State = 2;
    view.SetParentReport(&report);
    view.SetspBounds(10, 10, 40, 30);
    view.SetFrameVisible(true);
    view.FillColor = clRed;
    view.ScaleX = view.ScaleY = scale;
}

TEST(ReportViewDrawing, FrameAndFillAtZoomOneAndTwo) {
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(zoom);
        FakeReport report;
        TestView view;
        PlaceFramed(view, report, zoom);
        Surface s(220, view);
        // At zoom 2 this gives 20, 20, 100 and 80. The right line then covers columns 99 and 100,
        // so the probe at 102 is white.
        const int l = 10 * zoom, t = 10 * zoom, r = 50 * zoom, b = 40 * zoom;
        const int midX = 30 * zoom, midY = 25 * zoom;
        EXPECT_EQ(s.At(l, midY), clBlack);
        EXPECT_EQ(s.At(r, midY), clBlack);
        EXPECT_EQ(s.At(midX, t), clBlack);
        EXPECT_EQ(s.At(midX, b), clBlack);
        // A line of two pixels covers its own pixel and the one before it.
        EXPECT_EQ(s.At(l - zoom, midY), clWhite);
        EXPECT_EQ(s.At(r + zoom, midY), clWhite);
        EXPECT_EQ(s.At(midX, midY), clRed);
        EXPECT_EQ(s.At(l + 1, t + 1), clRed);
        // Drawing at a scale must not leave scaled coordinates in the view.
        EXPECT_EQ(view.mmLeft, KXFromUnits(kxutScreenPixels, 10)) << "geometry restored";
    }
}

TEST(ReportViewDrawing, EqualDoubleLinesDrawTwoRectanglesAndMixedLinesFourSides) {
    FakeReport report;
    TestView view;
    PlaceFramed(view, report, 1);
    for (int i = 0; i < 4; ++i)
        view.Frame(i).DoubleFrame = true;
    // With equal sides the outer line is at 10, the gap at 11 and the inner line at 12. On the
    // right the inner line is at 50 - 2 = 48.
    Surface s(100, view);
    EXPECT_EQ(s.At(10, 25), clBlack);
    EXPECT_EQ(s.At(11, 25), clRed);
    EXPECT_EQ(s.At(12, 25), clBlack) << "inner rectangle two line widths in";
    EXPECT_EQ(s.At(30, 12), clBlack);
    EXPECT_EQ(s.At(48, 25), clBlack);

    // One differing colour makes the sides unequal, so they can no longer be drawn as whole
    // rectangles. Both top lines turn blue, while the inner left line at 12 and inner bottom line
    // at 40 - 2 = 38 stay black.
    view.TopFrame().Color = clBlue;
    Surface mixed(100, view);
    EXPECT_EQ(mixed.At(30, 10), clBlue);
    EXPECT_EQ(mixed.At(30, 12), clBlue);
    EXPECT_EQ(mixed.At(12, 25), clBlack);
    EXPECT_EQ(mixed.At(30, 38), clBlack);
}

TEST(ReportViewDrawing, DiagonalKindThreeDrawsThreeLinesFromTheTopLeft) {
    FakeReport report;
    TestView view;
    PlaceFramed(view, report, 1);
    view.SetFrameVisible(false);
    // A square from (10, 10) to (50, 50) gives slopes of 1, 2 and 1/2, so the lines pass exactly
    // through the pixels probed below. The point (30, 25) lies between two of them.
    view.SetspBounds(10, 10, 40, 40);
    view.DiagonalKind = 3;
    Surface s(100, view);
    EXPECT_EQ(s.At(30, 30), clBlack); // to the bottom-right corner
    EXPECT_EQ(s.At(20, 30), clBlack); // to the middle of the bottom
    EXPECT_EQ(s.At(30, 20), clBlack); // to the middle of the right side
    EXPECT_EQ(s.At(30, 25), clRed);
}

TEST(ReportViewDrawing, NothingOutsideDesignWithoutPrintFrameOrPrintAll) {
    FakeReport report;
    report.PrintAll = false;
    TestView view;
    PlaceFramed(view, report, 1);
    // With PrintAll off as well, the frame is left out while the fill still reaches the column
    // where the left line would be.
    view.SetPrintFrame(false);
    Surface s(100, view);
    EXPECT_EQ(s.At(10, 25), clRed) << "the fill but no frame";
}

TEST(ReportViewDrawing, DesignDrawsCornerMarksAndWhiteUnfilledBackground) {
    TestView view; // no report: state 0
    view.SetspBounds(10, 10, 40, 30);
    Surface s(100);
    // Green shows that the view paints its own white background; on a white image, untouched
    // pixels would look the same.
    s.Image.fill(Qt::green);
    view.Draw(s.Canvas);
    EXPECT_EQ(s.At(10, 10), clBlack);
    EXPECT_EQ(s.At(13, 10), clBlack);
    EXPECT_EQ(s.At(10, 12), clBlack);
    // The left edge is black near the corner and white at its middle, so these are marks and not a
    // full frame.
    EXPECT_EQ(s.At(10, 25), clWhite);
    EXPECT_EQ(s.At(50, 40), clBlack);
    EXPECT_EQ(s.At(30, 25), clWhite);
}

TEST(ReportViewDrawing, HatchUsesTheTopLineColourOverTheFill) {
    FakeReport report;
    TestView view;
    PlaceFramed(view, report, 1);
    view.SetFrameVisible(false);
    // The hatch takes this colour even though the frame itself is hidden.
    view.TopFrame().Color = clBlue;
    view.BrushStyle = 2; // horizontal
    Surface s(100, view);
    int blue = 0, red = 0;
    for (int y = 11; y < 39; ++y) {
        blue += s.At(30, y) == clBlue;
        red += s.At(30, y) == clRed;
    }
    EXPECT_GT(blue, 0);
    // Thin blue lines with wider red gaps: more red than blue shows that the hatch does not cover
    // the fill.
    EXPECT_GT(red, blue);
    for (int x = 11; x < 49; ++x)
        EXPECT_EQ(s.At(x, 16), s.At(30, 16)) << "horizontal lines";
}

TEST(ReportViewDrawing, ClipRegionGrowsByVisibleFrameWidths) {
    TestView view;
    view.SetspBounds(10, 10, 40, 30);
    // Right and bottom are one past the last pixel: 10 + 40 + 1 = 51 and 10 + 30 + 1 = 41. Hidden
    // frame lines add nothing.
    EXPECT_EQ(view.GetClipRgn(false), (TRect{10, 10, 51, 41}));
    view.SetFrameVisible(true);
    for (int i = 0; i < 4; ++i)
        view.Frame(i).SetspWidth(4);
    // Visible lines of width 4 push each side out by half their width, 2 pixels. Passing true adds
    // 10 more on each side, so 8 becomes -2 and 53 becomes 63.
    EXPECT_EQ(view.GetClipRgn(false), (TRect{8, 8, 53, 43}));
    EXPECT_EQ(view.GetClipRgn(true), (TRect{-2, -2, 63, 53}));
}

TEST(ReportViewDrawing, ExportPictureIsTheObjectAtTheOrigin) {
    // The object sits at (10, 10); its picture shows it from the picture's own corner, with or
    // without its frame, and leaves the object where it was.
    for (bool withFrames : {false, true}) {
        SCOPED_TRACE(withFrames);
        FakeReport report;
        TestView view;
        PlaceFramed(view, report, 1);
        TPicture picture;
        view.GetExportPicture(picture, withFrames);
        ASSERT_NE(picture.Graphic(), nullptr);
        // 40 + 1 by 30 + 1 in both cases, so the picture's size does not depend on withFrames.
        ASSERT_EQ(picture.Graphic()->Width(), 41);
        ASSERT_EQ(picture.Graphic()->Height(), 31);
        Surface s(60);
        s.Canvas.Draw(0, 0, picture.Graphic());
        // The fill covers 40 x 30 pixels; the extra column and row are room for the frame.
        EXPECT_EQ(s.At(0, 15), withFrames ? clBlack : clRed);
        EXPECT_EQ(s.At(20, 0), withFrames ? clBlack : clRed);
        EXPECT_EQ(s.At(40, 15), withFrames ? clBlack : clWhite);
        EXPECT_EQ(s.At(20, 30), withFrames ? clBlack : clWhite);
        EXPECT_EQ(s.At(1, 1), clRed);
        EXPECT_EQ(s.At(20, 15), clRed);
        EXPECT_EQ(s.At(39, 29), clRed);
        // Moving the view to the origin and hiding its frame must both be undone after the export.
        EXPECT_EQ(view.GetspCoord(kxciLeft), 10);
        EXPECT_EQ(view.GetspCoord(kxciWidth), 40);
        EXPECT_TRUE(view.LeftFrame().Visible);
        EXPECT_EQ(view.GetExportMode(), 2);
    }
}

TEST(ReportViewDrawing, ShadowIsABandAlongTheRightAndBottomOffsetByItsWidth) {
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(zoom);
        FakeReport report;
        TestView view;
        PlaceFramed(view, report, zoom);
        view.ShadowStyle().Visible = true;
        view.ShadowStyle().Color = clGray;
        view.ShadowStyle().SetspWidth(4);
        Surface s(220, view);
        const int l = 10 * zoom, t = 10 * zoom, r = 50 * zoom, b = 40 * zoom, w = 4 * zoom;
        const int midX = 30 * zoom, midY = 25 * zoom;
        // At zoom 1, w is 4: the right band fills columns 51 to 54 from row 14, and the bottom
        // band rows 41 to 44 from column 14. The probes sit just inside and just outside these
        // limits.
        struct Case {
            int X, Y;
            TColor Color;
        } cases[] = {
            {r + 1, midY, clGray},       {r + w, b + w, clGray},     {r + w + 1, midY, clWhite},
            {r + 1, t + w - 1, clWhite}, {r + 1, t + w, clGray},     {midX, b + 1, clGray},
            {midX, b + w, clGray},       {midX, b + w + 1, clWhite}, {l + w - 1, b + 1, clWhite},
            {l + w, b + 1, clGray},      {r, midY, clBlack},         {midX, midY, clRed},
        };
        for (const Case& c : cases)
            EXPECT_EQ(s.At(c.X, c.Y), c.Color) << c.X << "," << c.Y;
        if (qEnvironmentVariableIsSet("KX_KEEP_PICTURES"))
            s.Image.save(QString("/tmp/kx_shadow_%1.png").arg(zoom));
    }
}

TEST(ReportViewDrawing, ShadowFollowsTheFrameRulesAndFitsTheExportPicture) {
    FakeReport report;
    report.PrintAll = false;
    TestView view;
    PlaceFramed(view, report, 1);
    view.ShadowStyle().Visible = true;
    view.ShadowStyle().Color = clGray;
    view.SetPrintFrame(false);
    Surface hidden(100, view);
    // This point lies inside the right band, so it would be grey if the shadow were drawn.
    EXPECT_EQ(hidden.At(52, 30), clWhite) << "no frame printed, no shadow";

    view.SetPrintFrame(true);
    TPicture picture;
    view.GetExportPicture(picture, true);
    ASSERT_NE(picture.Graphic(), nullptr);
    // The shadow adds its width of 4 to the framed size: 41 + 4 = 45 and 31 + 4 = 35. The grey
    // probe at (42, 32) is in that added corner.
    EXPECT_EQ(picture.Graphic()->Width(), 45);
    EXPECT_EQ(picture.Graphic()->Height(), 35);
    QImage image(45, 35, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    canvas.Draw(0, 0, picture.Graphic());
    canvas.ReleaseHandle();
    EXPECT_EQ(QColorToColor(image.pixelColor(42, 32)), clGray);
    EXPECT_EQ(QColorToColor(image.pixelColor(20, 15)), clRed);
}

TEST(ReportViewDrawing, DashedFrameDashesGrowWithTheLineWidth) {
    // A geometric pen: three widths on, one off, from the top-left corner along the top.
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(zoom);
        FakeReport report;
        TestView view;
        PlaceFramed(view, report, zoom);
        view.FillColor = 0x1FFFFFFF; // no fill: the gaps stay white
        for (int i = 0; i < 4; ++i)
            view.Frame(i).Style = psDash;
        Surface s(220, view);
        // Runs alternate between dash and gap, starting with a dash. At zoom 2 the gap is 2 pixels
        // and the next dash 6.
        const std::vector<int> runs = printed_page::Runs(s.Image, 10 * zoom, 10 * zoom, 40 * zoom);
        ASSERT_GE(runs.size(), 4u);
        EXPECT_EQ(runs[1], 1 * zoom);
        EXPECT_EQ(runs[2], 3 * zoom);
        EXPECT_EQ(runs[3], 1 * zoom);
    }
}

TEST(ReportViewDrawing, DashedFramePrintsAsThePreviewShowsIt) {
    FakeReport report;
    TestView view;
    PlaceFramed(view, report, 1);
    view.FillColor = 0x1FFFFFFF; // no fill
    for (int i = 0; i < 4; ++i)
        view.Frame(i).Style = psDot;
    Surface screen(100, view);
    // The screen image is already drawn at scale one, so the new scale affects just the printed
    // page.
    view.ScaleX = view.ScaleY = printed_page::Dpi / 96.0;
    const QImage page = printed_page::Printed(100, 60, [&](TCanvas& canvas) { view.Draw(canvas); });
    ASSERT_FALSE(page.isNull());
    if (qEnvironmentVariableIsSet("KX_KEEP_PICTURES")) {
        screen.Image.save("/tmp/kx_frame_screen.png");
        page.save("/tmp/kx_frame_page.png");
    }
    // Along the middle of the top line: the dots' period in millimetres is the same.
    const std::vector<int> dots = printed_page::Runs(screen.Image, 10, 12, 48);
    // The top line lies at pixel 10 of 96 per inch, converted here to printer dots.
    const int printedRow = int(10 * printed_page::Dpi / 96.0);
    const std::vector<int> printedDots = printed_page::Runs(page, printedRow, 75, 300);
    ASSERT_GE(dots.size(), 4u);
    ASSERT_GE(printedDots.size(), 4u);
    const double period = dots[0] + dots[1];
    const double printedPeriod = printedDots[0] + printedDots[1];
    EXPECT_EQ(period, 2);
    // One dot and one gap make 2 screen pixels, which scale to 2 * Dpi / 96 on the page. The
    // tolerance allows for rounding to whole printer dots.
    EXPECT_NEAR(printedPeriod, period * printed_page::Dpi / 96.0, 2.5);
}

// --- design-time alignment -----------------------------------------------------------------------

struct Band : TestView {
    // The mark is what lets this view stand in for a band during the alignment below.
    Band() { BandMark = true; }
};

TEST(ReportViewAlignment, BandAlignAndParentSizeFollowTheBandUnder) {
    DesignedPage scene;
    FakePage& page = scene.page;
    Band band;
    band.AutoName = false;
    band.SetParentPage(&page);
    band.SetspBounds(0, 100, 718, 50);
    TestView view;
    view.AutoName = false;
    view.SetParentPage(&page);
    // The view's top, 110, lies within the band's 100 to 150, which makes this the band under it.
    view.SetspBounds(20, 110, 100, 20);

    view.BandAlign = kxbaRight;
    // Assigning BandAlign moves nothing by itself; the position is worked out when the canvas is
    // prepared, and no real canvas is needed for that.
    view.PrepareCanvas(nullptr);
    // The page width of 794 less two margins of 38 is 718, and less the view's own width of 100 is
    // 618.
    EXPECT_EQ(view.GetspCoord(kxciLeft), 794 - 38 - 38 - 100);
    view.BandAlign = kxbaBottom;
    view.PrepareCanvas(nullptr);
    EXPECT_EQ(view.GetspCoord(kxciBottom), 150);
    // Alignment is switched off so that the parent sizes alone decide the bounds.
    view.BandAlign = kxbaNone;
    view.SetParentHeight(true);
    view.SetParentWidth(true);
    view.PrepareCanvas(nullptr);
    EXPECT_EQ(view.GetspCoord(kxciLeft), 0);
    EXPECT_EQ(view.GetspCoord(kxciWidth), 718);
    EXPECT_EQ(view.mmTop, band.mmTop);
    EXPECT_EQ(view.mmHeight, band.mmHeight);
    EXPECT_EQ(scene.report.Current, &view);
}

} // namespace
