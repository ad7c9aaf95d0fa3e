/*
 * Keeps the built-in paper tables, reads their names from the UI texts, and turns the papers and
 * bins a printer driver reports into lists with a fixed layout. The printer list first creates
 * bare entries; GetPrinterInfo loads an entry on first use by filling its lists and then repairing
 * them. A paper is one index across four parallel lists (name, id, width, height), so these must
 * change together. After the repair the order is driver papers, extra sizes, custom entry last,
 * and index lookups elsewhere rely on it. The two tables and the language hook are process-wide
 * state.
 */
#include "core/printer/paper.h"

#include "core/base/resource_manager.h"
#include "platform/printing/print_system.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int FirstPaperText = 47008;
constexpr int FirstExtraPaperText = 47490;
constexpr int CustomSizeText = 47482;
constexpr int DefaultPrinterText = 47007;
constexpr int VirtualPrinterText = 47495;
constexpr int DefaultBinText = 47435;
constexpr size_t PaperNameLength = 64;
constexpr size_t BinNameLength = 24;

// The position of an entry, not its id, selects its UI text. The ids skip 48 and 49, so id 50
// stands at position 47 and takes text 47008 + 47 = 47055. Adding or moving a row therefore shifts
// the texts of the rows after it.
std::array<TPaperInfo, KXPaperCount> PaperTable = {{
    {1, {}, 2159, 2794},  {2, {}, 2159, 2794},   {3, {}, 2794, 4318},  {4, {}, 4318, 2794},
    {5, {}, 2159, 3556},  {6, {}, 1397, 2159},   {7, {}, 1842, 2667},  {8, {}, 2970, 4200},
    {9, {}, 2100, 2970},  {10, {}, 2100, 2970},  {11, {}, 1480, 2100}, {12, {}, 2500, 3540},
    {13, {}, 1820, 2570}, {14, {}, 2159, 3302},  {15, {}, 2150, 2750}, {16, {}, 2540, 3556},
    {17, {}, 2794, 4318}, {18, {}, 2159, 2794},  {19, {}, 984, 2254},  {20, {}, 1048, 2413},
    {21, {}, 1143, 2635}, {22, {}, 1207, 2794},  {23, {}, 1270, 2921}, {24, {}, 4318, 5588},
    {25, {}, 5588, 8636}, {26, {}, 8636, 11176}, {27, {}, 1100, 2200}, {28, {}, 1620, 2290},
    {29, {}, 3240, 4580}, {30, {}, 2290, 3240},  {31, {}, 1140, 1620}, {32, {}, 1140, 2290},
    {33, {}, 2500, 3530}, {34, {}, 1760, 2500},  {35, {}, 1760, 1250}, {36, {}, 1100, 2300},
    {37, {}, 984, 1905},  {38, {}, 920, 1651},   {39, {}, 3778, 2794}, {40, {}, 2159, 3048},
    {41, {}, 2159, 3302}, {42, {}, 2500, 3530},  {43, {}, 1000, 1480}, {44, {}, 2286, 2794},
    {45, {}, 2540, 2794}, {46, {}, 3810, 2794},  {47, {}, 2200, 2200}, {50, {}, 2355, 3048},
    {51, {}, 2355, 3810}, {52, {}, 2969, 4572},  {53, {}, 2354, 3223}, {54, {}, 2101, 2794},
    {55, {}, 2100, 2970}, {56, {}, 2355, 3048},  {57, {}, 2270, 3560}, {58, {}, 3050, 4870},
    {59, {}, 2159, 3223}, {60, {}, 2100, 3300},  {61, {}, 1480, 2100}, {62, {}, 1820, 2570},
    {63, {}, 3220, 4450}, {64, {}, 1740, 2350},  {65, {}, 2010, 2760}, {66, {}, 4200, 5940},
    {67, {}, 2970, 4200}, {68, {}, 3220, 4450},  {256, {}, 0, 0},
}};

// Their names are not kept: each is read from the UI texts when the table is asked for.
std::array<TPaperInfo, KXExtraPaperCount> ExtraPapers = {{
    {800, {}, 1840, 2600},
    {801, {}, 1300, 1840},
    {802, {}, 1400, 2030},
    {803, {}, 3778, 2794},
    {804, {}, 2159, 2794},
}};

TKXLanguageHook PreviousLanguageHook = nullptr;
bool LanguageHookInstalled = false;

