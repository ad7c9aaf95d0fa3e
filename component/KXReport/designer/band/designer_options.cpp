#include "designer/band/designer_options.h"

#include "core/base/application.h"
#include "core/base/resource_manager.h"
#include "designer/band/designer_window.h"
#include "output/controls/designer_ruler.h"
#include "output/controls/dialog_support.h"
#include "platform/forms/modal_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

template <class T> T* Named(T* control, const char* name) {
    control->setObjectName(name);
    return control;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, int text) {
    return Named(new QCheckBox(KXText(text), parent), name);
}

QRadioButton* RadioButton(QWidget* parent, const char* name, int text) {
    return Named(new QRadioButton(KXText(text), parent), name);
}

QGroupBox* Group(QWidget* parent, const char* name, int text, std::initializer_list<QWidget*> controls) {
    auto* group = Named(new QGroupBox(KXText(text), parent), name);
    auto* layout = new QVBoxLayout(group);
    for (QWidget* control : controls) {
        control->setParent(group);
        layout->addWidget(control);
    }
    return group;
}

constexpr int GridSizes[] = {4, 8, 18};

} // namespace

void TKXColorBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ColorToQColor(Color));
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TKXDesOptionsForm::TKXDesOptionsForm(QWidget* parent) : QDialog(parent) {
    setObjectName("TKXDesOptionsForm");
    SetDialogFont(*this, KXLoadText);
    setWindowTitle(KXText(45280));
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    BuildDesignerPage();
    BuildOtherPage();
    btnOK = Named(new QPushButton(KXText(47000), this), "btnOK");
    btnCancel = Named(new QPushButton(KXText(47001), this), "btnCancel");
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
    PageControl1->setCurrentIndex(0);
}

void TKXDesOptionsForm::BuildDesignerPage() {
    Tab1 = Named(new QWidget(PageControl1), "Tab1");
    PageControl1->addTab(Tab1, KXText(45281));
    CB1 = CheckBox(Tab1, "CB1", 45286);
    CB2 = CheckBox(Tab1, "CB2", 45287);
    GroupBox1 = Group(Tab1, "GroupBox1", 45282, {CB1, CB2});
    RB6 = RadioButton(Tab1, "RB6", 45294);
    RB7 = RadioButton(Tab1, "RB7", 45296);
    RB8 = RadioButton(Tab1, "RB8", 45295);
    RB9 = RadioButton(Tab1, "RB9", 45315);
    GroupBox3 = Group(Tab1, "GroupBox3", 45284, {RB6, RB7, RB8, RB9});
    RB1 = RadioButton(Tab1, "RB1", 45289);
    RB2 = RadioButton(Tab1, "RB2", 45290);
    RB3 = RadioButton(Tab1, "RB3", 45291);
    GroupBox4 = Group(Tab1, "GroupBox4", 45285, {RB1, RB2, RB3});
    CB5 = CheckBox(Tab1, "CB5", 45299);
    CB7 = CheckBox(Tab1, "CB7", 45311);
    chkAutoOpenLastFile = CheckBox(Tab1, "chkAutoOpenLastFile", 45312);
    chkAutoChangeBandPos = CheckBox(Tab1, "chkAutoChangeBandPos", 45314);
    chkShowDropDownField = CheckBox(Tab1, "chkShowDropDownField", 45316);
    GroupBox5 = Group(Tab1, "GroupBox5", 45297,
                      {CB5, CB7, chkAutoOpenLastFile, chkAutoChangeBandPos, chkShowDropDownField});
    auto* layout = new QGridLayout(Tab1);
    layout->addWidget(GroupBox1, 0, 0);
    layout->addWidget(GroupBox3, 0, 1);
    layout->addWidget(GroupBox4, 1, 0);
    layout->addWidget(GroupBox5, 1, 1);
}

void TKXDesOptionsForm::BuildOtherPage() {
    Tab2 = Named(new QWidget(PageControl1), "Tab2");
    PageControl1->addTab(Tab2, KXText(45297));
    GroupBox2 = Named(new QGroupBox(KXText(45685), Tab2), "GroupBox2");
    pnbWorkSpace = Named(new TKXColorBox(GroupBox2), "pnbWorkSpace");
    pnbInsp = Named(new TKXColorBox(GroupBox2), "pnbInsp");
    btnWorkSpaceColor = Named(new QPushButton(KXText(45313), GroupBox2), "btnWorkSpaceColor");
    btnInspColor = Named(new QPushButton(KXText(45070), GroupBox2), "btnInspColor");
    auto* grid = new QGridLayout(GroupBox2);
    for (TKXColorBox* box : {pnbWorkSpace, pnbInsp})
        box->setFixedSize(48, 22);
    grid->addWidget(pnbWorkSpace, 0, 0);
    grid->addWidget(btnWorkSpaceColor, 0, 1);
    grid->addWidget(pnbInsp, 1, 0);
    grid->addWidget(btnInspColor, 1, 1);
    grid->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(Tab2);
    layout->addWidget(GroupBox2);
    layout->addStretch();
    connect(btnWorkSpaceColor, &QPushButton::clicked, this, [this] { ChooseColor(*pnbWorkSpace); });
    connect(btnInspColor, &QPushButton::clicked, this, [this] { ChooseColor(*pnbInsp); });
}

