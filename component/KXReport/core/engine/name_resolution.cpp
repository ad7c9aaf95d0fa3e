// How the report answers names and calls: the expression parser's name and function handlers,
// the evaluation of an object's bracketed expressions and data fields, and the script's value
// and assignment handlers with the script functions and the report's own methods.
#include "core/base/application.h"
#include "core/base/display_format.h"
#include "core/base/object_factory.h"
#include "core/base/prop_access.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/base/units.h"
#include "core/engine/page_engine.h"
#include "core/engine/script_binding.h"
#include "core/datasource/component_lookup.h"
#include "core/datasource/dataset.h"
#include "core/datasource/dictionary.h"
#include "core/pages/dialog_page.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/string_list.h"
#include "platform/script/adapter.h"
#include "platform/script/program.h"

#include <QDialog>
#include <cmath>

namespace {

constexpr int CalculationErrorText = 47200;
constexpr int ReportText = 47201;
constexpr int ObjectText = 47202;

bool Same(std::string_view a, const char* b) {
    return AnsiSameText(AnsiString(a), b);
}

// "Arr_" + array name + "_" + index; a string index stands as written, another in decimal.
AnsiString ArrayVariableName(const script::ScriptArgs& args) {
    const Variant& index = args.Arg(1);
    const AnsiString suffix = index.IsString() ? index.AsString() : std::to_string(index.AsInteger());
    return "Arr_" + args.Text(0) + "_" + suffix;
}

// The empty value of a value's type: what a blank row shows.
Variant EmptyOfType(const Variant& value) {
    if (value.IsString()) return Variant(AnsiString());
    if (value.VarType() == varBoolean) return Variant(false);
    return Variant(0);
}

bool IsZeroValue(const Variant& value) {
    try {
        if (value.IsString()) return value.AsString() == "0";
        return value.IsNumeric() && value.AsDouble() == 0;
    } catch (const std::exception&) {
        return false;
    }
}

// An object's AsString member (a report object's text, a field's value); a plain value's text.
AnsiString AsStringOf(const Variant& value) {
    auto* object = value.IsObject() ? dynamic_cast<TKXPersistent*>(value.AsObject()) : nullptr;
    Variant text;
    if (object && object->GetPropValue(object, "ASSTRING", {}, text)) return VarToStr(text);
    return VarToStr(value);
}

std::vector<AnsiString> SplitAtPoints(const AnsiString& text) {
    std::vector<AnsiString> parts;
    size_t start = 0;
    for (size_t point = text.find('.'); point != AnsiString::npos; point = text.find('.', start)) {
        parts.push_back(Trim(text.substr(start, point - start)));
        start = point + 1;
    }
    parts.push_back(Trim(text.substr(start)));
    return parts;
}

// A name with no blanks around it and no brackets, which names are nearly always: it is looked
// up as it is.
bool NameAsItIs(const AnsiString& name) {
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    return !name.empty() && !isBlank(name.front()) && !isBlank(name.back()) &&
           !(name.size() > 1 && name.front() == '[' && name.back() == ']');
}

// A dialog page's live form, closed with the result as its modal loop would be.
void SetDialogModalResult(TKXCustomPage* page, int result) {
    auto* dialog = dynamic_cast<TKXDialogPage*>(page);
    if (!dialog || !dialog->Form()) return;
    dialog->Form()->ModalResult = result;
    if (dialog->Form()->Dialog().isVisible()) SetModalResult(dialog->Form()->Dialog(), result);
}

} // namespace

// --- names in expressions ------------------------------------------------------------------------

// The host first, then the dictionary and data fields, the system names, the process-wide and
// the report's variables, a dotted object path, and last the name read as an expression.
void TKXReport::GetNameValue(const AnsiString& rawName, Variant& value) {
    // Names nearly always come trimmed and without brackets: those are used as they are.
    const bool asItIs = NameAsItIs(rawName);
    AnsiString trimmed;
    if (!asItIs) {
        trimmed = Trim(rawName);
        if (trimmed.size() > 1 && trimmed.front() == '[' && trimmed.back() == ']')
            trimmed = Trim(std::string_view(trimmed).substr(1, trimmed.size() - 2));
        if (trimmed.empty()) return;
    }
    const AnsiString& name = asItIs ? rawName : trimmed;
    value = Variant();
    if (OnGetValue) {
        OnGetValue(name, value);
        if (!value.IsEmpty()) return;
    }
    value = Variant(0);
    if (DictionaryValue(name, value) || SystemOrVariableValue(name, value)) return;
    value = Variant();
    if (ObjectPathValue(name, value)) return;
    EvaluateName(name, value);
}

