/*
 * Holds a workbook in memory: sheets with cell ranges, rows, columns, images and page breaks,
 * which a writer later reads. Asking a sheet for a range, row or column finds it or creates it,
 * and creating widens the sheet's used area. Ranges are built in blocks of a store shared by the
 * workbook's sheets, so the sheets must go before the store is reset. To keep many ranges small,
 * equal fonts and borders are shared through a pool until one is asked for as writable, and short
 * texts and numbers lie inside the range itself.
 */
#include "output/workbook/workbook_model.h"

#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"

#include <algorithm>
#include <cmath>
#include <new>

const char* const vynCRLF = "\r\n";

namespace {

// The first `count` bytes of `text`, never ending inside a double-byte character (its lead byte
// alone would turn into a wrong character), then trimmed.
AnsiString CutAndTrim(const AnsiString& text, size_t count) {
    if (text.size() > count) {
        size_t cut = 0;
        while (cut < count) {
            // A lead byte and its follower move together. With a limit of 31 and a double-byte
            // character starting at offset 30, the step would reach 32, so the cut stays at 30.
            const size_t step = IsLeadByte(text[cut]) && cut + 1 < text.size() ? 2 : 1;
            if (cut + step > count) break;
            cut += step;
        }
        return Trim(std::string_view(text).substr(0, cut));
    }
    return Trim(text);
}

// One shared font, built on first use, stands in for every range that has none of its own. It is
// handed out const because a change would show in all of them.
const TFont& DefaultRangeFont() {
    static const TFont font = [] {
        TFont f;
        f.SetName("Arial");
        f.SetSize(10);
        f.SetColor(clBlack);
        return f;
    }();
    return font;
}

// Corner-based overlap: a corner coordinate of one lies inside the other on both axes.
bool Intersects(int al, int at, int ar, int ab, const TvynXLSRange& b) {
    // Both bounds are inclusive, so ranges that share just an edge column or row overlap: columns
    // 0 to 2 and 2 to 4 meet in column 2.
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    return ((in(b.Left, al, ar) || in(b.Right, al, ar)) && (in(b.Top, at, ab) || in(b.Bottom, at, ab))) ||
           ((in(al, b.Left, b.Right) || in(ar, b.Left, b.Right)) &&
            (in(at, b.Top, b.Bottom) || in(ab, b.Top, b.Bottom)));
}

// Extends first..last to take in lo..hi, with -1 meaning nothing is recorded yet. 3..5 widened by
// 1..4 becomes 1..5.
void Widen(int& first, int& last, int lo, int hi) {
    if (first == -1 || lo < first) first = lo;
    if (last == -1 || hi > last) last = hi;
}

} // namespace

// Writes no terminator and does not know the buffer's size: the caller provides room for the whole
// text and uses the returned count of UTF-16 units as its length.
int KXVynToWide(std::string_view text, char16_t* buffer) {
    const std::u16string wide = cp936::ToUtf16(text);
    std::copy(wide.begin(), wide.end(), buffer);
    return int(wide.size());
}

// ---- TvynXLSStylePool

namespace {

// Every property a font keeps, the logical-font extras included, so that a pooled font stands in
// exactly for the font it was pooled from.
bool SameFont(const TFont& a, const TFont& b) {
    return a.Name() == b.Name() && a.Height() == b.Height() && a.Style() == b.Style() &&
           a.Color() == b.Color() && a.Charset() == b.Charset() && a.Pitch() == b.Pitch() &&
           a.PixelsPerInch() == b.PixelsPerInch() && a.GetLogFont() == b.GetLogFont();
}

// Uses some of the properties SameFont compares, so equal fonts hash alike, and fonts that differ
// just in the rest share a hash and are told apart by SameFont. A property added here must be
// compared there as well.
size_t FontHash(const TFont& font) {
    size_t h = std::hash<std::string_view>()(std::string_view(font.Name()));
    for (long v : {long(font.Height()), long(font.Color()), long(font.Style().Bits()), long(font.Charset())})
        h = h * 31 + std::hash<long>()(v);
    return h;
}

} // namespace

