// Where layouts are kept: report files, templates, a blob field of an SQLite table, the
// "ReportData" form property and the in-memory copies; each keeps the layout byte for byte.
#include "component/KXReport/core/report/report_stream_support.h"
#include "support/expect_raises.h"

#include "core/base/resource_manager.h"
#include "core/datasource/dictionary.h"
#include "core/pages/dialog_page.h"
#include "platform/db/ado.h"
#include "platform/db/fields.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"

#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Every test starts from the full layout of BuildLayout and its saved bytes. FBytes is the
// yardstick: a report that went through some storage is saved again and must give the same bytes,
// which relies on saving being repeatable.
class ReportStorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterStreamClasses();
        // A fatal failure in SetUp keeps the test body from running, so no test writes to a folder
        // that was not created.
        ASSERT_TRUE(FDir.isValid());
        BuildLayout(FLayout);
        FBytes = SaveBytes(FLayout);
    }
    AnsiString Path(const char* name) const { return cp936::FromUnicode(FDir.filePath(name)); }

    QTemporaryDir FDir;
    TKXReport FLayout;
    std::string FBytes;
};

TEST_F(ReportStorageTest, FilesTakeTheDefaultExtensionAndMissingFilesLeaveAnEmptyReport) {
    FLayout.SaveToFile(Path("sales"));
    EXPECT_TRUE(FileBytes(Path("sales.kxf")) == FBytes);
    const AnsiString keptName = FLayout.FileName;

    TKXReport report;
    ASSERT_TRUE(report.LoadFromFile(Path("sales")));
    EXPECT_EQ(report.FileName, Path("sales.kxf"));
    EXPECT_TRUE(SaveBytes(report) == FBytes);

    // A failed load returns false and leaves no pages, yet FileName still names the file loaded
    // before.
    EXPECT_FALSE(report.LoadFromFile(Path("missing")));
    EXPECT_EQ(report.Pages().Count(), 0);
    EXPECT_EQ(report.FileName, Path("sales.kxf"));
    FLayout.SaveToFile(Path("copy.bin")); // an extension of its own is kept
    EXPECT_TRUE(FileBytes(Path("copy.bin")) == FBytes);
    // The name was taken after the first save; saving to another file afterwards does not change
    // it.
    EXPECT_EQ(FLayout.FileName, keptName);
}

TEST_F(ReportStorageTest, BlobFieldOfAnSqliteTableKeepsTheLayout) {
    TADOConnection connection;
    // The mode rwc lets SQLite create the database file, which does not exist yet in the temporary
    // folder.
    connection.SetConnectionString("Provider=SQLite;Data Source=file:" + Path("layouts.db") + "?mode=rwc");
    TADOQuery command;
    command.SetConnection(&connection);
    command.SQL().SetText("CREATE TABLE report_module_kx (report_name VARCHAR(40), report_data BLOB)");
    command.ExecSQL();

    TADOTable table;
    table.SetConnection(&connection);
    table.SetTableName("report_module_kx");
    table.Open();
    // Append gives a new row whose field can be written. That row is never posted: the field only
    // carries the layout, whose bytes are taken out again and stored by the INSERT command below.
    table.Append();
    auto* field = dynamic_cast<TBlobField*>(table.FieldByName("report_data"));
    ASSERT_NE(field, nullptr);
    FLayout.SaveToBlobField(*field);
    TMemoryStream stored;
    field->SaveToStream(stored);
    const auto* data = static_cast<const uint8_t*>(stored.Memory());
    command.SQL().SetText("INSERT INTO report_module_kx VALUES (:name, :data)");
    command.Parameters().ParamByName("name").Value = AnsiString("Sales");
    command.Parameters().ParamByName("data").Value = Variant::FromBytes({data, data + stored.Size()});
    command.ExecSQL();
    table.Close();

    // The table is opened anew so that it shows the inserted row, and the layout is then read from
    // what the database holds.
    table.Open();
    TKXReport report;
    report.LoadFromBlobField(*dynamic_cast<TBlobField*>(table.FieldByName("report_data")));
    EXPECT_TRUE(SaveBytes(report) == FBytes);
}

