#pragma once
// The visual query builder: the window that composes a query's SELECT statement from table
// boxes, links, chosen and calculated fields, grouping and sorting, or lets the statement be
// typed by hand. One is open at a time; KXQueryDesigner points at it.
#include "data/query/query_model.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TKXDQuery;
class TKXQBArea;
class TKXQBLink;
class TKXSynEditor;
class TStrings;

enum TKXQBPage { qbpFields, qbpCalcFields, qbpGroup, qbpSort, qbpSql };

class TKXDQueryDesignerForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKXDQueryDesignerForm(QWidget* parent = nullptr);
    ~TKXDQueryDesignerForm() override;

    // Takes the query, its copies for Cancel, its connection's tables and its design.
    void SetQuery(TKXDQuery& query);
    // Shows the window modally; Cancel puts the query back as it was. True on OK.
    bool Execute();

    TKXQBModel Model;
    // Writes the model into the query's design text while the builder owns the statement, and
    // empties it otherwise.
    void SaveQueryDesign();
    // Rebuilds the model from the query's design text. A damaged text raises and leaves the
    // model as it was.
    void LoadQueryDesign();
    // Shows the model again after it was changed from outside.
    void ModelChanged();

    // The file commands: filter 1 ".SQL", 2 ".QB". A damaged ".QB" raises and changes nothing.
    void LoadFile(const AnsiString& fileName, int filter);
    void SaveFile(const AnsiString& fileName, int filter);
    // The OK check: applies the window to the query and lets the database check the statement;
    // an error is shown and the window stays open.
    void Confirm();
    // Puts the window's connection, statement and design into the query.
    void ApplyToQuery();
    // Adds a box for the table at the point of the area; "This table is already inserted." when
    // it has one.
    void AddTable(const AnsiString& name, QPoint at);
    void AddLink(const TKXQBLinkItem& link);
    void SetBuilderMode(bool builder);
    bool BuilderMode() const;

    TKXQBArea* Area() const { return FArea; }
    QListWidget* TableList() const { return FTableList; }
    QComboBox* Connections() const { return FConnections; }
    QTabWidget* Pages() const { return FPages; }
    QTreeWidget* FieldList() const { return FFieldList; }
    QTreeWidget* CalcList() const { return FCalcList; }
    QComboBox* FunctionCombo() const { return FFunction; }
    QLineEdit* ExpressionEdit() const { return FExpression; }
    QListWidget* GroupSource() const { return FGroupSource; }
    QListWidget* GroupList() const { return FGroupList; }
    QListWidget* SortSource() const { return FSortSource; }
    QTreeWidget* SortList() const { return FSortList; }
    TKXSynEditor* SqlEditor() const { return FEditor; }
    QToolButton* Button(const char* name) const;

  private:
    TKXDQuery* FQuery = nullptr;
    AnsiString FOldSql, FOldDatabase;
    bool FOldUseBuilder = true;
    std::unique_ptr<TStrings> FOldDesign;

    TKXQBArea* FArea = nullptr;
    QComboBox* FConnections = nullptr;
    QListWidget* FTableList = nullptr;
    QTabWidget* FPages = nullptr;
    QTreeWidget* FFieldList = nullptr;
    QTreeWidget* FCalcList = nullptr;
    QComboBox* FFunction = nullptr;
    QLineEdit* FExpression = nullptr;
    QListWidget* FGroupSource = nullptr;
    QListWidget* FGroupList = nullptr;
    QListWidget* FSortSource = nullptr;
    QTreeWidget* FSortList = nullptr;
    TKXSynEditor* FEditor = nullptr;
    bool FFilling = false;

    void BuildTop();
    QWidget* BuildDesignPart();
    void BuildPages();
    QWidget* BuildFieldsPage();
    QWidget* BuildCalcPage();
    QWidget* BuildGroupPage();
    QWidget* BuildSortPage();
    QWidget* BuildSqlPage();
    void HookArea();

    std::vector<AnsiString> TableFields(const AnsiString& table) const;
    TKXQBModel ReadDesign(const TStrings& lines);
    AnsiString Connection() const;
    void FillTables();
    void FieldDropped(const AnsiString& table, int row, QPoint global);
    void TableDropped(int row, QPoint global);
    void MarkClicked(const AnsiString& table, int row, bool marked);
    void EditLinkOptions(TKXQBLink& link);
    void ShowFieldLists();
    void PlaceCalcEditors();
    void PageEntered(int page);
    void FillSources();
    void MoveGroup(int delta);
    void MoveSort(int delta);
    void AddSort();
    void RemoveSort();
    void SetSortOrder(const AnsiString& order);
    void NewQuery();
    void LoadFromFile();
    void SaveToFile();
    void ShowError(const AnsiString& message);
};

// The open query designer; null when none.
extern TKXDQueryDesignerForm* KXQueryDesigner;

// Opens the fields editor and the parameter editor of a query from the SQL page, when the
// library provides them.
extern std::function<void(TKXDQuery& query)> KXQueryFieldsEditorHook;
extern std::function<void(TKXDQuery& query)> KXQueryParamsEditorHook;
