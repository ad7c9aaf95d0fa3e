/*
 * Implements a report object that fills rich text with data, measures it, splits it over pages,
 * saves it and draws it. The layout's own text stays in FRichEdit; EvaluateContents makes a
 * working copy from it or from the data field and expands the bracketed expressions there, and the
 * height and placing methods work on that copy. CalcHeight starts afresh, PlaceOnEndPage writes a
 * piece to the page stream, and RemainHeight rebuilds the copy and measures what is left from
 * FSplit on. Reading a written piece back puts it into FRichEdit, which is what Draw paints.
 */
#include "addins/richtext/rich_view.h"

#include "addins/richtext/rich_form.h"
#include "core/base/bracket_scanner.h"
#include "core/base/registries.h"
#include "core/base/resource_manager.h"
#include "core/base/stream_io.h"
#include "core/base/units.h"
#include "core/datasource/dataset.h"
#include "core/objects/common_properties.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/drawn_graphic.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/script/adapter.h"
#include "platform/rtl/rtl_texts.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <cmath>

namespace {

// Text starts this far right of the object's inner edge: 45 twips at 96 per inch.
constexpr int TextOffset = 3;
// Number of the message ExpandExpressions reports when brackets are still left after MaxExpansions
// replacements.
constexpr int KeepsExpandingText = 48500;

int32_t PixelsToLength(int pixels) {
    return KXFromUnits(kxutScreenPixels, pixels);
}

int LengthToPixels(int32_t length) {
    return int(std::lround(KXToUnits(length, kxutScreenPixels)));
}

// A laid-out copy of rich text, drawn stretched into a rectangle as a picture is, so that it
// draws alike on painting canvases and on recordings replayed later on any device.
class TKXRichGraphic : public TDrawnGraphic<QTextDocument> {
    KX_CLASS(TKXRichGraphic)
  public:
    void Draw(TCanvas& canvas, const TRect& rect) const override {
        QPainter* painter = canvas.Painter();
        if (!painter || !Source || LayoutWidth <= 0 || LayoutHeight <= 0) return;
        // One scale for both directions, so that the text keeps its shape; the rectangle clips.
        const double scale = double(rect.Width()) / LayoutWidth;
        painter->save();
        // The clip is set while the painter still uses the canvas's coordinates, and it is
        // intersected so that a narrower clip already in force stays in force.
        painter->setClipRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), Qt::IntersectClip);
        painter->translate(rect.Left, rect.Top);
        painter->scale(scale, scale);
        // This comes after the scaling, so the offset grows with the text: a layout 200 wide drawn
        // into a rectangle 400 wide has scale 2 and starts its text 6 units in.
        painter->translate(TextOffset, 0);
        Source->drawContents(painter, QRectF(0, 0, LayoutWidth - TextOffset, LayoutHeight));
        painter->restore();
    }
};

TKXRichView& Rich(TKXReportView& view) {
    return dynamic_cast<TKXRichView&>(view);
}

// Built once, on the first call, and shared by all views. The accessors get a TKXReportView and
// cast it through Rich, which throws std::bad_cast for a view of another class.
const TPropTable& RichProperties() {
    using V = TKXReportView;
    static const TPropTable table = [] {
        PropertyTableBuilder<V> b;
        b.Object("RichEdit", [](const V& v) { return &Rich(const_cast<V&>(v)).RichEdit(); });
        b.Property(
            "GapLeft", TypeInfo::Extended(), [](const V& v) { return v.GetGap(0); },
            [](V& v, double x) { v.SetGap(0, x); });
        b.Property(
            "GapTop", TypeInfo::Extended(), [](const V& v) { return v.GetGap(1); },
            [](V& v, double x) { v.SetGap(1, x); });
        b.Property(
            "TextOnly", TypeInfo::Boolean(), [](const V& v) { return Rich(const_cast<V&>(v)).GetTextOnly(); },
            [](V& v, bool x) { Rich(v).SetTextOnly(x); });
        KXAddCommonProperties(b,
                              {"ShiftWith", "StretchWith", "BandAlign", "LeftFrame", "RightFrame", "TopFrame",
                               "BottomFrame", "FillColor", "OnPreviewClick", "OnPreviewClickUrl"});
        return b.Build();
    }();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXRichGraphic, TGraphic, nullptr, CreateInstance<TKXRichGraphic>)
KX_DEFINE_CLASS(TKXRichView, TKXStretcheableView, RichProperties, CreateInstance<TKXRichView>)
KX_DEFINE_CLASS(TKXRxRichView, TKXRichView, nullptr, CreateInstance<TKXRxRichView>)

TKXRichView::TKXRichView() : FRichEdit(std::make_unique<TJvRichEdit>()) {
    BaseName = "Rich";
}

TKXRichView::~TKXRichView() = default;

