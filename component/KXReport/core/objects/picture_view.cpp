/*
 * Shows a picture that comes from the design, a blob field or a file named in the memo.
 * PlaceOnEndPage fills the picture, lets the report and the event handler change it, and then
 * writes the record; LoadFromStream reads it back and may move the graphic to a temporary file,
 * which Draw loads again for each drawing. The flags decide how the picture is scaled, centred and
 * handed to the drawing routines. The end of the code registers the creators for this view and
 * three others.
 */
#include "core/objects/picture_view.h"
#include "core/base/picture_record.h"
#include "core/base/stream_io.h"

#include "core/base/file_names.h"
#include "core/base/object_factory.h"
#include "core/base/resource_manager.h"
#include "core/datasource/dataset.h"
#include "core/objects/common_properties.h"
#include "core/objects/designer_font.h"
#include "core/objects/outline_view.h"
#include "core/objects/picture_blob.h"
#include "core/objects/picture_drawing.h"
#include "core/objects/shape_view.h"
#include "core/objects/subreport_view.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/number_format.h"

#include <cmath>

namespace {

// Written ahead of the picture's part of the record; LoadFromStream uses it to tell which fields
// follow the picture.
constexpr uint16_t PictureSectionVersion = 1;

// Rounds by the current floating-point mode; in the default one, halves go to the even neighbour,
// so 2.5 gives 2 and 3.5 gives 4.
int Nearest(double value) {
    return int(std::nearbyint(value));
}

// The temporary file must be read back by a graphic class that matches the one that wrote it, so
// its kind is noted here. Any other class counts as a bitmap.
uint8_t TempKindOf(const TGraphic& graphic) {
    if (graphic.InheritsFrom(TMetafile::StaticClassInfo())) return kxbkMetafile;
    if (graphic.InheritsFrom(TIcon::StaticClassInfo())) return kxbkIcon;
    if (graphic.InheritsFrom(TJPEGImage::StaticClassInfo())) return kxbkJPEG;
    return kxbkBitmap;
}

const TTypeInfo& PictureSourceType() {
    static const TTypeInfo info = EnumTypeInfo("TKXPictureSource", {"kxpsPicture", "kxpsFileName"});
    return info;
}

const TTypeInfo& BlobTypeType() {
    static const TTypeInfo info = EnumTypeInfo(
        "TKXBlobType", {"kxbtBitmap", "kxbtMetafile", "kxbtIcon", "kxbtJPEG", "kxbtGIF", "kxbtAuto"});
    return info;
}

const TTypeInfo& PictureFormatType() {
    static const TTypeInfo info =
        EnumTypeInfo("TKXPictureFormat", {"kxpfBorland", "kxpfMicrosoft", "kxpfAuto"});
    return info;
}

// The blob field's bytes as the data source hands them out.
AnsiString BlobBytes(TKXDataset& dataset, const AnsiString& fieldName) {
    TMemoryStream stream;
    dataset.AssignBlobTo(fieldName, &stream);
    AnsiString data(size_t(stream.Size()), '\0');
    // Writing left the position at the end, so it is rewound before the bytes are read. An empty
    // blob skips the read and gives an empty string.
    stream.SetPosition(0);
    if (!data.empty()) stream.ReadBuffer(data.data(), int64_t(data.size()));
    return data;
}

// The property table is typed on the base class, so its accessors come through here to reach the
// picture's members. A view of another class raises std::bad_cast.
TKXPictureView& Pic(TKXReportView& view) {
    return dynamic_cast<TKXPictureView&>(view);
}

const TKXPictureView& Pic(const TKXReportView& view) {
    return dynamic_cast<const TKXPictureView&>(view);
}

void PictureFlag(PropertyTableBuilder<TKXReportView>& b, const char* name, uint32_t bit) {
    // The bit is captured by value because the accessors outlive this call.
    b.Property(
        name, TypeInfo::Boolean(), [bit](const TKXReportView& v) { return v.GetFlag(bit); },
        [bit](TKXReportView& v, bool x) { Pic(v).SetPictureFlag(bit, x); });
}

const TPropTable& PictureProperties() {
    using V = TKXReportView;
    // Built on the first call and kept for the rest of the program, so all picture views share one
    // table.
    static const TPropTable table = [] {
        PropertyTableBuilder<V> b;
        PictureFlag(b, "UseTempFile", kxflUseTempFile);
        b.Property(
            "BlobType", BlobTypeType(), [](const V& v) { return Pic(v).BlobType; },
            [](V& v, TKXBlobType x) { Pic(v).BlobType = x; });
        b.Property(
            "PictureFormat", PictureFormatType(), [](const V& v) { return Pic(v).PictureFormat; },
            [](V& v, TKXPictureFormat x) { Pic(v).PictureFormat = x; });
        b.Property("DataField", TypeInfo::String(), &V::GetDataField, &V::SetDataField);
        b.Object(
            "Picture", [](const V& v) { return &Pic(v).Picture(); },
            [](V& v, TPicture* picture) { Pic(v).SetPicture(picture); });
        PictureFlag(b, "PictureCenter", kxflPictureCenter);
        PictureFlag(b, "PictureRatio", kxflPictureRatio);
        PictureFlag(b, "PictureStretched", kxflPictureStretched);
        PictureFlag(b, "Transparent", kxflTransparent);
        PictureFlag(b, "DirectDraw", kxflDirectDraw);
        b.Property(
            "PictureSource", PictureSourceType(), [](const V& v) { return Pic(v).PictureSource; },
            [](V& v, TKXPictureSource x) { Pic(v).PictureSource = x; });
        KXAddCommonProperties(b,
                              {"ReprintOnOverFlow", "ShiftWith", "BandAlign", "FillColor", "LeftFrame",
                               "TopFrame", "RightFrame", "BottomFrame", "ShadowStyle", "ExpressionDelimiters",
                               "Url", "ParentHeight", "ParentWidth", "OnPreviewClick", "OnPreviewClickUrl"});
        return b.Build();
    }();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXPictureView, TKXReportView, PictureProperties)

TKXPictureView::TKXPictureView() : FPicture(std::make_unique<TPicture>()) {
    TypeCode = kxtcPicture;
    BaseName = "Picture";
    // A new picture fills as much of its area as its proportions allow.
    SetFlag(kxflPictureStretched | kxflPictureRatio, true);
}

TKXPictureView::~TKXPictureView() {
    // The object owns its temporary file; the name stays empty unless a picture was moved to disk.
    if (!FTempFileName.empty()) DeleteFile(FTempFileName);
}

void TKXPictureView::SetPicture(const TPicture* picture) {
    FPicture->Assign(picture);
}

AnsiString TKXPictureView::GetCaption() const {
    return KXLoadText(47228);
}

void TKXPictureView::ClearContents() {
    TKXReportView::ClearContents();
    FPicture->Assign(nullptr);
}

void TKXPictureView::ShowEditor() {
    if (TKXViewDesigner* designer = OpenDesigner()) designer->ShowPictureEditor(this);
}

void TKXPictureView::GetExportPicture(TPicture& picture, bool) {
    picture.Assign(FPicture.get());
}

// --- the record ------------------------------------------------------------------------------------

void TKXPictureView::SaveToStream(TStream& stream) {
    TKXReportView::SaveToStream(stream);
    // The order from here on must match LoadFromStream; a new field belongs at the end, with a
    // higher version.
    KXWriteWord(stream, PictureSectionVersion);
    KXWriteByte(stream, PictureSource);
    KXWritePicture(stream, *FPicture);
    KXWriteByte(stream, BlobType);
    KXWriteByte(stream, PictureFormat);
}

void TKXPictureView::LoadFromStream(TStream& stream) {
    TKXReportView::LoadFromStream(stream);
    const uint16_t version = KXReadWord(stream);
    PictureSource = TKXPictureSource(KXReadByte(stream));
    KXReadPicture(stream, *FPicture);
    // A version 0 record ends after the picture. Reading these two bytes regardless would consume
    // the start of whatever follows it in the stream, so defaults stand in for them.
    BlobType = version >= 1 ? TKXBlobType(KXReadByte(stream)) : kxbtAuto;
    PictureFormat = version >= 1 ? TKXPictureFormat(KXReadByte(stream)) : kxpfBorland;
    if (GetFlag(kxflUseTempFile) && FPicture->Graphic()) MoveToTempFile();
}

// Large prepared reports keep their pictures on disk until they are drawn.
void TKXPictureView::MoveToTempFile() {
    // The kind is taken while the graphic is still there. A file name from an earlier load is used
    // again, and the memory copy is dropped only after the file has been written, so a failed save
    // does not lose the picture.
    FTempFileKind = TempKindOf(*FPicture->Graphic());
    if (FTempFileName.empty()) FTempFileName = KXGetTempFileName();
    if (FTempFileName.empty()) return;
    FPicture->Graphic()->SaveToFile(FTempFileName);
    FPicture->Assign(nullptr);
}

// --- drawing ---------------------------------------------------------------------------------------

TRect TKXPictureView::PictureRect(const TRect& area, int pictureWidth, int pictureHeight) const {
    const int areaWidth = area.Right - area.Left, areaHeight = area.Bottom - area.Top;
    TRect rect = area;
    if (!GetFlag(kxflPictureStretched)) {
        // Unstretched, the size follows the view's scale alone and may exceed the area; the
        // clipping in Draw cuts off the excess.
        const int width = Nearest(pictureWidth * ScaleX), height = Nearest(pictureHeight * ScaleY);
        rect = TRect{area.Left, area.Top, area.Left + width, area.Top + height};
    } else if (GetFlag(kxflPictureRatio) && pictureWidth > 0 && pictureHeight > 0) {
        // The smaller factor wins, so the whole picture fits. In an area of 200 by 100, a picture
        // of 100 by 100 gives kx 2 and ky 1 and becomes 100 by 100; one of 400 by 100 gives 0.5
        // and 1 and becomes 200 by 50.
        const double kx = double(areaWidth) / pictureWidth, ky = double(areaHeight) / pictureHeight;
        rect = kx >= ky ? TRect{area.Left, area.Top, area.Left + Nearest(pictureWidth * ky), area.Bottom}
                        : TRect{area.Left, area.Top, area.Right, area.Top + Nearest(pictureHeight * kx)};
    } else {
        // Without the ratio flag, or for a picture with no width or height, the whole area is used
        // and there is nothing left to centre.
        return rect;
    }
    if (GetFlag(kxflPictureCenter)) {
        // The offset is negative for a picture larger than its area: 300 wide in 200 gives -50,
        // which leaves its middle showing.
        const int dx = (areaWidth - (rect.Right - rect.Left)) / 2,
                  dy = (areaHeight - (rect.Bottom - rect.Top)) / 2;
        rect = TRect{rect.Left + dx, rect.Top + dy, rect.Right + dx, rect.Bottom + dy};
    }
    return rect;
}

void TKXPictureView::Draw(TCanvas& canvas) {
    PrepareCanvas(&canvas);
    BeginDraw();
    TRect framed;
    GetFramedRect(framed);
    // Only a graphic read back from the temporary file is released again: one that could not be
    // moved there stays in memory rather than being lost after its first drawing.
    const bool fromTempFile = GetFlag(kxflUseTempFile) && !FTempFileName.empty() && FileExists(FTempFileName);
    // Runs on each way out, exceptions included. It is set up before the file is loaded, so a
    // failure during loading or drawing still removes the clip region and releases the graphic.
    struct Cleanup {
        TKXPictureView& View;
        TCanvas& Canvas;
        bool Release;
        ~Cleanup() {
            Canvas.SelectClipRgn(nullptr);
            if (Release) View.Picture().Assign(nullptr);
        }
    } cleanup{*this, canvas, fromTempFile};
    if (fromTempFile) {
        const std::unique_ptr<TGraphic> graphic = KXNewBlobGraphic(FTempFileKind);
        graphic->LoadFromFile(FTempFileName);
        FPicture->SetGraphic(graphic.get());
    }
    canvas.IntersectClipRect(framed.Left, framed.Top, framed.Right, framed.Bottom);
    DrawBackground();
    const TGraphic* graphic = FPicture->Graphic();
    if (DrawRect.Right >= DrawRect.Left && DrawRect.Bottom >= DrawRect.Top) {
        if (!graphic || graphic->Empty()) {
            // Only report state 0 shows the placeholder; in other states an empty picture leaves
            // just the background and frame.
            if (GetReportState() == 0) DrawPlaceholder(canvas);
        } else {
            const TRect target = PictureRect(DrawRect, graphic->Width(), graphic->Height());
            KXDrawGraphic(canvas, target, *graphic, GetFlag(kxflTransparent), GetFlag(kxflDirectDraw),
                          PrinterOutput);
        }
    }
    // The clip is lifted before the frame is drawn, as frame lines may lie outside the framed
    // rectangle.
    canvas.SelectClipRgn(nullptr);
    DrawFrame();
    EndDraw();
}

void TKXPictureView::DrawPlaceholder(TCanvas& canvas) {
    KXSetDesignerFont(canvas.Font());
    canvas.Brush().SetStyle(bsClear);
    // The text starts 20 pixels in, which leaves room for the glyph drawn at the left edge.
    canvas.TextRect(DrawRect, DrawRect.Left + 20, DrawRect.Top + 3, KXLoadText(47228));
    try {
        const std::unique_ptr<TBitmap> empty = KXLoadBitmap("KX_EMPTY");
        canvas.Draw(DrawRect.Left + 1, DrawRect.Top + 2, empty.get());
    } catch (const std::exception&) {
        // A library without the placeholder glyph still shows the text.
    }
}

// --- filling ---------------------------------------------------------------------------------------

void TKXPictureView::PlaceOnEndPage(TStream& stream) {
    PrepareCanvas(Canvas());
    ExpandedLines().Assign(&Memo());
    // The order matters: the field is loaded first, so the report's handler can see it and can
    // still change the expanded lines before the first one is taken as a file name. A file source
    // replaces the field's picture, and a missing file leaves it empty. OnBeforePrint comes last
    // and has the final say. A copy that is already filled skips all of this.
    if (!FilledCopy) {
        if (BlobField) LoadFieldContents();
        if (Report()) Report()->DoBeforePrint(ExpandedLines(), this);
        if (PictureSource == kxpsFileName && ExpandedLines().Count() > 0) {
            AnsiString fileName = ExpandedLines().Strings(0);
            ExpandBrackets(fileName);
            FPicture->Assign(nullptr);
            if (FileExists(fileName)) FPicture->LoadFromFile(fileName);
        }
        if (OnBeforePrint) OnBeforePrint(this);
    }
    // Tested after the handlers, so one of them can still hide the picture; nothing is written
    // then.
    if (!Visible) return;
    KXWriteByte(stream, TypeCode);
    // Add-ins share one type code, so the class name must follow it to tell them apart.
    if (TypeCode == kxtcAddIn) KXWriteString(stream, ClassName());
    SaveToStream(stream);
}

int TKXPictureView::DetectKind(AnsiString& data, bool& haveData) {
    auto* dataset = dynamic_cast<TKXDataset*>(DataFieldDataset);
    // This combination needs no look at the bytes, so the blob is left unread and the dataset can
    // fill the picture itself.
    if (PictureFormat == kxpfBorland && BlobType == kxbtBitmap) return kxbkBitmap;
    // `data` and `haveData` are passed in and out: bytes the caller has already fetched, and
    // perhaps unwrapped, are not fetched again.
    if (BlobType != kxbtBitmap && !haveData && dataset) {
        data = BlobBytes(*dataset, DataFieldName);
        haveData = true;
    }
    if (BlobType == kxbtAuto) return KXBlobKind(data);
    // The declared type is used directly as a graphic kind, so the numbering of the two
    // enumerations has to agree.
    return BlobType;
}

void TKXPictureView::LoadFieldContents() {
    auto* dataset = dynamic_cast<TKXDataset*>(DataFieldDataset);
    // A blank record, a missing dataset or a null field empties the picture, so that the previous
    // record's image is not printed again.
    if ((Report() && Report()->AppendingBlank()) || !dataset || dataset->FieldIsNull(DataFieldName)) {
        FPicture->Assign(nullptr);
        return;
    }
    AnsiString data;
    bool haveData = false, direct = true;
    // The bytes are needed at once here, because an OLE header has to be found and removed before
    // the kind can be told.
    if (PictureFormat != kxpfBorland) {
        data = BlobBytes(*dataset, DataFieldName);
        haveData = true;
        if (KXIsOleObject(data)) {
            direct = false;
            data = KXUnwrapOleObject(data);
        }
    }
    const int kind = DetectKind(data, haveData);
    // The dataset fills the picture itself only for bitmaps that were not unwrapped, and once the
    // bytes have been fetched only if it is a TKXDBDataSet. Unwrapped data must go through the
    // stream below, since the field still holds the OLE header.
    const bool byDataset =
        (!haveData || dataset->InheritsFrom(TKXDBDataSet::StaticClassInfo())) && kind == kxbkBitmap && direct;
    const auto load = [&](int graphicKind) {
        if (byDataset) {
            FPicture->Assign(nullptr);
            dataset->AssignBlobTo(DataFieldName, FPicture.get());
            return;
        }
        const std::unique_ptr<TGraphic> graphic = KXNewBlobGraphic(graphicKind);
        TMemoryStream stream;
        if (!data.empty()) stream.WriteBuffer(data.data(), int64_t(data.size()));
        // Loading starts at the current position, which is at the end after the write.
        stream.SetPosition(0);
        graphic->LoadFromStream(stream);
        FPicture->SetGraphic(graphic.get());
    };
    try {
        load(kind);
    } catch (const std::exception&) {
        try {
            // Data that fails as its detected kind gets one more try as a bitmap. If it was a
            // bitmap already, the rethrow goes straight to the handler below, which empties the
            // picture; a load error never leaves this method.
            if (kind == kxbkBitmap) throw;
            load(kxbkBitmap);
        } catch (const std::exception&) {
            FPicture->Assign(nullptr);
        }
    }
}

// --- registration ----------------------------------------------------------------------------------

namespace {

// Each instance is a plain function whose address serves as a creator; the new object belongs to
// the caller.
template <class T> TKXCustomView* NewView() {
    return new T;
}

} // namespace

// Has to run before views with these type codes are created from records.
void KXRegisterPictureClasses() {
    KXSetObjectCreator(kxtcPicture, &NewView<TKXPictureView>);
    KXSetObjectCreator(kxtcShape, &NewView<TKXShapeView>);
    KXSetObjectCreator(kxtcOutline, &NewView<TKXOutlineView>);
    KXSetObjectCreator(kxtcSubReport, &NewView<TKXSubReportView>);
}
