// Damaged files of every kind the open commands read: whatever the reader's own failure (a short
// stream, a bad grid cell record, zlib, a number or class name that does not read, a count, length
// or end position in a header that points past the end), the user is told in Chinese which file
// is damaged and could not be read, with the kind of record where the failure tells it, and the
// reader's own text after it. A page-data position outside the file is repaired and noted.
#include "core/base/report_hooks.h"
#include "core/datasource/dictionary.h"
#include "core/engine/startup.h"
#include "core/objects/memo_view.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "core/storage/end_pages.h"
#include "core/storage/unreadable_file.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "grid/master/report_master.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "support/open_commands.h"

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

std::string Bytes(const AnsiString& file) {
    QFile in(cp936::ToUnicode(file));
    return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string();
}

void Write(const AnsiString& file, const std::string& bytes) {
    QFile out(cp936::ToUnicode(file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.data(), qint64(bytes.size()));
}

// The 32-bit little-endian bytes of `value`.
std::string Long(uint32_t value) {
    return std::string{char(value & 0xFF), char(value >> 8 & 0xFF), char(value >> 16 & 0xFF), char(value >> 24)};
}

// `bytes` with the 32-bit field at `at` set to `value`.
std::string WithLong(std::string bytes, size_t at, uint32_t value) {
    EXPECT_LE(at + 4, bytes.size());
    if (at + 4 <= bytes.size()) bytes.replace(at, 4, Long(value));
    return bytes;
}

// `bytes` with the first `from` after `after` replaced by `to`.
std::string Replaced(std::string bytes, const std::string& from, const std::string& to, size_t after = 0) {
    const size_t at = bytes.find(from, after);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
}

TKXReport& OneMemoReport(TKXReport& report) {
    TKXReportPage* page = report.Pages().AddReportPage();
    page->SetName("Page1");
    auto* memo = new TKXMemoView;
    memo->SetParentPage(page);
    memo->SetName("Memo1");
    memo->SetspBounds(20, 20, 200, 24);
    memo->Memo().Add("a line of text");
    return report;
}

class UnreadableFilesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { KXClassStartup(); }
    AnsiString File(const char* name) const { return cp936::FromUnicode(FFolder.filePath(name)); }
    QTemporaryDir FFolder;
};

