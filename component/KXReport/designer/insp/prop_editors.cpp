/*
 * Turns property values into the text the property grid shows and typed text back into values, for
 * one object or a whole selection. CollectPropEditors finds the properties the selected classes
 * share and makes one editor for each, with an entry per object. Editors read through the typed
 * getters and write through the typed setters, which announce the change, write to every entry and
 * then report it. Nested editors share their parent's entries, while class and component
 * properties collect anew from the objects they refer to. The owner-drawn lists measure their
 * entries first and draw them afterwards.
 */
#include "designer/insp/prop_editors.h"

#include "designer/insp/strings_editor.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/component.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/rtl_texts.h"
#include "core/base/resource_manager.h"
#include "core/base/load_damage.h"
#include "core/base/units.h"
#include "core/objects/view.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

// Never returns, so callers can use it as the last branch of a check without leaving a value
// unset.
[[noreturn]] void InvalidValue() {
    throw EELPropEditor(KXRtlText(rtltext::PropertyBadValue));
}

// The values a number property of a report object (or band) can take: every such property is a
// length, published in the object's unit, and a layout holds no length beyond the design bounds
// (a longer one is cut back, as damage, when the layout is read). False for any other object.
bool LengthRange(const TObject& instance, double& low, double& high) {
    // The bounds are converted to the object's own unit, so two selected objects can have
    // different ones. When the result is false, `low` and `high` are not touched.
    const auto* view = dynamic_cast<const TKXView*>(&instance);
    if (!view) return false;
    low = KXToUnits(-KXMaxDesignLength, view->GetUnits());
    high = KXToUnits(KXMaxDesignLength, view->GetUnits());
    return true;
}

// Raises the range error of the type when `value` lies outside it.
void CheckRange(const TTypeInfo& type, int64_t value) {
    // An unsigned type is compared as unsigned on both sides. A typed -1 then counts as
    // 18446744073709551615 and fails any smaller maximum.
    bool inside;
    if (type.OrdType == otULong)
        inside = uint64_t(value) >= uint64_t(type.MinValue) && uint64_t(value) <= uint64_t(type.MaxValue);
    else
        inside = value >= type.MinValue && value <= type.MaxValue;
    if (!inside)
        throw EELPropEditor(Format(KXLoadText(48325), {type.MinValue, type.MaxValue}));
}

bool IsClassKind(const TPropInfo* info) {
    return info->PropType->Kind == tkClass;
}

// The non-empty values of a class property of every object.
std::vector<TObject*> ObjectValues(const TELPropEditor& editor) {
    // Objects whose property is null are dropped, so the result can be shorter than the selection,
    // or empty.
    std::vector<TObject*> result;
    for (int i = 0; i < editor.PropCount(); ++i)
        if (TObject* value = editor.GetObjectValue(i)) result.push_back(value);
    return result;
}

// "W" and "g" together cover the tall part and the descender of a line, so the height fits any
// ordinary entry.
int TextHeightWg(TCanvas& canvas) {
    return canvas.TextHeight("Wg");
}

void DrawListText(TCanvas& canvas, const TRect& rect, int left, const AnsiString& value) {
    canvas.TextRect(rect, left, rect.Top + 1, value);
}

} // namespace

// --- collecting the editors of common properties ---

namespace {

// The distinct classes of the objects in the order they first appear, one object of each, and
// for every object the index of its class.
struct ObjectClasses {
    std::vector<TObject*> Samples;
    std::vector<int> ClassOf;

    // For objects of classes A, B, A it gives two samples, the first A and the B, and the class
    // indexes 0, 1, 0.
    explicit ObjectClasses(const std::vector<TObject*>& objects) : ClassOf(objects.size()) {
        std::unordered_map<const TClassInfo*, int> index;
        for (size_t i = 0; i < objects.size(); ++i) {
            // The current number of samples is the index the next sample will get. For a class
            // already seen, try_emplace leaves the old entry alone.
            const auto [found, added] = index.try_emplace(&objects[i]->ClassInfo(), int(Samples.size()));
            if (added) Samples.push_back(objects[i]);
            ClassOf[i] = found->second;
        }
    }
};

} // namespace

// The property list and the editor choice depend on an object's class only: both are worked out
// once per class, so that a selection of thousands of like objects costs little more than one.
void CollectPropEditors(const std::vector<TObject*>& objects, TTypeKinds kinds, TELPropEditorList& result,
                        const TELGetEditorClassFunc& chooser, bool leaveOutNotNestable) {
    // An empty selection adds nothing. Results are appended, so whatever `result` already holds
    // stays in front.
    if (objects.empty()) return;
    const int count = int(objects.size());
    const ObjectClasses classes(objects);
    const size_t classCount = classes.Samples.size();
    // Per candidate property, its info in each class.
    std::vector<std::vector<const TPropInfo*>> candidates;
    // The first class's properties are the starting set, and their order is the order of the
    // editors in the result.
    for (const TPropInfo* info : GetPropList(*classes.Samples[0], kinds, true))
        candidates.push_back({info});
    for (size_t c = 1; c < classCount; ++c) {
        const TPropList props = GetPropList(*classes.Samples[c], kinds, true);
        // A property survives only if this class has one of the same name, ignoring case, and the
        // very same type. Its info is appended, so that infos[c] always belongs to
        // classes.Samples[c]; the steps below rely on that.
        std::erase_if(candidates, [&](std::vector<const TPropInfo*>& infos) {
            const TPropInfo* first = infos[0];
            const auto match = std::find_if(props.begin(), props.end(), [&](const TPropInfo* info) {
                return info->PropType == first->PropType && SameText(info->Name, first->Name);
            });
            if (match == props.end()) return true;
            infos.push_back(*match);
            return false;
        });
    }
    for (const std::vector<const TPropInfo*>& infos : candidates) {
        // A null editor class means that the property is not shown. One editor has to serve all
        // the objects, so the chooser must also give the same class for each sample, or the
        // property is left out.
        const TELPropEditorClass editorClass = chooser(classes.Samples[0], infos[0]);
        if (!editorClass) continue;
        bool same = true;
        for (size_t c = 1; c < classCount && same; ++c)
            same = chooser(classes.Samples[c], infos[c]) == editorClass;
        if (!same) continue;
        std::unique_ptr<TELPropEditor> editor = editorClass->Create(nullptr, count);
        // Each object is paired with the info of its own class, because the same property may be
        // described by a different record in another class.
        for (int i = 0; i < count; ++i)
            editor->SetPropEntry(i, objects[size_t(i)], infos[size_t(classes.ClassOf[size_t(i)])]);
        // Asked only after all entries are set: some editors, such as TELComponentPropEditor, read
        // the objects' values to work out their attributes.
        const TELPropEditorAttrs attrs = editor->GetAttributes();
        const bool shown = count == 1 || (attrs & Attr(peaMultiSelect));
        const bool nestable = !leaveOutNotNestable || !(attrs & Attr(peaNotNestable));
        if (shown && nestable) result.push_back(std::move(editor));
    }
}

