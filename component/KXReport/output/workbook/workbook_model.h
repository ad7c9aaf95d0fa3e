#pragma once
// A small in-memory spreadsheet that the spreadsheet export fills and the workbook writers turn
// into files: worksheets of rectangular cell ranges with their formatting, row heights, column
// widths, page breaks, pictures and a page setup. It measures only against the screen.
#include "platform/graphics/gdi_objects.h"
#include "platform/graphics/types.h"
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/bulk_memory.h"
#include "platform/rtl/variant.h"

#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TPicture;
class TvynXLSWorkbook;
class TvynXLSWorksheet;

// The line-break text of the writers.
extern const char* const vynCRLF;

// Converts `text` (code page 936) to UTF-16 and copies its characters, without a terminator,
// into `buffer`, which must hold text.size() characters; answers the number of characters.
int KXVynToWide(std::string_view text, char16_t* buffer);

// Screen units of the model. A headless machine has no screen to ask, so the values of the
// reference screen are fixed: 96 pixels per inch, and Arial 10's average character width there
// (6 pixels, no overhang) plus 1.
constexpr int vynScreenPixelsPerInch = 96;
constexpr int vynCharWidth = 7;

// Border indexes of TvynXLSBorders.
enum : int {
    vynbDiagonalDown = 0,
    vynbDiagonalUp = 1,
    vynbBottom = 2,
    vynbLeft = 3,
    vynbRight = 4,
    vynbTop = 5,
};

struct TvynXLSBorder {
    TColor Color = 0;
    uint8_t LineStyle = 0; // 0 none (the border is absent), 1 thin ... 13 slanted dash-dot
    friend bool operator==(const TvynXLSBorder&, const TvynXLSBorder&) = default;
};

class TvynXLSBorders {
  public:
    TvynXLSBorder& Items(int index) { return FItems.at(size_t(index)); }
    const TvynXLSBorder& Items(int index) const { return FItems.at(size_t(index)); }
    friend bool operator==(const TvynXLSBorders&, const TvynXLSBorders&) = default;

  private:
    std::array<TvynXLSBorder, 6> FItems{};
};

// Fonts and border sets shared by the ranges of a sheet: a long report repeats a handful of
// styles over hundreds of thousands of cells, and one object per cell would cost more than the
// cells. Each distinct value is kept once and lives as long as the pool.
class TvynXLSStylePool {
  public:
    TvynXLSStylePool();
    ~TvynXLSStylePool();
    TvynXLSStylePool(const TvynXLSStylePool&) = delete;
    TvynXLSStylePool& operator=(const TvynXLSStylePool&) = delete;

    // The pooled object equal to `font` / `borders`, made on first use.
    const TFont* Font(const TFont& font);
    const TvynXLSBorders* Borders(const TvynXLSBorders& borders);

  private:
    struct BordersHash {
        size_t operator()(const TvynXLSBorders& borders) const;
    };
    std::vector<std::unique_ptr<TFont>> FFonts;
    std::unordered_multimap<size_t, const TFont*> FFontIndex;
    std::unordered_set<TvynXLSBorders, BordersHash> FBorders;
};

// A cell range; positions are 0-based and inclusive. The font and borders are shared with the
// other ranges of the sheet through its style pool (SetFont, SetBorders); the mutable accessors
// first give the range its own copy, so a change never reaches another range. Number format and
// formula are kept apart and made on first use, as most cells keep the defaults.
class TvynXLSRange {
  public:
    explicit TvynXLSRange(TvynXLSWorksheet* worksheet);
    ~TvynXLSRange();
    TvynXLSRange(const TvynXLSRange&) = delete;
    TvynXLSRange& operator=(const TvynXLSRange&) = delete;

    TvynXLSWorksheet* Worksheet() const { return FWorksheet; }

    TFont& Font();
    const TFont& Font() const; // the default font (Arial 10 black) until one is set
    void SetFont(const TFont& font);
    TvynXLSBorders& Borders();
    const TvynXLSBorders& Borders() const;
    void SetBorders(const TvynXLSBorders& borders);

