// Randomized layouts (random_layout_generator.h) built in one and in two passes and checked
// against rules that need no expected pages:
//   order    every row prints once, in data order; a group's header before its rows, its
//            footer after them (a ReprintOnNewPage header may print again); a child after its
//            row; the title first, its sub-report's rows after it, and the summary last; a
//            header prints again only in another
//            column or on another page: never twice in one page column without a row or footer
//            between the two
//   keys     every row's key (a sub-report's rows' too) is once in the text export
//   overlap  no two objects of different band prints overlap on a page unless the design lets
//            them (the overlay band, memos of one band laid over each other), nor lies within
//            the height another band print takes (its band's height at least); every object
//            lies inside the page
//   top      the first band print of a page starts at the page's top (an overlay takes no room;
//            page footers and AlignToBottom bands print at the foot); only the last page may be
//            empty
//   blank    no page holds only what every page repeats (the last may, after a NewPageAfter)
//   full     no page but the last ends where the next page's first print would still fit
//            (what NewPageAfter, KeepTogether, KeepChild, KeepFooter, AlignToBottom,
//            NewPageCondition and LinesPerPage move on purpose left out); a band that may split
//            needs room for a part of it only
//   columns  no band column is empty while a later one on the page, or the next page going on
//            with the same records, holds records; records down the band columns pass over a
//            band column only where the next record has no room in it; the column footer prints
//            once below the list in every page column that holds it (the rules `full` and
//            `margins` leave its height as room)
//   margins  the page header and footer on every page they belong to, once; the page header
//            across the page at its top (on the first page below the title); nothing below the
//            bottom limit (the page footer's top) or lower than the page
//   keep     what is kept together (a group with KeepTogether, up to its footer; a master record
//            with its details; a record with its KeepChild child; a last detail or record with its
//            KeepFooter footer) does not break over two page columns where all of it fits in the one it goes
//            on in, unless it starts its page column (it moved there once) or the first group's
//            region, which opens none
//   numbers  the page header and footer show their page's number, and after two passes the count
//   cross    a cross-tab's cell prints once per row and column, in order, beside its row
//   calc     every calc memo shows the COUNT or SUM the generator computed from its data
//   scripts  a script's change to a memo is in each of its prints once
//   error    no build ends with an error, which leaves the pages printed up to it
//   passes   one and two passes give the same pages apart from the calc memos and the page
//            count, and the first pass counts the pages; a second build on the same report
//            object gives the same pages
//   exports  every shown text is in the text export, a right-aligned key's run ending in its
//            box's last column and a centred one centred there; in the HTML and Excel exports
//            (read back by Python's HTML parser and xlrd, all in one run) for every third layout
//
// `./kx test` runs the layouts of a fixed seed. `./kx fuzz` runs fresh ones with
//   KX_LAYOUT_SEED    a seed (decimal, 64 bits) or "random"
//   KX_LAYOUT_COUNT   how many layouts of the seed
//   KX_LAYOUT_FIRST   the first layout's index (default 0), to build one layout again
//   KX_LAYOUT_DUMP=1  writes the pages of a failing layout to the output (=all: of every layout)
// A layout of a fresh seed is written as a case file in tests/fixtures/random_layouts/ while it
// runs and stays there when it fails (or crashes the program); every run builds the kept cases
// again. KX_LAYOUT_OPEN_FAULTS=1 also generates the options the engine is known to build wrong
// (RandomLayoutOptions::WithOpenFaults), as does OpenFaultsMended below once they are mended;
// KX_LAYOUT_OTHER_FAULTS=1 sets WithOtherFaults and WithLaterFaults, the options fresh seeds made
// only with it until the engine built them right. The layouts of a seed have sub-reports on their
// records and memos as wide as the page (WithRecordSubReports); the cases kept with them say so.
#include "random_layout_generator.h"

#include "../../../../platform/storage/external_reader.h"
#include "core/objects/calc_memo_view.h"
#include "output/export/html_export.h"
#include "output/export/text_export.h"
#include "output/export/xls_export.h"
#include "platform/rtl/codepage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <tuple>

namespace {

// Set once the engine builds the layouts of RandomLayoutOptions::WithOpenFaults right: then
// every run generates them.
constexpr bool OpenFaultsMended = true;
// Every run makes every option; RandomLayoutOptions::WithOtherFaults only chooses between the two
// ways the main stream drew (see there), and the kept reproductions name the one they were found
// with.
constexpr bool OtherFaultsMended = false;
constexpr bool LaterFaultsMended = false;

constexpr uint64_t FixedSeed = 20261217;
constexpr int FixedCount = 40;
// At most this many failing layouts are reported in full per run.
constexpr int ReportedFailures = 5;

struct PlacedObject {
    int Page = 0;
    std::string Name;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    std::string Text;  // the lines joined by "|"
    std::string First; // the first line, trimmed
};

std::string Utf8(const AnsiString& text) {
    return cp936::ToUtf8(text);
}

std::vector<PlacedObject> PlacedObjects(TKXReport& report) {
    std::vector<PlacedObject> placed;
    TKXEndPages& pages = report.EndPages();
    for (int i = 0; i < pages.Count(); ++i) {
        TKXEndPage& page = *pages.Pages(i);
        page.StreamToObjects(false);
        for (const TKXView* view : page.DecodedPage()->ViewObjects()) {
            PlacedObject object;
            object.Page = i + 1;
            object.Name = Utf8(view->Name());
            object.Left = view->mmLeft;
            object.Top = view->mmTop;
            object.Width = view->mmWidth;
            object.Height = view->mmHeight;
            for (int k = 0; k < view->Memo().Count(); ++k) {
                AnsiString line = view->Memo().Strings(k);
                if (!line.empty() && line[0] == '\x01') line.erase(0, 1);
                object.Text += (k ? "|" : "") + Utf8(line);
                if (k == 0) object.First = Utf8(Trim(line));
            }
            placed.push_back(object);
        }
        page.FreeObjects();
    }
    return placed;
}

std::string Rect(const PlacedObject& o) {
    return o.Name + " (" + std::to_string(o.Left) + "," + std::to_string(o.Top) + " " + std::to_string(o.Width) +
           "x" + std::to_string(o.Height) + " \"" + o.Text + "\")";
}

class RandomLayoutTest : public BuildTest {
  protected:
    struct ExportCheck {
        std::string Layout;
        QString Html, Xls;
        std::vector<AnsiString> Shown;
    };

    std::vector<std::string> FViolations;
    std::vector<ExportCheck> FExports;
    std::unique_ptr<QTemporaryDir> FFolder;
    std::map<std::string, int> FRuleCounts;
    int FFailures = 0;

    void Violation(const std::string& rule, const std::string& text) {
        FViolations.push_back(rule + ": " + text);
    }

    // A fresh report, page and tables for the next layout.
    void Fresh() {
        Report->EndPages().Clear();
        Report.reset();
        Sources.clear();
        Tables.clear();
        BuildTest::SetUp();
        Report->OnShowError = [this](const AnsiString& text) { Violation("error", Utf8(text)); };
    }

    // The build driver shows a build's error in a box; built here without it, the error would
    // pass for pages that simply end early.
    void CheckBuildError(const std::string& passes) {
        if (Report->ErrorFlag)
            Violation("error", "the build in " + passes + " ends with: " + Utf8(Report->ErrorText));
    }

    void CheckOrder(const RandomLayout& layout, const std::vector<PlacedObject>& placed) {
        std::vector<std::string> events;
        std::set<std::string> seen;
        for (const PlacedObject& o : placed) {
            if (!layout.EventObjects.count(o.Name)) continue;
            // The part of a split memo above the break that holds none of its lines prints no text.
            if (o.First.empty()) continue;
            if (layout.ReprintedHeaders.count(o.Name) && seen.count(o.First)) continue;
            seen.insert(o.First);
            events.push_back(o.First);
        }
        if (events == layout.Events) return;
        size_t i = 0;
        while (i < events.size() && i < layout.Events.size() && events[i] == layout.Events[i])
            ++i;
        std::string context;
        for (size_t k = i >= 2 ? i - 2 : 0; k < std::min(events.size(), i + 3); ++k)
            context += " " + events[k];
        Violation("order", "printed " + std::to_string(events.size()) + " events, expected " +
                               std::to_string(layout.Events.size()) + "; at " + std::to_string(i) + " expected \"" +
                               (i < layout.Events.size() ? layout.Events[i] : "(end)") + "\", printed:" + context);
    }

    // A header printed twice in one page column (headers lie at their band's left edge, so the
    // same left is the same column) has a row or a footer between the two printings.
    void CheckRepeatedHeaders(const RandomLayout& layout, const std::vector<PlacedObject>& placed) {
        std::map<std::tuple<int, int32_t, std::string>, std::string> open; // page, left, header -> text
        for (const PlacedObject& o : placed) {
            if (!layout.EventObjects.count(o.Name)) continue;
            const std::tuple<int, int32_t, std::string> key{o.Page, o.Left, o.Name};
            const std::string& band = layout.Objects.at(o.Name).Band;
            if (band.rfind("GroupHeader", 0) != 0 && band != "DetailHeader") {
                // A row or footer: the headers above it in its column are followed.
                std::erase_if(open, [&](const auto& entry) {
                    return std::get<0>(entry.first) == o.Page && std::get<1>(entry.first) <= o.Left;
                });
                continue;
            }
            const auto it = open.find(key);
            if (it != open.end() && it->second == o.First)
                Violation("order",
                          "page " + std::to_string(o.Page) + ": \"" + o.First +
                              "\" prints twice in one column with no row or footer between: " + Rect(o));
            open[key] = o.First;
        }
    }

    void CheckPlacement(const RandomLayout& layout, const std::vector<PlacedObject>& placed, int pages) {
        std::map<int, std::vector<const PlacedObject*>> byPage;
        for (const PlacedObject& o : placed)
            byPage[o.Page].push_back(&o);
        // (A NewPageAfter on the last band printed leaves the last page empty.)
        for (int page = 1; page < pages; ++page)
            if (!byPage.count(page)) Violation("top", "page " + std::to_string(page) + " is empty");
        for (const auto& [page, objects] : byPage) {
            const std::string on = "page " + std::to_string(page) + ": ";
            int32_t firstTop = INT32_MAX;
            for (const PlacedObject* o : objects) {
                const auto it = layout.Objects.find(o->Name);
                if (it == layout.Objects.end()) {
                    Violation("overlap", on + "an object the layout does not have: " + Rect(*o));
                    continue;
                }
                if (it->second.Free) continue;
                if (o->Left < 0 || o->Top < 0 || o->Left + o->Width > PageWidthMM || o->Top + o->Height > PageHeightMM)
                    Violation("overlap", on + "outside the page: " + Rect(*o));
                // The part of a split print on the next sheet goes on from its top, whatever its
                // objects' design offsets.
                // (The column footer prints where the list ends: at the top of a page the list
                // left before.)
                if (!it->second.Overlay && (!it->second.AtBottom || it->second.Band == "ColumnFooter1"))
                    firstTop = std::min(firstTop, std::max(o->Top - it->second.OffsetY, std::min(o->Top, 0)));
            }
            if (firstTop != INT32_MAX && firstTop != 0)
                Violation("top", on + "the first band prints at " + std::to_string(firstTop));
            for (size_t i = 0; i < objects.size(); ++i)
                for (size_t j = i + 1; j < objects.size(); ++j) {
                    const PlacedObject &a = *objects[i], &b = *objects[j];
                    const bool meet = a.Left < b.Left + b.Width && b.Left < a.Left + a.Width &&
                                      a.Top < b.Top + b.Height && b.Top < a.Top + a.Height;
                    if (!meet) continue;
                    const auto ia = layout.Objects.find(a.Name), ib = layout.Objects.find(b.Name);
                    if (ia == layout.Objects.end() || ib == layout.Objects.end()) continue;
                    if (ia->second.Overlay || ib->second.Overlay || ia->second.Free || ib->second.Free) continue;
                    // Memos laid over each other in the design overlap in every print of their
                    // band, also in the parts of a split one, which go on from one top: their
                    // texts end with the same record number.
                    const auto record = [](const std::string& text) { return text.substr(text.rfind(' ') + 1); };
                    if (ia->second.Band == ib->second.Band && ia->second.OverlapGroup != 0 &&
                        ia->second.OverlapGroup == ib->second.OverlapGroup &&
                        (a.Top - ia->second.OffsetY == b.Top - ib->second.OffsetY ||
                         (!record(a.First).empty() && record(a.First) == record(b.First))))
                        continue;
                    Violation("overlap", on + Rect(a) + " overlaps " + Rect(b));
                }
            // A band print takes its band's height at least, below its objects too: the objects
            // of a later print lie below that (beside it in another column). A print is known by
            // its band's key text, which a split print's part on the next sheet does not repeat.
            for (size_t i = 0; i < objects.size(); ++i)
                for (size_t j = 0; j < objects.size(); ++j) {
                    const PlacedObject &a = *objects[i], &b = *objects[j];
                    const auto ia = layout.Objects.find(a.Name), ib = layout.Objects.find(b.Name);
                    if (i == j || ia == layout.Objects.end() || ib == layout.Objects.end()) continue;
                    const RandomLayoutObject &oa = ia->second, &ob = ib->second;
                    if (oa.Overlay || ob.Overlay || oa.AtBottom || ob.AtBottom || oa.Free || ob.Free ||
                        !layout.EventObjects.count(a.Name))
                        continue;
                    const int32_t top = a.Top - oa.OffsetY, otherTop = b.Top - ob.OffsetY;
                    if (oa.Band == ob.Band && top == otherTop) continue; // one print
                    const auto height = layout.BandHeights.find(oa.Band);
                    if (height == layout.BandHeights.end()) continue;
                    const bool across = a.Left < b.Left + b.Width && b.Left < a.Left + a.Width;
                    if (across && top <= b.Top && b.Top < top + height->second)
                        Violation("overlap", on + Rect(b) + " lies inside the print of " + oa.Band + " at " +
                                                 std::to_string(top) + ", " + std::to_string(height->second) + " high");
                }
        }
    }

