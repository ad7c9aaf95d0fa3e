#pragma once
// The most pages a layout can hold: an object record names its page in one byte, so objects
// beyond the 256th page cannot be stored without landing on the wrong pages.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/exceptions.h"

class TKXPages;

constexpr int KXMaxLayoutPages = 256;

// A layout whose objects sit on pages beyond KXMaxLayoutPages: it is neither saved nor built.
// Not a write error: nothing was written.
KX_DECLARE_EXCEPTION(EKXTooManyPages, EStreamError)

// Whether objects sit on pages the stored format cannot name, and the error that says so.
bool KXHoldsTooManyPages(const TKXPages& pages);
AnsiString KXTooManyPagesText(const TKXPages& pages);
