#pragma once
// The band designer's undo and redo history: steps that name their objects by identity and,
// for deletions and modifications, hold the objects' streamed records, so that replaying a
// step never depends on a live object.
#include "platform/rtl/streams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TKXView;

// Step kinds.
enum : uint8_t { kxuaInserted = 0, kxuaDeleted = 1, kxuaModified = 2, kxuaZOrder = 3 };

// A page that a sub-report's insertion added: undoing the insertion takes the page away with
// the sub-report, and its redo brings both back.
struct TKXUndoPage {
    int Index = 0;
    std::shared_ptr<TMemoryStream> Data; // the page's record and its objects
};

struct TKXUndoRec {
    uint8_t Action = 0;
    int Page = 0;
    std::unique_ptr<TMemoryStream> Data; // kinds 1 and 2 only
    std::vector<int> ObjectIds;          // in the order the objects stood on the page
    std::vector<int> Places;             // kind 1: each object's place in the page's list
    bool AddedPages = false;             // kind 0: the sub-reports' pages came with them
    std::vector<TKXUndoPage> Pages;      // kind 1: those pages, to be brought back first
};

// At most 100 steps; a step added to a full buffer drops the oldest.
class TKXUndoBuffer {
  public:
    static constexpr int Depth = 100;
    int Count() const { return FCount; }
    bool Empty() const { return FCount == 0; }
    TKXUndoRec& Newest() { return FSteps[size_t(FCount - 1)]; }
    const TKXUndoRec& Step(int index) const { return FSteps[size_t(index)]; }
    void Add(TKXUndoRec step);
    void DropNewest();
    void Clear();
    // The steps recorded on page `from` or later move by `by` pages, as the pages did.
    void ShiftPages(int from, int by);
    // The steps of a page taken away wait, out of reach, until the page comes back at `page`.
    void ParkPage(int page);
    void UnparkPage(int page);

  private:
    std::array<TKXUndoRec, Depth> FSteps;
    int FCount = 0;
};

// The step data: a 32-bit count, then per object its type code, class name and own record.
std::unique_ptr<TMemoryStream> KXWriteUndoObjects(const std::vector<TKXView*>& objects);
// Reads the next record of step data into an existing object (type code and class name skipped).
void KXReadUndoObjectInto(TStream& stream, TKXView& view);
