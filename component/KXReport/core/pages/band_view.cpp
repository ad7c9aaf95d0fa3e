/*
 * Implements report bands: the properties each class publishes, their state during a report build,
 * their stored record, and their creation by type code. Property tables are assembled by name from
 * one shared map, and most string properties go through setters that trim, convert or resolve the
 * value. While a report is being built, those setters turn conditions into postfix form and look
 * up the child band; at other times they keep plain text. Loading fills most fields directly and
 * so bypasses that work. The type code set by a class's constructor must match the one under which
 * its creator is registered.
 */
#include "core/pages/band_view.h"

#include <algorithm>

#include "core/base/bracket_scanner.h"
#include "core/base/load_damage.h"
#include "core/base/object_factory.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/base/units.h"
#include "core/expr/parser.h"
#include "core/pages/page.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/typinfo.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace {

// Written at the head of the band part of the record. A new field needs a higher number, a place
// at the end of SaveToStream and a version test in LoadFromStream, or older records would be read
// out of step.
constexpr uint16_t BandRecordVersion = 5;
// BandTypeText adds BandType to this number, so the band names must lie in the string resources
// one after another, in the order of the band types.
constexpr int FirstBandText = 47077;

using BandBuilder = PropertyTableBuilder<TKXCustomBandView>;

// Tells a record count from a data set name by the first character alone. A leading 0 does not
// start a count, and a minus does so only when the caller allows it.
bool StartsCount(const AnsiString& value, bool allowMinus) {
    if (value.empty()) return false;
    const char c = value[0];
    return (c >= '1' && c <= '9') || (allowMinus && c == '-');
}

// The whole text is a decimal whole number within 32 bits; the value when it is.
bool WholeNumber(const AnsiString& text, int64_t& value) {
    const size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    // Rejects an empty text and a lone minus. At most ten digits pass, so the sum below cannot
    // overflow 64 bits; "4294967296" gets through this test and is turned down by the range check
    // at the end.
    if (text.size() == start || text.size() > start + 10) return false;
    int64_t result = 0;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        result = result * 10 + (text[i] - '0');
    }
    value = start ? -result : result;
    return value >= INT32_MIN && value <= INT32_MAX;
}

// The range enumerations as the data sources publish them.
const TTypeInfo& DatasetPropertyType(const char* name) {
    return *GetPropInfo(TKXDataset::StaticClassInfo(), name)->PropType;
}

const TTypeInfo& BeforePrintRecordType() {
    // Static, so that the reference handed out stays valid for the property table that uses it.
    // The event has one Integer parameter passed by reference, which lets a handler change it.
    static const TTypeInfo info =
        MethodTypeInfo("TKXBandBeforePrintRecordEvent", {{SetMember(pfVar), "aRePrintCount", "Integer"}});
    return info;
}

// Publishes one bit of the band flags as a Boolean property. The bit is captured by value, since
// the accessors run long after this function has returned. AddFlag3 does the same for the separate
// word Flags3; a bit published through the wrong helper would read and change an unrelated flag.
void AddFlag(BandBuilder& b, const char* name, uint32_t bit) {
    b.Property(
        name, TypeInfo::Boolean(), [bit](const TKXCustomBandView& v) { return v.GetBandFlag(bit); },
        [bit](TKXCustomBandView& v, bool x) { v.SetBandFlag(bit, x); });
}

void AddFlag3(BandBuilder& b, const char* name, uint32_t bit) {
    b.Property(
        name, TypeInfo::Boolean(), [bit](const TKXCustomBandView& v) { return v.GetFlag3(bit); },
        [bit](TKXCustomBandView& v, bool x) { v.SetFlag3(bit, x); });
}

// The published number is in the units that GetUnits answers at the time of the call, while the
// field keeps its own fixed unit. Changing the units therefore changes the number shown but not
// the stored length.
void AddColumn(BandBuilder& b, const char* name, int index) {
    b.Property(
        name, TypeInfo::Extended(), [index](const TKXCustomBandView& v) { return v.GetColumnValue(index); },
        [index](TKXCustomBandView& v, double x) { v.SetColumnValue(index, x); });
}

// Strings are published through their setters, so assigning a property also runs the trimming,
// conversion and lookup done there.
template <class Setter>
void AddString(BandBuilder& b, const char* name, const AnsiString& (TKXCustomBandView::*getter)() const,
               Setter setter) {
    b.Property(name, TypeInfo::String(), getter, setter);
}