// The binding holds the field cache item the name was found under, while the dictionary keeps
// it: GetNameValue would find that item first whenever the host has no value handler.
void TKXReport::GetBoundNameValue(const AnsiString& name, TKXNameBinding& binding, Variant& value) {
    TKXDictionary& dictionary = Dictionary();
    if (!OnGetValue && binding.Target && binding.Revision == dictionary.FieldCacheRevision()) {
        // The dictionary's cached field value, read straight into `value`.
        const auto& item = *static_cast<const TKXCacheItem*>(binding.Target);
        value = Variant::Null();
        if (!item.DataSet->Active()) item.DataSet->Open();
        item.DataSet->GetFieldValue(item.Text, ConvertNulls, value);
        return;
    }
    GetNameValue(name, value);
    binding = {};
    if (OnGetValue || !NameAsItIs(name)) return;
    if (const TKXCacheItem* item = dictionary.FindFieldCache(name))
        binding = {item, dictionary.FieldCacheRevision()};
}

// A dictionary variable or field, or "Dataset.Field" of a data source the report knows: the
// dataset also as "Form.Dataset" or a dataset alias, the field also quoted or as a field alias.
bool TKXReport::DictionaryValue(const AnsiString& name, Variant& value) {
    // A field already resolved, as IsName would find it first, with one look-up.
    if (const TKXCacheItem* item = Dictionary().FindFieldCache(name)) {
        value = Dictionary().CachedFieldValue(*item);
        return true;
    }
    if (Dictionary().IsName(name)) {
        value = Dictionary().GetValue(name);
        return true;
    }
    AnsiString dataSetPart, fieldPart;
    TKXDictionary::SplitFieldName(name, dataSetPart, fieldPart);
    if (dataSetPart.empty()) return false;
    TKXDataset* dataset = FindDataset(Trim(dataSetPart));
    if (!dataset) return false;
    const AnsiString realName = Dictionary().GetRealDataSetName(Trim(dataSetPart));
    dataset->GetFieldValue(Dictionary().AliasedFieldName(realName, Trim(fieldPart)), ConvertNulls, value);
    return true;
}

// "Memo1.Left", "Page1.Memo1.Text" (a page's object), "Form1.Edit1.Text": each part but the
// last names an object in the one before it, the last one a property.
bool TKXReport::ObjectPathValue(const AnsiString& name, Variant& value) {
    if (name.find('.') == AnsiString::npos) return false;
    std::vector<AnsiString> parts = SplitAtPoints(name);
    const AnsiString property = parts.back();
    parts.pop_back();
    TObject* object = FirstPathObject(parts.front());
    for (size_t i = 1; object && i < parts.size(); ++i) {
        if (auto* page = dynamic_cast<TKXCustomPage*>(object))
            object = page->FindObject(parts[i]);
        else if (auto* component = dynamic_cast<TComponent*>(object))
            object = KXFindComponent(component, parts[i]);
        else
            object = nullptr;
    }
    if (!object || property.empty()) return false;
    const AnsiString upper = AnsiUpperCase(property);
    if (object == this) return GetPropValue(upper, {}, value);
    if (auto* persistent = dynamic_cast<TKXPersistent*>(object))
        return persistent->GetPropValue(object, upper, {}, value);
    return KXGetPropValue(object, property, value);
}

TObject* TKXReport::FirstPathObject(const AnsiString& name) {
    Variant found;
    if (KXScriptObjectByName(*this, name, found)) return found.AsObject();
    if (TComponent* global = FindGlobalComponent(name)) return global;
    return KXFindComponent(Owner(), name);
}

