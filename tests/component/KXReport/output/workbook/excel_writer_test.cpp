#include "component/KXReport/output/workbook/workbook_showcase.h"
#include "output/workbook/excel_writer.h"

#include "component/KXReport/output/workbook/expect_exception.h"
#include "platform/rtl/codepage.h"
#include "platform/storage/compound_file.h"
#include "platform/storage/external_reader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Record {
    uint16_t Id;
    size_t Offset; // of the record header in the stream
    std::string Data;
    uint16_t U16(size_t at) const { return uint16_t(uint8_t(Data[at]) | uint8_t(Data[at + 1]) << 8); }
    uint32_t U32(size_t at) const { return U16(at) | uint32_t(U16(at + 2)) << 16; }
};

// The "Workbook" stream as the independent compound-file reader sees it.
std::string WorkbookStream(const QString& fileName) {
    if (!RequirePythonModule("olefile", "python3-olefile")) return {};
    return RunPython("import olefile, sys; "
                     "sys.stdout.buffer.write(olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read())",
                     {fileName})
        .toStdString();
}

std::vector<Record> Records(const std::string& stream) {
    std::vector<Record> records;
    for (size_t at = 0; at + 4 <= stream.size();) {
        const uint16_t id = uint16_t(uint8_t(stream[at]) | uint8_t(stream[at + 1]) << 8);
        const size_t size = uint8_t(stream[at + 2]) | uint8_t(stream[at + 3]) << 8;
        records.push_back({id, at, stream.substr(at + 4, size)});
        at += 4 + size;
    }
    return records;
}

std::vector<uint16_t> Ids(const std::vector<Record>& records, size_t from = 0, size_t to = SIZE_MAX) {
    std::vector<uint16_t> ids;
    for (size_t i = from; i < std::min(to, records.size()); ++i)
        ids.push_back(records[i].Id);
    return ids;
}

std::vector<const Record*> All(const std::vector<Record>& records, uint16_t id) {
    std::vector<const Record*> found;
    for (const Record& r : records)
        if (r.Id == id) found.push_back(&r);
    return found;
}

class ExcelWriterTest : public ::testing::Test {
  protected:
    QString Path(const char* name) const { return FDir.filePath(name); }
    std::vector<Record> SaveAndRead(TvynXLSWorkbook& book, const char* name = "book.xls") {
        TvynExcelWriter writer;
        writer.Save(book, Path(name).toStdString());
        return Records(WorkbookStream(Path(name)));
    }
    QTemporaryDir FDir;
};

} // namespace