TEST_F(UnreadableFilesTest, EveryKindOfDamagedFileIsNamedAndSaidToBeDamaged) {
    TKXReport report;
    OneMemoReport(report);
    const AnsiString good = File("good.kxf");
    report.SaveToFile(good);
    TBitmap picture;
    picture.SetWidth(4);
    picture.SetHeight(2);
    TStringList description;
    description.Add("a template");
    const AnsiString goodTemplate = File("good.kxt");
    report.SaveTemplate(goodTemplate, description, &picture);
    report.Dictionary().Variables().SetValue("Rate", Variant(1.5));
    const AnsiString goodDictionary = File("good.kxd");
    report.Dictionary().SaveToFile(goodDictionary);
    ASSERT_TRUE(report.PrepareReport());
    const AnsiString goodPrepared = File("good.kxp");
    KXSavePreparedReport(report.EndPages(), goodPrepared);
    TKXGridReport grid;
    TKXGridEx& cells = grid.AddGridPage()->Grid();
    cells.SetColCount(3);
    cells.SetRowCount(3);
    cells.Cells(1, 1)->SetText("cell");
    TMemoryStream gridBytes;
    grid.SaveToStream(gridBytes);
    const std::string gridLayout(reinterpret_cast<const char*>(gridBytes.Memory()), size_t(gridBytes.Size()));

    const std::string cell11("\x01\x00\x01\x00\x01\x00\x01\x00", 8);
    const std::string prepared = Bytes(goodPrepared);
    // Header fields that point past the end: the prepared file's picture count (after its magic,
    // version, compression flag and reserved byte), its page count and its one page's end
    // position (the file's size); the dictionary's first count (after its version and magic);
    // the template's picture size (in the bitmap file header); a grid cell record's end position
    // and the grid's column count.
    const size_t pageEnd = prepared.rfind(Long(uint32_t(prepared.size())));
    ASSERT_NE(pageEnd, std::string::npos);
    const std::string dictionary = Bytes(goodDictionary);
    const size_t gridBlock = gridLayout.find(std::string("\x01\x00\x03\x00\x00\x00\x03\x00\x00\x00", 10));
    ASSERT_NE(gridBlock, std::string::npos);
    std::string zlibDamaged = prepared;
    zlibDamaged[zlibDamaged.size() - 6] ^= 0x5A; // inside the last page's compressed objects
    struct Case {
        const char* file;
        TKXFileKind kind;
        std::string bytes;
        const char* record; // the damaged record's kind the message names; null for none
        const char* detail; // the reader's own text
    };
    const Case cases[] = {
        {"cut.kxf", TKXFileKind::Report, Bytes(good).substr(0, Bytes(good).size() - 60), nullptr, "读取数据时出错：数据不完整或已损坏。"},
        {"page.kxt", TKXFileKind::Template, Replaced(Bytes(goodTemplate), "TKXReportPage", "TKXRe0ortPage"),
         "页面或对象的类名", "TKXRe0ortPage"},
        {"picture.kxt", TKXFileKind::Template, Replaced(Bytes(goodTemplate), "BM", "XM"), "图片数据", nullptr},
        {"cut.kxd", TKXFileKind::Dictionary, Bytes(goodDictionary).substr(0, Bytes(goodDictionary).size() - 9),
         nullptr, "读取数据时出错：数据不完整或已损坏。"},
        {"number.kxd", TKXFileKind::Dictionary, Replaced(Bytes(goodDictionary), "1.5", "1?5"), "数值数据",
         "“1?5”不是有效的数字。"},
        {"zlib.kxp", TKXFileKind::PreparedReport, zlibDamaged, "压缩的页面数据", nullptr},
        {"cell.rls", TKXFileKind::GridReport, Replaced(gridLayout, cell11, std::string("\x02\x00\x01\x00\x01\x00\x01\x00", 8)),
         "网格单元记录", "网格单元记录无效。"},
        {"cut.kxm", TKXFileKind::ReportMaster, std::string("\x01\x05\x00\x00\x00", 5), nullptr, "读取数据时出错：数据不完整或已损坏。"},
        {"pictures.kxp", TKXFileKind::PreparedReport, WithLong(prepared, 2 + 35 + 3, 0xFFFFFFFF), nullptr,
         "读取数据时出错：数据不完整或已损坏。"},
        {"pages.kxp", TKXFileKind::PreparedReport, WithLong(prepared, pageEnd - 4, 0x7F000200), nullptr,
         "读取数据时出错：数据不完整或已损坏。"},
        {"pageend.kxp", TKXFileKind::PreparedReport, WithLong(prepared, pageEnd, 0xFFFFFFFF), nullptr,
         "读取数据时出错：数据不完整或已损坏。"},
        {"count.kxd", TKXFileKind::Dictionary, WithLong(dictionary, 2 + 2 + KXDictionaryMagic().size(), 0x7F000200),
         nullptr, "读取数据时出错：数据不完整或已损坏。"},
        {"bitmap.kxt", TKXFileKind::Template, WithLong(Bytes(goodTemplate), Bytes(goodTemplate).find("BM") + 2, 0xFFFFFFFF),
         nullptr, "读取数据时出错：数据不完整或已损坏。"},
        {"cellend.rls", TKXFileKind::GridReport, WithLong(gridLayout, gridLayout.find(cell11) - 4, 0x7F000200),
         "网格单元记录", "网格单元记录无效。"},
        {"columns.rls", TKXFileKind::GridReport, WithLong(gridLayout, gridBlock + 2, 0x7FFFFFFF), nullptr,
         "读取数据时出错：数据不完整或已损坏。"},
    };
    // Each file read as its open command reads it.
    const auto read = [&](TKXFileKind kind, const AnsiString& file) { ReadAsOpened(kind, file, report); };
    const std::vector<std::pair<TKXFileKind, AnsiString>> sound = {
        {TKXFileKind::Report, good},
        {TKXFileKind::Template, goodTemplate},
        {TKXFileKind::Dictionary, goodDictionary},
        {TKXFileKind::PreparedReport, goodPrepared},
    };
    for (const auto& [kind, file] : sound)
        EXPECT_NO_THROW(read(kind, file)) << file;
    const char* const kinds[] = {"报表文件", "报表模板文件", "数据字典文件", "预览报表文件", "网格报表文件",
                                 "网格报表模板文件", "报表主控文件"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const AnsiString file = File(c.file);
        Write(file, c.bytes);
        QString message;
        try {
            read(c.kind, file);
            ADD_FAILURE() << "read";
        } catch (const EKXUnreadableFile& error) {
            message = cp936::ToUnicode(error.Message());
        }
        const QString sentence = QString::fromUtf8(kinds[int(c.kind)]) + "“" + cp936::ToUnicode(file) + "”" +
                                 QString::fromUtf8("已损坏，无法读出");
        EXPECT_TRUE(message.startsWith(sentence)) << message.toStdString();
        if (c.record)
            EXPECT_TRUE(message.contains(QString::fromUtf8("：") + QString::fromUtf8(c.record) + QString::fromUtf8("已损坏。")))
                << message.toStdString();
        if (c.detail)
            EXPECT_TRUE(message.endsWith(QString::fromUtf8("\n详细信息：") + QString::fromUtf8(c.detail)))
                << message.toStdString();
    }
}

