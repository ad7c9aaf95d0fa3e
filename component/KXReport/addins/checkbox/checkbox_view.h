#pragma once
// The check-box object: a check mark or a cross when the value of the expression in the first
// line of its memo, truncated to a whole number, is not zero; nothing when it is zero. The mark
// is drawn as vector strokes, so no symbol font is needed. No editor dialog: the inspector
// edits its settings.
#include "core/objects/report_view.h"

enum TKXCheckStyle : uint8_t { kxcsCross, kxcsCheck };

class TKXCheckBoxView : public TKXReportView {
    KX_CLASS(TKXCheckBoxView)
  public:
    TKXCheckBoxView();

    TColor CheckColor = 0;
    TKXCheckStyle CheckStyle = kxcsCross;

    AnsiString GetCaption() const override { return "[CheckBox]"; }
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void PlaceOnEndPage(TStream& stream) override;
    void Draw(TCanvas& canvas) override;

  private:
    bool MarkShown() const;
    void DrawMark(TCanvas& canvas, const TRect& rect) const;
};

// The script class and the add-in entry, when the library starts.
void KXRegisterCheckBoxView();
