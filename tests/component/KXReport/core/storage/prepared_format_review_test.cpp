// The prepared-report file's leading bytes, checked against a file laid out by hand rather than
// by our own writer.
#include "core/base/object_factory.h"
#include "core/base/stream_io.h"
#include "core/objects/memo_view.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/measure.h"
#include "prepared_doubles.h"

#include <gtest/gtest.h>

namespace {

const std::string StoredMagic("\x23\x00Kalvexitronia Prepared Report File\x1A", 37);

// Version 64, uncompressed, no pictures, printer "P", empty texts, script and outline, and one
// A4 page of 210 x 297 mm with an empty object stream.
std::string HandMadeFile() {
    std::string bytes = StoredMagic;
    bytes += std::string("\x40\x00\x01", 3);     // version, not compressed, reserved
    bytes += std::string(4, '\0');               // no pictures
    bytes += std::string("\x01\x00P", 3);        // printer
    bytes += std::string(5 * 2, '\0');           // five empty report texts
    bytes += std::string(4 + 4 + 4, '\0');       // reserved, script, outline
    bytes += std::string("\x01\x00\x00\x00", 4); // one page
    const size_t end = bytes.size() + 4 + 2 + 4 + 4 + 1 + 4 + 16 + 1 + 1 + 4;
    bytes += std::string{char(end), char(end >> 8), 0, 0};
    bytes += std::string("\x09\x00", 2);         // A4
    bytes += std::string("\x34\x08\x00\x00", 4); // 2100
    bytes += std::string("\x9a\x0b\x00\x00", 4); // 2970
    bytes += std::string(1, '\0');               // portrait
    bytes += std::string("\xff\xff\x00\x00", 4); // default bin
    bytes += std::string(16, '\0');              // margins
    bytes += std::string(1 + 1 + 4, '\0');       // duplex, new print job, background index
    return bytes;
}

TEST(PreparedFileFormat, MagicIsAStoredStringWithItsLengthWord) {
    RegisterTestBox();
    PreparedReport report;
    report.Level = kxzcNone;
    TKXEndPages pages(report);
    TStringStream in(HandMadeFile());
    pages.LoadFromStream(in);
    EXPECT_EQ(PendingModalAnswers(), 0);
    ASSERT_EQ(pages.Count(), 1);
    EXPECT_EQ(pages.Pages(0)->PageWidth, 2100);
    EXPECT_EQ(pages.Pages(0)->PageHeight, 2970);
    EXPECT_EQ(report.SelectedPrinter, "P");

    TStringStream out;
    pages.SaveToStream(out);
    EXPECT_EQ(out.DataString().substr(0, StoredMagic.size()), StoredMagic);
}

// A page edited and stored again writes a word-wrapped memo's lines without trailing blanks,
// as page formation does.
TEST(PreparedFileFormat, StoringADecodedPageTrimsWrappedMemoLines) {
    KXRegisterMemoView();
    PreparedReport report;
    report.Level = kxzcNone;
    TKXEndPages pages(report);
    TKXEndPage& page = *pages.AddFromPage(TKXDesignPagePaper());
    for (bool wrap : {true, false}) {
        TKXMemoView memo;
        memo.SetWordWrap(wrap);
        memo.ExpandedLines().Add("ab  ");
        memo.PreparedForm = true;
        KXWriteByte(page.Stream(), kxtcMemo);
        memo.SaveToStream(page.Stream());
    }
    page.StreamToObjects(false);
    page.ObjectsToStream();
    page.FreeObjects();
    page.StreamToObjects(false);
    const std::vector<TKXView*>& objects = page.DecodedPage()->ViewObjects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->Memo().Strings(0), "ab");
    EXPECT_EQ(objects[1]->Memo().Strings(0), "ab  ");
}

// A prepared report whose memos measure on the screen canvas.
class MeasuringReport : public PreparedReport, public PlainMemoReport {};

TEST(PreparedFileFormat, DecodingFitsTheWidthOfAutoWidthMemos) {
    KXRegisterMemoView();
    MeasuringReport report;
    report.Level = kxzcNone;
    TKXEndPages pages(report);
    TKXEndPage& page = *pages.AddFromPage(TKXDesignPagePaper());
    for (bool autoWidth : {true, false}) {
        TKXMemoView memo;
        memo.SetspBounds(0, 0, 300, 20);
        memo.SetAutoWidth(autoWidth);
        memo.Memo().Add("ABC");
        memo.ExpandedLines().Add("ABC");
        memo.PreparedForm = true;
        KXWriteByte(page.Stream(), kxtcMemo);
        memo.SaveToStream(page.Stream());
    }
    TKXMemoView fitted;
    fitted.SetspBounds(0, 0, 300, 20);
    fitted.Memo().Add("ABC");
    fitted.FitWidth(ScreenMeasureCanvas());
    page.StreamToObjects(false);
    const std::vector<TKXView*>& objects = page.DecodedPage()->ViewObjects();
    ASSERT_EQ(objects.size(), 2u);
    ASSERT_LT(fitted.GetspCoord(kxciWidth), 300);
    EXPECT_EQ(objects[0]->GetspCoord(kxciWidth), fitted.GetspCoord(kxciWidth));
    EXPECT_EQ(objects[1]->GetspCoord(kxciWidth), 300);
}

} // namespace
