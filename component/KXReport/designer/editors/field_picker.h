#pragma once
// The field dialog: a data set, category or the system variables above, a field or variable
// below; answers the chosen name for the memo text.
#include "designer/controls/field_sources.h"

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPushButton;
class TKXReport;

class TKXFieldsForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKXFieldsForm(TKXReport* report, QWidget* parent = nullptr);

    QListWidget* DataSetList;
    QListWidget* FieldList;
    QCheckBox* chkUseTableName;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    int DataSetCount = 0;
    // The results after OK.
    AnsiString FieldName;
    bool DBFieldOnly = false;

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    TKXReport* FReport;
    TKXFieldSources FSources;
    std::vector<TKXFieldItem> FItems;

    void FillLower();
};
