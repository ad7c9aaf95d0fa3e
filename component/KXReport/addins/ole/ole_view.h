#pragma once
// The OLE object: prints an embedded document, stored in the layout or read per record from a
// blob field, by the presentation picture kept with it, placed by its size mode.
#include "addins/ole/ole_container.h"
#include "core/objects/report_view.h"

#include <memory>

enum TKXPrintMethodType : uint8_t { kxptMetafile, kxptBitmap };

constexpr uint32_t kxflOleDirectDraw = 0x2;

class TKXOLEView : public TKXReportView {
    KX_CLASS(TKXOLEView)
  public:
    TKXOLEView();
    ~TKXOLEView() override;

    TOleContainer& OleContainer() const { return *FContainer; }
    TKXPrintMethodType PrintType = kxptMetafile;
    bool GetDirectDraw() const { return GetFlag(kxflOleDirectDraw); }
    void SetDirectDraw(bool value) { SetFlag(kxflOleDirectDraw, value); }

    AnsiString GetCaption() const override { return "[Ole]"; }
    void ShowEditor() override;
    void DefinePopupMenu(QMenu&) override {}
    void LoadFieldContents() override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Draw(TCanvas& canvas) override;

    // The target rectangle of the document in `rect` by the size mode (the natural extent is
    // in hundredths of a millimetre).
    TRect PlacedRect(const TRect& rect) const;

  private:
    std::unique_ptr<TOleContainer> FContainer;

    void Paint(TCanvas& canvas, const TRect& target) const;
    void DrawPlaceholder(TCanvas& canvas) const;
};

// The script adapter and the add-in entry, when the library starts.
void KXRegisterOLEView();