    // One band print: the objects of one band printed together, in print order.
    struct Print {
        int Page = 0;
        std::string Band;
        int Column = 0;      // page column, then band column: 0 to 3
        int32_t Top = 0, Bottom = 0;
        // Where the print ends at the least: a band that may split takes its designed height
        // unless the page ends before that.
        int32_t Extent = 0;
        std::string Key;     // the text of its band's event object, if it has one
        bool Event = false;  // holds its band's event object
        bool AtBottom = false;
    };

    static int ColumnOf(const RandomLayout& layout, const std::string& band, int32_t left) {
        const int page = layout.PageColumns > 1 && left >= PageWidthMM / 2 ? 1 : 0;
        const int32_t start = page ? PageWidthMM / 2 : 0;
        // Objects of the first band column end well before the second one starts.
        const int bandColumn =
            layout.BandColumns > 1 && layout.RecordBands.count(band) && left - start >= layout.BandColumnStride - 3000;
        return page * 2 + bandColumn;
    }

    static std::vector<Print> Prints(const RandomLayout& layout, const std::vector<PlacedObject>& placed) {
        std::vector<Print> prints;
        for (const PlacedObject& o : placed) {
            const auto it = layout.Objects.find(o.Name);
            if (it == layout.Objects.end() || it->second.Overlay || it->second.Free) continue;
            const RandomLayoutObject& where = it->second;
            const int32_t top = std::max(o.Top - where.OffsetY, std::min(o.Top, 0));
            const bool event = layout.EventObjects.count(o.Name) > 0;
            const int column = ColumnOf(layout, where.Band, o.Left);
            Print* last = prints.empty() ? nullptr : &prints.back();
            // The parts of a split print on the next sheet go on from its top, whatever their
            // design offsets.
            const bool same = last && last->Page == o.Page && last->Band == where.Band && last->Column == column &&
                              !(event && last->Event) && (last->Top == top || layout.Split.count(where.Band));
            if (!same) {
                prints.push_back({o.Page, where.Band, column, top, top, top, "", false, where.AtBottom});
                last = &prints.back();
                const auto height = layout.BandHeights.find(where.Band);
                if (height != layout.BandHeights.end()) last->Bottom = top + height->second;
            }
            last->Bottom = std::max(last->Bottom, o.Top + o.Height);
            const auto split = layout.Split.find(where.Band);
            last->Extent = std::max(last->Bottom, split == layout.Split.end()
                                                      ? last->Bottom
                                                      : std::min(last->Top + split->second, PageHeightMM));
            if (event) {
                last->Event = true;
                last->Key = o.First;
            }
        }
        // A title's sub-report whose rows run onto a later sheet or page column: the list goes on
        // as far below their last one there as the title reaches below the sub-report.
        const auto title = std::ranges::find(prints, std::string("Title"), &Print::Band);
        const auto rows =
            std::ranges::find(prints.rbegin(), prints.rend(), std::string("SubData"), &Print::Band);
        if (title != prints.end() && rows != prints.rend() &&
            (rows->Page > title->Page || (rows->Page == title->Page && rows->Column / 2 > title->Column / 2)))
            rows->Extent = std::max(rows->Extent, rows->Bottom + layout.SubReportRest);
        return prints;
    }

    // The page header and footer on every page they belong to; nothing below the page footer's
    // top or the page's foot.
    void CheckMargins(const RandomLayout& layout, const std::vector<PlacedObject>& placed,
                      const std::vector<Print>& prints, int pages) {
        std::map<int, int> headers, footers, objects;
        bool titleRunsOver = false;
        for (const PlacedObject& o : placed) {
            ++objects[o.Page];
            if (o.Name == "SubText" && o.Page > 1) titleRunsOver = true;
            if (o.Name == "PageText") ++headers[o.Page];
            if (o.Name == "FooterText") ++footers[o.Page];
        }
        const bool header = layout.Objects.count("PageText"), footer = layout.Objects.count("FooterText");
        // The page header of the first page prints below the title where the title's output (its
        // sub-report's rows too) stays in page column 1 and leaves it room there (and the column
        // footer's below it); otherwise it starts page 2, at its top: it spans the page.
        if (header) {
            int32_t titleEnd = 0;
            int column = 0;
            for (const Print& print : prints) {
                if (print.Page != 1 || (print.Band != "Title" && print.Band != "SubData")) continue;
                if (print.Column / 2 > column) titleEnd = 0;
                column = std::max(column, print.Column / 2);
                titleEnd = std::max(titleEnd, print.Extent);
            }
            if (column > 0 || titleEnd + layout.BandHeights.at("PageHeader1") + layout.ColumnFooter >
                                  BottomLimit(layout, 1, placed))
                titleRunsOver = true;
        }
        for (const PlacedObject& o : placed)
            if (o.Name == "PageText" && (o.Left != 0 || (o.Page > 1 && o.Top != 0)))
                Violation("margins", "page " + std::to_string(o.Page) + ": the page header prints at " +
                                         std::to_string(o.Left) + "," + std::to_string(o.Top) +
                                         ", not across the page at its top");
        for (int page = 1; page <= pages; ++page) {
            // (A NewPageAfter on the last band printed may leave the last page empty.)
            if (page == pages && !objects.count(page)) continue;
            const std::string on = "page " + std::to_string(page) + ": ";
            // A title with NewPageAfter has the first page to itself, as has one whose sub-report
            // runs over its sheet or fills it.
            const bool first = layout.PageHeaderOnFirst && !layout.BreakAfter.count("Title") && !titleRunsOver;
            const int expectHeader = header && (page > 1 || first) ? 1 : 0;
            if (headers[page] != expectHeader)
                Violation("margins", on + "the page header prints " + std::to_string(headers[page]) + " times, expected " +
                                         std::to_string(expectHeader));
            const bool footerHere = footer && (page > 1 || layout.FooterOnFirst) && (page < pages || layout.FooterOnLast);
            if (footers[page] != (footerHere ? 1 : 0))
                Violation("margins", on + "the page footer prints " + std::to_string(footers[page]) + " times");
        }
        for (const Print& print : prints) {
            // The list leaves room for the column footer below it; the summary follows that.
            const bool list = !print.AtBottom && print.Band != "Summary" && print.Band != "PageHeader1" &&
                              print.Band != "ColumnHeader1";
            const int32_t limit = print.Band == "PageFooter1"
                                      ? PageHeightMM
                                      : BottomLimit(layout, print.Page, placed) - (list ? layout.ColumnFooter : 0);
            if (print.Bottom > limit)
                Violation("margins", "page " + std::to_string(print.Page) + ": the print of " + print.Band + " at " +
                                         std::to_string(print.Top) + " ends at " + std::to_string(print.Bottom) +
                                         ", below the bottom limit " + std::to_string(limit));
        }
    }

    static int32_t BottomLimit(const RandomLayout& layout, int page, const std::vector<PlacedObject>& placed) {
        const auto footer = layout.BandHeights.find("PageFooter1");
        if (footer == layout.BandHeights.end()) return PageHeightMM;
        // The first page leaves the footer its room where it does not print.
        if (page == 1 && !layout.FooterOnFirst) return PageHeightMM - footer->second;
        for (const PlacedObject& o : placed)
            if (o.Page == page && o.Name == "FooterText") return PageHeightMM - footer->second;
        return PageHeightMM;
    }

    // Where the records of a page stop: above the page footer's room, also on a page the footer
    // leaves out (the first, the last), as no page knows while its records print that it is the
    // last one.
    static int32_t RecordLimit(const RandomLayout& layout) {
        const auto footer = layout.BandHeights.find("PageFooter1");
        return footer == layout.BandHeights.end() ? PageHeightMM : PageHeightMM - footer->second;
    }

    // Prints that do not start what follows on a page: the page's own headers and headers printed
    // again there.
    static bool Repeated(const RandomLayout& layout, const Print& print, const std::set<std::string>& seen) {
        if (layout.PageStart.count(print.Band)) return true;
        if (print.Event && seen.count(print.Key)) {
            for (const std::string& name : layout.ReprintedHeaders)
                if (layout.Objects.at(name).Band == print.Band) return true;
        }
        return false;
    }

    // No page holds only what every page repeats (its header and footer, the column header and
    // footer, headers printed again): the last may, after a NewPageAfter on the last band.
    void CheckBlankPages(const RandomLayout& layout, const std::vector<Print>& prints, int pages) {
        std::set<std::string> seen;
        std::set<int> content;
        for (const Print& print : prints) {
            const bool repeated = Repeated(layout, print, seen);
            if (print.Event) seen.insert(print.Key);
            if (!repeated && print.Band != "PageFooter1" && print.Band != "ColumnFooter1") content.insert(print.Page);
        }
        // (A report with nothing to print but its headers has one such page.)
        const bool lastMayBeBlank = !layout.BreakAfter.empty() || !layout.RecordEnds.empty() || layout.Events.empty();
        for (int page = 1; page <= pages; ++page)
            if (!content.count(page) && (page < pages || !lastMayBeBlank))
                Violation("blank", "page " + std::to_string(page) + " holds only what every page repeats");
    }

