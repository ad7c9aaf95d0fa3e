// How a band looks in the designer: a checkerboard strip with a light blue frame and its
// caption, either inside the band or in a title strip beside it, and the toggles of its pop-up
// menu.
#include "core/base/prop_access.h"
#include "core/base/resource_manager.h"
#include "core/base/rotated_font.h"
#include "core/objects/designer_font.h"
#include "core/objects/picture_drawing.h"
#include "core/pages/band_view.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/number_format.h"

#include <QMenu>
#include <cmath>

namespace {

// TColor holds blue in its high byte and red in its low one, so this is red 0x80, green 0x80, blue
// 0xFF.
constexpr TColor FrameColor = 0xFF8080;
// Thickness in pixels at zoom 1: the height of the strip above a band, or its width beside a cross
// band. DrawTitleStrip and GetClipRgn both scale this constant and must go on agreeing, or the
// strip would leave the region reported for the band.
constexpr int TitleStrip = 18;

// Halves go to the even neighbour in the default rounding mode: at a scale of 1.25 the caption
// offsets 14 and 2 give 17.5 and 2.5, which become 18 and 2.
int Nearest(double value) {
    return int(std::nearbyint(value));
}

// The shared bitmaps, made on first use and freed by KXFreeBandBitmaps.
std::unique_ptr<TBitmap> SharedCheckerboard;
std::unique_ptr<TBitmap> SharedGlyph;
bool GlyphLoaded = false;

// White where x + y is even, silver where odd.
const TBitmap& Checkerboard() {
    if (!SharedCheckerboard) {
        SharedCheckerboard = std::make_unique<TBitmap>();
        // The even side lets tiles join without a seam: pixel (7, 0) is silver and the next tile
        // begins with the white pixel (0, 0).
        QImage image(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                image.setPixel(x, y, (x + y) % 2 == 0 ? qRgb(255, 255, 255) : qRgb(192, 192, 192));
        SharedCheckerboard->SetImage(image);
    }
    return *SharedCheckerboard;
}

// The band glyph; none when the library lacks it.
const TBitmap* BandGlyph() {
    if (!GlyphLoaded) {
        // Set before the load, so that a failed load is not repeated at each repaint; the null
        // glyph then stays until KXFreeBandBitmaps clears the flag.
        GlyphLoaded = true;
        try {
            SharedGlyph = KXLoadBitmap("KX_BAND");
        } catch (const std::exception&) {
            SharedGlyph.reset();
        }
    }
    return SharedGlyph.get();
}

// Writes the text turned by 90 degrees; the canvas keeps its upright font for whoever draws next.
void VerticalTextRect(TCanvas& canvas, const TRect& rect, int x, int y, const AnsiString& text) {
    // The copy must be taken before SetFont, since canvas.Font() is the turned font from then on.
    TFont upright;
    upright.Assign(&canvas.Font());
    const std::unique_ptr<TFont> rotated = KXCreateRotatedFont(canvas.Font(), 90, 0);
    canvas.SetFont(*rotated);
    canvas.TextRect(rect, x, y, text);
    canvas.SetFont(upright);
}

bool In(int type, std::initializer_list<int> types) {
    for (int t : types)
        if (t == type) return true;
    return false;
}

} // namespace

bool TKXCustomBandView::ShowsBandTitles() const {
    return OpenDesigner() && OpenDesigner()->BandTitles();
}

// Stretches the band over the printable area in the direction it does not control itself: height
// for a cross band, width for the others. A page 800 pixels wide with margins of 40 on both sides
// gives a width of 720. The designer's current page goes before the band's own page; with neither,
// the size stays as it is.
void TKXCustomBandView::FitToPage() {
    const TKXViewPage* page =
        OpenDesigner() && OpenDesigner()->CurrentPage() ? OpenDesigner()->CurrentPage() : Page();
    if (!page) return;
    if (IsCrossBand()) {
        mmTop = 0;
        SetspCoord(kxciHeight,
                   page->PagePixelHeight() - page->TopMarginPixels() - page->BottomMarginPixels());
    } else {
        mmLeft = 0;
        SetspCoord(kxciWidth, page->PagePixelWidth() - page->LeftMarginPixels() - page->RightMarginPixels());
    }
}

void TKXCustomBandView::Draw(TCanvas& canvas) {
    // Must come before the coordinates are read below, because it may change the band's position
    // and size.
    FitToPage();
    PrepareCanvas(&canvas);
    BeginDraw();
    const TRect rect{GetspCoord(kxciLeft), GetspCoord(kxciTop), GetspCoord(kxciRight),
                     GetspCoord(kxciBottom)};
    FillChecker(canvas, rect);
    KXSetDesignerFont(canvas.Font());
    ScaleCanvasFont(canvas);
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetColor(FrameColor);
    // The clear brush keeps the checkerboard visible inside the frame.
    canvas.Brush().SetStyle(bsClear);
    canvas.Rectangle(rect.Left, rect.Top, rect.Right + 1, rect.Bottom + 1);
    if (IsDataBand() && Columns > 1) DrawColumns(canvas, rect);
    if (ShowsBandTitles())
        DrawTitleStrip(canvas, rect);
    else
        DrawCaption(canvas, rect);
    EndDraw();
}

void TKXCustomBandView::FillChecker(TCanvas& canvas, const TRect& rect) {
    canvas.Brush().SetBitmap(&Checkerboard());
    const TKXViewPage* page = Page();
    if (page && page->HasBackPicture()) {
        // Pen colour AND screen: the background picture shows through the light squares.
        const TPenMode mode = canvas.Pen().Mode();
        canvas.Pen().SetMode(pmMask);
        canvas.Pen().SetStyle(psClear);
        canvas.Rectangle(rect.Left, rect.Top, rect.Right + 1, rect.Bottom + 1);
        canvas.Pen().SetMode(mode);
    } else {
        canvas.FillRect(rect);
    }
    // Detaches the shared bitmap, so that later fills on this canvas use a plain colour. The pen
    // may still have the style psClear here; Draw sets it back to solid before it draws the frame.
    canvas.Brush().SetBitmap(nullptr);
    canvas.Brush().SetStyle(bsSolid);
}

void TKXCustomBandView::DrawColumns(TCanvas& canvas, const TRect& rect) {
    canvas.Pen().SetStyle(psDot);
    canvas.Pen().SetColor(clBlack);
    canvas.Brush().SetStyle(bsClear);
    // The column measures are unzoomed pixels; the band is drawn at the designer's zoom.
    const auto zoomed = [this](int index) { return Nearest(GetColumnMeasure(index) * ScaleX); };
    // Each measure is rounded by itself before they are added. A width of 200 and a gap of 20 at a
    // scale of 1.5 give 300 and 30, so the boxes start 330 pixels apart.
    const int width = zoomed(kxcmColumnWidth), step = width + zoomed(kxcmColumnGap);
    for (int i = 0; i < Columns; ++i) {
        const int x = rect.Left + zoomed(kxcmColumnOffset) + i * step;
        // Only the start of a box is tested: one that begins inside the band is drawn even if it
        // ends beyond the right edge.
        if (x > rect.Right) break;
        canvas.Rectangle(x, rect.Top, x + width, rect.Bottom + 1);
    }
    canvas.Pen().SetStyle(psSolid);
}

void TKXCustomBandView::DrawCaption(TCanvas& canvas, const TRect& rect) {
    const AnsiString caption = BandTypeText() + ":" + Name();
    const int dx = Nearest(14 * ScaleX), dy = Nearest(2 * ScaleY);
    canvas.Brush().SetStyle(bsClear);
    // The two offsets change places for turned text. With a caption 80 pixels long at scale 1 the
    // origin lies 94 pixels below the top, and the text ends 14 pixels below it.
    if (IsCrossBand()) {
        // Turned text runs upwards from its origin.
        VerticalTextRect(canvas, rect, rect.Left + dy, rect.Top + dx + canvas.TextWidth(caption), caption);
        return;
    }
    canvas.TextRect(rect, rect.Left + dx, rect.Top + dy, caption);
    if (!IsDataBand()) return;
    const int textWidth = canvas.TextWidth(DataSetName());
    const int glyphWidth = BandGlyph() ? BandGlyph()->Width() + 2 : 0;
    // Works back from the right edge, so that glyph and name end together at the margin. With a
    // right edge of 700, a margin of 14, a name of 60 and a glyph of 16 plus 2, the glyph starts
    // at 608 and the name at 626, ending at 686. Without a glyph its width is 0 and the name
    // stands alone.
    const int x = rect.Right - dx - textWidth - glyphWidth;
    if (BandGlyph()) canvas.Draw(x, rect.Top + dy, BandGlyph());
    canvas.TextRect(rect, x + glyphWidth, rect.Top + dy, DataSetName());
}

void TKXCustomBandView::DrawTitleStrip(TCanvas& canvas, const TRect& rect) {
    const int size = Nearest(TitleStrip * ScaleY);
    const AnsiString caption = BandTypeText() + ":" + Name();
    // The strip lies outside the band's rectangle, to the left of a cross band and above any
    // other, so it covers nothing of the band itself.
    const TRect strip = IsCrossBand() ? TRect{rect.Left - size, rect.Top, rect.Left, rect.Bottom + 1}
                                      : TRect{rect.Left, rect.Top - size, rect.Right + 1, rect.Top};
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clBtnFace);
    canvas.FillRect(strip);
    canvas.Brush().SetStyle(bsClear);
    const int textHeight = canvas.TextHeight(caption);
    // Centres the text in the strip: a strip of 18 and a text height of 12 leave 3 pixels above
    // it.
    const int y = strip.Top + (size - textHeight) / 2;
    if (IsCrossBand()) {
        // Turned text runs upwards from its origin.
        VerticalTextRect(canvas, strip, strip.Left + (size - textHeight) / 2,
                         strip.Top + 4 + canvas.TextWidth(caption), caption);
        return;
    }
    canvas.TextRect(strip, strip.Left + 4, y, caption);
    if (!IsDataBand()) return;
    const int textWidth = canvas.TextWidth(DataSetName());
    const int glyphWidth = BandGlyph() ? BandGlyph()->Width() + 2 : 0;
    const int x = strip.Right - 4 - textWidth - glyphWidth;
    if (BandGlyph()) canvas.Draw(x, strip.Top + (size - BandGlyph()->Height()) / 2, BandGlyph());
    canvas.TextRect(strip, x + glyphWidth, y, DataSetName());
}