TEST_F(ReportStorageTest, FormPropertyHoldsTheLayoutUntilTheComponentIsLoaded) {
    TMemoryStream property;
    FLayout.WriteReportData(property); // not stored in the form
    EXPECT_EQ(property.Size(), 0);
    FLayout.StoreInDFM = true;
    FLayout.WriteReportData(property);
    // The property value is a four-byte count followed by the layout itself, hence the 4 extra
    // bytes.
    ASSERT_EQ(property.Size(), int64_t(FBytes.size() + 4));
    uint32_t count = 0;
    std::memcpy(&count, property.Memory(), 4);
    EXPECT_EQ(count, FBytes.size());

    TKXReport report;
    report.StoreInDFM = true;
    // Between BeginLoad and EndLoad, ReadReportData only holds the bytes; EndLoad reads them into
    // the report and lets go of the held copy.
    report.BeginLoad();
    property.SetPosition(0);
    report.ReadReportData(property);
    EXPECT_EQ(report.Pages().Count(), 0); // held, not yet read
    EXPECT_TRUE(report.HasHeldLayout());
    report.EndLoad();
    EXPECT_FALSE(report.HasHeldLayout());
    EXPECT_TRUE(SaveBytes(report) == FBytes);

    TKXReport cut;
    cut.StoreInDFM = true;
    TMemoryStream shortValue;
    // Of these 100 bytes 4 are the count and 96 are layout, fewer than the count announces. The
    // read must raise and must not hold the fragment.
    shortValue.WriteBuffer(property.Memory(), 100);
    shortValue.SetPosition(0);
    ExpectRaises<EReadError>([&] { cut.ReadReportData(shortValue); }, KX_ANSI("读取数据时出错：数据不完整或已损坏。"));
    EXPECT_FALSE(cut.HasHeldLayout());
}

TEST_F(ReportStorageTest, LayoutCopiesReadBackWhatWasSaved) {
    std::unique_ptr<TMemoryStream> copy = FLayout.SaveLayout();
    // The report is emptied and given a blank page first, so matching bytes can only come from the
    // copy, and the blank page must be gone after the restore.
    FLayout.Clear();
    FLayout.Pages().AddReportPage();
    FLayout.RestoreLayout(*copy);
    EXPECT_TRUE(SaveBytes(FLayout) == FBytes);
    EXPECT_EQ(KXCurrentReport, &FLayout);
}

TEST_F(ReportStorageTest, TemplatesRoundTripAndTheirMagicEndsWith1B) {
    TStringList description;
    description.Add(KX_ANSI("发票"));
    TBitmap bitmap;
    bitmap.LoadFromFile(std::string(KX_TEST_FIXTURES) + "/graphics/bmp24.bmp");
    FLayout.SaveTemplate(Path("invoice"), description, &bitmap);
    FLayout.SaveTemplate(Path("plain"), description, nullptr);
    const std::string bytes = FileBytes(Path("invoice.kxt"));
    // The text with its closing 0x1b is 28 bytes long, which is the 0x1c in front of it; with the
    // four leading bytes that makes 32.
    ASSERT_EQ(bytes.substr(0, 32), std::string("\x40\0\x1c\0Kalvexitronia Template File\x1b", 32));

    // A report that holds the layout's header and script, and other pages: the template brings
    // back the layout's pages, dictionary and styles, and leaves the rest alone.
    TKXReport report;
    LoadBytes(report, FBytes);
    report.Pages().Clear();
    report.Pages().AddDialogPage();
    report.Dictionary().Clear();
    TStringList lines;
    TBitmap picture;
    report.LoadTemplate(Path("invoice"), &lines, &picture);
    EXPECT_EQ(lines.Text(), description.Text());
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_TRUE(SaveBytes(report) == FBytes);
    // This template was saved without a picture, so loading it must empty the bitmap that still
    // holds the one from before. A null description is accepted.
    report.LoadTemplate(Path("plain.kxt"), nullptr, &picture);
    EXPECT_TRUE(picture.Empty());

    std::string wrong = bytes;
    // Index 31 is the last byte of the 32 checked above, so only the end of the magic differs.
    wrong[31] = '\x1a';
    std::ofstream(Path("wrong.kxt"), std::ios::binary) << wrong;
    // The recorder has to exist before the load, because its queued answers are what closes the
    // message box.
    BoxRecorder boxes;
    report.LoadTemplate(Path("wrong"), &lines, nullptr);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], cp936::ToUnicode(KXLoadText(47502)) + QString::fromUtf8("\n文件“") +
                                  cp936::ToUnicode(Path("wrong.kxt")) + QString::fromUtf8("”"));
    // The list still held the description of the earlier template; a refused file must leave it
    // empty.
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_TRUE(SaveBytes(report) == FBytes); // nothing was read into the report
}

} // namespace
