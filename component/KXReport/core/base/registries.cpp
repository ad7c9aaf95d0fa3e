/*
 * Keeps four process-wide lists behind pointers that stay null until something creates the list.
 * Registration goes through Created, which makes the list on demand, while counting, lookup by
 * index and removal accept a list that does not exist yet. Export filters and function libraries
 * are kept unique by class name; among the add-in entries only a group's button is checked for a
 * duplicate. The function libraries are owned here, whereas filters and data sources are borrowed
 * pointers.
 */
#include "core/base/registries.h"

#include "core/base/bracket_scanner.h"
#include "core/base/function_library.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/rtl_texts.h"

#include <algorithm>
#include <memory>

namespace {

// Each list is null until its first registration: the add-in and export-filter counts tell
// "never registered" (-1) from "registered and emptied again" (0).
std::unique_ptr<std::vector<TKXAddInObjectInfo>> AddInObjects;
std::unique_ptr<std::vector<TKXExportFilterInfo>> ExportFilters;
// The extra pointer level keeps each library at a fixed address, so a pointer from
// KXGetFunctionLibrary survives growth of the vector.
std::unique_ptr<std::vector<std::unique_ptr<TKXCustomFunctionLibrary>>> FunctionLibraries;
std::unique_ptr<std::vector<TKXDataset*>> Datasets;

// The returned vector stays the same object until KXFreeRegistries; references to its elements do
// not survive its growth.
template <class T> std::vector<T>& Created(std::unique_ptr<std::vector<T>>& list) {
    if (!list) list = std::make_unique<std::vector<T>>();
    return *list;
}

template <class T> int CountOrNone(const std::unique_ptr<std::vector<T>>& list) {
    return list ? int(list->size()) : -1;
}

// A list that was never created raises for index 0 too. The result refers into the vector, so a
// later registration or removal in the same list can leave it dangling; copy the entry if it must
// last longer.
template <class T> const T& EntryAt(const std::unique_ptr<std::vector<T>>& list, int index) {
    if (!list || index < 0 || index >= int(list->size()))
        throw EListError(KXRtlText(rtltext::ListIndex, {index}));
    return (*list)[size_t(index)];
}

bool SameClassName(const TObject& object, std::string_view className) {
    return SameText(object.ClassName(), className);
}

} // namespace

KX_DEFINE_CLASS(TKXCustomExportFilter, TComponent)

// --- add-in report objects and dialog controls -------------------------------------------------

void KXRegisterAddInObject(const TClassInfo& classRef, const AnsiString& buttonBitmap,
                           const AnsiString& buttonHint, const TClassInfo* editorFormClass) {
    // The initializer follows the field order of TKXAddInObjectInfo. Swapping the two class
    // pointers or the bitmap and hint there would still compile here and silently mix them up.
    Created(AddInObjects)
        .push_back({true, {}, &classRef, editorFormClass, buttonBitmap, buttonHint, kxAddInReportObject});
}

void KXRegisterDialogControl(const TClassInfo& classRef, const AnsiString& buttonBitmap,
                             const AnsiString& buttonHint) {
    Created(AddInObjects)
        .push_back({true, {}, &classRef, nullptr, buttonBitmap, buttonHint, kxAddInDialogControl});
}

void KXRegisterAddInObjectGroup(const AnsiString& groupName, const AnsiString& groupBitmap, uint8_t kind,
                                const std::vector<const TClassInfo*>& classes,
                                const std::vector<AnsiString>& bitmaps,
                                const std::vector<AnsiString>& hints) {
    const size_t shortest = std::min(bitmaps.size(), hints.size());
    // `shortest` is the first index that lacks a bitmap or a hint: three classes with three
    // bitmaps and two hints raise for index 2. The check comes before Created, so a refused call
    // leaves the registry as it was.
    if (shortest < classes.size()) throw EListError(KXRtlText(rtltext::ListIndex, {int(shortest)}));
    const bool known = KXFindAddInGroup(groupName);
    auto& entries = Created(AddInObjects);
    // For a known group the existing button stays and `groupBitmap` goes unused; the new members
    // are appended at the end of the list, possibly apart from the group's earlier ones.
    if (!known) entries.push_back({true, groupName, nullptr, nullptr, groupBitmap, {}, kind});
    for (size_t i = 0; i < classes.size(); ++i)
        entries.push_back({false, groupName, classes[i], nullptr, bitmaps[i], hints[i], kind});
}

