// The add-in objects built into prepared pages from data and printed to PDF: check boxes from
// the value of their expression, barcodes from a field, OLE documents per record from a blob
// field.
#include "addins/barcode/barcode_view.h"
#include "addins/chart/chart_view.h"
#include "addins/checkbox/checkbox_view.h"
#include "addins/ole/ole_view.h"
#include "addins/richtext/rich_view.h"
#include "barcode_reader.h"
#include "component/KXReport/core/engine/build_harness.h"
#include "core/engine/startup.h"
#include "core/pages/band_view.h"
#include "core/printer/printer.h"
#include "pdf_build_test.h"
#include "platform/printing/pdf_reader.h"
#include "platform/printing/qt_print_system.h"
#include "platform/rtl/codepage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int32_t RowHeight = 12700; // half an inch: 48 screen pixels

class AddInBuildTest : public AddInPdfBuildTest {
  protected:
    template <class T> T* AddObject(const AnsiString& name, int32_t left, int32_t width, const char* memo) {
        auto* view = static_cast<T*>(Adopt(std::make_unique<T>(), name, left, 0, width, RowHeight));
        view->Memo().Clear();
        if (*memo) view->Memo().Add(memo);
        return view;
    }

    // The first prepared page printed to PDF and drawn at 96 dpi.
    QImage PrintedPage() {
        const QString file = Dir.filePath("page.pdf");
        KXPrinter().FileName = cp936::FromUnicode(file);
        Report->PrintPreparedReport("", 1, false, 0);
        const std::vector<QImage> pages = RasterisePdf(file, 96);
        return pages.empty() ? QImage() : pages[0];
    }

    // The first line of every object of the first prepared page, by class.
    std::vector<std::string> PreparedLines(const char* className) {
        std::vector<std::string> lines;
        TKXEndPage& page = *Report->EndPages().Pages(0);
        page.StreamToObjects(false);
        TKXPreparedPage& decoded = *page.DecodedPage();
        for (int i = 0; i < decoded.Count(); ++i) {
            const TKXView& view = *decoded.Objects(i);
            if (view.ClassName() == className)
                lines.push_back(view.Memo().Count() ? view.Memo().Strings(0) : "<none>");
        }
        page.FreeObjects();
        return lines;
    }

    QTemporaryDir Dir;
};

// The saved form of the fixture's document.
std::string DocumentForm() {
    const std::string section = ReadFixture("ole_dib.bin");
    return section.substr(5);
}

} // namespace

// The mark prints for values that truncate to something other than zero; 0.7 and Null print
// nothing, as does an empty memo.
TEST_F(AddInBuildTest, CheckBoxesFollowTheirExpression) {
    AddTable("Items", {"Value"},
             {{Variant(0.0)}, {Variant(0.7)}, {Variant(-1.0)}, {Variant(2.0)}, {Variant::Null()}});
    AddBand<TKXBandMasterData>("Data", 0, RowHeight)->SetDataSetName("Items");
    AddObject<TKXCheckBoxView>("Check1", 0, RowHeight, "[Items.Value]")->CheckStyle = kxcsCheck;
    AddObject<TKXCheckBoxView>("Check2", 2 * RowHeight, RowHeight, "");
    Build();
    EXPECT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
    EXPECT_EQ(PreparedLines("TKXCheckBoxView"),
              (std::vector<std::string>{"0", "<none>", "0", "<none>", "-1", "<none>", "2", "<none>", "0",
                                        "<none>"}));
    const QImage page = PrintedPage();
    page.save("/tmp/kx_checkboxes.png");
    const bool marked[] = {false, false, true, true, false};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(DarkShare(page, QRect(4, row * 48 + 4, 40, 40)) > 0.02, marked[row]);
        EXPECT_EQ(DarkShare(page, QRect(100, row * 48 + 4, 40, 40)), 0.0);
    }
}

