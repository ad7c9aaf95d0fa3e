// Built reports keep their prepared pages as zlib streams at the report's level, unless the
// layout holds an object that reworks pages after they are written; the level chosen for a
// build never outlives it.
#include "build_harness.h"

#include "core/engine/page_engine.h"
#include "core/objects/picture_view.h"
#include "core/objects/subreport_view.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/typinfo.h"

#include <QImage>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

constexpr int32_t H = 10000;
constexpr int32_t W = 50000;

// A memo that asks for uncompressed pages, as some add-in objects do.
class UncompressedMemo : public TKXMemoView {
  public:
    bool DisablesCompression() const override { return true; }
};

// The plain list of the engine's cases: a header, 8 records and a footer per page.
class CompressionTest : public BuildTest {
  protected:
    void SetUp() override {
        BuildTest::SetUp();
        Report->OnShowError = [this](const AnsiString& text) { Errors.push_back(text); };
        Report->ShowProgress = false;
        std::vector<std::vector<Variant>> rows;
        for (int i = 1; i <= 20; ++i)
            rows.push_back({Variant("Item" + std::to_string(i)), Variant(double(i))});
        AddTable("Items", {"Name", "Qty"}, rows);
        auto* header = AddBand<TKXBandPageHeader>("PageHeader1", 0, H);
        header->SetBandFlag(kxflPrintOnFirstPage, true);
        AddMemo("HeaderText", 0, 0, W, H, "Items");
        Data = AddBand<TKXBandMasterData>("Data", 20000, H);
        Data->SetDataSetName("Items");
        AddMemo("Name", 0, 20000, W, H, "[Items.Name]");
        AddMemo("Qty", W, 20000, W, H, "[Items.Qty]");
        auto* footer = AddBand<TKXBandPageFooter>("PageFooter1", 80000, H);
        footer->SetBandFlag(kxflPrintOnFirstPage, true);
        footer->SetBandFlag(kxflPrintOnLastPage, true);
        AddMemo("PageNo", 0, 80000, W, H, "Page [_KX_Page]");
    }

    // A new report with the list: a build reads the layout back with the paper's own metrics,
    // so each compared build starts from the layout made in code.
    void Fresh() {
        StartAfresh();
    }

    // The pages' zlib headers: 0x78 then the level's byte; empty for a page left raw.
    std::vector<int> LevelBytes() const {
        std::vector<int> bytes;
        TKXEndPages& pages = Report->EndPages();
        for (int i = 0; i < pages.Count(); ++i) {
            TKXEndPage& page = *pages.Pages(i);
            const uint8_t* data = page.Stream().Memory();
            if (!page.StreamCompressed() || page.Stream().Size() < 2 || data[0] != 0x78)
                bytes.push_back(-1);
            else
                bytes.push_back(data[1]);
        }
        return bytes;
    }

    // The level bytes once the pages are written to a file: a build leaves them raw until then.
    std::vector<int> WrittenLevelBytes() {
        QTemporaryDir dir;
        KXSavePreparedReport(Report->EndPages(), dir.filePath("pages.kxp").toStdString());
        return LevelBytes();
    }

    static int CountOf(const std::string& text, const std::string& part) {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    TKXBandMasterData* Data = nullptr;
    std::vector<AnsiString> Errors;
};

TEST_F(CompressionTest, NewReportCompressesAtTheFastestLevelOnTheBuildThread) {
    EXPECT_EQ(Report->CompressLevel, kxzcFastest);
    EXPECT_FALSE(Report->CompressThread);
    const TPropInfo* level = GetPropInfo(*Report, "CompressLevel");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->PropType->Kind, tkEnumeration);
    EXPECT_EQ(level->PropType->NameList.at(kxzcFastest), "kxzcFastest");
    EXPECT_EQ(GetOrdProp(*Report, "CompressLevel"), kxzcFastest);
    SetOrdProp(*Report, "CompressLevel", kxzcMax);
    EXPECT_EQ(Report->CompressLevel, kxzcMax);
    SetOrdProp(*Report, "CompressThread", 1);
    EXPECT_TRUE(Report->CompressThread);
}

// Every level gives the same pages as the engine's golden list. The build keeps them raw; written
// to a file, the streams carry the level's zlib header, and kxzcNone keeps them raw.
TEST_F(CompressionTest, EveryLevelGivesTheSamePages) {
    struct Case {
        TKXCompressLevel Level;
        bool Thread;
        int Header;
    };
    for (const Case& c : {Case{kxzcNone, false, -1}, Case{kxzcFastest, false, 0x01}, Case{kxzcDefault, false, 0x9C},
                          Case{kxzcMax, false, 0xDA}, Case{kxzcFastest, true, 0x01}}) {
        SCOPED_TRACE(testing::Message() << "level " << int(c.Level) << " thread " << c.Thread);
        Fresh();
        Report->CompressLevel = c.Level;
        Report->CompressThread = c.Thread;
        ASSERT_TRUE(Prepare()) << Report->ErrorText;
        ASSERT_EQ(Report->EndPages().Count(), 3);
        EXPECT_EQ(Report->EndPages().Compressed, c.Level != kxzcNone);
        EXPECT_EQ(Report->EndPages().ReservedByte, 1);
        EXPECT_EQ(LevelBytes(), std::vector<int>(3, -1));
        ExpectGolden("plain_list");
        EXPECT_EQ(WrittenLevelBytes(), std::vector<int>(3, c.Header));
        ExpectGolden("plain_list");
        EXPECT_EQ(Report->CompressLevel, c.Level);
    }
}

