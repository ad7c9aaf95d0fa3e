/*
 * Compiles formula text into BIFF8 tokens in postfix order, in one pass from left to right. The
 * scan writes operands to the output as it meets them, while operators, brackets and function
 * calls wait on a stack until priority, a separator, a closing bracket or the end of the text
 * releases them. A running count of the values left on the evaluation stack exposes missing
 * operands and operators. References to other sheets go into a table that lives in the compiler
 * and grows from formula to formula; tokens hold only an index into it, so the table has to be
 * read before Clear empties it. Malformed text raises an Exception.
 */
#include "output/workbook/formula_compiler.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// The number is stored with each name because the numbering has gaps (54 is followed by 56), so a
// position in the table cannot stand in for it.
struct FunctionInfo {
    const char* Name;
    uint16_t Index;
};

// The worksheet functions with their BIFF8 built-in numbers, in ascending order of number.
// clang-format off
const FunctionInfo rvynExcelFunctionInfo[] = {
    {"Count", 0}, {"If", 1}, {"Isna", 2}, {"Iserror", 3}, {"Sum", 4}, {"Average", 5}, {"Min", 6}, {"Max", 7},
    {"Row", 8}, {"Column", 9}, {"Na", 10}, {"Npv", 11}, {"Stdev", 12}, {"Dollar", 13}, {"Fixed", 14},
    {"Sin", 15}, {"Cos", 16}, {"Tan", 17}, {"Atan", 18}, {"Pi", 19}, {"Sqrt", 20}, {"Exp", 21}, {"Ln", 22},
    {"Log10", 23}, {"Abs", 24}, {"Int", 25}, {"Sign", 26}, {"Round", 27}, {"Lookup", 28}, {"Index", 29},
    {"Rept", 30}, {"Mid", 31}, {"Len", 32}, {"Value", 33}, {"True", 34}, {"False", 35}, {"And", 36}, {"Or", 37},
    {"Not", 38}, {"Mod", 39}, {"Dcount", 40}, {"Dsum", 41}, {"Daverage", 42}, {"Dmin", 43}, {"Dmax", 44},
    {"Dstdev", 45}, {"Var", 46}, {"Dvar", 47}, {"Text", 48}, {"Linest", 49}, {"Trend", 50}, {"Logest", 51},
    {"Growth", 52}, {"Goto", 53}, {"Halt", 54}, {"Pv", 56}, {"Fv", 57}, {"Nper", 58}, {"Pmt", 59}, {"Rate", 60},
    {"Mirr", 61}, {"Irr", 62}, {"Rand", 63}, {"Match", 64}, {"Date", 65}, {"Time", 66}, {"Day", 67},
    {"Month", 68}, {"Year", 69}, {"Weekday", 70}, {"Hour", 71}, {"Minute", 72}, {"Second", 73}, {"Now", 74},
    {"Areas", 75}, {"Rows", 76}, {"Columns", 77}, {"Offset", 78}, {"Absref", 79}, {"Relref", 80},
    {"Argument", 81}, {"Search", 82}, {"Transpose", 83}, {"Error", 84}, {"Step", 85}, {"Type", 86}, {"Echo", 87},
    {"SetName", 88}, {"Caller", 89}, {"Deref", 90}, {"Windows", 91}, {"Series", 92}, {"Documents", 93},
    {"ActiveCell", 94}, {"Selection", 95}, {"Result", 96}, {"Atan2", 97}, {"Asin", 98}, {"Acos", 99},
    {"Choose", 100}, {"Hlookup", 101}, {"Vlookup", 102}, {"Links", 103}, {"Input", 104}, {"Isref", 105},
    {"GetFormula", 106}, {"GetName", 107}, {"SetValue", 108}, {"Log", 109}, {"Exec", 110}, {"Char", 111},
    {"Lower", 112}, {"Upper", 113}, {"Proper", 114}, {"Left", 115}, {"Right", 116}, {"Exact", 117},
    {"Trim", 118}, {"Replace", 119}, {"Substitute", 120}, {"Code", 121}, {"Names", 122}, {"Directory", 123},
    {"Find", 124}, {"Cell", 125}, {"Iserr", 126}, {"Istext", 127}, {"Isnumber", 128}, {"Isblank", 129},
    {"T", 130}, {"N", 131}, {"Fopen", 132}, {"Fclose", 133}, {"Fsize", 134}, {"Freadln", 135}, {"Fread", 136},
    {"Fwriteln", 137}, {"Fwrite", 138}, {"Fpos", 139}, {"Datevalue", 140}, {"Timevalue", 141}, {"Sln", 142},
    {"Syd", 143}, {"Ddb", 144}, {"GetDef", 145}, {"Reftext", 146}, {"Textref", 147}, {"Indirect", 148},
    {"Register", 149}, {"Call", 150}, {"AddBar", 151}, {"AddMenu", 152}, {"AddCommand", 153},
    {"EnableCommand", 154}, {"CheckCommand", 155}, {"RenameCommand", 156}, {"ShowBar", 157}, {"DeleteMenu", 158},
    {"DeleteCommand", 159}, {"GetChartItem", 160}, {"DialogBox", 161}, {"Clean", 162}, {"Mdeterm", 163},
    {"Minverse", 164}, {"Mmult", 165}, {"Files", 166}, {"Ipmt", 167}, {"Ppmt", 168}, {"Counta", 169},
    {"CancelKey", 170}, {"Initiate", 175}, {"Request", 176}, {"Poke", 177}, {"Execute", 178}, {"Terminate", 179},
    {"Restart", 180}, {"Help", 181}, {"GetBar", 182}, {"Product", 183}, {"Fact", 184}, {"GetCell", 185},
    {"GetWorkspace", 186}, {"GetWindow", 187}, {"GetDocument", 188}, {"Dproduct", 189}, {"Isnontext", 190},
    {"GetNote", 191}, {"Note", 192}, {"Stdevp", 193}, {"Varp", 194}, {"Dstdevp", 195}, {"Dvarp", 196},
    {"Trunc", 197}, {"Islogical", 198}, {"Dcounta", 199}, {"DeleteBar", 200}, {"Unregister", 201},
    {"Usdollar", 204}, {"Findb", 205}, {"Searchb", 206}, {"Replaceb", 207}, {"Leftb", 208}, {"Rightb", 209},
    {"Midb", 210}, {"Lenb", 211}, {"Roundup", 212}, {"Rounddown", 213}, {"Asc", 214}, {"Dbcs", 215},
    {"Rank", 216}, {"Address", 219}, {"Days360", 220}, {"Today", 221}, {"Vdb", 222}, {"Median", 227},
    {"Sumproduct", 228}, {"Sinh", 229}, {"Cosh", 230}, {"Tanh", 231}, {"Asinh", 232}, {"Acosh", 233},
    {"Atanh", 234}, {"Dget", 235}, {"CreateObject", 236}, {"Volatile", 237}, {"LastError", 238},
    {"CustomUndo", 239}, {"CustomRepeat", 240}, {"FormulaConvert", 241}, {"GetLinkInfo", 242}, {"TextBox", 243},
    {"Info", 244}, {"Group", 245}, {"GetObject", 246}, {"Db", 247}, {"Pause", 248}, {"Resume", 251},
    {"Frequency", 252}, {"AddToolbar", 253}, {"DeleteToolbar", 254}, {"ResetToolbar", 256}, {"Evaluate", 257},
    {"GetToolbar", 258}, {"GetTool", 259}, {"SpellingCheck", 260}, {"ErrorType", 261}, {"AppTitle", 262},
    {"WindowTitle", 263}, {"SaveToolbar", 264}, {"EnableTool", 265}, {"PressTool", 266}, {"RegisterId", 267},
    {"GetWorkbook", 268}, {"Avedev", 269}, {"Betadist", 270}, {"Gammaln", 271}, {"Betainv", 272},
    {"Binomdist", 273}, {"Chidist", 274}, {"Chiinv", 275}, {"Combin", 276}, {"Confidence", 277},
    {"Critbinom", 278}, {"Even", 279}, {"Expondist", 280}, {"Fdist", 281}, {"Finv", 282}, {"Fisher", 283},
    {"Fisherinv", 284}, {"Floor", 285}, {"Gammadist", 286}, {"Gammainv", 287}, {"Ceiling", 288},
    {"Hypgeomdist", 289}, {"Lognormdist", 290}, {"Loginv", 291}, {"Negbinomdist", 292}, {"Normdist", 293},
    {"Normsdist", 294}, {"Norminv", 295}, {"Normsinv", 296}, {"Standardize", 297}, {"Odd", 298}, {"Permut", 299},
    {"Poisson", 300}, {"Tdist", 301}, {"Weibull", 302}, {"Sumxmy2", 303}, {"Sumx2my2", 304}, {"Sumx2py2", 305},
    {"Chitest", 306}, {"Correl", 307}, {"Covar", 308}, {"Forecast", 309}, {"Ftest", 310}, {"Intercept", 311},
    {"Pearson", 312}, {"Rsq", 313}, {"Steyx", 314}, {"Slope", 315}, {"Ttest", 316}, {"Prob", 317},
    {"Devsq", 318}, {"Geomean", 319}, {"Harmean", 320}, {"Sumsq", 321}, {"Kurt", 322}, {"Skew", 323},
    {"Ztest", 324}, {"Large", 325}, {"Small", 326}, {"Quartile", 327}, {"Percentile", 328}, {"Percentrank", 329},
    {"Mode", 330}, {"Trimmean", 331}, {"Tinv", 332}, {"MovieCommand", 334}, {"GetMovie", 335},
    {"Concatenate", 336}, {"Power", 337}, {"PivotAddData", 338}, {"GetPivotTable", 339}, {"GetPivotField", 340},
    {"GetPivotItem", 341}, {"Radians", 342}, {"Degrees", 343}, {"Subtotal", 344}, {"Sumif", 345},
    {"Countif", 346}, {"Countblank", 347}, {"ScenarioGet", 348}, {"OptionsListsGet", 349}, {"Ispmt", 350},
    {"Datedif", 351}, {"Datestring", 352}, {"Numberstring", 353}, {"Roman", 354}, {"OpenDialog", 355},
    {"SaveDialog", 356},
};
// clang-format on