TvynXLSStylePool::TvynXLSStylePool() = default;

TvynXLSStylePool::~TvynXLSStylePool() = default;

// Answers the pooled equal of a font, copying it in on first use. Each font is allocated on its
// own, so the pointer stays valid when the list grows. Many ranges may hold it, so it must not be
// changed.
const TFont* TvynXLSStylePool::Font(const TFont& font) {
    const size_t hash = FontHash(font);
    auto [first, last] = FFontIndex.equal_range(hash);
    for (auto it = first; it != last; ++it)
        if (SameFont(*it->second, font)) return it->second;
    FFonts.push_back(std::make_unique<TFont>());
    FFonts.back()->Assign(&font);
    FFontIndex.emplace(hash, FFonts.back().get());
    return FFonts.back().get();
}

const TvynXLSBorders* TvynXLSStylePool::Borders(const TvynXLSBorders& borders) {
    // Inserting a set of borders that is already there leaves the old element in place and answers
    // it, so both cases give the pooled element's address.
    return &*FBorders.insert(borders).first;
}

size_t TvynXLSStylePool::BordersHash::operator()(const TvynXLSBorders& borders) const {
    size_t h = 0;
    for (int i = 0; i < 6; ++i)
        h = h * 31 +
            std::hash<uint32_t>()(uint32_t(borders.Items(i).Color) * 16u + borders.Items(i).LineStyle);
    return h;
}

// ---- TvynXLSRange

TvynXLSRange::TvynXLSRange(TvynXLSWorksheet* worksheet) : FWorksheet(worksheet) {}

// Frees just what this range owns; pooled fonts and borders stay with the pool.
TvynXLSRange::~TvynXLSRange() {
    DropOwnFont();
    DropOwnBorders();
}

// Null for a range without a worksheet; its setters then keep private copies instead of shared
// ones.
TvynXLSStylePool* TvynXLSRange::Pool() const {
    return FWorksheet ? &FWorksheet->StylePool() : nullptr;
}

// FFont still holds the old address afterwards, so a caller that goes on using the range must set
// it at once. Clearing the flag prevents a second delete.
void TvynXLSRange::DropOwnFont() {
    if (FOwnFont) delete FFont;
    FOwnFont = false;
}

void TvynXLSRange::DropOwnBorders() {
    if (FOwnBorders) delete FBorders;
    FOwnBorders = false;
}

// Format and formula live in a separate object made on first use, so a range with neither carries
// just an empty pointer.
TvynXLSRange::Texts& TvynXLSRange::MakeTexts() {
    if (!FTexts) FTexts = std::make_unique<Texts>();
    return *FTexts;
}

// Copy on write: the first writable access copies the shared or default font into one this range
// owns, so changes do not reach other ranges. Merely calling this on a non-const range makes the
// copy, so code that only reads should go through a const reference.
TFont& TvynXLSRange::Font() {
    if (!FOwnFont) {
        auto own = std::make_unique<TFont>();
        // The cast selects the const overload, which answers the current font; without it the call
        // would recurse into this method.
        own->Assign(&static_cast<const TvynXLSRange*>(this)->Font());
        FFont = own.release();
        FOwnFont = true;
    }
    return *const_cast<TFont*>(FFont);
}

const TFont& TvynXLSRange::Font() const {
    return FFont ? *FFont : DefaultRangeFont();
}

void TvynXLSRange::SetFont(const TFont& font) {
    if (TvynXLSStylePool* pool = Pool()) {
        // The argument may be this range's own font, so it is pooled before the own one is
        // deleted.
        const TFont* shared = pool->Font(font);
        DropOwnFont();
        FFont = shared;
    } else {
        Font().Assign(&font);
    }
}

TvynXLSBorders& TvynXLSRange::Borders() {
    if (!FOwnBorders) {
        // The old borders are read through the const overload and copied before the pointer is
        // replaced, so the new object starts with the same look.
        FBorders = new TvynXLSBorders(static_cast<const TvynXLSRange*>(this)->Borders());
        FOwnBorders = true;
    }
    return *const_cast<TvynXLSBorders*>(FBorders);
}

