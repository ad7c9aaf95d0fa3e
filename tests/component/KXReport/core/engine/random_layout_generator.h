#pragma once
// Layouts generated from a seed for the randomized layout test: a page of one or two columns
// with a title, page header and footer, column header, overlay and summary, each there or not,
// over either a list of rows in groups of up to two levels or a master with its details; the
// bands take their options (KeepTogether, KeepChild, ReprintOnNewPage, NewPageAfter,
// NewPageCondition, LinesPerPage, AutoAppendBlank, AlignToBottom, AllowSplit, Stretched,
// PrintIfSubsetEmpty, band columns, child bands, data headers and footers, a column footer, a
// child sub-report on the title or on the records, a cross-tab beside the rows, memos as wide as
// the page) and calc memos theirs (COUNT or SUM, a filter, reset after printing or by a group,
// SuppressRepeated) at random; memos are aligned left, right or centred, some turned, some hold
// Chinese text, and scripts change memos (a free one too). The data is generated with them. What
// the generator knows of what it made is what the rules check the built pages against: the order
// in which the rows, headers and footers must print, every row's key, every calc memo's values
// and which objects the design lets overlap.
#include "build_harness.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct RandomLayoutOptions {
    // Set in every run: without it a KeepTogether group header on a page of columns, an overlay
    // band, calc memos with SuppressRepeated and two memos with the same rectangle on one band
    // are left out, as in the runs before the engine built them right.
    bool WithOpenFaults = false;
    // Every option is made in every run now. These two only keep the layouts of cases found
    // while some options were still left out made as they were found: with WithOtherFaults
    // the main stream draws as it did when every option was made only with it, without it as
    // it did in the runs that left them out. WithLaterFaults no longer changes a layout.
    bool WithOtherFaults = false;
    bool WithLaterFaults = false;
    // Child sub-reports on the list's records (in band columns and page columns too) and memos
    // as wide as the page, drawn from a stream of their own: the cases kept before were made
    // without them and are made so still.
    bool WithRecordSubReports = false;
};

// Where a placed object comes from: its band and its design offset within the band.
struct RandomLayoutObject {
    std::string Band;
    int32_t OffsetY = 0;
    bool Overlay = false;   // lies on the overlay band: may overlap anything
    bool AtBottom = false;  // its band prints at the page's foot (page footer, AlignToBottom)
    int OverlapGroup = 0;   // objects of one band with the same non-zero group may overlap
    bool Free = false;      // lies on no band: prints once, at its design place, over anything
};

// The values a calc memo must show, in the order its printings are placed.
struct RandomLayoutCalc {
    std::vector<std::string> Values;
    // For a header's calc memo: the header text of the group each value belongs to (a header
    // printed again shows its group's value again).
    std::vector<std::string> Groups;
    bool TwoPassesOnly = false;   // a header's total: only a two-pass build knows it
    bool RepeatsMayBeEmpty = false; // SuppressRepeated hides a value equal to the last shown
};

struct RandomLayout {
    uint64_t Seed = 0;
    int Index = 0;
    std::string Description; // the choices made, one line each
    // The texts of the event objects (names in EventObjects) in the order they must print;
    // headers named in ReprintedHeaders may print again before their footer.
    std::vector<std::string> Events;
    std::set<std::string> EventObjects;
    std::set<std::string> ReprintedHeaders;
    // Every row's key: each appears once in the text export.
    std::vector<std::string> Keys;
    size_t SubRows = 0; // the keys of a sub-report's rows, the last of Keys
    size_t RecordSubRows = 0; // the keys of the rows of the records' sub-reports, among Keys
    // How far the title reaches below its sub-report: after rows that run onto a later sheet
    // the list goes on that far below the last one.
    int32_t SubReportRest = 0;
    // A cross-tab's columns (its cell "CrossCell" shows "X", the row's number and the column's
    // text), the first one's left and their width.
    std::vector<std::string> CrossColumns;
    int32_t CrossLeft = 0, CrossWidth = 0;
    std::map<std::string, RandomLayoutObject> Objects; // by object name
    std::map<std::string, int32_t> BandHeights;        // as designed, by band name (not of bands that split)
    std::map<std::string, RandomLayoutCalc> Calcs;     // by calc memo name

    // How the page is laid out, for the rules on page breaks and band columns.
    int PageColumns = 1;
    int32_t PageColumnGap = 0;
    int BandColumns = 1;             // of the band "Data"
    int32_t BandColumnStride = 0;    // from one band column's left edge to the next one's
    bool BandColumnsDown = false;    // records fill a band column before the next
    std::set<std::string> RecordBands;   // the prints that fill band columns ("Data", its child)
    std::set<std::string> BreakAfter;    // bands with NewPageAfter
    std::set<std::string> Kept;          // a print of these may move on with what follows it
    std::map<std::string, int32_t> Split; // bands that may split (AllowSplit), with their designed heights
    std::set<std::string> PageStart;     // bands that print again at the top of a page
    std::set<std::string> BreakKeys;     // rows whose NewPageCondition may start a page
    // Last prints of records after which their band's NewPageAfter starts a page: every record
    // but the dataset's last, even when the records after it print nothing, and the group
    // footers that print after such a record.
    std::set<std::string> RecordEnds;
    bool ForcedBreaks = false;           // pages may end before they are full (LinesPerPage)
    bool PageHeaderOnFirst = true;
    // The page footer on the first page, and on the last one (which may then print lower).
    bool FooterOnFirst = true, FooterOnLast = true;
    // The column footer's height, 0 without one: it prints below the list in each page column
    // that holds it, and what fits above it leaves it that room.
    int32_t ColumnFooter = 0;
    // Objects whose script adds a suffix to their first line before each print: the suffix
    // is in every print once (the script's change is undone after the print).
    std::map<std::string, std::string> Suffixed;
    // One-line memos whose text export run must sit in their box's columns as aligned.
    std::map<std::string, TKXHAlign> Aligned;
};

// Generates the layout `index` of `seed` into the test's report (its page as BuildTest sets it
// up, with no bands yet) and tables.
RandomLayout GenerateRandomLayout(BuildTest& test, uint64_t seed, int index, const RandomLayoutOptions& options);
