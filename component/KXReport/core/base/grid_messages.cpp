/*
 * Holds the fonts and texts of headers, footers and page titles as objects that own their parts
 * from construction to destruction. The setters copy contents into the existing part through
 * Assign and do not take over the pointer, so the caller keeps what it passed. The property tables
 * publish the same getters and setters by name. A page caption nests a whole TKXBandMsg, so
 * copying a caption runs that class's Assign as a second level.
 */
#include "core/base/grid_messages.h"

#include "core/base/font_sizes.h"
#include "core/base/resource_manager.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/typinfo.h"

namespace {

// The string table entry read as a decimal character set number.
constexpr int CharsetText = 47337;

// The font grid and form reports start with: the interface's default face at 10 points in
// the character set the string table names.
std::unique_ptr<TFont> NewMessageFont() {
    auto font = std::make_unique<TFont>();
    font->SetName(KXDefaultFontName());
    font->SetSize(10);
    // A text that is no number falls back to GB2312_CHARSET, so the font gets a character set
    // either way.
    font->SetCharset(TFontCharset(StrToIntDef(KXLoadText(CharsetText), GB2312_CHARSET)));
    return font;
}

const TPropTable& BandMsgProperties() {
    // Built on the first call and then shared by all instances, so the table must hold nothing
    // that belongs to one object.
    static const TPropTable table =
        PropertyTableBuilder<TKXBandMsg>()
            .Object("Font", &TKXBandMsg::Font, &TKXBandMsg::SetFont)
            .Object("LeftMemo", &TKXBandMsg::LeftMemo, &TKXBandMsg::SetLeftMemo)
            .Object("CenterMemo", &TKXBandMsg::CenterMemo, &TKXBandMsg::SetCenterMemo)
            .Object("RightMemo", &TKXBandMsg::RightMemo, &TKXBandMsg::SetRightMemo)
            .Build();
    return table;
}

const TPropTable& PageCaptionMsgProperties() {
    static const TPropTable table =
        PropertyTableBuilder<TKXPageCaptionMsg>()
            .Object("CaptionMsg", &TKXPageCaptionMsg::CaptionMsg, &TKXPageCaptionMsg::SetCaptionMsg)
            .Object("TitleFont", &TKXPageCaptionMsg::TitleFont, &TKXPageCaptionMsg::SetTitleFont)
            .Object("TitleMemo", &TKXPageCaptionMsg::TitleMemo, &TKXPageCaptionMsg::SetTitleMemo)
            .Build();
    return table;
}

} // namespace

// --- TKXBandMsg --------------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXBandMsg, TPersistent, BandMsgProperties, &CreateInstance<TKXBandMsg>)

TKXBandMsg::TKXBandMsg()
    : FFont(NewMessageFont()), FLeftMemo(std::make_unique<TStringList>()),
      FCenterMemo(std::make_unique<TStringList>()), FRightMemo(std::make_unique<TStringList>()) {}

TKXBandMsg::~TKXBandMsg() = default;

void TKXBandMsg::Assign(const TPersistent* source) {
    // The cast gives null for a null source as well as for one of another class; both go to the
    // inherited Assign, before any part here has changed.
    const auto* other = dynamic_cast<const TKXBandMsg*>(source);
    if (!other) return TPersistent::Assign(source);
    // The getters hand out the other object's own parts and the setters copy from them, so the two
    // objects share nothing afterwards.
    SetFont(other->Font());
    SetLeftMemo(other->LeftMemo());
    SetCenterMemo(other->CenterMemo());
    SetRightMemo(other->RightMemo());
}

void TKXBandMsg::SetFont(TFont* value) {
    // FFont itself is not replaced, so a pointer obtained from Font() stays valid for the life of
    // this object.
    FFont->Assign(value);
}
void TKXBandMsg::SetLeftMemo(TStrings* value) {
    FLeftMemo->Assign(value);
}
void TKXBandMsg::SetCenterMemo(TStrings* value) {
    FCenterMemo->Assign(value);
}
void TKXBandMsg::SetRightMemo(TStrings* value) {
    FRightMemo->Assign(value);
}

// --- TKXPageCaptionMsg -------------------------------------------------------------------------

KX_DEFINE_CLASS(TKXPageCaptionMsg, TPersistent, PageCaptionMsgProperties, &CreateInstance<TKXPageCaptionMsg>)

TKXPageCaptionMsg::TKXPageCaptionMsg()
    : FTitleFont(NewMessageFont()), FCaptionMsg(std::make_unique<TKXBandMsg>()),
      FTitleMemo(std::make_unique<TStringList>()) {}

TKXPageCaptionMsg::~TKXPageCaptionMsg() = default;

void TKXPageCaptionMsg::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TKXPageCaptionMsg*>(source);
    if (!other) return TPersistent::Assign(source);
    SetTitleFont(other->TitleFont());
    // Goes through TKXBandMsg::Assign, which copies the caption line's font and its three texts.
    SetCaptionMsg(other->CaptionMsg());
    SetTitleMemo(other->TitleMemo());
}

void TKXPageCaptionMsg::SetTitleFont(TFont* value) {
    FTitleFont->Assign(value);
}
void TKXPageCaptionMsg::SetCaptionMsg(TKXBandMsg* value) {
    FCaptionMsg->Assign(value);
}
void TKXPageCaptionMsg::SetTitleMemo(TStrings* value) {
    FTitleMemo->Assign(value);
}