// Members carry the group name as well, but their OwnButton is false, so they do not count as the
// group's button.
bool KXFindAddInGroup(const AnsiString& groupName) {
    if (!AddInObjects) return false;
    return std::any_of(AddInObjects->begin(), AddInObjects->end(), [&](const TKXAddInObjectInfo& info) {
        return info.OwnButton && KXSameText(info.GroupName, groupName);
    });
}

int KXAddInObjectCount() {
    return CountOrNone(AddInObjects);
}

const TKXAddInObjectInfo& KXGetAddInObjectInfo(int index) {
    return EntryAt(AddInObjects, index);
}

// --- export filters ----------------------------------------------------------------------------

void KXRegisterExportFilter(TKXCustomExportFilter* filter, const AnsiString& filterDesc,
                            const AnsiString& filterExt) {
    auto& entries = Created(ExportFilters);
    const AnsiString className = filter->ClassName();
    // The first filter of a class wins, and a later one is dropped with its description and mask.
    // The loop dereferences the stored filters for their class names, so a filter has to be
    // unregistered before it is destroyed.
    for (const TKXExportFilterInfo& info : entries)
        if (SameClassName(*info.Filter, className)) return;
    entries.push_back({filter, filterDesc, filterExt});
}

void KXUnregisterExportFilter(const TKXCustomExportFilter* filter) {
    if (!ExportFilters) return;
    const AnsiString className = filter->ClassName();
    const auto found =
        std::find_if(ExportFilters->begin(), ExportFilters->end(),
                     [&](const TKXExportFilterInfo& info) { return SameClassName(*info.Filter, className); });
    if (found != ExportFilters->end()) ExportFilters->erase(found);
}

int KXExportFilterCount() {
    return CountOrNone(ExportFilters);
}

const TKXExportFilterInfo& KXGetExportFilterInfo(int index) {
    return EntryAt(ExportFilters, index);
}

// --- function libraries ------------------------------------------------------------------------

void KXRegisterFunctionLibrary(const TClassInfo& libraryClass) {
    auto& libraries = Created(FunctionLibraries);
    for (const auto& library : libraries)
        if (SameClassName(*library, libraryClass.Name)) return;
    if (!libraryClass.Create) return;
    std::unique_ptr<TObject> instance(libraryClass.Create());
    // On success ownership passes from `instance` to the list; an object of another class stays
    // with `instance` and is destroyed on return.
    if (auto* library = dynamic_cast<TKXCustomFunctionLibrary*>(instance.get())) {
        instance.release();
        libraries.emplace_back(library);
    }
}

void KXUnregisterFunctionLibrary(const TClassInfo& libraryClass) {
    if (!FunctionLibraries) return;
    auto& libraries = *FunctionLibraries;
    const auto found = std::find_if(libraries.begin(), libraries.end(), [&](const auto& library) {
        return SameClassName(*library, libraryClass.Name);
    });
    // Erasing destroys the library, so pointers to it become invalid and the libraries behind it
    // move down by one index.
    if (found != libraries.end()) libraries.erase(found);
}

int KXFunctionLibraryCount() {
    return FunctionLibraries ? int(FunctionLibraries->size()) : 0;
}

TKXCustomFunctionLibrary* KXGetFunctionLibrary(int index) {
    if (index < 0 || index >= KXFunctionLibraryCount()) return nullptr;
    return (*FunctionLibraries)[size_t(index)].get();
}

// --- data sources ------------------------------------------------------------------------------

std::vector<TKXDataset*>& KXDatasetList() {
    return Created(Datasets);
}

// Afterwards the add-in and filter counts are -1 again and the library count is 0; a later
// registration starts a new list.
void KXFreeRegistries() {
    Datasets.reset();
    AddInObjects.reset();
    ExportFilters.reset();
    FunctionLibraries.reset();
}