// --- the base ---

TELPropEditor::TELPropEditor(void* designer, int propCount)
    : FPropList(std::make_shared<std::vector<TPropEntry>>(std::max(propCount, 1))), FDesigner(designer),
      FPropCount(std::max(propCount, 1)) {}

// The entry list is shared, not copied, so it stays alive for the child even if the parent is
// destroyed first. The callbacks are copied as they are now; replacing one in the parent later
// does not reach the child.
TELPropEditor::TELPropEditor(TELPropEditor& parent)
    : FPropList(parent.FPropList), FDesigner(parent.FDesigner), FPropCount(parent.FPropCount) {
    OnModified = parent.OnModified;
    OnGetComponent = parent.OnGetComponent;
    OnGetComponentNames = parent.OnGetComponentNames;
    OnGetComponentName = parent.OnGetComponentName;
    OnBeforeWrite = parent.OnBeforeWrite;
}

TELPropEditor::~TELPropEditor() = default;

// The defaults from here on describe a property that shows a placeholder, ignores input and has no
// list, dialog or nested properties. Subclasses replace what they support.
AnsiString TELPropEditor::GetValue() {
    return "(Unknown)";
}

void TELPropEditor::SetValue(const AnsiString&) {}

TELPropEditorAttrs TELPropEditor::GetAttributes() {
    return Attr(peaMultiSelect);
}

void TELPropEditor::GetValues(TStrings&) {}

void TELPropEditor::GetProperties(TELPropEditorList&, const TELGetEditorClassFunc&) {}

AnsiString TELPropEditor::GetName() {
    return GetPropInfo(0)->Name;
}

// The base class cannot compare values of an unknown type, so it vouches only for a single object.
bool TELPropEditor::AllEqual() {
    return FPropCount == 1;
}

void TELPropEditor::Edit() {}

void TELPropEditor::ListMeasureHeight(const AnsiString&, TCanvas&, int&) {}

void TELPropEditor::ListMeasureWidth(const AnsiString&, TCanvas&, int&) {}

void TELPropEditor::ListDrawValue(const AnsiString&, TCanvas&, const TRect&, bool) {}

// The index is not checked: it must be from 0 to PropCount() - 1. An entry holds usable pointers
// only after SetPropEntry.
TObject* TELPropEditor::GetInstance(int index) const {
    return (*FPropList)[index].Instance;
}

const TPropInfo* TELPropEditor::GetPropInfo(int index) const {
    return (*FPropList)[index].PropInfo;
}

// Entry 0 speaks for all, since CollectPropEditors groups only properties with the same type
// record.
const TTypeInfo& TELPropEditor::GetPropType() const {
    return *GetPropInfo(0)->PropType;
}

void TELPropEditor::SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) {
    (*FPropList)[index] = {instance, propInfo};
}

// A class property yields the address of its object as a number, so ordinal comparison also works
// for references.
int64_t TELPropEditor::GetOrdValue(int index) const {
    if (IsClassKind(GetPropInfo(index))) return int64_t(reinterpret_cast<intptr_t>(GetObjectValue(index)));
    return GetOrdProp(*GetInstance(index), *GetPropInfo(index));
}

double TELPropEditor::GetFloatValue(int index) const {
    return GetFloatProp(*GetInstance(index), *GetPropInfo(index));
}

int64_t TELPropEditor::GetInt64Value(int index) const {
    return GetInt64Prop(*GetInstance(index), *GetPropInfo(index));
}

AnsiString TELPropEditor::GetStrValue(int index) const {
    return GetStrProp(*GetInstance(index), *GetPropInfo(index));
}

Variant TELPropEditor::GetVarValue(int index) const {
    return GetVariantProp(*GetInstance(index), *GetPropInfo(index));
}

TObject* TELPropEditor::GetObjectValue(int index) const {
    return GetObjectProp(*GetInstance(index), *GetPropInfo(index));
}

// The setters from here to SetObjectValue follow one pattern: BeforeWrite once before the first
// object changes, Modified once after the last. A whole selection thus counts as one change.
// Values are not checked here; that is the task of SetValue. If a write throws, Modified is not
// reached.
void TELPropEditor::SetOrdValue(int64_t value) {
    BeforeWrite();
    for (int i = 0; i < FPropCount; ++i)
        SetOrdProp(*GetInstance(i), *GetPropInfo(i), value);
    Modified();
}

void TELPropEditor::SetFloatValue(double value) {
    BeforeWrite();
    for (int i = 0; i < FPropCount; ++i)
        SetFloatProp(*GetInstance(i), *GetPropInfo(i), value);
    Modified();
}

void TELPropEditor::SetInt64Value(int64_t value) {
    BeforeWrite();
    for (int i = 0; i < FPropCount; ++i)
        SetInt64Prop(*GetInstance(i), *GetPropInfo(i), value);
    Modified();
}

void TELPropEditor::SetStrValue(const AnsiString& value) {
    BeforeWrite();
    for (int i = 0; i < FPropCount; ++i)
        SetStrProp(*GetInstance(i), *GetPropInfo(i), value);
    Modified();
}

void TELPropEditor::SetVarValue(const Variant& value) {
    BeforeWrite();
    for (int i = 0; i < FPropCount; ++i)
        SetVariantProp(*GetInstance(i), *GetPropInfo(i), value);
    Modified();
}

void TELPropEditor::SetObjectValue(TObject* value) {
    BeforeWrite();
    for (int i = 0; i < FPropCount; ++i)
        SetObjectProp(*GetInstance(i), *GetPropInfo(i), value);
    Modified();
}

void TELPropEditor::BeforeWrite() {
    if (OnBeforeWrite) OnBeforeWrite(this);
}

void TELPropEditor::Modified() {
    if (OnModified) OnModified(this);
}

// Empty text stands for a selection whose values differ.
AnsiString TELPropEditor::GetCommonValue() {
    return AllEqual() ? GetValue() : AnsiString();
}

// Gives null when no callback is set or the callback leaves the result alone.
TComponent* TELPropEditor::GetComponent(const AnsiString& name) {
    TComponent* component = nullptr;
    if (OnGetComponent) OnGetComponent(this, name, component);
    return component;
}

// Starts with the component's own name, or empty text for null; the callback may then replace it.
AnsiString TELPropEditor::GetComponentName(TComponent* component) {
    AnsiString name = component ? component->Name() : AnsiString();
    if (OnGetComponentName) OnGetComponentName(this, component, name);
    return name;
}