TKXRxRichView::TKXRxRichView() {
    BaseName = "RxRich";
}

// Created on first use, so a view that is never evaluated holds one document only.
TJvRichEdit& TKXRichView::WorkingText() {
    if (!FWorking) FWorking = std::make_unique<TJvRichEdit>();
    return *FWorking;
}

void TKXRichView::ClearContents() {
    FRichEdit->Clear();
    TKXStretcheableView::ClearContents();
}

void TKXRichView::Prepare() {
    TKXStretcheableView::Prepare();
    FStart = 0;
}

// Gives the RTF of FRichEdit, not of the working copy. The size is passed along, so a zero byte in
// the data doesn't end the text early.
AnsiString TKXRichView::GetExportText() const {
    const QByteArray rtf = FRichEdit->Rtf();
    return AnsiString(rtf.constData(), size_t(rtf.size()));
}

// Reads the data field's bytes into FFieldRtf. Without a dataset, or while the report appends
// blank records, the result is empty but still counts as loaded, so EvaluateContents takes the
// empty text rather than the layout's.
void TKXRichView::LoadFieldContents() {
    auto* dataset = dynamic_cast<TKXDataset*>(DataFieldDataset);
    TMemoryStream blob;
    if (dataset && !(Report() && Report()->AppendingBlank())) dataset->AssignBlobTo(DataFieldName, &blob);
    FFieldRtf = QByteArray(int(blob.Size()), '\0');
    blob.SetPosition(0);
    if (!FFieldRtf.isEmpty()) blob.ReadBuffer(FFieldRtf.data(), FFieldRtf.size());
    FFieldLoaded = true;
}

// --- the stream ------------------------------------------------------------------------------

void TKXRichView::SaveToStream(TStream& stream) {
    TKXStretcheableView::SaveToStream(stream);
    // PlaceOnEndPage sets FWritingPrepared around its call, so that a page gets the evaluated
    // piece while a saved layout keeps its unexpanded text.
    const TJvRichEdit& text = FWritingPrepared ? WorkingText() : *FRichEdit;
    KXWriteWord(stream, 0);
    const bool content = !text.Empty();
    KXWriteByte(stream, content ? 1 : 0);
    // The end of the RTF isn't known yet, so a placeholder is written and filled in afterwards. It
    // holds an absolute stream position, not a length: RTF of 50 bytes starting at 104 gives 154.
    // An empty text writes no RTF, and the end is then the position right after the number.
    const int64_t patch = stream.Position();
    KXWriteInteger(stream, 0);
    if (content) {
        const QByteArray rtf = text.Rtf();
        stream.WriteBuffer(rtf.constData(), rtf.size());
    }
    const int64_t end = stream.Position();
    stream.SetPosition(patch);
    KXWriteInteger(stream, int32_t(end));
    stream.SetPosition(end);
}

void TKXRichView::LoadFromStream(TStream& stream) {
    TKXStretcheableView::LoadFromStream(stream);
    KXReadWord(stream);
    const bool content = KXReadByte(stream) == 1;
    const int64_t end = KXReadInteger(stream);
    const int64_t start = stream.Position();
    // Checked before the buffer is sized, as an end before the start would give a negative length
    // and one past the stream would read beyond its data.
    if (end < start || end > stream.Size()) throw EReadError(KXLoadText(48310));
    QByteArray rtf;
    if (content) {
        rtf.resize(qsizetype(end - start));
        stream.ReadBuffer(rtf.data(), rtf.size());
    }
    FRichEdit->LoadRtf(rtf);
    // Goes to the stored end in either case, so bytes without the content mark are skipped and the
    // next reader starts at the right place.
    stream.SetPosition(end);
}

// --- building ---------------------------------------------------------------------------------

void TKXRichView::EvaluateContents() {
    // While a piece is being placed, the working copy from the last height calculation must stay
    // as it is; CalcHeight and RemainHeight set SplitMode to 0 to get past this test.
    if (FilledCopy || SplitMode != 0) return;
    ExpandedLines().Assign(&Memo());
    // Cleared before DoBeforePrint and tested after it, so that field contents loaded during that
    // call aren't loaded a second time.
    FFieldLoaded = false;
    if (Report()) Report()->DoBeforePrint(ExpandedLines(), this);
    if (BlobField && !FFieldLoaded) LoadFieldContents();
    // The record's text goes to the working copy only: the layout keeps its own.
    if (FFieldLoaded)
        WorkingText().LoadRtf(FFieldRtf);
    else
        WorkingText().Assign(FRichEdit.get());
    if (!GetTextOnly()) ExpandExpressions(WorkingText());
    // Runs after the expansion, so the handler finds the finished text, and brackets it inserts
    // aren't expanded in this pass.
    if (OnBeforePrint) OnBeforePrint(this);
}

