/*
 * Saves small workbooks through TvynHTMLWriter into a temporary folder and checks the files it
 * leaves there. The main file is a frameset that points into report_files, which holds the tab
 * bar, a page for each sheet and the pictures. Most expectations are whole stretches of HTML, so a
 * changed blank or line end fails them. The last test loads a saved page in Chromium and looks for
 * a fill colour in the screenshot.
 */
#include "component/KXReport/output/workbook/workbook_showcase.h"
#include "output/workbook/html_writer.h"

#include "platform/storage/external_reader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened is reported here and then read as empty text; an ASSERT is not
// possible in a function that returns a value. The file is opened without text mode, so CR LF
// reaches the comparison unchanged.
std::string ReadFile(const QString& fileName) {
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return file.readAll().toStdString();
}

// Lines written with CR LF, given here with "\n".
std::string Crlf(std::string text) {
    // After the insert the LF stands at at + 1, so the search goes on from at + 2; starting any
    // earlier would find the same LF again without end. The text given must not contain CR LF
    // already.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        text.insert(at, "\r");
    return text;
}

// Each test gets its own folder, removed with the fixture, so files of one test cannot satisfy
// another.
class HtmlWriterTest : public ::testing::Test {
  protected:
    QString Path(const char* name) const { return FDir.filePath(name); }
    void Save(TvynXLSWorkbook& book) { TvynHTMLWriter().Save(book, Path("report.htm").toStdString()); }
    QTemporaryDir FDir;
};

} // namespace

TEST(HtmlWriter, EscapesTextByteByByte) {
    struct Case {
        const char* Text;
        const char* Html;
    };
    // A blank after another character stays plain, while a leading or repeated one becomes &nbsp;
    // so that the browser does not drop it. CR LF counts as one line break, not two. The last row
    // holds double-byte characters, whose bytes must pass through unchanged.
    for (const Case& c : std::vector<Case>{{"a  b", "a &nbsp;b"},
                                           {" a", "&nbsp;a"},
                                           {"1<2>0", "1&lt;2&gt;0"},
                                           {"a\r\nb\nc\rd", "a<BR>b<BR>c<BR>d"},
                                           {"\"x\" & y", "&quot;x&quot; &amp; y"},
                                           {"\xD6\xD0 \xCE\xC4", "\xD6\xD0 \xCE\xC4"}}) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(TvynHTMLWriter::EscapeText(c.Text), c.Html);
    }
    // The colour value keeps red in its lowest byte: 0x3366CC is blue 33, green 66, red CC, and
    // HTML wants red first.
    EXPECT_EQ(TvynHTMLWriter::ColorText(0x3366CC), "#cc6633");
}

