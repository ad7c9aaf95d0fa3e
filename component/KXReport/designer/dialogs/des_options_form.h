#pragma once
// The designers' options dialog: grid, units and other switches on the first page, the work
// area and inspector colours on the second. The window that shows it fills the controls before
// and reads back what it uses after OK.
#include "platform/graphics/types.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

class TKXDesOptionsForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKXDesOptionsForm(QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QCheckBox *CB1 = nullptr, *CB2 = nullptr;                                    // show grid, align to grid
    QRadioButton *RB6 = nullptr, *RB7 = nullptr, *RB8 = nullptr, *RB9 = nullptr; // units
    QRadioButton *RB1 = nullptr, *RB2 = nullptr, *RB3 = nullptr;                 // grid size 4, 8, 18
    QCheckBox *CB5 = nullptr, *CB7 = nullptr, *chkAutoOpenLastFile = nullptr, *chkAutoChangeBandPos = nullptr,
              *chkShowDropDownField = nullptr;
    QWidget *pnbWorkSpace = nullptr, *pnbInsp = nullptr; // the colour swatches
    QPushButton *btnWorkSpaceColor = nullptr, *btnInspColor = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
    // Pixels, inches, millimetres, thousandths of a millimetre: RB6 to RB9.
    std::array<QRadioButton*, 4> UnitButtons{};

    TColor WorkSpaceColor = 0xFFFFFF;
    TColor InspColor = 0xFFFFFF;
    // Repaints the swatches after the colours were set.
    void ShowColors();

  private:
    void ChooseColor(TColor& color);
};
