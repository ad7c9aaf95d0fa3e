#include "core/base/picture_record.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"
#include "prepared_doubles.h"

#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <zlib.h>

namespace {

AnsiString Fixture(const char* name) {
    TMemoryStream stream;
    stream.LoadFromFile(AnsiString(KX_TEST_FIXTURES) + "/prepared/" + name);
    return AnsiString(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

AnsiString Saved(TKXEndPages& pages) {
    TStringStream out;
    pages.SaveToStream(out);
    return out.DataString();
}

void Load(TKXEndPages& pages, const AnsiString& bytes) {
    TStringStream in(bytes);
    pages.LoadFromStream(in);
}

// The pages of the two-page fixtures as the dump shows them.
AnsiString FixturePages() {
    return Fixture("two_pages.dump.txt");
}

class PreparedFile : public ::testing::Test {
  protected:
    void SetUp() override { RegisterTestBox(); }
    void TearDown() override { ClearModalAnswers(); }
    PreparedReport report;
    TKXEndPages pages{report};
};

TEST_F(PreparedFile, HandWrittenFileLoadsEveryField) {
    Load(pages, Fixture("two_pages.kxp"));
    EXPECT_EQ(DumpPages(pages), FixturePages());
    EXPECT_TRUE(pages.Compressed);
    EXPECT_TRUE(pages.Pages(0)->StreamCompressed());
    ASSERT_EQ(pages.BkPictureCount(), 1);
    const TKXBkPicture& picture = *pages.BkPictures(0);
    EXPECT_EQ((std::vector<int>{picture.Left, picture.Top, picture.Width, picture.Height}),
              (std::vector<int>{0, 0, 794, 1123}));
    EXPECT_EQ(picture.Picture().Width(), 4);
    EXPECT_EQ(picture.Picture().Height(), 2);
    EXPECT_EQ(pages.Outline.Text(), "Title\r\n  Details\r\n");
    EXPECT_EQ(report.ScriptLines.Text(), "begin\r\nend.\r\n");
    EXPECT_EQ(report.Compiles, 1);
    EXPECT_EQ(report.Info.Title, "Sales");
    EXPECT_EQ(report.Info.Comment, "two sheets");
    EXPECT_EQ(report.SelectedPrinter, "KXReport PDF");
    // The page metrics come from the report's printer for each page's paper.
    EXPECT_EQ(pages.Pages(0)->PageInfo.ScreenWidth, 794);
    EXPECT_EQ(pages.Pages(1)->PageInfo.ScreenWidth, 945);
    // The picture record inside the second page ends where its position says, counted from the
    // start of that page's decompressed stream.
    pages.Pages(1)->StreamToObjects(false);
    const auto& picture1 = static_cast<TKXTestPictureView&>(*pages.Pages(1)->DecodedPage()->Objects(1));
    EXPECT_EQ(picture1.Picture.Width(), 4);
}

TEST_F(PreparedFile, HandWrittenPagesDraw) {
    Load(pages, Fixture("two_pages.kxp"));
    struct Case {
        int Page;
        QPoint Centre;
        QRgb Fill;
    } cases[] = {{0, {227, 114}, qRgb(0xFF, 0xE0, 0x00)}, {1, {283, 136}, qRgb(0xC0, 0xC0, 0xFF)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Page);
        TKXEndPage& page = *pages.Pages(c.Page);
        QImage image(page.PageInfo.ScreenWidth, page.PageInfo.ScreenHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        TCanvas canvas(&image);
        page.Draw(canvas, TRect{0, 0, image.width(), image.height()});
        EXPECT_EQ(image.pixel(c.Centre), c.Fill);
    }
}

// Files that were not built by the report are decoded and encoded again when written, so the
// bytes coming back show that the object records and streams are written as they were read.
TEST_F(PreparedFile, FilesAreWrittenBackToTheSameBytes) {
    struct Case {
        const char* File;
        TKXCompressLevel Level;
    } cases[] = {{"two_pages.kxp", kxzcFastest}, {"two_pages_raw.kxp", kxzcNone}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        report.Level = c.Level;
        Load(pages, Fixture(c.File));
        EXPECT_EQ(Saved(pages), Fixture(c.File));
    }
}

TEST_F(PreparedFile, OlderVersionsReadWhatTheyHold) {
    struct Case {
        const char* File;
        TKXCompressLevel Level;
        const char* FirstPage;
        const char* SecondPage;
        bool Info;
    } cases[] = {
        {"version53.kxp", kxzcFastest, "duplex 0 job 0 bk 0", "duplex 1 job 0 bk 0", false},
        {"version61.kxp", kxzcNone, "duplex 0 job 0 bk 0", "duplex 1 job 1 bk 0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        report.Level = c.Level;
        report.Info = {};
        Load(pages, Fixture(c.File));
        ASSERT_EQ(pages.Count(), 2);
        // Streams take the report's compression as they are read.
        EXPECT_EQ(pages.Pages(0)->StreamCompressed(), c.Level != kxzcNone);
        const std::string dump = DumpPages(pages);
        EXPECT_NE(dump.find(c.FirstPage), std::string::npos) << dump;
        EXPECT_NE(dump.find(c.SecondPage), std::string::npos) << dump;
        EXPECT_NE(dump.find("Box3 20000,5000"), std::string::npos);
        EXPECT_EQ(report.Info.Title == "Sales", c.Info);
    }
}

TEST_F(PreparedFile, CompressedFileReadWithoutCompressionIsWrittenUncompressed) {
    report.Level = kxzcNone;
    Load(pages, Fixture("two_pages.kxp"));
    EXPECT_FALSE(pages.Compressed);
    EXPECT_FALSE(pages.Pages(0)->StreamCompressed());
    EXPECT_EQ(Saved(pages), Fixture("two_pages_raw.kxp"));
}

TEST_F(PreparedFile, BackgroundIndexIsWrittenAsFourBytes) {
    Load(pages, Fixture("two_pages.kxp"));
    EXPECT_NE(Saved(pages).find(std::string("\x01\x01\xC8\x00\x00\x00", 6)), std::string::npos);
}

TEST_F(PreparedFile, AppendedPagesKeepTheirOwnBackgroundPictures) {
    Load(pages, Fixture("two_pages.kxp"));
    TStringStream again(Fixture("two_pages.kxp"));
    pages.AppendFromStream(again);
    ASSERT_EQ(pages.Count(), 4);
    EXPECT_EQ(pages.BkPictureCount(), 2);
    EXPECT_EQ(pages.Pages(0)->BackgroundIndex, 0);
    EXPECT_EQ(pages.Pages(2)->BackgroundIndex, 1);
}

TEST_F(PreparedFile, WrongMagicShowsTheErrorAndReadsNothing) {
    AnsiString shown;
    PushModalAnswer([&](QDialog& dialog) {
        shown = static_cast<QMessageBox&>(dialog).text().toStdString();
        return mrOk;
    });
    AnsiString bytes = Fixture("two_pages.kxp");
    bytes[2] = 'k';
    Load(pages, bytes);
    EXPECT_EQ(pages.Count(), 0);
    EXPECT_EQ(shown, "不是Kalvexitronia报表文件!");
}

TEST_F(PreparedFile, OwnPagesLoadBackToTheSamePages) {
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        report.Threaded = threaded;
        PreparedReport other;
        TKXEndPages copy(other);
        Load(pages, Fixture("two_pages.kxp"));
        report.IsBuilt = true;
        Load(copy, Saved(pages));
        EXPECT_EQ(DumpPages(copy), FixturePages());
    }
}

TEST_F(PreparedFile, FileEntryPoints) {
    QTemporaryDir dir;
    const AnsiString file = dir.filePath("report.kxp").toStdString();
    report.IsBuilt = true;
    KXLoadPreparedReport(pages, file); // missing: nothing happens
    EXPECT_TRUE(report.IsBuilt);
    Load(pages, Fixture("two_pages.kxp"));
    KXSavePreparedReport(pages, file);
    pages.Clear();
    KXLoadPreparedReport(pages, file);
    EXPECT_FALSE(report.IsBuilt);
    EXPECT_EQ(DumpPages(pages), FixturePages());
    // A damaged file leaves the flag cleared as well.
    TFileStream(file, fmCreate).WriteBuffer("\x23\0Kalvexitronia Prepared Report File\x1A", 37);
    report.IsBuilt = true;
    EXPECT_THROW(KXLoadPreparedReport(pages, file), EReadError);
    EXPECT_FALSE(report.IsBuilt);
}

// --- long files --------------------------------------------------------------------------------

// A file of `count` pages, written at the level, each holding one box named after its page whose
// second line is `length` bytes of the page's letter: pages far larger than their paper fields.
AnsiString FileOfLongPages(int count, size_t length, TKXCompressLevel level) {
    RegisterTestBox();
    PreparedReport maker;
    maker.Level = level;
    maker.IsBuilt = true;
    TKXEndPages made(maker);
    made.Compressed = level != kxzcNone;
    for (int i = 0; i < count; ++i) {
        TKXEndPage& page = *made.AddFromPage(TKXDesignPagePaper{});
        TKXTestBoxView box;
        box.AutoName = false;
        box.SetName("P" + std::to_string(i));
        box.Memo().Add(box.Name());
        box.Memo().Add(std::string(length, char('a' + i % 26)));
        box.PreparedForm = true;
        box.PlaceOnEndPage(page.Stream());
    }
    return Saved(made);
}

// Calls back each time it is read from, so that a test sees the pages while they are read.
class WatchedStream : public TStringStream {
  public:
    WatchedStream(AnsiString data, std::function<void()> watch)
        : TStringStream(std::move(data)), FWatch(std::move(watch)) {}
    int64_t Read(void* buffer, int64_t count) override {
        FWatch();
        return TStringStream::Read(buffer, count);
    }

  private:
    std::function<void()> FWatch;
};

// The bytes of the list's pages that are held raw: neither compressed for the file nor packed.
int64_t RawBytesHeld(TKXEndPages& pages) {
    int64_t bytes = 0;
    for (int i = 0; i < pages.Count(); ++i) {
        TKXEndPage& page = *pages.Pages(i);
        if (page.CompressionDone() && !page.StreamCompressed() && !page.StreamPacked())
            bytes += page.Stream().Size();
    }
    return bytes;
}

bool HoldsLongPage(TKXEndPage& page, int number, size_t length) {
    page.StreamToObjects(false);
    const TKXPreparedPage& objects = *page.DecodedPage();
    const bool held = objects.Count() == 1 && objects.Objects(0)->Name() == "P" + std::to_string(number) &&
                      objects.Objects(0)->Memo().Strings(1) == std::string(length, char('a' + number % 26));
    page.FreeObjects();
    return held;
}

constexpr int LongPageCount = 60;
constexpr size_t LongLine = 100000;

// A report that keeps its pages raw reads a long file into the window of raw pages as it goes:
// the pages it has read are in the list, only the window's last pages stay raw, and those that
// left it are packed at once (not on the compression thread, which would hold every raw stream
// until it got round to it). The file reads back to the same bytes.
TEST_F(PreparedFile, LongFileKeepsOnlyAWindowOfRawPagesWhileItIsRead) {
    const AnsiString raw = FileOfLongPages(LongPageCount, LongLine, kxzcNone);
    const AnsiString compressed = FileOfLongPages(LongPageCount, LongLine, kxzcFastest);
    struct Case {
        const char* Name;
        const AnsiString& File;
        bool Threaded;
    } cases[] = {{"raw file", raw, false}, {"compressed file", compressed, false}, {"threaded", raw, true}};
    const int64_t window = std::max(KXRawPagesFloor, KXRawPagesWindow * int64_t(LongLine + 1000));
    ASSERT_GT(int64_t(raw.size()), 2 * window);
    report.Level = kxzcNone;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        report.Threaded = c.Threaded;
        pages.Clear();
        int64_t mostHeld = 0;
        int mostRead = 0;
        bool waiting = false;
        WatchedStream file(c.File, [&] {
            mostHeld = std::max(mostHeld, RawBytesHeld(pages));
            mostRead = std::max(mostRead, pages.Count());
            for (int i = 0; i < pages.Count(); ++i)
                waiting = waiting || !pages.Pages(i)->CompressionDone();
        });
        pages.LoadFromStream(file);
        ASSERT_EQ(pages.Count(), LongPageCount);
        EXPECT_EQ(mostRead, LongPageCount - 1);
        EXPECT_LE(mostHeld, window);
        EXPECT_FALSE(waiting);
        EXPECT_EQ(report.Threaded, c.Threaded);
        EXPECT_TRUE(pages.Pages(0)->StreamPacked());
        EXPECT_FALSE(pages.Pages(LongPageCount - 1)->StreamPacked());
        for (int i : {0, 17, LongPageCount - 1})
            EXPECT_TRUE(HoldsLongPage(*pages.Pages(i), i, LongLine)) << i;
        EXPECT_TRUE(Saved(pages) == raw);
    }
}

// A long raw file cut after some of its pages were packed raises the read error and leaves the
// list as it was; the whole file is read afterwards.
TEST_F(PreparedFile, CutLongFileLeavesTheListAsItWas) {
    report.Level = kxzcNone;
    const AnsiString raw = FileOfLongPages(LongPageCount, LongLine, kxzcNone);
    Load(pages, Fixture("two_pages_raw.kxp"));
    const std::string before = DumpPages(pages);
    // The pages' entries follow the header that a file without pages has, each starting with
    // the position where the next begins.
    size_t lastPage = FileOfLongPages(0, 0, kxzcNone).size();
    for (int i = 0; i < LongPageCount - 1; ++i) {
        uint32_t end = 0;
        std::memcpy(&end, raw.data() + lastPage, 4);
        lastPage = end;
    }
    // In the middle, in the last page's paper fields, and one byte short of its objects' end.
    for (size_t cut : {raw.size() / 2, lastPage + 10, raw.size() - 1}) {
        SCOPED_TRACE(cut);
        TStringStream file(raw.substr(0, cut));
        try {
            pages.AppendFromStream(file);
            ADD_FAILURE() << "read a cut file";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), KXRtlText(rtltext::StreamRead));
        }
        EXPECT_EQ(pages.Count(), 2);
        EXPECT_EQ(DumpPages(pages), before);
    }
    TStringStream whole(raw);
    pages.AppendFromStream(whole);
    ASSERT_EQ(pages.Count(), LongPageCount + 2);
    EXPECT_TRUE(HoldsLongPage(*pages.Pages(2), 0, LongLine));
    EXPECT_TRUE(HoldsLongPage(*pages.Pages(LongPageCount + 1), LongPageCount - 1, LongLine));
}

// --- bad input ---------------------------------------------------------------------------------

// Loads the bytes and decodes every page; anything but the runtime's exceptions fails the test.
bool LoadsAndDecodes(TKXEndPages& pages, const AnsiString& bytes) {
    try {
        Load(pages, bytes);
        DumpPages(pages);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

TEST_F(PreparedFile, EveryCutOfAFileIsAReadError) {
    for (const char* file : {"two_pages.kxp", "version53.kxp"}) {
        const AnsiString bytes = Fixture(file);
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            if (cut < 37) PushModalAnswer(CancelDialog()); // cut inside the magic string
            EXPECT_FALSE(LoadsAndDecodes(pages, bytes.substr(0, cut)) && pages.Count() == 2);
            EXPECT_EQ(pages.Count(), 0);
        }
    }
}

TEST_F(PreparedFile, RandomMutationsFailCleanly) {
    std::mt19937 random(20261214);
    for (const char* file : {"two_pages.kxp", "two_pages_raw.kxp"}) {
        const AnsiString original = Fixture(file);
        for (int round = 0; round < 1500; ++round) {
            AnsiString bytes = original;
            const int changes = 1 + int(random() % 4);
            for (int i = 0; i < changes; ++i)
                bytes[random() % bytes.size()] = char(random());
            if (bytes.compare(0, 37, original, 0, 37) != 0) PushModalAnswer(CancelDialog());
            LoadsAndDecodes(pages, bytes);
        }
    }
    EXPECT_EQ(PendingModalAnswers(), 0);
}

// The first page's stream of a compressed file: its position and length.
std::pair<size_t, size_t> FirstPageStream(const AnsiString& bytes) {
    const size_t start = bytes.find(std::string("\x78\x01", 2));
    const size_t end = bytes.find(std::string("\x78\x01", 2), start + 2) - 41;
    return {start, end - start};
}

TEST_F(PreparedFile, CorruptPageStreamRaisesTheZlibError) {
    AnsiString bytes = Fixture("two_pages.kxp");
    const auto [start, length] = FirstPageStream(bytes);
    bytes[start + length / 2] ^= 0x55;
    Load(pages, bytes);
    EXPECT_THROW(pages.Pages(0)->StreamToObjects(false), EDecompressionError);
    EXPECT_EQ(pages.Pages(0)->DecodedPage(), nullptr);
    // A report without compression decompresses while reading: the load itself fails.
    report.Level = kxzcNone;
    EXPECT_THROW(Load(pages, bytes), EDecompressionError);
}

// A page whose zlib stream would decompress to a gigabyte stops at the page limit.
TEST_F(PreparedFile, PageDecompressingToGigabytesIsRefused) {
    TMemoryStream bomb;
    {
        // A megabyte of zeros flushed whole is a block sequence that stands alone, so repeating
        // it makes a gigabyte; the checksum at the end is never reached.
        z_stream z{};
        deflateInit(&z, Z_BEST_COMPRESSION);
        std::vector<uint8_t> zeros(1 << 20), out(1 << 16);
        z.next_in = zeros.data();
        z.avail_in = uInt(zeros.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FULL_FLUSH);
        const size_t length = out.size() - z.avail_out;
        bomb.WriteBuffer(out.data(), 2);
        for (int mb = 0; mb < 1024; ++mb)
            bomb.WriteBuffer(out.data() + 2, int64_t(length - 2));
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FINISH);
        bomb.WriteBuffer(out.data(), int64_t(out.size() - z.avail_out));
        deflateEnd(&z);
    }
    TKXEndPage* page = pages.InsertFromEndPage(0, TKXEndPage(pages));
    pages.Compressed = true;
    auto stream = std::make_unique<TMemoryStream>();
    stream->LoadFromStream(bomb);
    page->SetStoredStream(std::move(stream), true);
    EXPECT_THROW(page->StreamToObjects(false), EDecompressionError);
}

TEST_F(PreparedFile, UnknownObjectsInAPageStream) {
    struct Case {
        const char* Name;
        std::string Stream;
    } cases[] = {
        {"unregistered add-in", std::string("\x64\x05\x00TNope", 8)},
        {"type code without a class", std::string("\x03", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TKXEndPage* page = pages.InsertFromEndPage(0, TKXEndPage(pages));
        auto stream = std::make_unique<TMemoryStream>();
        stream->WriteBuffer(c.Stream.data(), int64_t(c.Stream.size()));
        page->SetStoredStream(std::move(stream), false);
        EXPECT_THROW(page->StreamToObjects(false), EStreamError);
    }
}

} // namespace
