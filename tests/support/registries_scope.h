#pragma once
// The process-wide registries (add-in objects and dialog controls, export filters, function
// libraries, live data sources) as they were when the scope began are back when it ends, for
// tests that register entries of their own which no other test may meet. Entries are registered
// again in their old order; a function library is made again from its class, as the engine's
// text tables remake them.
#include "core/base/function_library.h"
#include "core/base/registries.h"

#include <vector>

class RegistriesScope {
  public:
    RegistriesScope() {
        for (int i = 0; i < KXAddInObjectCount(); ++i)
            FAddIns.push_back(KXGetAddInObjectInfo(i));
        FFiltersUsed = KXExportFilterCount() >= 0;
        for (int i = 0; i < KXExportFilterCount(); ++i)
            FFilters.push_back(KXGetExportFilterInfo(i));
        for (int i = 0; i < KXFunctionLibraryCount(); ++i)
            FLibraries.push_back(&KXGetFunctionLibrary(i)->ClassInfo());
        FDatasets = KXDatasetList();
    }
    ~RegistriesScope() {
        KXFreeRegistries();
        // Add-in entries are never removed one by one: a registry that was used holds some.
        for (const TKXAddInObjectInfo& info : FAddIns) {
            if (info.OwnButton && !info.GroupName.empty()) // a group's button, before its members
                KXRegisterAddInObjectGroup(info.GroupName, info.ButtonBitmap, info.Kind, {}, {}, {});
            else if (!info.OwnButton) // a member of a group whose button is back
                KXRegisterAddInObjectGroup(info.GroupName, {}, info.Kind, {info.ClassRef},
                                           {info.ButtonBitmap}, {info.ButtonHint});
            else if (info.Kind == kxAddInDialogControl)
                KXRegisterDialogControl(*info.ClassRef, info.ButtonBitmap, info.ButtonHint);
            else
                KXRegisterAddInObject(*info.ClassRef, info.ButtonBitmap, info.ButtonHint,
                                      info.EditorFormClass);
        }
        for (const TKXExportFilterInfo& info : FFilters)
            KXRegisterExportFilter(info.Filter, info.FilterDesc, info.FilterExt);
        if (FFiltersUsed && FFilters.empty()) { // registered once and emptied again
            TKXCustomExportFilter none;
            KXRegisterExportFilter(&none, {}, {});
            KXUnregisterExportFilter(&none);
        }
        for (const TClassInfo* library : FLibraries)
            KXRegisterFunctionLibrary(*library);
        // The data sources made inside the scope are gone with it; those alive before are back.
        KXDatasetList() = FDatasets;
    }
    RegistriesScope(const RegistriesScope&) = delete;
    RegistriesScope& operator=(const RegistriesScope&) = delete;

  private:
    bool FFiltersUsed = false;
    std::vector<TKXAddInObjectInfo> FAddIns;
    std::vector<TKXExportFilterInfo> FFilters;
    std::vector<const TClassInfo*> FLibraries;
    std::vector<TKXDataset*> FDatasets;
};