    // A copy of the value, which the range keeps in a compact form.
    Variant Value() const { return FValue.Get(); }
    // VarToStr of the value, without making a Variant of a text.
    AnsiString ValueText() const { return FValue.Text(); }
    // The text of a text value, without a copy; false for a value of another kind.
    bool ValueTextView(std::string_view& text) const { return FValue.TextView(text); }
    // A text (either string kind) is kept as code page 936 text with each CR LF made LF; any
    // other value unchanged.
    void SetValue(const Variant& value);
    // 2 formula (Formula not empty), 0 number (16/32-bit integer, single, double, currency,
    // byte), 1 text (everything else: dates, booleans and empty values too).
    int CellType() const {
        if (FTexts && !FTexts->Formula.empty()) return 2;
        switch (FValue.Type()) {
        case varSmallint:
        case varInteger:
        case varSingle:
        case varDouble:
        case varCurrency:
        case varByte:
            return 0;
        default:
            return 1;
        }
    }

    const AnsiString& Format() const { return FTexts ? FTexts->Format : NoText; } // empty: General
    void SetFormat(const AnsiString& value);
    const AnsiString& Formula() const { return FTexts ? FTexts->Formula : NoText; }
    void SetFormula(const AnsiString& value);

    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    uint8_t HAlign = 0; // 0 general, 1 left, 2 center, 3 right, 4 fill, 5 justify, 6 across selection
    uint8_t VAlign = 2; // 0 top, 1 center, 2 bottom, 3 justify
    uint8_t WrapText = 0;
    uint8_t Rotation = 0;
    uint8_t FillPattern = 0;

  private:
    // Here, among the bytes, to keep the range small: a long report makes hundreds of
    // thousands of them.
    bool FOwnFont = false, FOwnBorders = false;

  public:
    TColor ForeColor = 0;
    TColor BackColor = 0;

  private:
    // A value in 16 bytes: a sheet of many thousands of cells mostly holds short texts,
    // integers and doubles, which are kept inline; a longer text and any other kind of value
    // are kept on the heap. The kind of the value is kept exactly.
    class StoredValue {
      public:
        StoredValue() = default;
        StoredValue(const StoredValue&) = delete;
        StoredValue& operator=(const StoredValue&) = delete;
        ~StoredValue() { Clear(); }

        void Set(const Variant& value);
        void SetText(AnsiString text);
        Variant Get() const;
        TVarType Type() const {
            switch (FKind) {
            case Integer:
                return varInteger;
            case Double:
                return varDouble;
            case ShortText:
            case LongText:
                return varString;
            case Other:
                return Load<Variant*>()->VarType();
            default:
                return varEmpty;
            }
        }
        AnsiString Text() const;
        bool TextView(std::string_view& text) const {
            if (FKind == ShortText)
                text = std::string_view(FBytes, FLength);
            else if (FKind == LongText)
                text = *Load<AnsiString*>();
            else
                return false;
            return true;
        }

      private:
        enum Kind : uint8_t { Empty, Integer, Double, ShortText, LongText, Other };
        static constexpr size_t ShortTextBytes = 14;
        void Clear() {
            if (FKind >= LongText) Release();
            FKind = Empty;
        }
        void Release();
        template <class T> T Load() const {
            T value;
            std::memcpy(&value, FBytes, sizeof value);
            return value;
        }
        template <class T> void Store(Kind kind, T value) {
            std::memcpy(FBytes, &value, sizeof value);
            FKind = kind;
        }

        alignas(8) char FBytes[ShortTextBytes];
        uint8_t FLength = 0;
        Kind FKind = Empty;
    };
    static_assert(sizeof(StoredValue) == 16);

    struct Texts {
        AnsiString Format, Formula;
    };
    static const AnsiString NoText;
    Texts& MakeTexts();
    TvynXLSStylePool* Pool() const;
    void DropOwnFont();
    void DropOwnBorders();

    TvynXLSWorksheet* FWorksheet;
    // Pooled, or the range's own after a mutable access (then FOwnFont / FOwnBorders); null
    // means the default.
    const TFont* FFont = nullptr;
    const TvynXLSBorders* FBorders = nullptr;
    std::unique_ptr<Texts> FTexts;
    StoredValue FValue;
};

struct TvynXLSRow {
    int Index = 0;
    int Height = 285; // twips
    int HeightPixels() const;
    void SetHeightInches(double inches);
};

struct TvynXLSCol {
    int Index = 0;
    int Width = 2304; // 1/256 of the screen's Arial 10 character width
    int WidthPixels() const;
    void SetWidthInches(double inches);
};

