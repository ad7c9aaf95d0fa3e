// Printing reads most stored objects straight from a page's stream into objects it reuses from
// record to record. A page decoded before it is printed is drawn from its decoded objects, one
// object per record, as the preview draws it: both ways must put the same print on paper.
#include "component/KXReport/core/engine/build_harness.h"

#include "core/base/object_factory.h"
#include "core/base/stream_io.h"
#include "core/objects/calc_memo_view.h"
#include "core/objects/picture_view.h"
#include "core/objects/shape_view.h"
#include "core/printer/printer.h"
#include "core/storage/end_pages.h"
#include "core/storage/page_compression.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"
#include "platform/printing/pdf_reader.h"
#include "platform/printing/qt_print_system.h"
#include "platform/rtl/codepage.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int32_t RowHeight = 30000;

class StoredObjectsPrint : public BuildTest {
  protected:
    void SetUp() override {
        KXStopPrinterUnit();
        FPrevious = SetPrintSystem(std::make_unique<QtPrintSystem>());
        KXStartPrinterUnit();
        BuildTest::SetUp();
        Report->OnShowError = [](const AnsiString& text) { ADD_FAILURE() << text; };
        Report->SelectPrinter(PdfPrinterName());
        std::vector<std::vector<Variant>> rows;
        for (int i = 1; i <= 9; ++i)
            rows.push_back({Variant("Item " + std::to_string(i)), Variant(double(i)),
                            Variant(std::string(i * 3, 'w') + " end")});
        AddTable("Items", {"Name", "N", "Note"}, rows);
        AddBand<TKXBandMasterData>("Data", 0, RowHeight)->SetDataSetName("Items");
        Layout();
    }
    void TearDown() override {
        Report->ReportPrinter().FileName.clear();
        BuildTest::TearDown();
        KXStopPrinterUnit();
        SetPrintSystem(std::move(FPrevious));
    }

    // A row of every kind of object, each set differently from its neighbours of the same class,
    // so that an object reused for the next record shows what it kept.
    void Layout() {
        TKXMemoView* framed = AddMemo("Framed", 0, 0, 30000, 8000, "[Items.Name]");
        framed->SetFrameVisible(true);
        framed->Frame(0).Style = psDash;
        framed->Frame(2).DoubleFrame = true;
        framed->Frame(2).mmWidth = 800;
        framed->Frame(3).Color = 0x0000FF;
        framed->SetFillColor(0xE0FFE0);
        framed->Highlight().Condition = "[Items.N] mod 2 = 0";
        framed->Highlight().Color = 0x00FFFF;
        framed->Highlight().Font()->SetColor(0x0000C0);
        framed->Highlight().Font()->SetStyle({fsBold, fsItalic});
        framed->GetScriptEvents().SetValue("OnPreviewClick", Variant("Clicked"));

        TKXMemoView* turned = AddMemo("Turned", 55000, 0, 9000, 28000, "[Items.Name]");
        turned->RotationType = kxrt90;
        turned->Font().SetSize(12);
        TKXMemoView* upside = AddMemo("Upside", 66000, 0, 30000, 8000, "[Items.Name] upside");
        upside->RotationType = kxrt180;
        TKXMemoView* down = AddMemo("Down", 97000, 0, 9000, 28000, "down [Items.N]");
        down->RotationType = kxrt270;
        down->SetFillColor(0xFFE0E0);

        TKXMemoView* wrapped = AddMemo("Wrapped", 0, 10000, 50000, 19000,
                                       "<b>[Items.Name]</b> and <i>[Items.Note]</i> again [Items.Note]");
        wrapped->SetWordWrap(true);
        wrapped->SetAllowHtmlTag(true);
        wrapped->SetUnderlines(true);
        wrapped->SetHAlign(kxhCenter);
        wrapped->Font().SetName("Times New Roman");
        wrapped->LineSpacing = 6;

        TKXMemoView* fitted = AddMemo("Fitted", 108000, 0, 5000, 8000, "fits [Items.Name]");
        fitted->SetAutoWidth(true);
        fitted->SetFrameVisible(true);

        // The last memo of a row: the next memo record read after a row is read into it.
        TKXMemoView* shadowed = AddMemo("Shadowed", 32000, 0, 20000, 12000, "[Items.N]");
        shadowed->ShadowStyle().Visible = true;
        shadowed->ShadowStyle().Color = 0x808080;
        shadowed->SetHAlign(kxhRight);
        shadowed->CharacterSpacing = 3;

        auto* calc = static_cast<TKXCalcMemoView*>(
            Adopt(std::make_unique<TKXCalcMemoView>(), "Calc", 108000, 10000, 30000, 8000));
        calc->Memo().Add("calc [Items.N]");
        calc->Font().SetStyle({fsUnderline});

        auto* ellipse = static_cast<TKXShapeView*>(
            Adopt(std::make_unique<TKXShapeView>(), "Ellipse", 140000, 0, 20000, 12000));
        ellipse->Shape = kxskEllipse;
        ellipse->Pen().SetColor(0xC00000);
        ellipse->Pen().SetWidth(3);
        ellipse->Brush().SetColor(0x80FF80);
        auto* line = static_cast<TKXShapeView*>(
            Adopt(std::make_unique<TKXShapeView>(), "Line", 140000, 14000, 40000, 2000));
        line->Shape = kxHorLine;
        line->Pen().SetStyle(psDot);

        auto* picture = static_cast<TKXPictureView*>(
            Adopt(std::make_unique<TKXPictureView>(), "Picture", 165000, 0, 20000, 12000));
        TBitmap& bitmap = *picture->Picture().Bitmap();
        bitmap.SetWidth(4);
        bitmap.SetHeight(3);
        bitmap.Canvas()->Brush().SetColor(0x2080F0);
        bitmap.Canvas()->FillRect(TRect{0, 0, 2, 3});
        picture->SetPictureFlag(kxflPictureStretched, true);
    }