void TELPropEditor::GetComponentNames(const TClassInfo& aClass, TStrings& result) {
    if (OnGetComponentNames) OnGetComponentNames(this, aClass, result);
}

// --- ordinals ---

bool TELOrdinalPropEditor::AllEqual() {
    // Compares with the first object only, which is enough because equality carries over. The
    // other AllEqual methods work the same way.
    const int64_t first = GetOrdValue(0);
    for (int i = 1; i < PropCount(); ++i)
        if (GetOrdValue(i) != first) return false;
    return true;
}

AnsiString TELIntegerPropEditor::GetValue() {
    return IntToStr(GetOrdValue());
}

void TELIntegerPropEditor::SetValue(const AnsiString& value) {
    // The text is read as 64 bits, so that a number too large for the property still reaches
    // CheckRange and is refused with the bounds in the message. For a type from 0 to 255, "300" is
    // refused before anything is written.
    const int64_t number = StrToInt64(value);
    CheckRange(GetPropType(), number);
    SetOrdValue(number);
}

AnsiString TELCharPropEditor::GetValue() {
    const int64_t code = GetOrdValue();
    // Control characters and the space would be invisible, so they are shown by code: a space as
    // "#32", but the letter A as "A".
    if (code < 33) return "#" + IntToStr(code);
    return AnsiString(1, char(code));
}

// A single character stands for itself, so "7" means code 55 and "#" means 35. Longer text must be
// "#" and a number, as in "#65" for A. Empty text gives code 0.
void TELCharPropEditor::SetValue(const AnsiString& value) {
    int64_t code = 0;
    if (value.size() == 1)
        code = uint8_t(value[0]);
    else if (value.size() > 1 && value[0] == '#') {
        if (!TryStrToInt64(value.substr(1), code)) InvalidValue();
    } else if (!value.empty())
        InvalidValue();
    CheckRange(GetPropType(), code);
    SetOrdValue(code);
}

TELPropEditorAttrs TELEnumPropEditor::GetAttributes() {
    return Attr(peaValueList) | Attr(peaMultiSelect) | Attr(peaSortList);
}

AnsiString TELEnumPropEditor::GetValue() {
    const TTypeInfo& type = GetPropType();
    int64_t value = GetOrdValue();
    // A stored value outside the type has no name to look up, so the last name is shown in its
    // place; the property itself is not changed.
    if (value < type.MinValue || value > type.MaxValue) value = type.MaxValue;
    return GetEnumName(type, value);
}

void TELEnumPropEditor::SetValue(const AnsiString& value) {
    const TTypeInfo& type = GetPropType();
    const int found = GetEnumValue(type, value);
    // Besides unknown names, this refuses names outside the bounds of the property's type, as can
    // happen when the type is a part of a larger enumeration.
    if (found < 0 || found < type.MinValue || found > type.MaxValue) InvalidValue();
    SetOrdValue(found);
}

void TELEnumPropEditor::GetValues(TStrings& values) {
    const TTypeInfo& type = GetPropType();
    // A type with a minimum below zero is listed as just the two values 0 and 1; walking its whole
    // range would offer values without a name of their own.
    const int64_t low = type.MinValue < 0 ? 0 : type.MinValue;
    const int64_t high = type.MinValue < 0 ? 1 : type.MaxValue;
    for (int64_t i = low; i <= high; ++i)
        values.Add(GetEnumName(type, i));
}

// --- floats, strings, Int64 ---

AnsiString TELFloatPropEditor::GetValue() {
    // A single keeps 7 digits; every wider type is held in a double here, whose 15 digits are
    // the most that read back as written.
    const int precision = GetPropType().FloatType == ftSingle ? 7 : 15;
    return FloatToStrF(GetFloatValue(), ffGeneral, precision, 0);
}

// A length beyond what a layout holds would wrap round to some other length, or be cut back when
// the layout is read again: it is refused with the range, in whole units, that every selected
// object can hold.
void TELFloatPropEditor::SetValue(const AnsiString& value) {
    const double number = StrToFloat(value);
    // The range starts unbounded and shrinks with each report object to what all of them can hold.
    // With limits of 1000.6 and 39.4 in their units, it ends as -39 to 39. Objects without a
    // length range do not take part.
    double low = -HUGE_VAL, high = HUGE_VAL;
    bool ranged = false;
    for (int i = 0; i < PropCount(); ++i) {
        double objectLow = 0, objectHigh = 0;
        if (!LengthRange(*GetInstance(i), objectLow, objectHigh)) continue;
        low = std::max(low, std::ceil(objectLow));
        high = std::min(high, std::floor(objectHigh));
        ranged = true;
    }
    // Written as a negated test so that a NaN, for which both comparisons are false, is refused as
    // well. The bounds are turned into integers only when some object has set them, so never while
    // infinite.
    if (ranged && !(number >= low && number <= high))
        throw EELPropEditor(Format(KXLoadText(48325), {int64_t(low), int64_t(high)}));
    SetFloatValue(number);
}

bool TELFloatPropEditor::AllEqual() {
    // The comparison is exact: two values that look alike when rounded for display can still count
    // as different.
    const double first = GetFloatValue(0);
    for (int i = 1; i < PropCount(); ++i)
        if (GetFloatValue(i) != first) return false;
    return true;
}

AnsiString TELStringPropEditor::GetValue() {
    return GetStrValue();
}

void TELStringPropEditor::SetValue(const AnsiString& value) {
    SetStrValue(value);
}

bool TELStringPropEditor::AllEqual() {
    const AnsiString first = GetStrValue(0);
    for (int i = 1; i < PropCount(); ++i)
        if (GetStrValue(i) != first) return false;
    return true;
}

AnsiString TELInt64PropEditor::GetValue() {
    return IntToStr(GetInt64Value());
}

void TELInt64PropEditor::SetValue(const AnsiString& value) {
    SetInt64Value(StrToInt64(value));
}

bool TELInt64PropEditor::AllEqual() {
    const int64_t first = GetInt64Value(0);
    for (int i = 1; i < PropCount(); ++i)
        if (GetInt64Value(i) != first) return false;
    return true;
}

// --- sets ---

TELPropEditorAttrs TELSetPropEditor::GetAttributes() {
    return Attr(peaSubProperties) | Attr(peaMultiSelect) | Attr(peaReadOnly);
}

AnsiString TELSetPropEditor::GetValue() {
    // The set itself is read-only text; it is changed through the nested editors, one per member.
    return SetToString(GetPropType(), uint32_t(GetOrdValue()), true);
}

