/*
 * Exports small reports into a temporary folder and compares the written HTML, pictures and MHT
 * archives with the expected bytes. The HtmlRun fixture holds the folder, the report and the
 * filter; a test fills the report, sets the filter's options, calls Export and reads the result
 * back with File. Options stay set on the filter between two exports of one test. Exported text is
 * in code page 936, so expected Chinese text passes through Ansi. A last test sets filter
 * properties by name and reads them back.
 */
#include "output/export/html_export.h"

#include "../../../../platform/storage/external_reader.h"
#include "component/KXReport/core/export/export_doubles.h"
#include "core/base/prop_access.h"
#include "core/base/registries.h"
#include "platform/graphics/canvas.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Answers an empty string for a missing or unreadable file. A check that some text is absent would
// then pass as well, so a test has to prove separately that the file was written.
std::string ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Resumes one character after the start of each match, so overlapping occurrences count too: "aa"
// is found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// GoogleTest builds a new fixture for each test, so no pages, options or files carry over from one
// to the next. The folder is deleted with the fixture.
struct HtmlRun : ::testing::Test {
    QTemporaryDir dir;
    ExportReportDouble report;
    TKXHTMExport filter;

    // No options dialog may open here, as nothing in these tests queues an answer for it.
    HtmlRun() { filter.ShowDialog = false; }

    QString Path(const QString& name) const { return dir.filePath(name); }
    std::string File(const QString& name) const { return ReadBytes(Path(name)); }

    // Appends pages to those already there. Each gets one memo at left 10, top 20, and the
    // positions expected in the HTML are derived from these numbers.
    void Pages(int count) {
        for (int p = 1; p <= count; ++p)
            report.AddPage().Memo("M" + IntToStr(p), 10, 20, 200, 20, "Page " + IntToStr(p));
    }
    void Export(const QString& name = "a.htm") { KXExportTo(report, filter, cp936::FromUnicode(Path(name))); }
};

TEST_F(HtmlRun, OneFilePerPageWithANavigator) {
    Pages(3);
    Export();
    // The first page keeps the given name, and later ones put a four-digit page number before the
    // extension.
    const std::string first = File("a.htm"), second = File("a0002.htm"), third = File("a0003.htm");
    ASSERT_FALSE(third.empty());
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the file begins with this text.
    EXPECT_EQ(first.rfind("<HTML>\r\n<HEAD>\r\n<TITLE></TITLE>\r\n<META HTTP-EQUIV=\"Content-Style-Type\" "
                          "CONTENT=\"text/css\" CHARSET=\"gbk\">\r\n<STYLE>\r\n<!--\r\n",
                          0),
              0u);
    // The navigator starts at 1123, the height of the page, and so lies directly below its
    // content, indented by the 38-pixel margin.
    const std::string nav = "<DIV STYLE=\"position: absolute; top: 1123px; left: 38px; font: 18pt ";
    EXPECT_TRUE(Has(second, nav));
    // The middle page of three has all four targets: first and previous both lead to a.htm, next
    // and last both to a0003.htm.
    EXPECT_TRUE(Has(second, "<A HREF=\"a.htm\" TITLE=\"" + Ansi("第一页") + "\">"));
    EXPECT_TRUE(Has(second, "<A HREF=\"a.htm\" TITLE=\"" + Ansi("上一页") + "\">"));
    EXPECT_TRUE(Has(second, "<A HREF=\"a0003.htm\" TITLE=\"" + Ansi("下一页") + "\">"));
    EXPECT_TRUE(Has(second, "<A HREF=\"a0003.htm\" TITLE=\"" + Ansi("最后一页") + "\">"));
    // On the last page the next and last links keep their title and text but lose HREF, so the
    // navigator looks the same on each page without leading nowhere. The first page does this with
    // its first link.
    EXPECT_TRUE(Has(third, "<A TITLE=\"" + Ansi("下一页") + "\">" + Ansi("下一页") + "</A>&nbsp;<A TITLE=\"" +
                               Ansi("最后一页") + "\">"));
    EXPECT_TRUE(Has(first, "<A TITLE=\"" + Ansi("第一页") + "\">" + Ansi("第一页") + "</A>"));
    EXPECT_TRUE(Has(first, "color: 0000FF; background: FFFFFF\">")) << "RRGGBB of the Windows colour";
    // The closing text is exactly 28 characters long. On a shorter string the subtraction would
    // wrap around and substr would throw, so the files must exist by now.
    for (const std::string* page : {&first, &second, &third})
        EXPECT_EQ(page->substr(page->size() - 28), "</DIV>\r\n\r\n</BODY>\r\n</HTML>\r\n");
}

