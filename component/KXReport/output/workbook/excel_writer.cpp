#include "output/workbook/excel_writer.h"

#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/storage/compound_file.h"
#include "core/base/resource_manager.h"
#include "platform/rtl/number_format.h"

#include <algorithm>

namespace {

constexpr uint32_t StorageMode = 0x1012; // create, read-write, share-exclusive
constexpr int MaxRows = 65536;
constexpr int MaxCols = 256;

// The default BIFF8 palette, colour indexes 8 to 63, as 0x00BBGGRR values.
constexpr std::array<TColor, 56> DefaultPalette = {
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x000080, 0x008000,
    0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080, 0xFF9999, 0x663399, 0xCCFFFF, 0xFFFFCC,
    0x660066, 0x8080FF, 0xCC6600, 0xFFCCCC, 0x800000, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0x800080, 0x000080,
    0x808000, 0xFF0000, 0xFFCC00, 0xFFFFCC, 0xCCFFCC, 0x99FFFF, 0xFFCC99, 0xCC99FF, 0xFF99CC, 0x99CCFF,
    0xFF6633, 0xCCCC33, 0x00CC99, 0x00CCFF, 0x0099FF, 0x0066FF, 0x996666, 0x969696, 0x663300, 0x669933,
    0x003300, 0x003333, 0x003399, 0x663399, 0x993333, 0x333333};

// The 16 standard colours, which a new colour never displaces.
constexpr std::array<TColor, 16> FixedColors = {clWhite,  clBlack, clSilver,  clGray,  clRed,  clMaroon,
                                                clYellow, clOlive, clLime,    clGreen, clAqua, clTeal,
                                                clBlue,   clNavy,  clFuchsia, clPurple};

// Built-in number formats (ids 5-8 and 41-44), written for a desktop whose currency is the
// rouble: "р" is the byte 0xF0 of code page 1251, kept as that letter.
const struct {
    int Id;
    const char* Utf8;
} BuiltInFormats[] = {
    {5, "#,##0\"р.\";\\-#,##0\"р.\""},
    {6, "#,##0\"р.\";[Red]\\-#,##0\"р.\""},
    {7, "#,##0.00\"р.\";\\-#,##0.00\"р.\""},
    {8, "#,##0.00\"р.\";[Red]\\-#,##0.00\"р.\""},
    {42, "_-* #,##0\"р.\"_-;\\-* #,##0\"р.\"_-;_-* \"-\"\"р.\"_-;_-@_-"},
    {41, "_-* #,##0_р_._-;\\-* #,##0_р_._-;_-* \"-\"_р_._-;_-@_-"},
    {44, "_-* #,##0.00\"р.\"_-;\\-* #,##0.00\"р.\"_-;_-* \"-\"??\"р.\"_-;_-@_-"},
    {43, "_-* #,##0.00_р_._-;\\-* #,##0.00_р_._-;_-* \"-\"??_р_._-;_-@_-"},
};

// Style formats 0-14, the default cell format 15 and the built-in styles 16-20.
const char* const FixedCellFormats[21] = {
    "00000000f5ff200000000000000000000000c020", "01000000f5ff200000f40000000000000000c020",
    "01000000f5ff200000f40000000000000000c020", "02000000f5ff200000f40000000000000000c020",
    "02000000f5ff200000f40000000000000000c020", "00000000f5ff200000f40000000000000000c020",
    "00000000f5ff200000f40000000000000000c020", "00000000f5ff200000f40000000000000000c020",
    "00000000f5ff200000f40000000000000000c020", "00000000f5ff200000f40000000000000000c020",
    "00000000f5ff200000f40000000000000000c020", "00000000f5ff200000f40000000000000000c020",
    "00000000f5ff200000f40000000000000000c020", "00000000f5ff200000f40000000000000000c020",
    "00000000f5ff200000f40000000000000000c020", "000000000100200000000000000000000000c020",
    "01002c00f5ff200000f80000000000000000c020", "01002a00f5ff200000f80000000000000000c020",
    "01000900f5ff200000f80000000000000000c020", "01002b00f5ff200000f80000000000000000c020",
    "01002900f5ff200000f80000000000000000c020"};

std::string FromHex(const char* hex) {
    std::string bytes;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        bytes.push_back(char(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return bytes;
}

// Fill pattern codes by the model's FillPattern. Automatic is solid; the others follow the
// names of the format's patterns.
constexpr uint8_t PatternCodes[20] = {0, 1, 9, 16, 7, 18, 17, 4, 2, 3, 15, 5, 13, 11, 14, 12, 10, 1, 8, 6};

// Plain ASCII, which most cells hold, reads the same in the code page: it is widened at once.
std::u16string Wide(std::string_view text) {
    if (!std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; }))
        return cp936::ToUtf16(text);
    return std::u16string(text.begin(), text.end());
}

bool SameFont(const TFont& a, const TFont& b) {
    return a.Height() == b.Height() && a.Charset() == b.Charset() && a.Color() == b.Color() &&
           a.Pitch() == b.Pitch() && a.Size() == b.Size() && a.Style() == b.Style() && a.Name() == b.Name();
}


// Whether two ranges get the same cell format record: the same font and borders objects (the
// sheets share them through their style pools) and the same number format, alignment, fill
// and merging.
bool SameCellFormat(const TvynXLSRange& a, const TvynXLSRange& b) {
    const auto merged = [](const TvynXLSRange& r) { return r.Right > r.Left || r.Bottom > r.Top; };
    return &a.Font() == &b.Font() && &a.Borders() == &b.Borders() && a.HAlign == b.HAlign &&
           a.VAlign == b.VAlign && a.WrapText == b.WrapText && a.Rotation == b.Rotation &&
           a.FillPattern == b.FillPattern && a.ForeColor == b.ForeColor && a.BackColor == b.BackColor &&
           merged(a) == merged(b) && a.Format() == b.Format();
}

template <class Visit> void ForEachRange(const TvynXLSWorkbook& book, Visit visit) {
    size_t n = 0;
    for (int s = 0; s < book.SheetCount(); ++s)
        for (int r = 0; r < book.Sheets(s)->RangeCount(); ++r)
            visit(*book.Sheets(s)->Ranges(r), n++);
}

} // namespace

