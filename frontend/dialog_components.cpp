/*
 * Creates the designer, the text, spreadsheet and HTML exports and the data dictionary as
 * components of the given dialog, and sets the export options in code. Each gets a fixed name, and
 * scales start at 1.0.
 */
#include "frontend/dialog_components.h"

#include "core/datasource/dictionary.h"
#include "designer/band/designer_component.h"
#include "output/export/html_export.h"
#include "output/export/text_export.h"
#include "output/export/xls_export.h"

#include "platform/graphics/gdi_objects.h"
#include "platform/graphics/types.h"
#include "platform/rtl/codepage.h"

void KXCreateDialogComponents(TComponent& dialog) {
    (new TKXDesigner(&dialog))->SetName("KXDesigner1");
    auto* text = new TKXTextExport(&dialog);
    text->SetName("KXTextExport1");
    text->ScaleX = text->ScaleY = 1.0;

    auto* spreadsheet = new TKXXLSExport(&dialog);
    spreadsheet->SetName("KXXLSExport1");
    spreadsheet->ShowAfterExport = true;
    spreadsheet->ExportPrecision = 1;
    spreadsheet->PagesOfSheet = 1;
    spreadsheet->ExportImages = true;
    spreadsheet->ExportFrames = true;
    // The two image-capable exports start from different formats: bitmaps here, JPEG for the HTML
    // export below.
    spreadsheet->ExportImageFormat = ifBMP;
    spreadsheet->JPEGQuality = 0;
    spreadsheet->ScaleX = spreadsheet->ScaleY = 1.0;
    spreadsheet->CompressFile = false;

    auto* html = new TKXHTMExport(&dialog);
    html->SetName("KXHTMExport1");
    html->ScaleX = html->ScaleY = 1.0;
    html->ExportImageFormat = ifJPG;
    html->LinkTextFirst = KX_ANSI("第一页");
    html->LinkTextNext = KX_ANSI("下一页");
    html->LinkTextPrev = KX_ANSI("上一页");
    html->LinkTextLast = KX_ANSI("最后一页");
    TFont font;
    font.SetName("MS Sans Serif");
    // A negative height gives the character height without internal leading, in pixels. At 96
    // pixels per inch, 24 pixels make 24 * 72 / 96 = 18 points.
    font.SetHeight(-24);
    font.SetColor(clBlue);
    html->SetLinkFont(&font);
    html->CreateMHTFile = false;

    auto* dictionary = new TKXDataDictionary(&dialog);
    dictionary->SetName("KXDataDictionary1");
}