void TELSetPropEditor::GetProperties(TELPropEditorList& result, const TELGetEditorClassFunc&) {
    const TTypeInfo& element = *GetPropType().CompType;
    // The member's number doubles as its bit position in a 32-bit value, so members must lie
    // between 0 and 31.
    for (int64_t i = element.MinValue; i <= element.MaxValue; ++i)
        result.push_back(std::make_unique<TELSetElemPropEditor>(*this, int(i)));
}

TELSetElemPropEditor::TELSetElemPropEditor(TELPropEditor& parent, int element)
    : TELNestedPropEditor(parent), FElement(element) {}

TELPropEditorAttrs TELSetElemPropEditor::GetAttributes() {
    return Attr(peaValueList) | Attr(peaMultiSelect) | Attr(peaSortList);
}

AnsiString TELSetElemPropEditor::GetName() {
    return GetEnumName(*GetPropType().CompType, FElement);
}

AnsiString TELSetElemPropEditor::GetValue() {
    // In a set with the value 5, members 0 and 2 are "True" and member 1 is "False".
    return (GetOrdValue() >> FElement) & 1 ? "True" : "False";
}

void TELSetElemPropEditor::SetValue(const AnsiString& value) {
    // Each object keeps its other members: only this one is added or removed.
    const bool include = SameText(value, "True");
    // SetOrdValue would give all objects the same set, so the loop writes each object's own value
    // between the two notifications. Adding member 1 to sets 1 and 4 gives 3 and 6.
    BeforeWrite();
    for (int i = 0; i < PropCount(); ++i) {
        uint32_t set = uint32_t(GetOrdValue(i));
        set = include ? set | (1u << FElement) : set & ~(1u << FElement);
        SetOrdProp(*GetInstance(i), *GetPropInfo(i), set);
    }
    Modified();
}

void TELSetElemPropEditor::GetValues(TStrings& values) {
    values.Add("False");
    values.Add("True");
}

bool TELSetElemPropEditor::AllEqual() {
    // Only this member's bit is compared: the sets 1 and 5 differ, yet agree on member 0.
    const bool first = (GetOrdValue(0) >> FElement) & 1;
    for (int i = 1; i < PropCount(); ++i)
        if (bool((GetOrdValue(i) >> FElement) & 1) != first) return false;
    return true;
}

// --- classes and components ---

TELPropEditorAttrs TELClassPropEditor::GetAttributes() {
    return Attr(peaSubProperties) | Attr(peaMultiSelect) | Attr(peaReadOnly);
}

AnsiString TELClassPropEditor::GetValue() {
    return "(" + GetPropType().Name + ")";
}

void TELClassPropEditor::GetProperties(TELPropEditorList& result, const TELGetEditorClassFunc& chooser) {
    // The nested properties belong to the objects held by the property, not to the selected ones.
    // Editors marked peaNotNestable are allowed here.
    CollectPropEditors(ObjectValues(*this), tkAny, result, chooser, false);
}

TELPropEditorAttrs TELComponentPropEditor::GetAttributes() {
    TELPropEditorAttrs attrs =
        GetPropInfo(0)->Writable()
            ? Attr(peaValueList) | Attr(peaMultiSelect) | Attr(peaSortList) | Attr(peaComponentRef)
            : Attr(peaMultiSelect) | Attr(peaReadOnly) | Attr(peaComponentRef);
    // Nested properties are offered only when every object refers to the same component. The
    // answer depends on the current value, so it can change after a write.
    if (GetObjectValue(0) && AllEqual()) attrs |= Attr(peaSubProperties) | Attr(peaVolatileSubProperties);
    return attrs;
}

AnsiString TELComponentPropEditor::GetValue() {
    auto* component = dynamic_cast<TComponent*>(GetObjectValue());
    return component ? GetComponentName(component) : AnsiString();
}

// Empty text clears the reference. A name must be known to the OnGetComponent callback and, where
// the property's class is known, belong to that class or a descendant; otherwise nothing is
// written.
void TELComponentPropEditor::SetValue(const AnsiString& value) {
    if (value.empty()) {
        SetObjectValue(nullptr);
        return;
    }
    TComponent* component = GetComponent(value);
    const TClassInfo* propClass = GetPropType().ClassType;
    if (!component || (propClass && !component->InheritsFrom(*propClass)))
        throw EPropertyError(KXRtlText(rtltext::PropertyBadValue));
    SetObjectValue(component);
}

void TELComponentPropEditor::GetValues(TStrings& values) {
    if (const TClassInfo* propClass = GetPropType().ClassType) GetComponentNames(*propClass, values);
}

void TELComponentPropEditor::GetProperties(TELPropEditorList& result, const TELGetEditorClassFunc& chooser) {
    // Unlike for plain class properties, peaNotNestable counts here, so a property such as the one
    // edited by TELComponentNamePropEditor does not appear below a reference.
    CollectPropEditors(ObjectValues(*this), tkAny, result, chooser, true);
}

bool TELComponentPropEditor::AllEqual() {
    TObject* first = GetObjectValue(0);
    for (int i = 1; i < PropCount(); ++i)
        if (GetObjectValue(i) != first) return false;
    return true;
}

// --- variants ---

namespace {

const std::vector<std::pair<TVarType, const char*>>& VariantTypeNames() {
    static const std::vector<std::pair<TVarType, const char*>> names = {
        {varEmpty, "Unassigned"},  {varNull, "Null"},         {varSmallint, "Smallint"},
        {varInteger, "Integer"},   {varSingle, "Single"},     {varDouble, "Double"},
        {varCurrency, "Currency"}, {varDate, "Date"},         {varOleStr, "OleStr"},
        {varBoolean, "Boolean"},   {varShortInt, "Shortint"}, {varByte, "Byte"},
        {varWord, "Word"},         {varLongWord, "LongWord"}, {varInt64, "Int64"},
        {varString, "String"}};
    return names;
}

bool ConvertsBack(const Variant& converted, const AnsiString& text) {
    // A conversion that alters the text does not count: "007" as an Integer reads back as "7". A
    // value that cannot be turned into text counts as no match either.
    try {
        return converted.AsString() == text;
    } catch (const Exception&) {
        return false;
    }
}

// The text as a value of the current value's type when that reads back as the same text.
Variant TextAsVariant(const Variant& current, const AnsiString& text) {
    // With a current Integer, "12" becomes the Integer 12, while "012" would read back differently
    // and stays a string. Strings and unassigned or null values take the text as it is.
    const TVarType type = current.VarType() & varTypeMask;
    if (current.IsEmptyOrNull() || type == varString || type == varOleStr) return Variant(text);
    try {
        // An amount without the currency symbol is kept as text, so the symbol is what holds the
        // value to the Currency type.
        if (type == varCurrency && text.find(FormatSettings().CurrencyString) == AnsiString::npos)
            return Variant(text);
        Variant converted = Variant(text).AsType(type);
        // Dates and currency amounts can be written in several ways, so they are accepted without
        // the read-back test.
        if (type == varDate || type == varCurrency || ConvertsBack(converted, text)) return converted;
    } catch (const Exception&) {
    }
    return Variant(text);
}

} // namespace

