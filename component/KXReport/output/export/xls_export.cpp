/*
 * Turns exported report pages into the worksheets of one workbook, writes it to a file and then,
 * if asked, opens or mails it. BeginExport sets up the workbook and the grid layout, and must come
 * first because ExportPageContent uses the layout unchecked. BeginExportPage counts a page,
 * ExportPageContent adds its objects to the layout, and WriteSheet turns the layout into a sheet
 * when enough pages have gathered. FinishExport, hooked to OnAfterExport, flushes leftover pages
 * and saves. A cancel is read from the report through Stopped and discards the workbook. The free
 * functions at the end run a registered filter with its dialog suppressed during the export
 * itself.
 */
#include "output/export/xls_export.h"

#include "core/base/file_names.h"

#include "core/base/bracket_scanner.h"
#include "core/base/resource_manager.h"
#include "core/base/styles.h"
#include "core/base/units.h"
#include "core/objects/report_view.h"
#include "output/export/xls_export_dialog.h"
#include "output/export/xls_export_mail.h"
#include "output/workbook/excel_writer.h"
#include "output/workbook/html_writer.h"
#include "output/workbook/workbook_model.h"
#include "platform/forms/common_dialogs.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/typinfo.h"
#include "platform/shell/shell.h"
#include "platform/storage/compound_file.h"
#include "platform/rtl/rtl_texts.h"

#include <QFileInfo>

#include <cmath>
#include <utility>

bool KXXLSSendByMail = false;

namespace {

// Built once, on the first call. The defaults repeat the member initialisers of the class
// declaration, so a change to one has to be made in both places; ScaleX and ScaleY declare none
// here.
const TPropTable& XLSExportProperties() {
    using T = TKXXLSExport;
    static const TPropTable table =
        PropertyTableBuilder<T>()
            .Property("ShowAfterExport", TypeInfo::Boolean(), &T::ShowAfterExport, &T::ShowAfterExport)
            .Default(true)
            .Property("ExportPrecision", TypeInfo::Integer(), &T::ExportPrecision, &T::ExportPrecision)
            .Default(1)
            .Property("PagesOfSheet", TypeInfo::Integer(), &T::PagesOfSheet, &T::PagesOfSheet)
            .Default(1)
            .Property("ExportImages", TypeInfo::Boolean(), &T::ExportImages, &T::ExportImages)
            .Default(true)
            .Property("ExportFrames", TypeInfo::Boolean(), &T::ExportFrames, &T::ExportFrames)
            .Default(true)
            .Property("ExportImageFormat", KXImageFormatType(), &T::ExportImageFormat, &T::ExportImageFormat)
            .Default(ifBMP)
            .Property("JPEGQuality", TypeInfo::Integer(), &T::JPEGQuality, &T::JPEGQuality)
            .Default(100)
            .Property("PixelFormat", KXPixelFormatType(), &T::PixelFormat, &T::PixelFormat)
            .Default(pf24bit)
            .Property("ScaleX", TypeInfo::Double(), &T::ScaleX, &T::ScaleX)
            .Property("ScaleY", TypeInfo::Double(), &T::ScaleY, &T::ScaleY)
            .Property("CompressFile", TypeInfo::Boolean(), &T::CompressFile, &T::CompressFile)
            .Default(false)
            .Build();
    return table;
}

constexpr int kExcelFilterText = 47219; // "Excel 文件"
constexpr int kRowHeightsText = 48502;   // the progress captions of the three steps of a sheet
constexpr int kColumnWidthsText = 48503;
constexpr int kCellsText = 48504;
// Marks a style without a fill; TextCell compares against it before it touches the pattern or
// colours of a cell.
constexpr TColor kNoFill = 0x1FFFFFFF;
constexpr TColor kWhite = 0xFFFFFF;
// Paper ids from this one on are custom sizes, which the sheet does not take over.
constexpr int kFirstCustomPaper = 66;

double Inches(int pixels) {
    return KXPixelsToUnits(pixels, kxutInches);
}

// To two decimals, halves to the even neighbour.
double Hundredths(double value) {
    // With the default rounding mode 0.125 becomes 12.5, then 12, giving 0.12, while 0.375 becomes
    // 37.5, then 38, giving 0.38.
    return std::nearbyint(value * 100) / 100;
}

// The bytes of "㎡" in code page 936.
const AnsiString kSquareMetre = "\xA9\x4F";

// Replaces every "m~2|" by the square-metre sign, stepping over double-byte characters so that
// a trail byte never starts a match.
AnsiString SquareMetres(const AnsiString& text) {
    static const AnsiString mark = "m~2|";
    AnsiString result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = (unsigned char)text[i];
        // Both bytes of a character are copied together, since 'm' (0x6D) is also a valid trail
        // byte. A lead byte at the very end of the text has no partner and is copied alone by the
        // last branch.
        if (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) {
            result.append(text, i, 2);
            i += 2;
        } else if (text.compare(i, mark.size(), mark) == 0) {
            result += kSquareMetre;
            i += mark.size();
        } else {
            result += text[i++];
        }
    }
    return result;
}