// Barcodes from a field print to PDF as bars that read back as their values; OLE documents come
// from a blob field per record, and a Null field leaves that record's object empty.
TEST_F(AddInBuildTest, BarcodesAndOleDocumentsFromFields) {
    auto table = std::make_unique<TMemoryDataSet>();
    table->FieldDefs().Add("Code", ftString, 20);
    table->FieldDefs().Add("Doc", ftBlob, 0);
    table->Open();
    const std::string form = DocumentForm();
    for (const char* code : {"5901234123457", "4006381333931", "9780201379624"}) {
        table->Append();
        table->FieldByName("Code")->SetValue(Variant(AnsiString(code)));
        table->FieldByName("Doc")->SetValue(code[0] == '4' ? Variant::Null() : Variant(AnsiString(form)));
        table->Post();
    }
    auto source = std::make_unique<TKXDBDataSet>();
    source->SetName("Items");
    source->SetAliasName("Items"); // binds the OLE object's field, as a dictionary alias would
    source->SetDataSet(table.get());
    Report->Datasets.push_back(source.get());
    Tables.push_back(std::move(table));
    Sources.push_back(std::move(source));

    constexpr int32_t Row = 30000;
    AddBand<TKXBandMasterData>("Data", 0, Row)->SetDataSetName("Items");
    auto* bar =
        static_cast<TKXAsBarCodeView*>(Adopt(std::make_unique<TKXAsBarCodeView>(), "Bar1", 0, 0, 60000, Row));
    bar->Memo().Clear();
    bar->Memo().Add("[Items.Code]");
    auto* ole = static_cast<TKXOLEView*>(Adopt(std::make_unique<TKXOLEView>(), "Ole1", 70000, 0, 40000, Row));
    ole->Memo().Add("[Items.Doc]");
    ole->OleContainer().SizeMode = smScale;
    auto* check = static_cast<TKXCheckBoxView*>(
        Adopt(std::make_unique<TKXCheckBoxView>(), "Check1", 120000, 0, 10000, 10000));
    check->Memo().Add("1");
    Build();
    EXPECT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
    ASSERT_EQ(Report->EndPages().Count(), 1);

    std::vector<bool> documents;
    TKXEndPage& prepared = *Report->EndPages().Pages(0);
    prepared.StreamToObjects(false);
    for (int i = 0; i < prepared.DecodedPage()->Count(); ++i)
        if (auto* view = dynamic_cast<TKXOLEView*>(prepared.DecodedPage()->Objects(i)))
            documents.push_back(view->OleContainer().HasObject());
    prepared.FreeObjects();
    EXPECT_EQ(documents, (std::vector<bool>{true, false, true}));

    const QImage page = PrintedPage();
    page.save("/tmp/kx_addins_page.png");
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const int top = row * 113; // 30 mm
        EXPECT_EQ(ReadBarcodes(page.copy(0, top, 240, 113)).size(), 1);
        // The document's picture is twice as wide as high: fitted into 151 x 113 pixels it
        // spans the width, red on the left, blue on the right.
        const QRgb left = page.pixel(265 + 20, top + 56), right = page.pixel(265 + 130, top + 56);
        EXPECT_EQ(qRed(left) > 200 && qBlue(left) < 80, documents[size_t(row)]);
        EXPECT_EQ(qBlue(right) > 200 && qRed(right) < 80, documents[size_t(row)]);
    }
}

// A layout holding the three objects is stored and read back through the report stream, as a
// layout in a database row is, and builds from what was read.
TEST_F(AddInBuildTest, StoredLayoutLoadsAndBuilds) {
    AddBand<TKXBandReportTitle>("Title", 0, RowHeight);
    auto* bar = static_cast<TKXAsBarCodeView*>(
        Adopt(std::make_unique<TKXAsBarCodeView>(), "Bar1", 0, 0, 60000, RowHeight));
    bar->BarInfo().Bar().Typ = bcCode128B;
    bar->Memo().Clear();
    bar->Memo().Add("KX-56");
    Adopt(std::make_unique<TKXCheckBoxView>(), "Check1", 70000, 0, 10000, 10000)->Memo().Add("1");
    auto* ole =
        static_cast<TKXOLEView*>(Adopt(std::make_unique<TKXOLEView>(), "Ole1", 90000, 0, 40000, RowHeight));
    LoadBytes(*ole, RecordWithSection(*ole, "ole_dib.bin"));
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Stored {\\b rich} text\\par}";
    auto* rich = static_cast<TKXRichView*>(
        Adopt(std::make_unique<TKXRichView>(), "Rich1", 140000, 0, 40000, RowHeight));
    rich->RichEdit().LoadRtf(rtf);
    auto* chart = static_cast<TKXChartView*>(
        Adopt(std::make_unique<TKXChartView>(), "Chart1", 190000, 0, 13000, RowHeight));
    TKXChartSeries* series = chart->AddSeries();
    series->DataType = kxdtFixedData;
    series->XObject = "a;b;c";
    series->YObject = "3;1;2";
    series->SortOrder = kxsoAscending;

    TMemoryStream stored;
    Report->SaveToStream(stored);
    stored.SetPosition(0);
    Report->LoadFromStream(stored);
    ASSERT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
    Page = dynamic_cast<TKXReportPage*>(Report->Pages().Pages(0));
    ASSERT_NE(Page, nullptr);
    auto* loadedBar = dynamic_cast<TKXAsBarCodeView*>(Report->FindObject("Bar1"));
    auto* loadedOle = dynamic_cast<TKXOLEView*>(Report->FindObject("Ole1"));
    ASSERT_TRUE(loadedBar && loadedOle && dynamic_cast<TKXCheckBoxView*>(Report->FindObject("Check1")));
    EXPECT_EQ(loadedBar->BarInfo().Bar().Typ, bcCode128B);
    EXPECT_TRUE(loadedOle->OleContainer().HasObject());
    auto* loadedRich = dynamic_cast<TKXRichView*>(Report->FindObject("Rich1"));
    ASSERT_NE(loadedRich, nullptr);
    EXPECT_EQ(loadedRich->RichEdit().Rtf(), rtf) << "the stored bytes come back unchanged";
    auto* loadedChart = dynamic_cast<TKXChartView*>(Report->FindObject("Chart1"));
    ASSERT_NE(loadedChart, nullptr);
    ASSERT_EQ(loadedChart->SeriesCount(), 1);
    EXPECT_EQ(loadedChart->Series(0)->YObject, "3;1;2");

    Build();
    EXPECT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
    EXPECT_EQ(PreparedLines("TKXChartView"), std::vector<std::string>{"b;c;a"});
    const QImage page = PrintedPage();
    EXPECT_EQ(ReadBarcodes(page.copy(0, 0, 300, 60)).join(",").toStdString(), "KX-56");
}

