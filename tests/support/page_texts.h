#pragma once
// The texts of a report's built pages, as tests compare them: one string per page, the lines
// of its objects' memos joined by "|".
#include "core/report/report.h"
#include "core/storage/end_pages.h"

#include <string>
#include <vector>

inline std::vector<std::string> PageTexts(TKXReport& report) {
    std::vector<std::string> pages;
    for (int i = 0; i < report.EndPages().Count(); ++i) {
        TKXEndPage& page = *report.EndPages().Pages(i);
        page.StreamToObjects(false);
        std::string texts;
        for (int j = 0; j < page.DecodedPage()->Count(); ++j) {
            TKXView* view = page.DecodedPage()->Objects(j);
            for (int line = 0; line < view->Memo().Count(); ++line)
                texts += (texts.empty() ? "" : "|") + view->Memo().Strings(line);
        }
        page.FreeObjects();
        pages.push_back(texts);
    }
    return pages;
}
