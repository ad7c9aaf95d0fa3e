// How the report answers its script: report objects, pages and the report by name, members of
// them, system names, variables, the script functions and the report's own methods.
#include "core/build/page_engine.h"
#include "core/build/script_binding.h"
#include "core/datasource/dictionary.h"
#include "platform/script/program.h"

#include <cmath>

namespace {

bool Same(std::string_view a, const char* b) {
    return AnsiSameText(AnsiString(a), b);
}

} // namespace

// With an object before the name, only that object is asked. A bare name is tried as a report
// object, a system variable, a function or report method, and last through LookupName, so an
// earlier kind hides a later one of the same name. If nothing matches a bare name, `done` keeps
// the value the caller gave it.
void TKXReport::ScriptGetValue(std::string_view name, Variant& value, script::ScriptArgs& args, bool& done) {
    if (!args.Obj.IsEmpty() && args.Object()) {
        // For the report itself its methods come before its published members.
        if (args.Object() == this && ReportMethod(name, args, value)) {
            done = true;
            return;
        }
        done = KXScriptGetMember(name, args, value);
        return;
    }
    if (KXScriptObjectByName(*this, name, value) || SystemVariable(AnsiString(name), value) ||
        ScriptFunction(name, args, value)) {
        done = true;
        return;
    }
    if (LookupName(AnsiString(name), value)) done = true;
}

void TKXReport::ScriptSetValue(std::string_view name, const Variant& value, script::ScriptArgs& args,
                               bool& done) {
    if (!args.Obj.IsEmpty() && args.Object()) {
        done = KXScriptSetMember(name, value, args);
        return;
    }
    // Assignment never creates a variable: an unknown name leaves `done` and the list untouched.
    if (Variables.IndexOf(AnsiString(name)) >= 0) {
        Variables.SetValue(AnsiString(name), value);
        done = true;
    }
}

// Names from the system table that have no branch here, such as _KX_Column, return false and go on
// to the later lookups.
bool TKXReport::SystemVariable(const AnsiString& name, Variant& value) {
    const AnsiString upper = AnsiUpperCase(name);
    if (upper == "_KX_PAGE") {
        // CurPageNo counts from 0. On a page that restarts numbering, CurPageNo 7 with FirstPageNo
        // 5 gives 8 - 5 = 3.
        int page = CurPageNo + 1;
        if (auto* current = dynamic_cast<TKXReportPage*>(CurrentPage()); current && current->ResetPageNo)
            page -= current->FirstPageNo;
        value = Variant(page);
    } else if (upper == "_KX_DATE") {
        value = Variant::FromDate(BuildDate);
    } else if (upper == "_KX_TIME") {
        value = Variant::FromDate(BuildTime);
    } else if (upper == "_KX_DATETIME") {
        value = Variant::FromDate(BuildDateTime);
    } else if (upper == "_KX_LINE") {
        value = Variant(CurBand ? CurBand->LineNo : 0);
    } else if (upper == "_KX_TOTALPAGES") {
        value = Variant(TotalPagesCount);
    } else {
        return false;
    }
    return true;
}

// The script's functions; any other name goes to the function libraries, then the report's
// methods.
bool TKXReport::ScriptFunction(std::string_view name, script::ScriptArgs& args, Variant& value) {
    if (Same(name, "GetValue") || Same(name, "GetFieldValue")) {
        // Without an argument the name is not taken as the function, and ScriptGetValue goes on to
        // look it up as a plain name.
        if (args.Count() < 1) return false;
        return LookupName(args.Text(0), value);
    }
    bool found = false;
    // A name written with an index but holding no arguments skips the function libraries and can
    // only be a report method.
    if (args.Count() > 0 || !args.Indexed) {
        FParser->OnFunction(AnsiString(name), args.Values, value, found);
        if (found) return true;
    }
    return ReportMethod(name, args, value);
}

// Returns true for a recognised name even when no engine is running. The layout commands then do
// nothing and the measures give 0, so the script does not go on to search for a variable of that
// name.
bool TKXReport::ReportMethod(std::string_view name, script::ScriptArgs& args, Variant& value) {
    const bool hasArg = args.Count() > 0;
    if (Same(name, "STOPREPORT")) {
        // The same flag ends the page loops of a running print job.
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
        // With BottomLimit 1000 and CurY 300 the answer is 700.
        value = Variant(CurrentEngine ? CurrentEngine->BottomLimit - CurrentEngine->CurY : 0);
    } else if (Same(name, "PAGEHEIGHT")) {
        value = Variant(CurrentEngine ? CurrentEngine->BottomLimit : 0);
    } else if (Same(name, "Int") && hasArg) {
        value = Variant(std::trunc(args.Arg(0).AsDouble()));
    } else if (Same(name, "Frac") && hasArg) {
        const double number = args.Arg(0).AsDouble();
        // Truncation goes toward zero, so the fraction keeps the sign: -2.75 gives Int -2 and Frac
        // -0.75.
        value = Variant(number - std::trunc(number));
    } else {
        return false;
    }
    return true;
}
