#pragma once
// The engine's numbered UI texts and the language-change hook chain that units caching texts
// subscribe to.
#include "platform/rtl/ansi_string.h"

// A hook receives one pointer whose meaning belongs to whoever fires the chain.
using TKXLanguageHook = void (*)(void* argument);

class TKXResourceManager {
  public:
    // The text with that number from the library's string table, in code page 936; a number
    // the table does not hold gives the empty text.
    AnsiString LoadText(int number) const;

    // A unit subscribes by keeping the returned previous hook and calling it from its own.
    TKXLanguageHook SetLanguageHook(TKXLanguageHook hook);
    TKXLanguageHook LanguageHook() const { return FLanguageHook; }
    void FireLanguageHook(void* argument) const;

  private:
    TKXLanguageHook FLanguageHook = nullptr;
};

// The process-wide instance, created on first use.
TKXResourceManager& KXResourceManager();
// Frees the instance when the library stops; the next request creates a new one.
void KXFreeResourceManager();

AnsiString KXLoadText(int number);
