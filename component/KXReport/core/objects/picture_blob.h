#pragma once
// Pictures kept in blob fields: telling the graphic kind of the data by its first bytes, and
// unwrapping the OLE object header in which desktop databases store pictures in object fields.
#include "platform/rtl/ansi_string.h"

#include <memory>
#include <string_view>

class TGraphic;

// The graphic kinds of blob data.
enum : int { kxbkBitmap = 0, kxbkMetafile = 1, kxbkIcon = 2, kxbkJPEG = 3 };

// The kind of the data by its first bytes: bitmaps ("BM" and the other bitmap signatures),
// GIF images (read as bitmaps), JPEG images that start with FF D8 and end with FF D9, icons,
// placeable and enhanced metafiles (by their header record's size, or by the signature in
// any header record); anything else is taken for a bitmap.
int KXBlobKind(std::string_view data);

// Whether the data starts with the OLE object header (15 1C).
bool KXIsOleObject(std::string_view data);
// The picture inside an OLE object: its data cut to the stated size, a device-independent
// bitmap given a bitmap file header, an old-style metafile given a placeable header. Data
// whose header points outside the data is handed back unchanged.
AnsiString KXUnwrapOleObject(std::string_view data);

// An empty graphic of the kind; a kind without a class of its own (GIF) gives a bitmap.
std::unique_ptr<TGraphic> KXNewBlobGraphic(int kind);