TEST_F(HtmlRun, SingleFileStacksThePages) {
    Pages(3);
    filter.SingleFile = true;
    Export();
    const std::string html = File("a.htm");
    EXPECT_FALSE(QFile::exists(Path("a0002.htm")));
    EXPECT_EQ(Count(html, "<HTML>"), 1u);
    EXPECT_EQ(Count(html, "</BODY>"), 1u);
    EXPECT_FALSE(Has(html, "<STYLE>"));
    // Text lines 2 pixels inside the memo, below the 38-pixel margin, one page (1123 + 2) further
    // down per page.
    EXPECT_TRUE(Has(html, "top: 60px; left: 50px; width: "));
    // The first line lies at 38 + 20 + 2 = 60. The second page adds 1125, giving 1185, and the
    // third adds 2250, giving 2310.
    EXPECT_TRUE(Has(html, "top: 1185px; left: 50px; width: "));
    EXPECT_TRUE(Has(html, "top: 2310px; left: 50px; width: "));
    // The rules are placed at whole page heights, 1123 and 2 * 1123 = 2246, without the 2 pixels
    // that the text positions add per page. They stand between pages only, so three pages have
    // two.
    EXPECT_TRUE(
        Has(html, "<DIV STYLE=\"position: absolute; top:1123px\"><HR SIZE= 2 WIDTH= 784 NOSHADE></DIV>\r\n"));
    EXPECT_TRUE(
        Has(html, "<DIV STYLE=\"position: absolute; top:2246px\"><HR SIZE= 2 WIDTH= 784 NOSHADE></DIV>\r\n"));
    EXPECT_EQ(Count(html, "<HR "), 2u);
}

TEST_F(HtmlRun, WithoutSeparateFilesEveryPageEndsWithARule) {
    Pages(2);
    // Switching this off does not join the pages: SingleFile is still off, so the second page
    // again gets a file of its own. What changes is that a rule at 2 * 1123 = 2246 closes the page
    // and no navigator links are written.
    filter.SeparateFilePerPage = false;
    Export();
    const std::string second = File("a0002.htm");
    EXPECT_TRUE(Has(second,
                    "<DIV STYLE=\"position: absolute; top: 2246px\"><HR SIZE= 2 WIDTH= 784 NOSHADE></DIV>\r\n"
                    "\r\n</BODY>"));
    EXPECT_FALSE(Has(second, "<A "));
}

