// Inserting objects on the work area: the rectangle drawn with a palette tool, or a field
// dropped from the insert-fields window, becomes a new object of the chosen kind.
#include "core/base/font_sizes.h"
#include "core/base/object_factory.h"
#include "core/base/registries.h"
#include "core/base/stream_io.h"
#include "core/objects/dialog_views.h"
#include "core/objects/memo_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "core/pages/dialog_page.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "designer/contract/designer_form.h"
#include "designer/contract/page_limit.h"
#include "designer/editors/band_types_dialog.h"
#include "designer/workarea/work_space.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/message_loop.h"

#include <QDropEvent>
#include <QMimeData>

namespace {

// Designer restrictions are off while a new object is placed, and come back however it ends.
class RestrictionsOff {
  public:
    explicit RestrictionsOff(TKXCustomDesignerForm& designer)
        : FDesigner(designer), FSaved(designer.GetDesignerRestrictions()) {
        designer.SetDesignerRestrictions(0);
    }
    ~RestrictionsOff() { FDesigner.SetDesignerRestrictions(FSaved); }
    RestrictionsOff(const RestrictionsOff&) = delete;
    RestrictionsOff& operator=(const RestrictionsOff&) = delete;

  private:
    TKXCustomDesignerForm& FDesigner;
    TKXDesignerRestrictions FSaved;
};

void ApplyNewMemoStyle(TKXCustomMemoView& memo) {
    const TKXNewMemoStyle& style = KXNewMemoStyle;
    for (int i = 0; i < 4; ++i) {
        memo.Frame(i).Visible = style.Frames[i];
        memo.Frame(i).mmWidth = style.FrameWidth;
        memo.Frame(i).Color = style.FrameColor;
    }
    memo.SetFillColor(style.FillColor);
    TFont& font = memo.Font();
    font.SetName(style.FontName);
    // A negative size is the pixel height of a Chinese size name; either way it stays the size
    // that was chosen.
    KXApplyFontSize(font, style.FontSize);
    font.SetStyle(KXIntToFontStyles(style.FontStyle));
    font.SetColor(style.FontColor);
    font.SetCharset(TFontCharset(style.FontCharset));
    memo.SetHAlign(TKXHAlign(style.HAlign));
    memo.SetVAlign(TKXVAlign(style.VAlign));
}

bool IsEmpty(const TRect& r) {
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

// An object put down with its top on a horizontal band belongs to that band: one that would
// reach below the band's bottom moves up, and is cut to the band's height when taller, so that
// it lies wholly inside the band, as the build takes the band's objects.
void FitIntoBand(TKXView& view, const std::vector<TKXView*>& objects) {
    const int top = view.GetspCoord(kxciTop);
    for (TKXView* other : objects) {
        auto* band = dynamic_cast<TKXCustomBandView*>(other);
        if (!band || other == &view || band->IsCrossBand()) continue;
        const int bandTop = band->GetspCoord(kxciTop), bandBottom = band->GetspCoord(kxciBottom);
        if (top < bandTop || top >= bandBottom || KXLiesOnBand(view, *band)) continue;
        int height = std::min(view.GetspCoord(kxciHeight), bandBottom - bandTop);
        // The stored thousandths of a millimetre round back to the pixels set, or one more.
        for (; height > 0; --height) {
            view.SetspBounds(view.GetspCoord(kxciLeft), bandBottom - height, view.GetspCoord(kxciWidth), height);
            if (KXLiesOnBand(view, *band)) break;
        }
        return;
    }
}

} // namespace

void TKXWorkSpace::InsertObject() {
    // The band-types dialog takes the mouse away, which moves the outline off the page.
    const TRect rect = FloatRect;
    TKXView* view = nullptr;
    if (!(Designer->GetDesignerRestrictions() & (1 << kxdrDontCreateObj))) view = CreateForKind();
    if (view) {
        PlaceNewObject(view, rect);
        Designer->AssignObjectId(view);
        Designer->AddUndoAction(0);
    }
    if (!view || !FKeepTool)
        SelectTool();
    else
        FloatRect = {};
}

TKXView* TKXWorkSpace::CreateForKind() {
    auto* page = dynamic_cast<TKXCustomPage*>(Designer->Page);
    if (!page) return nullptr;
    // A sub-report brings a page of its own.
    if (ToolKind == kxtcSubReport && !KXRoomForPages(this, Designer->Report->Pages())) return nullptr;
    std::unique_ptr<TKXCustomView> created;
    if (ToolKind == kxkBand) {
        TKXBandTypesForm dialog([this](int type) { return Designer->HasBandOfType(type); }, this);
        const auto* subReport =
            dynamic_cast<TKXSubReportView*>(Designer->FindSubReportOfPage(Designer->CurPage));
        dialog.SubReportChild = subReport && subReport->SubReportType == kxstChild;
        if (ShowModalDialog(dialog) != mrOk || dialog.BandType < 0) return nullptr;
        created = KXCreateBand(dialog.BandType);
    } else if (ToolKind >= kxtcAddIn) {
        const TKXAddInObjectInfo& info = KXGetAddInObjectInfo(ToolKind - kxtcAddIn);
        if (info.ClassRef) created = KXCreateObject(kxtcAddIn, info.ClassRef->Name);
    } else if (ToolKind >= 0) {
        created = KXCreateObject(uint8_t(ToolKind), {});
    }
    auto* view = dynamic_cast<TKXView*>(created.get());
    if (!view) return nullptr;
    created.release();
    view->SetParentPage(page);
    if (view->BandMark) Designer->SortObjects();
    if (ToolKind == kxtcSubReport) AddSubReportPage(view);
    return view;
}

// A new sub-report shows a new report page on the paper and margins of the current one.
void TKXWorkSpace::AddSubReportPage(TKXView* view) {
    auto* current = dynamic_cast<TKXReportPage*>(Designer->Page);
    auto* subReport = dynamic_cast<TKXSubReportView*>(view);
    if (!current || !subReport) return;
    TKXReportPage* page = Designer->Report->Pages().AddReportPage();
    page->ChangePaper(current->PageSize, current->PageWidth, current->PageHeight, current->PageBin,
                      current->PageOrientation);
    page->MarginLeft = current->MarginLeft;
    page->MarginTop = current->MarginTop;
    page->MarginRight = current->MarginRight;
    page->MarginBottom = current->MarginBottom;
    page->CreateUniqueName(true);
    subReport->SubPage = Designer->Report->Pages().Count() - 1;
    Designer->UpdatePageTabs();
    Designer->SetCurPage(Designer->CurPage);
}

void TKXWorkSpace::PlaceNewObject(TKXView* view, TRect rect) {
    Designer->SetModified(true);
    const RestrictionsOff off(*Designer);
    const bool dialogPage = dynamic_cast<TKXDialogPage*>(Designer->Page) != nullptr;
    // A click gives the default size, which stays as it is at every zoom; a drawn rectangle
    // snaps to the grid.
    const bool defaultSize = IsEmpty(rect);
    if (defaultSize) {
        int w = 36, h = 36;
        if (dialogPage)
            view->GetDefaultSize(w, h);
        else
            NewObjectSize(w, h);
        rect = {rect.Left, rect.Top, rect.Left + w, rect.Top + h};
    }
    UnselectAll();
    view->Selected = true;
    view->SetZoomedCoord(kxciLeft, rect.Left);
    view->SetZoomedCoord(kxciTop, rect.Top);
    int w = view->GetZoomedCoord(kxciWidth), h = view->GetZoomedCoord(kxciHeight);
    if (w == 0 && h == 0) {
        w = rect.Right - rect.Left;
        h = rect.Bottom - rect.Top;
    }
    const auto* band = dynamic_cast<TKXCustomBandView*>(view);
    if (band && band->IsCrossBand()) w = 40;
    if (!defaultSize) SnapToGrid(w, h);
    view->SetZoomedCoord(kxciWidth, w);
    view->SetZoomedCoord(kxciHeight, h);
    if (!view->BandMark && dynamic_cast<TKXReportPage*>(Designer->Page)) FitIntoBand(*view, Objects());
    if (auto* memo = dynamic_cast<TKXCustomMemoView*>(view)) ApplyNewMemoStyle(*memo);
    auto* control = dynamic_cast<TKXDialogControl*>(view);
    if (control && dialogPage) {
        control->SetFont(&Designer->Page->Font());
        const std::vector<TKXView*>& objects = Objects();
        for (int i = int(objects.size()) - 2; i >= 0; --i) {
            TKXView* container = objects[size_t(i)];
            if (!container->IsContainer()) continue;
            const int cl = container->GetZoomedCoord(kxciLeft), ct = container->GetZoomedCoord(kxciTop);
            if (rect.Left >= cl && rect.Left <= container->GetZoomedCoord(kxciRight) && rect.Top >= ct &&
                rect.Top <= container->GetZoomedCoord(kxciBottom)) {
                control->SetParentControl(container->Name());
                break;
            }
        }
    }
    Designer->SelNum = 1;
    RedrawRegion();
    Designer->SelectionChanged(true);
}

void TKXWorkSpace::DropField(const AnsiString& field, const QPoint& point) {
    if ((Designer->GetDesignerRestrictions() & (1 << kxdrDontCreateObj)) ||
        !dynamic_cast<TKXReportPage*>(Designer->Page))
        return;
    UnselectAll();
    StartInsert(kxtcMemo);
    int x = point.x() - 4, y = point.y() - 4;
    SnapToGrid(x, y);
    FloatRect = {x, y, x, y};
    InsertObject();
    std::vector<TKXView*>& objects = Objects();
    if (objects.empty()) return;
    TKXView* view = objects[size_t(Designer->LastSelectedIndex())];
    view->Memo().Clear();
    view->Memo().Add("[" + field + "]");
    if (auto* memo = dynamic_cast<TKXCustomMemoView*>(view)) memo->SetDBFieldOnly(true);
    RedrawRegion();
}

bool TKXWorkSpace::AcceptsField(const QDropEvent& event) const {
    return event.mimeData()->hasFormat(KXFieldDragFormat) &&
           !(Designer->GetDesignerRestrictions() & (1 << kxdrDontCreateObj)) &&
           dynamic_cast<TKXReportPage*>(Designer->Page);
}

void TKXWorkSpace::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptsField(*event)) event->acceptProposedAction();
}

// The floating rectangle of a new memo follows the dragged field, on the grid.
void TKXWorkSpace::dragMoveEvent(QDragMoveEvent* event) {
    if (!AcceptsField(*event)) return event->ignore();
    event->acceptProposedAction();
    FieldDragActive = true;
    int x = event->position().toPoint().x() - 4, y = event->position().toPoint().y() - 4, w = 0, h = 0;
    SnapToGrid(x, y);
    NewObjectSize(w, h);
    FloatRect = {x, y, x + w, y + h};
    update();
}

void TKXWorkSpace::dragLeaveEvent(QDragLeaveEvent*) {
    FieldDragActive = false;
    FloatRect = {};
    update();
}

void TKXWorkSpace::dropEvent(QDropEvent* event) {
    FieldDragActive = false;
    if (!AcceptsField(*event)) return event->ignore();
    event->acceptProposedAction();
    const QByteArray field = event->mimeData()->data(KXFieldDragFormat);
    const QPoint at = event->position().toPoint();
    CallGuarded([&] { DropField(AnsiString(field.constData(), size_t(field.size())), at); });
}
