#pragma once
// The band designer's options dialog (grid, units, band titles, property names, file and
// drop-down options, the work-area and inspector colours) and its about box.
#include "platform/graphics/colors.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TKXDesignerForm;

// A box that paints itself filled with its colour.
class TKXColorBox : public QWidget {
  public:
    using QWidget::QWidget;
    TColor Color = 0;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class TKXDesOptionsForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKXDesOptionsForm(QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QWidget *Tab1 = nullptr, *Tab2 = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr, *GroupBox4 = nullptr,
              *GroupBox5 = nullptr;
    QCheckBox *CB1 = nullptr, *CB2 = nullptr, *CB5 = nullptr, *CB7 = nullptr;
    QCheckBox *chkAutoOpenLastFile = nullptr, *chkAutoChangeBandPos = nullptr,
              *chkShowDropDownField = nullptr;
    QRadioButton *RB1 = nullptr, *RB2 = nullptr, *RB3 = nullptr;
    QRadioButton *RB6 = nullptr, *RB7 = nullptr, *RB8 = nullptr, *RB9 = nullptr;
    TKXColorBox *pnbWorkSpace = nullptr, *pnbInsp = nullptr;
    QPushButton *btnWorkSpaceColor = nullptr, *btnInspColor = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

  private:
    void BuildDesignerPage();
    void BuildOtherPage();
    void ChooseColor(TKXColorBox& box);
};

// Shows the options dialog for the window and applies what it confirms at once.
void KXDesignerOptions(TKXDesignerForm& form);

// The about box: modal, owned by no window, gone when closed.
void KXShowDesignerAbout();