// Reloads the table's names on a change of language, then passes the call on to the hook that was
// installed before. Lists already loaded into printer entries hold their own text and are not
// touched here.
void PaperLanguageHook(void* argument) {
    KXLoadPaperNames();
    if (PreviousLanguageHook) PreviousLanguageHook(argument);
}

AnsiString CustomSizeName() {
    return KXLoadText(CustomSizeText);
}

// Removes one paper from all four lists. They must be of equal length by then, or the remaining
// rows would no longer match.
void RemovePaper(TKXPrinterInfo& info, int index) {
    info.PaperNames.Delete(index);
    info.PaperSizes.Delete(index);
    info.PaperWidths.Delete(index);
    info.PaperHeights.Delete(index);
}

void MovePaper(TKXPrinterInfo& info, int from, int to) {
    info.PaperNames.Move(from, to);
    info.PaperSizes.Move(from, to);
    info.PaperWidths.Move(from, to);
    info.PaperHeights.Move(from, to);
}

void InsertPaper(TKXPrinterInfo& info, int index, const TPaperInfo& paper) {
    info.PaperNames.Insert(index, paper.Name);
    info.PaperSizes.Insert(index, IntToStr(paper.Id));
    info.PaperWidths.Insert(index, IntToStr(paper.Width));
    info.PaperHeights.Insert(index, IntToStr(paper.Height));
}

// Works for filling a list front to back: an index beyond the end appends one item, whatever the
// index, so the caller must not skip positions.
void SetOrAdd(TStringList& list, int index, const AnsiString& value) {
    if (index < list.Count())
        list.SetStrings(index, value);
    else
        list.Add(value);
}

void CutToLength(TStringList& list, int count) {
    while (list.Count() > count)
        list.Delete(list.Count() - 1);
}

// The custom entry: the id 256, failing that the first name that says so.
int FindCustomPaper(const TKXPrinterInfo& info) {
    // The ids are searched first because a name can match by accident. An entry found by its name
    // keeps the driver's own id, so the custom entry's id need not be 256.
    int index = info.PaperSizes.IndexOf("256");
    if (index >= 0) return index;
    for (int i = 0; i < info.PaperNames.Count(); ++i) {
        AnsiString name = AnsiUpperCase(info.PaperNames.Strings(i));
        if (Pos("CUSTOM", name) > 0 || Pos("USER", name) > 0) return i;
    }
    return -1;
}

} // namespace

const std::array<TPaperInfo, KXPaperCount>& KXPaperTable() {
    return PaperTable;
}

const std::array<TPaperInfo, KXExtraPaperCount>& KXExtraPapers() {
    // The names are read again on every call, so they follow the current language without help
    // from the hook. The result refers to the shared table, not to a copy.
    for (int i = 0; i < KXExtraPaperCount; ++i)
        ExtraPapers[i].Name = KXLoadText(FirstExtraPaperText + i);
    return ExtraPapers;
}

void KXLoadPaperNames() {
    for (int i = 0; i < KXPaperCount; ++i)
        PaperTable[i].Name = KXLoadText(FirstPaperText + i);
    // The hook itself calls this function, so it may be installed only once. A second installation
    // would store the hook as its own predecessor, and the chained call would never end.
    if (!LanguageHookInstalled) {
        PreviousLanguageHook = KXResourceManager().SetLanguageHook(PaperLanguageHook);
        LanguageHookInstalled = true;
    }
}

void KXReleasePaperNames() {
    for (auto& paper : PaperTable)
        paper.Name.clear();
    for (auto& paper : ExtraPapers)
        paper.Name.clear();
    // The previous hook is put back only while ours is still the current one; otherwise a hook
    // that was installed later would be thrown out.
    if (LanguageHookInstalled && KXResourceManager().LanguageHook() == PaperLanguageHook)
        KXResourceManager().SetLanguageHook(PreviousLanguageHook);
    LanguageHookInstalled = false;
    PreviousLanguageHook = nullptr;
}

AnsiString KXPaperName(int id) {
    if (id == KXCustomPaperId) return CustomSizeName();
    // The loop stops before the last row because the custom size has a text of its own, handled
    // above. A row whose name is still empty reads its text directly, so the function also works
    // before KXLoadPaperNames has run.
    for (int i = 0; i < KXPaperCount - 1; ++i)
        if (PaperTable[i].Id == id)
            return PaperTable[i].Name.empty() ? KXLoadText(FirstPaperText + i) : PaperTable[i].Name;
    return "Unknown";
}

