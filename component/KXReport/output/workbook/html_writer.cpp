/*
 * Turns a workbook into a frameset page, a tab bar page, one table page per sheet and a bitmap per
 * picture, collected in one file set and committed at the end. Save writes the two frame pages
 * itself and gives each sheet a fresh writer, so CSS classes, grid and span flag start anew. For a
 * sheet, pictures and then ranges are placed on a grid of cells, which also gathers the CSS
 * classes. Then the head with its style block is written, and the table is written by walking the
 * grid. That order matters, because the style block precedes the table and must already hold the
 * classes its cells name.
 */
#include "output/workbook/html_writer.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/file_utils.h"

#include <algorithm>
#include <cstdio>

namespace {

const char* const DocType = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">";
// The pages hold code page 936 bytes; saying so lets a browser show them right.
const char* const CharsetMeta = "<META http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">";

// Indexed by a border's LineStyle. Callers clamp the value to 13, so a larger style takes the last
// entry instead of reading past the table.
const char* const BorderStyles[14] = {
    "none",           ".5pt solid",        "1.0pt solid",        ".5pt dashed",           ".5pt dotted",
    "1.5pt solid",    "2.0pt double",      ".5pt hairline",      "1.0pt dashed",          ".5pt dot-dash",
    "1.0pt dot-dash", ".5pt dot-dot-dash", "1.0pt dot-dot-dash", "1.0pt dot-dash-slanted"};
// Indexed by an image's BorderStyle, clamped to 8 by PictureStyle. Entry 5 is the one that draws
// no border.
const char* const PictureBorderStyles[9] = {
    ".5pt solid", ".5pt dashed",         ".5pt dotted",           ".5pt dot-dash",        ".5pt dot-dot-dash",
    "none",       ".5pt solid DarkGray", ".5pt solid MediumGray", ".5 pt solid LightGray"};

// Formats in two passes: the first only measures, the second writes into a string of exactly that
// size. The extra byte passed as room is the string's own terminator. Strings among the arguments
// must be passed as c_str().
template <class... Args> AnsiString Format(const char* format, Args... args) {
    const int size = std::snprintf(nullptr, 0, format, args...);
    AnsiString text(size_t(size), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

// Builds the CSS text of a font. Fonts that look alike give the same text, which is what lets
// ClassIndex share one class between them.
AnsiString FontText(const TFont& font) {
    const TFontStyles style = font.Style();
    AnsiString decoration;
    if (style.Contains(fsUnderline)) decoration = "underline";
    // With both styles set the result is "underline line-through ", since CSS takes several
    // decorations in one property separated by blanks.
    if (style.Contains(fsStrikeOut))
        decoration += AnsiString(decoration.empty() ? "" : " ") + "line-through ";
    if (decoration.empty()) decoration = "none";
    return Format(
        "font-family : '%s'; font-size : %dpt; font-weight : %s; font-style : %s;  text-decoration : %s ; "
        "color : %s",
        font.Name().c_str(), font.Size(), style.Contains(fsBold) ? "bold" : "normal",
        style.Contains(fsItalic) ? "italic" : "normal", decoration.c_str(),
        TvynHTMLWriter::ColorText(font.Color()).c_str());
}

// Collects one declaration per styled side and compares each side with the top one as it goes.
// When all four agree and are styled, the single "border:" form replaces the collected text. Four
// equal sides without a style leave the text empty.
AnsiString BordersText(const TvynXLSBorders& borders) {
    // The order must follow the side constants from vynbBottom to vynbTop, because the loop index
    // picks the name.
    const char* sides[] = {"bottom", "left", "right", "top"};
    AnsiString text;
    bool same = true;
    for (int i = vynbBottom; i <= vynbTop; ++i) {
        const TvynXLSBorder& b = borders.Items(i);
        same = same && b == borders.Items(vynbTop);
        if (b.LineStyle)
            text += AnsiString("border-") + sides[i - vynbBottom] + ": " +
                    BorderStyles[std::min<int>(b.LineStyle, 13)] + " " + TvynHTMLWriter::ColorText(b.Color) +
                    ";";
    }
    const TvynXLSBorder& top = borders.Items(vynbTop);
    if (same && top.LineStyle)
        text = AnsiString("border:") + BorderStyles[std::min<int>(top.LineStyle, 13)] + " " +
               TvynHTMLWriter::ColorText(top.Color) + ";";
    return text;
}

AnsiString CellText(const TvynXLSRange& range) {
    const AnsiString background =
        range.FillPattern ? "background-color:" + TvynHTMLWriter::ColorText(range.ForeColor) + ";" : "";
    // Alignments are used as indexes and clamped to the last entry, which is empty, so a value
    // beyond the table adds no alignment.
    const char* vertical[] = {"vertical-align:text-top;", "vertical-align:middle;",
                              "vertical-align:text-bottom;", ""};
    const char* horizontal[] = {
        "", "text-align:left;", "text-align:center;", "text-align:right;", "", "text-align:justify;", ""};
    return BordersText(range.Borders()) + " " + background + " " + vertical[std::min<int>(range.VAlign, 3)] +
           " " + horizontal[std::min<int>(range.HAlign, 6)];
}

// The cells a picture covers end before these.
int PictureEndCol(const TvynImage& image) {
    // A scaled picture has its size in pixels and so takes just its anchor column. An unscaled one
    // stretches over its cells up to, but not including, Right. With Left 2 and Right 5, the end
    // is 5 (three columns) unscaled and 3 when scaled.
    return image.ScaleX > 0 ? image.Left + 1 : image.Right;
}

int PictureEndRow(const TvynImage& image) {
    return image.ScaleY > 0 ? image.Top + 1 : image.Bottom;
}

// Derives the bitmap's name from its page, so both land in the same folder: page
// "r_files/Sheet0.htm" and picture 1 give "r_files/Sheet0_p1.bmp". PlacePictures and WriteCell
// both call this, which keeps file and link in step.
AnsiString PictureFile(const AnsiString& pageName, int k) {
    return Format("%s_p%d.bmp", ChangeFileExt(pageName, "").c_str(), k);
}

// A bitmap is saved as it is; any other graphic is drawn on a bitmap of its size first.
void SavePictureAsBitmap(const TPicture* picture, TFileSetReplacement& files, const AnsiString& fileName) {
    // An image without a graphic adds no file to the set.
    if (!picture || !picture->Graphic()) return;
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(picture->Graphic())) {
        bitmap->SaveToStream(*files.Add(fileName).OpenStream());
        return;
    }
    TBitmap bitmap;
    bitmap.SetWidth(picture->Width());
    bitmap.SetHeight(picture->Height());
    bitmap.Canvas()->Draw(0, 0, picture->Graphic());
    bitmap.SaveToStream(*files.Add(fileName).OpenStream());
}

AnsiString PictureStyle(const TvynImage& image) {
    const TPicture* picture = image.Picture();
    const auto size = [](int scale, int pixels) {
        // A scale is a percentage of the picture's own pixels: 200 pixels at 50 give 100px. Zero
        // means no scale, and the picture then fills the cells it spans.
        return scale != 0 ? Format("%dpx", MulDiv(pixels, scale, 100)) : AnsiString("100%");
    };
    return "width:" + size(image.ScaleX, picture ? picture->Width() : 0) +
           ";height:" + size(image.ScaleY, picture ? picture->Height() : 0) +
           ";border: " + TvynHTMLWriter::ColorText(image.BorderColor) + " " +
           PictureBorderStyles[std::min<int>(image.BorderStyle, 8)];
}

// Writes an attribute only for a span above one, so a single cell gets an empty text. Three rows
// by one column give " rowspan=3".
AnsiString Spans(int rows, int cols) {
    AnsiString text;
    if (rows > 1) text += Format(" %s=%d", "rowspan", rows);
    if (cols > 1) text += Format(" %s=%d", "colspan", cols);
    return text;
}

} // namespace

// Class 0 is reserved for the table itself, which WriteTable names as c0. It is also the default
// CellClass of a grid entry, so a cell holding just a picture uses it too.
TvynHTMLWriter::TvynHTMLWriter() : FClasses{"border-collapse:collapse"} {}

TvynHTMLWriter::~TvynHTMLWriter() = default;

// Works byte by byte, which suits code page 936: the second byte of a double-byte character starts
// at 0x40, above the blank, quote, ampersand and angle brackets handled here.
AnsiString TvynHTMLWriter::EscapeText(std::string_view text) {
    AnsiString out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i], previous = i > 0 ? text[i - 1] : '\0';
        switch (c) {
        case '\n':
            // In a CR LF pair the CR has already written the break, so the LF adds nothing. A lone
            // CR or a lone LF gives one break each.
            if (previous != '\r') out += "<BR>";
            break;
        case '\r':
            out += "<BR>";
            break;
        case ' ':
            // Browsers collapse runs of blanks, so the first byte's blank and any blank after
            // another become &nbsp;. "a  b" turns into "a &nbsp;b", which can still wrap at the
            // plain blank.
            out += i == 0 || previous == ' ' ? "&nbsp;" : " ";
            break;
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The stored value has red in its lowest byte, while HTML wants red first: 0x0000FF becomes
// "#ff0000".
AnsiString TvynHTMLWriter::ColorText(TColor color) {
    return Format("#%.2x%.2x%.2x", GetRValue(color), GetGValue(color), GetBValue(color));
}

// Indents by one blank per level, at most 32, and ends the line with CR LF. FStream must be open.
void TvynHTMLWriter::WriteLine(std::string_view text, int level) {
    AnsiString line(size_t(std::min(level, 32)), ' ');
    line.append(text);
    line += vynCRLF;
    FStream->WriteBuffer(line.data(), int64_t(line.size()));
}

// Answers the number of the class with this text, adding it when new. The comparison ignores case,
// so texts that differ just in the case of a font name share a class. Positions become the ".c<n>"
// names, so entries must not be reordered or removed.
int TvynHTMLWriter::ClassIndex(const AnsiString& text) {
    for (size_t i = 0; i < FClasses.size(); ++i)
        if (SameText(FClasses[i], text)) return int(i);
    FClasses.push_back(text);
    return int(FClasses.size() - 1);
}

void TvynHTMLWriter::Save(TvynXLSWorkbook& workbook, const AnsiString& fileName) {
    FWorkbook = &workbook;
    FFileName = fileName;
    FExt = ExtractFileExt(fileName);
    FBaseName = ChangeFileExt(fileName, "");
    FFilesDir = FBaseName + "_files";
    // Links inside the frameset use just the folder's name, so the site still works when moved as
    // a whole. For "out/report.htm" the folder is "out/report_files" and the links start with
    // "report_files".
    FFilesDirName = ExtractFileName(FFilesDir);
    // The frameset, its tab bar and every sheet take their places together, or none does.
    TFileSetReplacement files;
    FFiles = &files;
    WriteMain();
    WriteTabBar();
    for (int i = 0; i < workbook.SheetCount(); ++i) {
        // A new writer per sheet keeps one sheet's classes and covered cells out of the next page.
        // It shares the file set, so its pages and bitmaps are committed together with the rest.
        TvynHTMLWriter page;
        page.FWorkbook = &workbook;
        page.FFiles = &files;
        page.WriteSheet(*workbook.Sheets(i), FFilesDir + "/Sheet" + std::to_string(i) + ".htm");
    }
    FFiles = nullptr;
    // Reached only when every page was written without an exception, and by then each writer has
    // closed its page stream.
    files.Commit();
}

// Leaves HEAD open so that the caller can add its style block. The caller has to write the closing
// tag.
void TvynHTMLWriter::WriteHead(const AnsiString& title) {
    WriteLine(DocType);
    WriteLine("<HTML>");
    WriteLine("<HEAD>");
    WriteLine(CharsetMeta, 1);
    WriteLine("<TITLE>", 1);
    WriteLine(EscapeText(title), 2);
    WriteLine("</TITLE>", 1);
}

// The file's own name: a title holding the whole path would show the user's folders.
AnsiString TvynHTMLWriter::Title() const {
    return ExtractFileName(FBaseName);
}

void TvynHTMLWriter::WriteMain() {
    FStream = FFiles->Add(FFileName).OpenStream();
    WriteHead(Title());
    WriteLine("</HEAD>");
    WriteLine("<FRAMESET rows=\"39,*\" border=0 width=0 frameborder=no framespacing=0>", 1);
    WriteLine(Format("<FRAME name=\"header\" src=\"%s/header.htm\" marginwidth=0 marginheight=0>",
                     FFilesDirName.c_str()),
              2);
    // The frame's name is the target of the links in the tab bar, so the two must stay the same.
    WriteLine(Format("<FRAME name=\"sheet\" src=\"%s/Sheet0.htm\">", FFilesDirName.c_str()), 2);
    WriteLine("</FRAMESET>", 1);
    WriteLine("</HTML>");
    FStream.reset();
}

void TvynHTMLWriter::WriteTabBar() {
    FStream = FFiles->Add(FFilesDir + "/header.htm").OpenStream();
    WriteHead(Title());
    WriteLine("<STYLE>");
    WriteLine(AnsiString("<!--") + vynCRLF +
                  "A { text-decoration:none; color:#000000; font-size:9pt; } A:Active { color : #0000E0}" +
                  vynCRLF + "-->",
              1);
    WriteLine("</STYLE>");
    WriteLine("</HEAD>");
    WriteLine("<BODY topmargin=0 leftmargin=0 bgcolor=\"#808080\">");
    WriteLine("<TABLE border=0 cellspacing=1 height=100%>");
    WriteLine("<TR height=10><TD>", 1);
    WriteLine("<TR>", 1);
    // The links are bare file names because the tab bar lies in the same folder as the sheet
    // pages. The number must match the one Save gives each page.
    for (int i = 0; i < FWorkbook->SheetCount(); ++i)
        WriteLine(Format("<td bgcolor=\"#FFFFFF\" nowrap><b><small><small>&nbsp;<A href=\"Sheet%d.htm\" "
                         "target=sheet><font face=\"Arial\">%s</FONT></A>&nbsp;</small></small></b></td>",
                         i, FWorkbook->Sheets(i)->Name().c_str()));
    WriteLine("</TR>");
    WriteLine("</TABLE>");
    WriteLine("</BODY>");
    WriteLine("</HTML>");
    FStream.reset();
}

// Saves the pictures and marks their cells. The top-left cell keeps the picture's index, which
// also numbers its file, and the others become covered. The grid must already have its size, since
// Cell does not check bounds.
void TvynHTMLWriter::PlacePictures(const TvynXLSWorksheet& sheet, const AnsiString& pageName) {
    for (int k = 0; k < sheet.Images().Count(); ++k) {
        const TvynImage& image = *sheet.Images().Items(k);
        SavePictureAsBitmap(image.Picture(), *FFiles, PictureFile(pageName, k));
        for (int row = image.Top; row < PictureEndRow(image); ++row)
            for (int col = image.Left; col < PictureEndCol(image); ++col) {
                if (row == image.Top && col == image.Left) {
                    Cell(row, col).Picture = k;
                } else {
                    Cell(row, col).Covered = true;
                    FHasSpans = true;
                }
            }
    }
}

// Gives each range's top-left cell its classes and a pointer to the range, and covers the rest.
// Bottom and Right belong to the range here, unlike the ends of a picture. The pointers are
// borrowed from the sheet, which must not change until the page is written.
void TvynHTMLWriter::PlaceRanges(const TvynXLSWorksheet& sheet) {
    for (int i = 0; i < sheet.RangeCount(); ++i) {
        const TvynXLSRange& range = *sheet.Ranges(i);
        GridEntry& first = Cell(range.Top, range.Left);
        first.Range = &range;
        first.FontClass = ClassIndex(FontText(range.Font()));
        first.CellClass = ClassIndex(CellText(range));
        for (int row = range.Top; row <= range.Bottom; ++row)
            for (int col = range.Left; col <= range.Right; ++col)
                if (row != range.Top || col != range.Left) {
                    Cell(row, col).Covered = true;
                    FHasSpans = true;
                }
    }
}

void TvynHTMLWriter::WriteSheet(const TvynXLSWorksheet& sheet, const AnsiString& pageName) {
    FRowCount = sheet.LastRow + 1;
    FColCount = sheet.LastCol + 1;
    for (int k = 0; k < sheet.Images().Count(); ++k) {
        const TvynImage& image = *sheet.Images().Items(k);
        // Pictures may reach past the last used cell, so the grid grows to hold them before
        // anything is placed.
        FRowCount = std::max({FRowCount, image.Bottom, PictureEndRow(image)});
        FColCount = std::max({FColCount, image.Right, PictureEndCol(image)});
    }
    FGrid.assign(size_t(FRowCount) * size_t(FColCount), GridEntry{});
    PlacePictures(sheet, pageName);
    PlaceRanges(sheet);
    // Cells that span columns cannot set the width of a single column. With spans, the table
    // therefore starts at index -1 with an extra row of height 0 that carries the widths;
    // otherwise row 0 carries them.
    FFirstIndex = FHasSpans ? -1 : 0;

    FStream = FFiles->Add(pageName).OpenStream();
    WriteHead(sheet.Name());
    WriteLine("<STYLE>", 2);
    // Comes after both placing steps, which are what fills the class list.
    for (size_t i = 0; i < FClasses.size(); ++i)
        WriteLine(Format(".c%d { %s } ", int(i), FClasses[i].c_str()));
    WriteLine("</STYLE>", 2);
    WriteLine("</HEAD>");
    WriteLine("<BODY>");
    WriteLine("<FORM>");
    WriteTable(sheet, pageName);
    WriteLine("</FORM>");
    WriteLine("</BODY>");
    WriteLine("</HTML>");
    FStream.reset();
    FGrid.clear();
}

void TvynHTMLWriter::WriteTable(const TvynXLSWorksheet& sheet, const AnsiString& pageName) {
    int width = 0, height = 0;
    for (int col = 0; col < FColCount; ++col)
        width += sheet.ColWidthPixels(col);
    for (int row = 0; row < FRowCount; ++row)
        height += sheet.RowHeightPixels(row);
    // The total size comes from the same column and row sizes that the cells and rows get below.
    WriteLine(Format("<TABLE style=\"width:%dpx;height:%dpx\" class=c0 >", width, height));
    for (int row = FFirstIndex; row < FRowCount; ++row) {
        WriteLine(Format("<TR style=\"height:%dpx\" >", row >= 0 ? sheet.RowHeightPixels(row) : 0), 1);
        for (int col = FFirstIndex; col < FColCount; ++col)
            WriteCell(sheet, pageName, row, col, row == FFirstIndex);
        WriteLine("</TR>", 1);
    }
    WriteLine("</TABLE>", 1);
}

void TvynHTMLWriter::WriteCell(const TvynXLSWorksheet& sheet, const AnsiString& pageName, int row, int col,
                               bool widthRow) {
    const AnsiString widthStyle = widthRow ? Format(" style=\"width:%dpx\"", sheet.ColWidthPixels(col)) : "";
    // Negative indexes must be tested before Cell, which would read outside the grid. Covered
    // cells exist only when the width row is -1, so the empty cell written here belongs to that
    // extra row. Column -1 writes nothing, and a covered cell is left to the span above or beside
    // it.
    if (row < 0 || col < 0 || Cell(row, col).Covered) {
        if (widthRow && col >= 0) {
            WriteLine("<TD" + widthStyle + ">", 2);
            WriteLine("</TD>", 2);
        }
        return;
    }
    const GridEntry& entry = Cell(row, col);
    AnsiString start = "<TD" + widthStyle;
    const TvynImage* image = entry.Picture >= 0 ? sheet.Images().Items(entry.Picture) : nullptr;
    // The span runs from the anchor to the same ends PlacePictures used, so it matches the covered
    // cells exactly.
    if (image)
        start += Spans(PictureEndRow(*image) - image->Top, PictureEndCol(*image) - image->Left) +
                 " CLASS=" + Format("c%d", entry.CellClass);
    // The ends are inclusive, hence the 1 added: rows 2 to 4 give a rowspan of 3.
    if (entry.Range)
        start +=
            Spans(entry.Range->Bottom - entry.Range->Top + 1, entry.Range->Right - entry.Range->Left + 1) +
            " CLASS=" + Format("c%d", entry.CellClass);
    WriteLine(start + ">", 2);
    // The page and its bitmaps share a folder, so the link is the bare file name.
    if (image)
        WriteLine("<IMG src=\"" + ExtractFileName(PictureFile(pageName, entry.Picture)) + "\" style=\"" +
                      PictureStyle(*image) + "\">",
                  2);
    // The font class goes on a SPAN and the border, fill and alignment class on the cell, so the
    // two combine freely without a class for each pairing.
    if (entry.Range)
        WriteLine(Format("<SPAN CLASS=c%d>", entry.FontClass) + EscapeText(entry.Range->ValueText()) +
                      "</SPAN>",
                  2);
    WriteLine("</TD>", 2);
}
