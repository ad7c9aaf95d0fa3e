#pragma once
// Repairs made while a report stream's or a template's header was read (a page-data position
// outside the stream), kept with those of the page data read after it.
#include "platform/rtl/ansi_string.h"

class TKXReport;

// Puts `notes` before the page data's notes in the report's load notes and error text, and marks
// the report as read with damage; nothing when they are empty.
void KXKeepHeaderNotes(TKXReport& report, const AnsiString& notes);
