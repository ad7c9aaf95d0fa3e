/*
 * Writes report pages as HTML made of absolutely positioned DIVs. BeginExport fixes the file
 * names; PageContentReady then takes one page per call, shifts its objects by the margins and
 * writes header, boxes with pictures, texts and page end to the shared Stream. SavedPictures lists
 * the pictures written so far, so that a later object can refer to one of them. For an MHT file
 * the pictures gather in FPictureParts, and EndExport rewrites Stream as one multipart message;
 * otherwise it has leftover page files of a longer export removed.
 */
#include "output/export/html_export.h"

#include "core/base/designer_contract.h"
#include "core/base/file_names.h"
#include "core/base/resource_manager.h"
#include "core/base/text_helpers.h"
#include "core/objects/memo_view.h"
#include "output/export/html_export_dialog.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/typinfo.h"

#include <QByteArray>

#include <cctype>
#include <cmath>

namespace {

const TPropTable& HTMExportProperties() {
    using T = TKXHTMExport;
    static const TPropTable table =
        PropertyTableBuilder<T>()
            .Property("PixelFormat", KXPixelFormatType(), &T::PixelFormat, &T::PixelFormat)
            .Default(pf24bit)
            .Property("ImageDir", TypeInfo::String(), &T::ImageDir, &T::ImageDir)
            .Property("LinkTextFirst", TypeInfo::String(), &T::LinkTextFirst, &T::LinkTextFirst)
            .Property("LinkTextPrev", TypeInfo::String(), &T::LinkTextPrev, &T::LinkTextPrev)
            .Property("LinkTextNext", TypeInfo::String(), &T::LinkTextNext, &T::LinkTextNext)
            .Property("LinkTextLast", TypeInfo::String(), &T::LinkTextLast, &T::LinkTextLast)
            .Object("LinkFont", &T::GetLinkFont, &T::SetLinkFont)
            .Property("LinkBackColor", TypeInfo::TColor(), &T::LinkBackColor, &T::LinkBackColor)
            .Property("LinkHoverForeColor", TypeInfo::TColor(), &T::LinkHoverForeColor,
                      &T::LinkHoverForeColor)
            .Property("LinkHoverBackColor", TypeInfo::TColor(), &T::LinkHoverBackColor,
                      &T::LinkHoverBackColor)
            .Property("LinkImgSRCFirst", TypeInfo::String(), &T::LinkImgSRCFirst, &T::LinkImgSRCFirst)
            .Property("LinkImgSRCNext", TypeInfo::String(), &T::LinkImgSRCNext, &T::LinkImgSRCNext)
            .Property("LinkImgSRCPrev", TypeInfo::String(), &T::LinkImgSRCPrev, &T::LinkImgSRCPrev)
            .Property("LinkImgSRCLast", TypeInfo::String(), &T::LinkImgSRCLast, &T::LinkImgSRCLast)
            .Property("SeparateFilePerPage", TypeInfo::Boolean(), &T::SeparateFilePerPage,
                      &T::SeparateFilePerPage)
            .Default(true)
            .Property("ShowNavigator", TypeInfo::Boolean(), &T::ShowNavigator, &T::ShowNavigator)
            .Default(true)
            .Property("UseTextLinks", TypeInfo::Boolean(), &T::UseTextLinks, &T::UseTextLinks)
            .Default(true)
            .Property("OptimizeForIE", TypeInfo::Boolean(), &T::OptimizeForIE, &T::OptimizeForIE)
            .Default(true)
            .Property("SingleFile", TypeInfo::Boolean(), &T::SingleFile, &T::SingleFile)
            .Default(false)
            .Property("CreateMHTFile", TypeInfo::Boolean(), &T::CreateMHTFile, &T::CreateMHTFile)
            .Default(false)
            .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXHTMExport, TKXMainExportFilter, HTMExportProperties)

namespace {

constexpr int kHtmlFilterText = 47220; // "Html 文件"
constexpr TColor kNoFill = 0x1FFFFFFF;
// SavePicture and PackMHT must use the same boundary. The parts are base64, whose alphabet has no
// "-", so no line of their content can pass for a delimiter.
constexpr const char* kBoundary = "===Test MHT by Velk===";

// A part's name inside an MHT file as a browser writes it in a URL: UTF-8 with every byte but
// letters, digits and "-._~" percent-escaped. A Chinese name then reads the same in the page's
// IMG tag (code page 936) and in the part's header.
AnsiString MHTName(const AnsiString& fileName) {
    static const char digits[] = "0123456789ABCDEF";
    AnsiString result;
    for (const char c : cp936::ToUtf8(fileName)) {
        const auto byte = uint8_t(c);
        if (std::isalnum(byte) && byte < 0x80) {
            result += c;
        } else if (c == '-' || c == '.' || c == '_' || c == '~') {
            result += c;
        } else {
            // The high half of the byte gives the first digit, the low half the second: a blank,
            // 0x20, becomes "%20". The unsigned byte keeps both indexes within 0 to 15.
            result += '%';
            result += digits[byte >> 4];
            result += digits[byte & 15];
        }
    }
    return result;
}

// The absolute location of a part of an MHT file: the part's name alone under a host that
// never resolves, so that the archive names no folder of the machine that wrote it. Browsers
// serve such a location from the archive; a file URL they refuse.
AnsiString MHTLocation(const AnsiString& fileName) {
    return "http://kxreport.invalid/" + MHTName(fileName);
}

// The code page the engine's text is written in.
constexpr int kAnsiCodePage = 936;

AnsiString Hex(TColor color) {
    return KXColorToRGBHex(color);
}

AnsiString Px(int value) {
    return IntToStr(value) + "px; ";
}

bool IsMemoClass(const TKXView& view) {
    return view.ClassName() == "TKXMemoView" || view.ClassName() == "TKXCalcMemoView";
}

// Blanks become "&nbsp;" after the markup characters are escaped.
AnsiString LineText(const AnsiString& text) {
    // Escaping after the blanks were replaced would turn the "&" of each "&nbsp;" into "&amp;". In
    // this order "a <b" becomes "a&nbsp;&lt;b".
    AnsiString result;
    for (char c : KXEscapeHTML(text))
        result += c == ' ' ? AnsiString("&nbsp;") : AnsiString(1, c);
    return result;
}

// The CSS shorthand wants style and weight before size and name, as in "font: italic bold 9pt
// Arial". No semicolon ends the text, so the caller writes the one before its next property.
AnsiString FontText(const TFont& font) {
    AnsiString text = "font:";
    if (font.Style().Contains(fsItalic)) text += " italic";
    if (font.Style().Contains(fsBold)) text += " bold";
    text += " " + IntToStr(font.Size()) + "pt " + font.Name();
    if (font.Style().Contains(fsUnderline) || font.Style().Contains(fsStrikeOut)) {
        text += "; text-decoration:";
        if (font.Style().Contains(fsUnderline)) text += " underline";
        if (font.Style().Contains(fsStrikeOut)) text += " line-through";
    }
    return text;
}

AnsiString GraphicBytes(const TGraphic& graphic) {
    TStringStream stream;
    graphic.SaveToStream(stream);
    return stream.DataString();
}

} // namespace

AnsiString KXHTMLCharset(int codePage) {
    // 936 is declared as "gbk": the bytes written are code page 936, which holds characters
    // such as 〇 or 镕 that GB 2312 lacks, and strict readers replace those under "gb2312".
    static const std::pair<int, const char*> table[] = {
        {874, "ISO-8859-11"}, {932, "Windows-932"},  {936, "gbk"},         {949, "Windows-949"},
        {950, "csbig5"},      {1200, "ISO-10646"},   {1250, "ISO-8859-2"}, {1251, "ISO-8859-5"},
        {1252, "ISO-8859-1"}, {1253, "ISO-8859-7"},  {1254, "ISO-8859-9"}, {1255, "ISO-8859-8"},
        {1256, "ISO-8859-6"}, {1257, "ISO-8859-13"},
    };
    for (const auto& [page, name] : table)
        if (page == codePage) return name;
    return {};
}

// A single pass, so an "&" brought in by a replacement is not escaped again. Working by bytes
// keeps Chinese text whole: the second byte of a code page 936 character is 0x40 or higher, above
// the five characters tested.
AnsiString KXEscapeHTML(const AnsiString& text) {
    AnsiString result;
    result.reserve(text.size());
    for (char c : text)
        switch (c) {
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '&':
            result += "&amp;";
            break;
        case '"':
            result += "&quot;";
            break;
        case '\'':
            result += "&#39;";
            break;
        default:
            result += c;
        }
    return result;
}

// One pass here too, so the "%" of a new "%20" stays: "50% a.htm" becomes "50%25%20a.htm". "/" is
// left alone, because PictureTag passes names with their folder.
AnsiString KXEscapeURL(const AnsiString& fileName) {
    AnsiString result;
    for (char c : fileName)
        switch (c) {
        case '%':
            result += "%25";
            break;
        case '#':
            result += "%23";
            break;
        case '?':
            result += "%3F";
            break;
        case ' ':
            result += "%20";
            break;
        default:
            result += c;
        }
    return result;
}

// No CR LF follows the last line, so callers add their own. 60 bytes give 80 characters, in lines
// of 76 and 4; empty input gives an empty result.
AnsiString KXBase64Lines(const AnsiString& bytes) {
    const QByteArray encoded = QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64();
    AnsiString result;
    for (qsizetype at = 0; at < encoded.size(); at += 76) {
        if (at > 0) result += "\r\n";
        result.append(encoded.constData() + at, size_t(std::min<qsizetype>(76, encoded.size() - at)));
    }
    return result;
}

TKXHTMExport::TKXHTMExport(TComponent* owner)
    : TKXMainExportFilter(owner), LinkFont(std::make_unique<TFont>()) {
    LinkTextFirst = KXLoadText(46796);
    LinkTextPrev = KXLoadText(46795);
    LinkTextNext = KXLoadText(46794);
    LinkTextLast = KXLoadText(46793);
    LinkFont->SetSize(18);
    LinkFont->SetColor(0xFF0000);
    CreateFile = 1;
    KXRegisterExportFilter(this, KXLoadText(kHtmlFilterText) + " (*.htm)", "*.htm");
}

// Defined here, where TMemoryStream is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete its object.
TKXHTMExport::~TKXHTMExport() = default;

void TKXHTMExport::SetLinkFont(TFont* font) {
    LinkFont->Assign(font);
}

int TKXHTMExport::ShowExportDialog() {
    int result = 1;
    if (ShowDialog) {
        TKXHTMLExportForm form(*this);
        result = form.Edit();
    }
    // Comes after the dialog, which is handed this filter and could change CreateMHTFile, and
    // before BeginExport, which derives the other names from FileName. "r.htm" becomes "r.mht".
    if (CreateMHTFile) FileName = ChangeFileExt(FileName, ".mht");
    return result;
}

void TKXHTMExport::BeginExport() {
    TKXMainExportFilter::BeginExport();
    PageFiles.clear();
    SavedPictures.clear();
    // An MHT file holds the HTML as one part, so all pages must go into one stream.
    SingleFile = SingleFile || CreateMHTFile;
    if (CreateMHTFile) FPictureParts = std::make_unique<TMemoryStream>();
    const AnsiString folder = ExtractFilePath(FileName);
    // PageFiles is indexed by PageNo, which counts from 0: the first page takes the export's own
    // name, and the file numbered 2 sits at index 1.
    PageFiles.push_back(FileName);
    for (int page = 2; page <= PageCount; ++page)
        PageFiles.push_back(folder + KXNumberedFileName(FileName, page, "htm"));
    ImageFolder = folder;
    // A blank ImageDir leaves the pictures in the export's folder, a path starting with "/" stands
    // by itself, and others go below that folder: "img" for "/out/r.htm" gives "/out/img/".
    const AnsiString dir = Trim(ImageDir);
    if (!dir.empty()) {
        // Made, when missing, with the first picture written into it (by the export's file set).
        ImageFolder = IncludeTrailingPathDelimiter(ExpandFileName(dir[0] == '/' ? dir : folder + dir));
    }
}

AnsiString TKXHTMExport::PageHeader() const {
    const AnsiString title = Report ? KXEscapeHTML(Report->Title()) : AnsiString();
    AnsiString header = "<HTML>\r\n<HEAD>\r\n<TITLE>" + title + "</TITLE>\r\n" +
                        "<META HTTP-EQUIV=\"Content-Style-Type\" CONTENT=\"text/css\" CHARSET=\"" +
                        KXHTMLCharset(kAnsiCodePage) + "\">\r\n";
    // Link styles are needed only where WritePageEnd can write a navigator. Its test is the same
    // but also asks for more than one page.
    if (!SingleFile && SeparateFilePerPage && ShowNavigator) {
        const AnsiString font = IntToStr(LinkFont->Size()) + "pt " + LinkFont->Name();
        const AnsiString normal = "; text-decoration: none; color: " + Hex(LinkFont->Color()) +
                                  "; background-color: " + Hex(LinkBackColor) + "}\r\n";
        header += "<STYLE>\r\n<!--\r\n";
        header += "  A:link {font: " + font + normal;
        header += "  A:visited {font: " + font + normal;
        header += "  A:hover {font: " + font + "; text-decoration: none; color: " + Hex(LinkHoverForeColor) +
                  "; background-color: " + Hex(LinkHoverBackColor) + "}\r\n";
        header += "-->\r\n</STYLE>";
    }
    return header + "\r\n</HEAD>\r\n\r\n<BODY BGCOLOR = \"#FFFFFF\">\r\n";
}

void TKXHTMExport::PageContentReady(TKXExportPage& page) {
    // Kept so that the navigator stands at the same left position on every page, whatever margin
    // later pages have.
    if (PageNo == 0) FFirstLeftMargin = page.GetspMargin(0);
    // The first page uses the stream that is already open. SingleFile alone decides whether later
    // pages get their own files; SeparateFilePerPage affects only link styles and page ends.
    if (!SingleFile && PageNo > 0)
        Stream = Files->Add(PageFiles[size_t(PageNo)]).OpenStream();
    if (!SingleFile || PageNo == 0) WriteString(*Stream, PageHeader());
    const int left = page.GetspMargin(0);
    // In one file the pages are stacked, each PageHeight + 2 below the one before: with height
    // 1000 and top margin 40, the third page (PageNo 2) starts at 40 + 2004 = 2044.
    const int top = page.GetspMargin(1) + (SingleFile ? (PageHeight + 2) * PageNo : 0);
    // Text runs hold their own coordinates, which WriteTexts uses without the object's, so both
    // are moved. This changes them in place and must happen once per page.
    for (auto& data : Objects) {
        data->Left += left;
        data->Top += top;
        for (TKXEFTextRec& run : data->GetTextRuns())
            run.X += left, run.Y += top;
    }
    // Boxes come first: positioned blocks without a z-index are painted in document order, so
    // fills written later would cover the texts.
    WriteBoxes(page);
    WriteTexts(page);
    WritePageEnd();
    if (!SingleFile && PageNo < PageCount - 1) Stream.reset();
}

void TKXHTMExport::WriteBoxes(TKXExportPage&) {
    for (auto& data : Objects) {
        ProcessMessages();
        const TKXReportView& view = *data->View;
        AnsiString picture, fill, borders;
        // PictureTag does more than build text: it may save the picture, and it then takes it from
        // the object, so it must run once per object.
        if (data->Kind == 2 && ExportImages && data->Picture()) picture = PictureTag(*data);
        if (ExportFrames && view.FillColor != kNoFill) fill = "; background-color: #" + Hex(view.FillColor);
        if (ExportFrames && IsMemoClass(view)) {
            // The top line supplies width and colour for all four borders; the other lines only
            // decide whether their side is drawn.
            const TKXFrameLine& line = view.TopFrame();
            const AnsiString s = IntToStr(line.GetspWidth()) + "px solid #" + Hex(line.Color);
            if (view.TopFrame().Visible) borders += "; border-top: " + s;
            if (view.RightFrame().Visible) borders += "; border-right: " + s;
            if (view.BottomFrame().Visible) borders += "; border-bottom: " + s;
            if (view.LeftFrame().Visible) borders += "; border-Left: " + s;
        }
        if (fill.empty() && borders.empty() && picture.empty()) continue;
        WriteString(*Stream, "<DIV STYLE=\"font: 0pt" + fill + "; position: absolute; top: " + Px(data->Top) +
                                 "left: " + Px(data->Left) + "width: " + Px(data->Width) +
                                 "height: " + IntToStr(data->Height + 1) + "px" + borders + ";\">" + picture +
                                 "</DIV>\r\n");
    }
}

void TKXHTMExport::WriteTexts(TKXExportPage&) {
    for (auto& data : Objects) {
        if (data->Kind != 0) continue;
        ProcessMessages();
        // The cast is unchecked and relies on Kind 0 being set only for views derived from
        // TKXCustomMemoView.
        const TFont& font = static_cast<const TKXCustomMemoView*>(data->View)->Font();
        // The block is two and a half times as wide as the run, 250 pixels for 100, so that a
        // browser whose font runs wider does not wrap the line.
        for (const TKXEFTextRec& run : data->GetTextRuns())
            WriteString(*Stream, "<DIV STYLE=\"position: absolute; top: " + Px(run.Y) + "left: " + Px(run.X) +
                                     "width: " + Px(KXRoundEven(run.Width * 2.5)) + FontText(font) +
                                     "; color: #" + Hex(font.Color()) + "\">" + LineText(run.Text) +
                                     "</DIV>\r\n");
    }
}

void TKXHTMExport::WritePageEnd() {
    const bool last = PageNo >= PageCount - 1;
    const AnsiString rule = "px\"><HR SIZE= 2 WIDTH= " + IntToStr(PageWidth - 10) + " NOSHADE></DIV>\r\n";
    const AnsiString ruleTop = IntToStr(KXRoundEven(double(PageNo + 1) * PageHeight));
    // One file gets a rule after every page but the last; with SeparateFilePerPage off, the second
    // branch rules off the remaining pages too. The navigator needs files to move between, so it
    // asks for separate files and more than one page.
    if (SingleFile && !last)
        WriteString(*Stream, "<DIV STYLE=\"position: absolute; top:" + ruleTop + rule);
    else if (!SeparateFilePerPage)
        WriteString(*Stream, "<DIV STYLE=\"position: absolute; top: " + ruleTop + rule);
    else if (!SingleFile && ShowNavigator && PageCount > 1)
        WriteString(*Stream, "<DIV STYLE=\"position: absolute; top: " + Px(PageHeight) +
                                 "left: " + Px(FFirstLeftMargin) + "font: " + IntToStr(LinkFont->Size()) +
                                 "pt " + LinkFont->Name() + "; color: " + Hex(LinkFont->Color()) + "; " +
                                 "background: " + Hex(LinkBackColor) + "\">" + Navigator() + "</DIV>\r\n");
    if (!SingleFile || last) WriteString(*Stream, "\r\n</BODY>\r\n</HTML>\r\n");
}

AnsiString TKXHTMExport::Navigator() const {
    const int i = PageNo, n = PageCount;
    auto href = [&](int page) {
        // URL encoding must come first: done second, it would turn the "#" of a reference such as
        // "&#39;" into "%23". Without the folder, the links still work when the files are moved
        // together.
        return "HREF=\"" + KXEscapeHTML(KXEscapeURL(ExtractFileName(PageFiles[size_t(page)]))) + "\" ";
    };
    // At either end a link has no HREF, so its text or image stays but leads nowhere. On the first
    // of three pages, Next leads to index 1 and Last to index 2.
    const AnsiString first = i > 0 ? href(0) : AnsiString(), prev = i > 0 ? href(i - 1) : AnsiString();
    const AnsiString next = i < n - 1 ? href(i + 1) : AnsiString(),
                     last = i < n - 1 ? href(n - 1) : AnsiString();
    auto link = [&](const AnsiString& ref, const AnsiString& text, const AnsiString& image) {
        if (UseTextLinks) return "<A " + ref + "TITLE=\"" + text + "\">" + text + "</A>";
        return "<A " + ref + "TITLE=\"" + text + "\"><IMG SRC=\"" + image + "\" ALT=\"" + text + "\"></A>";
    };
    return link(first, LinkTextFirst, LinkImgSRCFirst) + "&nbsp;" + link(prev, LinkTextPrev, LinkImgSRCPrev) +
           "&nbsp;" + link(next, LinkTextNext, LinkImgSRCNext) + "&nbsp;" +
           link(last, LinkTextLast, LinkImgSRCLast);
}

AnsiString TKXHTMExport::PictureTag(TKXIEMData& data) {
    const AnsiString viewName = data.View->Name();
    AltText = viewName;
    // Without a handler every picture is saved anew. A handler that clears unique allows reuse,
    // either of the saved picture at index reuse or, with -1, of the first one saved with the same
    // NameIndex.
    bool unique = true;
    int reuse = -1;
    if (BeforeSaveGraphic) BeforeSaveGraphic(this, viewName, unique, reuse, AltText);
    int index = -1;
    if (!unique && reuse >= -1 && reuse < int(Objects.size())) {
        index = reuse;
        if (reuse == -1)
            for (size_t k = 0; k < SavedPictures.size() && index < 0; ++k)
                if (SavedPictures[k].second == data.NameIndex) index = int(k);
    }
    AnsiString name;
    // An index past the saved pictures, or a search without a match, ends in a new picture. If
    // NameIndex 7 was saved at index 0, a second object with 7 can take that name.
    if (index >= 0 && index < int(SavedPictures.size())) {
        name = SavedPictures[size_t(index)].first;
    } else {
        name = SavePicture(data);
        SavedPictures.emplace_back(name, data.NameIndex);
        index = int(SavedPictures.size()) - 1;
    }
    data.SetPicture(nullptr);
    if (AfterSaveGraphic) AfterSaveGraphic(this, viewName, index);
    // In an MHT file the tag must encode the name exactly as MHTLocation does in the part's
    // header, or the browser finds no part for it.
    const AnsiString source = CreateMHTFile ? MHTName(name) : KXEscapeURL(name);
    return "<IMG SRC=\"" + KXEscapeHTML(source) + "\" ALT=\"" + KXEscapeHTML(AltText) + "\">";
}

// Converts and writes the object's picture; answers the name the IMG tag refers to. The file
// name is built from the export file's own name, so it never holds a folder of its own.
AnsiString TKXHTMExport::SavePicture(TKXIEMData& data) {
    // PictureTag adds to SavedPictures only after this call returns, so the next number is the
    // size plus 1. The "bmp" given here is replaced by the real extension below.
    const AnsiString numbered = KXNumberedImageFileName(FileName, int(SavedPictures.size()) + 1, "bmp");
    const AnsiString fileName =
        ExtractFileName(ChangeFileExt(numbered, "")) + (ExportImageFormat == ifBMP ? ".bmp" : ".jpg");
    auto converted = ConvertBitmap(static_cast<TBitmap&>(*data.Picture()), ExportImageFormat);
    if (!CreateMHTFile) {
        converted->SaveToStream(*Files->Add(ImageFolder + fileName).OpenStream());
        return ImageFolder + fileName;
    }
    const AnsiString bytes = GraphicBytes(*converted);
    if (!bytes.empty()) {
        // The part opens with its delimiter and ends with CR LF, so parts can be joined end to end
        // and the next delimiter still starts a line, as MIME requires.
        const AnsiString part =
            AnsiString("--") + kBoundary + "\r\nContent-Type: image/" +
            (ExportImageFormat == ifBMP ? "bmp" : "jpeg") +
            "\r\nContent-Transfer-Encoding: base64\r\nContent-Location:" + MHTLocation(fileName) +
            "\r\n\r\n" + KXBase64Lines(bytes) + "\r\n";
        WriteString(*FPictureParts, part);
    }
    return fileName;
}

void TKXHTMExport::EndExport() {
    // PackMHT needs FPictureParts and RemoveStalePages counts PageFiles, so both run before these
    // are cleared, and before the base class ends the export whose Stream and Files they use.
    if (CreateMHTFile && Stream && Stream->Size() > 0) PackMHT();
    if (!CreateMHTFile) RemoveStalePages();
    PageFiles.clear();
    SavedPictures.clear();
    FPictureParts.reset();
    TKXMainExportFilter::EndExport();
}

// An earlier export to the same name may have written more pages: their numbered files
// would still link to each other and to the pages of this export. They go when this export's
// files take their places, and stay when it does not end whole.
void TKXHTMExport::RemoveStalePages() {
    if (!Files) return;
    const AnsiString folder = ExtractFilePath(FileName);
    const int written = SingleFile ? 1 : int(PageFiles.size());
    // Starts at the first number this export did not write and stops at the first missing file:
    // with 3 pages now and 5 before, 4 and 5 go and 6 ends the loop. The start is at least 2, as
    // the first page goes by FileName itself.
    for (int page = std::max(written + 1, 2);; ++page) {
        const AnsiString name = folder + KXNumberedFileName(FileName, page, "htm");
        if (!FileExists(name)) return;
        Files->Remove(name);
    }
}

// Rewrites the output as a multipart message: the HTML written so far as its first part, then
// one part per picture, then the close delimiter. Every delimiter opens a part of its own. The
// HTML goes in base64: browsers read an 8-bit part as UTF-8 whatever charset it names, and the
// page's code page 936 text would come out garbled. Browsers find a part only by an absolute
// location, the page's included: the pictures' relative names resolve against it.
void TKXHTMExport::PackMHT() {
    const AnsiString delimiter = AnsiString("--") + kBoundary + "\r\n";
    // Writing left the position at the end, so it goes back before the HTML is copied to memory.
    // Only after the copy may the stream be emptied and refilled.
    Stream->SetPosition(0);
    TStringStream html;
    html.CopyFrom(*Stream, Stream->Size());
    Stream->SetSize(0);
    Stream->SetPosition(0);
    // The boundary is quoted because it holds blanks and "=". The empty line ends the message
    // headers, and mail and web readers skip the plain text before the first delimiter. The page's
    // location ends in ".htm", whatever the file's own extension.
    WriteString(*Stream, AnsiString("MIME-Version: 1.0\r\n") + "Content-Type: multipart/related;\r\n" +
                             "\tboundary=\"" + kBoundary + "\";\r\n" + "\ttype=\"text/html\"\r\n\r\n" +
                             "This is a mht sample Produced By Velk\r\n" +
                             "This is a multi-part message in MIME format.\r\n" + delimiter +
                             "Content-Type: text/html; charset=" + KXHTMLCharset(kAnsiCodePage) + "\r\n" +
                             "Content-Transfer-Encoding: base64\r\n" + "Content-Location:" +
                             MHTLocation(ChangeFileExt(ExtractFileName(FileName), ".htm")) + "\r\n\r\n" +
                             KXBase64Lines(html.DataString()) + "\r\n");
    // Each collected part already carries its delimiter, so the bytes can follow the HTML part
    // unchanged.
    if (FPictureParts && FPictureParts->Size() > 0) {
        FPictureParts->SetPosition(0);
        Stream->CopyFrom(*FPictureParts, FPictureParts->Size());
    }
    WriteString(*Stream, AnsiString("--") + kBoundary + "--\r\n");
}
