/*
 * Implements the built-in functions of the expression language, from text and date helpers to the
 * report's aggregates. The library registers the names of one table in order, and a call comes
 * back with a table index, which selects the argument limit and the handler. Arguments arrive as
 * unevaluated text, so each handler decides which of them to evaluate, and in what order, through
 * the parser that made the call. The aggregates compute nothing here: a collecting pass creates
 * slots in a band, and later calls rebuild the same descriptor text to read them. Calls enter
 * through KXCallFunctionLibraries, which offers them to each registered library until one accepts.
 */
#include "core/expr/standard_functions.h"

#include "core/base/bracket_scanner.h"
#include "core/base/display_format.h"
#include "core/base/persistent.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/expr/amount_words.h"
#include "core/expr/function_dialogs.h"
#include "core/expr/parser.h"
#include "core/expr/text_tables.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/mask_text.h"
#include "platform/rtl/number_format.h"

#include <cmath>

KX_DEFINE_CLASS(TKXFunctionLibrary, TKXCustomFunctionLibrary)
KX_DEFINE_CLASS(TKXStdFunctionLibrary, TKXFunctionLibrary, nullptr, &CreateInstance<TKXStdFunctionLibrary>)

namespace {

// One call being evaluated: its argument texts, where its value goes and the report.
struct Call {
    // May be null; arguments are then used as written instead of being evaluated.
    TKXParser* Parser;
    // Borrowed from the caller and valid only during the call. It can hold more entries than the
    // call has arguments, because the parser pads the list to 11.
    std::span<const Variant> Args;
    // Already holds the text "0" when a handler starts, so a handler that returns without
    // assigning yields "0".
    Variant& Result;
    // Null when the parser has no report or its report does not offer the TKXFunctionReport
    // interface; handlers that use it must check.
    TKXFunctionReport* Report;

