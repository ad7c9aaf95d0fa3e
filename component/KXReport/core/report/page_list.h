#pragma once
// TKXPages, the report's design pages in build order, and the page data of the report stream:
// a page record for every page, then an object record for every object page by page, then the
// dictionary and the text styles. Templates hold the page data alone.
#include "platform/rtl/ansi_string.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TKXCustomPage;
class TKXDialogPage;
class TKXReport;
class TKXReportPage;
class TKXView;
class TStream;

// The first byte of each record of the page data; 0 to 100 are the objects' type codes.
enum : uint8_t {
    kxrcStyles = 253,
    kxrcDictionary = 254,
    kxrcPage = 255,
};

class TKXPages {
  public:
    explicit TKXPages(TKXReport& report);
    ~TKXPages();
    TKXPages(const TKXPages&) = delete;
    TKXPages& operator=(const TKXPages&) = delete;

    // Frees the pages from the front.
    void Clear();
    int Count() const { return int(FPages.size()); }
    // Null for an index outside the list.
    TKXCustomPage* Pages(int index) const;
    TKXDialogPage* AddDialogPage();
    // On the report printer's current paper, orientation and default bin.
    TKXReportPage* AddReportPage();
    // Indexes outside the list do nothing.
    void Delete(int index);
    void Move(int currentIndex, int newIndex);
    // Appends a page made elsewhere (the grid report's pages).
    TKXCustomPage* Append(std::unique_ptr<TKXCustomPage> page);

    // Reads the page data up to the end of the stream, stored by a writer of `version`.
    void LoadFromStream(int version, TStream& stream);
    void SaveToStream(TStream& stream);

  private:
    TKXReport& FReport;
    std::vector<std::unique_ptr<TKXCustomPage>> FPages;

    struct ReadState;
    bool ReadRecord(TStream& stream, ReadState& state);
    bool ReadPage(TStream& stream, ReadState& state);
    void ReadObject(uint8_t typeCode, TStream& stream, ReadState& state);
    bool RecordAt(std::span<const uint8_t> bytes, int64_t at, int64_t size, int64_t shift,
                  const ReadState& state, bool searching) const;
    void FindNextRecord(TStream& stream, int64_t from, uint32_t storedEnd, int foundText, const AnsiString& object,
                        ReadState& state);
    void ReadDictionary(TStream& stream);
    void WriteObject(TStream& stream, TKXView& view, int pageIndex);
    void AfterLoad();
};
