#include "core/objects/outline_view.h"

#include "core/base/object_factory.h"
#include "core/base/units.h"
#include "core/objects/checked_reading.h"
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
    checked::Word(stream);
    Caption = checked::String(stream);
    PageNo = checked::Integer(stream);
    Level = checked::Integer(stream);
    mmTop = checked::Integer(stream);
}

void TKXOutlineView::PlaceOnEndPage(TStream& stream) {
    KXWriteByte(stream, TypeCode);
    SaveToStream(stream);
}

AnsiString TKXOutlineView::GetEntryText() const {
    const int top = int(std::nearbyint(KXToUnits(mmTop, kxutScreenPixels)));
    return Caption + '\x01' + IntToStr(PageNo) + '\x01' + IntToStr(top) + '\x01' + IntToStr(Level);
}
