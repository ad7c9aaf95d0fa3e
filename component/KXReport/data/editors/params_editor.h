#pragma once
// The parameter editor of a query: each parameter's type and either an expression that gives
// its value when the report is built or the value taken from the master dataset. Changes go
// to the query at once.
#include "platform/rtl/object.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;
class TKXDQuery;

class TKXDParamsForm : public QDialog, public TObject {
    Q_OBJECT
    KX_CLASS(TKXDParamsForm)
  public:
    explicit TKXDParamsForm(TKXDQuery& query, QWidget* parent = nullptr);
    // Shows the editor; true when it was closed with OK.
    bool Execute();

    QListWidget* Params() const { return FParams; }
    QComboBox* TypeList() const { return FType; }
    QRadioButton* ValueButton() const { return FValueRadio; }
    QLineEdit* ValueEdit() const { return FValue; }
    QToolButton* ExpressionButton() const { return FExpression; }
    QRadioButton* MasterButton() const { return FMasterRadio; }
    QPushButton* OkButton() const { return FOk; }

  protected:
    void done(int result) override;

  private:
    TKXDQuery& FQuery;
    bool FShowing = false; // the controls are being set from the parameter
    int FShown = -1;       // the parameter the controls show
    QListWidget* FParams = nullptr;
    QComboBox* FType = nullptr;
    QRadioButton* FValueRadio = nullptr;
    QLineEdit* FValue = nullptr;
    QToolButton* FExpression = nullptr;
    QRadioButton* FMasterRadio = nullptr;
    QPushButton* FOk = nullptr;

    int Current() const; // the selected parameter's index, -1 without one
    void ShowParam();
    void TypeChosen();
    void KindChosen(int kind);
    void StoreText();
    void InsertExpression();
};
