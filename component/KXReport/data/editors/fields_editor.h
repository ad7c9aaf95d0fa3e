#pragma once
// The persistent fields of a live dataset: the fields editor, the dialog that adds fields of
// the dataset's columns, and the lookup-field dialog that makes or changes a lookup field.
// Everything works on the dataset at once; a refused change leaves it as it was.
#include "platform/db/fields.h"
#include "platform/rtl/object.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class TKXDFieldsEditorForm : public QDialog, public TObject {
    Q_OBJECT
    KX_CLASS(TKXDFieldsEditorForm)
  public:
    explicit TKXDFieldsEditorForm(TDataSet& dataSet, QWidget* parent = nullptr);
    // Shows the editor; true when it was closed with Exit.
    bool Execute();

    QListWidget* Fields() const { return FFields; }
    QPushButton* AddFieldsButton() const { return FAddFields; }
    QPushButton* AddLookupButton() const { return FAddLookup; }
    QPushButton* SelectAllButton() const { return FSelectAll; }
    QPushButton* DeleteButton() const { return FDelete; }
    QPushButton* ModifyButton() const { return FModify; }
    QPushButton* ExitButton() const { return FExit; }

  private:
    TDataSet& FDataSet;
    QListWidget* FFields = nullptr;
    QPushButton* FAddFields = nullptr;
    QPushButton* FAddLookup = nullptr;
    QPushButton* FSelectAll = nullptr;
    QPushButton* FDelete = nullptr;
    QPushButton* FModify = nullptr;
    QPushButton* FExit = nullptr;

    void Refill();
    void AddFields();
    void AddLookup();
    void DeleteSelected();
    void Modify();
};

// The dataset's columns that are not yet persistent fields, all selected; OK adds the chosen.
class TKXDFieldsListForm : public QDialog, public TObject {
    Q_OBJECT
    KX_CLASS(TKXDFieldsListForm)
  public:
    explicit TKXDFieldsListForm(TDataSet& dataSet, QWidget* parent = nullptr);
    bool Execute();
    QListWidget* Fields() const { return FFields; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }

  private:
    TDataSet& FDataSet;
    QListWidget* FFields = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FCancel = nullptr;

    void AddChosen();
};

// A lookup field: its name, type and size, the dataset's key fields, the lookup dataset (a
// dataset seen from the dataset's owner), its key fields and the result field. Opened on the
// persistent field at `fieldIndex`, or for a new field with -1.
class TKXDLookupFieldForm : public QDialog, public TObject {
    Q_OBJECT
    KX_CLASS(TKXDLookupFieldForm)
  public:
    TKXDLookupFieldForm(TDataSet& dataSet, int fieldIndex, QWidget* parent = nullptr);
    bool Execute();

    QLineEdit* NameEdit() const { return FName; }
    QComboBox* TypeList() const { return FType; }
    QLineEdit* SizeEdit() const { return FSize; }
    QComboBox* KeyFields() const { return FKeyFields; }
    QComboBox* LookupDataSet() const { return FDataSets; }
    QComboBox* LookupKeys() const { return FLookupKeys; }
    QComboBox* ResultField() const { return FResult; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }

  private:
    TDataSet& FDataSet;
    int FFieldIndex;
    TDataSet* FLookup = nullptr;
    QLineEdit* FName = nullptr;
    QComboBox* FType = nullptr;
    QLineEdit* FSize = nullptr;
    QComboBox* FKeyFields = nullptr;
    QComboBox* FDataSets = nullptr;
    QComboBox* FLookupKeys = nullptr;
    QComboBox* FResult = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FCancel = nullptr;

    void ShowField(const TPersistentField& field);
    void LookupDataSetChanged(const QString& name);
    void Store();
};

// The field types a lookup field may have, in the order of the type list.
TFieldType KXDLookupFieldType(int index);
int KXDLookupTypeIndex(TFieldType type); // -1 for a type not in the list
