// The report stream: its header (magic, version, page-data position, report information,
// print settings, printer, script, options) followed by the page data of TKXPages; the
// "ReportData" form property and the in-memory copies of a layout built on it.
#include "core/base/load_damage.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/base/text_too_long.h"
#include "core/printer/paper.h"
#include "core/report/header_notes.h"
#include "core/report/report.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

namespace {

constexpr uint16_t StreamVersion = 64;
constexpr uint16_t FirstPositionedVersion = 52; // reserved word, page-data position, options
constexpr uint16_t FirstConvertNullsVersion = 57;
constexpr int64_t ShortestStream = 10;
constexpr int NotAReportText = 47499;
constexpr int FileNameText = 48406;  // "文件“%s”"
constexpr int EmptyFileText = 47894; // "文件“%s”是空的（0 字节），其中没有报表。"
constexpr int MissingClassesText = 47762; // "打开的报表含有以下未安装的组件："
constexpr int InstallClassesText = 47763;
constexpr char StreamEnd = '\x1A';

// The printer list's first two entries are stored by fixed names, so that a layout finds the
// default and the virtual printer under any language; an unknown printer is stored as the default.
AnsiString StoredPrinterName(const AnsiString& name) {
    const int index = KXPrinterList().Printers.IndexOf(name);
    if (index <= 0) return "Default Printer";
    if (index == KXVirtualPrinterIndex) return "Virtual Printer";
    return name;
}

} // namespace

AnsiString KXNotAReportFileMessage(const AnsiString& fileName, int64_t size) {
    if (size <= 0) return Format(KXLoadText(EmptyFileText), {fileName});
    return KXLoadText(NotAReportText) + "\n" + Format(KXLoadText(FileNameText), {fileName});
}

AnsiString KXMissingClassesMessage(const AnsiString& names) {
    return KXLoadText(MissingClassesText) + '\r' + names + KXLoadText(InstallClassesText);
}

void TKXReport::BeginStreamRead() {
    ConvertNulls = true;
    KXCurrentReport = this;
    ErrorFlag = false;
    ErrorText.clear();
    LoadDamaged = false;
    LoadNotes.clear();
    State = 0;
    Clear();
}

// `fileName` is the file the bytes came from, named in the message; empty for other streams.
void TKXReport::ShowWrongMagic(const AnsiString& fileName, int64_t size) {
    ErrorFlag = true;
    // The text kept is the one shown: a caller that passes it on shows it to the same user.
    ErrorText = fileName.empty() ? KXLoadText(NotAReportText) : KXNotAReportFileMessage(fileName, size);
    ShowErrorBox(ErrorText);
    FPages->Clear();
    FPages->AddReportPage();
}

// A read that fails for any reason but unregistered classes leaves the report empty, with the
// header fields read so far.
void TKXReport::LoadFromStream(TStream& stream) {
    BeginStreamRead();
    AnsiString fileName = FReadingFile;
    if (const auto* file = dynamic_cast<const TFileStream*>(&stream); file && fileName.empty())
        fileName = file->FileName();
    const int64_t size = stream.Size() - stream.Position();
    // A field or row with too few bytes holds no layout and reads as an empty one; a file is
    // refused, naming it (and saying so when it is empty).
    if (size < ShortestStream && fileName.empty()) return;
    if (size < ShortestStream || ReadMagic(stream) != MagicText() + StreamEnd) {
        ShowWrongMagic(fileName, size);
        return;
    }
    try {
        const uint16_t version = KXReadWord(stream);
        AnsiString headerNotes;
        {
            const TKXLoadNotes header;
            ReadHeader(stream, version);
            headerNotes = header.Text();
        }
        ReadPageData(stream, version);
        KXKeepHeaderNotes(*this, headerNotes);
        LoadReportSetting();
        if (version < StreamVersion) PageMode = kxReportPerReport;
    } catch (...) {
        Clear();
        throw;
    }
}

