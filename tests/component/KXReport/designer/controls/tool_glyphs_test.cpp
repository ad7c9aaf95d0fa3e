// The glyphs of the designers' toolbars, palette and lists: every name in use has a glyph of its
// own (a theme icon or a drawn one) at the toolbar's and the palette's sizes; the lettered
// placeholder is left only for names nobody drew.
#include "component/KXReport/designer/grid/grid_designer_support.h"
#include "core/engine/startup.h"
#include "core/report/report.h"
#include "designer/band/designer_component.h"
#include "designer/band/designer_window.h"
#include "designer/controls/tool_glyphs.h"
#include "output/controls/popup_window.h"
#include "output/controls/toolbar_controls.h"

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The names the palette, the add-ins, the data components and the dialogs ask for.
const char* const ResourceNames[] = {"KX_ComponentNoSelect",
                                     "KX_ComponentBand",
                                     "KX_ComponentMemo",
                                     "KX_ComponentCalcMemo",
                                     "KX_ComponentPicture",
                                     "KX_ComponentShape",
                                     "KX_ComponentSubReport",
                                     "KX_CHBOXOBJECT",
                                     "KX_BARCODEOBJECT",
                                     "KX_OLEObject",
                                     "KX_RichObject",
                                     "KX_CHAROBJECT",
                                     "KX_DBCHAROBJECT",
                                     "KX_LABELCONTROL",
                                     "KX_EDITCONTROL",
                                     "KX_MEMOCONTROL",
                                     "KX_BUTTONCONTROL",
                                     "KX_CHECKBOXCONTROL",
                                     "KX_RADIOBUTTONCONTROL",
                                     "KX_LISTBOXCONTROL",
                                     "KX_COMBOBOXCONTROL",
                                     "KX_PanelControl",
                                     "KX_GroupBoxControl",
                                     "KX_OtherComponent",
                                     "KX_MASKEDITCONTROL",
                                     "KX_CHECKLISTBOXCONTROL",
                                     "KX_DATEEDITCONTROL",
                                     "KX_IMAGECONTROL",
                                     "KX_BevelControl",
                                     "KX_SpeedButtonControl",
                                     "KX_BitbtnControl",
                                     "KXD_ADOPATH",
                                     "KXD_ADODB",
                                     "KXD_ADOTABLE",
                                     "KXD_ADOQUERY",
                                     "KXD_MIDASPATH",
                                     "KXD_DCOMCONNECTIONCONTROL",
                                     "KXD_SOCKETCONNECTIONCONTROL",
                                     "KXD_CLIENTDATASETCONTROL",
                                     "KX_FLD1",
                                     "KX_FLD2",
                                     "KX_FLD3",
                                     "KX_FLD4",
                                     "KX_BMPFUNCTION",
                                     "KX_BMPBAND",
                                     "KX_BMPDATASET",
                                     "KX_TRUETYPE_FNT",
                                     "KX_EDGE1",
                                     "KX_EDGE2",
                                     "KX_EDGE3",
                                     "KX_EDGE4",
                                     "KX_EDGE5",
                                     "KX_EDGE6"};

// The share of the square's pixels that are not transparent: a glyph that reads is neither
// empty nor a filled block.
double Coverage(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 128;
    return double(opaque) / (image.width() * image.height());
}

void ExpectOwnGlyph(const QString& name) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(KXHasToolGlyph(name))
        << "no glyph: the common commands need the breeze icon theme and Qt's SVG icon engine "
           "(breeze-icon-theme, libqt6svg6)";
    for (int size : {16, 24}) {
        const QPixmap pixmap = KXToolPixmap(name, "", size);
        EXPECT_EQ(pixmap.size(), QSize(size, size));
        EXPECT_GT(Coverage(pixmap), 0.02);
        EXPECT_LT(Coverage(pixmap), 0.95);
    }
}

