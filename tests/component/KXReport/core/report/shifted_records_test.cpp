// Damage inside one object record that moves every record after it (bytes repeated or dropped,
// so that its stored end position no longer leads to the next record): the records after it are
// found again by their headers and read, the damaged object is noted by name, bytes that are no
// class name are never taken for a missing add-in, and damage notes and missing add-ins are both
// reported.
#include "component/KXReport/core/report/report_stream_support.h"
#include "support/expect_raises.h"
#include "support/object_records.h"

#include "core/base/object_factory.h"
#include "core/datasource/dictionary.h"
#include "core/pages/page.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

std::string Saved(TKXView& view) {
    TMemoryStream stream;
    view.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

std::vector<TKXView*> Objects(const TKXReport& report) {
    std::vector<TKXView*> objects;
    for (int i = 0; i < report.Pages().Count(); ++i)
        for (int j = 0; j < report.Pages().Pages(i)->Count(); ++j)
            objects.push_back(report.Pages().Pages(i)->Objects(j));
    return objects;
}

class ShiftedRecordsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterStreamClasses();
        FBytes = FileBytes(KX_TEST_FIXTURES "/layouts/header_totals.kxf");
        LoadBytes(FOriginal, FBytes);
        FRecords = ObjectRecords(FBytes);
        ASSERT_EQ(FRecords.size(), 9u);
        ASSERT_EQ(Objects(FOriginal).size(), 9u);
        FFifth = Objects(FOriginal)[4]->Name();
    }
    std::string FBytes;
    TKXReport FOriginal;
    std::vector<ObjectRecord> FRecords;
    AnsiString FFifth; // the name of the fifth object, whose record is damaged
};

TEST_F(ShiftedRecordsTest, TheRecordsAfterADamagedOneAreFoundAgainAndRead) {
    const ObjectRecord fifth = FRecords[4];
    const size_t middle = (fifth.Start + fifth.End) / 2;
    struct Case {
        const char* what;
        std::function<std::string(std::string)> damage;
    };
    const Case cases[] = {
        {"20 bytes repeated in the middle",
         [&](std::string b) { return b.insert(middle + 20, b.substr(middle, 20)); }},
        {"its last 20 bytes repeated", [](std::string b) { return WithRecordTailRepeated(std::move(b), 4, 20); }},
        {"20 bytes repeated near its start",
         [&](std::string b) { return b.insert(fifth.Start + 40, b.substr(fifth.Start + 20, 20)); }},
        {"12 bytes dropped from the middle", [&](std::string b) { return b.erase(middle, 12); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TKXReport report;
        BoxRecorder boxes;
        LoadBytes(report, c.damage(FBytes));
        EXPECT_TRUE(boxes.Texts.empty()) << "no missing add-in: " << boxes.Texts.front().toStdString();
        EXPECT_EQ(ObjectNames(report), ObjectNames(FOriginal));
        EXPECT_TRUE(report.LoadDamaged);
        EXPECT_TRUE(report.ErrorFlag);
        EXPECT_EQ(report.LoadNotes.find(FFifth), 0u) << "the notes name the damaged object: " << report.LoadNotes;
        EXPECT_EQ(report.LoadNotes.find(Objects(FOriginal)[5]->Name()), std::string::npos)
            << "the intact records after it are not noted";
        EXPECT_EQ(report.ErrorText, report.LoadNotes);
        const std::vector<TKXView*> read = Objects(report), original = Objects(FOriginal);
        for (size_t i = 0; i < original.size(); ++i)
            if (i != 4) EXPECT_TRUE(Saved(*read[i]) == Saved(*original[i])) << original[i]->Name();
        EXPECT_EQ(report.Dictionary().Variables().Count(), FOriginal.Dictionary().Variables().Count());
        EXPECT_EQ(report.Script().Text(), FOriginal.Script().Text());

        // Saved again, the layout is whole.
        TKXReport again;
        LoadBytes(again, SaveBytes(report));
        EXPECT_FALSE(again.ErrorFlag);
        EXPECT_EQ(ObjectNames(again), ObjectNames(FOriginal));
    }
}

// Damage that leaves no record header after it: what came before is kept, and the notes say the
// rest was lost.
TEST_F(ShiftedRecordsTest, WithoutARecordHeaderAfterTheDamageTheRestIsLostAndSaidSo) {
    const ObjectRecord fifth = FRecords[4];
    std::string bytes = FBytes.substr(0, FRecords[5].Start + 30); // cut inside the sixth record
    bytes.insert(fifth.End, bytes.substr(fifth.End - 20, 20));
    TKXReport report;
    BoxRecorder boxes;
    LoadBytes(report, bytes);
    EXPECT_TRUE(boxes.Texts.empty());
    std::string kept;
    for (int i = 0; i < 5; ++i)
        kept += Objects(FOriginal)[size_t(i)]->Name() + " ";
    EXPECT_EQ(ObjectNames(report), kept);
    EXPECT_NE(report.LoadNotes.find(FFifth + KX_ANSI(" 之后的内容无法读出，后面的对象已丢失\r")), std::string::npos)
        << report.LoadNotes;
}

// An add-in record whose class name is no identifier is damage, not a missing component: the
// record is skipped and the ones after it are read.
TEST_F(ShiftedRecordsTest, BytesThatAreNoClassNameAreNeverAMissingAddIn) {
    std::string bytes = FBytes;
    const size_t second = FRecords[1].Start;
    bytes[second] = char(kxtcAddIn);
    bytes.replace(second + 3, 3, std::string("\0\0\r", 3));
    TKXReport report;
    BoxRecorder boxes;
    LoadBytes(report, bytes);
    EXPECT_TRUE(boxes.Texts.empty());
    const std::vector<TKXView*> original = Objects(FOriginal);
    std::string kept;
    for (size_t i = 0; i < original.size(); ++i)
        if (i != 1) kept += original[i]->Name() + " ";
    EXPECT_EQ(ObjectNames(report), kept);
    EXPECT_EQ(report.LoadNotes,
              original[0]->Name() + KX_ANSI(" 之后的对象记录已损坏，已跳过；后面的记录已重新找到并读出\r"));
}

// A layout with a missing add-in and a damaged object: the box names the missing class, and the
// load notes keep the damage.
TEST_F(ShiftedRecordsTest, DamageNotesAndMissingAddInsAreBothKept) {
    TKXReport layout;
    TKXCustomPage& page = *layout.Pages().AddReportPage();
    page.SetName("Page1");
    Place(page, kxtcMemo, "Memo1", 0)->Memo().Add("a text long enough to repeat some of its bytes");
    Place(page, std::make_unique<TUnpluggedView>(), "Chart1", 1000);
    Place(page, kxtcMemo, "Memo2", 2000);
    std::string bytes = SaveBytes(layout);
    const std::vector<ObjectRecord> records = ObjectRecords(bytes);
    ASSERT_EQ(records.size(), 3u);
    const size_t middle = (records[0].Start + records[0].End) / 2;
    bytes.insert(middle + 16, bytes.substr(middle, 16));

    TKXReport report;
    BoxRecorder boxes;
    LoadBytes(report, bytes);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], "打开的报表含有以下未安装的组件：\rTUnpluggedView\r请安装相应的组件后再打开此报表。");
    EXPECT_EQ(ObjectNames(report), "Memo1 Memo2 ");
    EXPECT_TRUE(report.LoadDamaged);
    EXPECT_NE(report.LoadNotes.find(KX_ANSI("Memo1: ")), std::string::npos) << report.LoadNotes;
    EXPECT_EQ(report.ErrorText, report.LoadNotes + "TUnpluggedView\r");
}

} // namespace
