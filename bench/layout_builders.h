#pragma once
// Layouts made in code for the build benchmarks: memos of one line and bands across an A4 page.
#include "core/objects/memo_view.h"
#include "core/pages/page.h"

inline TKXMemoView* AddMemo(TKXReportPage& page, int32_t left, int32_t top, const char* text) {
    auto* memo = new TKXMemoView;
    memo->SetParentPage(&page);
    memo->mmLeft = left;
    memo->mmTop = top;
    memo->mmWidth = 40000;
    memo->mmHeight = 5000;
    memo->Memo().Add(text);
    return memo;
}

template <class Band> Band* AddBand(TKXReportPage& page, const char* name, int32_t top) {
    auto* band = new Band;
    band->SetParentPage(&page);
    band->SetName(name);
    band->mmTop = top;
    band->mmWidth = 180000;
    band->mmHeight = 5000;
    return band;
}
