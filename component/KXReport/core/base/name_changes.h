#pragma once
// A count of the names given to report objects since the program started. Whoever keeps the
// names it has seen can tell by it that no object has taken a new name since.
#include <cstdint>

uint64_t KXNameChanges();

// While one lives, names given on this thread are not counted: for objects read only to be
// looked at and freed, which never join a report.
class TKXUncountedNames {
  public:
    TKXUncountedNames();
    ~TKXUncountedNames();
    TKXUncountedNames(const TKXUncountedNames&) = delete;
    TKXUncountedNames& operator=(const TKXUncountedNames&) = delete;
};