// The sheet's line style of a frame line's pen style; -1 leaves the border as it is.
int BorderStyle(uint8_t penStyle) {
    // Style 0 removes the line, which differs from the -1 for an unknown pen: SetBorder then keeps
    // the style already there.
    switch (penStyle) {
    case psSolid:
        return 1;
    case psDash:
        return 3;
    case psDot:
        return 4;
    case psDashDot:
        return 9;
    case psDashDotDot:
        return 11;
    case psClear:
    case psInsideFrame:
        return 0;
    default:
        return -1;
    }
}

// An invisible line leaves the border wholly untouched. A visible one sets the colour even when
// its pen style has no counterpart.
void SetBorder(TvynXLSBorders& borders, int index, const TKXFrameLine& line) {
    if (!line.Visible) return;
    TvynXLSBorder& border = borders.Items(index);
    const int style = BorderStyle(line.StyleByte());
    if (style >= 0) border.LineStyle = uint8_t(style);
    border.Color = line.Color;
}

// Values 0 to 2 mean the same on both sides; anything larger becomes 3.
uint8_t SheetVAlign(uint8_t align) {
    return align <= 2 ? align : 3;
}

// The sheet counts from one here, so 0, 1 and 2 become 1, 2 and 3, and anything larger becomes 5.
uint8_t SheetHAlign(uint8_t align) {
    return align <= 2 ? uint8_t(align + 1) : 5;
}

// The lines with CR LF between them, so that an empty last line leaves a final CR LF.
AnsiString JoinedLines(const TStrings& lines) {
    AnsiString text;
    for (int i = 0; i < lines.Count(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines.Strings(i);
    }
    return text;
}

// The extension alone picks the writer in WriteWorkbookFile and decides whether the file may be
// re-saved.
bool IsXLSName(const AnsiString& fileName) {
    return KXSameText(ExtractFileExt(fileName), ".xls");
}

} // namespace

KX_DEFINE_CLASS(TKXXLSExport, TKXExportFilter, XLSExportProperties)

TKXXLSExport::TKXXLSExport(TComponent* owner) : TKXExportFilter(owner) {
    ShowDialog = true;
    // KXSpreadsheetExportFilter recognises the spreadsheet export by this mark, not by its class.
    SubclassFlag = 1;
    CreateFile = 0;
    KXRegisterExportFilter(this, KXLoadText(kExcelFilterText) + " (*.xls)", "*.xls");
}

// The filter registered itself in the constructor, so it has to leave the list before it dies, or
// KXSpreadsheetExportFilter could hand out a dangling pointer.
TKXXLSExport::~TKXXLSExport() {
    FLayout.reset();
    KXUnregisterExportFilter(this);
}

int TKXXLSExport::ShowExportDialog() {
    PageList().Clear();
    // Answering 1 without a dialog counts as a confirmation, which is the value
    // KXExportToSpreadsheet tests for.
    if (!ShowDialog) return 1;
    TKXXLSExportForm form(*this);
    return form.Edit();
}

void TKXXLSExport::BeginExport() {
    // The layout is missing on the first export and after each finished or cancelled one, as both
    // release it. One still present is emptied and reused.
    if (!FLayout) FLayout = std::make_unique<TKXIEMList>(this);
    FLayout->Clear(true);
    FLayout->Precision = ExportPrecision;
    FLayout->ExportImages = ExportImages;
    FPagesInSheet = 0;
    FSheetNo = 1;
    // The handler captures this filter, whose own member it is assigned to. It is set anew for
    // each export together with the page and sheet counters.
    OnAfterExport = [this](const AnsiString& fileName) { FinishExport(fileName); };
    FWorkbook = std::make_unique<TvynXLSWorkbook>();
}

// A cancelled export never reaches FinishExport (nothing is written or reported): the workbook
// and layout built so far go here.
void TKXXLSExport::EndExport() {
    TKXExportFilter::EndExport();
    if (Stopped()) {
        FWorkbook.reset();
        FLayout.reset();
    }
}

