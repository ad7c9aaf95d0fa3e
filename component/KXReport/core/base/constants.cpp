/*
 * Holds two fixed tables as function-local statics, each built on the first call and handed out by
 * reference, so callers share one copy and code running during static initialisation can use them
 * too.
 */
#include "core/base/constants.h"

const std::array<const char*, KXSpecialNameCount>& KXSpecialNames() {
    // The order is part of the contract, and KXSpecialNameCount fixes the array size: one name too
    // many fails to compile, one too few leaves a null pointer at the end.
    static const std::array<const char*, KXSpecialNameCount> names = {
        "_KX_Page", "_KX_ApplicationPath", "_KX_Date",   "_KX_Time",    "_KX_DateTime",
        "_KX_Line", "_KX_LineThough",      "_KX_Column", "_KX_Current", "_KX_TotalPages"};
    return names;
}

const std::array<TKXColorName, KXColorCount>& KXColorNames() {
    // The doubled braces are needed because std::array wraps a plain array of aggregates. Index
    // 16, "clTransparent", maps to clNone and ends the fixed colours; the system colours start at
    // index 17, so an entry added in the middle shifts those after it.
    static const std::array<TKXColorName, KXColorCount> colors = {{
        {"clWhite", clWhite},
        {"clBlack", clBlack},
        {"clMaroon", clMaroon},
        {"clGreen", clGreen},
        {"clOlive", clOlive},
        {"clNavy", clNavy},
        {"clPurple", clPurple},
        {"clTeal", clTeal},
        {"clGray", clGray},
        {"clSilver", clSilver},
        {"clRed", clRed},
        {"clLime", clLime},
        {"clYellow", clYellow},
        {"clBlue", clBlue},
        {"clFuchsia", clFuchsia},
        {"clAqua", clAqua},
        {"clTransparent", clNone},
        {"clScrollBar", clScrollBar},
        {"clBackground", clBackground},
        {"clActiveCaption", clActiveCaption},
        {"clInactiveCaption", clInactiveCaption},
        {"clMenu", clMenu},
        {"clWindow", clWindow},
        {"clWindowFrame", clWindowFrame},
        {"clMenuText", clMenuText},
        {"clWindowText", clWindowText},
        {"clCaptionText", clCaptionText},
        {"clActiveBorder", clActiveBorder},
        {"clInactiveBorder", clInactiveBorder},
        {"clAppWorkSpace", clAppWorkSpace},
        {"clHighlight", clHighlight},
        {"clHighlightText", clHighlightText},
        {"clBtnFace", clBtnFace},
        {"clBtnShadow", clBtnShadow},
        {"clGrayText", clGrayText},
        {"clBtnText", clBtnText},
        {"clInactiveCaptionText", clInactiveCaptionText},
        {"clBtnHighlight", clBtnHighlight},
        {"cl3DDkShadow", cl3DDkShadow},
        {"cl3DLight", cl3DLight},
        {"clInfoText", clInfoText},
        {"clInfoBk", clInfoBk},
    }};
    return colors;
}
