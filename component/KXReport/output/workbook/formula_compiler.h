#pragma once
// Compiles a range's formula text (no leading "=", arguments separated by ";") into the
// reverse-Polish token bytes of a BIFF8 FORMULA record, and collects the other sheets and
// workbooks the formulas refer to, from which the workbook writer builds its external
// reference records.
#include "platform/rtl/ansi_string.h"

#include <cstdint>
#include <memory>
#include <vector>

struct TvynOperator {
    const char* Text;
    int Priority;
    uint8_t Token; // 0 for "(", ")" and the function call
};

class TvynCompileOpStack {
  public:
    struct Entry {
        const TvynOperator* Operator = nullptr;
        int FunctionIndex = 0;
        int ArgCount = 0;
        uint8_t ArgSeen = 0; // the current argument of a function is not empty
        bool Closed = false; // a function whose ")" has been read: its arguments are complete
    };

    Entry& Push(); // the next entry, allocated when the stack grows past its entries
    Entry* Pop();  // removes the top; answers the new top (or null)
    Entry* TopEntry() { return FTop >= 0 ? FEntries[size_t(FTop)].get() : nullptr; }
    void Reset(); // empty, no current function
    void Clear(); // frees every entry
    int Count() const { return FTop + 1; }
    // The innermost function on the stack whose argument list is still open.
    Entry* CurrentFunction() const { return FCurrentFunction; }
    void UpdateCurrentFunction();

  private:
    std::vector<std::unique_ptr<Entry>> FEntries;
    int FTop = -1;
    Entry* FCurrentFunction = nullptr;
};

struct TvynExtSheet {
    AnsiString Name;
    int WorkbookIndex = 0;
    int SheetIndex = 0;
};

struct TvynExtWorkbook {
    AnsiString Name; // empty: the workbook being written
    std::vector<TvynExtSheet*> Sheets;
};

class TvynExtRefs {
  public:
    // The sheet's position in Sheets (the index 3-D tokens carry), listing it on first use.
    int Add(const AnsiString& workbookName, const AnsiString& sheetName);
    void Clear();
    int WorkbookCount() const { return int(FWorkbooks.size()); }
    const TvynExtWorkbook& Workbooks(int i) const { return *FWorkbooks.at(size_t(i)); }
    int SheetCount() const { return int(FSheets.size()); }
    const TvynExtSheet& Sheets(int i) const { return *FSheets.at(size_t(i)); }

  private:
    std::vector<std::unique_ptr<TvynExtWorkbook>> FWorkbooks;
    std::vector<std::unique_ptr<TvynExtSheet>> FSheets;
};

class TvynExcelFormulaCompiler {
  public:
    TvynExcelFormulaCompiler();
    ~TvynExcelFormulaCompiler();

    // Compiles one formula into `tokens` (replaced). Syntax errors raise Exception with
    // messages such as "Unknown function [Foo]" or "Invalid brackets".
    void Compile(const AnsiString& formula, std::vector<uint8_t>& tokens);
    void Clear(); // empties ExtRefs and frees the stack's entries

    TvynExtRefs& ExtRefs() { return FExtRefs; }
    const TvynExtRefs& ExtRefs() const { return FExtRefs; }

  private:
    class Scan;
    TvynCompileOpStack FOpStack;
    TvynExtRefs FExtRefs;
};

// The BIFF8 built-in function number of a worksheet function name (any case), -1 when none.
int vynExcelFunctionIndex(std::string_view name);