    // The argument as written; arguments left out are empty texts.
    Variant Written(int i) const { return size_t(i) < Args.size() ? Args[size_t(i)] : Variant(AnsiString()); }
    // For arguments that are needed as source text, such as the parts of an aggregate call.
    AnsiString WrittenText(int i) const { return VarToStr(Written(i)); }
    // The argument evaluated by the parser.
    Variant Value(int i) const { return Parser ? Parser->Calc(Written(i)) : Written(i); }
    // The value with Null replaced.
    Variant ValueOr(int i, const Variant& nullValue) const {
        // Kept in a local because every Value call runs the parser again, and with it any events
        // or dialogs the argument triggers.
        Variant value = Value(i);
        return value.IsNull() ? nullValue : value;
    }
    // An argument left out is not Null: the parser evaluates its empty text to the integer 0, so
    // Text gives "0" for it. The replacement covers only arguments that evaluate to Null.
    AnsiString Text(int i) const { return VarToStr(ValueOr(i, Variant(AnsiString()))); }
    double Number(int i) const { return ValueOr(i, Variant(0)).AsDouble(); }
    TDateTime Date(int i) const { return ValueOr(i, Variant(0)).AsDate(); }
};

using Handler = void (*)(Call& call);

// --- the functions ---------------------------------------------------------------------------

bool IsEmptyText(const Variant& value) {
    // A text of blanks does not count as empty and goes on to the caller's conversion.
    return value.IsEmptyOrNull() || (value.IsString() && VarToStr(value).empty());
}

void StrToFloatFunction(Call& c) {
    const Variant value = c.Value(0);
    c.Result = IsEmptyText(value) ? Variant(0) : Variant(StrToFloat(VarToStr(value)));
}

void StrToIntFunction(Call& c) {
    const Variant value = c.Value(0);
    c.Result = IsEmptyText(value) ? Variant(0) : Variant(StrToInt(VarToStr(value)));
}

// A double-byte first character is repeated whole: its lead byte alone would make other
// characters of the pairs of bytes.
void StringOfCharFunction(Call& c) {
    // Zero or a negative count gives an empty text, since the loop below never runs.
    // STRINGOFCHAR('ab', 3) gives "aaa": only the first character is used.
    const int count = c.Value(1).AsInteger();
    const AnsiString text = VarToStr(c.Value(0));
    const AnsiString first = text.substr(0, size_t(CharLengthAt(text, 0)));
    AnsiString result;
    for (int i = 0; i < count; ++i)
        result += first;
    c.Result = Variant(result);
}

void CurrToBigNumFunction(Call& c) {
    Variant value = c.ValueOr(0, Variant(0));
    // ValueOr has replaced Null already; this also turns an empty text into 0 before the currency
    // conversion.
    if (IsEmptyText(value)) value = Variant(0);
    c.Result = Variant(KXMoneyToChinese(value.AsCurrency()));
}

void GetControlPropValueFunction(Call& c) {
    const AnsiString propName = VarToStr(c.Value(1));
    const AnsiString path = VarToStr(c.Value(0));
    c.Result = c.Report ? c.Report->ComponentPropValue(path, propName) : Variant(0);
}

void FormatDateTimeFunction(Call& c) {
    const Variant format = c.Value(0);
    const Variant value = c.Value(1);
    // If either argument is Null, nothing is assigned and the result stays the "0" set by
    // DoFunction.
    if (!format.IsNull() && !value.IsNull())
        c.Result = Variant(FormatDateTime(VarToStr(format), value.AsDate()));
}

void FormatTextFunction(Call& c) {
    const AnsiString mask = c.Text(0);
    const AnsiString text = VarToStr(c.ValueOr(1, Variant(0)));
    // The suffix fills the mask's second and third fields: 0 says that the text carries none of
    // the mask's literal characters, and the blank stands in for missing ones.
    c.Result = Variant(FormatMaskText(mask + ";0; ", text));
}

void DivFunction(Call& c) {
    const Variant a = c.ValueOr(0, Variant(0));
    // Null is replaced by 0 only in the dividend; the divisor is passed on as evaluated.
    c.Result = VarIntDiv(a, c.Value(1));
}

void MaxNumFunction(Call& c) {
    const Variant a = c.Value(0);
    const Variant b = c.Value(1);
    // The comparison is strict, so on a tie the first argument is returned, with its own type.
    // MinNumFunction does the same.
    c.Result = VarCompare(b, a, vcGreater) ? b : a;
}

void MinNumFunction(Call& c) {
    const Variant a = c.Value(0);
    const Variant b = c.Value(1);
    c.Result = VarCompare(b, a, vcLess) ? b : a;
}

// Day, month or year of the date argument.
template <int Part> void DatePartFunction(Call& c) {
    // Filled as year, month, day, so Part is 0 for YEAR, 1 for MONTH and 2 for DAY. A Null
    // argument becomes date 0, which is 30 December 1899, so YEAR gives 1899 for it.
    uint16_t parts[3] = {};
    DecodeDate(c.Date(0), parts[0], parts[1], parts[2]);
    c.Result = Variant(int(parts[Part]));
}

void InputFunction(Call& c) {
    const AnsiString prompt = c.Text(0);
    const AnsiString preset = c.Text(1);
    c.Result = Variant(KXShowInputBox(prompt, preset));
}

void MessageBoxFunction(Call& c) {
    const AnsiString text = c.Text(0);
    const AnsiString title = c.Text(1);
    const int flags = c.ValueOr(2, Variant(0)).AsInteger();
    c.Result = Variant(KXShowMessageBox(text, title, flags));
}

void FieldIsNullFunction(Call& c) {
    const AnsiString name = VarToStr(c.Value(0));
    // The argument is evaluated first, so the field name is the value of the expression, not its
    // source text. Without a report the answer is false.
    c.Result = Variant(c.Report != nullptr && c.Report->FieldIsNull(name));
}

// Evaluates only the chosen branch, so a dialog or failing conversion in the other one never runs.
// IIF(1 > 2, INPUT('a', 'b'), 5) has the condition 0, takes argument 2 and returns 5 without
// opening the input box. A Null condition counts as false.
void IifFunction(Call& c) {
    const bool condition = c.ValueOr(0, Variant(false)).AsBoolean();
    c.Result = c.Value(condition ? 1 : 2);
}

void KXFormatFunction(Call& c) {
    const Variant value = c.Value(0);
    AnsiString format = c.Text(1);
    TKXDisplayFormat record;
    KXParseDisplayFormat(format, record);
    c.Result = Variant(KXFormatValue(value, record, format));
}

void CopyFunction(Call& c) {
    const AnsiString text = c.Text(0);
    const int from = c.ValueOr(1, Variant(0)).AsInteger();
    const int count = c.ValueOr(2, Variant(0)).AsInteger();
    // Positions start at 1: COPY('report', 2, 3) gives "epo". With the third argument left out the
    // count is 0 and the result is empty.
    c.Result = Variant(Copy(text, from, count));
}

void NumToLettersFunction(Call& c) {
    c.Result = Variant(KXNumberToWords(c.ValueOr(0, Variant(AnsiString())).AsDouble()));
}

void IifBlankFunction(Call& c) {
    const Variant value = c.ValueOr(0, Variant(AnsiString()));
    // The second argument is returned as written, not evaluated: quotes stay, and so does a blank
    // after the comma. The first argument has been evaluated by then in either case.
    c.Result = c.Report && c.Report->AppendingBlank() ? Variant(c.WrittenText(1)) : value;
}

// --- aggregates ------------------------------------------------------------------------------

constexpr char kDescriptorSeparator = '\x01';
// Must equal the index of AVG in kFunctions. A row inserted before AVG shifts the five aggregates,
// so this constant, CountAggregate and the AggregateFunction template arguments would have to
// change with it.
constexpr int FirstAggregate = 42; // AVG
constexpr int CountAggregate = 43;
constexpr char FirstAggregateKind = 10;

// The parts of an aggregate call as source text, none evaluated; a part left out is empty. Only
// the condition is later converted, by Descriptor.
struct AggregateCall {
    AnsiString BandName;
    AnsiString Expression;
    AnsiString Flags;
    AnsiString Condition;
};

// COUNT(band, [flags], [condition]) counts its band name; the others take
// (expression, [band], [flags], [condition]).
AggregateCall ReadAggregate(const Call& c, int number) {
    if (number == CountAggregate)
        return {c.WrittenText(0), c.WrittenText(0), c.WrittenText(1), c.WrittenText(2)};
    return {c.WrittenText(1), c.WrittenText(0), c.WrittenText(2), c.WrittenText(3)};
}

// Builds the text that identifies an aggregate slot: key, kind, expression, flags and postfix
// condition, each ended by the separator. The collecting and reading passes must produce it byte
// for byte alike, or the value is not found; any change here has to serve both. The band name
// argument is not part of it.
AnsiString Descriptor(const Call& c, const AggregateCall& call, char kind, const AnsiString& key) {
    const AnsiString postfix = c.Parser ? c.Parser->ToPostfix(call.Condition) : call.Condition;
    const char s = kDescriptorSeparator;
    return key + s + kind + s + call.Expression + s + call.Flags + s + postfix + s;
}

// The collecting pass creates the slot in the aggregate band and makes it the current band's
// source of aggregate values.
void CollectAggregate(Call& c, TKXFunctionReport& report, AggregateCall& call, char kind) {
    TKXAggregateBand* aggregateBand = report.AggregateBand();
    TKXAggregateBand* current = report.CurrentBand();
    if (!aggregateBand || !current) return;
    // A call that names no band belongs to whichever aggregate band is being collected; one that
    // names another band creates no slot here.
    if (Trim(call.BandName).empty()) call.BandName = aggregateBand->BandName();
    if (!KXSameText(Trim(call.BandName), aggregateBand->BandName())) return;
    AnsiString key = current->BandName();
    // With cross objects the key takes the form that ReadAggregateValue uses for cross columns,
    // column number then band name, here with column 0.
    if (!current->IsCrossFooter() && current->HasCrossObjects())
        key = "0" + AnsiString(1, kDescriptorSeparator) + key;
    aggregateBand->SetAggregateValue(Descriptor(c, call, kind, key), Variant(0));
    // ReadAggregateValue follows this link from the band to its slots; without it the call would
    // keep its preset "0".
    current->SetAggregateSource(aggregateBand);
}

void ReadAggregateValue(Call& c, TKXFunctionReport& report, const AggregateCall& call, char kind) {
    TKXAggregateBand* band = report.CurrentBand();
    if (!band || !band->AggregateSource()) return;
    AnsiString key = band->BandName();
    // Cross data takes two steps: its source is a band whose name goes into the key, and that
    // band's own source holds the slots. In column 3 with a source band named Footer1, the key is
    // 3, the separator, then Footer1.
    if (band->IsCrossData()) {
        band = band->AggregateSource();
        key = IntToStr(report.CurrentColumnNumber()) + kDescriptorSeparator + band->BandName();
        if (!band->AggregateSource()) return;
    }
    c.Result = band->AggregateSource()->GetAggregateValue(Descriptor(c, call, kind, key));
}

template <int Number> void AggregateFunction(Call& c) {
    if (!c.Report) return;
    AggregateCall call = ReadAggregate(c, Number);
    // Gives kinds 10 to 14 in table order: AVG is 10 + 42 - 42 = 10 and SUM is 10 + 46 - 42 = 14.
    const char kind = char(FirstAggregateKind + Number - FirstAggregate);
    if (c.Report->CollectingAggregates())
        CollectAggregate(c, *c.Report, call, kind);
    else
        ReadAggregateValue(c, *c.Report, call, kind);
}

// --- the table -------------------------------------------------------------------------------

struct FunctionEntry {
    const char* Name;
    // An upper limit only: DoFunction rejects extra arguments, while missing ones read as empty
    // texts.
    int MaxArguments;
    Handler Run;
};

// In function-number order: a name's index in the library's list is its number.
const FunctionEntry kFunctions[] = {
    {"STRTOFLOAT", 1, StrToFloatFunction},
    {"PARAMSTR", 1, [](Call& c) { c.Result = Variant(ParamStr(c.Value(0).AsInteger())); }},
    {"EXTRACTFILEPATH", 1, [](Call& c) { c.Result = Variant(ExtractFilePath(VarToStr(c.Value(0)))); }},
    {"STRINGOFCHAR", 2, StringOfCharFunction},
    {"MONTHTOENGLISHSHORT", 1,
     [](Call& c) { c.Result = Variant(KXEnglishShortMonthName(c.ValueOr(0, Variant(0)).AsInteger())); }},
    {"MONTHTOENGLISHLONG", 1,
     [](Call& c) { c.Result = Variant(KXEnglishLongMonthName(c.ValueOr(0, Variant(0)).AsInteger())); }},
    {"SINGNUMTOBIG", 2,
     [](Call& c) {
         // Held in a local so that the first argument is evaluated before the second; C++ leaves
         // the order inside an argument list open. Other two-argument handlers do the same.
         const double x = c.Number(0);
         c.Result = Variant(KXDigitToChineseCapital(x, c.Value(1).AsInteger()));
     }},
    {"SMALLTOBIG", 1, [](Call& c) { c.Result = Variant(KXDigitsToChineseCapital(c.Text(0))); }},
    {"CURRTOBIGNUM", 1, CurrToBigNumFunction},
    {"KXROUND", 2,
     [](Call& c) {
         const double x = c.Number(0);
         c.Result = Variant(KXRoundTo(x, c.Value(1).AsInteger()));
     }},
    {"STRTOINT", 1, StrToIntFunction},
    {"ABS", 1, [](Call& c) { c.Result = Variant(std::fabs(c.Number(0))); }},
    {"GETCONTROLPROPVALUE", 2, GetControlPropValueFunction},
    {"FORMATDATETIME", 2, FormatDateTimeFunction},
    {"FORMATFLOAT", 2,
     [](Call& c) {
         const AnsiString format = c.Text(0);
         c.Result = Variant(FormatFloat(format, c.Number(1)));
     }},
    {"FORMATTEXT", 2, FormatTextFunction},
    {"LENGTH", 1, [](Call& c) { c.Result = Variant(int(c.Text(0).size())); }},
    {"LOWERCASE", 1, [](Call& c) { c.Result = Variant(AnsiLowerCase(c.Text(0))); }},
    {"NAMECASE", 1, [](Call& c) { c.Result = Variant(KXNameCase(c.Text(0))); }},
    {"POS", 2,
     [](Call& c) {
         const AnsiString sub = c.Text(0);
         // The result is a 1-based position, or 0 when the text is not found.
         c.Result = Variant(AnsiPos(sub, c.Text(1)));
     }},
    {"TRIM", 1, [](Call& c) { c.Result = Variant(Trim(c.Text(0))); }},
    {"UPPERCASE", 1, [](Call& c) { c.Result = Variant(AnsiUpperCase(c.Text(0))); }},
    {"DIV", 2, DivFunction},
    {"MAXNUM", 2, MaxNumFunction},
    {"MINNUM", 2, MinNumFunction},
    {"DAY", 1, DatePartFunction<2>},
    {"MONTH", 1, DatePartFunction<1>},
    {"YEAR", 1, DatePartFunction<0>},
    {"INPUT", 2, InputFunction},
    {"MESSAGEBOX", 3, MessageBoxFunction},
    {"SHOWMESSAGE", 1, [](Call& c) { KXShowMessage(c.Text(0)); }},
    {"DATE", 0, [](Call& c) { c.Result = Variant::FromDate(Date()); }},
    {"TIME", 0, [](Call& c) { c.Result = Variant::FromDate(Time()); }},
    {"FIELDISNULL", 1, FieldIsNullFunction},
    {"CHINADATE", 1, [](Call& c) { c.Result = Variant(KXChinaDate(c.Date(0))); }},
    {"IIF", 3, IifFunction},
    {"KXFORMAT", 2, KXFormatFunction},
    {"STRTODATE", 1, [](Call& c) { c.Result = Variant::FromDate(StrToDate(c.Text(0))); }},
    {"STRTOTIME", 1, [](Call& c) { c.Result = Variant::FromDate(StrToTime(c.Text(0))); }},
    {"CNUMBER", 1, [](Call& c) { c.Result = Variant(KXNumberToChinese(c.Text(0))); }},
    {"COPY", 3, CopyFunction},
    {"IF", 3, IifFunction},
    {"AVG", 4, AggregateFunction<42>},
    {"COUNT", 3, AggregateFunction<43>},
    {"MAX", 4, AggregateFunction<44>},
    {"MIN", 4, AggregateFunction<45>},
    {"SUM", 4, AggregateFunction<46>},
    {"NumToLetters", 1, NumToLettersFunction},
    {"KXIIFBlank", 2, IifBlankFunction},
};

// --- the descriptions ------------------------------------------------------------------------

// A description's help text is a numbered UI text: the call pattern, "|" and what it does.
struct DescriptionEntry {
    const char* Name;
    TKXFunctionCategory Category;
    const char* Kinds;
    int HelpText;
};

// Independent of kFunctions in order and content: it also describes parser operators such as Mod
// and Int, and names such as _KX_Page that have no handler here.
const DescriptionEntry kDescriptions[] = {
    {"Avg", kxfcStatistics, "NCNS", 47422},
    {"Count", kxfcStatistics, "CNS", 47421},
    {"Max", kxfcStatistics, "NCNS", 47423},
    {"Min", kxfcStatistics, "NCNS", 47424},
    {"Sum", kxfcStatistics, "NCNS", 47425},
    {"Copy", kxfcString, "SNN", 47379},
    {"FormatDateTime", kxfcString, "SE", 47363},
    {"FormatFloat", kxfcString, "SV", 47364},
    {"FormatText", kxfcString, "SS", 47416},
    {"Length", kxfcString, "S", 47366},
    {"LowerCase", kxfcString, "S", 47367},
    {"NameCase", kxfcString, "S", 47371},
    {"Pos", kxfcString, "SS", 47414},
    {"Str", kxfcString, "N", 47381},
    {"Trim", kxfcString, "S", 47375},
    {"UpperCase", kxfcString, "S", 47376},
    {"CNumber", kxfcString, "N", 47417},
    {"Dec", kxfcMath, "N", 47411},
    {"Div", kxfcMath, "NN", 47419},
    {"Frac", kxfcMath, "N", 47386},
    {"Inc", kxfcMath, "N", 47410},
    {"Int", kxfcMath, "N", 47387},
    {"MaxNum", kxfcMath, "NN", 47412},
    {"MinNum", kxfcMath, "NN", 47413},
    {"Mod", kxfcMath, "", 47380},
    {"Round", kxfcMath, "", 47385},
    {"Date", kxfcDateTime, "", 47391},
    {"Day", kxfcDateTime, "D", 47362},
    {"Month", kxfcDateTime, "D", 47370},
    {"StrtoDate", kxfcDateTime, "S", 47372},
    {"StrtoTime", kxfcDateTime, "S", 47373},
    {"Time", kxfcDateTime, "", 47392},
    {"Year", kxfcDateTime, "D", 47377},
    {"IF", kxfcLogic, "BVV", 47378},
    {"IIF", kxfcLogic, "BVV", 47378},
    {"TRUE", kxfcLogic, "", 47388},
    {"FALSE", kxfcLogic, "", 47389},
    {"AND", kxfcLogic, "", 47383},
    {"NOT", kxfcLogic, "", 47382},
    {"OR", kxfcLogic, "", 47384},
    {"Input", kxfcOther, "SS", 47365},
    {"MessageBox", kxfcOther, "SSS", 47415},
    {"_KX_Column", kxfcOther, "", 47395},
    {"_KX_Line", kxfcOther, "", 47393},
    {"_KX_LineThough", kxfcOther, "", 47394},
    {"_KX_Page", kxfcOther, "", 47390},
    {"_KX_TotalPages", kxfcOther, "", 47396},
    {"CurY", kxfcInterpreter, "", 47399},
    {"FinalPass", kxfcInterpreter, "", 47401},
    {"FreeSpace", kxfcInterpreter, "", 47400},
    {"ModalResult", kxfcInterpreter, "", 47405},
    {"mrCancel", kxfcInterpreter, "", 47398},
    {"mrOK", kxfcInterpreter, "", 47397},
    {"NewColumn", kxfcInterpreter, "", 47408},
    {"NewPage", kxfcInterpreter, "", 47407},
    {"PageHeight", kxfcInterpreter, "", 47402},
    {"PageWidth", kxfcInterpreter, "", 47403},
    {"Progress", kxfcInterpreter, "", 47404},
    {"ShowBand", kxfcInterpreter, "", 47409},
    {"StopReport", kxfcInterpreter, "", 47406},
    {"StrToFloat", kxfcMath, "S", 47782},
    {"ParamStr", kxfcString, "S", 47783},
    {"ExtractFilePath", kxfcString, "S", 47784},
    {"StringOfChar", kxfcString, "SN", 47785},
    {"MonthtoEnglishShort", kxfcDateTime, "N", 47786},
    {"MonthtoEnglishLong", kxfcDateTime, "N", 47787},
    {"SinglNumToBig", kxfcString, "NN", 47788},
    {"SmallToBig", kxfcString, "N", 47789},
    {"CurrToBigNum", kxfcString, "N", 47418},
    {"KXRound", kxfcMath, "NN", 47420},
    {"StrToInt", kxfcMath, "S", 47790},
    {"Abs", kxfcMath, "N", 47791},
    {"GetControlPropValue", kxfcOther, "SS", 47792},
    {"FieldIsNull", kxfcLogic, "S", 47793},
    {"ChinaDate", kxfcString, "D", 47794},
    {"KXFormat", kxfcString, "SS", 47795},
    {"NumToLetters", kxfcString, "N", 47796},
    {"KXIIFBlank", kxfcString, "SS", 47797},
};

TKXFunctionReport* FunctionReport(const TKXParser* parser) {
    // The cast also yields null for a parser without a report, so both cases take the handlers'
    // path for no report.
    return parser ? dynamic_cast<TKXFunctionReport*>(parser->Report) : nullptr;
}

} // namespace

