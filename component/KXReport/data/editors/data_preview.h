#pragma once
// The data preview of a dataset: a read-only grid over its data source that reads the rows it
// shows as it shows them, with buttons and a record number to move through the records.
#include "platform/rtl/object.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TDBGrid;
class TDataSource;

class TKXDFormPreviewData : public QDialog, public TObject {
    Q_OBJECT
    KX_CLASS(TKXDFormPreviewData)
  public:
    // Opens the dataset when it is closed and goes to its first record.
    explicit TKXDFormPreviewData(TDataSource& dataSource, QWidget* parent = nullptr);
    ~TKXDFormPreviewData() override;
    void Execute();

    // Moves by `distance` records, staying within the first and the last.
    void MoveBy(int distance);
    int Number() const { return FNumber; }

    TDBGrid* Grid() const { return FGrid; }
    QPushButton* FirstButton() const { return FFirst; }
    QPushButton* PriorButton() const { return FPrior; }
    QPushButton* NextButton() const { return FNext; }
    QPushButton* LastButton() const { return FLast; }
    QLineEdit* NumberEdit() const { return FNumberEdit; }
    QPushButton* OkButton() const { return FOk; }

  private:
    TDataSource& FDataSource;
    int FCount = 0;
    int FNumber = 1;
    TDBGrid* FGrid = nullptr;
    QPushButton* FFirst = nullptr;
    QPushButton* FPrior = nullptr;
    QPushButton* FNext = nullptr;
    QPushButton* FLast = nullptr;
    QLineEdit* FNumberEdit = nullptr;
    QPushButton* FOk = nullptr;

    void NumberTyped();
};