// The name as an expression ("Qty * Price"), its postfix form cached; a name that asks for
// itself is tried as a function without arguments and otherwise shows as itself.
void TKXReport::EvaluateName(const AnsiString& name, Variant& value) {
    if (AnsiSameText(name, FNameUnderEvaluation)) {
        if (DictionaryExpressionFlag) {
            value = Variant(name);
            return;
        }
        bool found = false;
        const std::vector<Variant> none(KXParserParamCount);
        CallFunction(AnsiUpperCase(name), none, value, found);
        if (!found) value = FBracketExpansion ? Variant("[" + name + "]") : Variant::Null();
        return;
    }
    const AnsiString outer = FNameUnderEvaluation;
    FNameUnderEvaluation = name;
    struct Restore {
        AnsiString& Name;
        AnsiString Outer;
        ~Restore() { Name = Outer; }
    } restore{FNameUnderEvaluation, outer};
    if (const TKXCacheItem* cached = Dictionary().FindExpressionCache(name)) {
        value = FParser->EvalPostfix(cached->Text);
        return;
    }
    const AnsiString postfix = FParser->ToPostfix(name);
    if (postfix != name && postfix != name + " ") Dictionary().AddExpressionCache(name, postfix);
    value = FParser->EvalPostfix(postfix);
}

// The function libraries in their order, then the host's OnUserFunction.
void TKXReport::CallFunction(const AnsiString& name, std::span<const Variant> args, Variant& value,
                             bool& found) {
    found = KXCallFunctionLibraries(FParser.get(), name, args, value);
    if (!found && OnUserFunction) OnUserFunction(name, args, value, found);
}

// A caption the field lists show for a system variable ("页#") names it as well as its own name.
bool TKXReport::SystemVariable(const AnsiString& name, Variant& value) {
    const AnsiString shown = KXSystemVariableOfCaption(name);
    const AnsiString upper = AnsiUpperCase(shown.empty() ? name : shown);
    if (upper == "_KX_PAGE") {
        int page = CurPageNo + 1;
        if (auto* current = dynamic_cast<TKXReportPage*>(CurrentPage()); current && current->ResetPageNo)
            page -= current->FirstPageNo;
        value = Variant(page);
    } else if (upper == "_KX_APPLICATIONPATH") {
        value = Variant(ApplicationFolder());
    } else if (upper == "_KX_DATE") {
        value = Variant::FromDate(BuildDate);
    } else if (upper == "_KX_TIME") {
        value = Variant::FromDate(BuildTime);
    } else if (upper == "_KX_DATETIME") {
        value = Variant::FromDate(BuildDateTime);
    } else if (upper == "_KX_LINE") {
        value = Variant(CurBand ? CurBand->LineNo : 0);
    } else if (upper == "_KX_LINETHOUGH") {
        value = Variant(CurBand ? CurBand->LineThroughNo : 0);
    } else if (upper == "_KX_COLUMN") {
        value = Variant(CurrentEngine ? CurrentEngine->CrossColumnNo : 0);
    } else if (upper == "_KX_CURRENT") {
        value = Variant(CurrentEngine ? CurrentEngine->RecordNo : 0);
    } else if (upper == "_KX_TOTALPAGES") {
        value = Variant(TotalPagesCount);
    } else if (upper == "VALUE") {
        value = Value;
    } else {
        return false;
    }
    return true;
}

// --- what objects ask --------------------------------------------------------------------------------

AnsiString TKXReport::EvaluateForObject(TKXView* view, const AnsiString& expression) {
    auto* reportView = dynamic_cast<TKXReportView*>(view);
    TKXObjectFormat format;
    if (reportView) format = {reportView->FormatRecord, reportView->DisplayFormat};
    AnsiString text = expression, pattern;
    TKXDisplayFormat record;
    KXSplitDisplayFormat(reportView ? &format : nullptr, text, pattern, record);
    CurrentExpression = text;
    if (AppendingBlankFlag) {
        Value = Variant();
        return {};
    }
    if (view) view->ValueShown = true;
    Value = Variant(0);
    GetNameValue(text, Value);
    HideZero(reportView);
    return KXFormatValue(Value, record, pattern);
}