TELPropEditorAttrs TELVariantPropEditor::GetAttributes() {
    return Attr(peaSubProperties) | Attr(peaMultiSelect);
}

AnsiString TELVariantPropEditor::GetValue() {
    const Variant value = GetVarValue();
    const TVarType type = value.VarType() & varTypeMask;
    if (value.IsNull()) return "(Null)";
    if (type == varBoolean) return value.AsBoolean() ? "True" : "False";
    // The formatted amount carries the currency symbol, which TextAsVariant looks for when the
    // text is edited and comes back.
    if (type == varCurrency)
        return CurrToStrF(value.AsCurrency(), ffCurrency, FormatSettings().CurrencyDecimals);
    if (value.IsObject()) return "ERROR";
    return value.AsString();
}

// Empty text makes the value unassigned and "(Null)" makes it null, two different states of a
// Variant. For other text a single current value decides the type, and the one result is written
// to all objects.
void TELVariantPropEditor::SetValue(const AnsiString& value) {
    if (value.empty())
        SetVarValue(Variant());
    else if (SameText(value, "(Null)"))
        SetVarValue(Variant::Null());
    else
        SetVarValue(TextAsVariant(GetVarValue(), value));
}

void TELVariantPropEditor::GetProperties(TELPropEditorList& result, const TELGetEditorClassFunc&) {
    result.push_back(std::make_unique<TELVariantTypePropEditor>(*this));
}

TELPropEditorAttrs TELVariantTypePropEditor::GetAttributes() {
    return Attr(peaValueList) | Attr(peaMultiSelect) | Attr(peaSortList);
}

AnsiString TELVariantTypePropEditor::GetValue() {
    // The mask drops the flag bits, so that only the basic type is looked up in the table.
    const TVarType type = GetVarValue().VarType() & varTypeMask;
    for (const auto& [code, name] : VariantTypeNames())
        if (code == type) return name;
    return "(Unknown)";
}

void TELVariantTypePropEditor::SetValue(const AnsiString& value) {
    const auto& names = VariantTypeNames();
    // The name must match in case as well, unlike in most of the other editors here.
    const auto found =
        std::find_if(names.begin(), names.end(), [&](const auto& entry) { return value == entry.second; });
    if (found == names.end()) throw EELPropEditor(KXLoadText(48326));
    const TVarType type = found->first;
    // Unassigned and null are states rather than conversions of the old value, so they are written
    // directly.
    if (type == varEmpty)
        SetVarValue(Variant());
    else if (type == varNull)
        SetVarValue(Variant::Null());
    else {
        Variant converted;
        try {
            converted = GetVarValue().AsType(type);
        } catch (const Exception&) {
            // When the old value cannot take the new type, the value that type gives an unassigned
            // Variant is used, and the old content is lost. An exception from this second attempt
            // goes to the caller, with nothing written.
            converted = Variant().AsType(type);
        }
        SetVarValue(converted);
    }
}

void TELVariantTypePropEditor::GetValues(TStrings& values) {
    for (const auto& entry : VariantTypeNames())
        values.Add(entry.second);
}

bool TELVariantTypePropEditor::AllEqual() {
    // Flag bits count here, although GetValue masks them off: an array and a single value of the
    // same basic type are not equal.
    const TVarType first = GetVarValue(0).VarType();
    for (int i = 1; i < PropCount(); ++i)
        if (GetVarValue(i).VarType() != first) return false;
    return true;
}

// --- named string and date types ---

TELPropEditorAttrs TELComponentNamePropEditor::GetAttributes() {
    // Without peaMultiSelect the property disappears once several objects are selected, so one
    // name is never written to all of them. peaNotNestable also keeps it out from under component
    // references.
    return Attr(peaNotNestable);
}

AnsiString TELDatePropEditor::GetValue() {
    const double value = GetFloatValue();
    // Zero and empty text stand for each other in both directions in the date, time and date-time
    // editors. A value of zero is therefore shown as empty rather than as a date.
    return value == 0 ? AnsiString() : DateToStr(value);
}

void TELDatePropEditor::SetValue(const AnsiString& value) {
    SetFloatValue(value.empty() ? 0 : StrToDate(value));
}

AnsiString TELTimePropEditor::GetValue() {
    const double value = GetFloatValue();
    return value == 0 ? AnsiString() : TimeToStr(value);
}

void TELTimePropEditor::SetValue(const AnsiString& value) {
    SetFloatValue(value.empty() ? 0 : StrToTime(value));
}

AnsiString TELDateTimePropEditor::GetValue() {
    const double value = GetFloatValue();
    return value == 0 ? AnsiString() : DateTimeToStr(value);
}

void TELDateTimePropEditor::SetValue(const AnsiString& value) {
    SetFloatValue(value.empty() ? 0 : StrToDateTime(value));
}

TELPropEditorAttrs TELCaptionPropEditor::GetAttributes() {
    return Attr(peaMultiSelect) | Attr(peaAutoUpdate);
}

// --- colours ---

TELPropEditorAttrs TELColorPropEditor::GetAttributes() {
    return Attr(peaValueList) | Attr(peaDialog) | Attr(peaMultiSelect) | Attr(peaOwnerDrawValues);
}

AnsiString TELColorPropEditor::GetValue() {
    return ColorToString(TColor(GetOrdValue()));
}

void TELColorPropEditor::SetValue(const AnsiString& value) {
    TColor color;
    // Colour names come first; anything else must be a number and goes through the integer
    // editor's range check.
    if (IdentToColor(value, color))
        SetOrdValue(int64_t(color));
    else
        TELIntegerPropEditor::SetValue(value);
}

void TELColorPropEditor::GetValues(TStrings& values) {
    ForEachColorIdent([&](const char* ident, TColor) { values.Add(ident); });
}

void TELColorPropEditor::Edit() {
    QColorDialog dialog(ColorToQColor(TColor(GetOrdValue())));
    // Any result other than mrOk leaves the property as it was. After mrOk the chosen colour goes
    // to every selected object.
    if (ShowModalDialog(dialog) != mrOk) return;
    SetOrdValue(int64_t(QColorToColor(dialog.currentColor())));
}

void TELColorPropEditor::ListMeasureHeight(const AnsiString&, TCanvas& canvas, int& height) {
    // The height is set outright, while ListMeasureWidth adds to the width it is given. With text
    // 13 pixels high the row is 15 high, and the same 15 make room for a square colour sample.
    height = TextHeightWg(canvas) + 2;
}

