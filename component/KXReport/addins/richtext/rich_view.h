#pragma once
// The rich-text object: formatted text held as RTF, whose bracketed expressions are replaced
// by their values when the report is built. It stretches with its text and, when its band is
// split across pages, continues the text on the next page. Text is laid out once, at 96 pixels
// per inch, and that layout is what every device draws, so screen, printer and PDF agree.
#include "addins/richtext/rich_text.h"
#include "core/objects/memo_view.h"

#include <memory>

class TKXRichView : public TKXStretcheableView {
    KX_CLASS(TKXRichView)
  public:
    TKXRichView();
    ~TKXRichView() override;

    // Expansions in one text beyond this stop the build: a value that brings back its own
    // expression would otherwise expand for ever.
    static constexpr int MaxExpansions = 10000;

    // The layout's text, with its expressions.
    TJvRichEdit& RichEdit() const { return *FRichEdit; }
    // The expanded copy that is measured and cut into page parts; made on first use.
    TJvRichEdit& WorkingText();

    void ClearContents() override;
    AnsiString GetCaption() const override { return "[Rx Rich]"; }
    void Prepare() override;
    void Draw(TCanvas& canvas) override;
    void ShowEditor() override;
    // The data field's RTF for the working copy; empty while blank rows are appended.
    void LoadFieldContents() override;
    int GetExportMode() const override { return 1; }
    AnsiString GetExportText() const override;
    void EvaluateContents() override;
    int32_t CalcHeight() override;
    int32_t RemainHeight() override;
    void PlaceOnEndPage(TStream& stream) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    // Replaces each bracketed expression of `text` by its value, searching again from the start
    // after every replacement.
    void ExpandExpressions(TJvRichEdit& text);
    // Height of the working text from the start position, in thousandths of a millimetre.
    int32_t CalcTextHeight();

  private:
    std::unique_ptr<TJvRichEdit> FRichEdit;
    std::unique_ptr<TJvRichEdit> FWorking;
    int FStart = 0, FSplit = 0, FPlaced = 0;
    bool FWritingPrepared = false;
    // The data field's text for the record being built.
    QByteArray FFieldRtf;
    bool FFieldLoaded = false;

    // The object's inner width and height in pixels at 96 per inch, from the unscaled geometry.
    int InnerWidth() const;
    int InnerHeight() const;
    int32_t FrameAndGaps() const;
    // The first character from the start that does not fit in `height` pixels.
    int FitPosition(const QTextDocument& text, int height) const;
};

// Differs only in its base name; declared to scripts, not registered as an add-in object.
class TKXRxRichView : public TKXRichView {
    KX_CLASS(TKXRxRichView)
  public:
    TKXRxRichView();
};

// The script classes and the add-in entry, when the library starts.
void KXRegisterRichView();
