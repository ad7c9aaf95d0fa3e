/*
 * Edits a query's parameters in place: selecting a name loads its type, kind and text into the
 * controls, and each control writes its change straight back. FShown is the parameter the text
 * edit belongs to, which differs from the selected one for a moment while the selection changes.
 * FShowing is set while ShowParam fills the controls, so their signals are not taken for user
 * input. Text is stored when editing finishes, and again before another parameter is shown, after
 * a type change and when the dialog is done.
 */
#include "data/editors/params_editor.h"

#include "core/export/report_designer.h"
#include "data/components/data_components.h"
#include "data/editors/editor_support.h"
#include "output/controls/dialog_support.h"
#include "platform/rtl/codepage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

KX_DEFINE_CLASS(TKXDParamsForm, TObject)

namespace {

// Rows 0 to 10 of the type list stand for KXDParamTypeOfIndex(0) to (10) and take the captions
// 47270 to 47280, so row, type and caption must stay in step.
constexpr int ParamTypeCount = 11;

// The reverse of KXDParamTypeOfIndex. For a type not in the list it gives -1, which leaves the
// combo box without a selection.
int TypeRow(TFieldType type) {
    for (int i = 0; i < ParamTypeCount; ++i)
        if (KXDParamTypeOfIndex(uint8_t(i)) == type) return i;
    return -1;
}

} // namespace

TKXDParamsForm::TKXDParamsForm(TKXDQuery& query, QWidget* parent) : QDialog(parent), FQuery(query) {
    KXSetupDialog(*this, 0, 392, 236);
    KXPlaced(new QLabel(KXDCaption(48111, "&Parameter name:"), this), 8, 4, 150, 18);
    FParams = KXPlaced(new QListWidget(this), 8, 22, 150, 206);
    auto* group = KXPlaced(new QGroupBox(KXDCaption(48110, "Parameter"), this), 166, 4, 218, 190);
    KXPlaced(new QLabel(KXDCaption(48112, "&Data type:"), group), 10, 20, 190, 18);
    FType = KXPlaced(new QComboBox(group), 10, 40, 198, 24);
    FValueRadio = KXPlaced(new QRadioButton(KXDCaption(48113, "&Value:"), group), 10, 74, 190, 20);
    FValue = KXPlaced(new QLineEdit(group), 26, 98, 154, 24);
    FExpression = KXPlaced(new QToolButton(group), 182, 98, 26, 24);
    FExpression->setText("...");
    FExpression->setToolTip(KXDCaption(45575, "Insert expression..."));
    FMasterRadio = KXPlaced(new QRadioButton(KXDCaption(48115, "Assign value from &master dataset"), group),
                            10, 134, 200, 20);
    // Only the circle and the caption take clicks: each button is as wide as those.
    for (QRadioButton* radio : {FValueRadio, FMasterRadio})
        radio->resize(std::min(radio->sizeHint().width(), 200), radio->height());
    FOk = KXPlaced(new QPushButton(KXDCaption(47000, "OK"), this), 306, 202, 78, 26);
    FOk->setDefault(true);

    for (int i = 0; i < FQuery.GetParamCount(); ++i)
        FParams->addItem(cp936::ToUnicode(FQuery.GetParamName(i)));
    for (int i = 0; i < ParamTypeCount; ++i)
        FType->addItem(KXDCaption(47270 + i, ""));
    connect(FParams, &QListWidget::currentRowChanged, this, KXGuarded([this] { ShowParam(); }));
    connect(FType, &QComboBox::currentIndexChanged, this, KXGuarded([this] { TypeChosen(); }));
    connect(FValueRadio, &QRadioButton::toggled, this, [this](bool on) {
        // Switching between the radio buttons toggles both; acting only on the one turned on makes
        // one call per change.
        if (on) CallGuarded([this] { KindChosen(kxpkValue); });
    });
    connect(FMasterRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on) CallGuarded([this] { KindChosen(kxpkAssignFromMaster); });
    });
    connect(FValue, &QLineEdit::editingFinished, this, KXGuarded([this] { StoreText(); }));
    connect(FExpression, &QToolButton::clicked, this, KXGuarded([this] { InsertExpression(); }));
    connect(FOk, &QPushButton::clicked, this, [this] { SetModalResult(*this, mrOk); });
    // Selecting the first row after the signals are connected is what loads the controls. Without
    // parameters FShown stays -1 and the handlers return early.
    if (FParams->count() > 0) FParams->setCurrentRow(0);
}

bool TKXDParamsForm::Execute() {
    return ShowModalDialog(*this) == mrOk;
}

void TKXDParamsForm::done(int result) {
    // Text still being edited is stored before the dialog ends, whatever the result, Cancel
    // included.
    CallGuarded([this] { StoreText(); });
    QDialog::done(result);
}

int TKXDParamsForm::Current() const {
    const QListWidgetItem* item = FParams->currentItem();
    // The parameter is looked up by the name shown, not by the list row.
    return item ? FQuery.IndexOfParam(cp936::FromUnicode(item->text())) : -1;
}

void TKXDParamsForm::ShowParam() {
    // This must run before FShown changes: going from parameter 0 to 2, the edit's text is still
    // stored in 0.
    StoreText(); // the edit is left for the list
    const int index = Current();
    FShown = index;
    if (index < 0) return;
    FShowing = true;
    FType->setCurrentIndex(TypeRow(FQuery.GetParamType(index)));
    const bool master = FQuery.GetParamKind(index) == kxpkAssignFromMaster;
    (master ? FMasterRadio : FValueRadio)->setChecked(true);
    // A parameter taken from the master shows an empty, disabled edit; StoreText skips a disabled
    // edit, so that blank never replaces the parameter's text.
    FValue->setText(master ? QString() : cp936::ToUnicode(FQuery.GetParamText(index)));
    FValue->setEnabled(!master);
    FShowing = false;
}

void TKXDParamsForm::TypeChosen() {
    const int index = Current();
    if (FShowing || index < 0 || FType->currentIndex() < 0) return;
    FQuery.SetParamType(index, KXDParamTypeOfIndex(uint8_t(FType->currentIndex())));
    // The text is stored again once the new type is set, so the query receives it with that type
    // in place.
    StoreText();
}

void TKXDParamsForm::KindChosen(int kind) {
    const int index = Current();
    if (FShowing || index < 0) return;
    // The edit is disabled before it is cleared, so a StoreText that comes later does not write
    // the blank.
    FValue->setEnabled(kind == kxpkValue);
    if (kind == kxpkAssignFromMaster) FValue->clear();
    FQuery.SetParamKind(index, kind);
}

void TKXDParamsForm::StoreText() {
    if (FShowing || FShown < 0 || !FValue->isEnabled()) return;
    // FShown is used instead of Current(), because the selection may already have moved on when
    // the edit finishes.
    FQuery.SetParamText(FShown, cp936::FromUnicode(FValue->text()));
}

void TKXDParamsForm::InsertExpression() {
    if (!KXCurrentDesigner) return;
    AnsiString text;
    KXCurrentDesigner->InsertExpression(&FQuery, text);
    FValue->setText(cp936::ToUnicode(text));
    // setText() does not emit editingFinished, so the new text has to be stored explicitly.
    StoreText();
}