// With KX_SHOTS set, the glyphs are also laid out at both sizes in a picture to look at.
void SaveSheet(const QStringList& names, const QString& file) {
    const QString shots = qEnvironmentVariable("KX_SHOTS");
    if (shots.isEmpty()) return;
    const int columns = 12;
    QImage sheet(columns * 48, int((names.size() + columns - 1) / columns) * 32, QImage::Format_ARGB32);
    sheet.fill(QColor(0xef, 0xf0, 0xf1));
    QPainter painter(&sheet);
    for (int i = 0; i < names.size(); ++i) {
        const QPoint at(i % columns * 48, i / columns * 32);
        painter.drawPixmap(at + QPoint(2, 4), KXToolPixmap(names[i], "", 16));
        painter.drawPixmap(at + QPoint(20, 4), KXToolPixmap(names[i], "", 24));
    }
    // Three times as large, pixel for pixel, so that single pixels show.
    sheet.scaled(sheet.size() * 3).save(shots + "/" + file);
}

TEST(ToolGlyphsTest, EveryResourceNameInUseHasAGlyphAtBothSizes) {
    QStringList names;
    for (const char* name : ResourceNames) {
        ExpectOwnGlyph(name);
        names << name;
    }
    SaveSheet(names, "glyphs-resources.png");
}

TEST(ToolGlyphsTest, AnUnknownNameGetsTheLetteredPlaceholder) {
    EXPECT_FALSE(KXHasToolGlyph("KX_NOSUCHGLYPH"));
    EXPECT_FALSE(KXHasToolGlyph(""));
    const QPixmap placeholder = KXToolPixmap("KX_NOSUCHGLYPH", "Xy", 16);
    EXPECT_EQ(placeholder.size(), QSize(16, 16));
    EXPECT_GT(Coverage(placeholder), 0.0);
    // The stored bitmaps keep their own size.
    EXPECT_EQ(KXToolPixmap("KX_BAND", "", 24).size(), QSize(16, 16));
    QAction named;
    named.setObjectName("NoSuchAction");
    EXPECT_FALSE(KXToolGlyph(named).isNull());
}

TEST(ToolGlyphsTest, TheHostsIconThemeIsLeftAsItWas) {
    QIcon::setThemeName("hicolor");
    ExpectOwnGlyph("btnCut");
    EXPECT_EQ(QIcon::themeName(), "hicolor");
    QIcon::setThemeName("");
}

// Every button of the band designer's toolbars shows a glyph of its own.
TEST(ToolGlyphsTest, TheBandDesignersToolbarButtonsAllHaveGlyphs) {
    KXClassStartup();
    const TClassInfo* previous = KXDesignerClass;
    KXRegisterBandDesigner();
    TKXReport report;
    report.NewReport();
    report.Pages().AddReportPage()->SetName("Page1");
    {
        TKXDesignerForm form;
        form.Report = &report;
        report.OpenDesigner = &form;
        KXCurrentDesigner = &form;
        form.resize(1200, 800);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QStringList names;
        for (TKXToolbarButton* button : form.findChildren<TKXToolbarButton*>()) {
            // The colour pickers draw their glyph with the chosen colour themselves.
            if (button->icon().isNull() || dynamic_cast<TKXColorPickerButton*>(button)) continue;
            ExpectOwnGlyph(button->objectName());
            names << button->objectName();
        }
        EXPECT_GT(names.size(), 50);
        SaveSheet(names, "glyphs-band-designer.png");
        if (!qEnvironmentVariableIsEmpty("KX_SHOTS"))
            form.grab().save(qEnvironmentVariable("KX_SHOTS") + "/glyphs-band-window.png");
        KXCurrentDesigner = nullptr;
        report.OpenDesigner = nullptr;
    }
    KXDesignerClass = previous;
}

// Every action of the grid designer's toolbars, and so its menu twin, shows a glyph of its own.
TEST_F(GridDesignerTest, TheToolbarActionsAllHaveGlyphs) {
    QStringList names;
    for (QToolBar* bar : Form->findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (!action->isSeparator() && !action->objectName().isEmpty()) names << action->objectName();
    for (QToolButton* button : Form->findChildren<QToolButton*>())
        if (button->defaultAction() && button->menu()) names << button->defaultAction()->objectName();
    for (const QString& name : names)
        ExpectOwnGlyph(name);
    EXPECT_GT(names.size(), 50);
    SaveSheet(names, "glyphs-grid-designer.png");
    if (!qEnvironmentVariableIsEmpty("KX_SHOTS"))
        Form->grab().save(qEnvironmentVariable("KX_SHOTS") + "/glyphs-grid-window.png");
}

} // namespace
