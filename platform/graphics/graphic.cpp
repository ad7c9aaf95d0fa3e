#include "platform/graphics/graphic.h"
#include "platform/rtl/file_utils.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"
#include "platform/rtl/streams.h"

#include <algorithm>

KX_DEFINE_CLASS(TGraphic, TPersistent)

namespace {

// The line after a picture error that says which file it is about.
constexpr char PictureWhichFile[] = "图片文件：%s";

} // namespace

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

// A picture that does not read says which file it came from.
void TGraphic::LoadFromFile(const AnsiString& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    try {
        LoadFromStream(stream);
    } catch (Exception& e) {
        e.SetMessage(e.Message() + "\n" + KXRtlText(PictureWhichFile, {fileName}));
        throw;
    }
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