const TvynXLSBorders& TvynXLSRange::Borders() const {
    static const TvynXLSBorders none;
    return FBorders ? *FBorders : none;
}

void TvynXLSRange::SetBorders(const TvynXLSBorders& borders) {
    if (TvynXLSStylePool* pool = Pool()) {
        // As with fonts, pooling comes first because the argument may be the borders about to be
        // dropped.
        const TvynXLSBorders* shared = pool->Borders(borders);
        DropOwnBorders();
        FBorders = shared;
    } else {
        Borders() = borders;
    }
}

const AnsiString TvynXLSRange::NoText;

// Long texts and other variants are the two kinds kept on the heap; the rest lies in the value's
// own bytes. FKind is left as it was, so the caller has to set a new state.
void TvynXLSRange::StoredValue::Release() {
    if (FKind == LongText) delete Load<AnsiString*>();
    if (FKind == Other) delete Load<Variant*>();
}

void TvynXLSRange::StoredValue::Set(const Variant& value) {
    switch (value.VarType()) {
    case varEmpty:
        Clear();
        break;
    case varInteger:
        Clear();
        Store(Integer, value.AsInteger());
        break;
    case varDouble:
        Clear();
        Store(Double, value.AsDouble());
        break;
    default: {
        // The copy is made before the old value is cleared, so a failed allocation leaves the old
        // value in place.
        auto copy = std::make_unique<Variant>(value);
        Clear();
        Store(Other, copy.release());
    }
    }
}

// A text of up to ShortTextBytes is kept in place with its length, without a terminator. A longer
// one moves to the heap, allocated before the old value is cleared.
void TvynXLSRange::StoredValue::SetText(AnsiString text) {
    if (text.size() <= ShortTextBytes) {
        Clear();
        std::memcpy(FBytes, text.data(), text.size());
        FLength = uint8_t(text.size());
        FKind = ShortText;
    } else {
        auto copy = std::make_unique<AnsiString>(std::move(text));
        Clear();
        Store(LongText, copy.release());
    }
}

Variant TvynXLSRange::StoredValue::Get() const {
    switch (FKind) {
    case Integer:
        return Variant(Load<int32_t>());
    case Double:
        return Variant(Load<double>());
    case ShortText:
        return Variant(std::string_view(FBytes, FLength));
    case LongText:
        return Variant(*Load<AnsiString*>());
    case Other:
        return *Load<Variant*>();
    default:
        return Variant();
    }
}

// Gives the text straight from storage for the text kinds. Numbers and other variants go through
// Get and are converted.
AnsiString TvynXLSRange::StoredValue::Text() const {
    switch (FKind) {
    case Empty:
        return AnsiString();
    case ShortText:
        return AnsiString(FBytes, FLength);
    case LongText:
        return *Load<AnsiString*>();
    default:
        return VarToStr(Get());
    }
}

// Line breaks in texts are stored as a single LF: "a\r\nb" is kept as the three bytes "a\nb". A
// text without such a pair is moved in without being rebuilt, and a lone CR stays.
void TvynXLSRange::SetValue(const Variant& value) {
    if (value.IsString()) {
        AnsiString text = value.AsString();
        FValue.SetText(text.find("\r\n") == AnsiString::npos ? std::move(text)
                                                             : StringReplace(text, "\r\n", "\n", rfReplaceAll));
    } else {
        FValue.Set(value);
    }
}

void TvynXLSRange::SetFormat(const AnsiString& value) {
    MakeTexts().Format = value;
}

void TvynXLSRange::SetFormula(const AnsiString& value) {
    MakeTexts().Formula = value;
}

// ---- rows, columns, images

int TvynXLSRow::HeightPixels() const {
    // Height counts 1440ths of an inch, so 720 gives half of vynScreenPixelsPerInch.
    return MulDiv(vynScreenPixelsPerInch, Height, 1440);
}

void TvynXLSRow::SetHeightInches(double inches) {
    Height = int(std::nearbyint(inches * 1440));
}

int TvynXLSCol::WidthPixels() const {
    // Width counts 256ths of a character, so 2304 is nine characters, the same as the default
    // width.
    return MulDiv(vynCharWidth, Width, 256);
}