TEST_F(HtmlRun, TextBlocksAndFrames) {
    ExportPageDouble& page = report.AddPage();
    TKXMemoView& framed = page.Memo("Framed", 10, 20, 100, 20, "a b");
    framed.SetFrameVisible(true);
    framed.Font().SetStyle({fsItalic, fsUnderline});
    page.Memo("Data", 10, 60, 300, 20, "<script>alert(1)</script> & \"q\"");
    Export();
    const std::string html = File("a.htm");
    // The frame is an empty block of its own, apart from the text. It starts at the memo's corner
    // plus the margin, 20 + 38 = 58 and 10 + 38 = 48, and measures one pixel more than the memo
    // each way, 101 by 21.
    EXPECT_TRUE(Has(html, "<DIV STYLE=\"font: 0pt; position: absolute; top: 58px; left: 48px; width: 101px; "
                          "height: 21px; border-top: 1px solid #000000; border-right: 1px solid #000000; "
                          "border-bottom: 1px solid #000000; border-Left: 1px solid #000000;\"></DIV>\r\n"));
    EXPECT_TRUE(Has(html, "width: 50px; font: italic 10pt Arial; text-decoration: underline; color: "
                          "#000000\">a&nbsp;b</DIV>\r\n"))
        << html;
    EXPECT_TRUE(Has(html, "; text-decoration: underline; color: #000000\">a&nbsp;b</DIV>\r\n"));
    // Markup characters in a memo must come out as entities, or report data could add tags to the
    // page. Blanks become non-breaking ones, which keeps runs of them from collapsing in a
    // browser.
    EXPECT_TRUE(Has(html, "\">&lt;script&gt;alert(1)&lt;/script&gt;&nbsp;&amp;&nbsp;&quot;q&quot;</DIV>"));
    EXPECT_FALSE(Has(html, "<script>"));
    // Only this option differs from the first export. The 0pt font belongs to the frame block
    // alone, so its absence shows that the frame is gone while the text stays.
    filter.ExportFrames = false;
    Export("b.htm");
    const std::string plain = File("b.htm");
    EXPECT_FALSE(Has(plain, "font: 0pt"));
    EXPECT_TRUE(Has(plain, ">a&nbsp;b</DIV>"));
}

TEST_F(HtmlRun, PicturesStayInTheImageFolderAndCanBeShared) {
    for (int p = 1; p <= 2; ++p) {
        ExportPageDouble& page = report.AddPage();
        page.Place<TKXPictureView>("Logo", 10, 10, 40, 30).SetPicture(QuarterPicture(40, 30).get());
    }
    // A relative folder is taken from the place of the HTML file, not from the working directory:
    // the picture is found in img under the test's folder.
    filter.ImageDir = "img";
    filter.SingleFile = true;
    std::vector<std::pair<AnsiString, int>> saved;
    // Runs before each picture is saved and may change how it is stored. Clearing `unique` lets
    // pictures of equally named objects share a file, which suits a logo repeated on each page but
    // would be wrong for pictures that differ.
    filter.BeforeSaveGraphic = [](TKXMainExportFilter*, const AnsiString& name, bool& unique, int&,
                                  const AnsiString& alt) {
        EXPECT_EQ(name, "Logo");
        EXPECT_EQ(alt, "Logo");
        unique = false; // the same object name on every page: one file
    };
    // Called once per picture object, also for the second one that reuses the file; both calls
    // therefore report index 0.
    filter.AfterSaveGraphic = [&](TKXMainExportFilter*, const AnsiString& name, int index) {
        saved.emplace_back(name, index);
    };
    Export();
    EXPECT_EQ(saved, (std::vector<std::pair<AnsiString, int>>{{"Logo", 0}, {"Logo", 0}}));
    const QStringList files = QDir(Path("img")).entryList(QDir::Files);
    EXPECT_EQ(files, QStringList{"a_I0001.jpg"});
    const std::string html = File("a.htm");
    // With an image folder set, the source is the picture's full path. Both pages must refer to
    // the same one.
    const std::string tag = "<IMG SRC=\"" + cp936::FromUnicode(Path("img/a_I0001.jpg")) + "\" ALT=\"Logo\">";
    EXPECT_EQ(Count(html, tag), 2u);
}

// A picture object far larger than its page (9.8 m a side, the largest a layout holds) is drawn
// only where it lies on the page, at the export's resolution: its picture file is the part from
// the object's corner to the page's edge, and the page places it there.
TEST_F(HtmlRun, APictureLargerThanThePageIsDrawnOnlyOnThePage) {
    ExportPageDouble& page = report.AddPage();
    page.Place<TKXPictureView>("Huge", 100, 20, 37039, 37039).SetPicture(QuarterPicture(80, 60).get());
    Export();
    const QStringList pictures = QDir(dir.path()).entryList({"*.jpg"}, QDir::Files);
    ASSERT_EQ(pictures, QStringList{"a_I0001.jpg"});
    const QImage picture(Path(pictures.front()));
    // The picture runs from the object's corner at 100, 20 to the page's edge, plus one pixel each
    // way. The width in the HTML below leaves that extra pixel out.
    EXPECT_EQ(picture.size(), QSize(page.ScreenWidth() - 100 + 1, page.ScreenHeight() - 20 + 1));
    const std::string html = File("a.htm");
    EXPECT_TRUE(Has(html, "width: " + std::to_string(page.ScreenWidth() - 100) + "px")) << html;
}

