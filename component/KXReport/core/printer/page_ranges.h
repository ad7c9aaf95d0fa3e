#pragma once
// The page list a user types in the print dialog ("1,3,5-12", "4-"): the dialog's test that
// keeps it open on a text it cannot take, and the pages such a text names in a report.
#include "platform/rtl/ansi_string.h"

#include <vector>

enum class TKXPageTextCheck {
    Accepted,
    Refused,  // does not start with a digit 1-9: the dialog stays open without a word
    Malformed // holds a character other than digits, "," and "-": the dialog says so
};

// The text as the dialog tests it, after trimming; an empty text is accepted (all pages).
TKXPageTextCheck KXCheckPageText(const AnsiString& text);

struct TKXPageList {
    bool All = true;        // the text was empty
    std::vector<int> Pages; // page numbers (from 1) that exist, ascending, each once

    // Page `number` (from 1) is to be printed.
    bool Contains(int number) const;
};

// The pages of a `pageCount`-page report that the text names: blanks are ignored, "a-b" names
// a to b (nothing when b < a), a trailing "-" runs to the last page. Numbers past the end name
// nothing, so a range never grows beyond the report. A part that is no number raises
// EConvertError.
TKXPageList KXPageNumbers(const AnsiString& text, int pageCount);
