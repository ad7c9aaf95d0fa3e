#pragma once
// An object's design-time record, as the designers keep objects in undo steps, on the clipboard
// and in grid page images: its type code, its class name, then the object's own record written
// in its design form.
#include "platform/rtl/ansi_string.h"

#include <cstdint>
#include <memory>
#include <utility>

class TKXView;
class TStream;

void KXWriteObjectRecord(TStream& stream, TKXView& view);
// The type code and class name that start the next record.
std::pair<uint8_t, AnsiString> KXReadObjectRecordHead(TStream& stream);
// A new object of the class a record names; EReadError when that is no report object, as the
// rest of the record can then not be read.
std::unique_ptr<TKXView> KXCreateView(uint8_t typeCode, const AnsiString& className);
// The next record, read into a new object that belongs to no page and keeps its stored name.
std::unique_ptr<TKXView> KXReadObjectRecord(TStream& stream);
// After a design record was read: the object's position, size, gaps, frame and shadow widths
// brought within a design page's reach, a repair noted under the object's name.
void KXBoundStoredGeometry(TKXView& view);
