/*
 * Stores, loads and draws the objects of a dialog page. A component appears as a fixed-size glyph
 * inside a raised edge; a control wraps a live QWidget, which is rendered into an image and copied
 * to the canvas, followed by the controls that name it as their parent. Saving and loading share
 * one record layout whose content depends on PreparedForm, so a record must be read with the same
 * setting it was written with.
 */
#include "core/objects/dialog_views.h"

#include "core/base/application.h"
#include "core/base/bracket_scanner.h"
#include "core/base/stream_io.h"
#include "core/objects/object_record.h"
#include "core/objects/picture_drawing.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <QImage>
#include <QWidget>

namespace {

constexpr uint16_t DialogComponentVersion = 2;
constexpr int GlyphSize = 28;

// A component's glyph on a dialog page. Data components keep theirs apart from the library's
// bitmaps, whose names the designer's palette would take instead of its own drawn glyphs.
std::unique_ptr<TBitmap> LoadGlyph(const AnsiString& name) {
    // Only a missing resource leads to the library bitmap; other errors go on to the caller. The
    // name is upper-cased first, so "Query" is looked up as QUERY.bmp.
    try {
        TResourceStream stream(":/kxreport/glyphs/" + UpperCase(name) + ".bmp");
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromStream(stream);
        return bitmap;
    } catch (const EResNotFound&) {
        return KXLoadBitmap(name);
    }
}

} // namespace

KX_DEFINE_CLASS(TKXDialogComponent, TKXView)
KX_DEFINE_CLASS(TKXDialogControl, TKXDialogComponent)

// --- TKXDialogComponent ----------------------------------------------------------------------------

TKXDialogComponent::TKXDialogComponent() = default;

// Matches the size that Draw enforces.
void TKXDialogComponent::GetDefaultSize(int& width, int& height) const {
    width = GlyphSize;
    height = GlyphSize;
}

// The order of the writes is the file format, and LoadFromStream has to follow it step by step.
void TKXDialogComponent::SaveToStream(TStream& stream) {
    KXWriteWord(stream, DialogComponentVersion);
    KXWriteWord(stream, ReservedWord);
    for (int32_t value : {mmLeft, mmTop, mmWidth, mmHeight})
        KXWriteInteger(stream, value);
    KXWriteLongWord(stream, Flags);
    KXWriteByte(stream, Restrictions);
    KXWriteString(stream, Name());
    KXWriteBoolean(stream, Visible);
    // Nothing in the record says whether this block was left out; the reader relies on its own
    // PreparedForm.
    if (!PreparedForm) {
        WriteScriptEvents(stream);
        KXWriteByte(stream, Reserved);
    }
    KXWriteString(stream, ParentControl);
}

void TKXDialogComponent::LoadFromStream(TStream& stream) {
    // The version decides how far the record goes: 0 ends after Visible, 1 adds the script events,
    // 2 adds the reserved byte and the parent's name. Fields that an older record lacks keep the
    // values they had.
    const uint16_t version = KXReadWord(stream);
    ReservedWord = KXReadWord(stream);
    for (int32_t* value : {&mmLeft, &mmTop, &mmWidth, &mmHeight})
        *value = KXReadInteger(stream);
    Flags = KXReadLongWord(stream);
    Restrictions = KXReadByte(stream);
    SetName(KXReadString(stream));
    if (!PreparedForm) KXBoundStoredGeometry(*this);
    Visible = KXReadBoolean(stream);
    if (!PreparedForm && version >= 1) ReadScriptEvents(stream);
    if (!PreparedForm && version >= 2) Reserved = KXReadByte(stream);
    if (version >= 2) ParentControl = KXReadString(stream);
}

void TKXDialogComponent::SetCanvas(TCanvas* canvas) {
    TKXView::SetCanvas(canvas);
    if (Report()) Report()->SetCurrentObject(this);
}

// A name also counts as taken when a component on the shared dialog form already bears it.
bool TKXDialogComponent::NameTaken(TKXViewReport& report, const AnsiString& name) const {
    return TKXView::NameTaken(report, name) || (KXDialogForm && KXDialogForm->FindComponent(name));
}

void TKXDialogComponent::Draw(TCanvas& canvas) {
    // Set again at each drawing, so another size, loaded or dragged, does not last.
    SetspCoord(kxciWidth, GlyphSize);
    SetspCoord(kxciHeight, GlyphSize);
    SetCanvas(&canvas);
    BeginDraw();
    FillColor = clBtnFace;
    DrawBackground();
    DrawGlyph();
    EndDraw();
}