void TKXXLSExport::BeginExportPage() {
    // Counted before the content arrives, so ExportPageContent sees 1 for the first page of a
    // sheet.
    ++FPagesInSheet;
}

void TKXXLSExport::ExportPageContent(TKXExportPage& page) {
    // These fields are overwritten by every page and read only in PageSetup, so a sheet holding
    // several pages takes the margins, orientation and paper of its last one.
    FMarginLeft = page.GetspMargin(0);
    FMarginTop = page.GetspMargin(1);
    FMarginRight = page.GetspMargin(2);
    FMarginBottom = page.GetspMargin(3);
    FOrientation = page.Orientation();
    FPaperSize = page.PaperSize();
    FLayout->PageWidth = page.ScreenWidth();
    FLayout->PageHeight = page.ScreenHeight();
    for (TKXView* object : page.ExportObjects())
        if (auto* view = dynamic_cast<TKXReportView*>(object); view && KXIsExportedObject(view))
            FLayout->AddObject(view);
    // With PagesOfSheet at 3, pages 1 and 2 end in NewPage and page 3 writes the sheet and
    // restarts the count. A seven-page report thus gets two sheets here and its third from
    // FinishExport. A value of zero or less gives each page its own sheet.
    if (FPagesInSheet < PagesOfSheet) {
        FLayout->NewPage();
    } else {
        FPagesInSheet = 0;
        WriteSheet();
    }
}

void TKXXLSExport::FinishExport(const AnsiString& fileName) {
    // Releases the layout on every way out, including the early return and an exception from the
    // writer.
    struct FreeLayout {
        std::unique_ptr<TKXIEMList>& Layout;
        ~FreeLayout() { Layout.reset(); }
    } freeLayout{FLayout};
    // A cancelled export writes no file: a workbook cut short is not what was asked for, and
    // nothing is opened or mailed.
    if (FPagesInSheet > 0 && !Stopped()) {
        FPagesInSheet = 0;
        WriteSheet();
    }
    // Asked again because the user may have cancelled during the WriteSheet just above, which
    // leaves a partly filled sheet in the workbook.
    if (Stopped()) {
        FWorkbook.reset();
        return;
    }
    WriteWorkbookFile(fileName);
    if (!ShowAfterExport) return;
    if (KXXLSSendByMail)
        gotoEmail("DBGRID", fileName, fileName);
    else
        KXShellOpenFile(fileName);
}

// Advances the progress and answers whether to go on; the loops of WriteSheet end on the first
// false.
bool TKXXLSExport::Step() {
    StepProgress();
    return !Stopped();
}

// Without a report there is nothing to cancel, so the answer is false.
bool TKXXLSExport::Stopped() const {
    return Report && Report->Terminated();
}

void TKXXLSExport::PageSetup(TvynXLSWorksheet& sheet) const {
    TvynXLSPageSetup& setup = sheet.PageSetup();
    // For a custom size the fit to one page is skipped along with the paper id, and the sheet
    // keeps its own settings for both.
    if (FPaperSize < kFirstCustomPaper) {
        setup.PaperSize = uint8_t(FPaperSize);
        setup.FitToPagesWide = setup.FitToPagesTall = 1;
    }
    setup.Orientation = FOrientation ? 1 : 0;
    // The side margins are cut by 0.18 inch after rounding, so 0.75 becomes 0.57; the top and
    // bottom ones are only rounded.
    setup.LeftMargin = Hundredths(Inches(FMarginLeft)) - 0.18;
    setup.TopMargin = Hundredths(Inches(FMarginTop));
    setup.RightMargin = Hundredths(Inches(FMarginRight)) - 0.18;
    setup.BottomMargin = Hundredths(Inches(FMarginBottom));
    setup.HeaderMargin = setup.FooterMargin = 0;
}

