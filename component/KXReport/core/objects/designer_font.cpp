/*
 * Fills in the passed font from string-table entries; an entry that is no number gives size 9 or
 * character set 134.
 */
#include "core/objects/designer_font.h"

#include "core/base/resource_manager.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/number_format.h"

void KXSetDesignerFont(TFont& font) {
    font.SetName(KXLoadText(47444));
    font.SetSize(StrToIntDef(KXLoadText(47445), 9));
    font.SetCharset(TFontCharset(StrToIntDef(KXLoadText(47337), 134)));
    font.SetStyle({});
    font.SetColor(clBlack);
}
