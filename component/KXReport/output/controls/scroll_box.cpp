/*
 * Keeps scroll positions that obey their own range, page and step sizes, and makes Qt's scroll
 * bars follow them. A user action on a Qt bar reaches Track, which turns it into a window scroll
 * code; Scroll works out the target and SetPosition clamps, stores and reports it. SetPosition and
 * SetRange write to the Qt bars with signals blocked, so the stored position leads and the bar
 * only shows it.
 */
#include "output/controls/scroll_box.h"

#include "platform/graphics/colors.h"
#include "platform/rtl/message_loop.h"

#include <QScrollBar>
#include <algorithm>

TKXScrollBar::TKXScrollBar(TKXScrollBox* box, TKXScrollBarKind kind) : FBox(box), FKind(kind) {}

QScrollBar* TKXScrollBar::Bar() const {
    return FKind == kxsbHorizontal ? FBox->horizontalScrollBar() : FBox->verticalScrollBar();
}

void TKXScrollBar::SetPosition(int pos) {
    // The last position leaves a full page in view: range 100 with page 30 stops at 70. A page
    // larger than the range gives a negative limit, which the outer max turns into 0.
    pos = std::max(std::min(pos, FRange - FPageSize), 0);
    if (pos == FPosition) return;
    FPosition = pos;
    FInfo.nPos = FInfo.nTrackPos = pos;
    {
        const QSignalBlocker blocker(Bar());
        Bar()->setValue(pos);
    }
    // The position is stored and the bar moved by now, so a handler that reads either sees the new
    // state.
    if (FBox->OnChange) CallGuarded([&] { FBox->OnChange(this, FKind); });
}

void TKXScrollBar::SetRange(int value) {
    FRange = value;
    // A range shorter than the page is recorded as 0: range 20 with page 30 gives a Qt maximum of
    // 0, while 100 with 30 gives 70.
    FInfo = {0, FRange >= FPageSize ? FRange : 0, FPageSize, FPosition, FPosition};
    // Qt's maximum is the last position, the window's the last unit under the page.
    const QSignalBlocker blocker(Bar());
    Bar()->setRange(0, std::max(FInfo.nMax - FPageSize, 0));
    Bar()->setPageStep(FPageSize);
    Bar()->setValue(FPosition);
}

void TKXScrollBar::SetPageSize(int value) {
    if (value == FPageSize) return;
    FPageSize = value;
    SetRange(FRange);
}

void TKXScrollBar::Scroll(int code, int trackPos) {
    switch (code) {
    case SB_LINEUP:
        SetPosition(FPosition - SmallChange);
        break;
    case SB_LINEDOWN:
        SetPosition(FPosition + SmallChange);
        break;
    case SB_PAGEUP:
        SetPosition(FPosition - LargeChange);
        break;
    case SB_PAGEDOWN:
        SetPosition(FPosition + LargeChange);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // Integer division snaps a drag down to a multiple of ThumbValue: 37 with ThumbValue 10
        // becomes 30. A ThumbValue of 0 or less ignores drags and avoids dividing by zero.
        if (ThumbValue > 0) SetPosition(trackPos / ThumbValue * ThumbValue);
        break;
    case SB_TOP:
        SetPosition(0);
        break;
    case SB_BOTTOM:
        SetPosition(FRange);
        break;
    default:
        break;
    }
}

TKXScrollBox::TKXScrollBox(QWidget* parent)
    : QAbstractScrollArea(parent), FHorz(this, kxsbHorizontal), FVert(this, kxsbVertical) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    // Passes the default settings on to the Qt bars: range 2 and page 1 give a maximum of 1.
    FHorz.SetRange(FHorz.Range());
    FVert.SetRange(FVert.Range());
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { Track(FHorz, horizontalScrollBar(), action); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { Track(FVert, verticalScrollBar(), action); });
}

// Qt raises actionTriggered after moving the slider position but before making it the value, so
// the wanted position can be read here and still be replaced.
void TKXScrollBox::Track(TKXScrollBar& bar, QScrollBar* window, int action) {
    static const std::pair<int, int> codes[] = {{QAbstractSlider::SliderSingleStepSub, SB_LINEUP},
                                                {QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN},
                                                {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},
                                                {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},
                                                {QAbstractSlider::SliderMove, SB_THUMBTRACK},
                                                {QAbstractSlider::SliderToMinimum, SB_TOP},
                                                {QAbstractSlider::SliderToMaximum, SB_BOTTOM}};
    for (const auto& [qtAction, code] : codes)
        if (qtAction == action) bar.Scroll(code, window->sliderPosition());
    // The bar shows the position the settings allow, not Qt's own step.
    window->setSliderPosition(bar.Position());
}
