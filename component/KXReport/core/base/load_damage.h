#pragma once
// Damage met while a layout is read. Sizes beyond what any printer or screen can hold are
// brought into the bounds below, and an object whose record breaks off keeps what was read;
// each repair is noted. The page data reader collects the notes for its report, so that a
// damaged layout opens in bounded time and memory, says what was repaired, and loses nothing
// else.
#include "platform/rtl/ansi_string.h"

#include <cstdint>

// A printer's custom paper size fields hold 16-bit tenths of a millimetre: no paper side is
// longer than this (3.28 m).
constexpr int32_t KXMaxPaperSide = 32767;
// The farthest an object, a band or a page margin reaches from the page's origin, and the
// largest object: three paper sides, the height of a design page in the designers' large-height
// view. Thousandths of a millimetre (9.8 m).
constexpr int32_t KXMaxDesignLength = 3 * KXMaxPaperSide * 100;
// The same in screen pixels at 96 per inch.
constexpr int32_t KXMaxDesignPixels = 37153;
// A page or a band has at most one column per screen pixel of the widest paper.
constexpr int32_t KXMaxColumns = 12384;
// A window's position and size on the screen, in pixels: the window system's 16-bit
// coordinates. Dialog pages are windows.
constexpr int32_t KXMaxWindowSide = 32767;
// One grid row or column is at most one paper side, in screen pixels at 96 per inch.
constexpr int32_t KXMaxGridLineSize = 12384;

// Collects the notes made on this thread while it lives; a collector made inside another takes
// the notes until it goes.
class TKXLoadNotes {
  public:
    TKXLoadNotes();
    ~TKXLoadNotes();
    TKXLoadNotes(const TKXLoadNotes&) = delete;
    TKXLoadNotes& operator=(const TKXLoadNotes&) = delete;
    // One line per note, each ended by a carriage return; a note made twice is kept once.
    const AnsiString& Text() const { return FText; }
    bool Empty() const { return FText.empty(); }
    void Add(const AnsiString& line);

  private:
    TKXLoadNotes* FOuter;
    AnsiString FText;
};

// Gives the line to this thread's collector; without one it is dropped (a reader used outside a
// layout load, as the clipboard and undo are, repairs silently).
void KXNoteLoadDamage(const AnsiString& line);
// The value brought into low .. high; a value outside notes that the sizes of `owner` (an
// object's or a page's name) were limited.
int32_t KXBoundStored(int32_t value, int32_t low, int32_t high, const AnsiString& owner);
// The note for an object whose record could be read only in part.
void KXNoteDamagedObject(const AnsiString& name);
// The note for an object record that could not be read at all and was skipped.
void KXNoteSkippedObject(const AnsiString& className);
// Where the data behind a header begins: the stored position when it lies between the header's
// end and the stream's end (a later version may put fields of its own before it), otherwise
// the header's end, where every writer puts the data, with a note. Page data is never empty (it
// ends with the dictionary and the styles), so a position at the stream's end is damage too.
int64_t KXStoredDataStart(uint32_t stored, int64_t headerEnd, int64_t size);