TvynExcelWriter::TvynExcelWriter() : FCompiler(std::make_unique<TvynExcelFormulaCompiler>()) {}

TvynExcelWriter::~TvynExcelWriter() = default;

int TvynExcelWriter::ColorIndex(TColor color) {
    color = ColorToRGB(color);
    if (auto it = FColorIndexes.find(color); it != FColorIndexes.end()) return it->second;
    if (std::find(FUsedColors.begin(), FUsedColors.end(), color) == FUsedColors.end())
        FUsedColors.push_back(color);
    int index = 8;
    if (auto slot = std::find(FPalette.begin(), FPalette.end(), color); slot != FPalette.end()) {
        index = int(slot - FPalette.begin()) + 8;
    } else {
        auto isTaken = [&](TColor c) {
            return std::find(FixedColors.begin(), FixedColors.end(), c) != FixedColors.end() ||
                   std::find(FUsedColors.begin(), FUsedColors.end(), c) != FUsedColors.end();
        };
        auto free = std::find_if(FPalette.begin(), FPalette.end(), [&](TColor c) { return !isTaken(c); });
        if (free != FPalette.end()) {
            *free = color;
            FPaletteChanged = true;
            index = int(free - FPalette.begin()) + 8;
        }
    }
    FColorIndexes[color] = index;
    return index;
}

// ---- preparation: everything that can fail, and every table, before the file is touched

void TvynExcelWriter::CheckLimits() const {
    for (int s = 0; s < FWorkbook->SheetCount(); ++s) {
        const TvynXLSWorksheet& sheet = *FWorkbook->Sheets(s);
        bool fits = sheet.FirstRow >= -1 && sheet.LastRow < MaxRows && sheet.FirstCol >= -1 &&
                    sheet.LastCol < MaxCols;
        for (int i = 0; i < sheet.PageBreakCount(); ++i)
            fits = fits && sheet.PageBreaks(i) >= 0 && sheet.PageBreaks(i) < MaxRows;
        for (int i = 0; i < sheet.Images().Count(); ++i) {
            const TvynImage& image = *sheet.Images().Items(i);
            fits = fits && std::max(image.Top, image.Bottom) < MaxRows &&
                   std::max(image.Left, image.Right) < MaxCols;
        }
        if (!fits)
            throw Exception(
                Format(KXLoadText(48328), {sheet.Name()}));
    }
}

int TvynExcelWriter::FontIndex(const TFont& font) {
    for (size_t i = 0; i < FFonts.size(); ++i)
        if (SameFont(*FFonts[i], font)) return int(i) + 1;
    FFonts.push_back(std::make_unique<TFont>());
    FFonts.back()->Assign(&font);
    return int(FFonts.size());
}