enum : int { opOpen = 0, opClose = 1, opPercent = 14, opUnaryPlus = 15, opUnaryMinus = 16, opFunction = 17 };

// Columns are text, priority (higher binds tighter) and token. The order matters: the op*
// constants are positions in this table, and the binary "+" and "-" must come before the unary
// ones because a lookup by text takes the first match. Entries are also told apart by address, so
// code must point into this array and not at copies.
const TvynOperator Operators[] = {
    {"(", 0, 0},    {")", 1, 0},    {">=", 2, 0x0C}, {"<=", 2, 0x0A}, {"<>", 2, 0x0E}, {"=", 2, 0x0B},
    {">", 2, 0x0D}, {"<", 2, 0x09}, {"&", 3, 0x08},  {"+", 4, 0x03},  {"-", 4, 0x04},  {"*", 5, 0x05},
    {"/", 5, 0x06}, {"^", 6, 0x07}, {"%", 7, 0x14},  {"+", 8, 0x12},  {"-", 8, 0x13},  {"", 9, 0x42},
};

// The V forms are written for single cells and function results, the plain area forms for ranges.
constexpr uint8_t tMissArg = 0x16, tStr = 0x17, tParen = 0x15, tInt = 0x1E, tNum = 0x1F, tFuncVar = 0x42;
constexpr uint8_t tRefV = 0x44, tArea = 0x25, tRef3dV = 0x5A, tArea3d = 0x3B;

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsNameStart(char c) {
    return c == '$' || c == '\'' || c == '[' || IsLetter(c);
}
bool IsNameChar(char c) {
    return std::strchr("!$'.:@[]_", c) || IsDigit(c) || IsLetter(c);
}
// strchr also finds the terminating zero of its list, so a zero character has to be ruled out
// first; the scan then skips it as a blank.
bool IsOperatorChar(char c) {
    return c != 0 && std::strchr("%&*+-/<=>^", c);
}
bool IsSign(char c) {
    return c == '+' || c == '-';
}
bool IsNumberChar(char c) {
    return c == '.' || IsDigit(c);
}
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// Only the first "%s" is replaced, and the inserted text is not searched again, so formula text
// that itself contains "%s" is shown as it is.
[[noreturn]] void Fail(const char* message, std::string_view text = {}) {
    AnsiString m = message;
    const size_t at = m.find("%s");
    if (at != AnsiString::npos) m.replace(at, 2, text);
    throw Exception(m);
}

