#pragma once
// The font-name combo box of the designers' text toolbars: the font families fontconfig
// offers, under the names layouts store (the aliases of the Windows fonts among them), each
// drawn in its own face in the open list with a glyph telling outline from bitmap fonts.
#include "output/controls/toolbar_controls.h"
#include "platform/rtl/ansi_string.h"

#include <functional>

enum TFontDevice { kxfdScreen, kxfdPrinter, kxfdBoth };
enum TFontListOption {
    kxfoAnsiOnly,
    kxfoTrueTypeOnly,
    kxfoFixedPitchOnly,
    kxfoNoOEMFonts,
    kxfoOEMFontsOnly,
    kxfoScalableOnly,
    kxfoNoSymbolFonts,
};
using TFontListOptions = uint8_t; // member n is bit n

// Font-type bits of a list entry.
constexpr int RasterFontType = 1;
constexpr int DeviceFontType = 2;
constexpr int TrueTypeFontType = 4;
constexpr int NotSymbolCharset = 256;

class TKXFontComboBox : public TCustomComboBox97 {
    Q_OBJECT
  public:
    explicit TKXFontComboBox(QWidget* parent = nullptr);

    TFontDevice Device() const { return FDevice; }
    void SetDevice(TFontDevice value);
    TFontListOptions Options() const { return FOptions; }
    void SetOptions(TFontListOptions value);
    bool TrueTypeOnly() const { return FOptions & (1 << kxfoTrueTypeOnly); }
    void SetTrueTypeOnly(bool value);
    AnsiString FontName() const;
    // Selects the entry of that name, ignoring case; an unknown name becomes the text.
    void SetFontName(const AnsiString& value);
    // The font-type bits of entry `index`.
    int FontType(int index) const;
    std::function<void(QObject* Sender)> OnChange;

    // Fills the list again with the families that pass the options.
    virtual void Reset();

  private:
    void Changed();
    void Rebuild();

    TFontDevice FDevice = kxfdScreen;
    TFontListOptions FOptions = 0;
    bool FUpdating = false;
    AnsiString FLastName;
};
