#pragma once
// The field link designer of a detail table: pairs of a detail field of the table and a
// master field of its master dataset, kept in the order of the detail fields. Pairs of fields
// whose kinds of value cannot equal each other (a number and a text, say) are refused.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/object.h"

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;
class TDataSet;
class TKXDTable;

// The designer's working record, filled from the table.
struct TFieldLinkProperty {
    TKXDTable* Table = nullptr;
    AnsiString IndexName;
    AnsiString DetailFields;
    AnsiString MasterFields;
};

class TKXDFieldsLinkForm : public QDialog, public TObject {
    Q_OBJECT
    KX_CLASS(TKXDFieldsLinkForm)
  public:
    TKXDFieldsLinkForm(TDataSet& master, TKXDTable& table, QWidget* parent = nullptr);
    // Shows the designer; on OK answers true with the record's fields set from the bindings.
    bool Execute();
    const TFieldLinkProperty& Link() const { return FLink; }

    QListWidget* DetailList() const { return FDetail; }
    QListWidget* MasterList() const { return FMaster; }
    QListWidget* Joined() const { return FJoined; }
    QPushButton* AddButton() const { return FAdd; }
    QPushButton* DeleteButton() const { return FDelete; }
    QPushButton* ClearButton() const { return FClear; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }

  private:
    TDataSet& FMasterSet;
    TFieldLinkProperty FLink;
    QStringList FDetailOrder;
    QStringList FMasterOrder;
    QListWidget* FDetail = nullptr;
    QListWidget* FMaster = nullptr;
    QListWidget* FJoined = nullptr;
    QPushButton* FAdd = nullptr;
    QPushButton* FDelete = nullptr;
    QPushButton* FClear = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FCancel = nullptr;

    void Start();
    void BindStored();
    void Bind(const QString& detail, const QString& master);
    void AddBinding();
    void DeleteBindings();
    void ClearBindings();
    void Finish();
    void UpdateButtons();
};

// The text of a binding, and its detail and master parts (split at the last "->").
QString KXDBindingText(const QString& detail, const QString& master);
QString KXDBindingDetail(const QString& binding);
QString KXDBindingMaster(const QString& binding);
