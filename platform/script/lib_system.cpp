// The System and SysUtils units: string, number and date routines over the engine's shared
// runtime, and the exception classes.
#include "platform/rtl/rtl_texts.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/number_format.h"
#include "platform/script/exception_object.h"
#include "platform/script/library_units.h"
#include "platform/script/sets.h"

#include <chrono>
#include <cmath>
#include <random>
#include <utility>

namespace script {

namespace {

// Provides the System and SysUtils routines and the exception classes for scripts, and ends with
// the entry point that registers all library units. Fun wraps routines that only compute a result;
// those that change a caller's variable use AddFun directly, mark the argument ByRef and store the
// new value in args.Values. Random and Randomize share the static engine here, which starts from
// the default seed, so numbers repeat from run to run until Randomize is called. Range failures
// are raised as ERangeError instead of wrapping.
std::mt19937& RandomEngine() {
    static std::mt19937 engine;
    return engine;
}

// A function of the given unit whose arguments are all values.
void Fun(Adapter& adapter, std::string_view unit, std::string_view name, ArgCount count,
         std::function<Variant(const ScriptArgs&)> body) {
    // The body takes the arguments as const, so a routine registered this way cannot write to a
    // variable of the caller.
    adapter.AddFun(unit, name, count,
                   [body = std::move(body)](Variant& result, ScriptArgs& args) { result = body(args); });
}

// --- Format with any number of arguments ---------------------------------------------------

TVarRec ToVarRec(const Variant& value) {
    // The order of the tests picks the argument type Format receives: an object goes as a pointer,
    // an ordinal as a 64-bit integer, and whatever matches no test as text. The array [5, 2.5,
    // 'a'] thus becomes an integer, a double and a string.
    if (value.IsObject()) return TVarRec(static_cast<const void*>(value.AsObject()));
    if (value.IsOrdinal()) return TVarRec(static_cast<long long>(value.AsInt64()));
    // A date is passed as its number, not as the date text that VarToStr would make of it.
    if (value.IsFloat() || value.VarType() == varDate) return TVarRec(value.AsDouble());
    return TVarRec(VarToStr(value));
}

AnsiString FormatArray(std::string_view format, const Variant& values) {
    std::vector<TVarRec> args;
    // An array gives one argument per element, and a lone value counts as an array of one, so
    // Format('%d', 5) acts like Format('%d', [5]). An empty or Null value gives no arguments at
    // all.
    if (values.IsArray())
        for (const Variant& value : values.Elements())
            args.push_back(ToVarRec(value));
    else if (!values.IsEmptyOrNull())
        args.push_back(ToVarRec(values));
    return Format(format, std::span<const TVarRec>(args));
}

// Succ and Pred: the next or previous value of an ordinal (a number, a character, a Boolean).
Variant Stepped(const Variant& value, int step) {
    // A one-byte string steps by its byte value: 'A' is 65, so Succ gives 66, 'B'. Going through
    // unsigned char keeps bytes above 127 positive, and the cast back wraps 255 + 1 to 0. Longer
    // strings fall through to the integer conversion below.
    if (value.IsString() && value.AsString().size() == 1)
        return Variant(AnsiString(1, char(static_cast<unsigned char>(value.AsString()[0]) + step)));
    // The sum is compared with zero, so the result stays a Boolean: True - 1 is 0, False, while
    // True + 1 is 2 and stays True. False - 1 is -1, which also counts as True.
    if (value.VarType() == varBoolean) return Variant((value.AsBoolean() ? 1 : 0) + step != 0);
    int64_t result = 0;
    // Signed overflow is undefined in C++, so the builtin detects it; Succ of the largest Int64
    // raises a range error.
    if (__builtin_add_overflow(value.AsInt64(), step, &result)) throw ERangeError(KXRtlText(rtltext::RangeCheck));
    return WholeNumber(result);
}

// --- System --------------------------------------------------------------------------------

void RegisterStringRoutines(Adapter& a) {
    Fun(a, "System", "Length", 1, [](const ScriptArgs& args) {
        const Variant& v = args.Arg(0);
        // An array answers its element count. Anything else is measured as text in bytes, so a
        // double-byte Chinese character counts as two.
        return Variant(v.IsArray() ? int(v.Elements().size()) : int(VarToStr(v).size()));
    });
    Fun(a, "System", "Copy", 3, [](const ScriptArgs& args) {
        return Variant(Copy(args.Text(0), args.Arg(1).AsInteger(), args.Arg(2).AsInteger()));
    });
    Fun(a, "System", "Pos", 2,
        [](const ScriptArgs& args) { return Variant(Pos(args.Text(0), args.Text(1))); });
    a.AddFun("System", "Delete", 3,
             [](Variant&, ScriptArgs& args) {
                 // The routine edits a local copy and then stores it in args.Values, the slot of
                 // the by-reference argument. Without that store the script's variable would keep
                 // its old text.
                 AnsiString s = args.Text(0);
                 Delete(s, args.Arg(1).AsInteger(), args.Arg(2).AsInteger());
                 args.Values[0] = Variant(s);
             },
             {ArgKind::ByRef});
    a.AddFun("System", "Insert", 3,
             [](Variant&, ScriptArgs& args) {
                 // The target is the second argument, not the first as in Delete, so both the
                 // ByRef mark and the write-back use position 1.
                 AnsiString s = args.Text(1);
                 Insert(args.Text(0), s, args.Arg(2).AsInteger());
                 args.Values[1] = Variant(s);
             },
             {ArgKind::Value, ArgKind::ByRef});
    // Only the low byte of the number survives the cast: 321 is 256 + 65 and gives 'A', as 65
    // does.
    Fun(a, "System", "Chr", 1,
        [](const ScriptArgs& args) { return Variant(AnsiString(1, char(args.Arg(0).AsInteger()))); });
    Fun(a, "System", "Ord", 1, [](const ScriptArgs& args) {
        const Variant& v = args.Arg(0);
        // For a string without characters c_str() still points at the terminating zero, so the
        // answer is 0. The unsigned cast gives 0 to 255, and only the first byte of a double-byte
        // character is looked at.
        if (v.IsString()) return Variant(int(static_cast<unsigned char>(v.AsString().c_str()[0])));
        // True is mapped to 1 explicitly, so the answer does not depend on how the Variant
        // conversion numbers it.
        return v.VarType() == varBoolean ? Variant(v.AsBoolean() ? 1 : 0) : WholeNumber(v.AsInt64());
    });
    Fun(a, "System", "Succ", 1, [](const ScriptArgs& args) { return Stepped(args.Arg(0), 1); });
    Fun(a, "System", "Pred", 1, [](const ScriptArgs& args) { return Stepped(args.Arg(0), -1); });
    Fun(a, "System", "VarToStr", 1, [](const ScriptArgs& args) { return Variant(args.Text(0)); });
    // Null and empty are distinct states: the constant Null satisfies this test, and Unassigned
    // satisfies VarIsEmpty.
    Fun(a, "System", "VarIsNull", 1, [](const ScriptArgs& args) { return Variant(args.Arg(0).IsNull()); });
    Fun(a, "System", "VarIsEmpty", 1, [](const ScriptArgs& args) { return Variant(args.Arg(0).IsEmpty()); });
    // The whole text is converted, not just its first character, and by UpperCase, not the
    // AnsiUpperCase behind the SysUtils routine.
    Fun(a, "System", "UpCase", 1, [](const ScriptArgs& args) { return Variant(UpperCase(args.Text(0))); });
}

void RegisterNumberRoutines(Adapter& a) {
    a.AddFun("System", "Inc", ArgCount(1, 2),
             [](Variant&, ScriptArgs& args) {
                 // Variant addition does the work, so the variable need not be an integer. The
                 // step defaults to 1: with x = 5, Inc(x) stores 6 and Inc(x, 3) stores 8.
                 args.Values[0] = args.Arg(0) + (args.Count() > 1 ? args.Arg(1) : Variant(1));
             },
             {ArgKind::ByRef});
    a.AddFun("System", "Dec", ArgCount(1, 2),
             [](Variant&, ScriptArgs& args) {
                 args.Values[0] = args.Arg(0) - (args.Count() > 1 ? args.Arg(1) : Variant(1));
             },
             {ArgKind::ByRef});
    a.AddFun("System", "Include", 2,
             [](Variant&, ScriptArgs& args) {
                 // SetUnion combines two sets, so the single member is first wrapped in a
                 // one-element array, the form a set constructor takes. Adding a member already
                 // there leaves the set as it was.
                 args.Values[0] = SetUnion(args.Arg(0), Variant::FromArray({args.Arg(1)}));
             },
             {ArgKind::ByRef});
    a.AddFun("System", "Exclude", 2,
             [](Variant&, ScriptArgs& args) {
                 // Built like Include but with the difference, so removing a member that is not in
                 // the set changes nothing.
                 args.Values[0] = SetDifference(args.Arg(0), Variant::FromArray({args.Arg(1)}));
             },
             {ArgKind::ByRef});
    Fun(a, "System", "Trunc", 1, [](const ScriptArgs& args) {
        // Truncates toward zero, so -2.7 gives -2. The range test must come before the cast to
        // int64_t, since casting a double outside the Int64 range is undefined.
        const double x = std::trunc(args.Arg(0).AsDouble());
        // 2^63 is exact as a double; anything from there on (or NaN) has no Int64.
        if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
            throw ERangeError(KXRtlText(rtltext::RangeCheck));
        return WholeNumber(int64_t(x));
    });
    // The Variant conversion: to nearest, ties to even, as the report's own Round answers.
    Fun(a, "System", "Round", 1,
        [](const ScriptArgs& args) { return WholeNumber(Variant(args.Arg(0).AsDouble()).AsInt64()); });
    // Unlike Trunc, the result stays a double, so large values need no range check.
    Fun(a, "System", "Int", 1,
        [](const ScriptArgs& args) { return Variant(std::trunc(args.Arg(0).AsDouble())); });
    Fun(a, "System", "Frac", 1, [](const ScriptArgs& args) {
        const double x = args.Arg(0).AsDouble();
        // The fraction keeps the sign of its argument: -2.75 minus -2 is -0.75.
        return Variant(x - std::trunc(x));
    });
    Fun(a, "System", "Abs", 1, [](const ScriptArgs& args) {
        const Variant& v = args.Arg(0);
        // Values that are not ordinal go through double, so a numeric string also answers with a
        // floating-point result.
        if (!v.IsOrdinal()) return Variant(std::fabs(v.AsDouble()));
        const int64_t n = v.AsInt64();
        if (n == INT64_MIN) throw ERangeError(KXRtlText(rtltext::RangeCheck)); // its opposite has no Int64
        return WholeNumber(n < 0 ? -n : n);
    });
    // A negative argument gives NaN, as std::sqrt does, not an exception.
    Fun(a, "System", "Sqrt", 1,
        [](const ScriptArgs& args) { return Variant(std::sqrt(args.Arg(0).AsDouble())); });
    // Testing the lowest bit works for negative numbers too: -3 & 1 is 1, whereas -3 % 2 would be
    // -1.
    Fun(a, "System", "Odd", 1,
        [](const ScriptArgs& args) { return Variant((args.Arg(0).AsInt64() & 1) != 0); });
    Fun(a, "System", "High", 1, [](const ScriptArgs& args) {
        const Variant& v = args.Arg(0);
        // With Low this gives the bounds of an index loop. Text runs from 1 to its length, so
        // 'abc' gives 1 and 3, and text without characters gives 0, below Low, so an ascending
        // loop does not run.
        return Variant(v.IsArray() ? v.ArrayHighBound() : int(VarToStr(v).size()));
    });
    Fun(a, "System", "Low", 1, [](const ScriptArgs& args) {
        const Variant& v = args.Arg(0);
        return Variant(v.IsArray() ? v.ArrayLowBound() : 1);
    });
    Fun(a, "System", "Assigned", 1, [](const ScriptArgs& args) {
        const Variant& v = args.Arg(0);
        // An object Variant is judged by its pointer, anything else by whether it holds a value,
        // so the number 0 counts as assigned.
        return Variant(v.IsObject() ? v.AsObject() != nullptr : !v.IsEmptyOrNull());
    });
    Fun(a, "System", "Random", ArgCount(0, 1), [](const ScriptArgs& args) {
        // Without an argument the result is a double from 0 up to but not including 1.
        if (args.Count() == 0)
            return Variant(std::uniform_real_distribution<double>(0.0, 1.0)(RandomEngine()));
        const int range = args.Arg(0).AsInteger();
        // Random(6) gives 0 to 5. A range of zero or less answers 0 directly, because the
        // distribution requires its lower bound not to exceed its upper one.
        return Variant(range <= 0 ? 0 : std::uniform_int_distribution<int>(0, range - 1)(RandomEngine()));
    });
    Fun(a, "System", "Randomize", 0, [](const ScriptArgs&) {
        // Reseeds the one shared engine from the clock's tick count, cut to unsigned, so it
        // affects every later Random call in the process.
        RandomEngine().seed(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
        return Variant();
    });
}

// --- SysUtils ------------------------------------------------------------------------------

void RegisterConversions(Adapter& a) {
    Fun(a, "SysUtils", "IntToStr", 1,
        [](const ScriptArgs& args) { return Variant(IntToStr(args.Arg(0).AsInt64())); });
    Fun(a, "SysUtils", "StrToInt", 1, [](const ScriptArgs& args) { return Variant(StrToInt(args.Text(0))); });
    // The fallback is converted to an integer before the call, so it must be convertible even when
    // the text parses.
    Fun(a, "SysUtils", "StrToIntDef", 2,
        [](const ScriptArgs& args) { return Variant(StrToIntDef(args.Text(0), args.Arg(1).AsInteger())); });
    Fun(a, "SysUtils", "FloatToStr", 1,
        [](const ScriptArgs& args) { return Variant(FloatToStr(args.Arg(0).AsDouble())); });
    Fun(a, "SysUtils", "StrToFloat", 1,
        [](const ScriptArgs& args) { return Variant(StrToFloat(args.Text(0))); });
    Fun(a, "SysUtils", "FormatFloat", 2,
        [](const ScriptArgs& args) { return Variant(FormatFloat(args.Text(0), args.Arg(1).AsDouble())); });
    Fun(a, "SysUtils", "Format", 2,
        [](const ScriptArgs& args) { return Variant(FormatArray(args.Text(0), args.Arg(1))); });
    // Double-byte aware: a trail byte with the code of a letter belongs to a Chinese character.
    Fun(a, "SysUtils", "UpperCase", 1,
        [](const ScriptArgs& args) { return Variant(AnsiUpperCase(args.Text(0))); });
    Fun(a, "SysUtils", "LowerCase", 1,
        [](const ScriptArgs& args) { return Variant(AnsiLowerCase(args.Text(0))); });
    Fun(a, "SysUtils", "Trim", 1, [](const ScriptArgs& args) { return Variant(Trim(args.Text(0))); });
    Fun(a, "SysUtils", "TrimLeft", 1, [](const ScriptArgs& args) { return Variant(TrimLeft(args.Text(0))); });
    Fun(a, "SysUtils", "TrimRight", 1,
        [](const ScriptArgs& args) { return Variant(TrimRight(args.Text(0))); });
    Fun(a, "SysUtils", "QuotedStr", 1,
        [](const ScriptArgs& args) { return Variant(QuotedStr(args.Text(0))); });
    Fun(a, "SysUtils", "CompareText", 2,
        [](const ScriptArgs& args) { return Variant(AnsiCompareText(args.Text(0), args.Text(1))); });
    Fun(a, "SysUtils", "SameText", 2,
        [](const ScriptArgs& args) { return Variant(AnsiSameText(args.Text(0), args.Text(1))); });
    Fun(a, "SysUtils", "FileExists", 1,
        [](const ScriptArgs& args) { return Variant(FileExists(args.Text(0))); });
    Fun(a, "SysUtils", "ExtractFilePath", 1,
        [](const ScriptArgs& args) { return Variant(ExtractFilePath(args.Text(0))); });
    Fun(a, "SysUtils", "ExtractFileName", 1,
        [](const ScriptArgs& args) { return Variant(ExtractFileName(args.Text(0))); });
    // The lambda has no return statement, so its result type must be spelled out for it to fit the
    // Variant-returning body of Fun. It relies on Abort leaving by an exception.
    Fun(a, "SysUtils", "Abort", 0, [](const ScriptArgs&) -> Variant { Abort(); });
}

void RegisterDateRoutines(Adapter& a) {
    // FromDate marks the result as a date; a plain double would lose that, and with it the date
    // treatment in conversions such as VarToStr.
    Fun(a, "SysUtils", "Now", 0, [](const ScriptArgs&) { return Variant::FromDate(Now()); });
    Fun(a, "SysUtils", "Date", 0, [](const ScriptArgs&) { return Variant::FromDate(Date()); });
    Fun(a, "SysUtils", "Time", 0, [](const ScriptArgs&) { return Variant::FromDate(Time()); });
    Fun(a, "SysUtils", "FormatDateTime", 2,
        [](const ScriptArgs& args) { return Variant(FormatDateTime(args.Text(0), args.Arg(1).AsDate())); });
    Fun(a, "SysUtils", "DateToStr", 1,
        [](const ScriptArgs& args) { return Variant(DateToStr(args.Arg(0).AsDate())); });
    Fun(a, "SysUtils", "TimeToStr", 1,
        [](const ScriptArgs& args) { return Variant(TimeToStr(args.Arg(0).AsDate())); });
    Fun(a, "SysUtils", "DateTimeToStr", 1,
        [](const ScriptArgs& args) { return Variant(DateTimeToStr(args.Arg(0).AsDate())); });
    Fun(a, "SysUtils", "StrToDate", 1,
        [](const ScriptArgs& args) { return Variant::FromDate(StrToDate(args.Text(0))); });
    Fun(a, "SysUtils", "EncodeDate", 3, [](const ScriptArgs& args) {
        return Variant::FromDate(
            EncodeDate(args.Arg(0).AsInteger(), args.Arg(1).AsInteger(), args.Arg(2).AsInteger()));
    });
    a.AddFun("SysUtils", "DecodeDate", 4,
             [](Variant&, ScriptArgs& args) {
                 // DecodeDate fills 16-bit variables, which are then widened to int for the
                 // script. The three by-reference slots are written only after it returns, so an
                 // exception from it leaves them unchanged.
                 uint16_t year = 0, month = 0, day = 0;
                 DecodeDate(args.Arg(0).AsDate(), year, month, day);
                 args.Values[1] = Variant(int(year));
                 args.Values[2] = Variant(int(month));
                 args.Values[3] = Variant(int(day));
             },
             {ArgKind::Value, ArgKind::ByRef, ArgKind::ByRef, ArgKind::ByRef});
    Fun(a, "SysUtils", "DayOfWeek", 1,
        [](const ScriptArgs& args) { return Variant(DayOfWeek(args.Arg(0).AsDate())); });
}

// Exception and its descendants: Create(message) on any of them makes an object of that
// class; Message reads and writes its text.
void RegisterExceptions(Adapter& a) {
    for (const TClassInfo* info : ExceptionClasses())
        a.AddClass("SysUtils", *info);
    // The constructors and Message are registered on the root class alone, and the class list
    // above gives the descendants only their names.
    const TClassInfo& root = ExceptionClass("Exception");
    a.AddClassGet(root, "Create", 1, [](Variant& result, ScriptArgs& args) {
        // For a class-level call args.Object() is the class reference the script named, not an
        // instance. Taking the class from it is what makes EConvertError.Create produce an
        // EConvertError and not a plain Exception.
        const TClassInfo& made = static_cast<ClassReference*>(args.Object())->Class();
        result = Variant::FromObject(new ExceptionObject(made, args.Text(0)));
    });
    a.AddClassGet(root, "CreateFmt", 2, [](Variant& result, ScriptArgs& args) {
        const TClassInfo& made = static_cast<ClassReference*>(args.Object())->Class();
        // The message is built by the same FormatArray as Format, so a lone value is accepted in
        // place of an array here too.
        result = Variant::FromObject(new ExceptionObject(made, FormatArray(args.Text(0), args.Arg(1))));
    });
    a.AddGet(root, "Message", 0, [](Variant& result, ScriptArgs& args) {
        result = Variant(static_cast<ExceptionObject*>(args.Object())->Message());
    });
    a.AddSet(root, "Message", 0, [](const Variant& value, ScriptArgs& args) {
        static_cast<ExceptionObject*>(args.Object())->SetMessage(VarToStr(value));
    });
}

} // namespace

void RegisterSystemUnit(Adapter& adapter) {
    adapter.AddClass("System", TObject::StaticClassInfo());
    // Field values and dictionary answers may be Null; scripts test and write it by name.
    adapter.AddConst("System", "Null", Variant::Null());
    // A default-constructed Variant is empty, not Null, so the two constants answer differently to
    // VarIsNull and VarIsEmpty.
    adapter.AddConst("System", "Unassigned", Variant());
    RegisterStringRoutines(adapter);
    RegisterNumberRoutines(adapter);
}

void RegisterSysUtilsUnit(Adapter& adapter) {
    RegisterConversions(adapter);
    RegisterDateRoutines(adapter);
    RegisterExceptions(adapter);
}

// Adds every library unit to one adapter. The Windows unit is filled by two of these calls:
// RegisterWindowsUnit adds its constants and RegisterDialogFunctions its MessageBox function, so
// leaving either out would give scripts only half of it.
void RegisterLibraryUnits(Adapter& adapter) {
    RegisterSystemUnit(adapter);
    RegisterSysUtilsUnit(adapter);
    RegisterClassesUnit(adapter);
    RegisterWindowsUnit(adapter);
    RegisterGraphicsUnit(adapter);
    RegisterTypesUnit(adapter);
    RegisterDBUnit(adapter);
    RegisterDialogFunctions(adapter);
}

} // namespace script
