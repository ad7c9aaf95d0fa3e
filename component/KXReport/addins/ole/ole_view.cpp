/*
 * Prints an embedded document as a report object and connects it with layout streams, data fields,
 * the property table and scripts. Each view owns one TOleContainer, filled from the layout by
 * LoadFromStream, from a blob by LoadFieldContents, or by a script or the editor form. Draw asks
 * PlacedRect for the target by the size mode, and Paint renders the presentation into an
 * intermediate picture that goes to the canvas. KXRegisterOLEView makes the class known to the
 * add-in registry and to scripts.
 */
#include "addins/ole/ole_view.h"

#include "addins/ole/ole_form.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/datasource/dataset.h"
#include "core/objects/common_properties.h"
#include "core/objects/designer_font.h"
#include "core/objects/picture_drawing.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/streams.h"
#include "platform/script/adapter.h"
#include "platform/rtl/rtl_texts.h"

namespace {

const TTypeInfo& SizeModeInfo() {
    static const TTypeInfo info =
        EnumTypeInfo("TSizeMode", {"smClip", "smCenter", "smScale", "smStretch", "smAutoSize"});
    return info;
}

const TTypeInfo& PrintTypeInfo() {
    static const TTypeInfo info = EnumTypeInfo("TKXPrintMethodType", {"kxptMetafile", "kxptBitmap"});
    return info;
}

TKXOLEView& Ole(TKXReportView& view) {
    return dynamic_cast<TKXOLEView&>(view);
}

const TKXOLEView& Ole(const TKXReportView& view) {
    return dynamic_cast<const TKXOLEView&>(view);
}

const TPropTable& OleProperties() {
    using V = TKXReportView;
    static const TPropTable table = [] {
        PropertyTableBuilder<V> b;
        b.Object("OleContainer", [](const V& v) { return &Ole(v).OleContainer(); });
        b.Property(
            "SizeMode", SizeModeInfo(), [](const V& v) { return Ole(v).OleContainer().SizeMode; },
            [](V& v, TSizeMode x) {
                // Values past the last mode are held at smAutoSize, so 9 becomes 4.
                Ole(v).OleContainer().SizeMode = TSizeMode(std::min<int>(x, smAutoSize));
            });
        // Only the lowest bit counts: 2 gives kxptMetafile and 3 gives kxptBitmap.
        b.Property(
            "PrintType", PrintTypeInfo(), [](const V& v) { return Ole(v).PrintType; },
            [](V& v, TKXPrintMethodType x) { Ole(v).PrintType = TKXPrintMethodType(x & 1); });
        b.Property(
            "DirectDraw", TypeInfo::Boolean(), [](const V& v) { return Ole(v).GetDirectDraw(); },
            [](V& v, bool x) { Ole(v).SetDirectDraw(x); });
        b.Property("DataField", TypeInfo::String(), &V::GetDataField, &V::SetDataField);
        KXAddCommonProperties(b, {"LeftFrame", "RightFrame", "TopFrame", "BottomFrame", "FillColor",
                                  "ReprintOnOverFlow", "ShiftWith", "BandAlign"});
        return b.Build();
    }();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXOLEView, TKXReportView, OleProperties, CreateInstance<TKXOLEView>)

TKXOLEView::TKXOLEView() : FContainer(std::make_unique<TOleContainer>()) {
    BaseName = "Ole";
}

TKXOLEView::~TKXOLEView() = default;

// The order is the base part, a zero word, the size mode, the print type, a flag for the object
// and, only when it is set, the container's saved form. LoadFromStream reads the same sequence, so
// the two have to change together.
void TKXOLEView::SaveToStream(TStream& stream) {
    TKXReportView::SaveToStream(stream);
    KXWriteWord(stream, 0);
    KXWriteByte(stream, FContainer->SizeMode);
    KXWriteByte(stream, PrintType);
    KXWriteBoolean(stream, FContainer->HasObject());
    if (FContainer->HasObject()) FContainer->SaveToStream(stream);
}

void TKXOLEView::LoadFromStream(TStream& stream) {
    TKXReportView::LoadFromStream(stream);
    // The word's value is not used, but it has to be read to bring the stream to the size mode.
    KXReadWord(stream);
    FContainer->SizeMode = TSizeMode(std::min<int>(KXReadByte(stream), smAutoSize));
    PrintType = TKXPrintMethodType(KXReadByte(stream) & 1);
    if (KXReadByte(stream) == 1) FContainer->LoadFromStream(stream);
}

// A blank record being appended, a source that is not a dataset and a null field all clear the
// container, so that the previous record's document is not printed again.
void TKXOLEView::LoadFieldContents() {
    auto* dataset = dynamic_cast<TKXDataset*>(DataFieldDataset);
    if ((Report() && Report()->AppendingBlank()) || !dataset || dataset->FieldIsNull(DataFieldName)) {
        FContainer->DestroyObject();
        return;
    }
    TMemoryStream blob;
    dataset->AssignBlobTo(DataFieldName, &blob);
    // The container reads from the stream's current position, so the copied blob is rewound.
    blob.SetPosition(0);
    FContainer->LoadFromStream(blob);
}

// The extent is turned into pixels at 96 per inch, 2540 hundredths of a millimetre being one inch:
// 5080 x 2540 gives 192 x 96. Scaled into a 100 x 100 rectangle at the origin, 100 * 192 is not
// below 100 * 96, so the width limits: w is 100, h is 96 * 100 / 192 = 50 and y is 25.
TRect TKXOLEView::PlacedRect(const TRect& rect) const {
    if (FContainer->SizeMode == smStretch) return rect;
    const TSize extent = FContainer->Extent();
    int w = MulDiv(extent.cx, 96, 2540), h = MulDiv(extent.cy, 96, 2540);
    if (FContainer->SizeMode == smScale) {
        const int W = rect.Width(), H = rect.Height();
        // Without a natural size there is no ratio to keep and the divisions below could be by
        // zero, so the result is an empty rectangle at the corner.
        if (w <= 0 || h <= 0) return {rect.Left, rect.Top, rect.Left, rect.Top};
        if (int64_t(H) * w < int64_t(W) * h) {
            w = int(int64_t(w) * H / h);
            h = H;
        } else {
            h = int(int64_t(h) * W / w);
            w = W;
        }
        const int x = rect.Left + (W - w) / 2, y = rect.Top + (H - h) / 2;
        return {x, y, x + w, y + h};
    }
    // ScaleX and ScaleY act on centre, clip and automatic size only; stretch and scale have
    // returned by now.
    w = int(std::lround(w * ScaleX));
    h = int(std::lround(h * ScaleY));
    if (FContainer->SizeMode == smCenter) {
        const int x = rect.Left + (rect.Width() - w) / 2, y = rect.Top + (rect.Height() - h) / 2;
        return {x, y, x + w, y + h};
    }
    // Clip, and automatic size, which has no placement of its own: from the top-left corner.
    return {rect.Left, rect.Top, rect.Left + w, rect.Top + h};
}

void TKXOLEView::Draw(TCanvas& canvas) {
    PrepareCanvas(&canvas);
    BeginDraw();
    // The clip keeps an oversized document inside the object. It is lifted again before DrawFrame
    // so that it does not cut the frame's lines.
    canvas.IntersectClipRect(DrawRect.Left, DrawRect.Top, DrawRect.Right, DrawRect.Bottom);
    if (DrawRect.Width() > 0 && DrawRect.Height() > 0) {
        DrawBackground();
        if (FContainer->HasObject()) {
            FContainer->Width = DrawRect.Width();
            FContainer->Height = DrawRect.Height();
            Paint(canvas, PlacedRect(DrawRect));
        } else if (GetReportState() == 0) {
            DrawPlaceholder(canvas);
        }
    }
    canvas.SelectClipRgn(nullptr);
    DrawFrame();
    EndDraw();
}

// The document's picture is drawn into a metafile or a bitmap of the target's size, which is
// then drawn into the target like any picture of a report.
void TKXOLEView::Paint(TCanvas& canvas, const TRect& target) const {
    if (target.Right < target.Left || target.Bottom < target.Top || !FContainer->Presentation()) return;
    // The picture is one pixel larger each way than the rectangle its content is drawn into, so a
    // target of zero width still yields a picture one pixel wide.
    const int width = target.Width() + 1, height = target.Height() + 1;
    std::unique_ptr<TGraphic> picture;
    if (PrintType == kxptMetafile) {
        auto metafile = std::make_unique<TMetafile>();
        metafile->SetWidth(width);
        metafile->SetHeight(height);
        {
            // The recording canvas has to be destroyed before the metafile is used, as its end
            // completes the recording; hence the inner block.
            TMetafileCanvas recording(metafile.get(), nullptr);
            FContainer->DrawContent(recording, {0, 0, target.Width(), target.Height()});
        }
        picture = std::move(metafile);
    } else {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetWidth(width);
        bitmap->SetHeight(height);
        FContainer->DrawContent(*bitmap->Canvas(), {0, 0, target.Width(), target.Height()});
        picture = std::move(bitmap);
    }
    KXDrawGraphic(canvas, target, *picture, true, GetDirectDraw(), PrinterOutput);
}

void TKXOLEView::DrawPlaceholder(TCanvas& canvas) const {
    KXSetDesignerFont(canvas.Font());
    canvas.Font().SetColor(clBlack);
    canvas.Brush().SetStyle(bsClear);
    canvas.TextRect(DrawRect, DrawRect.Left + 20, DrawRect.Top + 3, "[OLE]");
    try {
        const std::unique_ptr<TBitmap> empty = KXLoadBitmap("KX_EMPTY");
        canvas.Draw(DrawRect.Left + 1, DrawRect.Top + 2, empty.get());
    } catch (const std::exception&) {
        // A library without the placeholder glyph still shows the text.
    }
}

void TKXOLEView::ShowEditor() {
    TKXOleForm form;
    form.ShowEditor(*this);
}

// --- script and registration ----------------------------------------------------------------

namespace {

using script::ScriptArgs;

// Gives the script's object as T; an object of another class, or none, raises the invalid-cast
// error.
template <class T> T& Self(const ScriptArgs& args) {
    auto* object = dynamic_cast<T*>(args.Object());
    if (!object) throw Exception(KXRtlText(rtltext::InvalidCast));
    return *object;
}

void CopyFromContainer(Variant&, ScriptArgs& args) {
    auto* source = dynamic_cast<TOleContainer*>(args.Arg(0).AsObject());
    if (source) Self<TKXOLEView>(args).OleContainer().Assign(source);
}

void RegisterOleScript(script::Adapter& a) {
    a.AddClass("Kalvexitronia", TOleContainer::StaticClassInfo());
    a.AddClass("Kalvexitronia", TKXOLEView::StaticClassInfo());
    // Each constant's value is its index, so the names have to stay in the order of TSizeMode.
    const char* const modes[] = {"smClip", "smCenter", "smScale", "smStretch", "smAutoSize"};
    for (int i = 0; i < 5; ++i)
        a.AddConst("Kalvexitronia", modes[i], Variant(int64_t(i)));
    const TClassInfo& view = TKXOLEView::StaticClassInfo();
    a.AddGet(view, "LoadFromOle", 1, CopyFromContainer);
    a.AddGet(view, "Assign", 1, CopyFromContainer);
    // The view embeds the file's raw bytes as a new document, whereas the container's method of
    // the same name below expects a file in the saved form. In both, a missing file clears the
    // object.
    a.AddGet(view, "LoadFromFile", 1, [](Variant&, ScriptArgs& args) {
        const AnsiString name = args.Text(0);
        TOleContainer& container = Self<TKXOLEView>(args).OleContainer();
        if (!name.empty() && FileExists(name))
            container.CreateObjectFromFile(ExpandFileName(name));
        else
            container.DestroyObject();
    });
    a.AddGet(TOleContainer::StaticClassInfo(), "LoadFromFile", 1, [](Variant&, ScriptArgs& args) {
        const AnsiString name = args.Text(0);
        TOleContainer& container = Self<TOleContainer>(args);
        if (FileExists(name))
            container.LoadFromFile(name);
        else
            container.DestroyObject();
    });
}

} // namespace

void KXRegisterOLEView() {
    KXRegisterAddInObject(TKXOLEView::StaticClassInfo(), "KX_OLEObject", KXLoadText(47222),
                          &TKXOleForm::StaticClassInfo());
    RegisterOleScript(script::GlobalAdapter());
}