TRect TKXCustomBandView::GetClipRgn(bool enlarged) const {
    if (!ShowsBandTitles()) return TKXReportView::GetClipRgn(enlarged);
    const double zoom = OpenDesigner()->DesignerZoom() / 100.0;
    TRect rect{GetZoomedCoord(kxciLeft), GetZoomedCoord(kxciTop), GetZoomedCoord(kxciRight),
               GetZoomedCoord(kxciBottom)};
    const int grow = enlarged ? Nearest(10 * zoom) : 0;
    rect = enlarged ? TRect{rect.Left - grow, rect.Top - grow, rect.Right + grow, rect.Bottom + grow}
                    : TRect{rect.Left, rect.Top, rect.Right + 1, rect.Bottom + 1};
    // The title strip joins the band's region; one rectangle covers both.
    const int strip = Nearest(TitleStrip * zoom);
    // Taking the minimum keeps whichever reaches further. At zoom 100 with a top of 100, enlarging
    // gives 90 and the strip needs 82, so the region starts at 82.
    if (IsCrossBand())
        rect.Left = std::min(rect.Left, GetZoomedCoord(kxciLeft) - strip);
    else
        rect.Top = std::min(rect.Top, GetZoomedCoord(kxciTop) - strip);
    return rect;
}

namespace {

// One checkable menu item. Text is a string resource number, Property the name used for selected
// views that are not bands, ThirdWord picks Flags3 instead of the band flags, and Types lists the
// BandType values whose menu shows the item.
struct Toggle {
    int Text;
    const char* Property;
    bool ThirdWord;
    uint32_t Bit;
    std::initializer_list<int> Types;
};

// The order here is the order in the menu. The click handlers keep references to these entries, so
// the table has to stay in static storage.
const Toggle Toggles[] = {
    {47194, "NewPageAfter", false, kxflNewPageAfter, {0, 1, 5, 6, 7, 11}},
    {47195, "PrintIfSubsetEmpty", false, kxflPrintIfSubsetEmpty, {6, 7}},
    {47190, "Stretched", false, kxflStretched, {0, 1, 2, 4, 5, 6, 7, 11, 12, 13}},
    {47196, "AllowSplit", false, kxflAllowSplit, {0, 1, 2, 4, 5, 6, 7, 11, 12, 13}},
    {47231, "PrintOnFirstPage", false, kxflPrintOnFirstPage, {2, 3}},
    {47232, "PrintOnLastPage", false, kxflPrintOnLastPage, {3}},
    {47233, "ReprintOnNewPage", false, kxflReprintOnNewPage, {4, 11, 13}},
    {47443, "AutoAppendBlank", false, kxflAutoAppendBlank, {6, 7}},
    {45883, "KeepTogether", true, kxfl3KeepTogether, {6, 7, 11}},
    {45884, "KeepFooter", true, kxfl3KeepFooter, {6, 7, 11}},
    {45885, "KeepChild", true, kxfl3KeepChild, {0, 1, 4, 5, 6, 7, 11, 12, 16}},
};

bool Get(const TKXCustomBandView& band, const Toggle& toggle) {
    return toggle.ThirdWord ? band.GetFlag3(toggle.Bit) : band.GetBandFlag(toggle.Bit);
}

void Set(TKXCustomBandView& band, const Toggle& toggle, bool value) {
    if (toggle.ThirdWord)
        band.SetFlag3(toggle.Bit, value);
    else
        band.SetBandFlag(toggle.Bit, value);
}

} // namespace

