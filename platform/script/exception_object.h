#pragma once
// Exceptions as scripts see them: objects of the class library's exception classes carrying a
// message. A script's "raise Exception.Create(...)" makes one; a native exception caught by a
// script's except block is shown to it as one of the same class name.
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"

namespace script {

class ExceptionObject : public TObject {
  public:
    ExceptionObject(const TClassInfo& aClass, AnsiString message)
        : FClass(&aClass), FMessage(std::move(message)) {}
    const TClassInfo& ClassInfo() const override { return *FClass; }
    const AnsiString& Message() const { return FMessage; }
    void SetMessage(AnsiString message) { FMessage = std::move(message); }

  private:
    const TClassInfo* FClass;
    AnsiString FMessage;
};

// The descriptor of an exception class by name: the class library's exception classes and
// the interpreter's own EScriptError; any other name gives Exception's, so a native exception
// of a class scripts never heard of is still an Exception to them.
const TClassInfo& ExceptionClass(std::string_view name);
// Every exception class descriptor, root first, for registration.
std::vector<const TClassInfo*> ExceptionClasses();

} // namespace script