// The page-data position in the header of a report file, a grid report file and a template,
// set at or past the file's end or back into the header: the file opens with every object, read from
// the header's end (where every writer puts the page data), and the repair is noted, so that the
// designers say so and ask before the damaged original is replaced.
TEST_F(UnreadableFilesTest, APageDataPositionOutsideTheFileIsRepairedAndNoted) {
    TKXReport report;
    OneMemoReport(report);
    for (const char* name : {"Memo2", "Memo3"}) {
        auto* memo = new TKXMemoView;
        memo->SetParentPage(report.GetPage(0));
        memo->SetName(name);
    }
    const AnsiString reportFile = File("sound.kxf");
    report.SaveToFile(reportFile);
    TStringList description;
    description.Add("a template");
    const AnsiString templateFile = File("sound.kxt");
    report.SaveTemplate(templateFile, description, nullptr);
    TKXGridReport grid;
    grid.AddGridPage()->Grid().SetColCount(3);
    grid.GetPage(0)->SetName("GridPage1");
    const AnsiString gridFile = File("sound.rls");
    grid.SaveToFile(gridFile);

    const auto names = [](TKXReport& r) {
        std::string all;
        for (int p = 0; p < r.Pages().Count(); ++p) {
            all += r.GetPage(p)->Name() + ":";
            for (int i = 0; i < r.GetPage(p)->Count(); ++i)
                all += r.GetPage(p)->Objects(i)->Name() + " ";
        }
        return all;
    };
    struct Kind {
        const char* what;
        AnsiString file;
        size_t field; // where the header keeps the page-data position
        std::function<void(TKXReport&, const AnsiString&)> read;
        TKXReport& original;
    };
    const size_t templateField = Bytes(templateFile).find("a template\r\n") + 12;
    const Kind kinds[] = {
        {"report file", reportFile, 2 + std::strlen(KXReportMagicText) + 1 + 4,
         [](TKXReport& r, const AnsiString& f) { r.LoadFromFile(f); }, report},
        {"grid report file", gridFile, 2 + std::strlen(KXGridReportMagicText) + 1 + 4,
         [](TKXReport& r, const AnsiString& f) {
             TFileStream stream(f, fmOpenRead);
             r.LoadFromStream(stream);
         },
         grid},
        {"template", templateFile, templateField,
         [](TKXReport& r, const AnsiString& f) { r.LoadTemplate(f, nullptr, nullptr); }, report},
    };
    // A report of the class that wrote the file.
    const auto reader = [&](const Kind& kind) -> std::unique_ptr<TKXReport> {
        if (&kind.original == &grid) return std::make_unique<TKXGridReport>();
        return std::make_unique<TKXReport>();
    };
    for (const Kind& kind : kinds) {
        const std::string sound = Bytes(kind.file);
        const uint32_t headerEnd = uint32_t(uint8_t(sound[kind.field])) | uint32_t(uint8_t(sound[kind.field + 1])) << 8 |
                                   uint32_t(uint8_t(sound[kind.field + 2])) << 16;
        ASSERT_GT(headerEnd, kind.field) << kind.what;
        ASSERT_LT(headerEnd, sound.size()) << kind.what;
        {
            const std::unique_ptr<TKXReport> read = reader(kind);
            kind.read(*read, kind.file);
            EXPECT_EQ(names(*read), names(kind.original)) << kind.what;
            EXPECT_FALSE(read->LoadDamaged) << kind.what;
        }
        for (const uint32_t position :
             {0x7F000200u, 0xFFFFFFFFu, uint32_t(sound.size() + 1), uint32_t(sound.size()), 0u, headerEnd - 1}) {
            SCOPED_TRACE(testing::Message() << kind.what << " with the page data at " << position);
            const AnsiString damaged = File("damaged.kxf");
            Write(damaged, WithLong(sound, kind.field, position));
            const std::unique_ptr<TKXReport> read = reader(kind);
            KXReadingFile(TKXFileKind::Report, damaged, [&] { kind.read(*read, damaged); });
            EXPECT_EQ(names(*read), names(kind.original));
            EXPECT_TRUE(read->LoadDamaged);
            EXPECT_TRUE(read->ErrorFlag);
            const QString hex = QString("%1").arg(position, 8, 16, QChar('0')).toUpper();
            EXPECT_EQ(cp936::ToUnicode(read->LoadNotes),
                      QString::fromUtf8("文件头中的页面数据位置（%1）已损坏，页面数据已从文件头之后读出\r").arg(hex));
        }
    }
}

