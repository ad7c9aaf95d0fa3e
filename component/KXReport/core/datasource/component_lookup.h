#pragma once
// Finding components by a dotted path through the process's forms and data modules, class
// tests by name, and reading a published property of a component so found.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/variant.h"

class TClassInfo;
class TComponent;
class TObject;
class TStrings;

// A plain name is looked up among the components of `owner`; in "A.B.C" every part but the
// last names a global form or data module and the last a component of the one before it.
// Failures while looking up raise EClassNotFound "Missing <path>"; a name not found gives null.
TComponent* KXFindComponent(const TComponent* owner, std::string_view path);
// Of the class or a descendant, or an ancestor's class name equals the class's name (so that
// classes made by another module match).
bool KXIsClassByName(const TObject* object, const TClassInfo& aClass);
// An integer or enumeration property as an integer, a float as a float, a string as a string;
// anything else, a missing property or a missing component gives 0.
Variant KXGetComponentPropValue(const TComponent* owner, std::string_view path, std::string_view propName);

// The components of class `aClass` the user may pick as data sources or linked components:
// those of every form but the two designer windows, then of every data module, named
// "Container.Name" unless the container is `currentOwner`. Data sources are listed only while
// visible (database ones only with a dataset), by their alias alone when they have one;
// `excluded` is never listed.
void KXGetComponentNames(const TComponent* currentOwner, const TClassInfo& aClass, TStrings& list,
                         const TComponent* excluded);