    // No page but the last ends where the next page's first print would still fit.
    void CheckFull(const RandomLayout& layout, const std::vector<PlacedObject>& placed,
                   const std::vector<Print>& prints) {
        if (layout.ForcedBreaks) return;
        // A band that may split needs room for a line or two of it.
        constexpr int32_t SplitPart = 15000;
        std::set<std::string> seen;
        for (size_t i = 0; i < prints.size();) {
            const int page = prints[i].Page;
            size_t end = i;
            while (end < prints.size() && prints[end].Page == page)
                ++end;
            for (size_t k = i; k < end; ++k)
                if (prints[k].Event) seen.insert(prints[k].Key);
            if (end == prints.size()) break;
            const Print* last = nullptr;
            std::string lastKey;
            for (size_t k = i; k < end; ++k) {
                if (prints[k].AtBottom) continue;
                last = &prints[k];
                if (prints[k].Band == "Data" && prints[k].Event) lastKey = prints[k].Key;
            }
            // A data header printed again above the next page's first print would have printed
            // above it on this page too.
            const Print* next = nullptr;
            int32_t above = 0, groupsAbove = 0;
            for (size_t k = end; k < prints.size() && prints[k].Page == prints[end].Page && !next; ++k) {
                if (prints[k].AtBottom) continue;
                if (!Repeated(layout, prints[k], seen))
                    next = &prints[k];
                else if (prints[k].Band == "DataHeader" || prints[k].Band == "DetailHeader")
                    above += prints[k].Bottom - prints[k].Top;
                else if (prints[k].Band.rfind("GroupHeader", 0) == 0)
                    groupsAbove += prints[k].Bottom - prints[k].Top;
            }
            bool breakAfter = false;
            for (size_t k = i; k < end; ++k)
                breakAfter = breakAfter || layout.BreakAfter.count(prints[k].Band);
            i = end;
            if (!last || !next || prints[end].Page != page + 1 || breakAfter) continue;
            // A header with NewPageAfter starts its group on a page of its own; a kept region moves
            // on whole, and leaves its master behind when it is taller than a page.
            if (layout.BreakAfter.count(last->Band) || layout.BreakAfter.count(next->Band)) continue;
            if (layout.Kept.count(last->Band) || layout.Kept.count(next->Band)) continue;
            // A record kept with the data footer moves on where the two do not fit.
            if (layout.Kept.count("DataFooter") && (next->Band == "Data" || next->Band == "DataFooter")) continue;
            // A record's NewPageAfter breaks the page after its child band and its sub-report's
            // last row, as a title's does.
            if (layout.BreakAfter.count("Data") && (last->Band == "Child1" || last->Band == "RowSubData")) continue;
            // A title's NewPageAfter breaks the page after its sub-report's last row.
            if (layout.BreakAfter.count("Title") && layout.SubRows && last->Band == "SubData" &&
                last->Key == layout.Keys.back())
                continue;
            if (layout.BreakKeys.count(lastKey) || layout.BreakKeys.count(next->Key)) continue;
            // A first page's header that found no room below the title (the margins rule sees
            // that it did not) ends page 1 where it would have printed: it heads page 2.
            if (page == 1 && layout.PageHeaderOnFirst && layout.Objects.count("PageText") &&
                std::ranges::none_of(prints, [](const Print& p) { return p.Page == 1 && p.Band == "PageHeader1"; }))
                continue;
            // A record with NewPageAfter ends its page when records follow, though they print nothing.
            if (layout.RecordEnds.count(last->Key)) continue;
            // The rest of a print split at the page's foot.
            const bool split = layout.Split.count(next->Band) > 0;
            if (split && (!next->Event || next->Key.empty() || seen.count(next->Key))) continue;
            // The room in the page column where the page's last print lies, or in the second page
            // column when that stays empty: the page's header, its title and the column header
            // lie at the top of every column.
            const int pageColumn = layout.PageColumns > 1 && last->Column / 2 == 0 ? 1 : last->Column / 2;
            int32_t used = 0;
            for (const Print& print : prints)
                if (print.Page == page && !print.AtBottom &&
                    (print.Column / 2 == pageColumn || print.Band == "PageHeader1" || print.Band == "Title" ||
                     print.Band == "ColumnHeader1"))
                    used = std::max(used, print.Extent);
            // The title goes on below its sub-report's last row as far as it reaches below the
            // sub-report (6000 high at the title's top), on the page where that row printed.
            const auto title = layout.BandHeights.find("Title");
            if (layout.SubRows && title != layout.BandHeights.end())
                for (const Print& print : prints)
                    if (print.Page == page && print.Band == "SubData" && print.Key == layout.Keys.back())
                        used = std::max(used, print.Top + title->second);
            const int32_t room = BottomLimit(layout, page, placed) - used;
            // In a kept group that goes on past a page, a record goes on with its sub-report's rows
            // as one print: it needs their room too.
            int32_t nextBottom = next->Bottom;
            if (next->Band == "Data" && std::ranges::any_of(layout.Kept, [](const std::string& band) {
                    return band.rfind("GroupHeader", 0) == 0;
                }))
                for (const Print* row = next + 1; row < prints.data() + prints.size() && row->Page == next->Page &&
                                                  row->Band == "RowSubData";
                     ++row)
                    nextBottom = std::max(nextBottom, row->Bottom);
            int32_t needed = layout.ColumnFooter + above +
                             (split ? std::min(next->Bottom - next->Top, SplitPart) : nextBottom - next->Top);
            // The group headers printed again above it would head a page column of this page too.
            if (pageColumn != last->Column / 2) needed += groupsAbove;
            // A column header that a tall title left no room for on the page comes first.
            const auto columnHeader = layout.BandHeights.find("ColumnHeader1");
            if (columnHeader != layout.BandHeights.end() &&
                std::none_of(prints.begin(), prints.end(), [page](const Print& print) {
                    return print.Page == page && print.Band == "ColumnHeader1";
                }))
                needed += columnHeader->second;
            if (room >= needed)
                Violation("full", "page " + std::to_string(page) + " ends " + std::to_string(room) +
                                      " above its bottom limit after " + last->Band + " \"" + last->Key +
                                      "\", where the next page's first print (" + next->Band + " \"" + next->Key +
                                      "\", " + std::to_string(next->Bottom - next->Top) + " high) would fit");
        }
    }

    // No band column is empty while a later one holds records.
    void CheckColumns(const RandomLayout& layout, const std::vector<Print>& prints) {
        if (layout.BandColumns < 2) return;
        std::set<std::pair<int, int>> used; // page and column
        for (const Print& print : prints)
            if (layout.RecordBands.count(print.Band)) used.insert({print.Page, print.Column});
        for (const auto& [page, column] : used)
            if (column % 2 == 1 && !used.count({page, column - 1}) && !layout.ForcedBreaks && !layout.BreakAfter.count("Data"))
                Violation("columns", "page " + std::to_string(page) + ": the first band column is empty beside records");
        if (!layout.BandColumnsDown || layout.ForcedBreaks) return;
        for (const std::string& band : layout.BreakAfter)
            if (band != "Title") return;
        // Records going down the band columns, with nothing else between them but what a new
        // page repeats: a record goes on in the next band column, and to the next page only
        // from the last one. A run of records starts its band columns at its first record's top
        // on the page (or in band column 1 again): what does not fit at that height in band
        // column 2 either goes on on the next page from band column 1.
        const int lastColumn = layout.PageColumns * 2 - 1;
        // Whether the record at prints[at] (with its child, when kept with it) has room in one of
        // the band columns `from` to `to` of `page`, below what the column holds there. A kept
        // region moved to a page lies above the records that follow it in both band columns; a
        // band column without room for the next record below it is passed over.
        const auto room = [&](int page, int from, int to, size_t at) {
            // A record takes its designed height at the least.
            const auto designed = layout.BandHeights.find(prints[at].Band);
            int32_t needed = std::max(prints[at].Bottom - prints[at].Top,
                                      designed == layout.BandHeights.end() ? 0 : designed->second);
            if (layout.Kept.count("Data") && at + 1 < prints.size() && prints[at + 1].Band == "Child1" &&
                prints[at + 1].Page == prints[at].Page && prints[at + 1].Column == prints[at].Column)
                needed += prints[at + 1].Bottom - prints[at + 1].Top;
            // Each record kept with the data footer needs the footer's room below it.
            if (layout.Kept.count("DataFooter") && prints[at].Band == "Data") needed += layout.BandHeights.at("DataFooter");
            // The headers printed again above the record where it went on: a page column that
            // holds nothing yet would have them above it too.
            int32_t reprinted = 0;
            for (size_t i = at; i-- > 0 && prints[i].Page == prints[at].Page &&
                                prints[i].Column / 2 == prints[at].Column / 2 &&
                                (prints[i].Band.rfind("GroupHeader", 0) == 0 || prints[i].Band == "DataHeader");)
                reprinted += prints[i].Bottom - prints[i].Top;
            for (int column = from; column <= to; ++column) {
                // A second band column starts where the last run of records in the first one
                // starts (below a header or footer printed between two runs), whatever an
                // earlier run left in it above. Page columns start below the title, the page
                // header and the column header.
                int32_t used = 0, runTop = -1, shared = 0;
                bool inRun = false, empty = true;
                for (size_t i = 0; i < at; ++i) {
                    const Print& print = prints[i];
                    if (print.Page != page || print.AtBottom) continue;
                    if (print.Band == "Title" || print.Band == "PageHeader1" || print.Band == "ColumnHeader1")
                        shared = std::max(shared, print.Extent);
                    if (print.Column / 2 == column / 2) empty = false;
                    if (print.Column == column) used = std::max(used, print.Extent);
                    if (column % 2 == 1 && print.Column == column - 1) {
                        const bool record = layout.RecordBands.count(print.Band) > 0;
                        if (record && !inRun) runTop = print.Top;
                        inRun = record;
                    }
                }
                if (runTop >= 0) used = std::max(used, runTop);
                if (empty && column / 2 > 0) used = std::max(used, shared + reprinted);
                if (used + needed + layout.ColumnFooter <= RecordLimit(layout)) return true;
            }
            return false;
        };
        std::set<std::string> seen;
        const Print* before = nullptr;
        std::string beforeKey;
        for (size_t at = 0; at < prints.size(); ++at) {
            const Print& print = prints[at];
            if (print.AtBottom) continue;
            if (print.Event) {
                if (Repeated(layout, print, seen)) continue;
                seen.insert(print.Key);
            } else if (layout.PageStart.count(print.Band)) {
                continue;
            }
            if (!layout.RecordBands.count(print.Band)) {
                before = nullptr;
                continue;
            }
            if (print.Band == "Data" && print.Event) beforeKey = print.Key;
            if (before && print.Page == before->Page + 1 && before->Column != lastColumn &&
                !layout.BreakKeys.count(beforeKey) && room(before->Page, before->Column + 1, lastColumn, at))
                Violation("columns", "page " + std::to_string(before->Page) + " ends in band column " +
                                         std::to_string(before->Column + 1) + " of " + std::to_string(lastColumn + 1) +
                                         " and the records go on on the next page with " + print.Band + " \"" +
                                         print.Key + "\"");
            if (before && print.Page == before->Page && print.Column > before->Column + 1 &&
                room(print.Page, before->Column + 1, print.Column - 1, at))
                Violation("columns", "page " + std::to_string(print.Page) + ": the records skip a band column");
            // Read down the band columns, the records of a run keep their order: none goes back to
            // a band column left of the one before it.
            if (before && print.Page == before->Page && print.Column < before->Column)
                Violation("columns", "page " + std::to_string(print.Page) + ": " + print.Band + " \"" + print.Key +
                                         "\" goes back to band column " + std::to_string(print.Column + 1) +
                                         " from " + std::to_string(before->Column + 1));
            before = &print;
        }
    }

    // In band columns, what follows the records of a page column prints below the tallest of its
    // band columns: a header or footer beside a band column's records would read as one of them.
    void CheckBelowRecords(const RandomLayout& layout, const std::vector<Print>& prints) {
        if (layout.BandColumns < 2) return;
        std::map<std::pair<int, int>, const Print*> lowest; // page and page column
        for (const Print& print : prints) {
            if (print.AtBottom) continue;
            const std::pair<int, int> at{print.Page, print.Column / 2};
            const auto it = lowest.find(at);
            if (layout.RecordBands.count(print.Band)) {
                if (it == lowest.end() || it->second->Bottom < print.Bottom) lowest[at] = &print;
            } else if (it != lowest.end() && print.Top < it->second->Bottom) {
                Violation("beside", "page " + std::to_string(print.Page) + ": " + print.Band + " \"" + print.Key +
                                        "\" prints at " + std::to_string(print.Top) + ", beside " +
                                        it->second->Band + " \"" + it->second->Key + "\" down to " +
                                        std::to_string(it->second->Bottom));
            }
        }
    }