    // Prints every prepared page to a PDF, with the pages decoded first when asked.
    QString Print(const char* name, bool decodedFirst) {
        const QString pdf = Dir.filePath(name);
        Report->ReportPrinter().FileName = cp936::FromUnicode(pdf);
        if (decodedFirst)
            for (int i = 0; i < Report->EndPages().Count(); ++i)
                Report->EndPages().Pages(i)->StreamToObjects(false);
        Report->PrintPreparedReport({}, 1, false, 0);
        for (int i = 0; i < Report->EndPages().Count(); ++i)
            EXPECT_EQ(Report->EndPages().Pages(i)->DecodedPage(), nullptr) << "page " << i;
        return pdf;
    }

    void ExpectSamePrint(const QString& reused, const QString& decoded) {
        const QByteArray text = RunPdfTool("pdftotext", {"-layout", reused, "-"});
        EXPECT_EQ(text, RunPdfTool("pdftotext", {"-layout", decoded, "-"}));
        EXPECT_TRUE(text.contains("Item 9")) << text.toStdString();
        const std::vector<QImage> ours = RasterisePdf(reused, 150);
        const std::vector<QImage> theirs = RasterisePdf(decoded, 150);
        ASSERT_EQ(ours.size(), size_t(Report->EndPages().Count()));
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i + 1));
            EXPECT_GT(DarkShare(ours[i], ours[i].rect()), 0.001);
            if (ours[i] == theirs[i]) continue;
            ADD_FAILURE() << PixelsWithoutMatch(ours[i], theirs[i]) << " pixels differ, pictures in "
                          << Dir.path().toStdString();
            ours[i].save(Dir.filePath(QString("reused_%1.png").arg(i + 1)));
            theirs[i].save(Dir.filePath(QString("decoded_%1.png").arg(i + 1)));
            Dir.setAutoRemove(false);
        }
    }

    QTemporaryDir Dir;

  private:
    std::unique_ptr<PrintSystem> FPrevious;
};

// A memo record as an earlier version of the program stored it (version 9: no shadow in the
// common record), written after the memo's present record is made.
void AppendVersion9Memo(TStream& stream, const AnsiString& name, int32_t left, int32_t top) {
    TKXMemoView memo;
    memo.AutoName = false;
    memo.SetName(name);
    memo.mmLeft = left;
    memo.mmTop = top;
    memo.mmWidth = 30000;
    memo.mmHeight = 10000;
    memo.SetFillColor(0xFFFFFF);
    memo.ExpandedLines().Add("old record");
    memo.PreparedForm = true;
    TMemoryStream record;
    memo.SaveToStream(record);
    // The shadow's width, colour and visibility follow the version, the name, six lengths, two
    // flag words, the fill, two bytes, four frame lines, the diagonal word and the visibility.
    const int64_t shadow = 2 + 2 + int64_t(name.size()) + 6 * 4 + 3 * 4 + 2 + 4 * 11 + 2 + 1;
    const uint8_t* bytes = record.Memory();
    KXWriteByte(stream, kxtcMemo);
    KXWriteWord(stream, 9);
    stream.WriteBuffer(bytes + 2, shadow - 2);
    stream.WriteBuffer(bytes + shadow + 9, record.Size() - shadow - 9);
}