// Some band classes offer a toggle without publishing its property (the report title's
// "NewPageAfter"), so the toggles set the flag bits of the selected bands themselves rather
// than going through the published properties, which would skip those bands.
void TKXCustomBandView::DefinePopupMenu(QMenu& menu) {
    menu.addSeparator();
    for (const Toggle& toggle : Toggles) {
        if (!In(BandType, toggle.Types)) continue;
        QAction* item = menu.addAction(cp936::ToUnicode(KXLoadText(toggle.Text)));
        item->setCheckable(true);
        item->setChecked(Get(*this, toggle));
        // Qt changes the check state before it emits triggered, so isChecked() is already the new
        // state. The item is also the context object, which ends the connection with it, but the
        // band is captured by pointer and must outlive the menu.
        QObject::connect(item, &QAction::triggered, item, [this, item, &toggle] {
            TKXViewDesigner* designer = OpenDesigner();
            // Without an open page there is no selection to walk, so only the band that built the
            // menu changes.
            if (!designer || !designer->CurrentPage()) {
                Set(*this, toggle, item->isChecked());
                return;
            }
            designer->BeforeChange();
            // Each selected view receives the clicked item's state instead of having its own
            // inverted, so a mixed selection ends up uniform.
            for (TKXView* view : designer->CurrentPage()->ViewObjects())
                if (!view->Selected)
                    continue;
                else if (auto* band = dynamic_cast<TKXCustomBandView*>(view))
                    Set(*band, toggle, item->isChecked());
                else
                    KXSetPropValue(view, toggle.Property, Variant(item->isChecked()));
            designer->AfterChange();
        });
    }
}

// The next drawing makes the bitmaps again. Clearing GlyphLoaded is what permits a new load;
// without it BandGlyph would go on returning null. No pointer or reference to the bitmaps may be
// kept across this call.
void KXFreeBandBitmaps() {
    SharedCheckerboard.reset();
    SharedGlyph.reset();
    GlyphLoaded = false;
}