// Every property a band class may publish, by name.
const std::map<std::string, std::function<void(BandBuilder&)>>& BandProperties() {
    using V = TKXCustomBandView;
    // Built once, on first use. Each entry adds its property to whichever builder it is given, so
    // several classes can share a definition. The key and the name inside the entry must agree,
    // because tables select by the key but publish the inner name.
    static const std::map<std::string, std::function<void(BandBuilder&)>> props = {
        {"Stretched", [](BandBuilder& b) { AddFlag(b, "Stretched", kxflStretched); }},
        {"NewPageAfter", [](BandBuilder& b) { AddFlag(b, "NewPageAfter", kxflNewPageAfter); }},
        {"PrintIfSubsetEmpty",
         [](BandBuilder& b) { AddFlag(b, "PrintIfSubsetEmpty", kxflPrintIfSubsetEmpty); }},
        {"AllowSplit", [](BandBuilder& b) { AddFlag(b, "AllowSplit", kxflAllowSplit); }},
        {"PrintOnFirstPage", [](BandBuilder& b) { AddFlag(b, "PrintOnFirstPage", kxflPrintOnFirstPage); }},
        {"PrintOnLastPage", [](BandBuilder& b) { AddFlag(b, "PrintOnLastPage", kxflPrintOnLastPage); }},
        {"ReprintOnNewPage", [](BandBuilder& b) { AddFlag(b, "ReprintOnNewPage", kxflReprintOnNewPage); }},
        {"AutoAppendBlank", [](BandBuilder& b) { AddFlag(b, "AutoAppendBlank", kxflAutoAppendBlank); }},
        {"PrintColumnFirst", [](BandBuilder& b) { AddFlag(b, "PrintColumnFirst", kxflPrintColumnFirst); }},
        {"ReprintOnNewColumn",
         [](BandBuilder& b) { AddFlag(b, "ReprintOnNewColumn", kxflReprintOnNewColumn); }},
        {"PrintIfEmpty", [](BandBuilder& b) { AddFlag(b, "PrintIfEmpty", kxflPrintIfEmpty); }},
        {"PrintAtDesignPos", [](BandBuilder& b) { AddFlag(b, "PrintAtDesignPos", kxflPrintAtDesignPos); }},
        {"HideIfEmpty", [](BandBuilder& b) { AddFlag(b, "HideIfEmpty", kxflHideIfEmpty); }},
        {"PrintBeforeSummaryBand",
         [](BandBuilder& b) { AddFlag(b, "PrintBeforeSummaryBand", kxflPrintBeforeSummaryBand); }},
        {"PrintChildIfInvisible",
         [](BandBuilder& b) { AddFlag(b, "PrintChildIfInvisible", kxflPrintChildIfInvisible); }},
        {"AlignToBottom", [](BandBuilder& b) { AddFlag(b, "AlignToBottom", kxflAlignToBottom); }},
        {"KeepChild", [](BandBuilder& b) { AddFlag3(b, "KeepChild", kxfl3KeepChild); }},
        {"KeepFooter", [](BandBuilder& b) { AddFlag3(b, "KeepFooter", kxfl3KeepFooter); }},
        {"KeepTogether", [](BandBuilder& b) { AddFlag3(b, "KeepTogether", kxfl3KeepTogether); }},
        {"AdjustColumns", [](BandBuilder& b) { AddFlag3(b, "AdjustColumns", kxfl3AdjustColumns); }},
        {"CalcPriority", [](BandBuilder& b) { AddFlag3(b, "CalcPriority", kxfl3CalcPriority); }},
        {"AppendBlankOnce", [](BandBuilder& b) { AddFlag3(b, "AppendBlankOnce", kxfl3AppendBlankOnce); }},
        {"ColumnGap", [](BandBuilder& b) { AddColumn(b, "ColumnGap", kxcmColumnGap); }},
        {"ColumnWidth", [](BandBuilder& b) { AddColumn(b, "ColumnWidth", kxcmColumnWidth); }},
        {"ColumnOffset", [](BandBuilder& b) { AddColumn(b, "ColumnOffset", kxcmColumnOffset); }},
        {"Columns",
         [](BandBuilder& b) { b.Property("Columns", TypeInfo::Integer(), &V::Columns, &V::Columns); }},
        {"LinesPerPage",
         [](BandBuilder& b) {
             // Reads and writes the field itself; there is no setter and no range check.
             b.Property("LinesPerPage", TypeInfo::Integer(), &V::LinesPerPage, &V::LinesPerPage);
         }},
        {"RangeBegin",
         [](BandBuilder& b) {
             // The band's field is published with the type information of the data set's property,
             // so both must use the same enumeration values.
             b.Property("RangeBegin", DatasetPropertyType("RangeBegin"), &V::RangeBegin, &V::RangeBegin);
         }},
        {"RangeEnd",
         [](BandBuilder& b) {
             b.Property("RangeEnd", DatasetPropertyType("RangeEnd"), &V::RangeEnd, &V::RangeEnd);
         }},
        {"RangeEndCount",
         [](BandBuilder& b) {
             b.Property("RangeEndCount", TypeInfo::Integer(), &V::RangeEndCount, &V::SetRangeEndCount);
         }},
        {"DataSetName",
         [](BandBuilder& b) { AddString(b, "DataSetName", &V::DataSetName, &V::SetDataSetName); }},
        {"NewPageCondition",
         [](BandBuilder& b) {
             // During a build the setter stores the postfix form, so reading the property then
             // does not give back the text that was assigned.
             AddString(b, "NewPageCondition", &V::NewPageCondition, &V::SetNewPageCondition);
         }},
        {"PrintCondition",
         [](BandBuilder& b) { AddString(b, "PrintCondition", &V::PrintCondition, &V::SetPrintCondition); }},
        {"GroupCondition",
         [](BandBuilder& b) { AddString(b, "GroupCondition", &V::PrintCondition, &V::SetPrintCondition); }},
        {"OutlineText",
         [](BandBuilder& b) { AddString(b, "OutlineText", &V::OutlineText, &V::SetOutlineText); }},
        {"ChildBand", [](BandBuilder& b) { AddString(b, "ChildBand", &V::ChildBand, &V::SetChildBand); }},
        {"MasterBandName",
         [](BandBuilder& b) { AddString(b, "MasterBandName", &V::MasterBandName, &V::SetMasterBandName); }},
        {"GroupHeaderBandName",
         [](BandBuilder& b) {
             // Shares the storage of MasterBandName and differs only in its setter. GroupCondition
             // and PrintCondition share one field in the same way, there with the same setter.
             AddString(b, "GroupHeaderBandName", &V::MasterBandName, &V::SetGroupHeaderBandName);
         }},
        {"DataBandName",
         [](BandBuilder& b) { AddString(b, "DataBandName", &V::DataBandName, &V::SetDataBandName); }},
        {"OnBeforePrintRecord",
         [](BandBuilder& b) {
             b.Event("OnBeforePrintRecord", BeforePrintRecordType(), &V::OnBeforePrintRecord,
                     &V::OnBeforePrintRecord);
         }},
    };
    return props;
}

