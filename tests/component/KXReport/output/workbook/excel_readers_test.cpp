// Independent readers open our workbooks: xlrd (the values, formats and layout it reports),
// LibreOffice and gnumeric (conversion to CSV, which recalculates the formulas).
#include "component/KXReport/output/workbook/workbook_showcase.h"
#include "output/workbook/excel_writer.h"

#include "platform/rtl/codepage.h"
#include "platform/storage/external_reader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char* XlrdDump = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = []
for sheet in book.sheets():
    cells = {}
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            xf = book.xf_list[cell.xf_index]
            font = book.font_list[xf.font_index]
            b = xf.border
            cells["%d,%d" % (r, c)] = {
                "type": cell.ctype, "value": cell.value,
                "font": [font.name, font.height, font.weight, font.italic, font.underline_type,
                         list(book.colour_map.get(font.colour_index) or [])],
                "format": book.format_map[xf.format_key].format_str,
                "borders": [b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style],
                "fill": [xf.background.fill_pattern,
                         list(book.colour_map.get(xf.background.pattern_colour_index) or [])],
                "align": [xf.alignment.hor_align, xf.alignment.vert_align, xf.alignment.text_wrapped]}
    out.append({"name": sheet.name, "rows": sheet.nrows, "cols": sheet.ncols,
                "shown": [sheet.sheet_selected, sheet.sheet_visible],
                "merged": sorted(list(m) for m in sheet.merged_cells),
                "widths": {str(c): i.width for c, i in sheet.colinfo_map.items()},
                "heights": {str(r): i.height for r, i in sheet.rowinfo_map.items() if i.height != 285},
                "cells": cells})
print(json.dumps(out, ensure_ascii=False))
)";

QJsonArray Dump(const QString& fileName) {
    if (!RequirePythonModule("xlrd", "python3-xlrd")) return {};
    return QJsonDocument::fromJson(RunPython(XlrdDump, {fileName})).array();
}

std::string Compact(const QJsonValue& value) {
    const QByteArray json = value.isObject()  ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                            : value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                              : value.toVariant().toString().toUtf8();
    return json.toStdString();
}

class ExcelReadersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FPicture = ShowcasePicture();
        BuildShowcase(FBook, *FPicture);
        FFile = FDir.filePath("showcase.xls");
        TvynExcelWriter().Save(FBook, FFile.toStdString());
    }
    QTemporaryDir FDir;
    std::unique_ptr<TPicture> FPicture;
    TvynXLSWorkbook FBook;
    QString FFile;
};

// The CSV files a converter wrote, one per sheet, by file name.
std::map<QString, QString> CsvSheets(const QString& outDir) {
    std::map<QString, QString> sheets;
    for (const QString& name : QDir(outDir).entryList({"*.csv"}, QDir::Files)) {
        QFile file(QDir(outDir).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        sheets[name] = QString::fromUtf8(file.readAll());
    }
    return sheets;
}

// The formulas sheet as both converters calculate it (booleans as the reader shows them).
std::string CalculatedFormulas(const char* trueText, const char* falseText) {
    return std::string("9,7\n3,17\n,big\n,-22.5\n,3\n,9%\n,0.5\n,7\n,15\n,") + trueText + "\n,9.00\n," +
           falseText + "\n,8\n";
}

const char* DataSheetStart = "中文报表标题,,,\n1234.5,";

} // namespace