    // A header that prints on every page (ReprintOnNewPage) heads each page column its list goes
    // on in: above the first row there that goes on from an earlier page column, its group's
    // header with the group's text, the data header, and the detail header of the master whose
    // details go on.
    void CheckReprints(const RandomLayout& layout, const std::vector<Print>& prints) {
        std::set<std::string> levels; // the group header bands printed again
        for (const std::string& name : layout.ReprintedHeaders)
            if (layout.Objects.count(name) && layout.Objects.at(name).Band.rfind("GroupHeader", 0) == 0)
                levels.insert(layout.Objects.at(name).Band);
        const bool dataHeader = layout.PageStart.count("DataHeader") > 0;
        const bool detailHeader = layout.PageStart.count("DetailHeader") > 0;
        if (levels.empty() && !dataHeader && !detailHeader) return;
        std::map<std::string, std::string> group;  // group header band -> the text of the group open
        std::string master;                        // the detail header text of the master open
        std::pair<int, int> lastRow{0, -1}, lastDetail{0, -1};  // page and page column
        for (size_t i = 0; i < prints.size(); ++i) {
            const Print& print = prints[i];
            if (print.Event && print.Band.rfind("GroupHeader", 0) == 0) group[print.Band] = print.Key;
            if (print.Event && print.Band == "DetailHeader") master = print.Key;
            const bool row = print.Band == "Data" || print.Band == "Child1";
            const bool detail = print.Band == "Detail";
            if (!row && !detail) continue;
            const std::pair<int, int> at{print.Page, print.Column / 2};
            std::pair<int, int>& last = row ? lastRow : lastDetail;
            const bool goesOn = last.second >= 0 && last != at;
            last = at;
            if (!goesOn) continue;
            // What this page column holds above the row.
            const auto above = [&](const std::string& band, const std::string& key) {
                for (size_t k = i; k-- > 0;) {
                    const Print& p = prints[k];
                    if (p.Page != at.first) return false;
                    if (p.Column / 2 == at.second && p.Band == band && (key.empty() || p.Key == key)) return true;
                }
                return false;
            };
            const std::string on = "page " + std::to_string(at.first) + ", page column " +
                                   std::to_string(at.second + 1) + ": " + print.Band + " \"" + print.Key + "\" ";
            if (row) {
                for (const std::string& band : levels)
                    if (group.count(band) && !above(band, group[band]))
                        Violation("reprint", on + "goes on without " + band + " \"" + group[band] + "\" above it");
                if (dataHeader && !above("DataHeader", ""))
                    Violation("reprint", on + "goes on without the data header above it");
            } else if (detailHeader && !master.empty() && !above("DetailHeader", master)) {
                Violation("reprint", on + "goes on without the detail header \"" + master + "\" above it");
            }
        }
    }

    // What is kept together (a group with KeepTogether, a master record with its details, a
    // record with its KeepChild child, a last detail with its KeepFooter footer) does not break
    // over two page columns (or band columns) where all of it fits in the one it went on in.
    void CheckKeeps(const RandomLayout& layout, const std::vector<Print>& prints) {
        if (layout.Kept.empty() || layout.ForcedBreaks) return;
        // Prints of the list that a page column repeats or ends with belong to no region.
        std::set<std::string> seen;
        std::vector<bool> own(prints.size());
        for (size_t i = 0; i < prints.size(); ++i) {
            const Print& print = prints[i];
            const bool repeated = Repeated(layout, print, seen);
            if (print.Event) seen.insert(print.Key);
            own[i] = !repeated && !print.AtBottom && print.Band.rfind("Page", 0) != 0 &&
                     print.Band.rfind("Column", 0) != 0 && print.Band != "Title" && print.Band != "SubData" &&
                     print.Band != "Summary";
        }
        const auto unit = [&](const Print& print) {
            return std::pair<int, int>{print.Page, layout.Kept.count("Data") && layout.BandColumns > 1
                                                       ? print.Column
                                                       : print.Column / 2};
        };
        // The prints from..to (their own ones) as one region named `what`.
        const auto check = [&](size_t from, size_t to, const std::string& what) {
            // Its height: from its first print's top to its last one's foot in each page column.
            std::map<std::pair<int, int>, std::pair<int32_t, int32_t>> spans;
            size_t second = prints.size();
            for (size_t i = from; i <= to; ++i) {
                if (!own[i]) continue;
                const Print& print = prints[i];
                if (layout.BreakAfter.count(print.Band) || layout.BreakKeys.count(print.Key) ||
                    layout.RecordEnds.count(print.Key))
                    return;
                const auto at = unit(print);
                if (!spans.empty() && !spans.count(at) && second == prints.size()) second = i;
                const auto [it, fresh] = spans.insert({at, {print.Top, print.Bottom}});
                it->second = {std::min(it->second.first, print.Top), std::max(it->second.second, print.Bottom)};
            }
            if (spans.size() < 2) return;
            // One that starts its page column (below what the column repeats) moved there once
            // already, or had nowhere to go.
            bool below = false;
            for (size_t i = 0; i < from && !below; ++i)
                below = own[i] && unit(prints[i]) == unit(prints[from]);
            if (!below) return;
            int32_t height = 0;
            for (const auto& [at, span] : spans)
                height += span.second - span.first;
            // The room of the page column it went on in, below what that column repeats above it.
            const Print& next = prints[second];
            const int32_t room = RecordLimit(layout) - layout.ColumnFooter - next.Top;
            if (height <= room)
                Violation("keep", "page " + std::to_string(prints[from].Page) + ": " + what + " (" +
                                      std::to_string(height) + " high) breaks to page " + std::to_string(next.Page) +
                                      " at " + next.Band + " \"" + next.Key + "\" though it fits in the " +
                                      std::to_string(room) + " there");
        };
        bool firstGroup = true;
        for (size_t i = 0; i < prints.size(); ++i) {
            if (!own[i]) continue;
            const Print& print = prints[i];
            const std::string& band = print.Band;
            if (band == "DataFooter" && layout.Kept.count("DataFooter") && !layout.Split.count("Data")) {
                // The last record (from its first print, its child too) with the footer.
                size_t last = i;
                while (last > 0 && !(own[last - 1] && prints[last - 1].Band == "Data" && prints[last - 1].Event))
                    --last;
                // (The record keeps room for the data footer only: group footers printing between
                // the two may leave it none.)
                const bool between = std::any_of(prints.begin() + long(last), prints.begin() + long(i),
                                                 [](const Print& p) { return p.Band.rfind("GroupFooter", 0) == 0; });
                if (last > 0 && !between)
                    check(last - 1, i, "the data footer with the last record \"" + prints[last - 1].Key + "\"");
                continue;
            }
            if (!print.Event) continue;
            if (band.rfind("GroupHeader", 0) == 0) {
                const bool first = std::exchange(firstGroup, false) && band == "GroupHeader1";
                // Only the outermost kept level: an inner one goes where its outer one is pasted.
                const int level = band.back() - '0';
                bool outer = false;
                for (int l = 1; l < level; ++l)
                    outer = outer || layout.Kept.count("GroupHeader" + std::to_string(l));
                if (!layout.Kept.count(band) || first || outer || layout.BandColumns > 1) continue;
                // The group's header and rows: its footer closes the region and prints after it
                // (KeepFooter keeps it with the last row).
                size_t end = i;
                for (size_t k = i + 1; k < prints.size(); ++k) {
                    if (!own[k]) continue;
                    const Print& p = prints[k];
                    const bool group = p.Band.rfind("GroupHeader", 0) == 0 || p.Band.rfind("GroupFooter", 0) == 0;
                    if ((group && p.Band.back() - '0' <= level) || p.Band == "Summary" || p.Band == "DataFooter") break;
                    end = k;
                }
                check(i, end, "the group \"" + print.Key + "\"");
            } else if (band == "Data" && layout.Kept.count("Data") && !layout.Split.count("Data")) {
                // The record, then its child.
                size_t end = i;
                for (size_t k = i + 1; k < prints.size(); ++k) {
                    if (!own[k]) continue;
                    if (prints[k].Band == "Child1") end = k;
                    break;
                }
                check(i, end, "the record \"" + print.Key + "\" with its child");
            } else if (band == "Master" && layout.Kept.count("Master")) {
                size_t end = i;
                for (size_t k = i + 1; k < prints.size(); ++k) {
                    if (!own[k]) continue;
                    if (prints[k].Band == "Master" || prints[k].Band == "Summary") break;
                    end = k;
                }
                check(i, end, "the master \"" + print.Key + "\" with its details");
            } else if (band == "DetailFooter" && layout.Kept.count("Detail") && !layout.Kept.count("Master")) {
                size_t last = i;
                while (last > 0 && !own[last - 1])
                    --last;
                if (last > 0 && prints[last - 1].Band == "Detail")
                    check(last - 1, i, "the footer \"" + print.Key + "\" with its last detail");
            }
        }
    }

    // The column footer prints once in each page column that holds the list (title, headers,
    // rows, footers), below all of it, and nowhere else.
    void CheckColumnFooter(const RandomLayout& layout, const std::vector<Print>& prints, int pages) {
        if (!layout.ColumnFooter) return;
        std::map<std::pair<int, int>, std::vector<const Print*>> footers; // by page and page column
        std::map<std::pair<int, int>, int32_t> lowest;                    // where the list ends there
        for (const Print& print : prints) {
            const std::pair<int, int> at{print.Page, print.Column / 2};
            if (print.Band == "ColumnFooter1")
                footers[at].push_back(&print);
            else if (!print.AtBottom && print.Band != "Summary" && print.Band != "PageHeader1" &&
                     print.Band != "ColumnHeader1")
                lowest[at] = std::max(lowest.count(at) ? lowest[at] : 0, print.Bottom);
        }
        const auto where = [](const std::pair<int, int>& at) {
            return "page " + std::to_string(at.first) + ", page column " + std::to_string(at.second + 1) + ": ";
        };
        for (const auto& [at, bottom] : lowest) {
            const auto found = footers.find(at);
            const size_t count = found == footers.end() ? 0 : found->second.size();
            if (count != 1) {
                Violation("columns", where(at) + "the column footer prints " + std::to_string(count) +
                                         " times below the list, expected once");
                continue;
            }
            if (found->second.front()->Top < bottom)
                Violation("columns", where(at) + "the column footer prints at " +
                                         std::to_string(found->second.front()->Top) + ", above the list's end at " +
                                         std::to_string(bottom));
        }
        // A NewPageAfter on the last band leaves a last page with no list: the report's last
        // column footer prints there.
        for (const auto& [at, list] : footers)
            if (!lowest.count(at) && !(at == std::pair<int, int>{pages, 0} && list.size() == 1))
                Violation("columns", where(at) + "the column footer prints " + std::to_string(list.size()) +
                                         " times where no list prints");
    }

    // A cross-tab's cell prints once per row and column, in order, at its row key's page and top
    // and in its column's place.
    void CheckCrossTab(const RandomLayout& layout, const std::vector<PlacedObject>& placed) {
        if (layout.CrossColumns.empty()) return;
        std::map<std::string, std::pair<int, int32_t>> rows; // row number -> page and top of its key
        for (const PlacedObject& o : placed)
            if (o.Name == "RowKey" && o.First.size() == 6) rows[o.First.substr(1, 4)] = {o.Page, o.Top};
        std::vector<std::string> expected, printed;
        for (const std::string& key : layout.Keys)
            if (key[0] == 'K')
                for (const std::string& column : layout.CrossColumns)
                    expected.push_back("X" + key.substr(1, 4) + column);
        for (const PlacedObject& o : placed) {
            // (A blank row's cell has no row number.)
            if (o.Name != "CrossCell" || o.First.size() < 6) continue;
            printed.push_back(o.First);
            const auto column = std::find(layout.CrossColumns.begin(), layout.CrossColumns.end(), o.First.substr(5));
            const auto row = rows.find(o.First.substr(1, 4));
            if (column == layout.CrossColumns.end() || row == rows.end()) continue; // the sequence tells
            const int32_t left = layout.CrossLeft + int32_t(column - layout.CrossColumns.begin()) * layout.CrossWidth;
            if (row->second != std::pair<int, int32_t>{o.Page, o.Top} || o.Left != left)
                Violation("cross", "page " + std::to_string(o.Page) + ": " + Rect(o) +
                                       " is not beside its row (page " + std::to_string(row->second.first) +
                                       ", top " + std::to_string(row->second.second) + ") in its column at " +
                                       std::to_string(left));
        }
        if (printed == expected) return;
        size_t i = 0;
        while (i < printed.size() && i < expected.size() && printed[i] == expected[i])
            ++i;
        Violation("cross", "printed " + std::to_string(printed.size()) + " cells, expected " +
                               std::to_string(expected.size()) + "; at " + std::to_string(i) + " expected " +
                               (i < expected.size() ? expected[i] : "(end)") + ", printed " +
                               (i < printed.size() ? printed[i] : "(end)"));
    }