void TvynXLSCol::SetWidthInches(double inches) {
    // The inverse of WidthPixels: inches become pixels, then characters, then 256ths, rounded once
    // at the end.
    Width = int(std::nearbyint(vynScreenPixelsPerInch * 256 * inches / vynCharWidth));
}

// With ownsPicture the image deletes the picture. Otherwise the picture is borrowed and must live
// as long as the image is used.
TvynImage::TvynImage(TPicture* picture, bool ownsPicture) : FPicture(picture), FOwnsPicture(ownsPicture) {}

TvynImage::~TvynImage() {
    if (FOwnsPicture) delete FPicture;
}

TvynImage* TvynImages::Add(std::unique_ptr<TvynImage> image) {
    FItems.push_back(std::move(image));
    return FItems.back().get();
}

// ---- TvynXLSWorksheet

TvynXLSWorksheet::TvynXLSWorksheet(TvynXLSWorkbook* workbook) : FWorkbook(workbook) {
    // The sheet is not in the workbook's list yet, so the count plus one is its natural number. If
    // that name is taken in any case, the next free one is used: a single sheet named "sheet2"
    // makes the new one "Sheet3".
    int n = workbook ? workbook->SheetCount() + 1 : 1;
    auto taken = [&](int number) {
        const AnsiString name = "Sheet" + std::to_string(number);
        for (int i = 0; workbook && i < workbook->SheetCount(); ++i)
            if (SameText(workbook->Sheets(i)->Name(), name)) return true;
        return false;
    };
    while (taken(n))
        ++n;
    FName = "Sheet" + std::to_string(n);
}

TvynXLSWorksheet::~TvynXLSWorksheet() {
    // Slot by slot back to the free list would cost a list as long as the ranges, just before
    // the workbook drops the whole store.
    for (TvynXLSRange* range : FRanges)
        RangeStore().Discard(range);
}

// Sheets of a workbook share its store; a sheet without one makes its own when first needed.
TvynXLSRangeStore& TvynXLSWorksheet::RangeStore() {
    if (FWorkbook) return FWorkbook->FRangeStore;
    if (!FOwnRangeStore) FOwnRangeStore = std::make_unique<TvynXLSRangeStore>();
    return *FOwnRangeStore;
}

// Each block doubles the last one until the doubled size in bytes would reach BulkMappedFrom. From
// there on blocks have LastBlockSlots slots.
size_t TvynXLSRangeStore::NextBlockSlots(size_t last) {
    const size_t doubled = 2 * last;
    return doubled * sizeof(Slot) < BulkMappedFrom ? doubled : LastBlockSlots;
}

// Reuses the slot freed last, or else takes the next one of the newest block, adding a block when
// that is full. The range is constructed in place, so it must be ended through the store and not
// with delete.
TvynXLSRange* TvynXLSRangeStore::Make(TvynXLSWorksheet* worksheet) {
    void* slot = nullptr;
    if (!FFree.empty()) {
        slot = FFree.back();
        FFree.pop_back();
    } else {
        if (FUsedInLast == FSlotsInLast) {
            const size_t count = FBlocks.empty() ? FirstBlockSlots : NextBlockSlots(FSlotsInLast);
            FBlocks.emplace_back(count * sizeof(Slot));
            FSlotsInLast = count;
            FUsedInLast = 0;
        }
        slot = reinterpret_cast<Slot*>(FBlocks.back().Data())[FUsedInLast++].Bytes;
    }
    return new (slot) TvynXLSRange(worksheet);
}

// Runs the destructor by hand and keeps the memory for the next Make. Pointers to the range must
// not be used afterwards.
void TvynXLSRangeStore::Free(TvynXLSRange* range) {
    range->~TvynXLSRange();
    FFree.push_back(range);
}

// Drops the memory without running destructors, so every range must have been destroyed before, or
// what it owns would leak.
void TvynXLSRangeStore::Reset() {
    FBlocks.clear();
    FFree.clear();
    FSlotsInLast = FUsedInLast = 0;
}