// Returns a reference into Operators, which lets the caller subtract the array's start to get the
// index. The whole text must match: "<>=" is no operator, even though it starts with one.
const TvynOperator& BinaryOperator(std::string_view text) {
    for (const TvynOperator& op : Operators)
        if (text == op.Text) return op;
    Fail("Unknown operator [%s]", text);
}

// Row and Col count from zero. ColWord packs the column with the two relative flags: B12 gives
// 0xC001, $B12 gives 0x8001 and $B$12 gives 0x0001.
struct CellRef {
    int Row = 0, Col = 0;
    bool RowRelative = true, ColRelative = true;
    uint16_t ColWord() const {
        return uint16_t(Col | (ColRelative ? 0x4000 : 0) | (RowRelative ? 0x8000 : 0));
    }
};

// An A1-style reference; false when the text is not one, or lies outside the sheet's 65536 rows
// and 256 columns (the token's fields could not hold it).
bool ParseCell(std::string_view text, CellRef& cell) {
    // The text is taken apart from its end: digits, an optional "$", one or two letters, an
    // optional "$". For "$B$12" the digits start at 3, the "$" at 2 makes the row absolute, the
    // letter is at 1 and the "$" at 0 makes the column absolute, giving Row 11 and Col 1. The cell
    // may be partly filled when the result is false.
    const AnsiString upper = UpperCase(text);
    size_t end = upper.size(), digits = end;
    while (digits > 0 && IsDigit(upper[digits - 1]))
        --digits;
    // Five digits are enough for row 65536 and keep std::stoi from overflowing; larger five-digit
    // rows fall to the range check at the end.
    if (digits == end || end - digits > 5) return false;
    const int row = std::stoi(upper.substr(digits));
    size_t letters = digits;
    cell.RowRelative = !(letters > 0 && upper[letters - 1] == '$');
    if (!cell.RowRelative) --letters;
    size_t first = letters;
    while (first > 0 && upper[first - 1] >= 'A' && upper[first - 1] <= 'Z')
        --first;
    const size_t count = letters - first;
    if (count < 1 || count > 2) return false;
    cell.ColRelative = !(first > 0 && upper[first - 1] == '$');
    // Nothing may stand before the column part, so "1A1" is refused here.
    if (first != (cell.ColRelative ? 0 : 1)) return false;
    // Two-letter columns continue after Z: "AA" is 1 * 26 + 0 = 26 and "IV" is 9 * 26 + 21 = 255,
    // the last one allowed.
    cell.Col = count == 1 ? upper[first] - 'A' : (upper[first] - 'A' + 1) * 26 + (upper[first + 1] - 'A');
    cell.Row = row - 1;
    // Row 0 in the text has become -1 by now, which is why the lower bound is tested too.
    return cell.Row >= 0 && cell.Row <= 0xFFFF && cell.Col <= 0xFF;
}

