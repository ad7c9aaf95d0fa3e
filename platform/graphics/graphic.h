#pragma once
// The abstract picture: something with a size that loads and saves itself in its own stream
// form and draws itself stretched into a rectangle of a canvas. Bitmaps, JPEG images, icons
// and metafiles derive from it; TPicture holds one of them.
#include "platform/graphics/types.h"
#include "platform/rtl/object.h"

#include <cstdint>
#include <string_view>

class TCanvas;
class TStream;

class TGraphic : public TPersistent {
    KX_CLASS(TGraphic)
  public:
    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    // Whether the graphic leaves parts of the destination uncovered when drawn.
    virtual bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool value);

    bool Modified() const { return FModified; }
    // Setting true reports a change (OnChange); setting false only clears the flag.
    void SetModified(bool value);

    // Loading reads the stream from its position to its end.
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) const = 0;
    void LoadFromFile(const AnsiString& fileName);
    virtual void SaveToFile(const AnsiString& fileName) const;

    // Draws the graphic stretched into `rect` of the canvas; the canvas's StretchDraw and Draw
    // come here. Pictures that carry pixels combine them with the canvas's CopyMode.
    virtual void Draw(TCanvas& canvas, const TRect& rect) const = 0;

    TNotifyEvent OnChange;

  protected:
    // Marks the graphic modified and fires OnChange.
    virtual void Changed();
    // The bytes from the stream's position to its end, as the graphics load them.
    static AnsiString ReadToEnd(TStream& stream);

  private:
    bool FModified = false;
    bool FTransparent = false;
};

using TGraphicClass = const TClassInfo*;

// Little-endian fields of the stored picture formats. A field lying beyond the data reads as
// 0, so damaged records give wrong values but never a read outside the buffer.
namespace le {

inline uint32_t U8(std::string_view data, size_t offset) {
    return offset < data.size() ? static_cast<unsigned char>(data[offset]) : 0;
}
inline uint16_t U16(std::string_view data, size_t offset) {
    return static_cast<uint16_t>(U8(data, offset) | U8(data, offset + 1) << 8);
}
inline uint32_t U32(std::string_view data, size_t offset) {
    return U16(data, offset) | static_cast<uint32_t>(U16(data, offset + 2)) << 16;
}
inline int16_t I16(std::string_view data, size_t offset) {
    return static_cast<int16_t>(U16(data, offset));
}
inline int32_t I32(std::string_view data, size_t offset) {
    return static_cast<int32_t>(U32(data, offset));
}

inline void Put16(AnsiString& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}
inline void Put32(AnsiString& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

} // namespace le