AnsiString TKXReport::FieldToText(TKXView* view, TKXDataset& dataset, const AnsiString& field, bool format) {
    auto* reportView = dynamic_cast<TKXReportView*>(view);
    const TKXDisplayFormat record = reportView ? reportView->FormatRecord : TKXDisplayFormat{};
    const bool typed = record.Kind != kxfkText;
    AnsiString text;
    if (typed) {
        dataset.GetFieldValue(field, ConvertNulls, Value);
    } else {
        if (reportView && reportView->BlobField) {
            Variant raw;
            dataset.GetFieldValue(field, ConvertNulls, raw);
            text = VarToStr(raw);
        } else {
            dataset.GetFieldDisplayText(field, text);
        }
        Value = Variant(text);
    }
    HideZero(reportView);
    if (typed || format)
        text = KXFormatValue(Value, record, reportView ? reportView->DisplayFormat : AnsiString());
    return text;
}

// HideZeros: a zero shows as nothing, and a number that was zero counts as no value shown.
void TKXReport::HideZero(TKXReportView* view) {
    if (!view || !view->GetFlag(kxflHideZeros) || !IsZeroValue(Value)) return;
    if (Value.IsNumeric()) view->ValueShown = false;
    Value = Variant(AnsiString());
}

// An expression of the current object failed: the error text, then the object's text lines, the
// layout's and the object's names and the message.
void TKXReport::CalculationError(const AnsiString& message) {
    ErrorFlag = true;
    AnsiString text = KXLoadText(CalculationErrorText), objectLine;
    if (FCurrentObject) {
        for (int i = 0; i < FCurrentObject->Memo().Count(); ++i)
            text += "\r" + FCurrentObject->Memo().Strings(i);
        objectLine = KXLoadText(ObjectText) + " " + FCurrentObject->Name() + "\r";
    }
    ErrorText = text + "\r\r" + KXLoadText(ReportText) + " " + LayoutName() + "\r" + objectLine + "\r" + message;
    Terminated = true;
}

// --- the script's names ---------------------------------------------------------------------------

void TKXReport::ScriptGetValue(std::string_view name, Variant& value, script::ScriptArgs& args, bool& done) {
    value = Variant();
    if (OnGetValue) {
        OnGetValue(AnsiString(name), value);
        if (!value.IsEmpty()) {
            done = true;
            return;
        }
    }
    if (!args.Obj.IsEmpty()) {
        if (args.ObjectKind != script::ObjKind::Object || !args.Object()) return;
        done = (args.Object() == this && ReportMethod(name, args, value)) ||
               KXScriptGetMember(name, args, value);
        if (!done && OnScriptGetValue) OnScriptGetValue(name, value, args, done);
        return;
    }
    done = ScriptNameValue(name, args, value);
    if (!done && OnScriptGetValue) OnScriptGetValue(name, value, args, done);
}

// A name without an object: objects and pages, system names, dictionary and process-wide
// variables as stored, the script functions, forms and the owner's components.
bool TKXReport::ScriptNameValue(std::string_view name, script::ScriptArgs& args, Variant& value) {
    const AnsiString text(name);
    if (KXScriptObjectByName(*this, name, value) || SystemVariable(text, value)) return true;
    if (const int index = Dictionary().Variables().IndexOf(text); index >= 0) {
        value = Dictionary().Variables().ValueAt(index);
        return true;
    }
    if (KXGlobalVariables && KXGlobalVariables->IndexOf(text) >= 0) {
        value = KXGlobalVariables->GetValue(text);
        return true;
    }
    if (ScriptFunction(name, args, value)) return true;
    TComponent* component = FindGlobalComponent(text);
    if (!component) component = KXFindComponent(Owner(), text);
    if (!component) return false;
    value = Variant::FromObject(component);
    return true;
}

