// The rich-text object in a report: its stream section, the expansion of its bracketed
// expressions, and a build over many records whose texts split across pages and print to PDF.
#include "../pdf_build_test.h"
#include "addins/richtext/rich_view.h"
#include "component/KXReport/core/engine/build_harness.h"
#include "core/base/object_factory.h"
#include "core/engine/startup.h"
#include "core/pages/band_view.h"
#include "core/printer/printer.h"
#include "platform/graphics/canvas.h"
#include "platform/printing/pdf_reader.h"
#include "platform/printing/qt_print_system.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "rich_support.h"

#include <QTemporaryDir>
#include <QTextCursor>

#include <cmath>

namespace {

std::string Bytes(TStream& stream) {
    std::string bytes(size_t(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), stream.Size());
    return bytes;
}

std::string BaseRecord(TKXRichView& view) {
    TMemoryStream stream;
    view.TKXReportView::SaveToStream(stream);
    return Bytes(stream);
}

int32_t IntegerAt(const std::string& bytes, size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

class RichBuildTest : public AddInPdfBuildTest {
  protected:
    TKXRichView* AddRich(const AnsiString& name, int32_t top, int32_t width, int32_t height,
                         const QString& text) {
        auto* view =
            static_cast<TKXRichView*>(Adopt(std::make_unique<TKXRichView>(), name, 0, top, width, height));
        view->RichEdit().Document().setPlainText(text);
        return view;
    }

    QString Expanded(TKXRichView& view, const QString& text) {
        view.WorkingText().Document().setPlainText(text);
        view.ExpandExpressions(view.WorkingText());
        return view.WorkingText().Document().toPlainText();
    }

    // The text of every rich-text object of the prepared pages, page by page.
    std::vector<std::vector<QString>> PreparedTexts() {
        std::vector<std::vector<QString>> pages;
        for (int i = 0; i < Report->EndPages().Count(); ++i) {
            TKXEndPage& page = *Report->EndPages().Pages(i);
            page.StreamToObjects(false);
            TKXPreparedPage& decoded = *page.DecodedPage();
            pages.emplace_back();
            for (int j = 0; j < decoded.Count(); ++j)
                if (auto* rich = dynamic_cast<TKXRichView*>(decoded.Objects(j)))
                    pages.back().push_back(rich->RichEdit().Document().toPlainText());
            page.FreeObjects();
        }
        return pages;
    }

    QImage PrintedPage(int page, int dpi = 96) {
        const QString file = Dir.filePath("rich.pdf");
        KXPrinter().FileName = cp936::FromUnicode(file);
        Report->PrintPreparedReport("", 1, false, 0);
        const std::vector<QImage> pages = RasterisePdf(file, dpi);
        return int(pages.size()) > page ? pages[size_t(page)] : QImage();
    }

    QTemporaryDir Dir;
};

// The prepared page drawn as the preview draws it, `scale` device pixels to a screen pixel.
QImage DrawnPage(TKXEndPage& page, double scale) {
    QImage image(int(std::lround(page.PageInfo.ScreenWidth * scale)),
                 int(std::lround(page.PageInfo.ScreenHeight * scale)), QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    page.FreeObjects();
    page.Draw(canvas, TRect{0, 0, image.width(), image.height()});
    page.FreeObjects();
    return image;
}

// The smallest rectangle holding every dark pixel of `area`.
QRect InkBox(const QImage& image, const QRect& area) {
    QRect box;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
}

// The runs of rows of `area` that hold dark pixels: the text lines.
int InkLines(const QImage& image, const QRect& area) {
    int lines = 0;
    bool inLine = false;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        bool ink = false;
        for (int x = inside.left(); x <= inside.right() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
        lines += ink && !inLine;
        inLine = ink;
    }
    return lines;
}

QRect Scaled(const QRect& r, double scale) {
    return QRect(QPoint(int(std::lround(r.left() * scale)), int(std::lround(r.top() * scale))),
                 QPoint(int(std::lround((r.right() + 1) * scale)) - 1, int(std::lround((r.bottom() + 1) * scale)) - 1));
}

} // namespace

// The section after the common record: version, has-content, the end position and the RTF as
// read. The end position restores the stream's place whatever follows, and an empty text
// stores no RTF.
TEST_F(RichBuildTest, StreamSectionRoundTrips) {
    const QByteArray rtf = RichFixture("cjk.rtf");
    TKXRichView* view = AddRich("Rich1", 0, 50000, 10000, "");
    view->RichEdit().LoadRtf(rtf);
    TMemoryStream saved;
    view->SaveToStream(saved);
    const std::string bytes = Bytes(saved), base = BaseRecord(*view);
    ASSERT_EQ(bytes.size(), base.size() + 7 + size_t(rtf.size()));
    EXPECT_EQ(bytes.substr(base.size(), 3), std::string("\0\0\1", 3));
    EXPECT_EQ(IntegerAt(bytes, base.size() + 3), int32_t(bytes.size()));
    EXPECT_EQ(bytes.substr(base.size() + 7), rtf.toStdString());

    TMemoryStream withTail;
    withTail.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    withTail.WriteBuffer("tail", 4);
    withTail.SetPosition(0);
    TKXRichView loaded;
    loaded.LoadFromStream(withTail);
    EXPECT_EQ(withTail.Position(), int64_t(bytes.size()));
    EXPECT_EQ(loaded.RichEdit().Rtf(), rtf);

    view->RichEdit().Clear();
    TMemoryStream empty;
    view->SaveToStream(empty);
    const std::string emptyBytes = Bytes(empty);
    ASSERT_EQ(emptyBytes.size(), base.size() + 7);
    EXPECT_EQ(emptyBytes[base.size() + 2], '\0');
    EXPECT_EQ(IntegerAt(emptyBytes, base.size() + 3), int32_t(emptyBytes.size()));

    std::string damaged = bytes;
    const int32_t beyond = int32_t(bytes.size()) + 10;
    std::memcpy(damaged.data() + base.size() + 3, &beyond, 4);
    TMemoryStream bad;
    bad.WriteBuffer(damaged.data(), int64_t(damaged.size()));
    bad.SetPosition(0);
    TKXRichView rejected;
    EXPECT_THROW(rejected.LoadFromStream(bad), EReadError);
}

// Brackets are replaced by their values and the text around them stays, double-byte text and
// expressions included; a value holding brackets is expanded in turn.
TEST_F(RichBuildTest, ExpandsBracketedExpressions) {
    TKXRichView* view = AddRich("Rich1", 0, 50000, 10000, "");
    const std::pair<const char*, const char*> cases[] = {
        {"总计：[1+2] 元", "总计：3 元"},
        {"总计：['金额'+'x'] 元", "总计：金额x 元"},
        {"第一行汉字\n第二行\n总计：[1+2] 元", "第一行汉字\n第二行\n总计：3 元"},
        {"[1+1][2+2] and ['[3]']", "24 and 3"},
        {"no brackets", "no brackets"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Expanded(*view, QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

// A value that brings back its own expression stops the build with an error instead of
// expanding for ever; with TextOnly the brackets print as they stand.
TEST_F(RichBuildTest, SelfReproducingExpressionStopsWithError) {
    AddTable("T", {"F"}, {{Variant(AnsiString("[T.F]"))}});
    AddBand<TKXBandMasterData>("Data", 0, 10000)->SetDataSetName("T");
    AddRich("Rich1", 0, 50000, 10000, "x [T.F] y");
    Build();
    EXPECT_TRUE(Report->ErrorFlag);
    const QString text = cp936::ToUnicode(Report->ErrorText);
    EXPECT_TRUE(text.contains(QString::fromUtf8("对象“Rich1”的表达式不断展开"))) << text.toStdString();
}

TEST_F(RichBuildTest, TextOnlyPrintsBracketsLiterally) {
    AddTable("T", {"F"}, {{Variant(AnsiString("value"))}});
    AddBand<TKXBandMasterData>("Data", 0, 10000)->SetDataSetName("T");
    AddRich("Rich1", 0, 50000, 10000, "x [T.F] y")->SetTextOnly(true);
    AddRich("Rich2", 0, 50000, 10000, "x [T.F] y")->mmLeft = 60000;
    Build();
    EXPECT_FALSE(Report->ErrorFlag) << Report->ErrorText;
    EXPECT_EQ(PreparedTexts(), (std::vector<std::vector<QString>>{{"x [T.F] y", "x value y"}}));
}

// 200 records of a few wrapped lines each flow over many pages; records that reach the bottom
// split at a line and continue at the top of the next page, and the parts together hold each
// record's text once. The first page printed to PDF shows the text where the objects stand.
TEST_F(RichBuildTest, RecordsSplitAcrossPages) {
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= 200; ++i)
        rows.push_back({Variant(AnsiString(std::to_string(i)))});
    AddTable("Items", {"N"}, rows);
    auto* band = AddBand<TKXBandMasterData>("Data", 0, 10000);
    band->SetDataSetName("Items");
    band->SetStretched(true);
    band->SetBandFlag(kxflAllowSplit, true);
    const QString words =
        "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi "
        "rho sigma tau upsilon phi chi psi omega";
    TKXRichView* rich = AddRich("Rich1", 0, 60000, 10000, "Record [Items.N]: " + words);
    rich->SetStretched(true);
    Build();
    ASSERT_FALSE(Report->ErrorFlag) << Report->ErrorText;

    const auto pages = PreparedTexts();
    ASSERT_GT(pages.size(), 10u);
    QString joined, expected;
    int parts = 0;
    for (const auto& page : pages)
        for (size_t i = 0; i < page.size(); ++i) {
            // Only a band part squeezed under the page's last line may hold nothing.
            EXPECT_TRUE(!page[i].isEmpty() || i + 1 == page.size());
            joined += page[i];
            ++parts;
        }
    for (int i = 1; i <= 200; ++i)
        expected += QString("Record %1: ").arg(i) + words;
    EXPECT_EQ(joined, expected);
    EXPECT_GT(parts, 200) << "no record split across a page";
    // The first part of page 2 continues a record cut at the bottom of page 1.
    EXPECT_FALSE(pages[1].front().startsWith("Record")) << pages[1].front().toStdString();

    const QImage page = PrintedPage(0);
    ASSERT_FALSE(page.isNull());
    page.save("/tmp/kx_rich_page1.png");
    EXPECT_GT(DarkShare(page, QRect(0, 0, 220, 100)), 0.01);
    EXPECT_EQ(DarkShare(page, QRect(260, 0, 400, 380)), 0.0);
}

// Stored layouts create the rich-text object by its class name; the second class is known to
// scripts only, so a layout naming it fails with the class-not-found error.
TEST_F(RichBuildTest, OnlyTheFirstClassLoadsFromLayouts) {
    const auto created = KXCreateObject(kxtcAddIn, "TKXRichView");
    EXPECT_NE(dynamic_cast<TKXRichView*>(created.get()), nullptr);
    EXPECT_THROW(KXCreateObject(kxtcAddIn, "TKXRxRichView"), EClassNotFound);
    EXPECT_EQ(TKXRxRichView().BaseName, "RxRich");
}

// A rich object bound to a blob field prints each record's RTF, expressions expanded; an empty
// field prints an empty text, and the layout keeps its own text after the build.
TEST_F(RichBuildTest, PrintsEachRecordsFieldText) {
    auto table = std::make_unique<TMemoryDataSet>();
    table->FieldDefs().Add("Doc", ftBlob, 0);
    table->Open();
    for (const char* rtf : {"{\\rtf1\\ansi {\\b first} [2*3]\\par}", "", "{\\rtf1\\ansi second\\par}"}) {
        table->Append();
        table->FieldByName("Doc")->SetValue(Variant(AnsiString(rtf)));
        table->Post();
    }
    auto source = std::make_unique<TKXDBDataSet>();
    source->SetName("Items");
    source->SetAliasName("Items");
    source->SetDataSet(table.get());
    Report->Datasets.push_back(source.get());
    Tables.push_back(std::move(table));
    Sources.push_back(std::move(source));
    AddBand<TKXBandMasterData>("Data", 0, 10000)->SetDataSetName("Items");
    TKXRichView* rich = AddRich("Rich1", 0, 50000, 10000, "layout text");
    rich->Memo().Add("[Items.Doc]");
    const QByteArray layout = rich->RichEdit().Rtf();
    Build();
    ASSERT_FALSE(Report->ErrorFlag) << Report->ErrorText;
    EXPECT_EQ(PreparedTexts(), (std::vector<std::vector<QString>>{{"first 6", "", "second"}}));
    EXPECT_EQ(rich->RichEdit().Rtf(), layout);
}

// A framed rich text with gaps, stretched to just hold its lines, prints at 600 dpi where the
// preview draws it at that scale, to a device pixel, and is the screen's picture enlarged: same
// place, same size, and the last line is there.
TEST_F(RichBuildTest, PrintsWhereThePreviewShowsIt) {
    Page->PageWidth = PageWidthMM / 100; // the paper that the page's screen size stands for
    Page->PageHeight = PageHeightMM / 100;
    auto* band = AddBand<TKXBandReportTitle>("Title", 0, 20000);
    band->SetStretched(true);
    TKXRichView* rich = AddRich("Rich1", 5000, 120000, 5000,
                                "First line of the text\nSecond line\nThird line, a longer one\nLast line");
    rich->mmLeft = 30000;
    rich->SetStretched(true);
    rich->SetFrameVisible(true);
    rich->SetspGap(0, 12);
    rich->SetspGap(1, 9);
    Build();
    ASSERT_FALSE(Report->ErrorFlag) << Report->ErrorText;

    constexpr double Scale = 600.0 / 96;
    TKXEndPage& page = *Report->EndPages().Pages(0);
    const QImage screen = DrawnPage(page, 1);
    const QImage zoomed = DrawnPage(page, Scale);
    const QImage printed = PrintedPage(0, 600);
    ASSERT_EQ(printed.size(), zoomed.size());
    // Pictures to look at, in the build folder.
    screen.copy(0, 0, 768, 200).save("kx_rich_screen.png");
    printed.copy(0, 0, 4800, 1250).scaled(1536, 400).save("kx_rich_printed.png");

    // Inside the frame: the object's rectangle on screen less two pixels all round.
    const QRect object(113, 19, 454, 150);
    const QRect frameInside = InkBox(screen, object.adjusted(-4, -4, 4, 4)).adjusted(2, 2, -2, -2);
    ASSERT_FALSE(frameInside.isEmpty());
    const QRect onScreen = InkBox(screen, frameInside);
    const QRect inPreview = InkBox(zoomed, Scaled(frameInside, Scale));
    const QRect onPaper = InkBox(printed, Scaled(frameInside, Scale));
    ASSERT_FALSE(onScreen.isEmpty());
    struct Pair {
        const char* Name;
        QRect A, B;
        int Tolerance;
    };
    const Pair pairs[] = {{"preview and paper", inPreview, onPaper, 1},
                          // glyphs drawn at 96 dpi may gain or lose a pixel of ink at each edge
                          {"screen enlarged and paper", Scaled(onScreen, Scale), onPaper, int(2 * Scale) + 1}};
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.Name);
        EXPECT_NEAR(pair.A.left(), pair.B.left(), pair.Tolerance);
        EXPECT_NEAR(pair.A.top(), pair.B.top(), pair.Tolerance);
        EXPECT_NEAR(pair.A.right(), pair.B.right(), pair.Tolerance);
        EXPECT_NEAR(pair.A.bottom(), pair.B.bottom(), pair.Tolerance);
    }
    EXPECT_EQ(InkLines(screen, frameInside), 4);
    EXPECT_EQ(InkLines(printed, Scaled(frameInside, Scale)), 4);
}
