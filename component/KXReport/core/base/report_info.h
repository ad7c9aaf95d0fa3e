#pragma once
// The descriptive texts a report carries in its stream and in its prepared-report files.
#include "platform/rtl/ansi_string.h"

struct TKXReportInfo {
    AnsiString Title, Author, Company, CopyRight, Comment;
};