void TvynExcelWriter::BuildFonts() {
    for (int i = 0; i < 4; ++i) {
        FFonts.push_back(std::make_unique<TFont>());
        FFonts.back()->SetName("Arial");
        FFonts.back()->SetSize(10);
    }
    // Font indexes go into the cell formats, which are built next; the fonts themselves are
    // known only after every range was seen, and their colours come first.
    const TFont* last = nullptr;
    int lastIndex = 0;
    ForEachRange(*FWorkbook, [&](const TvynXLSRange& range, size_t) {
        if (&range.Font() != last) {
            last = &range.Font();
            lastIndex = FontIndex(range.Font());
        }
    });
    for (const auto& font : FFonts)
        ColorIndex(font->Color());
}

void TvynExcelWriter::BuildFormats() {
    for (const auto& format : BuiltInFormats)
        FFormats.push_back({format.Id, cp936::FromUtf8(format.Utf8)});
}

int TvynExcelWriter::FormatId(const AnsiString& format) {
    if (format.empty()) return 0;
    for (const FormatEntry& entry : FFormats)
        if (AnsiSameText(entry.Text, format)) return entry.Id;
    const int id = std::max(49, FFormats.back().Id) + 1;
    FFormats.push_back({id, format});
    return id;
}

std::string TvynExcelWriter::CellFormatBody(const TvynXLSRange& range, int fontIndex, int formatId) {
    const TvynXLSBorders& borders = range.Borders();
    const auto style = [&](int i) { return uint32_t(borders.Items(i).LineStyle); };
    const auto color = [&](int i) { return style(i) ? uint32_t(ColorIndex(borders.Items(i).Color)) : 0u; };
    const int diagonal = style(vynbDiagonalUp)     ? vynbDiagonalUp
                         : style(vynbDiagonalDown) ? vynbDiagonalDown
                                                   : -1;
    const uint32_t diagonalColor = diagonal >= 0 ? color(diagonal) : 0;
    const uint32_t diagonalStyle = diagonal >= 0 ? style(diagonal) : 0;
    const uint32_t left = color(vynbLeft), right = color(vynbRight), top = color(vynbTop),
                   bottom = color(vynbBottom);
    const uint32_t fore = uint32_t(ColorIndex(range.ForeColor)), back = uint32_t(ColorIndex(range.BackColor));
    const bool merged = range.Right > range.Left || range.Bottom > range.Top;
    TBiffBuffer xf;
    xf.U16(uint16_t(fontIndex)).U16(uint16_t(formatId)).U16(0x0001);
    xf.U8(uint8_t(range.HAlign + (range.WrapText ? 0x08 : 0) + range.VAlign * 0x10)).U8(range.Rotation);
    xf.U16(uint16_t(0x7C00 + (merged ? 0x0020 : 0)));
    xf.U16(uint16_t(style(vynbLeft) + style(vynbRight) * 0x10 + style(vynbTop) * 0x100 +
                    style(vynbBottom) * 0x1000));
    xf.U16(uint16_t(left + right * 0x80 + (style(vynbDiagonalDown) ? 0x4000 : 0) +
                    (style(vynbDiagonalUp) ? 0x8000 : 0)));
    const uint32_t pattern = range.FillPattern < 20 ? PatternCodes[range.FillPattern] : 0;
    xf.U32(top + bottom * 0x80 + diagonalColor * 0x4000 + diagonalStyle * 0x200000 + pattern * 0x4000000);
    xf.U16(uint16_t(fore + back * 0x80));
    return xf.Data();
}

void TvynExcelWriter::BuildCellFormats() {
    for (const char* hex : FixedCellFormats)
        FCellFormats.push_back(FromHex(hex));
    std::unordered_map<std::string, uint16_t> shared;
    for (size_t i = 15; i < FCellFormats.size(); ++i)
        shared.emplace(FCellFormats[i], uint16_t(i));
    const TFont* lastFont = nullptr;
    int fontIndex = 0;
    const TvynXLSRange* last = nullptr;
    ForEachRange(*FWorkbook, [&](const TvynXLSRange& range, size_t n) {
        BuildContent(range, n);
        // Neighbouring cells mostly look alike: they share the format found for the last one.
        if (last && SameCellFormat(range, *last)) {
            FCellXf[n] = FCellXf[n - 1];
            return;
        }
        last = &range;
        if (&range.Font() != lastFont) {
            lastFont = &range.Font();
            fontIndex = FontIndex(range.Font());
        }
        std::string body = CellFormatBody(range, fontIndex, FormatId(range.Format()));
        auto found = shared.find(body);
        if (found == shared.end()) {
            found = shared.emplace(std::move(body), uint16_t(FCellFormats.size())).first;
            FCellFormats.push_back(found->first);
        }
        FCellXf[n] = found->second;
    });
}

