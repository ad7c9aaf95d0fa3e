/*
 * Registers the designer component with its property table and keeps the process-wide pointer
 * through which the designer window reads its settings. The table pairs each published name with a
 * getter and setter or with a plain field. The constructor puts the new instance into the pointer,
 * replacing any earlier one, and the destructor clears it only if it still points to the instance
 * being destroyed.
 */
#include "designer/band/designer_component.h"

#include "platform/rtl/typinfo.h"

TKXDesigner* KXDesignerComponent = nullptr;

namespace {

const TTypeInfo& RestrictionsType() {
    // A name's place in this list is its ordinal, counted from 0, and the restriction set holds
    // one bit per ordinal, so the order must stay that of the kxdr constants.
    static const TTypeInfo element = EnumTypeInfo(
        "TKXDesignerRestriction",
        {"kxdrDontEditObj", "kxdrDontModifyObj", "kxdrDontSizeObj", "kxdrDontMoveObj", "kxdrDontDeleteObj",
         "kxdrDontCreateObj", "kxdrDontDeletePage", "kxdrDontCreatePage", "kxdrDontEditPage",
         "kxdrDontCreateReport", "kxdrDontLoadReport", "kxdrDontSaveReport", "kxdrDontPreviewReport",
         "kxdrDontEditVariables", "kxdrDontChangeReportOptions", "kxdtDontEditScript"});
    static const TTypeInfo set = SetTypeInfo("TKXDesignerRestrictions", element);
    return set;
}

const TPropTable& DesignerProperties() {
    using T = TKXDesigner;
    // The defaults 4, 0 and true repeat the member initialisers in the class; change both
    // together.
    static const TPropTable table =
        PropertyTableBuilder<T>()
            .Property("OpenFileCount", TypeInfo::Integer(), &T::OpenFileCount, &T::SetOpenFileCount)
            .Default(4)
            .Property("OpenDir", TypeInfo::String(), &T::OpenDir, &T::OpenDir)
            .Property("SaveDir", TypeInfo::String(), &T::SaveDir, &T::SaveDir)
            .Property("TemplateDir", TypeInfo::String(), &T::TemplateDir, &T::TemplateDir)
            .Property("DesignerRestrictions", RestrictionsType(), &T::DesignerRestrictions,
                      &T::DesignerRestrictions)
            .Default(0)
            .Property("DefaultDictionaryFile", TypeInfo::String(), &T::DefaultDictionaryFile,
                      &T::DefaultDictionaryFile)
            .Property("UseUndoRedo", TypeInfo::Boolean(), &T::UseUndoRedo, &T::UseUndoRedo)
            .Default(true)
            .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXDesigner, TKXCustomDesigner, DesignerProperties)

TKXDesigner::TKXDesigner(TComponent* AOwner) : TKXCustomDesigner(AOwner) {
    KXDesignerComponent = this;
}

TKXDesigner::~TKXDesigner() {
    if (KXDesignerComponent == this) KXDesignerComponent = nullptr;
}

void TKXDesigner::SetOpenFileCount(int value) {
    // The upper bound equals RecentFileLimit in designer_files.cpp, so 10 leaves the earlier count
    // in place.
    if (value >= 0 && value <= 9) FOpenFileCount = value;
}