// Replaces the first bracket in the text until none is left. Each search starts from the beginning
// again, so a bracket in an expression's result is expanded too; MaxExpansions ends the loop when
// results keep producing new ones. A memo report then records the error and the text stays partly
// expanded, while without one an exception is thrown.
void TKXRichView::ExpandExpressions(TJvRichEdit& text) {
    if (Report() && Report()->AppendingBlank()) {
        text.Clear();
        return;
    }
    QTextDocument& document = text.Document();
    for (int expansions = 0;; ++expansions) {
        const QTextCursor open = document.find("[");
        if (open.isNull()) return;
        if (expansions == MaxExpansions) {
            const AnsiString message = Format(KXLoadText(KeepsExpandingText),
                                              {Name(), cp936::FromUnicode(document.toPlainText().left(60))});
            auto* memoReport = dynamic_cast<TKXMemoReport*>(Report());
            if (!memoReport) throw Exception(message);
            memoReport->CalculationError(message);
            return;
        }
        // The scan works on the code page 936 bytes from the bracket on; the bracket's length
        // in characters is that of its bytes decoded back.
        const int from = open.selectionStart();
        QTextCursor rest(&document);
        rest.setPosition(from);
        rest.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        const AnsiString bytes = cp936::FromUnicode(rest.selectedText());
        int start = 1, end = 0;
        AnsiString inner;
        KXGetBracketText(bytes, start, end, inner);
        // `end` counts bytes, but the cursor moves by characters. A bracket around one double-byte
        // character takes 4 bytes and 3 characters, so using the bytes would also replace the
        // character after it.
        const int length = int(cp936::ToUnicode(std::string_view(bytes).substr(0, size_t(end))).size());
        QTextCursor bracket(&document);
        bracket.setPosition(from);
        // Qt refuses a position outside the document and leaves the cursor where it was, hence the
        // limit.
        bracket.setPosition(std::min(from + length, text.Length()), QTextCursor::KeepAnchor);
        bracket.insertText(cp936::ToUnicode(ExpandExpression(inner)));
    }
}

// The width left for the layout in screen pixels, without both gaps and the frames, and 0 when
// these take up everything.
int TKXRichView::InnerWidth() const {
    const int frames = FrameExtraWidth(LeftFrame().GetspWidth(), RightFrame().GetspWidth());
    return std::max(0, LengthToPixels(mmWidth) - 2 * GetspGap(0) - frames);
}

int TKXRichView::InnerHeight() const {
    const int frames = FrameExtraHeight(TopFrame().GetspWidth(), BottomFrame().GetspWidth());
    return std::max(0, LengthToPixels(mmHeight) - 2 * GetspGap(1) - frames);
}

int32_t TKXRichView::FrameAndGaps() const {
    return PixelsToLength(FrameExtraHeight(TopFrame().GetspWidth(), BottomFrame().GetspWidth()) +
                          2 * GetspGap(1));
}

// Measures the working text from FStart on and adds the height of one line, in the font size at
// FStart or else the default one. At 11 points that is 11 * 96 / 72, rounded to 15 pixels. An
// empty text has this one line as its height.
int32_t TKXRichView::CalcTextHeight() {
    QTextDocument range;
    KXCopyRange(WorkingText().Document(), FStart, range);
    range.setTextWidth(std::max(1, InnerWidth() - TextOffset));
    const bool empty = range.characterCount() <= 1;
    const int text = empty ? 0 : int(std::ceil(range.size().height()));
    QTextCursor at(&WorkingText().Document());
    at.setPosition(std::min(FStart, WorkingText().Length()));
    const double points = at.charFormat().fontPointSize() > 0
                              ? at.charFormat().fontPointSize()
                              : WorkingText().Document().defaultFont().pointSizeF();
    return PixelsToLength(text + int(std::lround(points * 96 / 72)));
}

int32_t TKXRichView::CalcHeight() {
    // Forgets the split of an earlier record, even for an invisible object, so that placing starts
    // at the first character.
    FSplit = FPlaced = 0;
    CalculatedHeight = 0;
    if (!Visible) return 0;
    SplitMode = 0;
    EvaluateContents();
    FStart = 0;
    CalculatedHeight = FrameAndGaps() + CalcTextHeight();
    return CalculatedHeight;
}

int32_t TKXRichView::RemainHeight() {
    // PlaceOnEndPage has cut the working copy down to the last piece, so the whole text is
    // evaluated again before FSplit can be used as a position in it. The result is 0 once FSplit
    // has reached the end.
    SplitMode = 0;
    EvaluateContents();
    FStart = FSplit;
    RemainingHeight = FStart >= WorkingText().Length() ? 0 : FrameAndGaps() + CalcTextHeight();
    return RemainingHeight;
}

