/*
 * Shows a sub-report as a grey box carrying its name, and connects the page it refers to before a
 * build. The target is held as a page index, which GetPage checks against the report on each use,
 * so a stale or unset index gives null. Prepare relies on that to decide whether there is anything
 * to link.
 */
#include "core/objects/subreport_view.h"
#include "core/base/stream_io.h"

#include "core/base/object_factory.h"
#include "core/base/resource_manager.h"
#include "core/objects/designer_font.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/typinfo.h"

namespace {

const TTypeInfo& SubReportTypeType() {
    static const TTypeInfo info =
        EnumTypeInfo("TKXSubReportType", {"kxstFixed", "kxstChild", "kxstStretcheable"});
    return info;
}

const TPropTable& SubReportProperties() {
    using V = TKXSubReportView;
    static const TPropTable table =
        PropertyTableBuilder<V>()
            .Property("SubReportType", SubReportTypeType(), &V::SubReportType, &V::SubReportType)
            .Property("ReprintLastPage", TypeInfo::Boolean(), &V::GetReprintLastPage, &V::SetReprintLastPage)
            .Build();
    return table;
}

} // namespace

KX_DEFINE_CLASS(TKXSubReportView, TKXReportView, SubReportProperties)

TKXSubReportView::TKXSubReportView() {
    TypeCode = kxtcSubReport;
    BaseName = "SubReport";
    FillColor = clSilver;
}

void TKXSubReportView::SaveToStream(TStream& stream) {
    TKXReportView::SaveToStream(stream);
    KXWriteWord(stream, 0);
    KXWriteByte(stream, SubReportType);
    // The index takes 16 bits in the record, after a zero word that the loader skips.
    KXWriteWord(stream, uint16_t(int16_t(SubPage)));
}

void TKXSubReportView::LoadFromStream(TStream& stream) {
    TKXReportView::LoadFromStream(stream);
    KXReadWord(stream);
    SubReportType = TKXSubReportType(KXReadByte(stream));
    // Stored signed, read unsigned: a stored -1 becomes 65535, which no page list reaches.
    SubPage = KXReadWord(stream);
}

TKXViewPage* TKXSubReportView::GetPage() const {
    const TKXViewReport* report = Report();
    if (!report || SubPage < 0 || SubPage >= report->PageCount()) return nullptr;
    return report->GetPage(SubPage);
}

void TKXSubReportView::Prepare() {
    // The second pass leaves at once, so the link and PreparedMark from the first pass stay as
    // they are. Otherwise the mark is cleared first and becomes 1 only when a target page was
    // found and linked.
    if (Report() && Report()->SecondPass()) return;
    PreparedMark = 0;
    TKXViewPage* target = GetPage();
    if (!target) return;
    target->LinkSubReport(this, Page());
    PreparedMark = 1;
}

void TKXSubReportView::Draw(TCanvas& canvas) {
    PrepareCanvas(&canvas);
    // Frames are hidden before BeginDraw so that they count as zero width in DrawRect. EndDraw
    // restores the frame widths but not this visibility.
    SetFrameVisible(false);
    BeginDraw();
    KXSetDesignerFont(canvas.Font());
    // Scaling works on the font just set, so it has to follow KXSetDesignerFont.
    ScaleCanvasFont(canvas);
    const int l = GetspCoord(kxciLeft), t = GetspCoord(kxciTop);
    const int r = GetspCoord(kxciRight), b = GetspCoord(kxciBottom);
    canvas.Pen().SetColor(clBlack);
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetStyle(psSolid);
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clSilver);
    canvas.Rectangle(l, t, r + 1, b + 1);
    // The clear brush keeps the text from painting its own background over the box.
    canvas.Brush().SetStyle(bsClear);
    canvas.TextRect(DrawRect, l + 2, t + 2, Name());
    EndDraw();
}