    // A script's change to a memo is in each print once.
    // The page header and footer show the number of the page they print on, and after two passes
    // the page count.
    void CheckPageNumbers(const std::vector<PlacedObject>& placed, int pages, bool twoPasses) {
        const std::string pass = twoPasses ? " in two passes" : " in one pass";
        for (const PlacedObject& o : placed) {
            const std::string page = std::to_string(o.Page);
            std::string expected;
            if (o.Name == "FooterText") {
                expected = "foot " + page;
            } else if (o.Name == "PageText") {
                expected = "page " + page;
                if (o.First.find(" of") != std::string::npos)
                    expected += twoPasses ? " of " + std::to_string(pages) : o.First.substr(o.First.find(" of"));
            } else {
                continue;
            }
            if (o.First != expected)
                Violation("numbers", "page " + page + pass + ": " + Rect(o) + ", expected \"" + expected + "\"");
        }
    }

    void CheckScripts(const RandomLayout& layout, const std::vector<PlacedObject>& placed, bool twoPasses) {
        for (const auto& [name, suffix] : layout.Suffixed) {
            const std::string pass = twoPasses ? " (two passes)" : " (one pass)";
            const std::string utf8 = Utf8(suffix);
            const auto occurrences = [&utf8](const std::string& text) {
                size_t count = 0;
                for (size_t at = text.find(utf8); at != std::string::npos; at = text.find(utf8, at + 1))
                    ++count;
                return count;
            };
            // A word-wrapped memo may break the suffix over two lines: it is counted in the lines
            // read on, also when a split record prints the two lines in two parts (the parts of
            // a record follow each other among the memo's prints).
            std::string all;
            size_t prints = 0;
            for (const PlacedObject& o : placed) {
                if (o.Name != name) continue;
                ++prints;
                std::string text = o.Text;
                std::erase(text, '|');
                all += text;
                if (const size_t count = occurrences(text); count > 1)
                    Violation("scripts", name + pass + " carries its script's suffix " + std::to_string(count) + " times: " + Rect(o));
            }
            const size_t total = occurrences(all);
            // A record split over pages carries it once: in its first part, or over the two parts
            // that hold the two lines it was broken over.
            const size_t expected =
                name == "RowWords" ? layout.Keys.size() - layout.SubRows - layout.RecordSubRows : prints;
            if (total != expected)
                Violation("scripts", name + pass + " carries its script's suffix " + std::to_string(total) +
                                         " times in all, expected " + std::to_string(expected));
        }
    }

    void CheckCalcs(const RandomLayout& layout, const std::vector<PlacedObject>& placed, bool twoPasses) {
        for (const auto& [name, calc] : layout.Calcs) {
            if (calc.TwoPassesOnly && !twoPasses) continue;
            const std::string pass = twoPasses ? " (two passes)" : " (one pass)";
            if (!calc.Groups.empty()) {
                // A header's calc memo: the group of its header print, by page, page column and
                // print top (the calc memos lie in the left half of their column).
                const std::string band = layout.Objects.at(name).Band;
                std::string headerName;
                for (const auto& [object, where] : layout.Objects)
                    if (where.Band == band && layout.EventObjects.count(object)) headerName = object;
                const auto column = [](const PlacedObject& o) { return o.Left >= PageWidthMM / 2; };
                std::map<std::tuple<int, bool, int32_t>, std::string> headers;
                for (const PlacedObject& o : placed)
                    if (o.Name == headerName) headers[{o.Page, column(o), o.Top}] = o.First;
                // SuppressRepeated hides a group's value equal to the one the print before showed.
                const std::string* before = nullptr;
                for (const PlacedObject& o : placed) {
                    if (o.Name != name) continue;
                    const auto header = headers.find({o.Page, column(o), o.Top});
                    if (header == headers.end()) {
                        Violation("calc", name + pass + " printed without its header: " + Rect(o));
                        continue;
                    }
                    const auto group = std::find(calc.Groups.begin(), calc.Groups.end(), header->second);
                    if (group == calc.Groups.end()) continue; // the order rule tells
                    const std::string& expected = calc.Values[size_t(group - calc.Groups.begin())];
                    const bool hidden = calc.RepeatsMayBeEmpty && o.First.empty() && before && *before == expected;
                    before = &expected;
                    if (o.First != expected && !hidden)
                        Violation("calc", name + pass + " of " + header->second + " shows \"" + o.First +
                                              "\", the data gives " + expected);
                }
                continue;
            }
            std::vector<std::string> shown;
            for (const PlacedObject& o : placed)
                if (o.Name == name) shown.push_back(o.First);
            if (shown.size() != calc.Values.size()) {
                Violation("calc", name + pass + " printed " + std::to_string(shown.size()) + " times, expected " +
                                      std::to_string(calc.Values.size()));
                continue;
            }
            for (size_t i = 0; i < shown.size(); ++i) {
                if (shown[i] == calc.Values[i]) continue;
                if (calc.RepeatsMayBeEmpty && shown[i].empty() && i > 0 && calc.Values[i] == calc.Values[i - 1]) continue;
                std::string all;
                for (size_t k = 0; k < shown.size(); ++k)
                    all += " " + (shown[k].empty() ? std::string("''") : shown[k]) + "/" + calc.Values[k];
                Violation("calc", name + pass + " printing " + std::to_string(i + 1) + " shows \"" + shown[i] +
                                      "\", the data gives " + calc.Values[i] + " (shown/expected:" + all + ")");
                break;
            }
        }
    }

    void ComparePasses(const RandomLayout& layout, const std::vector<PlacedObject>& one,
                       const std::vector<PlacedObject>& two) {
        if (one.size() != two.size())
            Violation("passes", "one pass places " + std::to_string(one.size()) + " objects, two passes " +
                                    std::to_string(two.size()));
        for (size_t i = 0; i < std::min(one.size(), two.size()); ++i) {
            const PlacedObject &a = one[i], &b = two[i];
            const bool loose = layout.Calcs.count(a.Name) || a.Name == "PageText";
            if (a.Page != b.Page || a.Name != b.Name || a.Left != b.Left || a.Top != b.Top || a.Width != b.Width ||
                a.Height != b.Height || (!loose && a.Text != b.Text)) {
                Violation("passes", "object " + std::to_string(i) + ": one pass page " + std::to_string(a.Page) + " " +
                                        Rect(a) + ", two passes page " + std::to_string(b.Page) + " " + Rect(b));
                return;
            }
        }
    }

    void CheckTextExport(const RandomLayout& layout, const std::vector<PlacedObject>& placed, const std::string& tag) {
        const QDir dir(FFolder->path());
        const QString path = dir.filePath(QString::fromStdString(tag + ".txt"));
        {
            TKXTextExport text;
            text.ShowDialog = false;
            Report->ExportTo(&text, cp936::FromUnicode(path));
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            Violation("exports", "no text export");
            return;
        }
        const std::string written = file.readAll().toStdString();
        file.close();
        QFile::remove(path);
        for (const std::string& key : layout.Keys) {
            size_t count = 0;
            for (size_t at = written.find(key); at != std::string::npos; at = written.find(key, at + 1))
                ++count;
            if (count != 1) Violation("keys", key + " is " + std::to_string(count) + " times in the text export");
        }
        for (const AnsiString& text : ShownTexts(*Report, true))
            if (written.find(text) == std::string::npos)
                Violation("exports", "not in the text export: " + Utf8(text));
        // An aligned one-line memo's run sits in its box's character columns as on the page.
        const auto column = [](int32_t micrometres) {
            const double pixels = std::nearbyint(micrometres * 96.0 / 25400);
            return int(std::nearbyint(pixels / 6.5));
        };
        for (const auto& [name, align] : layout.Aligned)
            for (const PlacedObject& o : placed)
                if (o.Name == name && !o.First.empty()) {
                    const std::string text = cp936::FromUtf8(o.First);
                    const size_t at = written.find(text);
                    if (at == std::string::npos) continue; // the keys rule tells
                    // Only the first run of a line: one whose columns another run's text already
                    // took follows that text directly.
                    const size_t lineStart = written.rfind('\n', at);
                    const size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
                    if (written.find_first_not_of(' ', from) != at) continue;
                    const int start = int(at - (lineStart == std::string::npos ? 0 : lineStart + 1));
                    const int first = column(o.Left), end = std::max(column(o.Left + o.Width), first + 1);
                    const int expected = align == kxhRight ? end - int(text.size())
                                                           : first + std::max(end - first - int(text.size()), 0) / 2;
                    if (start != expected)
                        Violation("exports", std::string(align == kxhRight ? "right-aligned " : "centred ") + o.First +
                                                 " starts in the text export's column " + std::to_string(start) +
                                                 ", its box covers the columns " + std::to_string(first) + " to " +
                                                 std::to_string(end - 1));
                }
    }

    void ExportForReaders(const std::string& tag) {
        const QDir dir(FFolder->path());
        ExportCheck check;
        check.Layout = tag;
        check.Html = dir.filePath(QString::fromStdString(tag + ".htm"));
        check.Xls = dir.filePath(QString::fromStdString(tag + ".xls"));
        TKXHTMExport html;
        html.ShowDialog = false;
        html.SingleFile = true;
        html.ExportImages = false;
        Report->ExportTo(&html, cp936::FromUnicode(check.Html));
        TKXXLSExport xls;
        xls.ShowDialog = false;
        xls.ShowAfterExport = false;
        xls.ExportImages = false;
        xls.PagesOfSheet = 1000;
        Report->ExportTo(&xls, cp936::FromUnicode(check.Xls));
        check.Shown = ShownTexts(*Report);
        FExports.push_back(std::move(check));
    }

    // Reads the waiting HTML and Excel exports in one Python run; the failures go to the
    // layouts they belong to.
    std::map<std::string, std::vector<std::string>> ReadExports() {
        std::map<std::string, std::vector<std::string>> failures;
        if (FExports.empty()) return failures;
        static const char* const reader = R"(
import html.parser, json, sys, xlrd
class Texts(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.texts = []
    def handle_data(self, data):
        self.texts.append(data.replace('\xa0', ' '))
out = []
args = sys.argv[1:]
for i in range(0, len(args), 2):
    cells = []
    book = xlrd.open_workbook(args[i + 1])
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_NUMBER:
                    v = cell.value
                    cells.append(str(int(v)) if v == int(v) else repr(v))
                elif cell.ctype == xlrd.XL_CELL_TEXT:
                    cells.append(cell.value)
    parser = Texts()
    parser.feed(open(args[i], 'rb').read().decode('gbk'))
    out.append({"xls": cells, "html": parser.texts})
print(json.dumps(out, ensure_ascii=False))
)";
        if (!RequirePythonModule("xlrd", "python3-xlrd")) {
            FExports.clear();
            return failures;
        }
        QStringList args;
        for (const ExportCheck& check : FExports)
            args << check.Html << check.Xls;
        const QJsonArray read = QJsonDocument::fromJson(RunPython(reader, args)).array();
        if (read.size() != int(FExports.size())) {
            ADD_FAILURE() << "the export readers read " << read.size() << " of " << FExports.size() << " files";
            FExports.clear();
            return failures;
        }
        for (size_t i = 0; i < FExports.size(); ++i) {
            const QJsonObject files = read[int(i)].toObject();
            QStringList cells, texts;
            for (const QJsonValue& v : files["xls"].toArray())
                cells << v.toString();
            for (const QJsonValue& v : files["html"].toArray())
                texts << v.toString();
            const auto inAny = [](const QStringList& list, const QString& text) {
                for (const QString& t : list)
                    if (t.contains(text)) return true;
                return false;
            };
            for (const AnsiString& text : FExports[i].Shown) {
                const QString shown = cp936::ToUnicode(text);
                if (!inAny(texts, shown))
                    failures[FExports[i].Layout].push_back("exports: not in the HTML export: " + shown.toStdString());
                if (!inAny(cells, shown))
                    failures[FExports[i].Layout].push_back("exports: in no cell of the Excel export: " +
                                                           shown.toStdString());
            }
            QFile::remove(FExports[i].Html);
            QFile::remove(FExports[i].Xls);
        }
        FExports.clear();
        return failures;
    }

    static std::string Tag(uint64_t seed, int index) {
        return "seed-" + std::to_string(seed) + "-layout-" + std::to_string(index);
    }