void TKXReport::ScriptSetValue(std::string_view name, const Variant& value, script::ScriptArgs& args,
                               bool& done) {
    if (!args.Obj.IsEmpty() && args.Object()) {
        done = (args.Object() == this && ReportAssignment(name, value, args)) ||
               KXScriptSetMember(name, value, args);
        if (done) return;
        if (OnScriptSetValue) OnScriptSetValue(name, value, args, done);
    }
    TKXVariables& variables = Dictionary().Variables();
    if (const int index = variables.IndexOf(AnsiString(name)); index >= 0) {
        variables.SetValueAt(index, value);
        variables.VariableAt(index)->StoredByName = false;
        done = true;
        return;
    }
    done = ReportAssignment(name, value, args);
    if (!done && OnScriptSetValue) OnScriptSetValue(name, value, args, done);
}

bool TKXReport::ReportAssignment(std::string_view name, const Variant& value, script::ScriptArgs& args) {
    if (Same(name, "MODALRESULT")) {
        SetDialogModalResult(CurrentPage(), value.AsInteger());
    } else if (Same(name, "PROGRESS")) {
        if (FProgressForm) FProgressForm->SetScriptLine(VarToStr(value));
        ProcessMessages();
    } else if (Same(name, "CurY")) {
        if (CurrentEngine) CurrentEngine->CurY = KXFromUnits(kxutScreenPixels, value.AsDouble());
    } else if ((Same(name, "SetArray") || Same(name, "SetVariable")) && args.Count() >= 2) {
        Dictionary().Variables().SetValue(ArrayVariableName(args), value);
    } else {
        return false;
    }
    return true;
}

// The script's functions; any other name goes to the function libraries, then the report's
// methods.
bool TKXReport::ScriptFunction(std::string_view name, script::ScriptArgs& args, Variant& value) {
    const bool hasArg = args.Count() > 0;
    if (Same(name, "GetValue") || Same(name, "GetFieldValue"))
        return hasArg && ScriptFieldValue(args.Text(0), value);
    if (Same(name, "FieldIsNull")) {
        if (!hasArg || !Dictionary().IsName(args.Text(0))) return false;
        value = Variant(Dictionary().FieldIsNull(args.Text(0)));
        return true;
    }
    if (Same(name, "GetField")) {
        // Answered always; the value changes only for a field the reference resolves to.
        TKXDataset* dataset = nullptr;
        AnsiString field;
        if (hasArg) ResolveField(args.Text(0), dataset, field);
        if (dataset && !field.empty()) value = Variant(dataset->FieldIsNull(field));
        return true;
    }
    if (Same(name, "GetArray") || Same(name, "GetVariable")) {
        if (args.Count() < 2) return false;
        const int index = Dictionary().Variables().IndexOf(ArrayVariableName(args));
        value = index >= 0 ? Dictionary().Variables().ValueAt(index) : Variant::Null();
        return true;
    }
    if (Same(name, "SetArray") || Same(name, "SetVariable")) {
        if (args.Count() < 3) return false;
        Dictionary().Variables().SetValue(ArrayVariableName(args), args.Arg(2));
        return true;
    }
    if (hasArg || !args.Indexed) {
        std::vector<Variant> argSlots = args.Values;
        if (argSlots.size() < size_t(KXParserParamCount)) argSlots.resize(size_t(KXParserParamCount));
        bool found = false;
        const bool parsingOff = FParser->ParsingOff;
        FParser->ParsingOff = true;
        try {
            CallFunction(AnsiUpperCase(AnsiString(name)), argSlots, value, found);
        } catch (...) {
            FParser->ParsingOff = parsingOff;
            throw;
        }
        FParser->ParsingOff = parsingOff;
        if (found) return true;
    }
    return ReportMethod(name, args, value);
}

// "GetValue": a dictionary name or data field read with nulls as empty values; a blank row
// gives the empty value of the field's type. Names the dictionary does not know, such as
// "_KX_Page", are read as system names and variables, as in an expression.
bool TKXReport::ScriptFieldValue(const AnsiString& name, Variant& value) {
    const bool convertNulls = ConvertNulls;
    ConvertNulls = true;
    bool known = false;
    try {
        known = DictionaryValue(name, value);
    } catch (...) {
        ConvertNulls = convertNulls;
        throw;
    }
    ConvertNulls = convertNulls;
    if (known && AppendingBlankFlag) value = EmptyOfType(value);
    return known || SystemOrVariableValue(Trim(name), value);
}