// A text's index in the string table, in the order of the ranges, or a formula's tokens.
void TvynExcelWriter::BuildContent(const TvynXLSRange& range, size_t n) {
    const int type = range.CellType();
    if (type == 2) {
        FCompiler->Compile(range.Formula(), FFormulaTokens[n]);
    } else if (type == 1) {
        std::string_view text;
        if (range.ValueTextView(text) ? !text.empty() : !range.ValueText().empty()) {
            FCellString[n] = true;
            ++FStringCount;
        }
    }
}

// Code page 936 text to UTF-16 without the converter for the characters met before: plain
// ASCII is widened as it is, a double-byte character is looked up in a table filled as
// characters are first met (the converter decodes each pair on its own). Anything else (a high
// byte that starts no character, a lead byte at the end) sends the whole text to the converter.
void TvynExcelWriter::WidenText(std::string_view text, std::u16string& out) {
    out.resize(text.size()); // a character takes at least one byte
    char16_t* to = out.data();
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = uint8_t(text[i]);
        if (c < 0x80) {
            *to++ = char16_t(c);
            continue;
        }
        if (!IsLeadByte(c) || i + 1 == text.size()) {
            out = cp936::ToUtf16(text);
            return;
        }
        if (!FDoubleByteChars) FDoubleByteChars = std::make_unique<char16_t[]>(DoubleByteCodes);
        char16_t& known = FDoubleByteChars[size_t(c - 0x81) * 256 + uint8_t(text[i + 1])];
        if (!known) {
            const std::u16string one = cp936::ToUtf16(text.substr(i, 2));
            if (one.size() != 1 || !one[0]) {
                out = cp936::ToUtf16(text);
                return;
            }
            known = one[0];
        }
        *to++ = known;
        ++i;
    }
    out.resize(size_t(to - out.data()));
}

// A cell holds at most 32767 characters; the rest of a longer text is left out rather than let
// the 16-bit count wrap.
void TvynExcelWriter::CellText(const TvynXLSRange& range, std::u16string& out) {
    std::string_view view;
    if (range.ValueTextView(view))
        WidenText(view, out);
    else
        WidenText(range.ValueText(), out);
    if (out.size() > 32767) out.resize(32767);
}

void TvynExcelWriter::Prepare() {
    CheckLimits();
    size_t ranges = 0;
    for (int s = 0; s < FWorkbook->SheetCount(); ++s)
        ranges += size_t(FWorkbook->Sheets(s)->RangeCount());
    FCellXf.assign(ranges, 0);
    FCellString.assign(ranges, false);
    FPalette = DefaultPalette;
    BuildFonts();
    BuildFormats();
    BuildCellFormats(); // with the string table and the formulas
    for (int s = 0; s < FWorkbook->SheetCount(); ++s)
        for (int i = 0; i < FWorkbook->Sheets(s)->Images().Count(); ++i)
            FImageInfo.push_back({0, 0, 0});
}

void TvynExcelWriter::Save(TvynXLSWorkbook& workbook, const AnsiString& fileName) {
    FWorkbook = &workbook;
    struct Reset {
        TvynExcelWriter& W;
        ~Reset() {
            W.FUsedColors.clear();
            W.FColorIndexes.clear();
            W.FPaletteChanged = false;
            W.FFonts.clear();
            W.FFormats.clear();
            W.FCellFormats.clear();
            W.FCellXf.clear();
            W.FCellString.clear();
            W.FFormulaTokens.clear();
            W.FStringCount = 0;
            W.FNextString = 0;
            W.FImageInfo.clear();
            W.FBoundSheetFields.clear();
            W.FCompiler->Clear();
            W.FWorkbook = nullptr;
        }
    } reset{*this};
    Prepare();
    TCompoundFileWriter storage(fileName, StorageMode);
    TStream& stream = storage.CreateStream("Workbook", StorageMode);
    FStreamStart = stream.Position();
    WriteGlobals(stream);
    size_t firstRange = 0;
    for (int s = 0; s < workbook.SheetCount(); ++s) {
        WriteSheet(stream, s, firstRange);
        firstRange += size_t(workbook.Sheets(s)->RangeCount());
    }
    storage.Commit();
}

