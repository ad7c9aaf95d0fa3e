/*
 * Builds the designer options dialog on two tab pages and handles the choice of its two colours.
 * The colours live in WorkSpaceColor and InspColor: ChooseColor changes one of them after a
 * confirmed colour dialog, and ShowColors repaints both swatches from the fields. Code that sets
 * the fields directly has to call ShowColors afterwards, since nothing else updates the swatches.
 * The check boxes and radio buttons are created without a state, which is left to the window that
 * shows the dialog.
 */
#include "designer/dialogs/des_options_form.h"

#include "core/base/resource_manager.h"
#include "core/base/ui_helpers.h"
#include "designer/dialogs/dialog_parts.h"
#include "output/controls/dialog_support.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/colors.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// The position is relative to `parent`, so controls inside a group box count from that box's
// corner.
template <class T>
T* Placed(QWidget* parent, const char* name, int text, int x, int y, int width, int height) {
    return KXPlaced(KXNewCaptioned<T>(parent, name, text), x, y, width, height);
}

QWidget* Swatch(QWidget* parent, const char* name, int x, int y) {
    auto* swatch = KXPlaced(new QWidget(parent), x, y, 40, 21);
    swatch->setObjectName(name);
    // A child widget does not paint its palette's Window colour by itself; without this the
    // colours set in ShowColors would not be seen.
    swatch->setAutoFillBackground(true);
    return swatch;
}

} // namespace

TKXDesOptionsForm::TKXDesOptionsForm(QWidget* parent) : QDialog(parent) {
    KXSetupOptionDialog(*this, "KXDesOptionsForm", 45280, 318, 322);
    PageControl1 = KXPlaced(new QTabWidget(this), 8, 8, 302, 272);
    PageControl1->setObjectName("PageControl1");
    auto* tab1 = new QWidget(PageControl1);
    tab1->setObjectName("Tab1");
    auto* tab2 = new QWidget(PageControl1);
    tab2->setObjectName("Tab2");
    PageControl1->addTab(tab1, KXUnicode(KXLoadText(45281)));
    PageControl1->addTab(tab2, KXUnicode(KXLoadText(45297)));

    auto* grid = Placed<QGroupBox>(tab1, "GroupBox1", 45282, 8, 4, 137, 69);
    CB1 = Placed<QCheckBox>(grid, "CB1", 45286, 8, 20, 121, 17);
    CB2 = Placed<QCheckBox>(grid, "CB2", 45287, 8, 44, 121, 17);
    // Radio buttons exclude each other within one parent, so units and grid sizes need a group box
    // each.
    auto* units = Placed<QGroupBox>(tab1, "GroupBox3", 45284, 152, 4, 137, 109);
    RB6 = Placed<QRadioButton>(units, "RB6", 45294, 8, 20, 121, 17);
    RB7 = Placed<QRadioButton>(units, "RB7", 45296, 8, 42, 121, 17);
    RB8 = Placed<QRadioButton>(units, "RB8", 45295, 8, 64, 121, 17);
    RB9 = Placed<QRadioButton>(units, "RB9", 45315, 8, 86, 121, 17);
    // The index follows the buttons from top to bottom, not their text numbers, which are out of
    // sequence here (45294, 45296, 45295, 45315).
    UnitButtons = {RB6, RB7, RB8, RB9};
    auto* size = Placed<QGroupBox>(tab1, "GroupBox4", 45285, 8, 76, 137, 89);
    RB1 = Placed<QRadioButton>(size, "RB1", 45289, 8, 20, 121, 17);
    RB2 = Placed<QRadioButton>(size, "RB2", 45290, 8, 42, 121, 17);
    RB3 = Placed<QRadioButton>(size, "RB3", 45291, 8, 64, 121, 17);
    auto* other = Placed<QGroupBox>(tab1, "GroupBox5", 45297, 8, 168, 281, 74);
    CB5 = Placed<QCheckBox>(other, "CB5", 45299, 8, 16, 130, 17);
    CB7 = Placed<QCheckBox>(other, "CB7", 45311, 140, 16, 136, 17);
    chkAutoOpenLastFile = Placed<QCheckBox>(other, "chkAutoOpenLastFile", 45312, 8, 34, 130, 17);
    chkAutoChangeBandPos = Placed<QCheckBox>(other, "chkAutoChangeBandPos", 45314, 140, 34, 136, 17);
    chkShowDropDownField = Placed<QCheckBox>(other, "chkShowDropDownField", 45316, 8, 52, 130, 17);

    auto* colors = Placed<QGroupBox>(tab2, "GroupBox2", 45685, 8, 4, 281, 81);
    pnbWorkSpace = Swatch(colors, "pnbWorkSpace", 8, 20);
    pnbInsp = Swatch(colors, "pnbInsp", 8, 48);
    btnWorkSpaceColor = Placed<QPushButton>(colors, "btnWorkSpaceColor", 45313, 56, 18, 100, 25);
    btnInspColor = Placed<QPushButton>(colors, "btnInspColor", 45070, 56, 46, 100, 25);
    // The field is passed by reference, so the choice lands in the form's own colour.
    connect(btnWorkSpaceColor, &QPushButton::clicked, this, [this] { ChooseColor(WorkSpaceColor); });
    connect(btnInspColor, &QPushButton::clicked, this, [this] { ChooseColor(InspColor); });
    KXAddOkCancel(*this, 154, 290, btnOK, btnCancel);
    PageControl1->setCurrentIndex(0);
    // The swatches start out in the fields' default, white.
    ShowColors();
}

void TKXDesOptionsForm::ShowColors() {
    for (const auto& [swatch, color] :
         {std::pair{pnbWorkSpace, WorkSpaceColor}, std::pair{pnbInsp, InspColor}}) {
        // Works on a copy of the swatch's palette, so the roles other than Window stay as they
        // are.
        QPalette palette = swatch->palette();
        palette.setColor(QPalette::Window, ColorToQColor(color));
        swatch->setPalette(palette);
    }
}

// `color` has to be one of the two fields ShowColors reads, or the repaint would show no change. A
// result other than mrOk leaves it alone.
void TKXDesOptionsForm::ChooseColor(TColor& color) {
    QColorDialog dialog(ColorToQColor(color), this);
    if (ShowModalDialog(dialog) != mrOk) return;
    color = QColorToColor(dialog.selectedColor());
    ShowColors();
}