void TKXXLSExport::WriteSheet() {
    if (!FLayout || !FWorkbook) return;
    TKXIEMList& layout = *FLayout;
    // Counts, edges, sizes and cells of the layout are read only after this call.
    layout.Prepare();
    TvynXLSWorksheet& sheet = *FWorkbook->AddSheet();
    PageSetup(sheet);
    sheet.SetName("Sheet" + IntToStr(FSheetNo++));
    const int steps = layout.RowCount() * layout.ColCount();
    StartProgress(steps, KXLoadText(kRowHeightsText));
    for (int j = 0, k = 0; j < layout.RowCount() && Step(); ++j) {
        sheet.Row(j)->SetHeightInches(Hundredths(Inches(layout.RowHeight(j))));
        // The index k walks the page ends alongside the rows and moves on only when a row's edge
        // reaches the current one, so a row adds at most one break.
        if (layout.RowEdge(j) >= layout.PageEnd(k)) {
            sheet.AddPageBreak(j + 1);
            ++k;
        }
    }
    // Unlike the heights, widths are scaled by 0.937 before rounding: a column of one inch becomes
    // 0.94.
    StartProgress(steps, KXLoadText(kColumnWidthsText));
    for (int i = 0; i < layout.ColCount() && Step(); ++i)
        sheet.Col(i)->SetWidthInches(std::nearbyint(Inches(layout.ColWidth(i)) * 0.937 * 100) / 100);
    StartProgress(steps, KXLoadText(kCellsText));
    // Step is assigned to this flag in the inner loop's condition, so a cancel ends the row loop
    // as well.
    bool go = true;
    for (int row = 0; row < layout.RowCount() && go; ++row)
        for (int col = 0; col < layout.ColCount() && (go = Step()); ++col) {
            TKXIEMData* data = layout.CellAt(col, row);
            // An object can span several grid cells and be found from more than one of them. The
            // mark lets it be written once, from the first cell reached in row order.
            if (!data || data->Visited) continue;
            data->Visited = 1;
            if (data->Kind == 0)
                TextCell(sheet, *data);
            else if (data->Kind == 2 && ExportImages)
                PictureCell(sheet, *data);
        }
    // Runs after a cancel too, so the pages of this sheet never carry over into the next one.
    layout.Clear(false);
}

void TKXXLSExport::TextCell(TvynXLSWorksheet& sheet, TKXIEMData& data) {
    // The layout counts columns and rows from one, the sheet from zero: an object over columns 2
    // to 4 fills range columns 1 to 3.
    TvynXLSRange& range =
        *sheet.Range(data.FirstCol - 1, data.FirstRow - 1, data.LastCol - 1, data.LastRow - 1);
    const TKXIEMCellStyle* style = FLayout->StyleOf(data);
    AnsiString text = data.HasLines() ? JoinedLines(data.GetLines()) : AnsiString();
    // Removing single bytes of this value cannot split a double-byte character, because trail
    // bytes in code page 936 start at 0x40.
    std::erase(text, '\x01');
    if (text.empty() || text == "\r\n") {
        range.SetValue(AnsiString(" "));
    } else {
        // Only one final line end is dropped, so the lines "12" and "" give "12", which can still
        // be read as a number.
        if (text.ends_with("\r\n")) text.resize(text.size() - 2);
        text = SquareMetres(text);
        // Either the object's own flag or a number format in its style asks for a numeric cell.
        // Text that does not parse stays text, and it wraps only if a line break is left inside
        // it.
        double number = 0;
        if ((data.ExportAsNumber || (style && style->Format.Kind == kxfkNumber)) &&
            TryStrToFloat(text, number)) {
            range.SetValue(number);
        } else {
            range.SetValue(text);
            range.WrapText = text.find('\n') != AnsiString::npos;
        }
    }
    // Without a style the value stands alone, with the font, borders, fill and alignment of the
    // range unchanged.
    if (!style) return;
    // Through the sheet's style pool: the cells of a long report share a few fonts and frames.
    range.SetFont(*style->Font);
    if (ExportFrames) {
        // A copy is edited and handed back whole, so sides whose frame line is invisible keep what
        // the range had.
        TvynXLSBorders borders = std::as_const(range).Borders();
        SetBorder(borders, vynbLeft, *style->LeftFrame);
        SetBorder(borders, vynbTop, *style->TopFrame);
        SetBorder(borders, vynbRight, *style->RightFrame);
        SetBorder(borders, vynbBottom, *style->BottomFrame);
        range.SetBorders(borders);
    }
    // A white fill is treated like none, leaving the pattern and colours of such cells alone.
    if (style->FillColor != kNoFill && style->FillColor != kWhite) {
        range.FillPattern = 17;
        range.ForeColor = style->FillColor;
        range.BackColor = kWhite;
    }
    range.VAlign = SheetVAlign(style->VAlign);
    range.HAlign = SheetHAlign(style->HAlign);
}

void TKXXLSExport::PictureCell(TvynXLSWorksheet& sheet, TKXIEMData& data) {
    if (!data.Picture()) return;
    TPicture picture;
    picture.SetGraphic(data.Picture());
    // The end column and row are not reduced by one as in TextCell: a picture over columns 2 to 3
    // is passed as 1 and 3.
    sheet.AddImage(data.FirstCol - 1, data.FirstRow - 1, data.LastCol, data.LastRow, &picture, true);
}