void TvynXLSWorksheet::SetName(const AnsiString& value) {
    // The limit counts bytes: sixteen double-byte characters are 32 bytes and are cut to fifteen.
    FName = CutAndTrim(value, 31);
}

int TvynXLSWorksheet::Index() const {
    // Answers -1 for a sheet without a workbook and for one not yet in its list.
    if (!FWorkbook) return -1;
    for (int i = 0; i < FWorkbook->SheetCount(); ++i)
        if (FWorkbook->Sheets(i) == this) return i;
    return -1;
}

void TvynXLSWorksheet::WidenCols(int first, int last) {
    Widen(FirstCol, LastCol, first, last);
}

void TvynXLSWorksheet::WidenRows(int first, int last) {
    Widen(FirstRow, LastRow, first, last);
}

// Finds the column or creates it, and creating one widens the used area. FCols keeps the order of
// creation, not of index.
TvynXLSCol* TvynXLSWorksheet::Col(int index) {
    if (auto it = FColIndex.find(index); it != FColIndex.end()) return it->second;
    auto col = std::make_unique<TvynXLSCol>();
    col->Index = index;
    FCols.push_back(std::move(col));
    WidenCols(index, index);
    return FColIndex[index] = FCols.back().get();
}

TvynXLSRow* TvynXLSWorksheet::Row(int index) {
    if (auto it = FRowIndex.find(index); it != FRowIndex.end()) return it->second;
    auto row = std::make_unique<TvynXLSRow>();
    row->Index = index;
    FRows.push_back(std::move(row));
    WidenRows(index, index);
    return FRowIndex[index] = FRows.back().get();
}

// Only looks, so reading a width neither creates a column nor widens the sheet. Null means the
// default applies.
const TvynXLSCol* TvynXLSWorksheet::FindCol(int index) const {
    auto it = FColIndex.find(index);
    return it == FColIndex.end() ? nullptr : it->second;
}

const TvynXLSRow* TvynXLSWorksheet::FindRow(int index) const {
    auto it = FRowIndex.find(index);
    return it == FRowIndex.end() ? nullptr : it->second;
}

// Ranges stay sorted by Top, and no range is taller than MaxRangeRows, so only the ranges from
// Top - MaxRangeRows + 1 down to the new Bottom can meet the new rectangle.
// A sheet is mostly filled row by row, so the first of those ranges is looked for from the end
// before a search of the whole list.
TvynXLSRange* TvynXLSWorksheet::Range(int left, int top, int right, int bottom) {
    // If the tallest range has 3 rows and top is 10, the search starts at 8: a range starting at 7
    // ends at 9 at the latest.
    const int firstTop = top - MaxRangeRows + 1;
    auto from = FRanges.end();
    for (int steps = 0; from != FRanges.begin() && (*(from - 1))->Top >= firstTop; --from)
        if (++steps > 8) {
            // After eight steps back, a binary search covers what is left. The ranges already
            // passed start at firstTop or below it, so they need no second look.
            from = std::lower_bound(FRanges.begin(), from, firstTop,
                                    [](const TvynXLSRange* r, int t) { return r->Top < t; });
            break;
        }
    size_t i = size_t(from - FRanges.begin());
    size_t insertAt = i;
    bool removed = false;
    while (i < FRanges.size() && FRanges[i]->Top <= bottom) {
        TvynXLSRange& r = *FRanges[i];
        // An existing range with the same corners is returned with its contents, so repeated calls
        // reach the same object.
        if (r.Left == left && r.Top == top && r.Right == right && r.Bottom == bottom) return &r;
        if (Intersects(left, top, right, bottom, r)) {
            // Pointers the caller still holds to the overlapped range become invalid here. The
            // erase moves the next range to position i, so i does not advance.
            RangeStore().Free(&r); // the later call wins
            FRanges.erase(FRanges.begin() + std::ptrdiff_t(i));
            removed = true;
            continue;
        }
        // The new range goes behind the last one whose Top is not below its own, which keeps the
        // list sorted.
        if (r.Top <= top) insertAt = i + 1;
        ++i;
    }
    TvynXLSRange* result = RangeStore().Make(this);
    result->Left = left;
    result->Top = top;
    result->Right = right;
    result->Bottom = bottom;
    try {
        BulkReserveOneMore(FRanges);
        FRanges.insert(FRanges.begin() + std::ptrdiff_t(insertAt), result);
    } catch (...) {
        // The range is not in the list yet, so its slot goes back to the store before the error is
        // passed on.
        RangeStore().Free(result);
        throw;
    }
    // MaxRangeRows must not be smaller than the tallest range, or the search above would start too
    // late and miss overlaps. A removal may have taken the tallest, so it is counted afresh;
    // otherwise it can just grow.
    if (removed) {
        MaxRangeRows = 1;
        for (const TvynXLSRange* r : FRanges)
            MaxRangeRows = std::max(MaxRangeRows, r->Bottom - r->Top + 1);
    } else {
        MaxRangeRows = std::max(MaxRangeRows, bottom - top + 1);
    }
    WidenCols(left, right);
    WidenRows(top, bottom);
    return result;
}