    // Builds the layout and checks every rule but the readers' (which wait for ReadExports).
    std::vector<std::string> Run(uint64_t seed, int index, const RandomLayoutOptions& options, bool readers,
                                 std::string& description) {
        Fresh();
        FViolations.clear();
        const RandomLayout layout = GenerateRandomLayout(*this, seed, index, options);
        description = layout.Description;
        BuildPasses(false);
        CheckBuildError("one pass");
        const std::vector<PlacedObject> one = PlacedObjects(*Report);
        const std::string dump = Dump();
        const int pages = Report->EndPages().Count();
        CheckOrder(layout, one);
        CheckRepeatedHeaders(layout, one);
        CheckPlacement(layout, one, pages);
        const std::vector<Print> prints = Prints(layout, one);
        CheckMargins(layout, one, prints, pages);
        CheckBlankPages(layout, prints, pages);
        CheckFull(layout, one, prints);
        CheckColumns(layout, prints);
        CheckBelowRecords(layout, prints);
        CheckColumnFooter(layout, prints, pages);
        CheckReprints(layout, prints);
        CheckKeeps(layout, prints);
        CheckCrossTab(layout, one);
        CheckScripts(layout, one, false);
        CheckPageNumbers(one, pages, false);
        CheckCalcs(layout, one, false);
        BuildPasses(true);
        CheckBuildError("two passes");
        const std::vector<PlacedObject> two = PlacedObjects(*Report);
        if (FirstPassPages != Report->EndPages().Count())
            Violation("passes", "the first pass counts " + std::to_string(FirstPassPages) + " pages, the final pass makes " +
                                    std::to_string(Report->EndPages().Count()));
        ComparePasses(layout, one, two);
        CheckScripts(layout, two, true);
        CheckPageNumbers(two, Report->EndPages().Count(), true);
        CheckCalcs(layout, two, true);
        BuildPasses(false);
        if (Dump() != dump) Violation("passes", "a second build on the same report object gives other pages");
        CheckTextExport(layout, one, Tag(seed, index));
        if (readers) ExportForReaders(Tag(seed, index));
        if (const char* dump = std::getenv("KX_LAYOUT_DUMP");
            dump && ((std::string(dump) == "1" && !FViolations.empty()) || std::string(dump) == "all"))
            std::cerr << Tag(seed, index) << " in one pass:\n" << Dump();
        return FViolations;
    }

    void Report_(const std::string& tag, const std::string& description, const std::vector<std::string>& violations) {
        std::set<std::string> rules;
        for (const std::string& v : violations)
            rules.insert(v.substr(0, v.find(':')));
        for (const std::string& rule : rules)
            ++FRuleCounts[rule];
        if (++FFailures > Reported()) return;
        std::string text;
        for (size_t i = 0; i < violations.size() && i < 12; ++i)
            text += "  " + violations[i] + "\n";
        if (violations.size() > 12) text += "  ... " + std::to_string(violations.size() - 12) + " more\n";
        ADD_FAILURE() << tag << " breaks the rules:\n" << text << "the layout:\n" << description;
    }

    // Runs layouts first..first+count-1 of the seed; a fresh seed's failing layouts are kept
    // as case files.
    void RunSeed(uint64_t seed, int first, int count, const RandomLayoutOptions& options, bool keep) {
        FFolder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(FFolder->isValid());
        const std::filesystem::path folder = std::filesystem::path(KX_TEST_FIXTURES) / "random_layouts";
        std::map<std::string, std::string> descriptions;
        std::map<std::string, std::vector<std::string>> found;
        const auto keepCase = [&](int index) {
            std::error_code error;
            std::filesystem::create_directories(folder, error);
            std::ofstream(folder / (Tag(seed, index) + ".case"))
                << "seed=" << seed << "\nlayout=" << index << "\nopen=" << (options.WithOpenFaults ? 1 : 0)
                << "\nother=" << (options.WithOtherFaults ? 1 : 0)
                << "\nlater=" << (options.WithLaterFaults ? 1 : 0)
                << "\nrecords=" << (options.WithRecordSubReports ? 1 : 0) << "\n";
        };
        const auto flush = [&] {
            for (auto& [tag, failures] : ReadExports())
                found[tag].insert(found[tag].end(), failures.begin(), failures.end());
        };
        for (int index = first; index < first + count; ++index) {
            const std::string tag = Tag(seed, index);
            // A case kept before stays when the same layout is built again by its seed.
            const bool keptBefore = keep && std::filesystem::exists(folder / (tag + ".case"));
            if (keep && !keptBefore) keepCase(index); // a crash leaves it
            std::string description;
            std::vector<std::string> violations = Run(seed, index, options, index % 3 == 0, description);
            descriptions[tag] = description;
            if (!violations.empty()) found[tag] = violations;
            if (keep && !keptBefore && violations.empty()) std::filesystem::remove(folder / (tag + ".case"));
            if (FExports.size() >= 40) flush();
        }
        flush();
        for (const auto& [tag, violations] : found) {
            if (keep) {
                const int index = std::atoi(tag.substr(tag.rfind('-') + 1).c_str());
                keepCase(index);
                std::cerr << "random layouts: kept the failing case " << (folder / (tag + ".case")) << "\n";
            }
            Report_(tag, descriptions[tag], violations);
        }
        if (!found.empty()) {
            std::string counts;
            for (const auto& [rule, n] : FRuleCounts)
                counts += " " + rule + " " + std::to_string(n);
            ADD_FAILURE() << found.size() << " of " << count << " layouts of seed " << seed
                          << " break rules; layouts per rule:" << counts;
        }
    }

    static int Reported() {
        const char* text = std::getenv("KX_LAYOUT_REPORTED");
        return text ? std::atoi(text) : ReportedFailures;
    }

    static RandomLayoutOptions Options() {
        RandomLayoutOptions options;
        const char* open = std::getenv("KX_LAYOUT_OPEN_FAULTS");
        options.WithOpenFaults = OpenFaultsMended || (open && std::string(open) == "1");
        const char* other = std::getenv("KX_LAYOUT_OTHER_FAULTS");
        options.WithOtherFaults = OtherFaultsMended || (other && std::string(other) == "1");
        options.WithLaterFaults = LaterFaultsMended || (other && std::string(other) == "1");
        return options;
    }
};

} // namespace

// The layouts of a fixed seed, or of KX_LAYOUT_SEED.
TEST_F(RandomLayoutTest, LayoutsOfASeed) {
    uint64_t seed = FixedSeed;
    int count = FixedCount, first = 0;
    bool fresh = false;
    if (const char* text = std::getenv("KX_LAYOUT_SEED")) {
        const std::string s(text);
        char* end = nullptr;
        const unsigned long long value = std::strtoull(s.c_str(), &end, 10);
        if (!s.empty() && s != "random" && end && *end == '\0') {
            seed = value;
        } else {
            std::random_device device;
            seed = (uint64_t(device()) << 32) | device();
        }
        fresh = true;
    }
    if (const char* text = std::getenv("KX_LAYOUT_COUNT")) count = std::max(1, std::atoi(text));
    if (const char* text = std::getenv("KX_LAYOUT_FIRST")) first = std::max(0, std::atoi(text));
    std::cerr << "random layouts: seed " << seed << ", layouts " << first << " to " << first + count - 1 << "\n";
    RandomLayoutOptions options = Options();
    options.WithRecordSubReports = true;
    RunSeed(seed, first, count, options, fresh);
}

// The cases kept by earlier runs, each built again.
TEST_F(RandomLayoutTest, KeptCases) {
    const std::filesystem::path folder = std::filesystem::path(KX_TEST_FIXTURES) / "random_layouts";
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".case") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file);
        uint64_t seed = 0;
        int index = -1;
        RandomLayoutOptions options = Options();
        for (std::string line; std::getline(in, line);) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key == "seed") seed = std::strtoull(value.c_str(), nullptr, 10);
            if (key == "layout") index = std::atoi(value.c_str());
            if (key == "open") options.WithOpenFaults = options.WithOpenFaults || value == "1";
            if (key == "other") options.WithOtherFaults = options.WithOtherFaults || value == "1";
            if (key == "later") options.WithLaterFaults = options.WithLaterFaults || value == "1";
            if (key == "records") options.WithRecordSubReports = value == "1";
        }
        ASSERT_GE(index, 0) << "not a case file: " << file;
        RunSeed(seed, index, 1, options, false);
    }
}

// Layouts the randomized layouts found built wrong with a column footer.
TEST_F(RandomLayoutTest, FoundFaultsOfTheColumnFooter) {
    RandomLayoutOptions options;
    options.WithOpenFaults = options.WithOtherFaults = options.WithLaterFaults = true;
    // Page columns: the summary that does not fit below the last column footer goes to page
    // column 2, and the column footer printed again in column 1, below the first one and over
    // the page footer.
    RunSeed(20261217, 8, 1, options, false);
    // Found without the other faults' options, which make other layouts of the seed: band columns
    // down with a child band, the page broken from band column 2 printed the column footer there,
    // at 83275, above the end of band column 1 at 89306.
    options.WithOtherFaults = false;
    RunSeed(17398963652720217880ull, 174, 1, options, false);
}

// A child sub-report on the title that ends at the foot of page 1: the column header that no
// longer fits there starts page 2 below the page header. And one whose rows printed down to the
// page footer, the column footer below them over it.
TEST_F(RandomLayoutTest, FoundFaultsOfTitleSubReports) {
    RandomLayoutOptions options;
    options.WithOpenFaults = options.WithOtherFaults = true;
    RunSeed(12832481865015890234ull, 145, 1, options, false);
    options.WithOtherFaults = false;
    RunSeed(16007564216735254813ull, 109, 1, options, false);
}

// A cross-tab beside the list: the row that the break takes to page 2 (K0010Z) printed without
// its cell, and so did rows that split.
TEST_F(RandomLayoutTest, FoundFaultsOfCrossTabs) {
    RandomLayoutOptions options;
    options.WithOpenFaults = options.WithOtherFaults = options.WithLaterFaults = true;
    RunSeed(5001, 457, 1, options, false);
    RunSeed(777003, 182, 1, options, false);
}

// Layouts the randomized layouts found built wrong in groups: a group header and footer both
// with NewPageAfter, and blank rows (AutoAppendBlank) at group changes; and one whose check of
// a script's change was wrong.
TEST_F(RandomLayoutTest, FoundFaultsOfGroupsAndBlankRows) {
    RandomLayoutOptions options;
    options.WithOpenFaults = options.WithOtherFaults = true;
    RunSeed(777003, 489, 1, options, false); // header and footer with NewPageAfter: page 2 stays empty
    // A stretched memo in a narrow band column breaks its text and script suffix over two lines.
    RunSeed(16173145393841255457ull, 264, 1, options, false);
    options.WithOtherFaults = false;
    const std::pair<uint64_t, int> blankRows[] = {
        // page columns: the blank rows left column 2 empty and went on on a new page
        {9211880423847924703ull, 353},
        {4349315113806768708ull, 584},
        {11824853438965962917ull, 999},
        // (page columns, kept groups, rows that may split) the first pass counted a page more
        {10754626649788158408ull, 208},
        // LinesPerPage: a blank row that did not fit broke the page, printing the page header
        // and the group's header without data ("H1 ", "page ")
        {4349315113806768708ull, 742},
        {9211880423847924703ull, 799},
    };
    for (const auto& [seed, index] : blankRows)
        RunSeed(seed, index, 1, options, false);
}

// A stretched memo whose script suffix is broken over two lines, in a record split between
// those lines: the suffix's two halves print in two parts of the record.
TEST_F(RandomLayoutTest, ScriptSuffixOverTheTwoPartsOfASplitRecord) {
    RunSeed(8089068419947180807ull, 314, 1, Options(), false);
}

// A kept group moved to a new page and ending below its foot: its last row, which may split,
// keeps its memo at the foot instead of going on whole.
TEST_F(RandomLayoutTest, MovedRowThatMaySplitAtThePageFoot) {
    RunSeed(6733955826135483212ull, 356, 1, Options(), false);
}

