// The Windows, Graphics and Types units: colour and font-style constants, message-box
// constants, fonts, pens, brushes, pictures and bitmaps, and the TRect and TPoint records with
// their Rect and Point functions.
#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/types.h"
#include "platform/rtl/rtl_texts.h"
#include "platform/rtl/typinfo.h"
#include "platform/script/library_units.h"

namespace script {

namespace {

struct NamedValue {
    const char* Name;
    int64_t Value;
};

constexpr NamedValue kFontStyles[] = {{"fsBold", 0}, {"fsItalic", 1}, {"fsUnderline", 2}, {"fsStrikeOut", 3}};

constexpr NamedValue kMessageBoxConstants[] = {
    {"MB_OK", 0},
    {"MB_OKCANCEL", 1},
    {"MB_ABORTRETRYIGNORE", 2},
    {"MB_YESNOCANCEL", 3},
    {"MB_YESNO", 4},
    {"MB_RETRYCANCEL", 5},
    {"MB_ICONERROR", 0x10},
    {"MB_ICONSTOP", 0x10},
    {"MB_ICONQUESTION", 0x20},
    {"MB_ICONWARNING", 0x30},
    {"MB_ICONEXCLAMATION", 0x30},
    {"MB_ICONINFORMATION", 0x40},
    {"MB_ICONASTERISK", 0x40},
    {"IDOK", 1},
    {"IDCANCEL", 2},
    {"IDABORT", 3},
    {"IDRETRY", 4},
    {"IDIGNORE", 5},
    {"IDYES", 6},
    {"IDNO", 7},
};

template <size_t N>
void AddConstants(Adapter& adapter, std::string_view unit, const NamedValue (&values)[N]) {
    for (const NamedValue& value : values)
        adapter.AddConst(unit, value.Name,
                         value.Value >= INT32_MIN && value.Value <= INT32_MAX ? Variant(int(value.Value))
                                                                              : Variant(value.Value));
}

// Scripts read and write a set as a set Variant (so `fsBold in Font.Style` works) and may
// write it as a constructor ([fsBold, fsItalic]) or a bare mask.
Variant ScriptValueOf(TObject& object, const TPropInfo& prop) {
    if (prop.PropType->Kind == tkSet) return Variant::FromSet(uint32_t(GetOrdProp(object, prop)));
    return GetPropValue(object, prop, false);
}

void SetScriptValue(TObject& object, const TPropInfo& prop, const Variant& value) {
    if (prop.PropType->Kind == tkSet)
        SetOrdProp(object, prop, SetMaskOf(value));
    else
        SetPropValue(object, prop, value);
}

// Every published value property of the class becomes a script property through the type
// information, and the names of its enumerations become constants of the unit, so that
// `Pen.Style := psDash` reads as it did.
void AddPublishedProperties(Adapter& adapter, std::string_view unit, const TClassInfo& aClass) {
    for (const TPropInfo* prop : GetPropList(aClass, tkProperties & ~SetMember(tkClass))) {
        adapter.AddGet(aClass, prop->Name, 0, [prop](Variant& result, ScriptArgs& args) {
            result = ScriptValueOf(*args.Object(), *prop);
        });
        if (prop->Writable())
            adapter.AddSet(aClass, prop->Name, 0, [prop](const Variant& value, ScriptArgs& args) {
                SetScriptValue(*args.Object(), *prop, value);
            });
        if (prop->PropType->Kind == tkEnumeration && prop->PropType != &TypeInfo::Boolean())
            for (size_t i = 0; i < prop->PropType->NameList.size(); ++i)
                adapter.AddConst(unit, prop->PropType->NameList[i], Variant(int(i)));
    }
}

template <class T> T& Self(const ScriptArgs& args) {
    return *static_cast<T*>(args.Object());
}

void RegisterGraphicsObjects(Adapter& a) {
    for (const TClassInfo* info :
         {&TFont::StaticClassInfo(), &TPen::StaticClassInfo(), &TBrush::StaticClassInfo()}) {
        a.AddClass("Graphics", *info);
        AddPublishedProperties(a, "Graphics", *info);
    }
}

// Width and Height of every graphic, and loading it from a file; a bitmap can also be resized.
void RegisterGraphicClasses(Adapter& a) {
    const TClassInfo& graphic = TGraphic::StaticClassInfo();
    const TClassInfo& bitmap = TBitmap::StaticClassInfo();
    a.AddClass("Graphics", graphic);
    a.AddClass("Graphics", bitmap);
    a.AddGet(graphic, "Width", 0,
             [](Variant& result, ScriptArgs& args) { result = Variant(Self<TGraphic>(args).Width()); });
    a.AddGet(graphic, "Height", 0,
             [](Variant& result, ScriptArgs& args) { result = Variant(Self<TGraphic>(args).Height()); });
    a.AddGet(graphic, "LoadFromFile", 1,
             [](Variant&, ScriptArgs& args) { Self<TGraphic>(args).LoadFromFile(args.Text(0)); });
    a.AddSet(bitmap, "Width", 0,
             [](const Variant& value, ScriptArgs& args) { Self<TBitmap>(args).SetWidth(value.AsInteger()); });
    a.AddSet(bitmap, "Height", 0, [](const Variant& value, ScriptArgs& args) {
        Self<TBitmap>(args).SetHeight(value.AsInteger());
    });
}

TGraphic* GraphicOf(const Variant& value) {
    TObject* object = value.IsObject() ? value.AsObject() : nullptr;
    if (object && !object->InheritsFrom(TGraphic::StaticClassInfo()))
        throw EConvertError(KXRtlText(rtltext::AssignClass, {object->ClassName(), "TGraphic"}));
    return static_cast<TGraphic*>(object);
}

void RegisterPicture(Adapter& a) {
    const TClassInfo& picture = TPicture::StaticClassInfo();
    a.AddClass("Graphics", picture);
    a.AddGet(picture, "Width", 0,
             [](Variant& result, ScriptArgs& args) { result = Variant(Self<TPicture>(args).Width()); });
    a.AddGet(picture, "Height", 0,
             [](Variant& result, ScriptArgs& args) { result = Variant(Self<TPicture>(args).Height()); });
    a.AddGet(picture, "LoadFromFile", 1,
             [](Variant&, ScriptArgs& args) { Self<TPicture>(args).LoadFromFile(args.Text(0)); });
    a.AddGet(picture, "Graphic", 0, [](Variant& result, ScriptArgs& args) {
        result = Variant::FromObject(Self<TPicture>(args).Graphic());
    });
    // The picture keeps a copy, as the class library's did: the script still owns what it assigned.
    a.AddSet(picture, "Graphic", 0, [](const Variant& value, ScriptArgs& args) {
        Self<TPicture>(args).SetGraphic(GraphicOf(value));
    });
}

} // namespace

void RegisterWindowsUnit(Adapter& adapter) {
    AddConstants(adapter, "Windows", kMessageBoxConstants);
}

void RegisterGraphicsUnit(Adapter& adapter) {
    // System colours have the top bit set: as 32-bit integers they are negative, as the class
    // library's TColor values were.
    ForEachColorIdent([&](const char* name, TColor color) {
        adapter.AddConst("Graphics", name, Variant(int32_t(uint32_t(color))));
    });
    AddConstants(adapter, "Graphics", kFontStyles);
    RegisterGraphicsObjects(adapter);
    RegisterGraphicClasses(adapter);
    RegisterPicture(adapter);
}

void RegisterTypesUnit(Adapter& adapter) {
    adapter.AddRecord("Types", "TRect", {"Left", "Top", "Right", "Bottom"});
    adapter.AddRecord("Types", "TPoint", {"X", "Y"});
    adapter.AddFun("Types", "Rect", 4, [](Variant& result, ScriptArgs& args) {
        result = MakeRecordValue("TRect",
                                 {Variant(args.Values[0].AsInteger()), Variant(args.Values[1].AsInteger()),
                                  Variant(args.Values[2].AsInteger()), Variant(args.Values[3].AsInteger())});
    });
    adapter.AddFun("Types", "Point", 2, [](Variant& result, ScriptArgs& args) {
        result = MakeRecordValue("TPoint",
                                 {Variant(args.Values[0].AsInteger()), Variant(args.Values[1].AsInteger())});
    });
}

} // namespace script