// The globals' fixed records in order, and an empty sheet's record list.
TEST_F(ExcelWriterTest, EmptyWorkbookAndEmptySheet) {
    TvynXLSWorkbook empty;
    empty.SetUserName(AnsiString(60, 'v')); // more than the record's 54 characters
    const std::vector<Record> globals = SaveAndRead(empty, "empty.xls");
    std::vector<uint16_t> expected = {0x0809, 0x00E1, 0x00C1, 0x00E2, 0x005C, 0x0042, 0x0161, 0x01C0, 0x013D,
                                      0x009C, 0x0019, 0x0012, 0x0013, 0x01AF, 0x01BC, 0x003D, 0x0040, 0x008D,
                                      0x0022, 0x000E, 0x01B7, 0x00DA, 0x0031, 0x0031, 0x0031, 0x0031};
    expected.insert(expected.end(), 8, 0x041E);
    expected.insert(expected.end(), 21, 0x00E0);
    expected.insert(expected.end(), 6, 0x0293);
    expected.insert(expected.end(), {0x0160, 0x008C, 0x000A});
    EXPECT_EQ(Ids(globals), expected);
    ASSERT_FALSE(globals.empty());
    EXPECT_EQ(globals[4].Data.size(), 112u); // WRITEACCESS
    EXPECT_EQ(globals[4].Data.substr(0, 5), std::string("\x36\x00\x01v\x00", 5));
    EXPECT_EQ(globals[4].Data.substr(3 + 108), " ");

    TvynXLSWorkbook book;
    book.AddSheet();
    const std::vector<Record> records = SaveAndRead(book, "sheet.xls");
    const auto bof = All(records, 0x0809);
    ASSERT_EQ(bof.size(), 2u);
    const size_t sheetStart =
        size_t(std::find_if(records.begin(), records.end(), [&](const Record& r) { return &r == bof[1]; }) -
               records.begin());
    EXPECT_EQ(
        Ids(records, sheetStart),
        (std::vector<uint16_t>{0x0809, 0x020B, 0x000D, 0x000C, 0x000F, 0x0011, 0x0010, 0x005F, 0x002A, 0x002B,
                               0x0082, 0x0080, 0x0225, 0x0081, 0x0014, 0x0015, 0x0083, 0x0084, 0x0026, 0x0027,
                               0x0028, 0x0029, 0x00A1, 0x0055, 0x0200, 0x023E, 0x001D, 0x000A}));
    EXPECT_EQ(records[sheetStart + 1].Data, std::string(16, '\0'));  // INDEX without rows
    EXPECT_EQ(records[sheetStart + 24].Data, std::string(14, '\0')); // DIMENSIONS
    EXPECT_EQ(All(records, 0x0085).at(0)->U32(0), bof[1]->Offset);   // BOUNDSHEET points at the BOF
    EXPECT_EQ(All(records, 0x023E).at(0)->U16(0), 0x06B6);
}

// A1:C2 merged: merge flag in its XF, one MERGEDCELLS, the value at A1 and blanks for the rest;
// two ranges with the same formatting share one XF.
TEST_F(ExcelWriterTest, MergedRangeCellsAndSharedFormats) {
    TvynXLSWorkbook book;
    TvynXLSWorksheet* sheet = book.AddSheet();
    sheet->Range(0, 0, 2, 1)->SetValue(5);
    sheet->Range(0, 3, 0, 3)->SetValue("x");
    sheet->Range(1, 3, 1, 3)->SetValue("y");
    book.AddSheet();
    const std::vector<Record> records = SaveAndRead(book);
    const auto xfs = All(records, 0x00E0);
    ASSERT_EQ(xfs.size(), 23u);
    EXPECT_EQ(xfs[21]->U16(8), 0x7C20); // merged
    EXPECT_EQ(xfs[22]->U16(8), 0x7C00);
    EXPECT_EQ(xfs[21]->U16(0), 5); // the default range font is the list's fifth
    const auto number = All(records, 0x0203);
    ASSERT_EQ(number.size(), 1u);
    EXPECT_EQ(number[0]->Data.substr(0, 6), std::string("\0\0\0\0\x15\0", 6));
    const auto mulblank = All(records, 0x00BE);
    ASSERT_EQ(mulblank.size(), 2u);
    EXPECT_EQ(mulblank[0]->Data, std::string("\0\0\x01\0\x15\0\x15\0\x02\0", 10));       // B1:C1
    EXPECT_EQ(mulblank[1]->Data, std::string("\x01\0\0\0\x15\0\x15\0\x15\0\x02\0", 12)); // A2:C2
    const auto labels = All(records, 0x00FD);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->U16(4), labels[1]->U16(4)); // one shared XF
    EXPECT_EQ(labels[1]->U32(6), 1u);                // second string
    const auto merged = All(records, 0x00E5);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0]->Data, std::string("\x01\0\0\0\x01\0\0\0\x02\0", 10));
    const auto windows = All(records, 0x023E);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0]->U16(0), 0x06B6);
    EXPECT_EQ(windows[1]->U16(0), 0x00B6);     // neither shown nor selected
    EXPECT_TRUE(All(records, 0x0092).empty()); // default colours only: no palette
}