// Band columns down: a record and its kept child that do not fit at a column's foot go on
// together in the next band column; a kept group moved to a new page with its records in band
// column 1 leaves band column 2 free beside them; a band column with no room for the next record
// is passed over.
TEST_F(RandomLayoutTest, BandColumnsDown) {
    RandomLayoutOptions every, found;
    every.WithOpenFaults = found.WithOpenFaults = found.WithOtherFaults = true;
    const std::tuple<uint64_t, int, RandomLayoutOptions> layouts[] = {
        {5001, 41, every},   // KeepChild: a page ended in band column 1 of 2
        {4243, 91, every},   // KeepChild with stretched rows
        {777003, 53, found}, // stretched rows of a kept group: a page ended in band column 3 of 4
        {4248, 329, every},  // a kept group moved within page columns, stretched rows with a child
    };
    for (const auto& [seed, index, options] : layouts)
        RunSeed(seed, index, 1, options, false);
}

// Rows of many lines that may split, some taller than a page, found by the randomized layouts
// (with the options RandomLayoutOptions::WithOtherFaults adds).
TEST_F(RandomLayoutTest, RowsOfManyLinesThatMaySplit) {
    RandomLayoutOptions options;
    options.WithOpenFaults = options.WithOtherFaults = true;
    const std::pair<uint64_t, int> layouts[] = {
        {777001, 426}, // rows split over pages of their parts only: the build stopped at three such pages
        {4242, 130},   // the same
        {4242, 143},   // the same
        {777003, 182}, // rows of 44 lines with a child: the child printed below the page footer's top
        {777003, 486}, // the same with KeepChild
        {6225405031354405036u, 30}, // a record with no room skips band column 2 (page columns)
    };
    for (const auto& [seed, index] : layouts)
        RunSeed(seed, index, 1, options, false);
}

// Rows that may split in band columns down, and in page columns, found by the randomized
// layouts (before rows of many lines were made in every run: the layouts are other now).
TEST_F(RandomLayoutTest, SplitRowsInColumns) {
    const std::pair<uint64_t, int> layouts[] = {
        {991003, 247}, // a child that fits at no band column's top went on from column 1
        {991002, 497}, // a record split with no line printed went on in column 2 at that height
        {5343558886057539266u, 305}, // the same, a memo of it lying below the line
        {32, 178},     // (page columns) the first pass moved parts of split rows with a kept group
        {33, 71},      // a child below a row at a page's top went below the footer
    };
    for (const auto& [seed, index] : layouts)
        RunSeed(seed, index, 1, Options(), false);
}

// A data band with NewPageAfter starts a page after the footers its record's group change
// prints: a footer that did not fit below the record fills a page alone, and the next group
// starts on the page after it.
TEST_F(RandomLayoutTest, NewPageAfterARecordWhoseGroupFooterWentOn) {
    RunSeed(13068009399213806516ull, 418, 1, Options(), false);
}

// Records taller than a band column, down, with AllowSplit and a kept child: the keep rule moved
// each to the next page from band column 1, leaving band column 2 empty.
TEST_F(RandomLayoutTest, KeptRecordsTallerThanABandColumn) {
    const std::pair<uint64_t, int> layouts[] = {
        {14210075232018479019u, 147}, // two group levels, a header kept together
        {16075727023979090325u, 334}, // two overlapping memos, NewPageCondition
    };
    for (const auto& [seed, index] : layouts)
        RunSeed(seed, index, 1, Options(), false);
}

// Blank rows of band columns with LinesPerPage, at a group change: a copy that did not fit
// broke the page with the blank rows' state on, printing the page header and the groups'
// headers again without data ("H1 ", "page  of ").
TEST_F(RandomLayoutTest, BlankRowsInBandColumnsWithLinesPerPage) {
    const std::pair<uint64_t, int> layouts[] = {
        {6958437414519881874u, 5},   // across
        {5267806805605158250u, 132}, // across
        {12183723805221414384u, 57}, // down, in the last band column
    };
    for (const auto& [seed, index] : layouts)
        RunSeed(seed, index, 1, Options(), false);
}

// A master band with NewPageAfter starts a page after a record's details whenever records follow,
// even when those print nothing (no details, no PrintIfSubsetEmpty): the summary then opens a
// page of its own below a page with room left.
TEST_F(RandomLayoutTest, NewPageAfterARecordFollowedByRecordsThatPrintNothing) {
    RunSeed(10480096652218788942ull, 298, 1, Options(), false);
}

// Blank rows of band columns down whose footer no longer fits move with a kept group to the next
// page column; no copy fits there above the footer, and the footer printed at band column 2's
// left, past the page's right edge.
TEST_F(RandomLayoutTest, FooterAfterMovedBlankRowsOfBandColumns) {
    RunSeed(12270395802013014496ull, 62, 1, Options(), false);
}

// A kept master whose region is taller than the room left below the first page's headers moved
// whole to page 2: page 1 held its page header and the column footer only.
TEST_F(RandomLayoutTest, KeptMasterTallerThanTheFirstPage) {
    RunSeed(10900308583092452659ull, 458, 1, Options(), false);
}

// Found by the randomized layouts: an outer group that starts a new page does not bring the
// inner group's header (ReprintOnNewPage) to the page's top before its own header. Group A/a
// fills page 1 (two headers and eight rows of 10000); B's header does not fit, so page 2 starts
// with B's header, then b's, then row 9; b's header prints once.
TEST_F(BuildTest, NewOuterGroupAtAPageBreakReprintsNoInnerHeader) {
    std::vector<std::vector<Variant>> rows;
    for (int i = 1; i <= 10; ++i)
        rows.push_back({Variant(i <= 8 ? "A" : "B"), Variant(i <= 8 ? "a" : "b"), Variant(double(i))});
    AddTable("T", {"O", "I", "N"}, rows);
    AddBandWithMemo<TKXBandGroupHeader>("Outer", 0, 10000, "OuterName", "outer [T.O]")->SetPrintCondition("[T.O]");
    auto* inner = AddBandWithMemo<TKXBandGroupHeader>("Inner", 10000, 10000, "InnerName", "inner [T.I]");
    inner->SetPrintCondition("[T.I]");
    inner->SetBandFlag(kxflReprintOnNewPage, true);
    AddBandWithMemo<TKXBandMasterData>("Data", 20000, 10000, "N", "[T.N]")->SetDataSetName("T");
    for (const bool twoPasses : {false, true}) {
        SCOPED_TRACE(twoPasses ? "two passes" : "one pass");
        BuildPasses(twoPasses);
        const std::vector<PlacedObject> placed = PlacedObjects(*Report);
        std::vector<std::string> page2;
        for (const PlacedObject& o : placed)
            if (o.Page == 2) page2.push_back(std::to_string(o.Top) + " " + o.First);
        EXPECT_EQ(page2, (std::vector<std::string>{"0 outer B", "10000 inner b", "20000 9", "30000 10"}));
    }
}

// An overlay printed at the first page's start: a row kept with its child that fits no page
// with it left page 1 to the overlay and the column footer.
TEST_F(RandomLayoutTest, KeptRowBelowAnOverlayOnTheFirstPage) {
    RunSeed(942986939473012781ull, 359, 1, Options(), false);
}

// A kept master moved to a new page below its page header: its rows went on down to the sheet's
// foot, over the column footer's room, and the column footer below the page.
TEST_F(RandomLayoutTest, KeptMasterMovedAboveTheColumnFooter) {
    RunSeed(14829769416179275303ull, 454, 1, Options(), false);
}

// A title whose child sub-report fills page 1 or runs onto page 2, below a page header printed on
// the first page, or with room left below it in the title: the page header that no longer fits
// below the sub-report's rows on page 1 starts page 2, and after rows that ran onto page 2 the
// list goes on as far below the last one as the title reaches below the sub-report.
TEST_F(RandomLayoutTest, TitleSubReportFillingThePage) {
    RandomLayoutOptions found;
    found.WithOpenFaults = found.WithOtherFaults = found.WithLaterFaults = true;
    const std::tuple<uint64_t, int, RandomLayoutOptions> layouts[] = {
        {942986939473012781ull, 227, found},    // 15 rows fill page 1: the page header starts page 2
        {11498450325585829136ull, 253, found},  // 27 rows, a title 4000 taller than its sub-report
        {3222769611614073306ull, 1, Options()}, // 27 rows, a title 4000 taller, no page header
    };
    for (const auto& [seed, index, options] : layouts)
        RunSeed(seed, index, 1, options, false);
}

// Band columns down with records that may split, kept with their child: a record and its child
// that fit no band column below the group header a new page prints again moved to the next page
// all the same, and a child moved to the next page left band column 2 starting below it, so the
// next record and its child moved on too; either way band column 2 of a page stayed empty.
TEST_F(RandomLayoutTest, KeptChildrenInBandColumnsDown) {
    for (const auto& [seed, index] :
         std::vector<std::pair<uint64_t, int>>{{13044007061395922137ull, 222}, {156056695043090728ull, 72}})
        RunSeed(seed, index, 1, Options(), false);
}

// Stretched rows across band columns in a kept group that moved to a new page and goes on past
// that page's foot: a row whose first record still fitted at the foot moved on whole, and the
// page ended early.
TEST_F(RandomLayoutTest, KeptGroupAcrossBandColumnsGoesOnRecordByRecord) {
    RandomLayoutOptions options;
    options.WithOpenFaults = options.WithOtherFaults = options.WithLaterFaults = true;
    RunSeed(777001, 456, 1, options, false);
}

// Child sub-reports on the title. One that ran onto page 2 down near its foot: the title's part
// below the sub-report took the host there below the column footer's room, and the column footer
// printed past the bottom limit. One that ends where the column header no longer fits: the
// column header's break to page 2 printed the group headers (ReprintOnNewPage) above it, before
// any group began, and again below it. And one that runs onto page 2, where the title's part
// below the sub-report leaves no room for the group header that starts page 3.
TEST_F(RandomLayoutTest, ChildSubReportsOnTheTitle) {
    RandomLayoutOptions options;
    options.WithOpenFaults = true;
    RunSeed(9496987409589322635ull, 328, 1, options, false);
    RunSeed(5092791609402745444ull, 408, 1, options, false);
    options.WithOtherFaults = options.WithLaterFaults = true;
    RunSeed(7497682137022287027ull, 473, 1, options, false);
}

// Child sub-reports on the title of a page in page columns: their rows went on on the next page
// and left page column 2 empty; and below a title that the sub-report made tall, the next band
// that fits in no page column of the first page split in column 2 past the foot, also below its
// group header printed again there, or left column 2 with only the column header and footer.
TEST_F(RandomLayoutTest, ChildSubReportsInPageColumns) {
    RandomLayoutOptions options;
    options.WithOpenFaults = options.WithOtherFaults = options.WithLaterFaults = true;
    const std::pair<uint64_t, int> layouts[] = {
        {11382606898745223155ull, 231},
        {11382606898745223155ull, 37},
        {16125696550599824328ull, 389},
        {16721844939514806746ull, 429},
    };
    for (const auto& [seed, index] : layouts)
        RunSeed(seed, index, 1, options, false);
}

// A cross-tab beside rows of many lines that may split: a row cut at a page's foot whose key's
// line fits there (row 6 at 75087 on page 4) printed its cells at the top of the next page.
TEST_F(RandomLayoutTest, CrossTabOverRowsThatSplit) {
    RandomLayoutOptions options;
    options.WithOpenFaults = options.WithOtherFaults = options.WithLaterFaults = true;
    RunSeed(9109634019073339583ull, 32, 1, options, false);
}

// A title whose child sub-report leaves page 1 no room for the column header below it, with
// group headers that print again on a new page: the column header that broke to page 2 printed
// the groups' headers there before their rows started, and they printed a second time below it.
TEST_F(RandomLayoutTest, GroupHeadersBelowTitleSubReport) {
    RandomLayoutOptions found = Options();
    found.WithOtherFaults = found.WithLaterFaults = true;
    const std::tuple<uint64_t, int, RandomLayoutOptions> layouts[] = {
        {13566384341250858929ull, 435, Options()}, // 15 rows fill page 1
        {6154433521468921735ull, 286, found},      // 12 rows, page columns, groups kept together
    };
    for (const auto& [seed, index, options] : layouts)
        RunSeed(seed, index, 1, options, false);
}

// Stretched records in band columns down in each of two page columns, in a kept group that moved
// to the next page column below more headers printed again there: the rows that no longer fitted
// in band column 1 went on to the next page, leaving band column 2 of that page column empty.
TEST_F(RandomLayoutTest, KeptGroupMovedIntoBandColumnsDownGoesOnInBandColumn2) {
    RunSeed(16566995542762076026ull, 278, 1, Options(), false);
}