struct TvynXLSPageSetup {
    bool BlackAndWhite = false;
    AnsiString CenterFooter, CenterHeader;
    bool CenterHorizontally = false, CenterVertically = false;
    bool DraftQuality = false;
    int FirstPageNumber = 1;
    int FitToPagesTall = 1, FitToPagesWide = 1;
    AnsiString LeftFooter, LeftHeader;
    uint8_t Order = 0;       // 1: over, then down
    uint8_t Orientation = 0; // 0 portrait, else landscape
    uint8_t PaperSize = 9;   // A4
    bool PrintGridLines = false, PrintHeaders = false, PrintNotes = false;
    AnsiString RightFooter, RightHeader;
    double LeftMargin = 2.0, RightMargin = 2.0;
    double TopMargin = 2.5, BottomMargin = 2.5;
    double FooterMargin = 0, HeaderMargin = 0;
    int Zoom = 100;
    int Copies = 0;
};

// A picture anchored to cells; offsets are fractions of the anchor cell (1/1024 of a column's
// width, 1/256 of a row's height).
class TvynImage {
  public:
    TvynImage(TPicture* picture, bool ownsPicture);
    ~TvynImage();
    TvynImage(const TvynImage&) = delete;
    TvynImage& operator=(const TvynImage&) = delete;

    TPicture* Picture() const { return FPicture; }
    bool OwnsPicture() const { return FOwnsPicture; }

    int Left = 0, LeftOffset = 0, Top = 0, TopOffset = 0;
    int Right = 0, RightOffset = 0, Bottom = 0, BottomOffset = 0;
    TColor BorderColor = 0xFFFFFF;
    uint8_t BorderStyle = 0;  // 0 solid ... 5 none ... 8 light gray
    uint8_t BorderWeight = 0; // 0 hairline, 1 single, 2 double, 3 thick
    // Percent; when positive the far corner follows from the picture's own size instead.
    int ScaleX = 0, ScaleY = 0;

  private:
    TPicture* FPicture;
    bool FOwnsPicture;
};

class TvynImages {
  public:
    int Count() const { return int(FItems.size()); }
    TvynImage* Items(int index) const { return FItems.at(size_t(index)).get(); }
    TvynImage* Add(std::unique_ptr<TvynImage> image);
    void Clear() { FItems.clear(); }

  private:
    std::vector<std::unique_ptr<TvynImage>> FItems;
};

// The memory of a workbook's ranges: blocks of slots, a freed slot is used again. A workbook of
// many thousands of cells costs one allocation per block instead of one per range.
class TvynXLSRangeStore {
  public:
    TvynXLSRangeStore() = default;
    TvynXLSRangeStore(const TvynXLSRangeStore&) = delete;
    TvynXLSRangeStore& operator=(const TvynXLSRangeStore&) = delete;
    // Frees the blocks; the ranges in them must have been freed first.
    ~TvynXLSRangeStore() = default;

    TvynXLSRange* Make(TvynXLSWorksheet* worksheet);
    // Destroys the range; its slot is used again.
    void Free(TvynXLSRange* range);
    // Destroys the range of a sheet going away; its slot stays unused until Reset.
    void Discard(TvynXLSRange* range) { range->~TvynXLSRange(); }
    // Frees the blocks once every range in them is gone.
    void Reset();

  private:
    struct Slot {
        alignas(TvynXLSRange) unsigned char Bytes[sizeof(TvynXLSRange)];
    };
    // Blocks grow from the first size, doubling while they come from the heap: a small workbook
    // stays small. A larger one goes on in blocks of one huge page each, whose memory comes in at
    // once and is used to the end.
    static constexpr size_t FirstBlockSlots = 256, LastBlockSlots = BulkPageSize / sizeof(Slot);
    static size_t NextBlockSlots(size_t last);
    std::vector<TBulkBlock> FBlocks;
    size_t FSlotsInLast = 0; // slots of the last block
    size_t FUsedInLast = 0;  // slots taken in it
    std::vector<void*> FFree;
};

class TvynXLSWorksheet {
  public:
    explicit TvynXLSWorksheet(TvynXLSWorkbook* workbook);
    ~TvynXLSWorksheet();