AnsiString KXPaperSizeText(int width, int height) {
    // The integer division drops the tenths: 2159 x 2794 becomes "215 x 279 mm".
    return IntToStr(width / 10) + " x " + IntToStr(height / 10) + " mm";
}

std::pair<int, int> KXStandardPaperSize(int id) {
    // The custom id is in the table with 0 x 0, so the result for it is the same as for an unknown
    // id.
    for (const auto& paper : PaperTable)
        if (paper.Id == id) return {paper.Width, paper.Height};
    return {0, 0};
}

// --- TKXPageSetting ---------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXPageSetting, TPersistent)

void TKXPageSetting::SetMargin(int index, double value) {
    if (value < 0) return;
    double* margins[] = {&MarginLeft, &MarginTop, &MarginRight, &MarginBottom, &ColumnGap};
    // The order of the array is the meaning of the index. An index outside 0 to 4 is ignored, like
    // a negative value.
    if (index >= 0 && index < 5) *margins[index] = value;
}

std::array<int32_t, 4> TKXPageSetting::MarginsInThousandths() const {
    // Rounds rather than truncates, so a product that falls just below a whole number in binary
    // does not lose a unit; 25.4 mm gives 25400.
    auto thousandths = [](double mm) { return int32_t(std::lround(mm * 1000)); };
    return {thousandths(MarginLeft), thousandths(MarginTop), thousandths(MarginRight),
            thousandths(MarginBottom)};
}

void TKXPageSetting::SetColumnCount(int value) {
    if (value > 0) ColumnCount = value;
}

void TKXPageSetting::SetOrientation(uint8_t value) {
    // Setting the same orientation twice must not swap the sides a second time, so the swap
    // depends on a real change.
    if (value == Orientation) return;
    Orientation = value;
    std::swap(PageWidth, PageHeight);
}

// --- TKXPrinterInfo ---------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXPrinterInfo, TObject)

TKXPrinterInfo::TKXPrinterInfo(AnsiString driver, AnsiString device, AnsiString port)
    : Driver(std::move(driver)), Device(std::move(device)), Port(std::move(port)) {}

// The repairs need the raw lists, so the order of steps is fixed. Loaded is set last and stays
// false if a step throws. The entry's lock is held throughout, which keeps the getters from seeing
// half-built lists.
void TKXPrinterInfo::LoadCapabilities(bool isVirtual) {
    CriticalSectionGuard guard(Lock);
    if (isVirtual)
        LoadVirtualPapers();
    else
        LoadDevicePapers();
    RepairPapers();
    RepairBins();
    Loaded = true;
}

void TKXPrinterInfo::LoadVirtualPapers() {
    for (TStringList* list : {&PaperNames, &PaperSizes, &PaperWidths, &PaperHeights, &BinNames, &Bins})
        list->Clear();
    for (int i = 0; i < KXPaperCount; ++i) {
        // Works on a copy, so a name read here as a fallback goes into this printer's list and not
        // into the shared table. The bin lists stay empty, and RepairBins then gives them the
        // default bin.
        TPaperInfo paper = PaperTable[i];
        if (paper.Name.empty()) paper.Name = KXLoadText(FirstPaperText + i);
        InsertPaper(*this, PaperNames.Count(), paper);
    }
}

// Copies the driver's answers as they come. The lists can differ in length afterwards, and
// RepairPapers and RepairBins bring them into line.
void TKXPrinterInfo::LoadDevicePapers() {
    TPrinterCapabilities capabilities = CurrentPrintSystem().DeviceCapabilities(Device);
    for (const auto& name : capabilities.PaperNames)
        PaperNames.Add(TruncateBytes(name, PaperNameLength));
    for (int id : capabilities.Papers)
        PaperSizes.Add(IntToStr(id));
    for (const auto& [width, height] : capabilities.PaperSizes) {
        PaperWidths.Add(IntToStr(width));
        PaperHeights.Add(IntToStr(height));
    }
    for (const auto& name : capabilities.BinNames)
        BinNames.Add(TruncateBytes(name, BinNameLength));
    for (int id : capabilities.Bins)
        Bins.Add(IntToStr(id));
}

