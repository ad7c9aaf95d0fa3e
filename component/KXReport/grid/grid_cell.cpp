/*
 * Implements a grid cell that wraps one report view and presents memo and other views through the
 * same properties. Getters ask the view first and fall back to the cell's own fields when it is
 * not a memo; the font, word break and alignment setters write to both, so the values survive a
 * change of view kind. ReCreateView swaps the view, Assign builds on it to copy a whole cell, and
 * both depend on NewView to make the object.
 */
#include "grid/grid_cell.h"

#include "core/base/bracket_scanner.h"
#include "core/base/object_factory.h"
#include "core/objects/memo_view.h"
#include "platform/rtl/typinfo.h"
#include "platform/rtl/rtl_texts.h"

// Namespace-scope constants are local to their source file unless declared extern first, so these
// need the header's declarations to be visible to other files.
const int KXGridIndexOutOfRange = 48402;
const int KXGridTooManyDeleted = 48403;
const int KXGridTooLarge = 48404;

namespace {

// What the grid designer's inspector and scripts see of a cell.
const TPropTable& CellProperties() {
    using C = TKXCellInfo;
    // Built once, on the first call, and shared by all cells afterwards.
    static const TPropTable table = [] {
        PropertyTableBuilder<C> b;
        b.Property(
            "StartCol", TypeInfo::Integer(), [](const C& c) { return c.StartCol; },
            [](C& c, int v) { c.StartCol = v; });
        b.Property(
            "StartRow", TypeInfo::Integer(), [](const C& c) { return c.StartRow; },
            [](C& c, int v) { c.StartRow = v; });
        b.Property(
            "EndCol", TypeInfo::Integer(), [](const C& c) { return c.EndCol; },
            [](C& c, int v) { c.EndCol = v; });
        b.Property(
            "EndRow", TypeInfo::Integer(), [](const C& c) { return c.EndRow; },
            [](C& c, int v) { c.EndRow = v; });
        b.Property(
            "MutilCell", TypeInfo::Boolean(), [](const C& c) { return c.MutilCell; },
            [](C& c, bool v) { c.MutilCell = v; });
        b.Property("FillColor", TypeInfo::TColor(), &C::GetFillColor, &C::SetFillColor);
        b.Property("Text", TypeInfo::String(), &C::GetText, &C::SetText);
        // Yields the memo's font or the cell's own, whichever GetFont picks; assigning null leaves
        // the font as it is.
        b.Object(
            "Font", [](const C& c) { return const_cast<TFont*>(&c.GetFont()); },
            [](C& c, TFont* font) {
                if (font) c.SetFont(*font);
            });
        b.Property("AutoWordBreak", TypeInfo::Boolean(), &C::GetAutoWordBreak, &C::SetAutoWordBreak);
        b.Property("HAlign", TypeInfo::TKXHAlign(), &C::GetHAlign, &C::SetHAlign);
        b.Property("VAlign", TypeInfo::TKXVAlign(), &C::GetVAlign, &C::SetVAlign);
        // Has no setter, because the view is owned by the cell and is exchanged through
        // ReCreateView.
        b.Object("View", [](const C& c) { return static_cast<TObject*>(c.View()); });
        return b.Build();
    }();
    return table;
}

TKXCustomMemoView* AsMemo(TKXView* view) {
    return dynamic_cast<TKXCustomMemoView*>(view);
}

std::unique_ptr<TKXView> NewView(uint8_t typeCode, const AnsiString& className) {
    std::unique_ptr<TKXCustomView> object = KXCreateObject(typeCode, className);
    // A memo can be made even when the factory returns nothing for its type code; for other codes
    // an empty result ends in the read error below.
    if (!object && typeCode == kxtcMemo) return std::make_unique<TKXMemoView>();
    auto* view = dynamic_cast<TKXView*>(object.get());
    if (!view) throw EReadError(KXRtlText(rtltext::StreamRead));
    // Ownership is given up only after the cast succeeded, so an object of the wrong kind is still
    // deleted when the error is thrown.
    object.release();
    return std::unique_ptr<TKXView>(view);
}

// The text settings one memo hands to the memo that replaces it.
void CopyMemoSettings(const TKXCustomMemoView& from, TKXCustomMemoView& to) {
    // Frames, fill and restrictions are missing here because ReCreateView carries them over for
    // every pair of kinds.
    to.SetFont(from.Font());
    to.mmGapLeft = from.mmGapLeft;
    to.mmGapTop = from.mmGapTop;
    to.LineSpacing = from.LineSpacing;
    to.CharacterSpacing = from.CharacterSpacing;
    to.Flags = from.Flags;
    to.SetHAlign(from.HAlign());
    to.SetVAlign(from.VAlign());
    to.DisplayFormat = from.DisplayFormat;
    to.FormatRecord = from.FormatRecord;
    to.Memo().Assign(&from.Memo());
}

AnsiString JoinLines(const TStrings& lines) {
    AnsiString text;
    for (int i = 0; i < lines.Count(); ++i) {
        // Breaks go between lines only: "A" and "B" give "A\r\nB" with none at the end, and an
        // empty list gives an empty text.
        if (i > 0) text += "\r\n";
        text += lines.Strings(i);
    }
    return text;
}

} // namespace

KX_DEFINE_CLASS(TKXCellInfo, TPersistent, CellProperties)

TKXCellInfo::TKXCellInfo() : FFont(std::make_unique<TFont>()), FView(NewView(kxtcMemo, {})) {}

// Defined here rather than in the header, which only forward-declares TKXView, while deleting the
// view needs the full type.
TKXCellInfo::~TKXCellInfo() = default;