// Adds the properties in the order of the names. An unknown name makes at() throw
// std::out_of_range, which happens when the table is first asked for and not at compile time.
TPropTable BandTable(std::initializer_list<const char*> names) {
    BandBuilder builder;
    for (const char* name : names)
        BandProperties().at(name)(builder);
    return builder.Build();
}

const TPropTable& CustomBandProperties() {
    using V = TKXCustomBandView;
    static const TPropTable table =
        BandBuilder()
            .Object(
                "Font", [](const V& v) { return &v.Font(); }, [](V& v, TFont* f) { v.SetFont(f); })
            .Event("OnAfterPrint", TypeInfo::TNotifyEvent(), &V::OnAfterPrint, &V::OnAfterPrint)
            .Build();
    return table;
}

#define KX_BAND_TABLE(Name, ...)                                                                             \
    const TPropTable& Name() {                                                                               \
        static const TPropTable table = BandTable({__VA_ARGS__});                                            \
        return table;                                                                                        \
    }

// Each line defines a function that builds its table on the first call and then returns the same
// one. A table lists only what its class adds to its base: DetailDataProps holds just
// MasterBandName because TKXBandDetailData derives from TKXBandMasterData and has the rest from
// there.
KX_BAND_TABLE(ReportTitleProps, "HideIfEmpty", "Stretched", "AllowSplit", "ChildBand", "KeepChild",
              "PrintChildIfInvisible", "OutlineText")
KX_BAND_TABLE(ReportSummaryProps, "HideIfEmpty", "Stretched", "ChildBand", "KeepChild",
              "PrintChildIfInvisible", "AlignToBottom", "OutlineText")
KX_BAND_TABLE(PageHeaderProps, "HideIfEmpty", "Stretched", "AllowSplit", "PrintOnFirstPage",
              "PrintOnLastPage", "PrintChildIfInvisible", "OutlineText")