void TELColorPropEditor::ListMeasureWidth(const AnsiString&, TCanvas& canvas, int& width) {
    width += TextHeightWg(canvas) + 2;
}

void TELColorPropEditor::ListDrawValue(const AnsiString& value, TCanvas& canvas, const TRect& rect,
                                       bool selected) {
    TColor color = clBlack;
    // Text that is not a known colour name is converted as a colour value, so the sample also
    // works for entries without a name.
    if (!IdentToColor(value, color)) color = StringToColor(value);
    const int side = rect.Bottom - rect.Top;
    const QColor q = ColorToQColor(color);
    // The outline must stand out from the sample: black around a light colour, meaning one with
    // any channel above 192, and white around a dark one in a selected row. Otherwise it takes the
    // colour itself and is not seen.
    const bool light = q.red() > 192 || q.green() > 192 || q.blue() > 192;
    const TColor savedBrush = canvas.Brush().Color();
    const TColor savedPen = canvas.Pen().Color();
    canvas.Brush().SetColor(color);
    canvas.Pen().SetColor(light ? clBlack : (selected ? clWhite : color));
    canvas.Rectangle(rect.Left, rect.Top, rect.Left + side, rect.Bottom);
    // Both colours are put back before the text is drawn, so that it uses the row's own brush and
    // not that of the sample.
    canvas.Brush().SetColor(savedBrush);
    canvas.Pen().SetColor(savedPen);
    DrawListText(canvas, {rect.Left + side, rect.Top, rect.Right, rect.Bottom}, rect.Left + side + 1, value);
}

// --- cursors ---

namespace {

const std::vector<std::pair<int, const char*>>& CursorIdents() {
    // The code -22 stands here twice. GetValue takes the first match and shows "crSize"; SetValue
    // accepts "crSizeAll" too and stores the same number.
    static const std::vector<std::pair<int, const char*>> idents = {
        {0, "crDefault"},   {-1, "crNone"},       {-2, "crArrow"},    {-3, "crCross"},    {-4, "crIBeam"},
        {-22, "crSize"},    {-6, "crSizeNESW"},   {-7, "crSizeNS"},   {-8, "crSizeNWSE"}, {-9, "crSizeWE"},
        {-10, "crUpArrow"}, {-11, "crHourGlass"}, {-12, "crDrag"},    {-13, "crNoDrop"},  {-14, "crHSplit"},
        {-15, "crVSplit"},  {-16, "crMultiDrag"}, {-17, "crSQLWait"}, {-18, "crNo"},      {-19, "crAppStart"},
        {-20, "crHelp"},    {-21, "crHandPoint"}, {-22, "crSizeAll"}};
    return idents;
}

constexpr int CursorSize = 32;

} // namespace

TELPropEditorAttrs TELCursorPropEditor::GetAttributes() {
    return Attr(peaValueList) | Attr(peaMultiSelect) | Attr(peaSortList) | Attr(peaOwnerDrawValues);
}

AnsiString TELCursorPropEditor::GetValue() {
    const int64_t value = GetOrdValue();
    for (const auto& [code, ident] : CursorIdents())
        if (code == value) return ident;
    return IntToStr(value);
}

// Names match in any case. Other text is read as a number, which also covers the plain numbers
// GetValue shows for codes outside the table.
void TELCursorPropEditor::SetValue(const AnsiString& value) {
    for (const auto& [code, ident] : CursorIdents())
        if (SameText(ident, value)) return SetOrdValue(code);
    TELIntegerPropEditor::SetValue(value);
}

void TELCursorPropEditor::GetValues(TStrings& values) {
    for (const auto& entry : CursorIdents())
        if (values.IndexOf(entry.second) < 0) values.Add(entry.second);
}

void TELCursorPropEditor::ListMeasureHeight(const AnsiString&, TCanvas& canvas, int& height) {
    // A row is at least 36 pixels high, or as high as the text if that is more.
    height = std::max(TextHeightWg(canvas), CursorSize + 4);
}

void TELCursorPropEditor::ListMeasureWidth(const AnsiString&, TCanvas&, int& width) {
    // Widens the list by the column that ListDrawValue leaves free to the left of the text.
    width += CursorSize + 4;
}

void TELCursorPropEditor::ListDrawValue(const AnsiString& value, TCanvas& canvas, const TRect& rect, bool) {
    // No cursor images are drawn here: the platform's cursors have no pixmaps to show.
    DrawListText(canvas, rect, rect.Left + CursorSize + 5, value);
}

// --- character sets ---