TEST_F(HtmlRun, RegistersItself) {
    const int count = KXExportFilterCount();
    bool found = false;
    // Other filters may be registered too and their order is not fixed here, so the whole list is
    // searched for the description.
    for (int i = 0; i < count; ++i)
        found = found || KXGetExportFilterInfo(i).FilterDesc == Ansi("Html 文件 (*.htm)");
    EXPECT_TRUE(found);
}

// --- MHT ---------------------------------------------------------------------------------------------

// Lists every part of the message: content type, transfer encoding, location and the decoded
// payload's size and SHA-256, one part a line.
const char* kMimeLister = R"(
import email, hashlib, sys
message = email.message_from_bytes(open(sys.argv[1], 'rb').read())
print(message.get_content_type(), message.is_multipart(), message.get_param('type'),
      [type(d).__name__ for d in message.defects])
for part in message.get_payload():
    if part.defects: print('defects', part.defects)
    data = part.get_payload(decode=True) or b''
    print(part.get_content_type(), part.get('Content-Transfer-Encoding'), part.get('Content-Location'),
          part.get_content_charset(), len(data), hashlib.sha256(data).hexdigest())
)";

// Lower-case hexadecimal, the same form as Python's hexdigest, so that the two can be compared as
// text.
std::string Sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// The HTML of an MHT archive: its first part, decoded from base64.
std::string MhtHtml(const std::string& mht) {
    // The first match must be the HTML part's location line, so this works only for archives whose
    // page name ends in .htm and whose HTML part comes first.
    const std::string start = ".htm\r\n\r\n"; // the end of the HTML part's location
    const size_t from = mht.find(start) + start.size();
    // The delimiter is searched without its ending, so the part ends correctly both before a
    // picture part and before the closing delimiter, which has two more dashes.
    const size_t to = mht.find("\r\n--===Test MHT by Velk===", from);
    // Qt's decoder skips characters outside the base64 alphabet by default, so the line breaks in
    // the part need not be removed.
    return QByteArray::fromBase64(QByteArray::fromStdString(mht.substr(from, to - from))).toStdString();
}

TEST_F(HtmlRun, MhtPartsReadByAnIndependentMimeReader) {
    BuildShowcase(report);
    filter.ShowDialog = false;
    // The same pictures written as files, to compare with the decoded parts.
    filter.SingleFile = true;
    Export("files.htm");
    // A second report with the same content feeds the MHT run, so its pictures must match the
    // files of the first run byte for byte.
    ExportReportDouble again;
    BuildShowcase(again);
    TKXHTMExport mht;
    mht.ShowDialog = false;
    mht.CreateMHTFile = true;
    // The name given still ends in .htm; the filter changes it to files.mht. The pictures written
    // before stay beside it and serve as the expected payloads.
    KXExportTo(again, mht, cp936::FromUnicode(Path("files.htm")));
    ASSERT_TRUE(QFile::exists(Path("files.mht")));
    // Without Python the archive is checked only for its existence, and the comparison of the
    // parts is left out.
    if (!RequirePythonModule("email", "python3")) return;
    const QString out = QString::fromUtf8(RunPython(kMimeLister, {Path("files.mht")}));
    QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    // The lister prints one line for the message, then one per part in file order. The empty list
    // at the end means that the reader found no defects in the structure.
    EXPECT_EQ(lines.takeFirst(), "multipart/related True text/html []");
    const std::string html = ReadBytes(Path("files.mht"));
    EXPECT_TRUE(lines.takeFirst().startsWith("text/html base64 http://kxreport.invalid/files.htm gbk "));
    QStringList expected;
    // The showcase holds six pictures, numbered from 1 with four digits. None in the expected line
    // is what Python prints for a part without a charset.
    for (int i = 1; i <= 6; ++i) {
        const QString name = QString("files_I%1.jpg").arg(i, 4, 10, QChar('0'));
        const std::string bytes = ReadBytes(Path(name));
        ASSERT_FALSE(bytes.empty()) << name.toStdString();
        expected << QString("image/jpeg base64 http://kxreport.invalid/%1 None %2 %3")
                        .arg(name)
                        .arg(bytes.size())
                        .arg(QString::fromStdString(Sha256(bytes)));
    }
    EXPECT_EQ(lines.join("\n").toStdString(), expected.join("\n").toStdString()) << out.toStdString();
    // Inside the archive the source is the bare file name. A reader resolves it against the page's
    // own location, which gives exactly the location of the picture part.
    EXPECT_TRUE(Has(MhtHtml(html), "<IMG SRC=\"files_I0001.jpg\" ALT=\"Logo\">"));
    EXPECT_EQ(html.substr(html.size() - 28), "--===Test MHT by Velk===--\r\n");
}