// The pages as a build that compressed each page as soon as it was finished left them.
void CompressEveryPage(TKXEndPages& pages, TKXCompressLevel level) {
    for (int i = 0; i < pages.Count(); ++i) {
        TKXEndPage& page = *pages.Pages(i);
        auto compressed = std::make_unique<TMemoryStream>();
        KXCompressStream(page.Stream(), *compressed, level);
        page.SetStoredStream(std::move(compressed), true);
    }
}

QByteArray FileBytes(const QString& name) {
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

} // namespace

// Each kind of stored object, compressed or not, with a record of an older version among them:
// the print of pages read straight from their streams is the print of the decoded pages, text and
// pixels.
TEST_F(StoredObjectsPrint, ReusedObjectsPrintWhatDecodedPagesPrint) {
    for (TKXCompressLevel level : {kxzcNone, kxzcFastest}) {
        SCOPED_TRACE(int(level));
        Report->CompressLevel = level;
        ASSERT_TRUE(Report->PrepareReport());
        ASSERT_GE(Report->EndPages().Count(), 3);
        if (level == kxzcNone) {
            // Below the last row of the first page, after its shadowed memo.
            TKXEndPage& first = *Report->EndPages().Pages(0);
            first.Stream().SetPosition(first.Stream().Size());
            AppendVersion9Memo(first.Stream(), "Old", 0, 91000);
        }
        const QString reused = Print(level == kxzcNone ? "reused.pdf" : "reused_z.pdf", false);
        const QString decoded = Print(level == kxzcNone ? "decoded.pdf" : "decoded_z.pdf", true);
        ExpectSamePrint(reused, decoded);
        if (level == kxzcNone) EXPECT_TRUE(RunPdfTool("pdftotext", {reused, "-"}).contains("old record"));
    }
}

// A build keeps its pages raw for the print that follows it: that print is the print of the
// same pages read back from their prepared-report file. The file holds, at every level, the
// bytes of the same pages compressed as each was finished, at the build's level even when the
// report's level has changed since.
TEST_F(StoredObjectsPrint, PagesPrintedAtOncePrintWhatTheirFileGives) {
    TKXEndPages& pages = Report->EndPages();
    for (TKXCompressLevel level : {kxzcNone, kxzcFastest, kxzcDefault, kxzcMax}) {
        SCOPED_TRACE(int(level));
        const QString suffix = QString::number(int(level));
        Report->CompressLevel = level;
        ASSERT_TRUE(Report->PrepareReport());
        ASSERT_GE(pages.Count(), 3);
        EXPECT_EQ(pages.Compressed, level != kxzcNone);
        for (int i = 0; i < pages.Count(); ++i)
            EXPECT_FALSE(pages.Pages(i)->StreamCompressed()) << "page " << i;
        const QString atOnce = Print(qPrintable("at_once_" + suffix + ".pdf"), false);

        const QString written = Dir.filePath("written_" + suffix + ".kxp");
        Report->CompressLevel = level == kxzcMax ? kxzcFastest : kxzcMax;
        KXSavePreparedReport(pages, cp936::FromUnicode(written));
        Report->CompressLevel = level;

        ASSERT_TRUE(Report->PrepareReport());
        if (pages.Compressed) CompressEveryPage(pages, level);
        const QString before = Dir.filePath("compressed_at_once_" + suffix + ".kxp");
        KXSavePreparedReport(pages, cp936::FromUnicode(before));
        const QByteArray bytes = FileBytes(written);
        EXPECT_GT(bytes.size(), 1000);
        EXPECT_TRUE(bytes == FileBytes(before)) << "the files differ: " << Dir.path().toStdString();
        if (bytes != FileBytes(before)) Dir.setAutoRemove(false);

        KXLoadPreparedReport(pages, cp936::FromUnicode(written));
        ExpectSamePrint(atOnce, Print(qPrintable("from_file_" + suffix + ".pdf"), false));
    }
}