// Makes the four paper lists equally long and puts them in their final order, with the driver's
// ids as the measure. It fills missing names, marks the custom entry, fills missing sizes, drops
// papers without a size, and only then moves the custom entry to the end and adds the extra sizes
// before it.
void TKXPrinterInfo::RepairPapers() {
    int ids = PaperSizes.Count();
    CutToLength(PaperNames, ids);
    // With fewer names than ids there is no telling which ones are missing, so all of them are
    // rebuilt from the ids. An id the table lacks is named by its size, such as "100 x 150 mm" for
    // 1000 x 1500, or as "Unknown: 300" when it has none.
    if (PaperNames.Count() < ids) {
        PaperNames.Clear();
        for (int i = 0; i < ids; ++i) {
            int id = StrToInt(PaperSizes.Strings(i));
            AnsiString name = KXPaperName(id);
            if (name == "Unknown") {
                bool sized = i < PaperWidths.Count() && i < PaperHeights.Count();
                name = sized ? KXPaperSizeText(StrToInt(PaperWidths.Strings(i)),
                                               StrToInt(PaperHeights.Strings(i)))
                             : "Unknown: " + PaperSizes.Strings(i);
            }
            PaperNames.Add(name);
        }
    }
    int custom = FindCustomPaper(*this);
    if (custom >= 0) {
        PaperNames.SetStrings(custom, CustomSizeName());
    } else {
        // Only the name and the id are added here; the loop below supplies a missing width and
        // height.
        PaperNames.Add(CustomSizeName());
        PaperSizes.Add(IntToStr(KXCustomPaperId));
    }
    // Sizes the driver gave beyond its ids belong to no paper; a paper without one takes the
    // built-in size of its id (the custom entry 0 x 0).
    CutToLength(PaperWidths, PaperSizes.Count());
    CutToLength(PaperHeights, PaperSizes.Count());
    for (int i = 0; i < PaperSizes.Count(); ++i) {
        if (i < PaperWidths.Count() && i < PaperHeights.Count()) continue;
        auto [width, height] = KXStandardPaperSize(StrToInt(PaperSizes.Strings(i)));
        SetOrAdd(PaperWidths, i, IntToStr(width));
        SetOrAdd(PaperHeights, i, IntToStr(height));
    }
    AnsiString customName = CustomSizeName();
    // Runs from the end so that a removal does not shift entries still to be visited. A paper
    // whose id is not in the table and that came without a size was given 0 x 0 above and is
    // dropped here. The custom entry is passed over because its size may be zero.
    for (int i = PaperSizes.Count() - 1; i >= 0; --i) {
        if (PaperNames.Strings(i) == customName) continue;
        if (PaperWidths.Strings(i) == "0" || PaperHeights.Strings(i) == "0") RemovePaper(*this, i);
    }
    custom = PaperNames.IndexOf(customName);
    if (custom >= 0 && custom != PaperNames.Count() - 1) MovePaper(*this, custom, PaperNames.Count() - 1);
    // Counts the papers before the custom entry. The built-in table gives 66; its extras then take
    // the indexes 66 to 70 and the custom entry ends at 71.
    DevicePaperCount = PaperNames.Count() - 1;
    const auto& extras = KXExtraPapers();
    for (int i = 0; i < KXExtraPaperCount; ++i)
        InsertPaper(*this, PaperNames.Count() - 1, extras[i]);
}

void TKXPrinterInfo::RepairBins() {
    // A bin needs both a name and an id, so the longer list is cut to the shorter one.
    int count = std::min(BinNames.Count(), Bins.Count());
    CutToLength(BinNames, count);
    CutToLength(Bins, count);
    AnsiString defaultName = KXLoadText(DefaultBinText);
    // Inserted at the front, the default bin gets index 0, which is also what GetBinIndex answers
    // for an unknown id. If the driver already lists a bin of that name, the order is left alone.
    if (BinNames.IndexOf(defaultName) < 0) {
        BinNames.Insert(0, defaultName);
        Bins.Insert(0, IntToStr(KXDefaultBin));
    }
}

int TKXPrinterInfo::GetPaperCount() {
    CriticalSectionGuard guard(Lock);
    return PaperSizes.Count();
}

int TKXPrinterInfo::GetPaperWidth(int index) {
    CriticalSectionGuard guard(Lock);
    return StrToInt(PaperWidths.Strings(index));
}

