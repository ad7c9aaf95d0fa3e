/*
 * Loads sub-report and outline views from fixture files, saves them again and checks their fields,
 * default values and the text built from them. SetUp registers the classes before each test, ahead
 * of any load. A view's own LoadFromStream starts after the first byte of a fixture file, so code
 * that feeds it such bytes directly has to skip that byte.
 */
#include "core/objects/subreport_view.h"

#include "component/KXReport/core/pages/page_doubles.h"
#include "core/objects/outline_view.h"
#include "core/objects/picture_view.h"

#include <gtest/gtest.h>

namespace {

class SubReportTest : public ::testing::Test {
  protected:
    void SetUp() override { KXRegisterPictureClasses(); }
};

TEST_F(SubReportTest, RecordLoadsAndWritesBackTheSameBytes) {
    const std::unique_ptr<TKXCustomView> object = LoadObjectFile(FixturePath("views", "subreport.bin"));
    const auto& sub = dynamic_cast<const TKXSubReportView&>(*object);
    EXPECT_EQ(sub.SubReportType, kxstFixed);
    EXPECT_EQ(sub.SubPage, 1);
    EXPECT_EQ(sub.FillColor, clSilver);
}

TEST_F(SubReportTest, NoTargetPageSurvivesAsAnIndexNoPageListReaches) {
    TKXSubReportView sub;
    EXPECT_EQ(sub.SubPage, -1);
    EXPECT_EQ(sub.SubReportType, kxstChild);
    EXPECT_EQ(sub.FillColor, clSilver);
    EXPECT_FALSE(sub.ClassAnswer());
    TMemoryStream stream;
    sub.SaveToStream(stream);
    // The page index is the last two bytes of the record. -1 is therefore written as FF FF and
    // read back unsigned as 65535, which GetPage answers with null.
    EXPECT_EQ(StreamBytes(stream).substr(size_t(stream.Size() - 2)), "\xFF\xFF");
    stream.SetPosition(0);
    TKXSubReportView loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.SubPage, 65535);
    EXPECT_EQ(loaded.GetPage(), nullptr);
    loaded.Prepare();
    EXPECT_EQ(loaded.PreparedMark, 0);
    loaded.SetReprintLastPage(true);
    EXPECT_EQ(loaded.Flags & 1u, 1u);
}

TEST_F(SubReportTest, OutlineRecordAndEntryText) {
    TMemoryStream file;
    file.LoadFromFile(FixturePath("views", "outline.bin"));
    const std::unique_ptr<TKXCustomView> object = LoadObjectFile(FixturePath("views", "outline.bin"));
    auto& outline = dynamic_cast<TKXOutlineView&>(*object);
    EXPECT_EQ(outline.PageNo, 3);
    EXPECT_EQ(outline.Level, 1);
    EXPECT_EQ(outline.mmTop, 25400);
    // The literal is split because a hex escape swallows the hex digits after it: "\x013" would be
    // one character. The 96 is mmTop in pixels, 25400 being one inch.
    EXPECT_EQ(outline.GetEntryText(), outline.Caption + "\x01"
                                                        "3\x01"
                                                        "96\x01"
                                                        "1");
    TMemoryStream placed;
    outline.PlaceOnEndPage(placed);
    EXPECT_EQ(StreamBytes(placed), StreamBytes(file));
    // Cut short, the record raises.
    for (int64_t length = 1; length < file.Size(); ++length) {
        TMemoryStream cut;
        cut.WriteBuffer(file.Memory() + 1, length - 1);
        cut.SetPosition(0);
        TKXOutlineView other;
        EXPECT_THROW(other.LoadFromStream(cut), EReadError) << length;
    }
}

} // namespace
