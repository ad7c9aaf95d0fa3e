#pragma once
// The list of stored layouts in the print-format dialogs: a table view over the rows of a
// dataset, showing the given columns, read-only until the dialog unlocks it. Choosing a row
// moves the dataset to it; typing into an unlocked cell edits the row.
#include "platform/rtl/ansi_string.h"

#include <QTableView>
#include <memory>
#include <vector>

class TDataSet;
class TDataSource;

struct TKXGridColumn {
    TKXGridColumn(AnsiString fieldName, AnsiString title, int width, bool centered = false,
                  std::vector<AnsiString> pickList = {})
        : FieldName(std::move(fieldName)), Title(std::move(title)), Width(width), Centered(centered),
          PickList(std::move(pickList)) {}
    AnsiString FieldName;
    AnsiString Title;
    int Width = 64;
    bool Centered = false;
    std::vector<AnsiString> PickList;
};

class TKXLayoutGrid : public QTableView {
    Q_OBJECT
  public:
    TKXLayoutGrid(TDataSource& source, std::vector<TKXGridColumn> columns, QWidget* parent);
    ~TKXLayoutGrid() override;
    void SetReadOnly(bool value);
    bool ReadOnly() const;
    // Writes what is being typed into a cell to the row and closes the cell's editor; the
    // dialogs call it before a command reads the row and before the row is posted, so that
    // the command and the save take the typed text along.
    void CommitEdit();
    // Reads the rows again and selects the dataset's current one; the dialog calls it whenever
    // the data source reports a change.
    void Refresh();

  private:
    class Model;
    std::unique_ptr<Model> FModel;
    bool FSyncing = false;
};
