// The Windows, Graphics and Types units: colour and font-style constants, message-box
// constants, and the TRect and TPoint records with their Rect and Point functions.
#include "platform/graphics/colors.h"
#include "platform/graphics/types.h"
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

// Datasets and fields come with the data layer; until then the unit holds the Locate options.
void RegisterDBUnit(Adapter& adapter) {
    adapter.AddConst("DB", "loCaseInsensitive", Variant(0));
    adapter.AddConst("DB", "loPartialKey", Variant(1));
}

} // namespace script