TKXStdFunctionLibrary::TKXStdFunctionLibrary() {
    // The order of adding matters: DoFunction uses a name's list index directly as an index into
    // kFunctions.
    for (const FunctionEntry& entry : kFunctions)
        List().Add(entry.Name);
    // Indexed by the numeric value of TKXFunctionCategory, so the text table must keep the order
    // of that enumeration.
    const auto& categories = KXTextTables().Categories;
    for (const DescriptionEntry& entry : kDescriptions)
        AddFunctionDesc(entry.Name, categories[size_t(entry.Category)], entry.Kinds,
                        KXLoadText(entry.HelpText));
}

void TKXStdFunctionLibrary::DoFunction(TKXParser* parser, int number, Variant& result, int argCount,
                                       std::span<const Variant> args) {
    // The number is not range-checked; it must be the index of a name added by the constructor.
    const FunctionEntry& entry = kFunctions[size_t(number)];
    // Tests argCount and not the size of args, which the parser's padding raises to at least 11
    // even for DATE().
    if (argCount > entry.MaxArguments)
        throw Exception(Format(KXLoadText(48305), {AnsiUpperCase(entry.Name)}));
    // The default for handlers that assign nothing, such as SHOWMESSAGE or an aggregate in the
    // collecting pass.
    result = Variant("0");
    Call call{parser, args, result, FunctionReport(parser)};
    entry.Run(call);
}

// Returns the position of the last argument that is not blank, so padding and trailing blanks do
// not count but gaps do: the texts "a", "", "c" followed by empty entries give 3. A quoted blank
// counts, because its quotes are part of the text.
int KXArgumentCount(std::span<const Variant> args) {
    int count = 0;
    for (size_t i = 0; i < args.size(); ++i)
        if (!args[i].IsEmptyOrNull() && !(args[i].IsString() && Trim(VarToStr(args[i])).empty()))
            count = int(i) + 1;
    return count;
}

// The first library that accepts the name ends the search, so one registered earlier takes
// precedence over a later one with the same function. An exception, such as the one for too many
// arguments, passes straight to the caller.
bool KXCallFunctionLibraries(TKXParser* parser, const AnsiString& name, std::span<const Variant> args,
                             Variant& result) {
    const int count = KXArgumentCount(args);
    for (int i = 0; i < KXFunctionLibraryCount(); ++i)
        if (KXGetFunctionLibrary(i)->OnFunction(parser, name, result, count, args)) return true;
    return false;
}
