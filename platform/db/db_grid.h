#pragma once
// The class library's data grid: a table view over the rows of a data source's dataset, shown
// through a collection of columns. The collection exists whether the grid is shown or not, as
// the code that prints a data grid walks it: with no columns of its own the grid keeps one
// default column per field, rebuilt when the dataset opens or changes.
#include "platform/db/dataset.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/string_list.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <memory>
#include <vector>

class TDBGrid;
class TField;

enum TDBGridOption : uint16_t {
    dgEditing = 0x1,
    dgAlwaysShowEditor = 0x2,
    dgTitles = 0x4,
    dgIndicator = 0x8,
    dgColumnResize = 0x10,
    dgColLines = 0x20,
    dgRowLines = 0x40,
    dgTabs = 0x80,
    dgRowSelect = 0x100,
    dgAlwaysShowSelection = 0x200,
    dgConfirmDelete = 0x400,
    dgCancelOnExit = 0x800,
    dgMultiSelect = 0x1000,
};
using TDBGridOptions = uint16_t;

class TColumnTitle : public TPersistent {
    KX_CLASS(TColumnTitle)
  public:
    explicit TColumnTitle(class TColumn& column);
    // The field's display label until a caption is set.
    AnsiString Caption() const;
    void SetCaption(const AnsiString& value);
    TFont& Font() const { return *FFont; }
    TColor Color = TColor(0xFF00000F); // button face
    TAlignment Alignment = taLeftJustify;

  private:
    TColumn& FColumn;
    AnsiString FCaption;
    std::unique_ptr<TFont> FFont;
};

class TColumn : public TPersistent {
    KX_CLASS(TColumn)
  public:
    explicit TColumn(TDBGrid& grid);
    ~TColumn() override;

    const AnsiString& FieldName() const { return FFieldName; }
    void SetFieldName(const AnsiString& value);
    // The dataset's field of that name; null without one.
    TField* Field() const;
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // Pixels; until set, the field's display width in average characters of the grid's font.
    int Width() const;
    void SetWidth(int value);
    // The field's alignment until set.
    TAlignment Alignment() const;
    void SetAlignment(TAlignment value);
    TFont& Font() const { return *FFont; }
    TColor Color = TColor(0xFF000005); // window
    TStringList& PickList() const { return *FPickList; }
    TColumnTitle& Title() const { return *FTitle; }
    int Index() const;
    TDBGrid& Grid() const { return FGrid; }

  private:
    friend class TDBGridColumns;
    friend class TDBGrid;
    TDBGrid& FGrid;
    AnsiString FFieldName;
    bool FVisible = true;
    int FWidth = -1;
    bool FAlignmentSet = false;
    TAlignment FAlignment = taLeftJustify;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TStringList> FPickList;
    std::unique_ptr<TColumnTitle> FTitle;
};

enum TDBGridColumnsState { csDefault, csCustomized };

class TDBGridColumns {
  public:
    explicit TDBGridColumns(TDBGrid& grid) : FGrid(grid) {}
    int Count() const { return int(FItems.size()); }
    TColumn* Items(int index) const;
    // A new column at the end; the grid's columns become its own (customized).
    TColumn* Add();
    void Clear();
    TDBGridColumnsState State() const { return FState; }
    // Back to one default column per field.
    void RebuildColumns();

  private:
    friend class TDBGrid;
    friend class TColumn;
    TDBGrid& FGrid;
    std::vector<std::unique_ptr<TColumn>> FItems;
    TDBGridColumnsState FState = csDefault;
};

class TDBGrid : public QTableView {
    Q_OBJECT
  public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource* value) { FLink.SetDataSource(value); }
    TDataSet* DataSet() const;
    TDBGridColumns& Columns() { return FColumns; }
    const TDBGridColumns& Columns() const { return FColumns; }
    TDBGridOptions Options() const { return FOptions; }
    void SetOptions(TDBGridOptions value);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int value);
    TFont& Font() const { return *FFont; }
    // Re-applies the font to the view after it was changed.
    void FontChanged();
    TFont& TitleFont() const { return *FTitleFont; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    // The visible columns in order, as the view shows them.
    std::vector<TColumn*> VisibleColumns() const;
    // Rebuilds the view from the dataset and the columns.
    void LayoutChanged();

  protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    class Link : public TDataLink {
      public:
        explicit Link(TDBGrid& grid) : FGrid(grid) {}
        void DataChanged() override;
        void StateChanged() override;

      private:
        TDBGrid& FGrid;
    };
    class Model;
    friend class Model;

    Link FLink{*this};
    TDBGridColumns FColumns{*this};
    std::unique_ptr<Model> FModel;
    std::unique_ptr<TFont> FFont, FTitleFont;
    TDBGridOptions FOptions = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
                              dgTabs | dgConfirmDelete | dgCancelOnExit;
    int FDefaultRowHeight = 17;
    bool FReadOnly = false;
    bool FFollowing = false; // moving the dataset or the view to follow the other
    bool FLayingOut = false; // the view's column widths are being set from the columns

    // A column dragged wider or narrower in the view keeps its new width.
    void SectionResized(int section, int size);
    // A column dragged to another place in the view moves there in the columns.
    void SectionMoved(int from, int to);

    void FollowDataSet();
};