// 40 rows: two blocks, each closed by a DBCELL whose offsets lead back to its ROW records and
// forward to each row's first cell; INDEX lists both.
TEST_F(ExcelWriterTest, RowBlocksAndTheirIndex) {
    TvynXLSWorkbook book;
    TvynXLSWorksheet* sheet = book.AddSheet();
    for (int row = 0; row < 40; ++row)
        sheet->Range(0, row, 0, row)->SetValue(row);
    sheet->Row(3)->Height = 0;
    const std::vector<Record> records = SaveAndRead(book);
    const auto dbcells = All(records, 0x00D7);
    ASSERT_EQ(dbcells.size(), 2u);
    const Record& index = *All(records, 0x020B).at(0);
    EXPECT_EQ(index.U32(4), 0u);
    EXPECT_EQ(index.U32(8), 40u);
    ASSERT_EQ(index.Data.size(), 24u);
    const auto rows = All(records, 0x0208);
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_EQ(rows[3]->U16(12), 0x0160);
    EXPECT_EQ(rows[4]->U16(6), 285);
    const auto numbers = All(records, 0x0203);
    for (int b = 0; b < 2; ++b) {
        SCOPED_TRACE(b);
        const Record& db = *dbcells[size_t(b)];
        EXPECT_EQ(index.U32(16 + 4 * size_t(b)), db.Offset);
        EXPECT_EQ(db.Offset - db.U32(0), rows[size_t(32 * b)]->Offset);
        size_t cell = rows[size_t(32 * b)]->Offset + 20;
        for (size_t r = 0; r < (b == 0 ? 32u : 8u); ++r) {
            cell += db.U16(4 + 2 * r);
            EXPECT_EQ(cell, numbers[size_t(32 * b) + r]->Offset);
        }
    }
}

// A long text spreads over the string table and a CONTINUE record that starts with the flags
// byte; a colour outside the default palette takes the first free slot; bold is weight 700.
TEST_F(ExcelWriterTest, StringTablePaletteAndFonts) {
    TvynXLSWorkbook book;
    TvynXLSWorksheet* sheet = book.AddSheet();
    AnsiString chinese;
    for (int i = 0; i < 5000; ++i)
        chinese += "\xD6\xD0";
    sheet->Range(0, 0, 0, 0)->SetValue(chinese);
    TvynXLSRange* colored = sheet->Range(0, 1, 0, 1);
    colored->FillPattern = 17;
    colored->ForeColor = 0x123456;
    colored->Font().SetStyle({fsBold});
    const std::vector<Record> records = SaveAndRead(book);
    const auto sst = All(records, 0x00FC);
    ASSERT_EQ(sst.size(), 1u);
    EXPECT_EQ(sst[0]->Data.size(), 8223u); // 11 bytes of counts and header, 4106 whole characters
    const size_t sstIndex = size_t(sst[0] - records.data());
    const Record& next = records[sstIndex + 1];
    ASSERT_EQ(next.Id, 0x003C);
    EXPECT_EQ(next.Data[0], 1);
    EXPECT_EQ((sst[0]->Data.size() - 11) / 2 + (next.Data.size() - 1) / 2, 5000u);
    const Record& extsst = records[sstIndex + 2];
    EXPECT_EQ(extsst.Id, 0x00FF);
    EXPECT_EQ(extsst.U32(2), sst[0]->Offset + 12);
    EXPECT_EQ(extsst.U16(6), 12);

    const auto palette = All(records, 0x0092);
    ASSERT_EQ(palette.size(), 1u);
    // Slots 0-15 hold the sixteen fixed colours; slot 16 (index 24) is the first free one.
    EXPECT_EQ(palette[0]->Data.substr(2 + 16 * 4, 4), std::string("\x56\x34\x12\x00", 4));
    const auto fonts = All(records, 0x0031);
    ASSERT_EQ(fonts.size(), 6u);
    EXPECT_EQ(fonts[4]->U16(6), 400);
    EXPECT_EQ(fonts[5]->U16(6), 700);
    const auto xfs = All(records, 0x00E0);
    EXPECT_EQ(xfs.back()->U16(18) & 0x7F, 24);
}