void TKXDesOptionsForm::ChooseColor(TKXColorBox& box) {
    QColorDialog dialog(ColorToQColor(box.Color), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (ShowModalDialog(dialog) != mrOk) return;
    box.Color = QColorToColor(dialog.currentColor());
    box.update();
}

namespace {

void FillOptions(TKXDesOptionsForm& dialog, const TKXDesignerForm& form) {
    dialog.CB1->setChecked(form.ShowGrid);
    dialog.CB2->setChecked(form.GridAlign);
    QRadioButton* sizes[] = {dialog.RB1, dialog.RB2, dialog.RB3};
    for (int i = 0; i < 3; ++i)
        if (form.GridSize == GridSizes[i]) sizes[i]->setChecked(true);
    QRadioButton* units[] = {dialog.RB6, dialog.RB7, dialog.RB8, dialog.RB9};
    units[std::clamp(int(KXDesignerUnits), 0, 3)]->setChecked(true);
    dialog.CB5->setChecked(form.ShowBandTitles);
    dialog.CB7->setChecked(KXLocalizedPropertyNames);
    dialog.chkShowDropDownField->setChecked(KXShowDropDownField);
    dialog.chkAutoOpenLastFile->setChecked(form.AutoOpenLastFile);
    dialog.chkAutoChangeBandPos->setChecked(form.AutoChangeBandPos);
    dialog.pnbWorkSpace->Color = form.WorkSpaceColor;
    dialog.pnbInsp->Color = form.InspFormColor;
}

void ApplyOptions(const TKXDesOptionsForm& dialog, TKXDesignerForm& form) {
    form.SetShowGrid(dialog.CB1->isChecked());
    form.SetGridAlign(dialog.CB2->isChecked());
    form.SetGridSize(dialog.RB1->isChecked() ? 4 : dialog.RB2->isChecked() ? 8 : 18);
    KXDesignerUnits = dialog.RB6->isChecked()   ? kxutScreenPixels
                      : dialog.RB7->isChecked() ? kxutInches
                      : dialog.RB8->isChecked() ? kxutMillimeters
                                                : kxutMMThousandths;
    const bool bandTitlesChanged = form.ShowBandTitles != dialog.CB5->isChecked();
    form.ShowBandTitles = dialog.CB5->isChecked();
    KXLocalizedPropertyNames = dialog.CB7->isChecked();
    KXShowDropDownField = dialog.chkShowDropDownField->isChecked();
    form.AutoOpenLastFile = dialog.chkAutoOpenLastFile->isChecked();
    form.AutoChangeBandPos = false;
    form.WorkSpaceColor = dialog.pnbWorkSpace->Color;
    form.InspFormColor = dialog.pnbInsp->Color;
    for (TKXDesignerRuler* ruler : {form.HorizontalRuler, form.VerticalRuler})
        ruler->SetUnits(KXDesignerUnits);
    const int page = form.CurPage;
    if (bandTitlesChanged) form.CurPage = -1;
    if (page >= 0) form.SetCurPage(page);
}

} // namespace

void KXDesignerOptions(TKXDesignerForm& form) {
    TKXDesOptionsForm dialog(&form);
    FillOptions(dialog, form);
    if (ShowModalDialog(dialog) != mrOk) return;
    ApplyOptions(dialog, form);
}

void KXShowDesignerAbout() {
    auto* about = new QDialog;
    about->setObjectName("TKXFormAbout");
    about->setAttribute(Qt::WA_DeleteOnClose);
    SetDialogFont(*about, KXLoadText);
    about->setWindowTitle(QGuiApplication::applicationDisplayName() + "-报表设计器");
    auto* version = Named(new QLabel("Version 5.11 (Build 2005.9.6)", about), "lblVersion");
    auto* ok = Named(new QPushButton(KXText(47000), about), "btnOK");
    QObject::connect(ok, &QPushButton::clicked, about, &QDialog::accept);
    auto* layout = new QVBoxLayout(about);
    layout->addWidget(version);
    layout->addWidget(ok, 0, Qt::AlignRight);
    ShowModalDialog(*about);
    about->close();
}