// ---- workbook globals

// Weights are the usual 400 (regular) and 700 (bold): readers take the weight literally, and
// LibreOffice showed 100 as thin and 1000 as black.
void TvynExcelWriter::WriteFonts(TStream& s) {
    for (const auto& font : FFonts) {
        const TLogFont log = font->GetLogFont();
        const TFontStyles style = font->Style();
        TBiffBuffer data;
        data.U16(uint16_t(font->Size() * 20));
        data.U16(uint16_t((style.Contains(fsItalic) ? 0x02 : 0) | (style.Contains(fsStrikeOut) ? 0x08 : 0)));
        data.U16(uint16_t(ColorIndex(font->Color())));
        data.U16(style.Contains(fsBold) ? 700 : 400).U16(0);
        data.U8(style.Contains(fsUnderline) ? 1 : 0).U8(log.lfPitchAndFamily).U8(log.lfCharSet).U8(0);
        data.ShortString(Wide(font->Name()));
        WriteBiffRecord(s, 0x0031, data);
    }
}

void TvynExcelWriter::WriteGlobals(TStream& s) {
    WriteBiffRecord(s, 0x0809, TBiffBuffer().U16(0x0600).U16(0x0005).U16(3515).U16(1997).U32(0).U32(0x0600));
    WriteBiffWord(s, 0x00E1, 1200);
    WriteBiffWord(s, 0x00C1, 0);
    WriteBiffRecord(s, 0x00E2, "");
    // The record has room for 54 characters; a longer user name is cut to fit.
    TBiffBuffer access;
    access.LongString(Wide(FWorkbook->UserName()).substr(0, 54));
    access.Bytes(std::string(112 - access.Size(), ' ').data(), 112 - access.Size());
    WriteBiffRecord(s, 0x005C, access);
    WriteBiffWord(s, 0x0042, 1200);
    WriteBiffWord(s, 0x0161, 0);
    WriteBiffRecord(s, 0x01C0, "");
    TBiffBuffer tabs;
    for (int i = 0; i < FWorkbook->SheetCount(); ++i)
        tabs.U16(uint16_t(i + 1));
    WriteBiffRecord(s, 0x013D, tabs);
    WriteBiffWord(s, 0x009C, 14);
    for (uint16_t id : {0x0019, 0x0012, 0x0013, 0x01AF, 0x01BC})
        WriteBiffWord(s, id, 0);
    WriteBiffRecord(
        s, 0x003D,
        TBiffBuffer().U16(360).U16(30).U16(7455).U16(6240).U16(0x0038).U16(0).U16(0).U16(1).U16(600));
    for (auto [id, value] :
         {std::pair{0x0040, 0}, {0x008D, 0}, {0x0022, 0}, {0x000E, 1}, {0x01B7, 0}, {0x00DA, 0}})
        WriteBiffWord(s, uint16_t(id), uint16_t(value));
    WriteFonts(s);
    for (const FormatEntry& format : FFormats)
        WriteBiffRecord(s, 0x041E, TBiffBuffer().U16(uint16_t(format.Id)).LongString(Wide(format.Text)));
    for (const std::string& xf : FCellFormats)
        WriteBiffRecord(s, 0x00E0, xf);
    for (const char* style : {"\x10\x80\x04\xff", "\x11\x80\x07\xff", "\x00\x80\x00\xff", "\x12\x80\x05\xff",
                              "\x13\x80\x03\xff", "\x14\x80\x06\xff"})
        WriteBiffRecord(s, 0x0293, std::string_view(style, 4));
    size_t image = 0;
    for (int sh = 0; sh < FWorkbook->SheetCount(); ++sh)
        for (int i = 0; i < FWorkbook->Sheets(sh)->Images().Count(); ++i)
            FImageInfo[image++] = {ColorIndex(FWorkbook->Sheets(sh)->Images().Items(i)->BorderColor),
                                   ColorIndex(clWhite), ColorIndex(clWhite)};
    if (FPaletteChanged) {
        TBiffBuffer palette;
        palette.U16(56);
        for (TColor c : FPalette)
            palette.U8(GetRValue(c)).U8(GetGValue(c)).U8(GetBValue(c)).U8(0);
        WriteBiffRecord(s, 0x0092, palette);
    }
    WriteBiffWord(s, 0x0160, 0);
    for (int i = 0; i < FWorkbook->SheetCount(); ++i) {
        FBoundSheetFields.push_back(s.Position() + 4); // the sheet's position, known later
        WriteBiffRecord(s, 0x0085,
                        TBiffBuffer().U32(0).U16(0).ShortString(Wide(FWorkbook->Sheets(i)->Name())));
    }
    WriteBiffRecord(s, 0x008C, TBiffBuffer().U16(86).U16(86));
    WriteExternalReferences(s);
    if (FStringCount > 0) WriteStringTable(s);
    WriteBiffRecord(s, 0x000A, "");
}