// One barcode of each of the 23 symbologies on a page printed to PDF: every one a reader here
// knows reads back as its value, the others print bars.
TEST_F(AddInBuildTest, AllSymbologiesPrintToPdf) {
    struct Code {
        const char* Text;
        const char* Read; // null: zbar reads no such symbology
    };
    const Code codes[KXBarcodeTypeCount] = {
        {"12345670", "12345670"},
        {"1234", nullptr},
        {"1234", nullptr},
        {"CODE39", "CODE39"},
        {"Ab", "A+B"},
        {"ABC-123", "ABC-123"},
        {"Wikipedia", "Wikipedia"},
        {"12345678", "12345678"},
        {"TEST93", "TEST93"},
        {"Test 93", "Test 93"},
        {"1234", nullptr},
        {"12345", nullptr},
        {"40156", "A40156B"},
        {"9638507", "96385074"},
        {"590123412345", "5901234123457"},
        {"03600029145", "0036000291452"},
        {"425261", "0042100005264"},
        {"425261", nullptr},
        {"12", nullptr},
        {"52495", nullptr},
        {"ABC12", "ABC12"},
        {"abc12", "abc12"},
        {"0112345678901231", "0112345678901231"},
    };
    constexpr int32_t Width = 48000, Height = 16000;
    AddBand<TKXBandReportTitle>("Title", 0, PageHeightMM);
    for (int i = 0; i < KXBarcodeTypeCount; ++i) {
        auto* bar = static_cast<TKXAsBarCodeView*>(
            Adopt(std::make_unique<TKXAsBarCodeView>(), "Bar" + std::to_string(i + 1), i / 6 * (Width + 2000),
                  i % 6 * Height, Width, Height - 2000));
        bar->BarInfo().Bar().Typ = TBarcodeType(i);
        bar->BarInfo().Bar().Checksum = false;
        bar->BarInfo().ShowText = false;
        bar->Memo().Clear();
        bar->Memo().Add(codes[i].Text);
    }
    Build();
    EXPECT_FALSE(Report->ErrorFlag) << cp936::ToUtf8(Report->ErrorText);
    const QString file = Dir.filePath("symbologies.pdf");
    KXPrinter().FileName = cp936::FromUnicode(file);
    Report->PrintPreparedReport("", 1, false, 0);
    const std::vector<QImage> pages = RasterisePdf(file, 300);
    ASSERT_EQ(pages.size(), 1u);
    pages[0].save("/tmp/kx_symbologies.png");
    auto pixels = [](int32_t mm) { return int(mm * 300.0 / 25400); };
    for (int i = 0; i < KXBarcodeTypeCount; ++i) {
        SCOPED_TRACE(codes[i].Text);
        const QRect area(pixels(i / 6 * (Width + 2000)), pixels(i % 6 * Height), pixels(Width),
                         pixels(Height - 2000));
        const QImage code = pages[0].copy(area);
        if (codes[i].Read)
            EXPECT_EQ(ReadBarcodes(code).join(",").toStdString(), codes[i].Read);
        else
            EXPECT_GT(DarkShare(code, code.rect()), 0.2);
    }
}
