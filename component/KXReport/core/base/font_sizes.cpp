/*
 * Converts between a font size and what a size combo box shows. Named Chinese sizes stand for
 * heights from KXChineseSizeHeights, the other items for points. KXShowFontSize and
 * KXSelectFontSize go from font to control; KXGetFontSize goes back through KXFontSizeOfItem, and
 * KXApplyFontSize puts the resulting number on a font, telling heights from points by sign.
 */
#include "core/base/font_sizes.h"

#include "core/base/resource_manager.h"

#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/number_format.h"

#include <QComboBox>
#include <algorithm>

namespace {

// The match is exact: a height one pixel off counts as no named size and gives -1.
int chineseSizeIndex(int pixelHeight) {
    auto it = std::find(KXChineseSizeHeights.begin(), KXChineseSizeHeights.end(), pixelHeight);
    return it == KXChineseSizeHeights.end() ? -1 : int(it - KXChineseSizeHeights.begin());
}

} // namespace

const std::array<AnsiString, 32>& KXFontSizeNames() {
    // The 13 names must come first and in the order of KXChineseSizeHeights, because one index
    // serves both tables; the 19 point sizes follow.
    static const std::array<AnsiString, 32> names = {KX_ANSI("初号"),
                                                     KX_ANSI("小初"),
                                                     KX_ANSI("一号"),
                                                     KX_ANSI("小一"),
                                                     KX_ANSI("二号"),
                                                     KX_ANSI("小二"),
                                                     KX_ANSI("三号"),
                                                     KX_ANSI("小三"),
                                                     KX_ANSI("四号"),
                                                     KX_ANSI("小四"),
                                                     KX_ANSI("五号"),
                                                     KX_ANSI("小五"),
                                                     KX_ANSI("六号"),
                                                     "5",
                                                     "6",
                                                     "7",
                                                     "8",
                                                     "9",
                                                     "10",
                                                     "11",
                                                     "12",
                                                     "14",
                                                     "16",
                                                     "18",
                                                     "20",
                                                     "22",
                                                     "24",
                                                     "26",
                                                     "28",
                                                     "36",
                                                     "48",
                                                     "72"};
    return names;
}

bool KXChineseUI() {
    // Read once, on the first call, and kept: a later language change alters neither this answer
    // nor the default font name.
    static const bool chinese = KXLoadText(47483) == "1";
    return chinese;
}

AnsiString KXDefaultFontName() {
    return KXChineseUI() ? KX_ANSI("宋体") : AnsiString("Arial");
}

void KXShowFontSize(QComboBox& sizeControl, int pixelHeight, int pointSize) {
    const int index = chineseSizeIndex(pixelHeight);
    const AnsiString text = index >= 0 ? KXFontSizeNames()[size_t(index)] : IntToStr(pointSize);
    // findText gives -1 for a size not in the list, say 13, which clears the selection; an
    // editable box still shows "13" through setEditText.
    sizeControl.setCurrentIndex(sizeControl.findText(cp936::ToUnicode(text)));
    if (sizeControl.isEditable()) sizeControl.setEditText(cp936::ToUnicode(text));
}

void KXSelectFontSize(QComboBox& sizeList, int pixelHeight) {
    const int index = chineseSizeIndex(pixelHeight);
    // The index into the height table is used as a row, so the list must begin with the named
    // sizes in that order.
    if (index >= 0) sizeList.setCurrentIndex(index);
}

int KXGetFontSize(const QComboBox& sizeControl) {
    const int index = sizeControl.currentIndex();
    // An edited text that no longer matches the selected item counts as typed.
    const bool typed =
        sizeControl.isEditable() && index >= 0 && sizeControl.currentText() != sizeControl.itemText(index);
    // With "12" selected and "13" typed over it, the index may still point at "12"; passing -1
    // makes the typed text count.
    return KXFontSizeOfItem(typed ? -1 : index, cp936::FromUnicode(sizeControl.currentText()));
}

int KXFontSizeOfItem(int itemIndex, std::string_view itemText) {
    if (itemIndex >= 0 && itemIndex < KXChineseSizeCount) return KXChineseSizeHeights[size_t(itemIndex)];
    // A listed point size has to be a number, as StrToInt raises on anything else; typed text that
    // is no number gives 0 below instead.
    if (itemIndex >= KXChineseSizeCount) return StrToInt(itemText);
    int size = 0;
    return TryStrToInt(itemText, size) ? size : 0;
}

// Zero leaves the font as it was, so unreadable typed text changes nothing.
void KXApplyFontSize(TFont& font, int size) {
    if (size < 0)
        font.SetHeight(size);
    else if (size > 0)
        font.SetSize(size);
}
