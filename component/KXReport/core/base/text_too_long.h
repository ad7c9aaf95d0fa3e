#pragma once
// A string longer than its 16-bit stored length can hold. Nothing of it is written: the writers
// of layouts turn the error into one that names the object and the property, and a layout is
// made whole in memory before a file is touched, so the text is never cut without a word.
#include "platform/rtl/exceptions.h"

#include <cstddef>

class TObject;

class EKXStringTooLong : public EWriteError {
  public:
    explicit EKXStringTooLong(size_t length);
    const char* ClassName() const override { return "EKXStringTooLong"; }
    size_t Length;
};

// Raises EWriteError saying that a text of `owner` (named `name`) is too long, naming the
// published property that holds it when one does.
[[noreturn]] void KXRaiseTextTooLong(TObject& owner, const AnsiString& name, const EKXStringTooLong& error);