// Appends to the caller's vector, which must outlive it, after emptying it on construction. When a
// scan fails, the vector keeps the tokens written up to that point, so its content means something
// only after a successful compile.
class TokenBuffer {
  public:
    explicit TokenBuffer(std::vector<uint8_t>& bytes) : FBytes(bytes) { FBytes.clear(); }
    void Byte(uint8_t b) { FBytes.push_back(b); }
    // Low byte first, as the file format stores its words.
    void Word(uint16_t w) {
        Byte(uint8_t(w));
        Byte(uint8_t(w >> 8));
    }
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        FBytes.insert(FBytes.end(), p, p + size);
    }

  private:
    std::vector<uint8_t>& FBytes;
};

} // namespace

// Ignores case. Callers must test for a negative result, because 0 is a valid number (Count).
int vynExcelFunctionIndex(std::string_view name) {
    for (const FunctionInfo& info : rvynExcelFunctionInfo)
        if (SameText(info.Name, name)) return info.Index;
    return -1;
}

// ---- TvynCompileOpStack

TvynCompileOpStack::Entry& TvynCompileOpStack::Push() {
    // Popped entries stay allocated and are used again, so an old entry must be wiped before it is
    // handed out. The current function is not refreshed here, as the new entry has no operator
    // yet; whoever pushes a function has to call UpdateCurrentFunction after filling it in.
    ++FTop;
    if (size_t(FTop) >= FEntries.size()) FEntries.push_back(std::make_unique<Entry>());
    Entry& entry = *FEntries[size_t(FTop)];
    entry = Entry{};
    return entry;
}

// Returns the entry that is on top after the removal, not the removed one. CloseBracket uses this
// to see what stands below the "(".
TvynCompileOpStack::Entry* TvynCompileOpStack::Pop() {
    if (FTop >= 0) --FTop;
    UpdateCurrentFunction();
    return TopEntry();
}

// The current function is the innermost one whose bracket is still open. A closed call can stay on
// the stack until a later operator or bracket outputs it; in "Sum(If(1;2);3)" the Closed flag
// makes the second ";" count for Sum although If is still above it.
void TvynCompileOpStack::UpdateCurrentFunction() {
    FCurrentFunction = nullptr;
    for (int i = FTop; i >= 0 && !FCurrentFunction; --i) {
        Entry* entry = FEntries[size_t(i)].get();
        if (entry->Operator == &Operators[opFunction] && !entry->Closed) FCurrentFunction = entry;
    }
}