KX_BAND_TABLE(PageFooterProps, "HideIfEmpty", "PrintOnFirstPage", "PrintOnLastPage", "PrintChildIfInvisible",
              "OutlineText")
KX_BAND_TABLE(ColumnHeaderProps, "HideIfEmpty", "Stretched", "AllowSplit", "ReprintOnNewColumn",
              "PrintChildIfInvisible", "OutlineText")
KX_BAND_TABLE(ColumnFooterProps, "HideIfEmpty", "PrintBeforeSummaryBand", "PrintChildIfInvisible",
              "OutlineText")
KX_BAND_TABLE(HeaderProps, "HideIfEmpty", "NewPageAfter", "Stretched", "AllowSplit", "ReprintOnNewPage",
              "ReprintOnNewColumn", "ChildBand", "KeepChild", "PrintChildIfInvisible", "DataBandName",
              "OutlineText")
KX_BAND_TABLE(FooterProps, "HideIfEmpty", "NewPageAfter", "Stretched", "AllowSplit", "AlignToBottom",
              "ChildBand", "KeepChild", "PrintChildIfInvisible", "DataBandName", "OutlineText")
KX_BAND_TABLE(MasterDataProps, "PrintCondition", "HideIfEmpty", "NewPageAfter", "Stretched", "AllowSplit",
              "ColumnGap", "Columns", "ColumnWidth", "ColumnOffset", "DataSetName", "PrintIfSubsetEmpty",
              "PrintColumnFirst", "LinesPerPage", "AutoAppendBlank", "AppendBlankOnce", "RangeBegin",
              "RangeEnd", "RangeEndCount", "PrintChildIfInvisible", "PrintIfEmpty", "NewPageCondition",
              "OutlineText", "AdjustColumns", "CalcPriority", "ChildBand", "KeepChild", "KeepFooter",
              "KeepTogether", "OnBeforePrintRecord")
KX_BAND_TABLE(DetailDataProps, "MasterBandName")
KX_BAND_TABLE(GroupHeaderProps, "HideIfEmpty", "NewPageAfter", "Stretched", "AllowSplit", "GroupCondition",
              "ReprintOnNewPage", "ReprintOnNewColumn", "MasterBandName", "PrintChildIfInvisible",
              "OutlineText", "ChildBand", "KeepChild", "KeepTogether", "KeepFooter")
KX_BAND_TABLE(GroupFooterProps, "NewPageAfter", "HideIfEmpty", "Stretched", "AllowSplit",
              "PrintChildIfInvisible", "GroupHeaderBandName", "ChildBand", "KeepChild", "OutlineText")
KX_BAND_TABLE(CrossHeaderProps, "ReprintOnNewPage", "Stretched", "PrintAtDesignPos")
KX_BAND_TABLE(CrossFooterProps, "PrintAtDesignPos")
KX_BAND_TABLE(OverlayProps, "PrintChildIfInvisible")
KX_BAND_TABLE(ChildProps, "NewPageAfter", "PrintChildIfInvisible", "ChildBand", "KeepChild", "OutlineText")

#undef KX_BAND_TABLE

const TPropTable& CrossDataProps() {
    // Built by hand because DataSource is a member of TKXBandCrossData and not of the common base.
    // The casts to a reference throw std::bad_cast if the table is ever used with another band
    // class.
    static const TPropTable table = [] {
        BandBuilder builder;
        builder.Property(
            "DataSource", TypeInfo::String(),
            [](const TKXCustomBandView& v) { return dynamic_cast<const TKXBandCrossData&>(v).DataSource; },
            [](TKXCustomBandView& v, const AnsiString& x) {
                dynamic_cast<TKXBandCrossData&>(v).DataSource = x;
            });
        for (const char* name : {"PrintAtDesignPos", "AutoAppendBlank", "ColumnGap", "Columns"})
            BandProperties().at(name)(builder);
        return builder.Build();
    }();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXCustomBandView, TKXReportView, CustomBandProperties)
KX_DEFINE_CLASS(TKXBand, TKXCustomBandView)

TKXBand::TKXBand() : FAggregates(std::make_unique<TKXVariables>()) {
    Visible = true;
}

TKXBand::~TKXBand() = default;