bool TKXReport::SystemOrVariableValue(const AnsiString& name, Variant& value) {
    if (SystemVariable(name, value)) return true;
    if (KXGlobalVariables && KXGlobalVariables->IndexOf(name) >= 0) {
        value = KXGlobalVariables->GetValue(name);
        return true;
    }
    if (Variables.IndexOf(name) < 0) return false;
    value = Variables.GetValue(name);
    return true;
}

// Only a plain unit name is looked up: a name with a folder part would reach outside the
// program's folder.
void TKXReport::ScriptUnitSource(std::string_view unitName, AnsiString& source, bool& done) {
    done = true;
    const AnsiString name(unitName);
    if (name.empty() || name.find_first_of("/\\:") != AnsiString::npos || name.find("..") != AnsiString::npos)
        return;
    const AnsiString file = ApplicationFolder() + name + ".pas";
    if (!FileExists(file)) return;
    TStringList lines;
    lines.LoadFromFile(file);
    source = lines.Text();
}

bool TKXReport::ReportMethod(std::string_view name, script::ScriptArgs& args, Variant& value) {
    const bool hasArg = args.Count() > 0;
    if (Same(name, "STOPREPORT")) {
        Terminated = true;
        DialogStopFlag = true;
        value = Variant();
    } else if (Same(name, "NEWPAGE")) {
        if (CurrentEngine) CurrentEngine->NewPage();
    } else if (Same(name, "NEWCOLUMN")) {
        if (CurrentEngine) CurrentEngine->NewColumn(CurBand);
    } else if (Same(name, "SHOWBAND")) {
        if (CurrentEngine && hasArg) CurrentEngine->ShowBandByName(args.Text(0));
    } else if (Same(name, "FINALPASS")) {
        value = Variant(FinalPassFlag);
    } else if (Same(name, "CurY")) {
        value = Variant(CurrentEngine ? CurrentEngine->CurY : 0);
    } else if (Same(name, "FreeSpace")) {
        value = Variant(CurrentEngine ? CurrentEngine->BottomLimit - CurrentEngine->CurY : 0);
    } else if (Same(name, "PAGEHEIGHT")) {
        value = Variant(CurrentEngine ? CurrentEngine->BottomLimit : 0);
    } else if (Same(name, "PAGEWIDTH")) {
        value = Variant(CurrentEngine ? CurrentEngine->UsableWidth() : 0);
    } else if (Same(name, "Int") && hasArg) {
        value = Variant(std::trunc(args.Arg(0).AsDouble()));
    } else if (Same(name, "Frac") && hasArg) {
        const double number = args.Arg(0).AsDouble();
        value = Variant(number - std::trunc(number));
    } else if (Same(name, "Round") && hasArg) {
        value = Variant(args.Arg(0).AsInteger());
    } else if (Same(name, "Str") && hasArg) {
        value = Variant(AsStringOf(args.Arg(0)));
    } else if (Same(name, "KXCreateObject") && hasArg) {
        // The class name is needed only for add-in objects; left out, it is empty.
        const AnsiString className = args.Count() >= 2 ? args.Text(1) : AnsiString();
        value = KeepScriptObject(KXCreateObject(uint8_t(args.Arg(0).AsInteger()), className));
    } else if (Same(name, "KXCreateBand") && hasArg) {
        value = KeepScriptObject(KXCreateBand(args.Arg(0).AsInteger()));
    } else {
        return false;
    }
    return true;
}

Variant TKXReport::KeepScriptObject(std::unique_ptr<TKXCustomView> created) {
    TKXCustomView* view = created.get();
    if (created) FScriptObjects.push_back(std::move(created));
    return Variant::FromObject(view);
}

void TKXReport::FreeUnplacedScriptObjects() {
    for (std::unique_ptr<TKXCustomView>& created : FScriptObjects) {
        auto* view = dynamic_cast<TKXView*>(created.get());
        if (view && view->Page()) (void)created.release();
    }
    FScriptObjects.clear();
}
