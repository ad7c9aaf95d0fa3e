#pragma once
// The process-wide registries through which optional parts reach the core: add-in report
// objects and dialog controls (with their palette groups), export filters, function libraries,
// and the list of live data sources. Each is created by its first use and freed by
// KXFreeRegistries when the library unloads.
#include "platform/rtl/component.h"

#include <cstdint>
#include <vector>

class TKXCustomFunctionLibrary;
class TKXDataset;

// The base of the export filters; adds nothing to the component.
class TKXCustomExportFilter : public TComponent {
    KX_CLASS(TKXCustomExportFilter)
  public:
    using TComponent::TComponent;
};

// --- add-in report objects and dialog controls -------------------------------------------------

enum : uint8_t { kxAddInReportObject = 0, kxAddInDialogControl = 1 };

struct TKXAddInObjectInfo {
    bool OwnButton = true;                // a stand-alone entry or a group's button; false for group members
    AnsiString GroupName;                 // empty for a stand-alone entry
    const TClassInfo* ClassRef = nullptr; // the object or control class; null for a group button
    const TClassInfo* EditorFormClass = nullptr; // the designers' editor of the object, if any
    AnsiString ButtonBitmap;                     // name of the palette bitmap resource
    AnsiString ButtonHint;
    uint8_t Kind = kxAddInReportObject;
};

void KXRegisterAddInObject(const TClassInfo& classRef, const AnsiString& buttonBitmap,
                           const AnsiString& buttonHint, const TClassInfo* editorFormClass);
void KXRegisterDialogControl(const TClassInfo& classRef, const AnsiString& buttonBitmap,
                             const AnsiString& buttonHint);
// Adds the group's button unless the group is already there, then one member entry per class,
// with the bitmap and hint of the same index. The three lists must be of the same length
// (EListError otherwise, before anything is added).
void KXRegisterAddInObjectGroup(const AnsiString& groupName, const AnsiString& groupBitmap, uint8_t kind,
                                const std::vector<const TClassInfo*>& classes,
                                const std::vector<AnsiString>& bitmaps, const std::vector<AnsiString>& hints);
// A button entry of that group name exists (names compared with KXSameText).
bool KXFindAddInGroup(const AnsiString& groupName);
// -1 while nothing was ever registered, so that loops to count - 1 run zero times.
int KXAddInObjectCount();
// Raises EListError for an index out of range.
const TKXAddInObjectInfo& KXGetAddInObjectInfo(int index);

// --- export filters ----------------------------------------------------------------------------

struct TKXExportFilterInfo {
    TKXCustomExportFilter* Filter = nullptr; // borrowed: the filter's owner frees it
    AnsiString FilterDesc;                   // shown in save dialogs
    AnsiString FilterExt;                    // a file mask such as "*.htm"
};

// Adds the filter unless a filter of a class of the same name is registered.
void KXRegisterExportFilter(TKXCustomExportFilter* filter, const AnsiString& filterDesc,
                            const AnsiString& filterExt);
// Removes the entry of the filter's class name, whichever instance of that class it holds.
void KXUnregisterExportFilter(const TKXCustomExportFilter* filter);
int KXExportFilterCount(); // -1 while nothing was ever registered
// Raises EListError for an index out of range.
const TKXExportFilterInfo& KXGetExportFilterInfo(int index);

// --- function libraries ------------------------------------------------------------------------

// Creates an instance through the class's virtual constructor and appends it, unless an
// instance of a class of the same name is registered. A class that creates no function library
// registers nothing.
void KXRegisterFunctionLibrary(const TClassInfo& libraryClass);
// Frees and removes the instance of the class's name.
void KXUnregisterFunctionLibrary(const TClassInfo& libraryClass);
int KXFunctionLibraryCount(); // 0 while nothing was ever registered
// Null for an index out of range.
TKXCustomFunctionLibrary* KXGetFunctionLibrary(int index);

// --- data sources ------------------------------------------------------------------------------

// Every live data source in creation order, not owned: each adds itself when created and
// removes itself when destroyed.
std::vector<TKXDataset*>& KXDatasetList();

// Frees the data-source list (not the data sources), the add-in entries, the export-filter
// entries (not the filters) and the function libraries, in that order.
void KXFreeRegistries();