// Forgets the entries without freeing them, so the next formula can reuse their memory.
void TvynCompileOpStack::Reset() {
    FTop = -1;
    FCurrentFunction = nullptr;
}

void TvynCompileOpStack::Clear() {
    Reset();
    FEntries.clear();
}

// ---- TvynExtRefs

int TvynExtRefs::Add(const AnsiString& workbookName, const AnsiString& sheetName) {
    // The result is a position in FSheets, which runs across all workbooks. Adding Data, then
    // Total, then Data of another workbook gives 0, 1 and 2, and adding the first Data again gives
    // 0. Names are compared exactly as written.
    auto book = std::find_if(FWorkbooks.begin(), FWorkbooks.end(),
                             [&](const auto& w) { return w->Name == workbookName; });
    if (book == FWorkbooks.end()) {
        FWorkbooks.push_back(std::make_unique<TvynExtWorkbook>());
        FWorkbooks.back()->Name = workbookName;
        // push_back may have moved the vector's storage, so the old iterator cannot be used any
        // more.
        book = FWorkbooks.end() - 1;
    }
    for (const TvynExtSheet* sheet : (*book)->Sheets)
        if (sheet->Name == sheetName)
            for (size_t i = 0; i < FSheets.size(); ++i)
                if (FSheets[i].get() == sheet) return int(i);
    // FSheets owns the sheet and the workbook only borrows a pointer to it. The pointer stays good
    // when FSheets grows, because only the unique_ptr moves and not the sheet.
    auto sheet = std::make_unique<TvynExtSheet>();
    sheet->Name = sheetName;
    sheet->WorkbookIndex = int(book - FWorkbooks.begin());
    (*book)->Sheets.push_back(sheet.get());
    FSheets.push_back(std::move(sheet));
    return int(FSheets.size() - 1);
}

// Numbering starts again from 0 afterwards, so tokens compiled earlier no longer match the table.
void TvynExtRefs::Clear() {
    FWorkbooks.clear();
    FSheets.clear();
}

// ---- the scan

class TvynExcelFormulaCompiler::Scan {
  public:
    // Keeps references to all its arguments, so they must live as long as the scan. The stack is
    // shared between formulas, and a formula that failed leaves its entries behind; hence the
    // Reset.
    Scan(const AnsiString& formula, TvynCompileOpStack& stack, TvynExtRefs& refs,
         std::vector<uint8_t>& tokens)
        : FText(formula), FStack(stack), FRefs(refs), FOut(tokens) {
        FStack.Reset();
    }
    void Run();

  private:
    // Marks that the current argument of the innermost open call has content, which is how an
    // omitted argument such as the middle one in "If(A1;;2)" is noticed. Outside any call there is
    // nothing to mark.
    void ArgumentSeen() {
        if (FStack.CurrentFunction()) FStack.CurrentFunction()->ArgSeen = 1;
    }
    void Name();
    void Separator();
    void OperatorRun();
    void CloseBracket();
    void String();
    void Number();
    void PushOperator(int index, int functionIndex = 0);
    void Output(const TvynCompileOpStack::Entry& entry);
    void PopToOpenBracket();
    void Reference(const AnsiString& text);
    void ThreeD(const AnsiString& text, size_t bang);
    bool UnaryPosition(size_t at) const;
    void Operands(int take, int give);

    const AnsiString& FText;
    TvynCompileOpStack& FStack;
    TvynExtRefs& FRefs;
    TokenBuffer FOut;
    size_t FPos = 0;
    int FDepth = 0; // values the tokens so far leave for the formula's evaluation
};

// A token takes its operands from the values before it and leaves its own. Counting them keeps
// a formula such as "1+" from becoming a record that spreadsheet programs reject as damaged.
void TvynExcelFormulaCompiler::Scan::Operands(int take, int give) {
    // For "1+2" the depth goes 1, 2, and the "+" takes two and gives one, leaving 1.
    if (FDepth < take) Fail("Missing operand");
    FDepth += give - take;
}

