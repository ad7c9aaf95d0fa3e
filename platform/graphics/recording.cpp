#include "platform/graphics/recording.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/text_output.h"

#include <cmath>
#include <functional>
#include <map>

namespace {

// Recorded device coordinates to target device coordinates.
struct Scaling {
    double X = 1;
    double Y = 1;
    int Left = 0;
    int Top = 0;

    int MapX(int x) const { return Left + static_cast<int>(std::lround(x * X)); }
    int MapY(int y) const { return Top + static_cast<int>(std::lround(y * Y)); }
    TPoint Map(const TPoint& p) const { return {MapX(p.X), MapY(p.Y)}; }
    TRect Map(const TRect& r) const { return Rect(MapX(r.Left), MapY(r.Top), MapX(r.Right), MapY(r.Bottom)); }
    QRegion Map(const QRegion& region) const {
        QRegion result;
        for (const QRect& r : region)
            result += ToQRect(Map(FromQRect(r)));
        return result;
    }
    // A length that must not vanish.
    static int Length(int value, double scale) {
        if (value == 0) return 0;
        const int scaled = static_cast<int>(std::lround(value * scale));
        return scaled != 0 ? scaled : (value > 0 ? 1 : -1);
    }
    bool Anisotropic() const { return std::abs(X - Y) > 0.01 * std::max(X, Y); }
};

struct ScopeExit {
    std::function<void()> Action;
    ~ScopeExit() { Action(); }
};

// The advances of a text run scaled as positions from its origin, so that every character
// lands at its own scaled position and rounding errors do not add up along the run.
std::vector<int> ScaledAdvances(const std::vector<int>& advances, double scale) {
    std::vector<int> result;
    result.reserve(advances.size());
    int position = 0;
    int placed = 0;
    for (int advance : advances) {
        position += advance;
        const int next = static_cast<int>(std::lround(position * scale));
        result.push_back(next - placed);
        placed = next;
    }
    return result;
}

TCanvasState ScaledState(const TCanvasState& state, const Scaling& scaling,
                         const std::optional<QRegion>& targetClip) {
    TCanvasState result = state;
    result.Font.lfHeight = Scaling::Length(state.Font.lfHeight, scaling.Y);
    if (state.Font.lfWidth > 0)
        result.Font.lfWidth = Scaling::Length(state.Font.lfWidth, scaling.X);
    else if (scaling.Anisotropic())
        result.Font.lfWidth = Scaling::Length(text_output::MetricsOf(state.Font).AveCharWidth, scaling.X);
    result.Pen.Width = Scaling::Length(state.Pen.Width, scaling.X);
    // Dashes and hatches grow with the drawing: a dotted one-pixel line stays dotted, its dots
    // as long in millimetres as where it was recorded.
    result.PixelScale = state.PixelScale * scaling.X;
    result.CharacterExtra = Scaling::Length(state.CharacterExtra, scaling.X);
    if (state.Clip) result.Clip = scaling.Map(*state.Clip);
    if (targetClip) result.Clip = result.Clip ? result.Clip->intersected(*targetClip) : *targetClip;
    return result;
}

TCanvasRecord ScaledRecord(const TCanvasRecord& record, const Scaling& scaling) {
    TCanvasRecord result = record;
    for (TPoint& p : result.Points)
        p = scaling.Map(p);
    result.Rect = scaling.Map(record.Rect);
    result.Corner = {Scaling::Length(record.Corner.cx, scaling.X),
                     Scaling::Length(record.Corner.cy, scaling.Y)};
    result.Origin = scaling.Map(record.Origin);
    result.Advances = ScaledAdvances(record.Advances, scaling.X);
    return result;
}

} // namespace

TCanvasRecording::TCanvasRecording(int width, int height, int pixelsPerInchX, int pixelsPerInchY)
    : FWidth(width), FHeight(height), FPixelsPerInchX(pixelsPerInchX), FPixelsPerInchY(pixelsPerInchY) {}

void TCanvasRecording::SetSize(int width, int height) {
    FWidth = width;
    FHeight = height;
}

void TCanvasRecording::Play(TCanvas& target, const TRect& dest) const {
    if (FRecords.empty() || FWidth <= 0 || FHeight <= 0) return;
    target.RequireDevice();
    if (target.FRecording == this) {
        // Played into itself, the recording would grow while it is read: play a copy.
        const TCanvasRecording copy(*this);
        copy.Play(target, dest);
        return;
    }
    const Scaling scaling{static_cast<double>(dest.Width()) / FWidth,
                          static_cast<double>(dest.Height()) / FHeight, dest.Left, dest.Top};
    const std::optional<QRegion> targetClip = target.FClip;
    const TCopyMode targetCopyMode = target.FCopyMode;
    // The target's own clip and copy mode come back however the playing ends.
    const ScopeExit restore([&] {
        target.FClip = targetClip;
        target.FCopyMode = targetCopyMode;
        target.StateChanged();
    });
    std::map<const TCanvasState*, std::shared_ptr<const TCanvasState>> states;
    for (const TCanvasRecord& record : FRecords) {
        std::shared_ptr<const TCanvasState>& state = states[record.State.get()];
        if (!state)
            state = std::make_shared<const TCanvasState>(ScaledState(*record.State, scaling, targetClip));
        TCanvasRecord scaled = ScaledRecord(record, scaling);
        if (record.Kind == TRecordKind::Graphic) {
            // A picture draws itself on the target with the recorded clip and copy mode.
            target.FClip = state->Clip;
            target.FCopyMode = state->CopyMode;
            target.StateChanged();
            target.StretchDraw(scaled.Rect, record.Graphic.get());
            continue;
        }
        target.FState = state;
        target.Perform(std::move(scaled));
    }
}

std::vector<TRecordedText> TCanvasRecording::TextRuns() const {
    std::vector<TRecordedText> runs;
    for (size_t i = 0; i < FRecords.size(); ++i) {
        const TCanvasRecord& record = FRecords[i];
        if (record.Kind != TRecordKind::Text) continue;
        runs.push_back({static_cast<int>(i), record.Text, record.Bounds, record.Origin, record.State->Font,
                        record.State->FontColor});
    }
    return runs;
}