namespace {

const std::vector<std::pair<int, const char*>>& CharsetIdents() {
    static const std::vector<std::pair<int, const char*>> idents = {
        {0, "ANSI_CHARSET"},      {1, "DEFAULT_CHARSET"},    {2, "SYMBOL_CHARSET"},
        {77, "MAC_CHARSET"},      {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"},
        {130, "JOHAB_CHARSET"},   {134, "GB2312_CHARSET"},   {136, "CHINESEBIG5_CHARSET"},
        {161, "GREEK_CHARSET"},   {162, "TURKISH_CHARSET"},  {163, "VIETNAMESE_CHARSET"},
        {177, "HEBREW_CHARSET"},  {178, "ARABIC_CHARSET"},   {186, "BALTIC_CHARSET"},
        {204, "RUSSIAN_CHARSET"}, {222, "THAI_CHARSET"},     {238, "EASTEUROPE_CHARSET"},
        {255, "OEM_CHARSET"}};
    return idents;
}

} // namespace

TELPropEditorAttrs TELFontCharsetPropEditor::GetAttributes() {
    return Attr(peaValueList) | Attr(peaMultiSelect) | Attr(peaSortList);
}

// Code 134 is shown as "GB2312_CHARSET"; a code without an entry, such as 200, is shown as its
// number. SetValue takes both forms back.
AnsiString TELFontCharsetPropEditor::GetValue() {
    const int64_t value = GetOrdValue();
    for (const auto& [code, ident] : CharsetIdents())
        if (code == value) return ident;
    return IntToStr(value);
}

void TELFontCharsetPropEditor::SetValue(const AnsiString& value) {
    for (const auto& [code, ident] : CharsetIdents())
        if (SameText(ident, value)) return SetOrdValue(code);
    TELIntegerPropEditor::SetValue(value);
}

void TELFontCharsetPropEditor::GetValues(TStrings& values) {
    for (const auto& entry : CharsetIdents())
        values.Add(entry.second);
}

// --- font names, input methods, fonts ---

TELPropEditorAttrs TELFontNamePropEditor::GetAttributes() {
    return Attr(peaValueList) | Attr(peaMultiSelect) | Attr(peaSortList);
}

void TELFontNamePropEditor::GetValues(TStrings& values) {
    for (const QString& family : QFontDatabase::families())
        values.Add(cp936::FromUnicode(family));
}

TELPropEditorAttrs TELImeNamePropEditor::GetAttributes() {
    return Attr(peaValueList) | Attr(peaMultiSelect) | Attr(peaSortList);
}

void TELImeNamePropEditor::GetValues(TStrings&) {
    // Input methods are chosen by the desktop here; there are none to list.
}

TELPropEditorAttrs TELFontPropEditor::GetAttributes() {
    return Attr(peaSubProperties) | Attr(peaDialog) | Attr(peaMultiSelect) | Attr(peaReadOnly);
}

void TELFontPropEditor::Edit() {
    auto* font = dynamic_cast<TFont*>(GetObjectValue());
    if (!font) return;
    QFont preset(cp936::ToUnicode(font->Name()));
    // The height may be negative, so its size alone is used. At least 1 is passed because QFont
    // does not accept a pixel size of zero.
    preset.setPixelSize(std::max(1, std::abs(font->Height())));
    preset.setBold(font->Style().Contains(fsBold));
    preset.setItalic(font->Style().Contains(fsItalic));
    preset.setUnderline(font->Style().Contains(fsUnderline));
    preset.setStrikeOut(font->Style().Contains(fsStrikeOut));
    QFontDialog dialog(preset);
    if (ShowModalDialog(dialog) != mrOk) return;
    const QFont chosen = dialog.currentFont();
    TFont result;
    // Starting from a copy keeps whatever the dialog does not offer; only name, height and style
    // are replaced below.
    result.Assign(font);
    result.SetName(cp936::FromUnicode(chosen.family()));
    // QFont reports -1 pixels when the size was set in points. The points are then converted at 96
    // dots per inch and rounded: 9 points give 12 pixels, 10 points give 13.
    const int pixels = chosen.pixelSize() > 0 ? chosen.pixelSize() : int(chosen.pointSizeF() * 96 / 72 + 0.5);
    // Heights are stored as negative numbers here, whatever sign the font had before.
    result.SetHeight(-pixels);
    TFontStyles style;
    if (chosen.bold()) style.Include(fsBold);
    if (chosen.italic()) style.Include(fsItalic);
    if (chosen.underline()) style.Include(fsUnderline);
    if (chosen.strikeOut()) style.Include(fsStrikeOut);
    result.SetStyle(style);
    // The setter gets the address of a local font that ends with this method, so the property has
    // to copy it, not keep the pointer. Every selected object receives the whole font, not just
    // the changed parts.
    SetObjectValue(&result);
}

// --- modal results ---

namespace {

// The position of a name is its value, so the order must not change: 6 is "mrYes". The limits of
// 10 in GetValue and SetValue belong to these eleven names.
const char* const ModalResultNames[] = {"mrNone", "mrOk", "mrCancel", "mrAbort",   "mrRetry",   "mrIgnore",
                                        "mrYes",  "mrNo", "mrAll",    "mrNoToAll", "mrYesToAll"};

} // namespace

TELPropEditorAttrs TELModalResultPropEditor::GetAttributes() {
    // Without peaSortList, so the names are not marked for sorting and are supplied in the order
    // of their values.
    return Attr(peaValueList) | Attr(peaMultiSelect);
}

AnsiString TELModalResultPropEditor::GetValue() {
    const int64_t value = GetOrdValue();
    if (value >= 0 && value <= 10) return ModalResultNames[value];
    return IntToStr(value);
}

void TELModalResultPropEditor::SetValue(const AnsiString& value) {
    // Empty text is taken as 0, which GetValue shows as "mrNone".
    if (value.empty()) return SetOrdValue(0);
    for (int i = 0; i <= 10; ++i)
        if (SameText(value, ModalResultNames[i])) return SetOrdValue(i);
    TELIntegerPropEditor::SetValue(value);
}

void TELModalResultPropEditor::GetValues(TStrings& values) {
    for (const char* name : ModalResultNames)
        values.Add(name);
}

// --- pen and brush styles ---

namespace {

constexpr TELPropEditorAttrs StyleListAttrs =
    Attr(peaValueList) | Attr(peaMultiSelect) | Attr(peaSortList) | Attr(peaOwnerDrawValues);

// The sample's rectangle at the left of an entry: `widthFactor` times as wide as high.
TRect SampleRect(const TRect& rect, int widthFactor) {
    // In a row 16 pixels high, a factor of 2 gives a sample 32 wide for pens and a factor of 1
    // gives 16 for brushes.
    const int side = rect.Bottom - rect.Top;
    return {rect.Left, rect.Top, rect.Left + side * widthFactor, rect.Bottom};
}

} // namespace

TELPropEditorAttrs TELPenStylePropEditor::GetAttributes() {
    return StyleListAttrs;
}

void TELPenStylePropEditor::ListMeasureHeight(const AnsiString&, TCanvas& canvas, int& height) {
    height = TextHeightWg(canvas) + 2;
}

void TELPenStylePropEditor::ListMeasureWidth(const AnsiString&, TCanvas& canvas, int& width) {
    // Twice the row height of ListMeasureHeight, matching the double-width sample that
    // ListDrawValue draws.
    width += 2 * (TextHeightWg(canvas) + 2);
}

void TELPenStylePropEditor::ListDrawValue(const AnsiString& value, TCanvas& canvas, const TRect& rect, bool) {
    const TRect sample = SampleRect(rect, 2);
    // Width and style change along with the colour, so the complete brush and pen data are saved
    // and put back before the text is drawn.
    const TBrushData savedBrush = canvas.Brush().Data();
    const TPenData savedPen = canvas.Pen().Data();
    canvas.Brush().SetColor(clWindow);
    canvas.FillRect(sample);
    canvas.Pen().SetColor(clWindowText);
    canvas.Pen().SetWidth(2);
    // A name that is not found gives a negative number; it is raised to 0, so that the pen gets
    // the first style and not an invalid one.
    canvas.Pen().SetStyle(TPenStyle(std::max(0, GetEnumValue(GetPropType(), value))));
    const int middle = (sample.Top + sample.Bottom) / 2;
    canvas.MoveTo(sample.Left + 2, middle);
    canvas.LineTo(sample.Right - 2, middle);
    canvas.Brush().SetData(savedBrush);
    canvas.Pen().SetData(savedPen);
    DrawListText(canvas, {sample.Right, rect.Top, rect.Right, rect.Bottom}, sample.Right + 2, value);
}

TELPropEditorAttrs TELBrushStylePropEditor::GetAttributes() {
    return StyleListAttrs;
}

void TELBrushStylePropEditor::ListMeasureHeight(const AnsiString&, TCanvas& canvas, int& height) {
    height = TextHeightWg(canvas) + 2;
}

void TELBrushStylePropEditor::ListMeasureWidth(const AnsiString&, TCanvas& canvas, int& width) {
    width += 2 * (TextHeightWg(canvas) + 2);
}

void TELBrushStylePropEditor::ListDrawValue(const AnsiString& value, TCanvas& canvas, const TRect& rect,
                                            bool) {
    const TRect sample = SampleRect(rect, 1);
    const TBrushData savedBrush = canvas.Brush().Data();
    const TPenData savedPen = canvas.Pen().Data();
    const auto style = TBrushStyle(std::max(0, GetEnumValue(GetPropType(), value)));
    canvas.Pen().SetColor(clWindowText);
    // A clear brush would paint nothing, so its sample is filled solid in the window colour and
    // looks like an empty frame. The other styles are drawn in the text colour.
    canvas.Brush().SetColor(style == bsClear ? clWindow : clWindowText);
    canvas.Brush().SetStyle(style == bsClear ? bsSolid : style);
    canvas.Rectangle(sample);
    canvas.Brush().SetData(savedBrush);
    canvas.Pen().SetData(savedPen);
    DrawListText(canvas, {sample.Right, rect.Top, rect.Right, rect.Bottom}, sample.Right + 2, value);
}

// --- shortcuts ---

namespace {

// A shortcut is one number: the key code in the low byte and these bits above it. 0x4043 is 0x4000
// with 0x43 and reads "Ctrl+C".
constexpr int scShift = 0x2000;
constexpr int scCtrl = 0x4000;
constexpr int scAlt = 0x8000;

// Gives empty text for a key without a name; both conversions below depend on that.
AnsiString KeyName(int key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return AnsiString(1, char(key));
    // The codes 0x70 to 0x87 run from F1 to F24: 0x70 - 0x6F is 1 and 0x87 - 0x6F is 24.
    if (key >= 0x70 && key <= 0x87) return "F" + IntToStr(key - 0x6F);
    static const std::vector<std::pair<int, const char*>> names = {
        {0x08, "BkSp"}, {0x09, "Tab"},   {0x0D, "Enter"}, {0x1B, "Esc"},  {0x20, "Space"},
        {0x21, "PgUp"}, {0x22, "PgDn"},  {0x23, "End"},   {0x24, "Home"}, {0x25, "Left"},
        {0x26, "Up"},   {0x27, "Right"}, {0x28, "Down"},  {0x2D, "Ins"},  {0x2E, "Del"}};
    for (const auto& [code, name] : names)
        if (code == key) return name;
    return {};
}

AnsiString ShortCutToText(int shortCut) {
    const AnsiString key = KeyName(shortCut & 0xFF);
    // A shortcut whose key has no name gives no text at all, not even its modifiers.
    if (key.empty()) return {};
    AnsiString text;
    if (shortCut & scShift) text += "Shift+";
    if (shortCut & scCtrl) text += "Ctrl+";
    if (shortCut & scAlt) text += "Alt+";
    return text + key;
}

// Prefixes are taken off in the order in which ShortCutToText writes them: "Shift+Ctrl+F5" gives
// 0x6074, while "Ctrl+Shift+F5" leaves "Shift+F5", which is no key name, and so gives 0.
int TextToShortCut(AnsiString text) {
    int modifiers = 0;
    for (const auto& [prefix, bit] : {std::pair{"Shift+", scShift}, {"Ctrl+", scCtrl}, {"Alt+", scAlt}}) {
        // The strict size comparison leaves at least one character for the key itself.
        while (text.size() > std::strlen(prefix) && SameText(text.substr(0, std::strlen(prefix)), prefix)) {
            modifiers |= bit;
            text = text.substr(std::strlen(prefix));
        }
    }
    // Trying all codes through KeyName keeps reading and writing in step: a name added there is
    // understood here without further change.
    for (int key = 1; key < 0x100; ++key)
        if (const AnsiString name = KeyName(key); !name.empty() && SameText(name, text))
            return modifiers | key;
    return 0;
}

} // namespace

TELPropEditorAttrs TELShortCutPropEditor::GetAttributes() {
    return Attr(peaValueList) | Attr(peaMultiSelect);
}

AnsiString TELShortCutPropEditor::GetValue() {
    const int value = int(GetOrdValue());
    return value == 0 ? AnsiString("(None)") : ShortCutToText(value);
}

void TELShortCutPropEditor::SetValue(const AnsiString& value) {
    // No shortcut is handled first, because a 0 from TextToShortCut means that the text was not
    // understood.
    if (value.empty() || SameText(value, "(None)")) return SetOrdValue(0);
    const int shortCut = TextToShortCut(value);
    if (shortCut == 0) InvalidValue();
    SetOrdValue(shortCut);
}

// Supplies 109 entries: "(None)", 26 letters with Ctrl, 26 with Ctrl and Alt, F1 to F12 under four
// modifier combinations, and 8 for Ins, Del and BkSp. Shortcuts outside the list can still be
// typed if SetValue can read them.
void TELShortCutPropEditor::GetValues(TStrings& values) {
    values.Add("(None)");
    for (int key = 'A'; key <= 'Z'; ++key)
        values.Add(ShortCutToText(scCtrl | key));
    for (int key = 'A'; key <= 'Z'; ++key)
        values.Add(ShortCutToText(scCtrl | scAlt | key));
    for (int modifiers : {0, scCtrl, scShift, scShift | scCtrl})
        for (int key = 0x70; key <= 0x7B; ++key)
            values.Add(ShortCutToText(modifiers | key));
    for (int shortCut : {0x2D, scShift | 0x2D, scCtrl | 0x2D, 0x2E, scShift | 0x2E, scCtrl | 0x2E,
                         scAlt | 0x08, scShift | scAlt | 0x08})
        values.Add(ShortCutToText(shortCut));
}

// --- string lists ---

TELPropEditorAttrs TELStringsPropEditor::GetAttributes() {
    return Attr(peaDialog) | Attr(peaMultiSelect) | Attr(peaReadOnly);
}

void TELStringsPropEditor::Edit() {
    auto* lines = dynamic_cast<TStrings*>(GetObjectValue());
    if (!lines) return;
    TELStringsEditorDlg dialog;
    // The dialog works on a copy, so cancelling leaves the property untouched. After acceptance
    // the copy is written to every selected object; it ends with this method, so the property has
    // to take over the lines and not the pointer.
    TStringList edited;
    edited.Assign(lines);
    if (!dialog.Execute(edited)) return;
    SetObjectValue(&edited);
}
