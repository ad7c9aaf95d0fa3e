#pragma once
// The barcode object: prints the first line of its memo as a barcode of one of 23 symbologies,
// with the human-readable text, turned by a quarter angle and stretched into its rectangle.
// Its settings live in a TKXAsBarCodeInfo that the inspector edits; it has no editor dialog.
#include "addins/barcode/bar_component.h"
#include "core/objects/report_view.h"
#include "platform/graphics/gdi_objects.h"

#include <memory>

enum TKXAsBarCodeAngleType : uint8_t { kxatNone, kxat90, kxat180, kxat270 };

class TKXAsBarCodeInfo : public TPersistent {
    KX_CLASS(TKXAsBarCodeInfo)
  public:
    TKXAsBarCodeInfo();
    ~TKXAsBarCodeInfo() override;

    TAsBarcode& Bar() { return FBar; }
    const TAsBarcode& Bar() const { return FBar; }
    bool ShowText = true;
    TKXAsBarCodeAngleType Angle() const { return FAngle; }
    void SetAngle(TKXAsBarCodeAngleType value);
    TFont& TextFont() const { return *FTextFont; }
    void SetTextFont(const TFont* font) { FTextFont->Assign(font); }

    void Assign(const TPersistent* source) override;

  private:
    TAsBarcode FBar;
    TKXAsBarCodeAngleType FAngle = kxatNone;
    std::unique_ptr<TFont> FTextFont;
};

constexpr uint32_t kxflBarAutoSize = 0x4;

class TKXAsBarCodeView : public TKXReportView {
    KX_CLASS(TKXAsBarCodeView)
  public:
    TKXAsBarCodeView();
    ~TKXAsBarCodeView() override;

    TKXAsBarCodeInfo& BarInfo() const { return *FInfo; }
    void SetBarInfo(const TKXAsBarCodeInfo* info) { FInfo->Assign(info); }
    bool GetAutoSize() const { return GetFlag(kxflBarAutoSize); }
    void SetAutoSize(bool value) { SetFlag(kxflBarAutoSize, value); }

    AnsiString GetCaption() const override { return "[BarCode]"; }
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Draw(TCanvas& canvas) override;

  private:
    std::unique_ptr<TKXAsBarCodeInfo> FInfo;

    // The text to encode, or empty when the object draws as a placeholder.
    AnsiString TextToEncode() const;
    void ApplyAutoSize(int textWidth);
    void DrawBarsInto(TCanvas& canvas, const TRect& rect, int textHeight);
    void DrawHumanText(TCanvas& canvas, int length, int depth, int textHeight);
};

// The script class and the add-in entry, when the library starts.
void KXRegisterBarCodeView();
