#pragma once
// The auto-print list: the module keys whose PrintForReturn prints at once, with the command
// that takes the selected key off the list.
#include "platform/rtl/component.h"

#include <memory>

class QDialog;
class QWidget;
class TDataSource;
class TKXLayoutGrid;
class TZNAdoQuery;

class TFrmAutoPrintList : public TComponent {
    KX_CLASS(TFrmAutoPrintList)
  public:
    explicit TFrmAutoPrintList(QWidget* ownerForm);
    ~TFrmAutoPrintList() override;
    // Opens the list on the host's system database and shows the form modally.
    void Show();

  private:
    std::unique_ptr<QDialog> FForm;
    TZNAdoQuery* FTable;
    TDataSource* FDataSource;
    TKXLayoutGrid* FGrid;

    void RemoveSelected();
};