// Returns the links, counters and aggregates of a build to their starting values. Line and column
// numbers start at 1, whereas RowNo and AggregateCount start at 0. Clearing Objects only forgets
// the pointers; the views themselves are not deleted here.
void TKXBand::ResetLinks() {
    Objects.clear();
    SubReports.clear();
    HeaderBand = FooterBand = OwnerBand = MasterBand = nullptr;
    NextGroup = PrevGroup = FirstGroup = LastGroup = nullptr;
    RestartedGroup = AggregateSourceBand = nullptr;
    FirstOfKind = false;
    LineNo = LineThroughNo = 1;
    RowNo = AggregateCount = 0;
    CurrentColumn = 1;
    LastGroupValue = Variant();
    FAggregates->Clear();
}

namespace {

// Follows the band's page to its page object and from there to the report that owns it. If any of
// these links is absent, the answer is 0.
int DrivingPageNo(const TKXBand& band) {
    TKXViewPage* page = band.Page();
    auto* custom = page ? dynamic_cast<TKXCustomPage*>(page->PageObject()) : nullptr;
    return custom && custom->OwnerReport() ? custom->OwnerReport()->CurrentPageNo() : 0;
}

} // namespace

// Names are compared exactly, so callers have to pass them in upper case. Names not handled here
// go to the base class, whose answer tells whether the property exists.
bool TKXBand::GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                           Variant& value) {
    if (name == "ROWNO") {
        value = RowNo;
    } else if (name == "ROWCOUNT") {
        value = LineNo;
    } else if (name == "CURRENTCOLUMN") {
        value = CurrentColumn;
    } else if (name == "COLUMNS") {
        value = Columns;
    } else if (name == "DATASET") {
        value = Variant::FromObject(Dataset);
    } else if (name == "OBJECTS") {
        // The list is a member that is refilled at each request, so an object obtained earlier
        // shows the new contents as well, and it must not be used after the band is gone.
        FObjectList.Clear();
        for (TKXView* view : Objects)
            FObjectList.Add(view);
        value = Variant::FromObject(&FObjectList);
    } else if (name == "CURPAGENO") {
        // Counts pages from the start of the group, beginning with 1: on page 7 of a group that
        // started on page 5 the answer is 3.
        value = DrivingPageNo(*this) - GroupStartPage + 1;
    } else {
        return TKXCustomBandView::GetPropValue(object, name, args, value);
    }
    return true;
}

// True as soon as one object in the band's list has a different band, or none, as its ParentBand.
bool TKXBand::HasCrossObjects() const {
    for (TKXView* view : Objects)
        if (view->ParentBand != this) return true;
    return false;
}

void TKXBand::SetAggregateValue(const AnsiString& descriptor, const Variant& value) {
    FAggregates->SetValue(descriptor, value);
}

// The kind follows the band name; a cross-tab key starts with one more field, its column.
Variant TKXBand::GetAggregateValue(const AnsiString& descriptor) {
    const Variant value = FAggregates->GetValue(descriptor);
    // Fields are separated by the character 1, and six or more separators mark a cross-tab key.
    // For such a key the search moves on to the second separator, so that the extra leading field
    // is skipped before the kind is read.
    const bool cross = std::count(descriptor.begin(), descriptor.end(), '\x01') >= 6;
    size_t kind = descriptor.find('\x01');
    if (cross && kind != AnsiString::npos) kind = descriptor.find('\x01', kind + 1);
    // The kind is stored as a single byte right after the separator, and the value 10 asks for an
    // average. The size test covers a key that ends with the separator.
    const bool average =
        kind != AnsiString::npos && kind + 1 < descriptor.size() && descriptor[kind + 1] == 10;
    if (!average) return value;
    // The stored value of an average is a running total: 30 over an AggregateCount of 4 gives 7.5.
    // A count of 0 answers 0 and avoids the division.
    return AggregateCount == 0 ? Variant(0) : Variant(value.AsDouble() / AggregateCount);
}

// Defaults shared by the band classes. TypeCode and BaseName are replaced in the constructors of
// the concrete classes, which run later. The column sizes are given in screen pixels and converted
// to the stored unit.
TKXCustomBandView::TKXCustomBandView() : FFont(std::make_unique<TFont>()) {
    BandMark = true;
    TypeCode = 50;
    BaseName = "BandView";
    SetFlag(kxflPrintColumnFirst, true);
    mmColumnGap = KXFromUnits(kxutScreenPixels, 20);
    mmColumnWidth = KXFromUnits(kxutScreenPixels, 200);
}

TKXCustomBandView::~TKXCustomBandView() = default;

AnsiString TKXCustomBandView::BandTypeText() const {
    return KXLoadText(FirstBandText + BandType);
}

// --- setters ---------------------------------------------------------------------------------------