// Cell texts reach the string table as the code page converter decodes them, whether a
// double-byte character is met first or again, and where a byte starts no character or a lead
// byte ends the text.
TEST_F(ExcelWriterTest, TextsWidenAsTheConverterDoes) {
    const std::vector<AnsiString> texts = {
        "plain",
        cp936::FromUtf8("城市12城市"),
        cp936::FromUtf8("A城B市C"),
        "\x80x",
        "ab\x81",
        "\x81\x30z",
        "\xFF",
        cp936::FromUtf8("城") + "\xA1",
    };
    TvynXLSWorkbook book;
    TvynXLSWorksheet* sheet = book.AddSheet();
    for (size_t i = 0; i < texts.size(); ++i)
        sheet->Range(0, int(i), 0, int(i))->SetValue(texts[i]);
    const std::vector<Record> records = SaveAndRead(book);
    const auto sst = All(records, 0x00FC);
    ASSERT_EQ(sst.size(), 1u);
    size_t at = 8;
    for (const AnsiString& text : texts) {
        SCOPED_TRACE(cp936::ToUtf8(text));
        const Record& table = *sst[0];
        ASSERT_LE(at + 3, table.Data.size());
        const size_t count = table.U16(at);
        EXPECT_EQ(table.Data[at + 2], 1);
        std::u16string read;
        for (size_t c = 0; c < count; ++c)
            read.push_back(char16_t(table.U16(at + 3 + 2 * c)));
        EXPECT_EQ(read, cp936::ToUtf16(text));
        at += 3 + 2 * count;
    }
}

// A sheet past the format's 65536 rows, or a bad formula, raises before the file is touched: the
// file that was there stays.
TEST_F(ExcelWriterTest, FailuresBeforeWritingKeepTheOldFile) {
    struct Case {
        std::function<void(TvynXLSWorksheet&)> Fill;
        AnsiString Message;
    };
    const std::vector<Case> cases = {
        {[](TvynXLSWorksheet& s) { s.Range(0, 65536, 0, 65536)->SetValue(1); },
         KX_ANSI("工作表“Sheet1”超出了 Excel 97-2003 工作簿的容量（最多 65536 行、256 列）。")},
        {[](TvynXLSWorksheet& s) { s.Range(256, 0, 256, 0)->SetValue(1); },
         KX_ANSI("工作表“Sheet1”超出了 Excel 97-2003 工作簿的容量（最多 65536 行、256 列）。")},
        {[](TvynXLSWorksheet& s) { s.Range(0, 0, 0, 0)->SetFormula("Foo(1)"); }, "Unknown function [Foo]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        QFile old(Path("old.xls"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("keep");
        old.close();
        TvynXLSWorkbook book;
        c.Fill(*book.AddSheet());
        TvynExcelWriter writer;
        ExpectException([&] { writer.Save(book, Path("old.xls").toStdString()); }, c.Message);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "keep");
    }
}

TEST_F(ExcelWriterTest, StorageFailureRaisesTheResultCode) {
    TvynXLSWorkbook book;
    TvynExcelWriter writer;
    try {
        writer.Save(book, Path("missing/book.xls").toStdString());
        ADD_FAILURE() << "nothing raised";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode(), STG_E_PATHNOTFOUND);
    }
}