void TKXDialogComponent::DrawGlyph() {
    TCanvas& canvas = *Canvas();
    const TRect& r = DrawRect;
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetColor(clBtnHighlight);
    // Each line goes on from where the last one ended, so the colour can change at the top right
    // corner without a new MoveTo. For a rectangle from 0 to 28 the light line runs (0,27), (0,0),
    // (27,0) and the dark one (27,27), (-1,27).
    canvas.MoveTo(r.Left, r.Bottom - 1);
    canvas.LineTo(r.Left, r.Top);
    canvas.LineTo(r.Right - 1, r.Top);
    canvas.Pen().SetColor(clBtnShadow);
    canvas.LineTo(r.Right - 1, r.Bottom - 1);
    canvas.LineTo(r.Left - 1, r.Bottom - 1);
    // A class without a glyph of its own in the library shows the edge alone.
    try {
        std::unique_ptr<TBitmap> glyph = LoadGlyph(BitmapName);
        canvas.Draw(r.Left + 2, r.Top + 2, glyph.get());
    } catch (const EResNotFound&) {
    }
}

// --- TKXDialogControl ------------------------------------------------------------------------------

TKXDialogControl::TKXDialogControl() = default;

// The view owns its widget, even while the form is that widget's Qt parent.
TKXDialogControl::~TKXDialogControl() {
    delete FControl.data();
}

// Takes ownership of the new widget and deletes the previous one; null just leaves the view
// without a widget.
void TKXDialogControl::SetControl(QWidget* control) {
    delete FControl.data();
    FControl = control;
    if (control && KXDialogForm) control->setParent(KXDialogForm->Widget());
}

// Only size changes reach the widget. Its position on the form does not matter, since PaintControl
// moves it to the origin and places the image by the view's own coordinates.
void TKXDialogControl::SetspCoord(int index, int pixels) {
    TKXDialogComponent::SetspCoord(index, pixels);
    if (!FControl) return;
    if (index == kxciWidth) FControl->resize(pixels, FControl->height());
    if (index == kxciHeight) FControl->resize(FControl->width(), pixels);
}

void TKXDialogControl::Draw(TCanvas& canvas) {
    SetCanvas(&canvas);
    if (FControl) FControl->resize(GetspCoord(kxciWidth), GetspCoord(kxciHeight));
    BeginDraw();
    PaintControl();
    // Children are painted after their container so that they lie on top of it. The test against
    // this keeps a control that names itself as its parent from drawing itself without end.
    if (IsContainer() && Page()) {
        for (TKXView* view : Page()->ViewObjects()) {
            auto* child = dynamic_cast<TKXDialogControl*>(view);
            if (child && child != this && KXSameText(child->ParentControl, Name())) child->Draw(canvas);
        }
    }
    EndDraw();
}

void TKXDialogControl::PaintControl() {
    if (!Canvas()) return;
    // One pixel larger each way than the control: 100 by 20 gives an image of 101 by 21. Qt
    // returns a null image for an empty size or when memory runs out, and then nothing is painted.
    QImage image(GetspCoord(kxciWidth) + 1, GetspCoord(kxciHeight) + 1, QImage::Format_RGB32);
    if (image.isNull()) return;
    image.fill(ColorToQColor(clBtnFace));
    if (FControl) {
        FControl->move(0, 0);
        // The hidden form lies off screen; a control paints only while its window exists.
        if (QWidget* form = FControl->parentWidget(); form && !form->isVisible()) {
            // Moved before it is shown, so the form does not flash up on the screen. It stays
            // shown, and later drawings skip this step.
            form->move(-1000, -1000);
            form->show();
        }
        FControl->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    // Without a widget this is still reached, and a plain button-face rectangle marks the
    // control's place.
    TBitmap bitmap;
    bitmap.SetImage(image);
    Canvas()->Draw(GetspCoord(kxciLeft), GetspCoord(kxciTop), &bitmap);
}

// Call this before the widget is deleted, because Qt deletes child widgets along with their
// parent. The children found are a separate list, so giving them a new parent does not disturb the
// loop.
void TKXDialogControl::MoveChildrenToParent() {
    if (!FControl) return;
    QWidget* parent = FControl->parentWidget();
    for (QWidget* child : FControl->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setParent(parent);
}

bool TKXDialogControl::GetPropValue(TObject* object, const AnsiString& name, const script::ScriptArgs& args,
                                    Variant& value) {
    // Names the base class directly, passing over whatever the view classes in between would
    // answer.
    return TKXPersistent::GetPropValue(object, name, args, value);
}
