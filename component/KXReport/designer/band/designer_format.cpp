// The band designer's formatting command: the text and border toolbars change the fonts,
// alignment, frames and colours of the selected objects and remember the values for the next
// new memo; fitting the selection to the grid.
#include "core/base/font_sizes.h"
#include "core/base/stream_io.h"
#include "core/base/units.h"
#include "core/objects/memo_view.h"
#include "core/pages/page.h"
#include "designer/band/designer_window.h"
#include "designer/controls/font_combo.h"
#include "designer/controls/frame_style_button.h"
#include "designer/insp/insp_form.h"
#include "designer/workarea/work_space.h"
#include "output/controls/popup_window.h"
#include "output/controls/toolbar_controls.h"
#include "platform/rtl/codepage.h"

#include <QToolButton>

#include <cmath>

// Each result is a distinct bit, except 0 for no page or an empty selection. Several objects give
// 8 whatever their types; a single one gives 1 for a band, 2 for a memo and 4 for anything else.
// SelNum must agree with the Selected flags, because LastSelected falls back to the page's first
// object when none is flagged.
int TKXDesignerForm::SelectionKind() const {
    if (!Page || SelNum == 0) return 0;
    if (SelNum > 1) return 8;
    const TKXView* view = LastSelected();
    if (view->BandMark) return 1;
    return dynamic_cast<const TKXCustomMemoView*>(view) ? 2 : 4;
}

namespace {

// The font style word with the bit set or cleared.
uint16_t WithBit(uint16_t word, uint16_t bit, bool on) {
    // The operators work on int, so ~bit also sets the upper bits and the cast cuts the result
    // back to 16. For example, word 3 with bit 2 switched off gives 1.
    return on ? uint16_t(word | bit) : uint16_t(word & ~bit);
}

} // namespace

// The memo's part of the command: fonts and alignment.
void TKXDesignerForm::FormatMemo(TKXCustomMemoView& memo, int tag) {
    TFont& font = memo.Font();
    switch (tag) {
    case 7:
        // The font name, size and style commands clear the memo's style name before they set the
        // font directly; the alignment and colour commands leave it alone.
        memo.SetStyleName("");
        KXNewMemoStyle.FontName = FontNameCombo->FontName();
        // Only the Chinese interface derives the charset from the name: 134 when its first byte is
        // a lead byte, otherwise 0. In other languages the charset already held in KXNewMemoStyle
        // is applied unchanged.
        if (KXChineseUI()) KXNewMemoStyle.FontCharset = IsLeadByte(KXNewMemoStyle.FontName[0]) ? 134 : 0;
        font.SetName(KXNewMemoStyle.FontName);
        font.SetCharset(TFontCharset(KXNewMemoStyle.FontCharset));
        break;
    case 8:
        memo.SetStyleName("");
        KXNewMemoStyle.FontSize = KXGetFontSize(*FontSizeCombo);
        KXApplyFontSize(font, KXNewMemoStyle.FontSize);
        break;
    case 9:
    case 10:
    case 11: {
        // Both arrays are indexed by tag - 9 and must stay in step: tag 10, for example, takes bit
        // 1 and btnItalic.
        static const uint16_t bits[] = {2, 1, 4};
        static const char* const buttons[] = {"btnBold", "btnItalic", "btnUnderline"};
        memo.SetStyleName("");
        // The word starts from this memo's own font, so its other styles survive. The bit follows
        // the button's checked state instead of being toggled, which makes a mixed selection end
        // up alike.
        KXNewMemoStyle.FontStyle =
            WithBit(KXFontStylesToInt(font.Style()), bits[tag - 9], Button(buttons[tag - 9])->isChecked());
        font.SetStyle(KXIntToFontStyles(KXNewMemoStyle.FontStyle));
        break;
    }
    case 12:
    case 13:
    case 14:
    case 15:
        // Tags 12 to 15 become the enum values 0 to 3, so the tags must keep the order of
        // TKXHAlign. Tags 31 to 33 map to TKXVAlign in the same way.
        KXNewMemoStyle.HAlign = tag - 12;
        memo.SetHAlign(TKXHAlign(tag - 12));
        break;
    case 17:
        font.SetColor(FontColorPicker->CurrentColor());
        KXNewMemoStyle.FontColor = font.Color();
        break;
    case 31:
    case 32:
    case 33:
        KXNewMemoStyle.VAlign = tag - 31;
        memo.SetVAlign(TKXVAlign(tag - 31));
        break;
    }
}

