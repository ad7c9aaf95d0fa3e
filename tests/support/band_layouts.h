#pragma once
// Layouts made in code for builds over real data: memos of one line and bands across an A4
// page, each added to the page it is given.
#include "core/objects/memo_view.h"
#include "core/pages/page.h"

// A memo of one line at (left, top), `width` wide and 5000 high.
inline TKXMemoView* AddMemo(TKXReportPage& page, int32_t left, int32_t top, const char* text,
                            int32_t width = 40000) {
    auto* memo = new TKXMemoView;
    memo->SetParentPage(&page);
    memo->mmLeft = left;
    memo->mmTop = top;
    memo->mmWidth = width;
    memo->mmHeight = 5000;
    memo->Memo().Add(text);
    return memo;
}

// A band of the class at `top`, 180000 wide and 5000 high.
template <class Band> Band* AddBand(TKXReportPage& page, const char* name, int32_t top) {
    auto* band = new Band;
    band->SetParentPage(&page);
    band->SetName(name);
    band->mmTop = top;
    band->mmWidth = 180000;
    band->mmHeight = 5000;
    return band;
}