void TKXXLSExport::WriteWorkbookFile(const AnsiString& fileName) {
    if (FWorkbook) {
        // Taking the workbook out of the member frees it at the end of this block even if saving
        // throws, and Workbook() answers null from here on.
        std::unique_ptr<TvynXLSWorkbook> workbook = std::move(FWorkbook);
        if (!IsXLSName(fileName)) {
            TvynHTMLWriter().Save(*workbook, fileName);
        } else {
            // Written whole or not at all; the storage error says what failed but not where.
            KXWriteWholeFile(fileName, [&](const AnsiString& temporary) {
                try {
                    TvynExcelWriter().Save(*workbook, temporary);
                } catch (EOleSysError& error) {
                    // A failed write or a full disk becomes an EWriteError carrying the storage
                    // message; other storage errors keep their type.
                    if (error.ErrorCode() == STG_E_WRITEFAULT || error.ErrorCode() == STG_E_MEDIUMFULL)
                        throw EWriteError(error.Message());
                    // The exception is caught by reference, so the plain throw below passes on
                    // this extended message with the target's name.
                    error.SetMessage(KXRtlText(rtltext::FileCreate, {fileName, error.Message()}));
                    throw;
                }
            });
        }
    }
    // Reached only when saving did not throw; HTML workbooks are never re-saved.
    if (CompressFile && IsXLSName(fileName) && FileExists(fileName)) KXResaveWorkbook(fileName);
}

void TKXXLSExport::gotoEmail(const AnsiString&, const AnsiString& fileName, const AnsiString&) {
    const TKXXLSMail mail = KXComposeXLSMail(fileName);
    SendMail(mail.Subject, "Asubject", fileName, {}, {}, mail.Name, mail.Address);
}

int TKXXLSExport::SendMail(const AnsiString& subject, const AnsiString& body, const AnsiString& fileName,
                           const AnsiString&, const AnsiString&, const AnsiString& name,
                           const AnsiString& address) {
    // Zero means the message was taken. Any other result is shown to the user and also returned,
    // and a missing mail program adds a line naming the one that was looked for.
    const int result = KXSendMail({subject, body, fileName, name, address});
    if (result == 0) return result;
    AnsiString text = KX_ANSI("没有发送成功 (") + IntToStr(result) + ").";
    if (result == KXMailProgramMissing)
        text += "\r\n" + Format(KXLoadText(48381), {KXShellPrograms().Mail});
    ShowMessageBox(text, KXLoadText(47206), 0x10);
    return result;
}

TKXExportFilter* KXSpreadsheetExportFilter() {
    for (int i = 0; i < KXExportFilterCount(); ++i) {
        // The cast gives null for registered objects that are not export filters, and those are
        // skipped. With several marked filters the first registered wins.
        auto* filter = dynamic_cast<TKXExportFilter*>(KXGetExportFilterInfo(i).Filter);
        if (filter && filter->SubclassFlag) return filter;
    }
    return nullptr;
}

bool KXExportToSpreadsheet(const TKXExportThrough& exportTo) {
    TKXExportFilter* filter = KXSpreadsheetExportFilter();
    if (!filter) return false;
    struct Restore {
        TKXExportFilter& Filter;
        bool ShowDialog;
        ~Restore() { Filter.ShowDialog = ShowDialog; }
    } restore{*filter, filter->ShowDialog};
    // The report of an earlier export may be gone; the export sets the current one.
    filter->Report = nullptr;
    if (filter->ShowExportDialog() == 1) {
        // The options were just confirmed, so the export that follows must not ask again; Restore
        // puts the old value back even if exportTo throws.
        filter->ShowDialog = false;
        exportTo(*filter, filter->FileName);
    }
    // True tells only that a filter was found; a cancelled dialog gives the same answer.
    return true;
}

bool KXExportToSpreadsheet(TKXExportReport& report) {
    return KXExportToSpreadsheet([&report](TKXExportFilter& filter, const AnsiString& fileName) {
        KXExportTo(report, filter, fileName);
    });
}

void KXExportToExcel(TKXExportReport& report, TKXXLSExport& filter, const AnsiString& fileName) {
    const bool showDialog = filter.ShowDialog;
    // Switched off before KXExportTo starts and put back by the destructor of Restore, so an
    // exception cannot leave the filter silent for later exports.
    filter.ShowDialog = false;
    struct Restore {
        TKXXLSExport& Filter;
        bool ShowDialog;
        ~Restore() { Filter.ShowDialog = ShowDialog; }
    } restore{filter, showDialog};
    KXExportTo(report, filter, fileName);
}
