#pragma once
// Objects that printing reads stored records into and draws, one record after the other, instead
// of making and freeing an object for every record of every page.
//
// Only classes whose stored record sets everything their drawing reads take part: memos, calc
// memos and shapes, and only records of the current version (an older record leaves fields at
// what the object had before, which for a reused object is the previous record's). Every other
// record gets a new object, as a decoded page has.
#include <array>
#include <cstdint>
#include <memory>

class TKXView;
class TStream;

class TKXRecordViews {
  public:
    TKXRecordViews();
    ~TKXRecordViews();
    TKXRecordViews(const TKXRecordViews&) = delete;
    TKXRecordViews& operator=(const TKXRecordViews&) = delete;

    // The object to read the record that starts at the stream's position (after its type code)
    // into, kept for the next record of the type; null when the record needs an object of its
    // own. The stream's position is left where it was.
    TKXView* Take(uint8_t typeCode, TStream& stream);
    // Forgets the object taken for the type code (its record failed half-way, or it took on
    // what a record does not reset).
    void Drop(uint8_t typeCode);
    void Clear();

  private:
    static constexpr int Kinds = 3;
    std::array<std::unique_ptr<TKXView>, Kinds> FViews;
};