void TKXReport::ReadHeader(TStream& stream, uint16_t version) {
    uint32_t pageData = 0;
    if (version >= FirstPositionedVersion) {
        KXReadWord(stream);
        pageData = KXReadLongWord(stream);
    }
    for (AnsiString* text : {&ReportInfo.Title, &ReportInfo.Author, &ReportInfo.Company,
                             &ReportInfo.CopyRight, &ReportInfo.Comment})
        *text = KXReadString(stream);
    ColorPrint = KXReadBoolean(stream);
    // Offsets belong to one printer and are applied from the saved print settings only.
    KXReadInteger(stream);
    KXReadInteger(stream);
    mmPrintOffsetTop = mmPrintOffsetLeft = 0;
    PageMode = KXReadByte(stream) ? kxPagePerPage : kxReportPerReport;
    Taoda = KXReadBoolean(stream);
    DoublePass = KXReadBoolean(stream);
    SelectPrinter(KXReadString(stream));
    KXReadLines(stream, *FScript);
    OptionWord = 0;
    if (version < FirstPositionedVersion) return;
    OptionWord = KXReadWord(stream);
    if (version >= FirstConvertNullsVersion) ConvertNulls = KXReadBoolean(stream);
    stream.SetPosition(KXStoredDataStart(pageData, stream.Position(), stream.Size()));
}

void KXKeepHeaderNotes(TKXReport& report, const AnsiString& notes) {
    if (notes.empty()) return;
    report.LoadNotes = notes + report.LoadNotes;
    report.ErrorText = notes + report.ErrorText;
    report.ErrorFlag = true;
    report.LoadDamaged = true;
}

void TKXReport::ReadPageData(TStream& stream, uint16_t version) {
    try {
        FPages->LoadFromStream(version, stream);
    } catch (const EClassNotFound& error) {
        ShowErrorBox(KXMissingClassesMessage(error.Message()));
    }
}

void TKXReport::SaveToStream(TStream& stream) {
    State = 0;
    KXCurrentReport = this;
    try {
        WriteHeader(stream);
    } catch (const EKXStringTooLong& error) {
        KXRaiseTextTooLong(*this, Name(), error);
    }
    FPages->SaveToStream(stream);
}

void TKXReport::WriteHeader(TStream& stream) {
    KXWriteString(stream, MagicText() + StreamEnd);
    KXWriteWord(stream, StreamVersion);
    KXWriteWord(stream, 0);
    const int64_t pageDataField = stream.Position();
    KXWriteLongWord(stream, 0);
    for (const AnsiString* text : {&ReportInfo.Title, &ReportInfo.Author, &ReportInfo.Company,
                                   &ReportInfo.CopyRight, &ReportInfo.Comment})
        KXWriteString(stream, *text);
    KXWriteBoolean(stream, ColorPrint);
    KXWriteInteger(stream, mmPrintOffsetTop);
    KXWriteInteger(stream, mmPrintOffsetLeft);
    KXWriteByte(stream, PageMode);
    KXWriteBoolean(stream, Taoda);
    KXWriteBoolean(stream, DoublePass);
    KXWriteString(stream, StoredPrinterName(PrinterName));
    KXWriteLines(stream, *FScript);
    KXWriteWord(stream, OptionWord);
    KXWriteBoolean(stream, ConvertNulls);
    const int64_t pageData = stream.Position();
    stream.SetPosition(pageDataField);
    KXWriteLongWord(stream, uint32_t(pageData));
    stream.Seek(0, soEnd);
}

std::unique_ptr<TMemoryStream> TKXReport::SaveLayout() {
    auto layout = std::make_unique<TMemoryStream>();
    SaveToStream(*layout);
    return layout;
}

void TKXReport::RestoreLayout(TMemoryStream& layout) {
    layout.SetPosition(0);
    LoadFromStream(layout);
}

// --- the form property -----------------------------------------------------------------------

void TKXReport::WriteReportData(TStream& stream) {
    if (!StoreInDFM) return;
    TMemoryStream layout;
    SaveToStream(layout);
    KXWriteLongWord(stream, uint32_t(layout.Size()));
    stream.WriteBuffer(layout.Memory(), layout.Size());
}

// The layout is held until the component has finished loading: the report's other properties,
// read after this one, must not overwrite what the layout sets.
void TKXReport::ReadReportData(TStream& stream) {
    if (!StoreInDFM) return;
    const uint32_t size = KXReadLongWord(stream);
    KXRequireBytes(stream, size);
    if (FHeldLayout)
        FHeldLayout->Clear();
    else
        FHeldLayout = std::make_unique<TMemoryStream>();
    if (size > 0) FHeldLayout->CopyFrom(stream, size);
}

void TKXReport::Loaded() {
    TKXCustomReport::Loaded();
    if (!StoreInDFM || !FHeldLayout) return;
    std::unique_ptr<TMemoryStream> layout = std::move(FHeldLayout);
    layout->SetPosition(0);
    LoadFromStream(*layout);
}