void TvynExcelFormulaCompiler::Scan::Run() {
    while (FPos < FText.size()) {
        const char c = FText[FPos];
        if (IsNameStart(c))
            Name();
        else if (c == ';')
            Separator();
        else if (c == '%') {
            // "%" follows its operand, so it must be caught before the general operator branch.
            // There "50%+1" would be read as the run "%+", and its "+" would become a sign.
            PushOperator(opPercent);
            ++FPos;
        } else if (IsOperatorChar(c))
            OperatorRun();
        else if (c == '(') {
            FStack.Push().Operator = &Operators[opOpen];
            ++FPos;
        } else if (c == ')')
            CloseBracket();
        else if (c == '"')
            String();
        else if (IsNumberChar(c))
            Number();
        else if (IsBlank(c))
            ++FPos;
        else
            Fail("Invalid symbol [%s]", std::string_view(&FText[FPos], 1));
    }
    // What is left is output from the top down, so "1+2*3" ends with "*" and then "+". A "(" found
    // here was never closed.
    while (const TvynCompileOpStack::Entry* top = FStack.TopEntry()) {
        if (top->Operator == &Operators[opOpen]) Fail("Invalid brackets");
        Output(*top);
        FStack.Pop();
    }
    // A complete formula leaves exactly one value. Empty text leaves none, and "1 2" leaves two.
    if (FDepth == 0) Fail("Missing operand");
    if (FDepth > 1) Fail("Missing operator");
}

void TvynExcelFormulaCompiler::Scan::Name() {
    // Must come before the function is pushed, so that a nested call counts as an argument of the
    // call around it.
    ArgumentSeen();
    const size_t start = FPos;
    while (FPos < FText.size() && IsNameChar(FText[FPos]))
        ++FPos;
    const AnsiString run = Trim(std::string_view(FText).substr(start, FPos - start));
    // Blanks are allowed between a name and its bracket. FPos then stays on the "(", so Run pushes
    // it directly above the function entry; CloseBracket relies on that order to tell a call from
    // plain grouping.
    while (FPos < FText.size() && IsBlank(FText[FPos]))
        ++FPos;
    if (FPos < FText.size() && FText[FPos] == '(') {
        const int index = vynExcelFunctionIndex(run);
        if (index < 0) Fail("Unknown function [%s]", run);
        PushOperator(opFunction, index);
    } else {
        Reference(run);
    }
}

void TvynExcelFormulaCompiler::Scan::Separator() {
    // The pointer remains usable while entries are popped below, since each entry has its own
    // allocation and popping frees nothing.
    TvynCompileOpStack::Entry* function = FStack.CurrentFunction();
    if (!function) Fail("Parameter without function");
    if (!function->ArgSeen) {
        FOut.Byte(tMissArg);
        Operands(0, 1);
    }
    PopToOpenBracket();
    // The argument before the ";" is counted here and the last one by CloseBracket. "If(A1;;2)"
    // therefore reaches 2 at the second ";" and 3 at the ")".
    function->ArgSeen = 0;
    ++function->ArgCount;
    ++FPos;
}

// A sign is unary at the start of the formula or after "(" or ";".
bool TvynExcelFormulaCompiler::Scan::UnaryPosition(size_t at) const {
    size_t i = at;
    while (i > 0 && IsBlank(FText[i - 1]))
        --i;
    return i == 0 || FText[i - 1] == '(' || FText[i - 1] == ';';
}

void TvynExcelFormulaCompiler::Scan::OperatorRun() {
    const size_t start = FPos;
    while (FPos < FText.size() && IsOperatorChar(FText[FPos]))
        ++FPos;
    const std::string_view run = std::string_view(FText).substr(start, FPos - start);
    const auto unary = [](char sign) { return sign == '+' ? opUnaryPlus : opUnaryMinus; };
    // A sign at the end of a longer run belongs to the next operand: "2*-3" gives "*" and a unary
    // minus, and "2>=-1" gives ">=" and a unary minus. A run such as ">=" does not end in a sign
    // and is looked up whole.
    if (run.size() > 1 && IsSign(run.back())) {
        PushOperator(int(&BinaryOperator(run.substr(0, run.size() - 1)) - Operators));
        PushOperator(unary(run.back()));
    } else if (run.size() == 1 && IsSign(run[0]) && UnaryPosition(start)) {
        PushOperator(unary(run[0]));
    } else {
        PushOperator(int(&BinaryOperator(run) - Operators));
    }
}