void TKXCellInfo::SetReport(TKXViewReport* report) {
    // Kept in the cell as well, so that ReCreateView can attach a later view to the same report.
    FReport = report;
    if (FView) FView->SetParentReport(report);
}

void TKXCellInfo::SetRange(int startCol, int startRow, int endCol, int endRow) {
    StartCol = startCol;
    StartRow = startRow;
    EndCol = endCol;
    EndRow = endRow;
}

void TKXCellInfo::Assign(const TPersistent* source) {
    const auto* cell = dynamic_cast<const TKXCellInfo*>(source);
    if (!cell) return TPersistent::Assign(source);
    SetRange(cell->StartCol, cell->StartRow, cell->EndCol, cell->EndRow);
    MutilCell = cell->MutilCell;
    FFont->Assign(&cell->GetFont());
    FAutoWordBreak = cell->FAutoWordBreak;
    FHAlign = cell->FHAlign;
    FVAlign = cell->FVAlign;
    if (cell->FView) {
        // The view must be of the source's kind before its contents are assigned. If the source
        // has no view, this cell keeps the one it has.
        ReCreateView(cell->FView->TypeCode, cell->FView->ClassInfo().Name);
        FView->Assign(cell->FView.get());
    }
    SetReport(cell->FReport);
}

void TKXCellInfo::ReCreateView(uint8_t typeCode, const AnsiString& className) {
    if (FView) {
        // Type codes identify every kind except add-ins, which share one code and are told apart
        // by class name, ignoring case. A memo asked to become a memo therefore returns here with
        // its text intact.
        if (FView->TypeCode != kxtcAddIn && FView->TypeCode == typeCode) return;
        if (FView->TypeCode == kxtcAddIn && typeCode == kxtcAddIn &&
            KXSameText(FView->ClassInfo().Name, className))
            return;
    }
    // Created before the old view is touched, so the cell keeps its view if this throws.
    std::unique_ptr<TKXView> view = NewView(typeCode, className);
    if (FView) {
        for (int i = 0; i < 4; ++i)
            view->Frame(i).Assign(&FView->Frame(i));
        if (auto* reportView = dynamic_cast<TKXReportView*>(view.get()))
            reportView->SetFillColor(FView->FillColor);
        else
            view->FillColor = FView->FillColor;
        view->Restrictions = FView->Restrictions;
        // Text and font carry over only when both views are memos; any other change of kind drops
        // the old text.
        if (auto* from = AsMemo(FView.get()), *to = AsMemo(view.get()); from && to)
            CopyMemoSettings(*from, *to);
    }
    // Destroys the old view, so pointers obtained earlier from View() or GetFont() may no longer
    // be valid.
    FView = std::move(view);
    FView->SetParentReport(FReport);
}

bool TKXCellInfo::IsMemoView() const {
    return AsMemo(FView.get()) != nullptr;
}

TColor TKXCellInfo::GetFillColor() const {
    return FView ? FView->FillColor : clNone;
}

void TKXCellInfo::SetFillColor(TColor value) {
    if (auto* reportView = dynamic_cast<TKXReportView*>(FView.get()))
        reportView->SetFillColor(value);
    else if (FView)
        FView->FillColor = value;
}

AnsiString TKXCellInfo::GetText() const {
    if (!FView) return {};
    // Other views answer with their caption, which SetText does not change: on them it does
    // nothing.
    if (IsMemoView()) return JoinLines(FView->Memo());
    return FView->GetCaption();
}

void TKXCellInfo::SetText(const AnsiString& value) {
    if (IsMemoView()) FView->Memo().SetText(value);
}

const TFont& TKXCellInfo::GetFont() const {
    if (auto* memo = AsMemo(FView.get())) return memo->Font();
    return *FFont;
}

void TKXCellInfo::SetFont(const TFont& value) {
    if (auto* memo = AsMemo(FView.get())) memo->SetFont(value);
    // The cell's copy is written even for a memo, so that a later view of another kind still shows
    // this font. A font set directly on the memo does not reach it.
    FFont->Assign(&value);
}

bool TKXCellInfo::GetAutoWordBreak() const {
    if (auto* memo = AsMemo(FView.get())) return memo->GetWordWrap();
    return FAutoWordBreak;
}

void TKXCellInfo::SetAutoWordBreak(bool value) {
    // Stored whatever the view is, as both alignment setters do, while the getter prefers the
    // memo's value.
    FAutoWordBreak = value;
    if (auto* memo = AsMemo(FView.get())) memo->SetWordWrap(value);
}

TKXHAlign TKXCellInfo::GetHAlign() const {
    if (auto* memo = AsMemo(FView.get())) return memo->HAlign();
    return FHAlign;
}

void TKXCellInfo::SetHAlign(TKXHAlign value) {
    FHAlign = value;
    if (auto* memo = AsMemo(FView.get())) memo->SetHAlign(value);
}

TKXVAlign TKXCellInfo::GetVAlign() const {
    if (auto* memo = AsMemo(FView.get())) return memo->VAlign();
    return FVAlign;
}

void TKXCellInfo::SetVAlign(TKXVAlign value) {
    FVAlign = value;
    if (auto* memo = AsMemo(FView.get())) memo->SetVAlign(value);
}

AnsiString KXGridColumnName(int number) {
    if (number < 0 || number >= 256) return {};
    if (number < 26) return AnsiString(1, char('A' + number));
    // The first letter counts full groups of 26, less one because A to Z have no prefix: 26 gives
    // 0 and 0, "AA"; 255 gives 8 and 21, "IV". The limit of 256 keeps both letters within A to Z.
    return AnsiString{char('A' + number / 26 - 1), char('A' + number % 26)};
}
