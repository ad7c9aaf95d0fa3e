/*
 * Finds components by dotted path, reads a published property of one, and lists the components a
 * user may pick. A property read goes through KXFindComponent first, while listing walks the
 * global forms and data modules and passes each container to addComponentsOf. Both class filtering
 * and its name comparison rest on KXIsClassByName. No state is kept here, so each call sees the
 * forms and modules as they are at that moment.
 */
#include "core/datasource/component_lookup.h"

#include "core/base/resource_manager.h"
#include "core/datasource/dataset.h"

#include "platform/rtl/component.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/typinfo.h"

#include <cstring>

namespace {

constexpr int MissingComponentText = 48505;

// Recursion drops one leading part at a time, and `owner` matters only once no dot is left. For
// "A.B.C", A must exist globally, then B is again looked up globally rather than inside A, and C
// is searched in B.
TComponent* findByPath(const TComponent* owner, std::string_view path) {
    size_t dot = path.find('.');
    if (dot == std::string_view::npos) return owner ? owner->FindComponent(path) : nullptr;
    TComponent* container = FindGlobalComponent(path.substr(0, dot));
    if (!container) return nullptr;
    return findByPath(container, path.substr(dot + 1));
}

bool isDesignerWindow(const TComponent* form) {
    return SameText(form->Name(), "KXDesignerForm") || SameText(form->Name(), "KXGridReportDesignerForm");
}

// A data source is offered only while visible, a database one only with a dataset.
bool isListed(const TComponent& component) {
    const auto* dataSource = dynamic_cast<const TKXDataset*>(&component);
    if (!dataSource) return true;
    if (!dataSource->Visible()) return false;
    const auto* dbDataSet = dynamic_cast<const TKXDBDataSet*>(dataSource);
    return !dbDataSet || dbDataSet->DataSet();
}

AnsiString aliasOf(const TComponent& component) {
    const auto* dataSource = dynamic_cast<const TKXDataset*>(&component);
    return dataSource ? dataSource->AliasName() : AnsiString();
}

void addComponentsOf(const TComponent* container, const TComponent* currentOwner, const TClassInfo& aClass,
                     TStrings& list, const TComponent* excluded) {
    for (int i = 0; i < container->ComponentCount(); ++i) {
        TComponent* component = container->Components(i);
        // The pointer test for `excluded` comes first, then the class, then the visibility rule
        // for data sources.
        if (component == excluded || !KXIsClassByName(component, aClass) || !isListed(*component)) continue;
        // A data source with an alias is offered under the alias alone.
        if (AnsiString alias = aliasOf(*component); !alias.empty())
            list.Add(alias);
        else if (!component->Name().empty())
            list.Add(container == currentOwner ? component->Name()
                                               : container->Name() + "." + component->Name());
    }
}

} // namespace

TComponent* KXFindComponent(const TComponent* owner, std::string_view path) {
    if (path.empty()) return nullptr;
    // A failure at any depth of the recursion is reported with the whole path, not just the part
    // that failed.
    try {
        return findByPath(owner, path);
    } catch (const std::exception&) {
        throw EClassNotFound(Format(KXLoadText(MissingComponentText), {AnsiString(path)}));
    }
}

bool KXIsClassByName(const TObject* object, const TClassInfo& aClass) {
    if (!object) return false;
    // Walks from the object's own class up to the root. The name comparison covers a class whose
    // TClassInfo exists at another address.
    for (const TClassInfo* c = &object->ClassInfo(); c; c = c->Parent)
        if (c == &aClass || std::strcmp(c->Name, aClass.Name) == 0) return true;
    return false;
}

Variant KXGetComponentPropValue(const TComponent* owner, std::string_view path, std::string_view propName) {
    TComponent* component = KXFindComponent(owner, path);
    // An absent component reads as 0, but a lookup that fails with an exception still raises
    // EClassNotFound from KXFindComponent.
    if (!component) return 0;
    const TPropInfo* prop = GetPropInfo(*component, propName);
    if (!prop) return 0;
    switch (prop->PropType->Kind) {
    case tkInteger:
    case tkEnumeration: {
        // Values that fit 32 bits are handed out as int, larger ones keep 64 bits: 3000000000
        // exceeds INT32_MAX (2147483647) and stays int64_t.
        const int64_t value = GetOrdProp(*component, *prop);
        return value >= INT32_MIN && value <= INT32_MAX ? Variant(int(value)) : Variant(value);
    }
    case tkFloat:
        return GetFloatProp(*component, *prop);
    case tkString:
    case tkLString:
    case tkWString:
        return GetStrProp(*component, *prop);
    default:
        return 0;
    }
}

void KXGetComponentNames(const TComponent* currentOwner, const TClassInfo& aClass, TStrings& list,
                         const TComponent* excluded) {
    // Earlier entries are dropped, so the caller's list holds only this call's result.
    list.Clear();
    for (const TComponent* form : GlobalForms())
        if (!isDesignerWindow(form)) addComponentsOf(form, currentOwner, aClass, list, excluded);
    for (const TComponent* dataModule : GlobalDataModules())
        addComponentsOf(dataModule, currentOwner, aClass, list, excluded);
    // Forms that host data modules list the data modules' components.
    for (const TComponent* form : GlobalForms()) {
        // Tested by class name, so this code needs no declaration of that form class. The data
        // modules are components of the form here, hence the extra level of search.
        if (!form->ClassNameIs("TDataModuleForm")) continue;
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (form->Components(i)->InheritsFrom(TDataModule::StaticClassInfo()))
                addComponentsOf(form->Components(i), currentOwner, aClass, list, excluded);
    }
}