// The main file and the tab bar, whole, titled with the file's name without its folder; the
// files beside them.
TEST_F(HtmlWriterTest, FramesetTabBarAndFiles) {
    TvynXLSWorkbook book;
    TPicture picture;
    picture.Bitmap()->SetWidth(4);
    picture.Bitmap()->SetHeight(3);
    // The false makes the sheet borrow the picture instead of copying it, so the picture has to
    // live until Save is done.
    book.AddSheet()->AddImage(0, 0, 1, 1, &picture, false);
    book.AddSheet()->SetName("Two & more");
    Save(book);
    const std::string head = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">\n<HTML>\n<HEAD>\n"
                             " <META http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">\n"
                             " <TITLE>\n  report\n </TITLE>\n";
    EXPECT_EQ(ReadFile(Path("report.htm")),
              Crlf(head +
                   "</HEAD>\n"
                   " <FRAMESET rows=\"39,*\" border=0 width=0 frameborder=no framespacing=0>\n"
                   "  <FRAME name=\"header\" src=\"report_files/header.htm\" marginwidth=0 marginheight=0>\n"
                   "  <FRAME name=\"sheet\" src=\"report_files/Sheet0.htm\">\n"
                   " </FRAMESET>\n</HTML>\n"));
    EXPECT_EQ(
        ReadFile(Path("report_files/header.htm")),
        Crlf(head +
             "<STYLE>\n <!--\nA { text-decoration:none; color:#000000; font-size:9pt; } A:Active { color "
             ": #0000E0}\n-->\n</STYLE>\n</HEAD>\n<BODY topmargin=0 leftmargin=0 bgcolor=\"#808080\">\n"
             "<TABLE border=0 cellspacing=1 height=100%>\n <TR height=10><TD>\n <TR>\n"
             "<td bgcolor=\"#FFFFFF\" nowrap><b><small><small>&nbsp;<A href=\"Sheet0.htm\" "
             "target=sheet><font face=\"Arial\">Sheet1</FONT></A>&nbsp;</small></small></b></td>\n"
             "<td bgcolor=\"#FFFFFF\" nowrap><b><small><small>&nbsp;<A href=\"Sheet1.htm\" "
             "target=sheet><font face=\"Arial\">Two & more</FONT></A>&nbsp;</small></small></b></td>\n"
             "</TR>\n</TABLE>\n</BODY>\n</HTML>\n"));
    // Page files are numbered from 0 by sheet position, whatever the sheet is called: Sheet1 is in
    // Sheet0.htm.
    EXPECT_TRUE(QFile::exists(Path("report_files/Sheet0.htm")));
    EXPECT_TRUE(QFile::exists(Path("report_files/Sheet1.htm")));
    // Reading the picture back at 4 by 3 shows that a real bitmap was written, not just a file of
    // that name.
    EXPECT_EQ(QImage(Path("report_files/Sheet0_p0.bmp")).size(), QSize(4, 3));
}

// Without spans the first row carries the widths; classes are shared and numbered from 1.
TEST_F(HtmlWriterTest, SheetWithoutSpans) {
    TvynXLSWorkbook book;
    TvynXLSWorksheet* sheet = book.AddSheet();
    TvynXLSRange* a = sheet->Range(0, 0, 0, 0);
    a->SetValue("a");
    for (int side : {vynbBottom, vynbLeft, vynbRight, vynbTop})
        a->Borders().Items(side).LineStyle = 1;
    sheet->Range(1, 0, 1, 0)->SetValue(2);
    // Equal borders let both cells use the one class c2, and their equal fonts share c1.
    sheet->Range(1, 0, 1, 0)->Borders() = a->Borders();
    // Widths count 1/256 of a character 7 pixels wide: 2560 is 10 characters or 70 pixels. With
    // the default column of 63 the table comes to 133.
    sheet->Col(1)->Width = 2560;
    Save(book);
    const std::string page = ReadFile(Path("report_files/Sheet0.htm"));
    // If the marker is absent, find gives npos and substr throws, which fails the test at this
    // point.
    const std::string body = page.substr(page.find("  <STYLE>"));
    EXPECT_EQ(
        body,
        Crlf("  <STYLE>\n"
             ".c0 { border-collapse:collapse } \n"
             ".c1 { font-family : 'Arial'; font-size : 10pt; font-weight : normal; font-style : normal;  "
             "text-decoration : none ; color : #000000 } \n"
             ".c2 { border:.5pt solid #000000;  vertical-align:text-bottom;  } \n"
             "  </STYLE>\n</HEAD>\n<BODY>\n<FORM>\n"
             "<TABLE style=\"width:133px;height:19px\" class=c0 >\n"
             " <TR style=\"height:19px\" >\n"
             "  <TD style=\"width:63px\" CLASS=c2>\n  <SPAN CLASS=c1>a</SPAN>\n  </TD>\n"
             "  <TD style=\"width:70px\" CLASS=c2>\n  <SPAN CLASS=c1>2</SPAN>\n  </TD>\n"
             " </TR>\n </TABLE>\n</FORM>\n</BODY>\n</HTML>\n"));
}