// One SUPBOOK for this workbook (first), one per other workbook naming it and its sheets, and
// an EXTERNSHEET entry per referenced sheet, in the order of the sheet indexes in the tokens.
void TvynExcelWriter::WriteExternalReferences(TStream& s) {
    const TvynExtRefs& refs = FCompiler->ExtRefs();
    if (refs.SheetCount() == 0) return;
    WriteBiffRecord(s, 0x01AE, TBiffBuffer().U16(uint16_t(FWorkbook->SheetCount())).U16(0x0401));
    std::vector<int> supbook(size_t(refs.WorkbookCount()), 0);
    int next = 1;
    for (int w = 0; w < refs.WorkbookCount(); ++w) {
        const TvynExtWorkbook& book = refs.Workbooks(w);
        if (book.Name.empty()) continue;
        supbook[size_t(w)] = next++;
        TBiffBuffer data;
        // An encoded file name: the character 1 marks it as one.
        data.U16(uint16_t(book.Sheets.size())).LongString(u"\x0001" + Wide(book.Name));
        for (const TvynExtSheet* sheet : book.Sheets)
            data.LongString(Wide(sheet->Name));
        WriteBiffRecord(s, 0x01AE, data);
    }
    TBiffBuffer externs;
    externs.U16(uint16_t(refs.SheetCount()));
    for (int i = 0; i < refs.SheetCount(); ++i) {
        const TvynExtSheet& sheet = refs.Sheets(i);
        const TvynExtWorkbook& book = refs.Workbooks(sheet.WorkbookIndex);
        int position = 0;
        if (book.Name.empty()) {
            // A sheet this workbook does not have becomes a deleted-sheet reference (#REF!).
            position = FWorkbook->IndexOfSheet(sheet.Name);
            if (position < 0) position = 0xFFFE;
        } else {
            position = int(std::find(book.Sheets.begin(), book.Sheets.end(), &sheet) - book.Sheets.begin());
        }
        externs.U16(uint16_t(supbook[size_t(sheet.WorkbookIndex)]))
            .U16(uint16_t(position))
            .U16(uint16_t(position));
    }
    WriteBiffRecord(s, 0x0017, externs);
}

// The string table splits at string boundaries itself: a header never starts with 4 bytes or
// less left in a record, and characters that do not fit continue in a CONTINUE record that
// starts with the flags byte again.
void TvynExcelWriter::WriteStringTable(TStream& s) {
    TBiffBuffer record;
    uint16_t id = 0x00FC;
    int64_t recordStart = s.Position();
    TBiffBuffer extsst;
    extsst.U16(8);
    const auto flush = [&] {
        WriteBiffRecord(s, id, record);
        record.Clear();
        id = vynContinueRecord;
        recordStart = s.Position();
    };
    record.U32(uint32_t(FStringCount)).U32(uint32_t(FStringCount));
    std::u16string text;
    int index = 0;
    ForEachRange(*FWorkbook, [&](const TvynXLSRange& range, size_t n) {
        if (!FCellString[n]) return;
        CellText(range, text);
        if (vynMaxRecordData - record.Size() <= 4) flush();
        if (index++ % 8 == 0)
            extsst.U32(uint32_t(recordStart + 4 + int64_t(record.Size())))
                .U16(uint16_t(4 + record.Size()))
                .U16(0);
        record.U16(uint16_t(text.size())).U8(1);
        size_t done = 0;
        while (true) {
            const size_t fit = std::min(text.size() - done, (vynMaxRecordData - record.Size()) / 2);
            record.Chars(std::u16string_view(text).substr(done, fit));
            done += fit;
            if (done == text.size()) break;
            flush();
            record.U8(1);
        }
    });
    flush();
    WriteBiffRecord(s, 0x00FF, extsst);
}