void TKXCustomBandView::SetDataSetName(const AnsiString& value) {
    const AnsiString name = Trim(value);
    DataSetIsCount = StartsCount(name, true);
    int64_t count = 0;
    // A text that begins like a count is accepted only if all of it is a positive whole number:
    // "25" is stored, while "25a" and "-3" leave the earlier name in place. Other texts are taken
    // as data set names, including an empty one.
    if (!DataSetIsCount || (WholeNumber(name, count) && count > 0)) FDataSetName = name;
}

void TKXCustomBandView::SetCrossDataSetName(const AnsiString& value) {
    CrossDataSetIsCount = StartsCount(value, false);
    FCrossDataSetName = value;
}

void TKXCustomBandView::SetRangeEndCount(int32_t value) {
    if (value == FRangeEndCount) return;
    FRangeEndCount = value;
    // Outside a build the number is only remembered. During one it is also passed to the data set
    // in use, provided that it is positive and that the range end or the count given as data set
    // name makes it matter.
    if (Building() && (RangeEnd != kxreDefault || DataSetIsCount) && Dataset && value > 0)
        Dataset->SetRangeEndCount(value);
}

void TKXCustomBandView::SetChildBand(const AnsiString& value) {
    FChildBand = Trim(value);
    // Cleared first, so that a changed or unknown name never leaves a link to the former child
    // band.
    ChildBandRef = nullptr;
    if (!Building() || FChildBand.empty() || !Page()) return;
    for (TKXView* view : Page()->ViewObjects()) {
        if (!KXSameText(view->Name(), FChildBand)) continue;
        // The first view with this name, compared without regard to case, ends the search. If it
        // is not a child band, the cast gives null and the band has no child.
        ChildBandRef = dynamic_cast<TKXBandChild*>(view);
        return;
    }
}

// Outside a build the trimmed text is kept as the user wrote it, which is also what the designer
// saves. During a build it is converted once here, so that evaluation need not parse it for each
// record. An empty text skips the parser and stays empty, meaning no condition.
AnsiString TKXCustomBandView::ConditionValue(const AnsiString& value) const {
    const AnsiString trimmed = Trim(value);
    if (!Building() || trimmed.empty()) return trimmed;
    return TKXParser().ToPostfix(trimmed);
}

void TKXCustomBandView::SetNewPageCondition(const AnsiString& value) {
    FNewPageCondition = ConditionValue(value);
}

void TKXCustomBandView::SetPrintCondition(const AnsiString& value) {
    FPrintCondition = ConditionValue(value);
}

void TKXCustomBandView::SetOutlineText(const AnsiString& value) {
    FOutlineText = ConditionValue(value);
}

// Answers a reference, so the setters can write through it. Any index other than the gap and the
// width selects the offset.
int32_t& TKXCustomBandView::ColumnField(int index) {
    return index == kxcmColumnGap ? mmColumnGap : index == kxcmColumnWidth ? mmColumnWidth : mmColumnOffset;
}

double TKXCustomBandView::GetColumnValue(int index) const {
    return KXToUnits(ColumnField(index), GetUnits());
}

void TKXCustomBandView::SetColumnValue(int index, double value) {
    ColumnField(index) = KXFromUnits(GetUnits(), value);
}

// Rounds to whole screen pixels at zoom 1; drawing code has to apply the zoom itself. Storing the
// result again with SetColumnMeasure can lose a fraction of a pixel.
int TKXCustomBandView::GetColumnMeasure(int index) const {
    return int(std::nearbyint(KXToUnits(ColumnField(index), kxutScreenPixels)));
}

void TKXCustomBandView::SetColumnMeasure(int index, int pixels) {
    ColumnField(index) = KXFromUnits(kxutScreenPixels, pixels);
}

// --- the band record -------------------------------------------------------------------------------

void TKXCustomBandView::SaveToStream(TStream& stream) {
    TKXReportView::SaveToStream(stream);
    KXWriteWord(stream, BandRecordVersion);
    KXWriteString(stream, FDataSetName);
    KXWriteString(stream, FCrossDataSetName);
    // Holds a place in the record; LoadFromStream reads this byte and drops it.
    KXWriteByte(stream, 0);
    KXWriteFont(stream, *FFont);
    KXWriteInteger(stream, LinesPerPage);
    KXWriteString(stream, FNewPageCondition);
    KXWriteString(stream, FMasterBandName);
    KXWriteByte(stream, RangeBegin);
    KXWriteByte(stream, RangeEnd);
    KXWriteInteger(stream, FRangeEndCount);
    KXWriteInteger(stream, mmColumnGap);
    KXWriteInteger(stream, Columns);
    KXWriteInteger(stream, mmColumnWidth);
    KXWriteString(stream, FPrintCondition);
    KXWriteInteger(stream, mmColumnOffset);
    KXWriteString(stream, FChildBand);
    KXWriteLongWord(stream, Flags3);
    KXWriteString(stream, FDataBandName);
    KXWriteString(stream, FOutlineText);
}