TEST_F(ExcelReadersTest, XlrdReadsEverySheetValueAndFormat) {
    const QJsonArray sheets = Dump(FFile);
    ASSERT_EQ(sheets.size(), 2);
    const QJsonObject data = sheets[0].toObject();
    EXPECT_EQ(data["name"].toString(), QString::fromUtf8("数据"));
    EXPECT_EQ(data["rows"].toInt(), 18);
    EXPECT_EQ(Compact(data["shown"]), "[1,1]"); // the workbook opens on the first sheet
    EXPECT_EQ(data["cols"].toInt(), 4);
    EXPECT_EQ(Compact(data["merged"]), "[[0,1,0,4],[2,3,2,4],[2,4,0,2]]");
    EXPECT_EQ(Compact(data["widths"]), R"({"0":5266,"3":4000})");
    EXPECT_EQ(Compact(data["heights"]), R"({"0":576})");
    const QJsonObject cells = data["cells"].toObject();
    struct Case {
        const char* Cell;
        const char* Field;
        const char* Expected;
    };
    const std::vector<Case> cases = {
        {"0,0", "value", "中文报表标题"},
        {"0,0", "font", R"(["宋体",320,700,0,0,[0,0,0]])"},
        {"0,0", "align", "[2,2,0]"},
        {"1,0", "value", "1234.5"},
        {"1,0", "format", "#,##0.00"},
        {"1,1", "format", "0.0%"},
        {"1,2", "type", "3"}, // a date, by its format
        {"1,2", "format", "yyyy-mm-dd"},
        {"1,3", "value", "2024-3-5"}, // a date value is a text cell
        {"2,0", "value", "line one\nline two"},
        {"2,0", "font", R"(["Arial",200,400,1,1,[0,0,255]])"},
        {"2,0", "align", "[0,1,1]"},
        {"2,2", "value", "-7"},
        {"2,2", "fill", "[1,[204,102,51]]"},
        {"5,0", "borders", "[1,1,1,1]"},
        {"9,0", "borders", "[5,5,5,5]"},
        {"17,0", "borders", "[13,13,13,13]"},
        {"17,0", "value", "style 13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Cell) + " " + c.Field);
        EXPECT_EQ(Compact(cells[c.Cell].toObject()[c.Field]), c.Expected);
    }
    const QJsonObject formulas = sheets[1].toObject();
    EXPECT_EQ(formulas["name"].toString(), "Formulas");
    EXPECT_EQ(formulas["rows"].toInt(), 13);
    EXPECT_EQ(Compact(formulas["shown"]), "[0,0]");
    EXPECT_EQ(Compact(formulas["cells"].toObject()["1,0"].toObject()["value"]), "3");
}

// LibreOffice converts and recalculates every formula.
TEST_F(ExcelReadersTest, LibreOfficeConvertsAndCalculates) {
    const QString soffice = RequireProgram("soffice", "libreoffice-calc-nogui");
    if (soffice.isEmpty()) return;
    const QString out = FDir.filePath("lo");
    const QString profile = "-env:UserInstallation=file://" + FDir.filePath("lo-profile");
    // Filter options: comma, double quote, UTF-8, from line 1, every sheet to its own file.
    const QString csv = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1";
    const ReaderResult result =
        RunReader(soffice, {profile, "--headless", "--convert-to", csv, "--outdir", out, FFile});
    EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
    std::map<QString, QString> sheets = CsvSheets(out);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets["showcase-Formulas.csv"].toStdString(), CalculatedFormulas("1", "0"));
    const std::string data = sheets[QString::fromUtf8("showcase-数据.csv")].toStdString();
    EXPECT_TRUE(data.starts_with(DataSheetStart)) << data;
    EXPECT_NE(data.find("\"line one\nline two\",,-7,\n"), std::string::npos) << data;
    EXPECT_NE(data.find("\nstyle 13,,,\n"), std::string::npos) << data;
}