TvynImage* TvynXLSWorksheet::AddImage(int left, int top, int right, int bottom, TPicture* picture,
                                      bool copy) {
    std::unique_ptr<TvynImage> image;
    // A copy belongs to the image. Without copy the image refers to the caller's picture, which
    // the caller must keep alive and free.
    if (copy) {
        auto own = std::make_unique<TPicture>();
        own->Assign(picture);
        image = std::make_unique<TvynImage>(own.release(), true);
    } else {
        image = std::make_unique<TvynImage>(picture, false);
    }
    image->Left = left;
    image->Top = top;
    image->Right = right;
    image->Bottom = bottom;
    return FImages.Add(std::move(image));
}

void TvynXLSWorksheet::AddPageBreak(int row) {
    // A row listed already is ignored; the list keeps the order of the calls and is not sorted.
    if (std::find(FPageBreaks.begin(), FPageBreaks.end(), row) == FPageBreaks.end())
        FPageBreaks.push_back(row);
}

int TvynXLSWorksheet::DefaultColWidthPixels() const {
    return vynCharWidth * 9;
}

int TvynXLSWorksheet::DefaultRowHeightPixels() const {
    return MulDiv(vynScreenPixelsPerInch, 285, 1440);
}

int TvynXLSWorksheet::ColWidthPixels(int col) const {
    const TvynXLSCol* c = FindCol(col);
    return c ? c->WidthPixels() : DefaultColWidthPixels();
}

int TvynXLSWorksheet::RowHeightPixels(int row) const {
    const TvynXLSRow* r = FindRow(row);
    return r ? r->HeightPixels() : DefaultRowHeightPixels();
}

// ---- TvynXLSWorkbook

TvynXLSWorkbook::TvynXLSWorkbook() = default;

TvynXLSWorkbook::~TvynXLSWorkbook() {
    Clear();
}

void TvynXLSWorkbook::SetUserName(const AnsiString& value) {
    FUserName = CutAndTrim(value, 66);
}

// The order matters: the sheets' destructors still visit their ranges in the store, so its memory
// may go only after them. Pointers to sheets and ranges are invalid afterwards, while the user
// name stays.
void TvynXLSWorkbook::Clear() {
    FSheets.clear();
    FRangeStore.Reset();
}

TvynXLSWorksheet* TvynXLSWorkbook::AddSheet() {
    // The sheet is built before it is listed, so its constructor counts just the earlier sheets
    // and the first becomes "Sheet1".
    auto sheet = std::make_unique<TvynXLSWorksheet>(this);
    FSheets.push_back(std::move(sheet));
    return FSheets.back().get();
}

// Compares names exactly, case included, and answers the first match or -1.
int TvynXLSWorkbook::IndexOfSheet(const AnsiString& name) const {
    for (int i = 0; i < SheetCount(); ++i)
        if (FSheets[size_t(i)]->Name() == name) return i;
    return -1;
}

// The base writer writes nothing; a format's writer overrides this.
void TvynCustomWriter::Save(TvynXLSWorkbook&, const AnsiString&) {}