int TKXRichView::FitPosition(const QTextDocument& text, int height) const {
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        const QRectF box = text.documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (box.top() + line.y() + line.height() > height) return block.position() + line.textStart();
        }
    }
    return text.characterCount() - 1;
}

void TKXRichView::PlaceOnEndPage(TStream& stream) {
    PrepareCanvas(Canvas());
    if (Visible) EvaluateContents();
    if (!Visible) {
        SplitMode = 0;
        return;
    }
    if (SplitMode == 2) {
        FStart = FSplit;
        QTextDocument range;
        KXCopyRange(WorkingText().Document(), FStart, range);
        range.setTextWidth(std::max(1, InnerWidth() - TextOffset));
        // FitPosition counts from the start of the copied range, so FStart is added to get a
        // position in the whole text.
        FSplit = FStart + FitPosition(range, InnerHeight());
        // The tail goes first, because deleting the head would shift FSplit. If 40 characters are
        // placed and 30 more fit, FSplit is 70: of 100 characters 70 to 100 are removed, then 0 to
        // 40, and 30 remain.
        WorkingText().Delete(FSplit, WorkingText().Length());
        WorkingText().Delete(0, FPlaced);
        FPlaced = FSplit;
    }
    KXWriteByte(stream, TypeCode);
    KXWriteString(stream, ClassName());
    FWritingPrepared = true;
    SaveToStream(stream);
    FWritingPrepared = false;
}

// --- drawing ----------------------------------------------------------------------------------

void TKXRichView::Draw(TCanvas& canvas) {
    PrepareCanvas(&canvas);
    // Taken before BeginDraw scales the frames and gaps, so the layout is in screen pixels and its
    // lines break at the width used for measuring and splitting.
    const int width = InnerWidth(), height = InnerHeight();
    BeginDraw();
    DrawBackground();
    FStart = 0;
    // BeginDraw has scaled the frames and the gaps to the device already.
    TRect rect = DrawRect;
    const int insetX = FrameExtraWidth(LeftFrame().GetspWidth(), RightFrame().GetspWidth()) / 2 + GetspGap(0);
    const int insetY = FrameExtraHeight(TopFrame().GetspWidth(), BottomFrame().GetspWidth()) / 2 + GetspGap(1);
    rect.Left += insetX;
    rect.Right -= insetX;
    rect.Top += insetY;
    rect.Bottom -= insetY;
    if (rect.Width() >= 1 && rect.Height() >= 1 && width > 0 && height > 0) {
        TKXRichGraphic graphic;
        graphic.Source = std::make_shared<QTextDocument>();
        KXCopyRange(FRichEdit->Document(), 0, *graphic.Source);
        graphic.Source->setTextWidth(std::max(1, width - TextOffset));
        graphic.LayoutWidth = width;
        graphic.LayoutHeight = height;
        canvas.StretchDraw(rect, &graphic);
    }
    DrawFrame();
    EndDraw();
}

void TKXRichView::ShowEditor() {
    TKXRichForm form;
    form.ShowEditor(*this);
}

// --- script and registration ----------------------------------------------------------------

namespace {

using script::ScriptArgs;

// Turns a script call on an object of another class into the library's own Exception instead of a
// null pointer.
TKXRichView& Self(const ScriptArgs& args) {
    auto* object = dynamic_cast<TKXRichView*>(args.Object());
    if (!object) throw Exception(KXRtlText(rtltext::InvalidCast));
    return *object;
}

void RegisterRichScript(script::Adapter& a) {
    a.AddClass("Kalvexitronia", TKXRichView::StaticClassInfo());
    a.AddClass("Kalvexitronia", TJvRichEdit::StaticClassInfo());
    a.AddClass("Kalvexitronia", TKXRxRichView::StaticClassInfo());
    const TClassInfo& view = TKXRichView::StaticClassInfo();
    a.AddGet(view, "LoadFromRichEdit", 1, [](Variant&, ScriptArgs& args) {
        // An argument that isn't a rich edit leaves the view's text unchanged.
        if (auto* edit = dynamic_cast<TJvRichEdit*>(args.Arg(0).AsObject()))
            Self(args).RichEdit().Assign(edit);
    });
    a.AddGet(view, "LoadFromFile", 1,
             [](Variant&, ScriptArgs& args) { Self(args).RichEdit().LoadRtf(KXReadRichFile(args.Text(0))); });
}

} // namespace

// Scripts get to know both view classes and the rich edit, but just TKXRichView is registered here
// as an add-in object, with the form as its editor.
void KXRegisterRichView() {
    RegisterRichScript(script::GlobalAdapter());
    KXRegisterAddInObject(TKXRichView::StaticClassInfo(), "KX_RichObject", KXLoadText(47223),
                          &TKXRichForm::StaticClassInfo());
}