// LibreOffice shows regular text regular and bold text bold, not thin and black.
TEST_F(ExcelReadersTest, LibreOfficeReadsRegularAndBoldWeights) {
    const QString soffice = RequireProgram("soffice", "libreoffice-calc-nogui");
    if (soffice.isEmpty()) return;
    const QString out = FDir.filePath("lo");
    const QString profile = "-env:UserInstallation=file://" + FDir.filePath("lo-profile");
    const ReaderResult result =
        RunReader(soffice, {profile, "--headless", "--convert-to", "fods", "--outdir", out, FFile});
    ASSERT_EQ(result.ExitCode, 0) << result.Err.toStdString();
    QFile file(QDir(out).filePath("showcase.fods"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(file.readAll());
    QSet<QString> weights;
    const QRegularExpression weight("fo:font-weight=\"([^\"]+)\"");
    for (auto match = weight.globalMatch(xml); match.hasNext();)
        weights << match.next().captured(1);
    EXPECT_TRUE(weights.contains("bold"));
    for (const QString& w : weights)
        EXPECT_TRUE(w == "normal" || w == "bold") << w.toStdString();
}

// gnumeric opens the workbook on its first sheet, the only one marked as shown.
TEST_F(ExcelReadersTest, GnumericOpensOnTheFirstSheet) {
    const QString ssconvert = RequireProgram("ssconvert", "gnumeric");
    if (ssconvert.isEmpty() || !RequirePythonModule("gzip", "python3")) return;
    const QString out = FDir.filePath("book.gnumeric");
    const ReaderResult result = RunReader(ssconvert, {FFile, out});
    EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
    const QString xml = QString::fromUtf8(
        RunPython("import gzip, sys; print(gzip.open(sys.argv[1]).read().decode())", {out}));
    EXPECT_TRUE(xml.contains("SelectedTab=\"0\"")) << xml.left(2000).toStdString();
}

// gnumeric's converter likewise. It reports the sheet's picture object as damage (the picture
// record has the layout of the format's previous version), so it reads the workbook without the
// picture here and must then report nothing at all.
TEST_F(ExcelReadersTest, GnumericConvertsAndCalculates) {
    const QString ssconvert = RequireProgram("ssconvert", "gnumeric");
    if (ssconvert.isEmpty()) return;
    FBook.Sheets(0)->Images().Clear();
    TvynExcelWriter().Save(FBook, FFile.toStdString());
    const QString out = FDir.filePath("gn");
    QDir().mkpath(out);
    const ReaderResult result = RunReader(ssconvert, {"-S", FFile, out + "/sheet%n.csv"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Err.toStdString(), "");
    const std::map<QString, QString> sheets = CsvSheets(out);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_TRUE(sheets.at("sheet0.csv").toStdString().starts_with(DataSheetStart));
    EXPECT_EQ(sheets.at("sheet1.csv").toStdString(), CalculatedFormulas("TRUE", "FALSE"));
}

// With the picture kept, gnumeric still converts every cell; its one complaint is that the
// picture's OBJ record (the fixed 60 bytes of the previous version's picture object, with no
// formula lengths after them) ends where its reader of that layout expects a formula length.
TEST_F(ExcelReadersTest, GnumericComplainsOnlyAboutThePictureRecord) {
    const QString ssconvert = RequireProgram("ssconvert", "gnumeric");
    if (ssconvert.isEmpty()) return;
    ASSERT_EQ(FBook.Sheets(0)->Images().Count(), 1);
    const QString out = FDir.filePath("gn");
    QDir().mkpath(out);
    const ReaderResult result = RunReader(ssconvert, {"-S", FFile, out + "/sheet%n.csv"});
    EXPECT_EQ(result.ExitCode, 0);
    QStringList complaints;
    for (const QString& line : QString::fromUtf8(result.Err).split('\n', Qt::SkipEmptyParts))
        if (!line.startsWith("QStandardPaths") && !line.startsWith("** (ssconvert")) complaints << line.trimmed();
    EXPECT_EQ(complaints.join(" | ").toStdString(),
              "(Condition \"q->length >= offset + 2 + fmla_len\" failed in read_pre_biff8_read_name_and_fmla.)");
    const std::map<QString, QString> sheets = CsvSheets(out);
    ASSERT_EQ(sheets.size(), 2u);
    // The picture reaches past the cells, so the rows are wider here.
    const std::string data = sheets.at("sheet0.csv").toStdString();
    EXPECT_TRUE(data.starts_with("中文报表标题,")) << data;
    EXPECT_NE(data.find("\n1234.5,0.25,"), std::string::npos) << data;
}

// The format's last row holds a value like any other.
TEST(ExcelReaders, SheetOfTheFormatsFullHeight) {
    if (!RequirePythonModule("xlrd", "python3-xlrd")) return;
    TvynXLSWorkbook book;
    TvynXLSWorksheet* sheet = book.AddSheet();
    for (int row = 0; row < 65535; ++row)
        sheet->Range(0, row, 0, row)->SetValue(row);
    sheet->Range(1, 65535, 1, 65535)->SetValue("last");
    QTemporaryDir dir;
    const QString file = dir.filePath("tall.xls");
    TvynExcelWriter().Save(book, file.toStdString());
    const QByteArray out = RunPython(
        "import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
        "print(s.nrows, s.ncols, s.cell_value(65534, 0), s.cell_value(65535, 1), s.cell_value(65535, 0))",
        {file});
    EXPECT_EQ(out.toStdString(), "65536 2 65534.0 last \n");
}

// The string table lists the texts in the order the ranges are kept (by first row, then as
// they were made), while a row's cells are written from left to right: each text still reaches
// its own cell, on every sheet, past empty texts and numbers.
TEST(ExcelReaders, TextsReachTheirCellsWhateverOrderTheRangesWereMadeIn) {
    TvynXLSWorkbook book;
    TvynXLSWorksheet* first = book.AddSheet();
    first->Range(3, 0, 3, 0)->SetValue("d0");
    first->Range(0, 0, 0, 0)->SetValue("a0");
    first->Range(0, 1, 0, 1)->SetValue("a1");
    first->Range(1, 0, 2, 2)->SetValue("merged"); // made after a range of a later row
    first->Range(3, 1, 3, 1)->SetValue("");       // no text in the table
    first->Range(0, 2, 0, 2)->SetValue(5);
    first->Range(3, 2, 3, 2)->SetValue(cp936::FromUtf8("城市"));
    TvynXLSWorksheet* second = book.AddSheet();
    second->Range(1, 0, 1, 0)->SetValue("second b");
    second->Range(0, 0, 0, 0)->SetValue("second a");
    QTemporaryDir dir;
    const QString file = dir.filePath("order.xls");
    TvynExcelWriter().Save(book, file.toStdString());
    const QJsonArray sheets = Dump(file);
    ASSERT_EQ(sheets.size(), 2);
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"0,0", "a0"}, {"1,0", "a1"}, {"0,1", "merged"}, {"2,0", "5"}, {"2,3", "城市"}, {"0,3", "d0"},
    };
    const QJsonObject cells = sheets[0].toObject()["cells"].toObject();
    for (const auto& [cell, value] : cases) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(Compact(cells[cell].toObject()["value"]), value);
    }
    EXPECT_FALSE(cells.contains("1,3"));
    const QJsonObject secondCells = sheets[1].toObject()["cells"].toObject();
    EXPECT_EQ(Compact(secondCells["0,0"].toObject()["value"]), "second a");
    EXPECT_EQ(Compact(secondCells["0,1"].toObject()["value"]), "second b");
}