int TKXPrinterInfo::GetPaperHeight(int index) {
    CriticalSectionGuard guard(Lock);
    return StrToInt(PaperHeights.Strings(index));
}

int TKXPrinterInfo::GetPaperId(int index) {
    CriticalSectionGuard guard(Lock);
    return StrToInt(PaperSizes.Strings(index));
}

void TKXPrinterInfo::SetPaperWidth(int index, int value) {
    CriticalSectionGuard guard(Lock);
    PaperWidths.SetStrings(index, IntToStr(value));
}

void TKXPrinterInfo::SetPaperHeight(int index, int value) {
    CriticalSectionGuard guard(Lock);
    PaperHeights.SetStrings(index, IntToStr(value));
}

int TKXPrinterInfo::GetPaperIndex(int id) {
    CriticalSectionGuard guard(Lock);
    // Ids are compared as decimal text, and the first match wins if the driver lists an id twice.
    // The fallback is the custom entry because the repair keeps it last.
    int index = PaperSizes.IndexOf(IntToStr(id));
    return index >= 0 ? index : PaperSizes.Count() - 1;
}

int TKXPrinterInfo::GetBinIndex(int id) {
    CriticalSectionGuard guard(Lock);
    return std::max(Bins.IndexOf(IntToStr(id)), 0);
}

int TKXPrinterInfo::GetBinId(int index) {
    CriticalSectionGuard guard(Lock);
    return index >= 0 && index < Bins.Count() ? StrToInt(Bins.Strings(index)) : 0;
}

// --- TKXPrinterList ---------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXPrinterList, TObject)

TKXPrinterList::TKXPrinterList() {
    // The list must be filled first, because the search for the default printer goes through its
    // entries.
    FillPrinters();
    FindDefaultPrinter();
}

TKXPrinterList::~TKXPrinterList() {
    FreeEntries();
}

void TKXPrinterList::FreeEntries() {
    // The string list only refers to the entries, so they are deleted before Clear drops the
    // pointers. Pointers handed out by GetPrinterInfo end here too.
    for (int i = 0; i < Printers.Count(); ++i)
        delete Printers.Objects(i);
    Printers.Clear();
}

void TKXPrinterList::FillPrinters() {
    CriticalSectionGuard guard(Lock);
    FreeEntries();
    auto names = CurrentPrintSystem().EnumPrinters();
    // When the enumeration gives no result the list stays empty, without even the two standing
    // entries; NoPrinters is true in that case as well.
    if (!names) return;
    for (const auto& name : *names)
        Printers.AddObject(name, new TKXPrinterInfo({}, name, {}));
    // Both are inserted at position 0, so the second one pushes the first down: the default entry
    // ends at 0, the virtual printer at 1 and installed printers start at 2.
    for (int text : {VirtualPrinterText, DefaultPrinterText}) {
        AnsiString name = KXLoadText(text);
        Printers.InsertObject(0, name, new TKXPrinterInfo({}, name, {}));
    }
}

void TKXPrinterList::FindDefaultPrinter() {
    CriticalSectionGuard guard(Lock);
    // The virtual printer is the answer when the system names no default or names one that is not
    // in the list.
    DefaultIndex = KXVirtualPrinterIndex;
    AnsiString name = CurrentPrintSystem().DefaultPrinter();
    if (name.empty()) return;
    for (int i = 0; i < Printers.Count(); ++i)
        if (static_cast<TKXPrinterInfo*>(Printers.Objects(i))->Device == name) {
            DefaultIndex = i;
            return;
        }
}

int TKXPrinterList::GetCount() {
    CriticalSectionGuard guard(Lock);
    return Printers.Count();
}

bool TKXPrinterList::NoPrinters() {
    return GetCount() <= 2;
}

TKXPrinterInfo* TKXPrinterList::GetPrinterInfo(int index) {
    CriticalSectionGuard guard(Lock);
    // Index 0 is replaced before the range check and the loading, so the caller gets the real
    // default printer's entry, shared with that printer's own index. Loading happens under the
    // list's lock and then takes the entry's lock; other code must keep that order.
    if (index == 0) index = DefaultIndex;
    if (index < 0 || index >= Printers.Count()) return nullptr;
    auto* info = static_cast<TKXPrinterInfo*>(Printers.Objects(index));
    if (!info->Loaded) info->LoadCapabilities(index == KXVirtualPrinterIndex);
    return info;
}