// A kept group whose first row (stretched, AllowSplit) no longer fits a new page below the page
// header that the first page lacks: the group moved to page 2 with its header and the data
// header, the row went on whole to page 3, and page 1 and page 2 were left short.
TEST_F(RandomLayoutTest, KeptGroupTallerThanANewPageOverARowThatMaySplit) {
    RunSeed(5092791609402745444ull, 108, 1, Options(), false);
}

// Headers printed on every page that were missing where their list went on: the data header
// above a split record's rest in page column 2, the titles above a record's child or a page
// the records' condition started, the outer group above a group that a group header's
// NewPageAfter started on a new page.
TEST_F(RandomLayoutTest, HeadersPrintedOnEveryPageWhereTheirListGoesOn) {
    const std::pair<uint64_t, int> layouts[] = {
        {1001, 118}, // page columns, rows that may split, a group footer breaking to column 2
        {1001, 137}, // a kept group, NewPageCondition
        {1001, 139}, // the inner group header with NewPageAfter, the outer printed on every page
        {1001, 155}, // two groups printed on every page, NewPageCondition
        {1001, 191}, // band columns down, a record's child band breaking
        {13310248773888546636ull, 320}, // a kept group that the inner group's NewPageAfter moved
    };
    for (const auto& [seed, index] : layouts)
        RunSeed(seed, index, 1, Options(), false);
    // A kept group moving on after the last record, with its rows, at its footer's break.
    RandomLayoutOptions options;
    options.WithOpenFaults = options.WithOtherFaults = options.WithLaterFaults = true;
    RunSeed(10427511132780090243ull, 171, 1, options, false);
}

// A title's sub-report below which the first page's header, printed on the first page too, or the
// column header below it, finds no room. The page header heads page 2, and page 1 ends where it
// would have printed. A column header that broke to page 2 left it as fresh as any later page, but
// a kept master moved on from there to page 3 and left page 2 with only its headers.
TEST_F(RandomLayoutTest, FirstPageHeadersBelowATitleSubReportThatFilledPage1) {
    RandomLayoutOptions found = Options();
    found.WithOtherFaults = found.WithLaterFaults = true;
    const std::tuple<uint64_t, int, RandomLayoutOptions> layouts[] = {
        {16925104199185527443ull, 330, Options()}, // a kept master below the column header
        {1386651582353071046ull, 234, found},      // the same
        {678507060693785692ull, 223, Options()},   // the page header heads page 2
        {15014535432531554324ull, 363, Options()},
        {12532858265099806935ull, 135, found},
        // Page columns: a record kept with its child that fits in no page column below the title
        // left page column 2 with its header and footer alone; a record that fits in neither
        // page column below the group header printed again left column 2 with that header alone;
        // rows that went on in page column 2 took the title's rest below them there too.
        {3414060573231429049ull, 483, Options()},
        {10726057078467655214ull, 94, Options()},
        {12979284518595849744ull, 116, Options()},
    };
    for (const auto& [seed, index, options] : layouts)
        RunSeed(seed, index, 1, options, false);
}

// Band columns down in each of two page columns, a kept group that the records' NewPageCondition
// moved to page 4 below the data header printed again there: the record after the moved ones,
// too tall for the foot of band column 1, went on in page column 2 and left band column 2 empty.
TEST_F(RandomLayoutTest, KeptGroupMovedByTheRecordsConditionGoesOnInBandColumn2) {
    RandomLayoutOptions options = Options();
    options.WithOtherFaults = options.WithLaterFaults = true;
    RunSeed(11156591897697212685ull, 8, 1, options, false);
}

// Page columns below a title whose sub-report reaches 78000, two group headers printed again in
// every column and a column footer of 6000: a row of 19 lines that may split has no room for a
// line at the foot of page column 1, nor below the headers printed again in page column 2. The
// build stopped there with "the band does not fit"; the row goes on to page 2.
TEST_F(RandomLayoutTest, RowWithNoRoomForALineInEitherPageColumnBelowATitleSubReport) {
    RunSeed(15101404739156121591ull, 244, 1, Options(), false);
}

// A master kept together with its details moves to page 2 at its detail footer's break, and is
// taller than page 2 below the page header: its last detail goes on to page 3 below the detail
// header printed again there.
TEST_F(RandomLayoutTest, KeptMasterGoingOnPastAPageBelowItsDetailHeader) {
    RunSeed(7666130867664636467ull, 285, 1, Options(), false);
}

// A title with NewPageAfter, a data header and rows of 27 lines kept with their child: the first
// row and its child are taller than a page. Moved on, the row left page 2 with the data header
// alone; it stays and splits below it.
TEST_F(RandomLayoutTest, RowKeptWithAChildTallerThanAPageStaysBelowTheDataHeader) {
    RandomLayoutOptions options = Options();
    options.WithOtherFaults = options.WithLaterFaults = true;
    RunSeed(8206, 66, 1, options, false);
}

// Two kept groups printed again on every page, rows that may split and stretch: the inner group's
// region, moved to page 2 below the page header and the outer group printed again there, no
// longer held its fourth row; the row went on whole to page 3, leaving page 2 16357 short and
// page 1 with the outer group's header alone.
TEST_F(RandomLayoutTest, KeptGroupThatANewPageBelowItsReprintedHeadersWouldCut) {
    RunSeed(7104, 274, 1, Options(), false);
}

// Records kept with their child and with the data footer (KeepFooter on the data band), blank
// rows at a group's end: the last record kept only its child's room and left the footer alone on
// page 2; a blank row's keep rule broke the page between blank rows, the page header printing
// without its number and the group header printed again empty.
TEST_F(RandomLayoutTest, RecordsKeptWithTheDataFooter) {
    RunSeed(8303, 467, 1, Options(), false);
    RunSeed(1002, 157, 1, Options(), false);
}

// A kept group moved to page 2 below the group header printed again there goes on row by row: a
// record kept with its child fitted at the foot, its child not, and the child went on alone.
TEST_F(RandomLayoutTest, MovedGroupGoingOnRowByRowKeepsARecordWithItsChild) {
    RunSeed(9260748786236465315ull, 1832, 1, Options(), false);
}

// Band columns down in page columns, a kept group moved to page 2 with its rows in both band
// columns: the record after them went on below the first band column's row instead of below
// the second's, and the next one skipped band column 2; with records kept with their child, a
// record at band column 1's foot where the group landed left its child to band column 2.
TEST_F(RandomLayoutTest, KeptGroupMovedFromBandColumn2GoesOnInOrder) {
    RunSeed(12032574404293706556ull, 703, 1, Options(), false);
    RunSeed(2635920159786275725ull, 1920, 1, Options(), false);
    RandomLayoutOptions options = Options();
    options.WithOtherFaults = options.WithLaterFaults = true;
    RunSeed(236454975672657787ull, 1290, 1, options, false);
}

// A title with a sub-report that fills page column 1, so that the page header prints at the top
// of page column 2: the kept master below it, taller than a column, moved to page 2 and left page
// column 2 with only the page header and the column footer.
TEST_F(RandomLayoutTest, KeptMasterBelowThePageHeaderAtAPageColumnsTop) {
    RunSeed(17089283894902533149ull, 362, 1, Options(), false);
}

// Page columns, LinesPerPage 3 and NewPageAfter on the record: the records after the third started
// their pages with the count of lines full, printed as parts and lost their sub-reports' rows.
TEST_F(RandomLayoutTest, RecordSubReportRowsAfterLinesPerPageWithNewPageAfter) {
    RandomLayoutOptions options = Options();
    options.WithRecordSubReports = true;
    RunSeed(4002, 214, 1, options, false);
}

// A record whose stretched memo reaches below the row where its sub-report goes on to the next
// page or page column: the column footer printed at that row, over the memo.
TEST_F(RandomLayoutTest, RecordTallerThanWhereItsSubReportGoesOn) {
    RandomLayoutOptions options = Options();
    options.WithRecordSubReports = true;
    RunSeed(4002, 221, 1, options, false);
    RunSeed(4002, 244, 1, options, false);
}

// Groups kept together (KeepTogether) that move on while a record's sub-report goes on: the rows
// of the sub-report printed before the break landed 5000 apart (their memos' height, not their
// band's 6000), and the first pass, which places nothing, did not count their room in the moved
// region and counted fewer pages than the final pass (in 4001/7 a record's column footer printed
// over its memo too); and in 4001/202 the group header printed again on the page the region moved
// to (ReprintOnNewPage) printed below the region, over the sub-report's next rows.
TEST_F(RandomLayoutTest, KeptGroupMovesWithItsRecordsSubReportRows) {
    RandomLayoutOptions options = Options();
    options.WithRecordSubReports = true;
    const std::pair<uint64_t, int> layouts[] = {
        {4001, 120}, {4001, 202}, {4001, 7}, {4002, 236}, {4002, 53}, {4002, 6}, {4003, 138},
    };
    for (const auto& [seed, index] : layouts)
        RunSeed(seed, index, 1, options, false);
}

// The same in band columns down: a record's sub-report's rows that went on in band column 2 had no
// room of their own in the region, which landed with them beside the next record (4001/210).
TEST_F(RandomLayoutTest, KeptGroupMovesWithItsRecordsSubReportRowsInBandColumns) {
    RandomLayoutOptions options = Options();
    options.WithRecordSubReports = true;
    RunSeed(4001, 210, 1, options, false);
}

// Child sub-reports on records whose rows go on past a kept group's break:
// - a row that had no room below the kept group moved to the next page column or sheet was cut at
//   that place's foot (the place counted as one holding nothing yet) and the column footer printed
//   above its end (4005/236, 777002/290, 9003/471, 9005/73);
// - band columns across: a kept group moved to a sheet where it landed no higher, leaving a sheet
//   of headers only, and the rows that went on a second time moved a band column's width to the
//   left, out of the page (9004/95);
// - band columns down: the kept group moved with rows of its record in band column 2 landed as
//   printed, and the rows going on went back to band column 1 below it (4002/104, 9004/77);
// - page columns, a title with a child sub-report: the data header that did not fit at the foot of
//   page column 1 counted itself twice among the headers printed again, found no room in page
//   column 2 and left page 1 short (4005/128);
// - the last record kept with the data footer (KeepFooter): the footer, or the rows that had no
//   room, went on without the record (9108/2, 9114/336, 9118/243); the group headers above it
//   stay where they print (9201/330, 9204/402, 9205/270, 9211/228), and a footer that starts a
//   new page after it parts them (9210/423);
// - a kept group going on past a page: a record goes on with its rows as one print (9211/409);
//   a kept group that a later record moved on held a record with rows that no new page holds
//   below the headers printed again: it was cut there and printed past the page's foot
//   (9419/440);
// - a record with NewPageAfter whose rows ran on to the next page: the page after them is the one
//   it asks for (9118/495).
TEST_F(RandomLayoutTest, ChildSubReportsOnRecordsGoingOnPastAKeptGroup) {
    RandomLayoutOptions options = Options();
    options.WithRecordSubReports = true;
    const std::pair<uint64_t, int> layouts[] = {{4002, 104}, {4005, 236}, {4005, 128},  {777002, 290},
                                                {9003, 471}, {9004, 77},  {9004, 95},   {9005, 73},
                                                {9108, 2},   {9114, 336}, {9118, 243},  {9118, 495},
                                                {9201, 330}, {9204, 402}, {9205, 270},  {9210, 423},
                                                {9211, 228}, {9211, 409}, {9419, 440}};
    for (const auto& [seed, index] : layouts)
        RunSeed(seed, index, 1, options, false);
}

// Still built wrong (run with --gtest_also_run_disabled_tests): band columns across, a record that
// may split and stretches to 68000 below a group kept together (KeepTogether): the region moves
// from page 1, where no page header prints, to page 2, lower below the headers printed again, and
// the record, which has no room below it there, moves on once more: page 1 holds a group header
// only and page 2 the headers only, where the record would have split (9528/424).
TEST_F(RandomLayoutTest, DISABLED_KeptGroupAboveATallRecordInBandColumnsAcross) {
    RandomLayoutOptions options = Options();
    options.WithRecordSubReports = true;
    RunSeed(9528, 424, 1, options, false);
}
