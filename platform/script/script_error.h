#pragma once
// The interpreter's error class: a numbered error with its message and the 0-based byte
// offset in the unit's source where it arose (-1 when unknown). The report and the designer
// show it as "Script Error:" text, built by ScriptErrorText so both read the same.
#include "platform/rtl/exceptions.h"

namespace script {

// Error numbers. 103, 174 and 175 are also raised by the designer's script scanner.
enum ScriptErrorCode {
    ecInternal = 1,
    ecRaised = 4, // a script exception nobody caught
    ecNative = 6, // a native exception passed through (last error only)
    ecUnknownIdentifier = 21,
    ecUnknownMember = 22,
    ecNotEnoughParams = 23,
    ecTooManyParams = 24,
    ecIncompatibleTypes = 25,
    ecNilObject = 26,
    ecIndexOutOfRange = 27,
    ecNotAssignable = 28,
    ecStackOverflow = 29,
    ecExternal = 30,
    ecInvalidTypecast = 31,
    ecCancelled = 32,   // the host's cancel check stopped the script
    ecOutOfMemory = 33, // a value outgrew the memory
    ecRedeclared = 102,
    ecExpected = 103,
    ecBreakOutsideLoop = 104,
    ecArrayDimension = 174,
    ecArrayRange = 175,
};

class EScriptError : public Exception {
  public:
    EScriptError(int code, AnsiString message, int position = -1, AnsiString unitName = {});
    const char* ClassName() const override { return "EScriptError"; }

    int Code() const { return FCode; }
    int Position() const { return FPosition; }
    const AnsiString& UnitName() const { return FUnitName; }

  private:
    int FCode;
    int FPosition;
    AnsiString FUnitName;
};

// "Script Error:\r\n<code>: <message>", plus "\r\nat Postion:<position>" when the position is
// not negative (the spelling users have always seen).
AnsiString ScriptErrorText(const EScriptError& error);

// Compile-time messages carry the unit and the 1-based line around the detail (scripttext::
// CompileError).
AnsiString CompileErrorMessage(std::string_view unitName, int line, std::string_view detail);
// The detail of a syntax error: `whatUtf8` (a word of scripttext or a token's spelling in
// “ ”, as UTF-8) was expected where the token `found` stands; an empty `found` is the end of the
// text. Control characters of the token are shown as #nn, so the message stays one clean line.
// A comment left open to the end of the text is said as such, showing only its start.
AnsiString ExpectedDetail(std::string_view whatUtf8, std::string_view found);
// 1-based line of a byte offset: carriage returns before it, plus one.
int LineOfOffset(std::string_view source, int offset);

} // namespace script
