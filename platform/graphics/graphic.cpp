#include "platform/graphics/graphic.h"
#include "platform/rtl/file_utils.h"

#include "platform/rtl/streams.h"

#include <algorithm>

KX_DEFINE_CLASS(TGraphic, TPersistent)

// How the graphic is drawn, not what it holds: descendants' own change handling (which drops
// bytes kept from loading) is left out.
void TGraphic::SetTransparent(bool value) {
    if (value == FTransparent) return;
    FTransparent = value;
    TGraphic::Changed();
}

void TGraphic::SetModified(bool value) {
    if (value)
        Changed();
    else
        FModified = false;
}

void TGraphic::LoadFromFile(const AnsiString& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const AnsiString& fileName) const {
    WriteStreamSafely(fileName, [this](TStream& stream) { SaveToStream(stream); });
}

AnsiString TGraphic::ReadToEnd(TStream& stream) {
    AnsiString data(size_t(std::max<int64_t>(stream.Size() - stream.Position(), 0)), '\0');
    stream.ReadBuffer(data.data(), int64_t(data.size()));
    return data;
}

void TGraphic::Changed() {
    FModified = true;
    if (OnChange) OnChange(this);
}