TEST_F(HtmlRun, MhtWithoutPicturesIsOneHtmlPartAndTheCloseDelimiter) {
    Pages(1);
    filter.CreateMHTFile = true;
    Export();
    EXPECT_FALSE(QFile::exists(Path("a.htm")));
    const std::string mht = File("a.mht");
    EXPECT_EQ(mht.rfind("MIME-Version: 1.0\r\n"
                        "Content-Type: multipart/related;\r\n\tboundary=\"===Test MHT by Velk===\";\r\n"
                        "\ttype=\"text/html\"\r\n\r\n",
                        0),
              0u);
    EXPECT_EQ(mht.substr(mht.size() - 30), "\r\n--===Test MHT by Velk===--\r\n");
    // The closing delimiter has two more dashes before its line break and so does not match this
    // text.
    EXPECT_EQ(Count(mht, "--===Test MHT by Velk===\r\n"), 1u) << "one delimiter, opening the HTML part";
    EXPECT_TRUE(Has(mht, "Content-Type: text/html; charset=gbk\r\nContent-Transfer-Encoding: base64\r\n"
                         "Content-Location:http://kxreport.invalid/a.htm\r\n\r\n"));
    EXPECT_TRUE(filter.SingleFile) << "an MHT export switches SingleFile on";
    const std::string page = MhtHtml(mht);
    EXPECT_EQ(page.substr(page.size() - 9), "</HTML>\r\n");
    if (!RequirePythonModule("email", "python3")) return;
    const QStringList lines =
        QString::fromUtf8(RunPython(kMimeLister, {Path("a.mht")})).split('\n', Qt::SkipEmptyParts);
    // One line for the message and one for its single part; a picture part would add a third.
    ASSERT_EQ(lines.size(), 2) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], "multipart/related True text/html []");
    EXPECT_TRUE(lines[1].startsWith("text/html base64 http://kxreport.invalid/a.htm gbk "))
        << lines[1].toStdString();
    // The payload size stands between blanks after the charset, so an empty part would show as a
    // lone 0.
    EXPECT_FALSE(lines[1].contains(" 0 ")) << "the HTML part is not empty";
}

// File names become URLs in links and picture sources: "#", "?", "%" and blanks are escaped,
// so that "报表 #1.htm" links to its second page and not to itself.
TEST_F(HtmlRun, LinksAndPictureSourcesEscapeUrlCharacters) {
    Pages(2);
    // The picture goes on the second page, so that its source can be checked in the file whose
    // name has the page number added.
    report.Pages.back()
        ->Place<TKXPictureView>("Pic", 10, 60, 80, 60)
        .SetPicture(QuarterPicture(80, 60).get());
    Export(QString::fromUtf8("报表 #1.htm"));
    const std::string first = File(QString::fromUtf8("报表 #1.htm"));
    const std::string second = File(QString::fromUtf8("报表 #10002.htm"));
    ASSERT_FALSE(second.empty());
    // The blank becomes %20 and "#" becomes %23, while the Chinese characters stay as code page
    // bytes. Unescaped, a browser would take all that follows "#" as a fragment of the page.
    EXPECT_TRUE(Has(first, "HREF=\"" + Ansi("报表%20%2310002.htm") + "\" ")) << first;
    EXPECT_TRUE(Has(second, "HREF=\"" + Ansi("报表%20%231.htm") + "\" ")) << second;
    EXPECT_TRUE(Has(second, "%20%231_I0001.jpg\"")) << second;
    // The percent sign is escaped as well, to %25; otherwise a name containing "%20" would be read
    // back as a blank.
    EXPECT_EQ(KXEscapeURL("a%b?c d#e.htm"), "a%25b%3Fc%20d%23e.htm");
}