// A scaled picture's far corner follows from its size: 40 px from the middle of column B ends
// 146/1024 into column C; 60 px (200 % of 30) from the top of row 2 ends 40/256 into row 5.
TEST_F(ExcelWriterTest, PictureRecords) {
    TvynXLSWorkbook book;
    TvynXLSWorksheet* sheet = book.AddSheet();
    auto picture = ShowcasePicture();
    TvynImage* image = sheet->AddImage(1, 1, 9, 9, picture.get(), true);
    image->LeftOffset = 512;
    image->ScaleX = 100;
    image->ScaleY = 200;
    image->BorderColor = clBlack;
    image->BorderStyle = 2;
    sheet->AddImage(0, 0, 1, 1, picture.get(), false);
    const std::vector<Record> records = SaveAndRead(book);
    const auto objs = All(records, 0x005D);
    ASSERT_EQ(objs.size(), 2u);
    const Record& obj = *objs[0];
    ASSERT_EQ(obj.Data.size(), 60u);
    EXPECT_EQ(obj.U32(0), 2u);
    EXPECT_EQ(obj.U16(4), 8);
    EXPECT_EQ(obj.U16(6), 1);
    EXPECT_EQ(obj.U16(8), 0x0614);
    const std::vector<uint16_t> anchor = {obj.U16(10), obj.U16(12), obj.U16(14), obj.U16(16),
                                          obj.U16(18), obj.U16(20), obj.U16(22), obj.U16(24)};
    EXPECT_EQ(anchor, (std::vector<uint16_t>{1, 512, 1, 0, 2, 146, 4, 40}));
    EXPECT_EQ(obj.Data.substr(34, 8), std::string("\x09\x09\x01\x00\x08\x02\x00\x00", 8));
    EXPECT_EQ(obj.U16(44), 2);
    EXPECT_EQ(objs[1]->U16(6), 2);
    EXPECT_EQ(objs[1]->U16(18), 1); // unscaled: the given corner
    const auto imdata = All(records, 0x007F);
    ASSERT_EQ(imdata.size(), 2u);
    EXPECT_EQ(imdata[0]->U16(0), 2);
    EXPECT_EQ(imdata[0]->U16(2), 1);
    EXPECT_EQ(imdata[0]->U32(8), 1u);                     // the metafile's header record
    EXPECT_EQ(imdata[0]->Data.substr(8 + 40, 4), " EMF"); // an enhanced metafile
    EXPECT_GE(imdata[0]->U32(4), 88u);
}

// Sheets of this and of other workbooks referred to by formulas: the internal SUPBOOK first, one
// per other workbook, and an EXTERNSHEET entry per sheet index the tokens carry.
TEST_F(ExcelWriterTest, ExternalReferences) {
    TvynXLSWorkbook book;
    book.AddSheet()->Range(0, 0, 0, 0)->SetFormula("[Other.xls]Data!A1+Sheet2!B2+Missing!A1");
    book.AddSheet();
    const std::vector<Record> records = SaveAndRead(book);
    const auto supbooks = All(records, 0x01AE);
    ASSERT_EQ(supbooks.size(), 2u);
    const auto hex = [](const char* text) { return QByteArray::fromHex(text).toStdString(); };
    EXPECT_EQ(supbooks[0]->Data, hex("0200 0104"));
    // One sheet name; the file name "\1Other.xls" (encoded), then "Data".
    EXPECT_EQ(
        supbooks[1]->Data,
        hex("0100 0a0001 0100 4f00 7400 6800 6500 7200 2e00 7800 6c00 7300 040001 4400 6100 7400 6100"));
    const auto externs = All(records, 0x0017);
    ASSERT_EQ(externs.size(), 1u);
    // Other.xls sheet 0; this workbook's Sheet2 (1); a sheet it does not have (deleted: FFFE).
    EXPECT_EQ(externs[0]->Data, hex("0300 0100 0000 0000 0000 0100 0100 0000 feff feff"));
    if (!RequirePythonModule("xlrd", "python3-xlrd")) return;
    EXPECT_EQ(RunPython("import sys, xlrd; b = xlrd.open_workbook(sys.argv[1], formatting_info=True); "
                        "print(b.nsheets, b.sheet_by_index(0).cell(0, 0).ctype)",
                        {Path("book.xls")})
                  .toStdString(),
              "2 2\n"); // a number cell: the formula's cached result
}