void TKXCustomBandView::LoadFromStream(TStream& stream) {
    TKXReportView::LoadFromStream(stream);
    const uint16_t version = KXReadWord(stream);
    // The two data set names go through their setters because these also work out whether the name
    // is a count, which is not stored itself.
    SetDataSetName(KXReadString(stream));
    SetCrossDataSetName(KXReadString(stream));
    KXReadByte(stream);
    KXReadFont(stream, *FFont);
    LinesPerPage = KXReadInteger(stream);
    // Conditions and band names are assigned directly, so nothing is parsed or looked up while the
    // record is being read.
    FNewPageCondition = KXReadString(stream);
    FMasterBandName = KXReadString(stream);
    RangeBegin = TKXRangeBegin(KXReadByte(stream));
    RangeEnd = TKXRangeEnd(KXReadByte(stream));
    FRangeEndCount = KXReadInteger(stream);
    const AnsiString owner = Name();
    const auto boundLength = [&](int32_t length) {
        // Lengths may be negative, so the limits lie on both sides of zero. The band's name is
        // passed along to say which object the value belongs to.
        return KXBoundStored(length, -KXMaxDesignLength, KXMaxDesignLength, owner);
    };
    mmColumnGap = boundLength(KXReadInteger(stream));
    // Only the upper side is limited; zero and negative numbers of columns are kept.
    Columns = KXBoundStored(KXReadInteger(stream), INT32_MIN, KXMaxColumns, owner);
    mmColumnWidth = boundLength(KXReadInteger(stream));
    FPrintCondition = KXReadString(stream);
    // Each test names the version that introduced the field. A version 2 record, for example, has
    // the offset and the child band but ends there, so Flags3 becomes 0 and the last two strings
    // stay empty. Reading them regardless would consume bytes of whatever follows.
    mmColumnOffset = version >= 1 ? boundLength(KXReadInteger(stream)) : 0;
    FChildBand = version >= 2 ? KXReadString(stream) : AnsiString();
    Flags3 = version >= 3 ? KXReadLongWord(stream) : 0;
    FDataBandName = version >= 3 ? KXReadString(stream) : AnsiString();
    FOutlineText = version >= 5 ? KXReadString(stream) : AnsiString();
    // Conditions of data bands stored before version 4 were written in a form that no longer
    // evaluates.
    if (version < 4 && IsDataBand()) FPrintCondition.clear();
}

// --- the band classes ------------------------------------------------------------------------------

#define KX_DEFINE_BAND(Class, Base, Props, Type, Code, Base_name, ...)                                       \
    KX_DEFINE_CLASS(Class, Base, Props)                                                                      \
    Class::Class() {                                                                                         \
        BandType = Type;                                                                                     \
        TypeCode = Code;                                                                                     \
        BaseName = Base_name;                                                                                \
        __VA_ARGS__;                                                                                         \
    }

// The macro sets the type, code and name after the base constructor has run, so TKXBandDetailData
// replaces the values set by TKXBandMasterData. The optional last argument is a statement run at
// the end, used for flags that are on by default or for marking cross bands. Each code must equal
// the one used for the same class in KXRegisterBandClasses.
KX_DEFINE_BAND(TKXBandReportTitle, TKXBand, ReportTitleProps, kxbtReportTitle, 50, "ReportTitle")
KX_DEFINE_BAND(TKXBandReportSummary, TKXBand, ReportSummaryProps, kxbtReportSummary, 51, "ReportSummary",
               SetFlag(kxflAllowSplit, true))
KX_DEFINE_BAND(TKXBandPageHeader, TKXBand, PageHeaderProps, kxbtPageHeader, 52, "PageHeader",
               SetFlag(kxflPrintOnFirstPage | kxflPrintOnLastPage, true))
KX_DEFINE_BAND(TKXBandPageFooter, TKXBand, PageFooterProps, kxbtPageFooter, 53, "PageFooter",
               SetFlag(kxflPrintOnFirstPage | kxflPrintOnLastPage, true))
