#pragma once
// The list of stored layouts in the print-format dialogs: a table view over the rows of a
// dataset, showing the given columns, read-only until the dialog unlocks it. Choosing a row
// moves the dataset to it. In the unlocked list a click on a cell (or a double-click) opens
// that cell's editor; text is typed into a row only through such an editor, and its first key
// puts the row into its edit, so that the dialog's save takes it (and what is still being
// typed) at once.
#include "platform/rtl/ansi_string.h"

#include <QPoint>
#include <QTableView>
#include <functional>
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
    // Typing began in a cell of `row`: the row goes into its edit.
    void BeginRowEdit(int row);
    // Opens the editor of the column showing `fieldName` in the current row, as a click on it
    // does (a new row starts with its name); nothing while the list is read-only.
    void EditField(const AnsiString& fieldName);
    // Closing `dialog` (its close box) asks first, as CloseQuery does; `post` saves the row as
    // the dialog's save button does.
    void AskBeforeClosing(QWidget& dialog, std::function<void()> post);
    // Whether the dialog may close. A row typed into and not saved (a name being typed, or typed
    // and not saved) asks, as closing a designer does, whether to save the change: Yes saves it (the
    // dialog stays open when the save raises), No drops it, Cancel keeps the dialog open with
    // the edit as it was.
    bool CloseQuery();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    class Model;
    std::unique_ptr<Model> FModel;
    bool FSyncing = false;
    QPoint FPressedCell{-1, -1}; // column and row of the cell a button went down on
    QWidget* FDialog = nullptr;
    bool FTyped = false; // the row in its edit was typed into in the list
    std::function<void()> FPost;
};