// Objects that rework pages after they are written: the build keeps its pages raw, and the
// report's own level is the one it had before.
TEST_F(CompressionTest, LayoutsThatReworkPagesBuildUncompressed) {
    struct Case {
        const char* Name;
        std::function<void()> Add;
        bool Compressed;
    };
    const auto addSubReport = [this](TKXSubReportType type) {
        Report->Pages().AddReportPage()->SetName("Page2");
        auto* sub = static_cast<TKXSubReportView*>(
            Adopt(std::make_unique<TKXSubReportView>(), "SubReport1", 60000, Data->mmTop, W, H));
        sub->SubPage = 1;
        sub->SubReportType = type;
    };
    const Case cases[] = {
        {"disables compression", [&] { Adopt(std::make_unique<UncompressedMemo>(), "Odd", 0, 20000, W, H); },
         false},
        {"cross-tab marker", [&] { AddMemo("Cross", 0, 20000, W, H, "x")->CrossLayoutMarker = true; }, false},
        {"child sub-report", [&] { addSubReport(kxstChild); }, false},
        {"fixed sub-report", [&] { addSubReport(kxstFixed); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        c.Add();
        Report->CompressLevel = kxzcMax;
        ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
        ASSERT_GT(Report->EndPages().Count(), 0);
        EXPECT_EQ(Report->EndPages().Compressed, c.Compressed);
        EXPECT_EQ(WrittenLevelBytes(), std::vector<int>(size_t(Report->EndPages().Count()), c.Compressed ? 0xDA : -1));
        EXPECT_EQ(Report->CompressLevel, kxzcMax);
        // The pages read as built.
        TKXEndPage& last = *Report->EndPages().Pages(Report->EndPages().Count() - 1);
        last.StreamToObjects(false);
        EXPECT_GT(last.DecodedPage()->Count(), 0);
        last.FreeObjects();
    }
}

// A build stopped half way or ended by an exception gives the report its level back.
TEST_F(CompressionTest, StoppedOrFailedBuildRestoresTheLevel) {
    AddMemo("Cross", 0, 20000, W, H, "x")->CrossLayoutMarker = true;
    Report->CompressLevel = kxzcDefault;
    TKXCompressLevel during = kxzcDefault;
    Report->OnProgress = [&](int) {
        during = Report->CompressLevel;
        if (Report->EndPages().Count() == 1) Report->Terminated = true;
    };
    EXPECT_TRUE(Report->PrepareReport());
    EXPECT_EQ(during, kxzcNone);
    EXPECT_LT(Report->EndPages().Count(), 3);
    EXPECT_EQ(Report->CompressLevel, kxzcDefault);

    Report->Terminated = false;
    Report->OnProgress = nullptr;
    Report->OnBeginDoc = [](TKXReport*) { throw std::runtime_error("host failed"); };
    EXPECT_THROW(Report->PrepareReport(), std::runtime_error);
    EXPECT_EQ(Report->CompressLevel, kxzcDefault);
    EXPECT_FALSE(Report->Building());
}

// A script event of a memo, a picture or a band starts a new page, or shows a band that does
// not fit, while the object is being placed: the finished page is compressed (or not) and the
// object lands on the new one. Every item prints once and every page reads back.
TEST_F(CompressionTest, APageBreakFromAnObjectsEventWritesOnTheNewPage) {
    BindScripts();
    KXRegisterPictureClasses();
    enum Source { MemoEvent, PictureEvent, RecordEvent, BandAfterPrint };
    struct Case {
        const char* Name;
        Source From;
        const char* Call;
    };
    const Case cases[] = {
        {"memo, new page", MemoEvent, "NEWPAGE"},
        {"memo, band that does not fit", MemoEvent, "SHOWBAND('Extra')"},
        {"picture, new page", PictureEvent, "NEWPAGE"},
        {"picture, band that does not fit", PictureEvent, "SHOWBAND('Extra')"},
        {"data band record, new page", RecordEvent, "NEWPAGE"},
        {"data band after print, band that does not fit", BandAfterPrint, "SHOWBAND('Extra')"},
    };
    for (const Case& c : cases)
        for (const TKXCompressLevel level : {kxzcNone, kxzcFastest}) {
            SCOPED_TRACE(testing::Message() << c.Name << ", level " << int(level));
            Fresh();
            Report->CompressLevel = level;
            AddBand<TKXBandChild>("Extra", 90000, 2 * H);
            AddMemo("ExtraText", 0, 90000, W, 2 * H, "extra");
            auto* picture = static_cast<TKXPictureView*>(
                Adopt(std::make_unique<TKXPictureView>(), "Picture", 2 * W, 20000, W, H));
            const AnsiString trigger = "if GetValue('Items.Name') = 'Item8' then " + AnsiString(c.Call) + ";";
            SetScript({"procedure ObjectEvent(Sender: TObject);", "begin", "  " + trigger, "end;",
                       "procedure DataRecord(var Count: Integer);", "begin", "  " + trigger, "end;", "begin",
                       "end."});
            if (c.From == MemoEvent)
                Report->FindObject("Name")->GetScriptEvents().SetValue("OnBeforePrint",
                                                                       Variant("ObjectEvent"));
            if (c.From == RecordEvent)
                Data->GetScriptEvents().SetValue("OnBeforePrintRecord", Variant("DataRecord"));
            if (c.From == BandAfterPrint)
                Data->GetScriptEvents().SetValue("OnAfterPrint", Variant("ObjectEvent"));
            int placed = 0;
            if (c.From == PictureEvent)
                picture->OnBeforePrint = [&](TObject*) {
                    if (++placed != 8) return;
                    if (c.Call[0] == 'N')
                        Report->CurrentEngine->NewPage();
                    else
                        Report->CurrentEngine->ShowBandByName("Extra");
                };
            ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
            EXPECT_TRUE(Errors.empty()) << Errors.front();
            EXPECT_EQ(Report->EndPages().Compressed, level != kxzcNone);
            const std::string dump = Dump();
            for (int i = 1; i <= 20; ++i) {
                const std::string item = " Item" + std::to_string(i) + "\n";
                EXPECT_EQ(CountOf(dump, item), 1) << item << " in\n" << dump;
            }
            EXPECT_EQ(CountOf(dump, " extra\n"), c.Call[0] == 'S' ? 1 : 0) << dump;
        }
}

// With the worker thread on: the file written right after the build (threads may still run)
// reads back to the pages the build made, which all decode and draw; a rebuild read at once
// gives them again; a raw page the preview inserts is compressed when written; the thread
// setting survives the writes.
TEST_F(CompressionTest, ThreadedPagesDrawAndSurviveTheFile) {
    Report->CompressThread = true;
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= 400; ++i)
        rows.push_back({Variant("Row" + std::to_string(i)), Variant(double(i))});
    AddTable("Many", {"Name", "Qty"}, rows);
    Data->SetDataSetName("Many");
    for (TKXView* view : Page->ViewObjects())
        if (view->Name() == "Name" || view->Name() == "Qty")
            view->Memo().SetText("[Many." + view->Name() + "]");
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    TKXEndPages& pages = Report->EndPages();
    ASSERT_EQ(pages.Count(), 50);
    QTemporaryDir dir;
    const AnsiString file = dir.filePath("threaded.kxp").toStdString();
    KXSavePreparedReport(pages, file);
    EXPECT_TRUE(Report->CompressThread);
    EXPECT_EQ(LevelBytes(), std::vector<int>(50, 0x01));
    const std::string built = Dump();

    QImage image(768, 384, QImage::Format_RGB32);
    TCanvas canvas(&image);
    for (int i = 0; i < pages.Count(); ++i) {
        image.fill(Qt::white);
        pages.Pages(i)->Draw(canvas, TRect{0, 0, 768, 384});
        ASSERT_NE(pages.Pages(i)->DecodedPage(), nullptr);
        EXPECT_EQ(pages.Pages(i)->DecodedPage()->Count(), 18) << "page " << i + 1;
        pages.Pages(i)->FreeObjects();
    }
    image.save("/tmp/compress_threaded_page50.png");

    KXLoadPreparedReport(pages, file);
    EXPECT_EQ(Dump(), built);

    // The layout read back after the first build holds the paper's own metrics: a rebuild
    // gives more pages, compared with themselves once compressed without the thread.
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    const std::string threaded = Dump();
    Report->CompressThread = false;
    ASSERT_TRUE(Report->PrepareReport()) << Report->ErrorText;
    EXPECT_EQ(Dump(), threaded);

    // A page the preview inserts is raw until it is written.
    Report->CompressThread = true;
    const int count = pages.Count();
    pages.InsertFromEndPage(count, *pages.Pages(0));
    ASSERT_FALSE(pages.Pages(count)->StreamCompressed());
    KXSavePreparedReport(pages, file);
    KXLoadPreparedReport(pages, file);
    ASSERT_EQ(pages.Count(), count + 1);
    EXPECT_NO_THROW(pages.Pages(count)->StreamToObjects(false));
    pages.Delete(count);
    EXPECT_EQ(Dump(), threaded);
    EXPECT_EQ(LevelBytes(), std::vector<int>(size_t(count), 0x01));
}

} // namespace