// Pages of an earlier, longer export to the same name are removed; other files stay.
TEST_F(HtmlRun, FewerPagesRemoveTheEarlierExtraPages) {
    Pages(3);
    Export();
    ASSERT_TRUE(QFile::exists(Path("a0003.htm")));
    // This file has the page number of a leftover but another base name, so it must survive the
    // clean-up.
    QFile other(Path("b0002.htm"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    ExportReportDouble shorter;
    shorter.AddPage().Memo("M", 10, 20, 200, 20, "only");
    KXExportTo(shorter, filter, cp936::FromUnicode(Path("a.htm")));
    EXPECT_TRUE(QFile::exists(Path("a.htm")));
    EXPECT_FALSE(QFile::exists(Path("a0002.htm")));
    EXPECT_FALSE(QFile::exists(Path("a0003.htm")));
    EXPECT_TRUE(QFile::exists(Path("b0002.htm")));
}

// A memo longer than its box: only the lines drawn inside the box become text blocks.
TEST_F(HtmlRun, ClippedMemoLinesAreNotExported) {
    ExportPageDouble& page = report.AddPage();
    page.Memo("Before", 10, 0, 200, 20, "before");
    // The box is 16 pixels high and has room for the first line only. The After memo begins right
    // at its lower edge, 20 + 16 = 36, where the further lines would otherwise run into its text.
    page.Memo("Long", 10, 20, 200, 16, "memo line 1\r\nmemo line 2\r\nmemo line 3\r\nmemo line 4");
    page.Memo("After", 10, 36, 200, 20, "after");
    Export();
    const std::string html = File("a.htm");
    EXPECT_TRUE(Has(html, ">memo&nbsp;line&nbsp;1</DIV>"));
    for (const char* clipped : {"line&nbsp;2", "line&nbsp;3", "line&nbsp;4"})
        EXPECT_FALSE(Has(html, clipped)) << clipped;
    EXPECT_TRUE(Has(html, ">after</DIV>"));
}

} // namespace

namespace {

TEST(ExportFilterProperties, PublishedByName) {
    TKXHTMExport html;
    struct Case {
        const char* Name;
        Variant Value;
        const char* Back; // enumerations read back as their ordinal
    };
    // Enumerations are set by the name of their value and read back as numbers. Numbers come back
    // in decimal, so 0x123456 reads as 1193046.
    const Case cases[] = {
        {"ExportImageFormat", Variant("ifBMP"), "2"},
        {"JPEGQuality", Variant(50), "50"},
        {"ScaleX", Variant(1.5), "1.5"},
        {"PixelFormat", Variant("pf8bit"), "3"},
        {"LinkTextNext", Variant("next"), "next"},
        {"LinkBackColor", Variant(0x123456), "1193046"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(KXSetPropValue(&html, c.Name, c.Value));
        Variant back;
        ASSERT_TRUE(KXGetPropValue(&html, c.Name, back));
        EXPECT_EQ(back.AsString(), c.Back);
    }
    for (const char* name : {"ShowDialog", "CreateMHTFile"})
        ASSERT_TRUE(KXSetPropValue(&html, name, Variant(true)));
    // Reading the members directly shows that a value set by name reaches the filter itself and
    // not just the property lookup.
    EXPECT_TRUE(html.ShowDialog);
    EXPECT_TRUE(html.CreateMHTFile);
    EXPECT_EQ(html.ExportImageFormat, ifBMP);
    EXPECT_EQ(html.PixelFormat, pf8bit);
}

} // namespace
