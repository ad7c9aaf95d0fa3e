#include "platform/rtl/object.h"

#include "platform/rtl/exceptions.h"

bool TClassInfo::InheritsFrom(const TClassInfo& ancestor) const
{
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (c == &ancestor)
            return true;
    return false;
}

bool TClassInfo::InheritsFromName(std::string_view ancestorName) const
{
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (SameText(c->Name, ancestorName))
            return true;
    return false;
}

const TClassInfo& TObject::StaticClassInfo()
{
    static const TClassInfo info{"TObject", nullptr};
    return info;
}

bool TObject::ClassNameIs(std::string_view name) const { return SameText(ClassInfo().Name, name); }

KX_DEFINE_CLASS(TPersistent, TObject)

void TPersistent::Assign(const TPersistent* source)
{
    if (!source)
        throw EConvertError("Cannot assign a nil to a " + ClassName());
    source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) const
{
    throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest->ClassName());
}
