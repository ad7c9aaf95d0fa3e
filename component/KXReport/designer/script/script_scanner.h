#pragma once
// Reads a report script's routine headers through the script language's own tokenizer,
// without running anything: which procedures can handle an event of a signature, and where a
// new handler goes. A syntax error ends the scan after one report through OnError.
#include "core/export/report_designer.h"
#include "platform/script/tokenizer.h"

#include <functional>
#include <vector>

// What one step of the scan found.
struct TKXScriptFound {
    enum Kind { End, Procedure, SectionWord } What = End;
    AnsiString Name;
    AnsiString ClassName; // the class of a method ("TFoo" of "TFoo.Bar"); empty otherwise
    std::vector<TKXParamRec> Params;
    int Section = 0;   // where it was found: 0 before "interface", 1 interface, 2 implementation
    int Start = 0;     // byte offset of the "procedure" word or of the section word
    int Line = 0;      // 0-based line of Start
    int InsertAt = -1; // a procedure body's insertion offset, just after its "begin"
};

class TKXScriptScanner {
  public:
    explicit TKXScriptScanner(AnsiString text);

    // Called once, at the first syntax error: the message, its code and byte offset.
    std::function<void(const AnsiString& message, int code, int position)> OnError;
    bool ScanError = false;

    // The next procedure (functions are passed over) or section word; End at the end of the
    // text, at the unit's final "end", at an error, or after a procedure not followed by ";".
    TKXScriptFound FindNext();
    int Section() const { return FSection; }

  private:
    script::Tokenizer FTokenizer;
    script::Token FToken;
    int FPreviousKind = script::tkEnd;
    bool FPushedBack = false;
    int FSection = 0;

    void Next();
    void PushBack();
    bool Is(int kind) const { return FToken.Kind == kind; }
    void Error(std::string_view expected);
    bool SkipTo(int kind);
    void SkipClassOrRecord();
    void Block();
    void Statements(int endKind, std::string_view endText);
    void Statement();
    void Expression();
    bool Header(bool isFunction, TKXScriptFound& found);
    bool ParamList(std::vector<TKXParamRec>& params);
    bool ResultType();
    bool Body(TKXScriptFound& found);
};

// Same name ignoring case is no part of it: same count, same flags, type names equal ignoring
// case.
bool KXParamsMatch(const std::vector<TKXParamRec>& found, const TKXParamRec* params, int count);

// The names of the interface section's procedures that match the signature.
std::vector<AnsiString>
KXScriptProcedures(const AnsiString& text, const TKXParamRec* params, int count,
                   const std::function<void(const AnsiString&, int, int)>& onError = {});

// "procedure Name(var A: T; const B: U; array of C: V);".
AnsiString KXHandlerDeclaration(const AnsiString& name, const TKXParamRec* params, int count);

// Where the handler of that name and signature is, creating its declaration in the interface
// section and its body in front of "procedure Main" of the implementation when missing.
struct TKXHandlerPlace {
    std::vector<AnsiString> Lines; // the script afterwards
    bool Changed = false;
    int CaretLine = 0;   // 0-based
    int CaretColumn = 0; // bytes into the line
};
TKXHandlerPlace KXPlaceHandler(const std::vector<AnsiString>& lines, const AnsiString& name,
                               const TKXParamRec* params, int count,
                               const std::function<void(const AnsiString&, int, int)>& onError = {});