void TvynExcelFormulaCompiler::Scan::PushOperator(int index, int functionIndex) {
    const TvynOperator& op = Operators[index];
    if (op.Priority > 0) {
        // Outputs waiting operators that bind at least as tightly as the new one. Equal priority
        // is included, which makes "8-3-2" mean (8-3)-2. Unary signs rank above "^", so "-2^2" is
        // (-2)^2, while in "2^-1" the sign stays above the "^" and is applied first. "(" has
        // priority 0 and stops the loop.
        while (const TvynCompileOpStack::Entry* top = FStack.TopEntry()) {
            if (top->Operator->Priority < op.Priority) break;
            Output(*top);
            FStack.Pop();
        }
    }
    TvynCompileOpStack::Entry& entry = FStack.Push();
    entry.Operator = &op;
    entry.FunctionIndex = functionIndex;
    FStack.UpdateCurrentFunction();
}

void TvynExcelFormulaCompiler::Scan::Output(const TvynCompileOpStack::Entry& entry) {
    // A call is written with its argument count and function number, so the single token from the
    // operator table is not enough for it.
    if (entry.Operator == &Operators[opFunction]) {
        Operands(entry.ArgCount, 1);
        FOut.Byte(tFuncVar);
        FOut.Byte(uint8_t(entry.ArgCount));
        FOut.Word(uint16_t(entry.FunctionIndex));
    } else {
        // Priorities from "%" upward are the percent sign and the unary signs, which take one
        // value; everything below takes two.
        const bool unary = entry.Operator->Priority >= Operators[opPercent].Priority;
        Operands(unary ? 1 : 2, 1);
        FOut.Byte(entry.Operator->Token);
    }
}

// Outputs the operators above the innermost "(", which stays.
void TvynExcelFormulaCompiler::Scan::PopToOpenBracket() {
    for (const TvynCompileOpStack::Entry* top = FStack.TopEntry(); top; top = FStack.TopEntry()) {
        if (top->Operator == &Operators[opOpen]) return;
        Output(*top);
        FStack.Pop();
    }
    Fail("Invalid brackets");
}

void TvynExcelFormulaCompiler::Scan::CloseBracket() {
    PopToOpenBracket();
    // With the "(" removed, a function directly beneath means this bracket ended its argument
    // list. Otherwise the bracket only grouped a value, and the tParen token keeps it visible in
    // the formula.
    TvynCompileOpStack::Entry* below = FStack.Pop();
    if (below && below->Operator == &Operators[opFunction]) {
        // An empty last argument after ";" still needs its token, or the call would take one
        // operand more than there is.
        if (!below->ArgSeen && below->ArgCount > 0) {
            FOut.Byte(tMissArg);
            Operands(0, 1);
        }
        // A call without any argument, such as "Rand()", keeps a count of 0.
        if (below->ArgSeen || below->ArgCount > 0) ++below->ArgCount;
        // The call is not output yet; it waits on the stack like an operator and is released by
        // the next operator, separator, bracket or the end of the formula.
        below->Closed = true;
        FStack.UpdateCurrentFunction();
    } else {
        Operands(1, 1);
        FOut.Byte(tParen);
    }
    ++FPos;
}

void TvynExcelFormulaCompiler::Scan::String() {
    ArgumentSeen();
    // Searching bytes is enough, because the second byte of a cp936 character is never as low as a
    // quote.
    const size_t close = FText.find('"', FPos + 1);
    if (close == AnsiString::npos) Fail("Invalid string");
    const std::u16string wide = cp936::ToUtf16(std::string_view(FText).substr(FPos + 1, close - FPos - 1));
    // The token counts characters in one byte.
    if (wide.size() > 255) Fail("Invalid string");
    Operands(0, 1);
    FOut.Byte(tStr);
    FOut.Byte(uint8_t(wide.size()));
    // Marks the characters that follow as two bytes each.
    FOut.Byte(1);
    for (char16_t ch : wide)
        FOut.Word(uint16_t(ch));
    FPos = close + 1;
}

void TvynExcelFormulaCompiler::Scan::Number() {
    ArgumentSeen();
    const size_t start = FPos;
    while (FPos < FText.size() && IsNumberChar(FText[FPos]))
        ++FPos;
    const std::string_view run = std::string_view(FText).substr(start, FPos - start);
    unsigned long integer = 0;
    // Both parses must use up the whole run. "1.5" stops the integer parse at the point and an
    // oversized integer reports an error, so both go on to the floating-point branch, while
    // "1.2.3" fails there as well. from_chars ignores the locale, so the decimal sign is always a
    // point.
    auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), integer);
    Operands(0, 1);
    if (error == std::errc() && end == run.data() + run.size() && integer <= 65534) {
        FOut.Byte(tInt);
        FOut.Word(uint16_t(integer));
        return;
    }
    double value = 0;
    auto [dend, derror] =
        std::from_chars(run.data(), run.data() + run.size(), value, std::chars_format::fixed);
    if (derror != std::errc() || dend != run.data() + run.size()) Fail("Invalid number [%s]", run);
    FOut.Byte(tNum);
    FOut.Bytes(&value, sizeof value);
}