TEST_F(UnreadableFilesTest, AFileThatCannotBeOpenedIsSaidSoByName) {
    const AnsiString missing = File("missing.rls");
    try {
        KXReadingFile(TKXFileKind::GridReport, missing, [&] { TFileStream stream(missing, fmOpenRead); });
        ADD_FAILURE() << "opened";
    } catch (const EFOpenError& error) {
        EXPECT_TRUE(cp936::ToUnicode(error.Message()).startsWith("无法打开文件“" + cp936::ToUnicode(missing) + "”。"))
            << error.Message();
    }
}

// Files that hold no layout of their kind, read as the open commands read them: the message
// keeps the engine's words and names the file; an empty file is said to be empty. A report
// master whose first byte is neither 0 nor 1 is no column tree.
TEST_F(UnreadableFilesTest, AFileHoldingNoLayoutIsNamed) {
    const std::string junk = "this file holds no layout at all";
    struct Case {
        const char* file;
        std::string bytes;
        const char* expected; // "%1" the file's name
    };
    const Case cases[] = {
        {"junk.kxf", junk, "不是Kalvexitronia报表文件！\n文件“%1”"},
        {"empty.kxf", "", "文件“%1”是空的（0 字节），其中没有报表。"},
        {"short.kxf", "KX", "不是Kalvexitronia报表文件！\n文件“%1”"},
        {"junk.rls", junk, "不是Kalvexitronia报表文件！\n文件“%1”"},
        {"empty.rls", "", "文件“%1”是空的（0 字节），其中没有报表。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const AnsiString file = File(c.file);
        Write(file, c.bytes);
        const bool grid = QString(c.file).endsWith(".rls");
        std::unique_ptr<TKXReport> report = grid ? std::make_unique<TKXGridReport>() : std::make_unique<TKXReport>();
        QString shown;
        report->OnShowError = [&shown](const AnsiString& text) { shown = cp936::ToUnicode(text); };
        if (grid) {
            TFileStream stream(file, fmOpenRead);
            report->LoadFromStream(stream);
        } else {
            EXPECT_TRUE(report->LoadFromFile(file));
        }
        EXPECT_EQ(shown, QString::fromUtf8(c.expected).arg(cp936::ToUnicode(file)));
        EXPECT_TRUE(report->ErrorFlag);
        EXPECT_EQ(cp936::ToUnicode(report->ErrorText), shown);
    }
    // The bytes of a field or row are no file: a short row still reads as an empty layout, unnamed.
    {
        TKXReport report;
        QString shown;
        report.OnShowError = [&shown](const AnsiString& text) { shown = cp936::ToUnicode(text); };
        TMemoryStream bytes;
        bytes.WriteBuffer(junk.data(), int64_t(junk.size()));
        bytes.SetPosition(0);
        report.LoadFromStream(bytes);
        EXPECT_EQ(shown, QString::fromUtf8("不是Kalvexitronia报表文件！"));
    }

    const AnsiString prepared = File("junk.kxp");
    Write(prepared, junk);
    TKXReport owner;
    QString box;
    PushModalAnswer([&box](QDialog& dialog) {
        if (auto* message = qobject_cast<QMessageBox*>(&dialog)) box = message->text();
        return 1;
    });
    KXLoadPreparedReport(owner.EndPages(), prepared);
    EXPECT_EQ(PendingModalAnswers(), 0);
    ClearModalAnswers();
    EXPECT_EQ(box, QString::fromUtf8("不是Kalvexitronia报表文件!\n文件“%1”").arg(cp936::ToUnicode(prepared)));

    const AnsiString master = File("junk.kxm");
    Write(master, junk);
    QString message;
    try {
        ReadAsOpened(TKXFileKind::ReportMaster, master, owner);
        ADD_FAILURE() << "read";
    } catch (const EKXUnreadableFile& error) {
        message = cp936::ToUnicode(error.Message());
    }
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("报表主控文件“%1”已损坏，无法读出。").arg(cp936::ToUnicode(master))))
        << message.toStdString();
}

} // namespace
