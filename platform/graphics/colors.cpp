/*
 * Converts colours between the stored integer, QColor and text. One constant table pairs
 * identifiers with colours; both lookups and the enumeration walk it from the top, so its order
 * decides which entry is found first. The text functions try the table before they fall back to
 * hexadecimal or integer text.
 */
#include "platform/graphics/colors.h"

#include "platform/rtl/number_format.h"

namespace {

struct ColorIdent {
    TColor Color;
    const char* Name;
};

constexpr ColorIdent ColorIdents[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuText, "clMenuText"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

} // namespace

QColor ColorToQColor(TColor color) {
    // System colours have to be resolved first, because the channels are read straight from the
    // bits of the value.
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Alpha is dropped, and a system colour that went through ColorToQColor comes back as its plain
// RGB value.
TColor QColorToColor(const QColor& color) {
    return RGB(color.red(), color.green(), color.blue());
}

void ForEachColorIdent(const std::function<void(const char* ident, TColor color)>& visit) {
    for (const ColorIdent& entry : ColorIdents)
        visit(entry.Name, entry.Color);
}

// Compares the stored value without resolving it, so a system colour is not mistaken for a fixed
// colour of equal RGB. Without a match `ident` stays untouched.
bool ColorToIdent(TColor color, AnsiString& ident) {
    for (const ColorIdent& entry : ColorIdents)
        if (entry.Color == color) {
            ident = entry.Name;
            return true;
        }
    return false;
}

bool IdentToColor(std::string_view ident, TColor& color) {
    for (const ColorIdent& entry : ColorIdents)
        if (SameText(entry.Name, ident)) {
            color = entry.Color;
            return true;
        }
    return false;
}

AnsiString ColorToString(TColor color) {
    AnsiString ident;
    if (ColorToIdent(color, ident)) return ident;
    // The value 0x123456, which has no identifier, becomes "$00123456".
    return "$" + IntToHex(static_cast<uint32_t>(color), 8);
}

TColor StringToColor(std::string_view text) {
    TColor color = 0;
    // Identifiers go first, so StrToInt sees only text the table does not know, and its failure is
    // the caller's.
    if (IdentToColor(text, color)) return color;
    return StrToInt(text);
}