void TvynExcelFormulaCompiler::Scan::Reference(const AnsiString& text) {
    const size_t bang = text.find('!');
    if (bang != AnsiString::npos) return ThreeD(text, bang);
    const size_t colon = text.find(':');
    CellRef a, b;
    if (colon == AnsiString::npos) {
        if (!ParseCell(text, a)) Fail("Invalid cell reference [%s]", text);
        Operands(0, 1);
        // A relative B3 becomes 44 02 00 01 C0: the token, row 2, then column 1 with both relative
        // flags.
        FOut.Byte(tRefV);
        FOut.Word(uint16_t(a.Row));
        FOut.Word(a.ColWord());
        return;
    }
    if (!ParseCell(text.substr(0, colon), a) || !ParseCell(text.substr(colon + 1), b))
        Fail("Invalid range reference [%s]", text);
    Operands(0, 1);
    FOut.Byte(tArea);
    // Both rows come before both columns, not one corner after the other.
    FOut.Word(uint16_t(a.Row));
    FOut.Word(uint16_t(b.Row));
    FOut.Word(a.ColWord());
    FOut.Word(b.ColWord());
}

// Sheet!A1, 'Sheet'!A1:B2, [Book]Sheet!A1.
void TvynExcelFormulaCompiler::Scan::ThreeD(const AnsiString& text, size_t bang) {
    AnsiString sheet;
    size_t refStart = bang + 1;
    // A quoted name may itself contain "!", so the position found by the caller is not used here;
    // the reference starts after the closing quote and its "!".
    if (text[0] == '\'') {
        const size_t close = text.find('\'', 1);
        if (close == AnsiString::npos || close + 1 >= text.size() || text[close + 1] != '!')
            Fail("Invalid range reference [%s]", text);
        sheet = Trim(text.substr(1, close - 1));
        refStart = close + 2;
    } else {
        sheet = Trim(text.substr(0, bang));
    }
    if (sheet.empty()) Fail("Invalid range reference [%s]", text);
    AnsiString book;
    // This runs after the quotes are gone, so '[Book]Sheet'!A1 and [Book]Sheet!A1 are split alike
    // into Book and Sheet.
    if (sheet[0] == '[') {
        const size_t close = sheet.find(']');
        if (close == AnsiString::npos) Fail("Invalid range reference [%s]", text);
        book = sheet.substr(1, close - 1);
        sheet = sheet.substr(close + 1);
    }
    const AnsiString ref = Trim(text.substr(refStart));
    const size_t colon = ref.find(':');
    CellRef a, b;
    if (colon == AnsiString::npos) {
        if (!ParseCell(ref, a)) Fail("Invalid cell reference [%s]", ref);
    } else if (!ParseCell(ref.substr(0, colon), a) || !ParseCell(ref.substr(colon + 1), b)) {
        Fail("Invalid range reference [%s]", ref);
    }
    Operands(0, 1);
    // The sheet is registered only once the cell part has parsed, so a bad reference adds nothing
    // to the table.
    const uint16_t index = uint16_t(FRefs.Add(book, sheet));
    FOut.Byte(colon == AnsiString::npos ? tRef3dV : tArea3d);
    FOut.Word(index);
    FOut.Word(uint16_t(a.Row));
    if (colon != AnsiString::npos) FOut.Word(uint16_t(b.Row));
    FOut.Word(a.ColWord());
    if (colon != AnsiString::npos) FOut.Word(b.ColWord());
}

// ---- TvynExcelFormulaCompiler

TvynExcelFormulaCompiler::TvynExcelFormulaCompiler() = default;

TvynExcelFormulaCompiler::~TvynExcelFormulaCompiler() = default;

// Replaces the content of `tokens`. Sheets named by earlier formulas keep their indexes, so all
// formulas compiled between two calls of Clear share one reference table.
void TvynExcelFormulaCompiler::Compile(const AnsiString& formula, std::vector<uint8_t>& tokens) {
    Scan(formula, FOpStack, FExtRefs, tokens).Run();
}

void TvynExcelFormulaCompiler::Clear() {
    FExtRefs.Clear();
    FOpStack.Clear();
}
