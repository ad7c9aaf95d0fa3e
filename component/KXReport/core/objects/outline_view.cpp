/*
 * Keeps an outline entry as a short record of its own, and turns it into one delimited line of
 * text on request. Saving and loading bypass the base class's record, so the two must list the
 * same fields in the same order.
 */
#include "core/objects/outline_view.h"
#include "core/base/stream_io.h"

#include "core/base/object_factory.h"
#include "core/base/units.h"
#include "platform/rtl/number_format.h"

#include <cmath>

KX_DEFINE_CLASS(TKXOutlineView, TKXReportView)

TKXOutlineView::TKXOutlineView() {
    TypeCode = kxtcOutline;
    BaseName = "Outline";
}

void TKXOutlineView::SaveToStream(TStream& stream) {
    KXWriteWord(stream, 0);
    KXWriteString(stream, Caption);
    KXWriteInteger(stream, PageNo);
    KXWriteInteger(stream, Level);
    KXWriteInteger(stream, mmTop);
}

void TKXOutlineView::LoadFromStream(TStream& stream) {
    // This word is written as zero and read only to step over it.
    KXReadWord(stream);
    Caption = KXReadString(stream);
    PageNo = KXReadInteger(stream);
    Level = KXReadInteger(stream);
    mmTop = KXReadInteger(stream);
}

void TKXOutlineView::PlaceOnEndPage(TStream& stream) {
    KXWriteByte(stream, TypeCode);
    SaveToStream(stream);
}

AnsiString TKXOutlineView::GetEntryText() const {
    const int top = int(std::nearbyint(KXToUnits(mmTop, kxutScreenPixels)));
    return Caption + '\x01' + IntToStr(PageNo) + '\x01' + IntToStr(top) + '\x01' + IntToStr(Level);
}