// Any object's part of the command: frames and fill.
void TKXDesignerForm::FormatFrames(TKXView& view, int tag) {
    static const char* const lineButtons[] = {"btnFrameTop", "btnFrameLeft", "btnFrameBottom",
                                              "btnFrameRight"};
    // Frame() counts left 0, top 1, right 2, bottom 3, which differs from the order of the tags.
    // Tag 3, for example, reads btnFrameBottom and changes Frame(3).
    static const int lineOfTag[] = {1, 0, 3, 2}; // tags 1 to 4: top, left, bottom, right
    switch (tag) {
    case 1:
    case 2:
    case 3:
    case 4:
        view.Frame(lineOfTag[tag - 1]).Visible = Button(lineButtons[tag - 1])->isChecked();
        break;
    case 5:
        view.FillColor = KXNewMemoStyle.FillColor = FillColorPicker->CurrentColor();
        break;
    case 16:
        // The combo's text is taken as a width in screen pixels and converted before it is stored;
        // text that is not a number reads as 0.
        KXNewMemoStyle.FrameWidth = KXFromUnits(kxutScreenPixels, FrameWidthCombo->currentText().toDouble());
        for (int line = 0; line < 4; ++line)
            view.Frame(line).mmWidth = KXNewMemoStyle.FrameWidth;
        break;
    case 19:
        KXNewMemoStyle.FrameColor = FrameColorPicker->CurrentColor();
        for (int line = 0; line < 4; ++line)
            view.Frame(line).Color = KXNewMemoStyle.FrameColor;
        break;
    case 20:
    case 21:
        // Tag 20 shows all four sides and tag 21 hides them; the chained assignment gives the
        // object and the next new memo the same value.
        for (int line = 0; line < 4; ++line)
            view.Frame(line).Visible = KXNewMemoStyle.Frames[line] = tag == 20;
        break;
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
        // Tags 25 to 29 become the pen styles 0 to 4, applied to all four sides.
        for (int line = 0; line < 4; ++line)
            view.Frame(line).SetStyle(TPenStyle(tag - 25));
        break;
    case 30: {
        // The left side alone decides the new state, read once before the loop, so sides that
        // differed become equal. Each selected object toggles by its own left side.
        const bool doubled = !view.LeftFrame().DoubleFrame;
        for (int line = 0; line < 4; ++line)
            view.Frame(line).DoubleFrame = doubled;
        break;
    }
    }
}

// Applies one toolbar command to every selected object except bands. A memo goes through both
// FormatMemo and FormatFrames, but their tags do not overlap, so a tag acts in only one of them.
void TKXDesignerForm::FormatCommand(int tag) {
    // A command that arrives while another is still running is dropped here, for instance one set
    // off by controls being refreshed.
    if (FUpdating || !Page) return;
    if (tag == 7 && FontNameCombo->currentIndex() < 0) return;
    if (tag == 8 && FontSizeCombo->currentIndex() < 0) return;
    FUpdating = true;
    // Lowers the flag on every way out, including an exception from the loop; otherwise a single
    // failure would leave all later format commands ignored.
    struct Done {
        bool& Flag;
        ~Done() { Flag = false; }
    } done{FUpdating};
    // The undo step is taken before the loop, while the objects still hold their old values.
    AddUndoAction(kxuaModified);
    for (TKXView* view : Page->ViewObjects()) {
        if (!view->Selected || view->BandMark) continue;
        if (auto* memo = dynamic_cast<TKXCustomMemoView*>(view)) FormatMemo(*memo, tag);
        FormatFrames(*view, tag);
    }
    SetModified(true);
    Area()->RedrawRegion();
    RefreshInspector();
    // Lowered ahead of the guard so that SelectionChanged runs with the flag already clear.
    FUpdating = false;
    SelectionChanged(true);
}

void TKXDesignerForm::FitToGrid() {
    if (!Page || SelNum == 0) return;
    AddUndoAction(kxuaModified);
    // The value is a divisor below, so a grid size of zero or less is treated as 1.
    const int grid = std::max(1, GridSize);
    for (TKXView* view : Page->ViewObjects()) {
        if (!view->Selected) continue;
        for (int index = kxciLeft; index <= kxciHeight; ++index) {
            // Rounds to the nearest grid line, halves away from zero: with a grid of 4, a left of
            // 10 gives 2.5, rounds to 3 and becomes 12.
            int value = int(std::lround(double(view->GetZoomedCoord(index)) / grid)) * grid;
            // A size that rounds to nothing gets one grid step, so the object does not vanish:
            // with a grid of 4, a width of 1 becomes 4. A position may stay at 0.
            if (value == 0 && index >= kxciWidth) value = grid;
            view->SetZoomedCoord(index, value);
        }
    }
    SetModified(true);
    Area()->GetMultipleSelection();
    Area()->RedrawRegion();
    RefreshStatus();
}