KX_DEFINE_BAND(TKXBandHeader, TKXBand, HeaderProps, kxbtHeader, 56, "Header")
KX_DEFINE_BAND(TKXBandFooter, TKXBand, FooterProps, kxbtFooter, 57, "Footer")
KX_DEFINE_BAND(TKXBandMasterData, TKXBand, MasterDataProps, kxbtMasterData, 60, "MasterData")
KX_DEFINE_BAND(TKXBandDetailData, TKXBandMasterData, DetailDataProps, kxbtDetailData, 61, "DetailData")
KX_DEFINE_BAND(TKXBandOverlay, TKXBand, OverlayProps, kxbtOverlay, 66, "Overlay")
KX_DEFINE_BAND(TKXBandColumnHeader, TKXBand, ColumnHeaderProps, kxbtColumnHeader, 54, "ColumnHeader")
KX_DEFINE_BAND(TKXBandColumnFooter, TKXBand, ColumnFooterProps, kxbtColumnFooter, 55, "ColumnFooter")
KX_DEFINE_BAND(TKXBandGroupHeader, TKXBand, GroupHeaderProps, kxbtGroupHeader, 58, "GroupHeader")
KX_DEFINE_BAND(TKXBandGroupFooter, TKXBand, GroupFooterProps, kxbtGroupFooter, 59, "GroupFooter")
KX_DEFINE_BAND(TKXBandCrossHeader, TKXBand, CrossHeaderProps, kxbtCrossHeader, 63, "CrossHeader",
               CrossLayoutMarker = true)
KX_DEFINE_BAND(TKXBandCrossData, TKXBand, CrossDataProps, kxbtCrossData, 64, "CrossData",
               CrossLayoutMarker = true)
KX_DEFINE_BAND(TKXBandCrossFooter, TKXBand, CrossFooterProps, kxbtCrossFooter, 65, "CrossFooter",
               CrossLayoutMarker = true)
KX_DEFINE_BAND(TKXBandChild, TKXBand, ChildProps, kxbtChild, 62, "Child")

#undef KX_DEFINE_BAND

namespace {

// Gives the creator table a plain function for each class; the new object belongs to whoever calls
// the creator.
template <class T> TKXCustomView* NewBand() {
    return new T;
}

} // namespace

// Must run before objects are created by type code. The codes are those set by the band
// constructors, so changing one means changing both places.
void KXRegisterBandClasses() {
    KXSetObjectCreator(50, &NewBand<TKXBandReportTitle>);
    KXSetObjectCreator(51, &NewBand<TKXBandReportSummary>);
    KXSetObjectCreator(52, &NewBand<TKXBandPageHeader>);
    KXSetObjectCreator(53, &NewBand<TKXBandPageFooter>);
    KXSetObjectCreator(54, &NewBand<TKXBandColumnHeader>);
    KXSetObjectCreator(55, &NewBand<TKXBandColumnFooter>);
    KXSetObjectCreator(56, &NewBand<TKXBandHeader>);
    KXSetObjectCreator(57, &NewBand<TKXBandFooter>);
    KXSetObjectCreator(58, &NewBand<TKXBandGroupHeader>);
    KXSetObjectCreator(59, &NewBand<TKXBandGroupFooter>);
    KXSetObjectCreator(60, &NewBand<TKXBandMasterData>);
    KXSetObjectCreator(61, &NewBand<TKXBandDetailData>);
    KXSetObjectCreator(62, &NewBand<TKXBandChild>);
    KXSetObjectCreator(63, &NewBand<TKXBandCrossHeader>);
    KXSetObjectCreator(64, &NewBand<TKXBandCrossData>);
    KXSetObjectCreator(65, &NewBand<TKXBandCrossFooter>);
    KXSetObjectCreator(66, &NewBand<TKXBandOverlay>);
}

// Looks at one direction only: left and right for a cross band, top and bottom for the others.
// Shared edges count as inside. On a band from 100 to 160, a view from 110 to 160 lies on it, but
// one from 150 to 170 does not, wherever they stand horizontally.
bool KXLiesOnBand(const TKXView& view, const TKXCustomBandView& band) {
    if (band.IsCrossBand())
        return view.GetspCoord(kxciLeft) >= band.GetspCoord(kxciLeft) &&
               view.GetspCoord(kxciRight) <= band.GetspCoord(kxciRight);
    return view.GetspCoord(kxciTop) >= band.GetspCoord(kxciTop) &&
           view.GetspCoord(kxciBottom) <= band.GetspCoord(kxciBottom);
}
