#pragma once
// The value objects report objects publish as nested properties: the memo's conditional
// highlight, the frame lines and the drop shadow, and the named text styles of a report (and
// of the application) with their record in the report stream.
#include "core/base/display_format.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/object.h"
#include "platform/rtl/typinfo.h"

#include <cstdint>
#include <memory>
#include <vector>

class TKXCustomView;
class TStream;

// One byte each in the stored records. The fixed underlying type makes any byte a file holds a
// value of the type: an unnamed one reads and writes back unchanged, and its users treat it as
// they treat no alignment they know.
enum TKXHAlign : uint8_t { kxhLeft, kxhCenter, kxhRight, kxhEuqal };
enum TKXVAlign : uint8_t { kxvTop, kxvCenter, kxvBottom };

namespace TypeInfo {
const TTypeInfo& TKXHAlign();
const TTypeInfo& TKXVAlign();
} // namespace TypeInfo

class TKXHighlight : public TPersistent {
    KX_CLASS(TKXHighlight)
  public:
    TKXHighlight();
    // Copies the font and the colour; the condition stays.
    void Assign(const TPersistent* source) override;

    TColor Color = clNone;
    AnsiString Condition;
    TFont* Font() const { return &FFont; }
    void SetFont(TFont* value) { FFont.Assign(value); }

  private:
    mutable TFont FFont;
};

// Widths are stored in thousandths of a millimetre and published in the unit of
// KXPublishedUnits of the owner view.
class TKXFrameLine : public TPersistent {
    KX_CLASS(TKXFrameLine)
  public:
    explicit TKXFrameLine(TKXCustomView* owner = nullptr);
    // Copies everything but the owner.
    void Assign(const TPersistent* source) override;

    bool Visible = false;
    TPenStyle Style = psSolid;
    TColor Color = clBlack;
    int32_t mmWidth = 265; // one screen pixel
    TKXCustomView* Owner;  // not owned
    bool DoubleFrame = false;

    // Sets the style and forgets a stored byte that named no pen style.
    void SetStyle(TPenStyle value);
    // The style as a record stores it. A byte that names no pen style (a newer or a damaged
    // file) draws as a solid line and is kept, so that saving writes back what was read for as
    // long as the style stays solid.
    uint8_t StyleByte() const;
    void SetStyleByte(uint8_t value);

    double Width() const;
    void SetWidth(double value);
    int GetspWidth() const;
    void SetspWidth(int pixels);
    // Same visibility, colour, whole-pixel width and double frame; the pen style is ignored.
    bool IsEqual(const TKXFrameLine& other) const;

  private:
    uint8_t FUnknownStyle = 0; // 0: the style byte named a pen style
};

class TKXShadowStyle : public TPersistent {
    KX_CLASS(TKXShadowStyle)
  public:
    explicit TKXShadowStyle(TKXCustomView* owner = nullptr);
    // Copies visibility, colour and width.
    void Assign(const TPersistent* source) override;

    TKXCustomView* Owner; // not owned
    bool Visible = false;
    TColor Color = clBlack;
    int32_t mmWidth = 1058; // four screen pixels

    double Width() const;
    void SetWidth(double value);
    int GetspWidth() const;
    void SetspWidth(int pixels);
};

class TKXTextStyles;

class TKXTextStyle : public TPersistent {
    KX_CLASS(TKXTextStyle)
  public:
    // The font is the engine's default font, 10 points, black, in the engine's character set.
    explicit TKXTextStyle(TKXTextStyles* collection = nullptr);
    // Copies every field from another text style; any other source is ignored.
    void Assign(const TPersistent* source) override;

    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* value) { FFont->Assign(value); }
    TKXHAlign HAlign = kxhLeft;
    TKXVAlign VAlign = kxvTop;
    TKXDisplayFormat DisplayFormat;
    TColor FillColor = clNone;
    int32_t mmWidth = 0; // 0 keeps the object's size
    int32_t mmHeight = 0;
    AnsiString StyleName;

    TKXTextStyles* Collection() const { return FCollection; }
    // "Style" followed by the first number from the collection's count on that names no style.
    void SetUniqueName();
    // Index 0 the width, 1 the height, in whole screen pixels.
    int GetspSize(int index) const;

  private:
    std::unique_ptr<TFont> FFont;
    TKXTextStyles* FCollection;
};

class TKXTextStyles : public TPersistent {
    KX_CLASS(TKXTextStyles)
  public:
    // The owner is the report, or null for the application's global styles.
    explicit TKXTextStyles(TObject* owner = nullptr) : FOwner(owner) {}
    ~TKXTextStyles() override;
    TKXTextStyles(const TKXTextStyles&) = delete;
    TKXTextStyles& operator=(const TKXTextStyles&) = delete;

    // From another text-style list: cleared, then a copy of every style.
    void Assign(const TPersistent* source) override;

    TObject* Owner() const { return FOwner; }
    int Count() const { return int(FItems.size()); }
    // Raises EListError for an index out of range.
    TKXTextStyle* GetItem(int index) const;
    TKXTextStyle* Add();
    void Clear();
    // The first style of that name (ignoring case), else null.
    TKXTextStyle* FindStyle(const AnsiString& name) const;
    // Re-applies the styles to the memos of the owner report through the installed handler.
    void RefreshMemos();

    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;

  private:
    TObject* FOwner;
    std::vector<std::unique_ptr<TKXTextStyle>> FItems;
};

// The report unit installs what RefreshMemos does for a report: assign every memo of its report
// pages its own style name again.
using TKXRefreshMemosHandler = void (*)(TObject* report);
void KXSetRefreshMemosHandler(TKXRefreshMemosHandler handler);