// A merged range adds a first row of height 0 whose cells carry the widths.
TEST_F(HtmlWriterTest, SheetWithSpans) {
    TvynXLSWorkbook book;
    TvynXLSWorksheet* sheet = book.AddSheet();
    // The arguments are left, top, right, bottom, counted from 0, so this is A1:B2.
    TvynXLSRange* merged = sheet->Range(0, 0, 1, 1);
    merged->SetValue("m");
    merged->HAlign = 2;
    merged->VAlign = 1;
    merged->FillPattern = 17;
    merged->ForeColor = clYellow;
    Save(book);
    const std::string page = ReadFile(Path("report_files/Sheet0.htm"));
    const std::string table = page.substr(page.find("<TABLE"));
    // Two default columns of 63 pixels make 126 and two rows of 19 make 38. The merged cell stands
    // in the first real row, and the second is written without cells because the span already
    // covers it.
    EXPECT_EQ(table, Crlf("<TABLE style=\"width:126px;height:38px\" class=c0 >\n"
                          " <TR style=\"height:0px\" >\n"
                          "  <TD style=\"width:63px\">\n  </TD>\n"
                          "  <TD style=\"width:63px\">\n  </TD>\n"
                          " </TR>\n"
                          " <TR style=\"height:19px\" >\n"
                          "  <TD rowspan=2 colspan=2 CLASS=c2>\n  <SPAN CLASS=c1>m</SPAN>\n  </TD>\n"
                          " </TR>\n"
                          " <TR style=\"height:19px\" >\n"
                          " </TR>\n"
                          " </TABLE>\n</FORM>\n</BODY>\n</HTML>\n"));
    // The fore colour of the pattern becomes the background, and the class has no border part
    // since none was set.
    EXPECT_NE(page.find(".c2 {  background-color:#ffff00; vertical-align:middle; text-align:center; }"),
              std::string::npos);
}

TEST_F(HtmlWriterTest, UnwritableFolderRaises) {
    TvynXLSWorkbook book;
    // The folder "missing" is never made, and the writer does not create the main file's own
    // folder, so creating the file fails.
    EXPECT_THROW(TvynHTMLWriter().Save(book, Path("missing/report.htm").toStdString()), EFCreateError);
}

// The showcase in a browser, as a picture to look at: KX_KEEP_SCREENSHOT=<file.png> keeps it.
TEST_F(HtmlWriterTest, ChromiumRendersTheShowcase) {
    const QString chromium = RequireProgram("chromium", "chromium");
    // Without the browser there is nothing to render, and the test ends here.
    if (chromium.isEmpty()) return;
    auto picture = ShowcasePicture();
    TvynXLSWorkbook book;
    BuildShowcase(book, *picture);
    Save(book);
    const QString png = Path("sheet0.png");
    // The profile lies in the temporary folder, so the run neither reads nor changes a user's own
    // browser profile.
    const ReaderResult result = RunReader(
        chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--user-data-dir=" + Path("chromium-profile"), "--window-size=900,700",
                   "--screenshot=" + png, "file://" + Path("report_files/Sheet0.htm")});
    EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
    const QImage shot(png);
    // The checks below read pixels, so a missing or unreadable screenshot has to stop the test.
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(900, 700));
    // The picture is kept before the colour check, so it is there to look at when that check
    // fails.
    if (const QByteArray keep = qgetenv("KX_KEEP_SCREENSHOT"); !keep.isEmpty())
        shot.save(QString::fromUtf8(keep));
    // The fill colour of C3:D3 shows up.
    bool filled = false;
    // Looking at every second pixel both ways is enough: a solid area of 2 by 2 pixels or more
    // always contains one of them. Both loops stop at the first match.
    for (int y = 0; y < shot.height() && !filled; y += 2)
        for (int x = 0; x < shot.width() && !filled; x += 2)
            filled = shot.pixelColor(x, y) == QColor(0xCC, 0x66, 0x33);
    EXPECT_TRUE(filled);
}