    TvynXLSWorkbook* Workbook() const { return FWorkbook; }
    const AnsiString& Name() const { return FName; }
    void SetName(const AnsiString& value); // the first 31 characters, trimmed
    int Index() const;

    TvynXLSPageSetup& PageSetup() { return FPageSetup; }
    const TvynXLSPageSetup& PageSetup() const { return FPageSetup; }
    TvynImages& Images() { return FImages; }
    const TvynImages& Images() const { return FImages; }

    int ColCount() const { return int(FCols.size()); }
    TvynXLSCol* Cols(int i) const { return FCols.at(size_t(i)).get(); }
    int RowCount() const { return int(FRows.size()); }
    TvynXLSRow* Rows(int i) const { return FRows.at(size_t(i)).get(); }
    int RangeCount() const { return int(FRanges.size()); }
    TvynXLSRange* Ranges(int i) const { return FRanges.at(size_t(i)); }
    int PageBreakCount() const { return int(FPageBreaks.size()); }
    int PageBreaks(int i) const { return FPageBreaks.at(size_t(i)); }

    // The object with that index, made (and taken into Dimensions) when missing.
    TvynXLSCol* Col(int index);
    TvynXLSRow* Row(int index);
    // The existing object or null.
    const TvynXLSCol* FindCol(int index) const;
    const TvynXLSRow* FindRow(int index) const;
    // The range with exactly this rectangle, made when missing; a new range replaces (and frees)
    // every range it overlaps.
    TvynXLSRange* Range(int left, int top, int right, int bottom);
    // With `copy` the image keeps its own copy of the picture, else it refers to it.
    TvynImage* AddImage(int left, int top, int right, int bottom, TPicture* picture, bool copy);
    void AddPageBreak(int row);

    // The fonts and border sets its ranges share.
    TvynXLSStylePool& StylePool() { return FStylePool; }

    int DefaultColWidthPixels() const;
    int DefaultRowHeightPixels() const;
    // A column's or row's size in pixels: its object's, else the default.
    int ColWidthPixels(int col) const;
    int RowHeightPixels(int row) const;

    // Extent of everything made: first column, first row, last column, last row; -1 while unset.
    int FirstCol = -1, FirstRow = -1, LastCol = -1, LastRow = -1;
    int MaxRangeRows = 0;

  private:
    void WidenCols(int first, int last);
    void WidenRows(int first, int last);
    // The workbook's store, or the sheet's own for a sheet made without a workbook.
    TvynXLSRangeStore& RangeStore();

    TvynXLSWorkbook* FWorkbook;
    std::unique_ptr<TvynXLSRangeStore> FOwnRangeStore; // only without a workbook
    AnsiString FName;
    TvynXLSPageSetup FPageSetup;
    TvynImages FImages;
    TvynXLSStylePool FStylePool; // before the ranges, which point into it
    // In RangeStore(); freed by the destructor.
    std::vector<TvynXLSRange*, TBulkAllocator<TvynXLSRange*>> FRanges;
    std::vector<std::unique_ptr<TvynXLSCol>> FCols;
    std::vector<std::unique_ptr<TvynXLSRow>> FRows;
    std::unordered_map<int, TvynXLSCol*> FColIndex;
    std::unordered_map<int, TvynXLSRow*> FRowIndex;
    std::vector<int> FPageBreaks;
};

class TvynXLSWorkbook {
  public:
    TvynXLSWorkbook();
    ~TvynXLSWorkbook();

    const AnsiString& UserName() const { return FUserName; }
    void SetUserName(const AnsiString& value); // the first 66 characters, trimmed

    void Clear();
    int SheetCount() const { return int(FSheets.size()); }
    TvynXLSWorksheet* Sheets(int i) const { return FSheets.at(size_t(i)).get(); }
    TvynXLSWorksheet* AddSheet();
    int IndexOfSheet(const AnsiString& name) const; // exact, case-sensitive; -1 when none

  private:
    friend class TvynXLSWorksheet; // makes its ranges in the store
    AnsiString FUserName = "vynReport";
    TvynXLSRangeStore FRangeStore; // before the sheets, whose ranges live in it
    std::vector<std::unique_ptr<TvynXLSWorksheet>> FSheets;
};

class TvynCustomWriter {
  public:
    virtual ~TvynCustomWriter() = default;
    virtual void Save(TvynXLSWorkbook& workbook, const AnsiString& fileName);
};
