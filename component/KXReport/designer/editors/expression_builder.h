#pragma once
// The expression builder: an edit for the expression and pages, switched by its buttons, for
// choosing a data field, a variable or a function with its arguments.
#include "designer/controls/field_sources.h"
#include "platform/rtl/ansi_string.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTreeWidget;
class TKXDataset;
class TKXReport;
struct TKXFunctionDesc;

// The variable folder last chosen in a builder.
extern AnsiString KXLastVarFolder;

class TKXFormExpressionBuilder : public QDialog {
    Q_OBJECT
  public:
    TKXFormExpressionBuilder(TKXReport* report, TKXDataset* dataSet, int mode, QWidget* parent = nullptr);

    // The pages, in the order of their tabs.
    enum Tab { TabSheetExpr, TabSheetDatabase, TabSheetVal, TabSheetFunc, TabSheetFuncParam };
    QStackedWidget* Pages;
    QLabel* Heading;
    QPlainTextEdit* Edit;
    QPushButton *btnDBField, *btnVariable, *btnFunction, *btnClear, *btnValidate, *btnOK, *btnCancel;
    QListWidget *DataSetList, *FieldList;
    QCheckBox* chkUseTableName;
    QListWidget *FolderList, *VarList;
    QTreeWidget* FuncTree;
    QListWidget* FuncList;
    QLabel *FuncName, *FuncDescription, *ParamFuncName, *ParamFuncDescription;
    QScrollArea* ParamBox;
    QPushButton* btnContinue;
    int Mode;

    // The edit's text without line breaks.
    AnsiString Expression() const;
    // Replaces the selection by `text`, the caret after it.
    void InsertText(const AnsiString& text);
    // In report mode a text of letters, digits, "." and "_" goes in as it is, others in brackets.
    AnsiString Bracketed(const AnsiString& text) const;
    // The button of a page that confirms it, and the one that cancels it.
    QPushButton* PageOK(Tab tab) const;
    QPushButton* PageCancel(Tab tab) const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    TKXReport* FReport;
    TKXDataset* FDataSet;
    TKXFieldSources FSources;
    std::vector<TKXFieldItem> FFields, FVariables;
    std::vector<const TKXFunctionDesc*> FFunctions;
    const TKXFunctionDesc* FChosen = nullptr;
    std::vector<QWidget*> FArguments;
    QPushButton* FPageOK[5] = {};
    QPushButton* FPageCancel[5] = {};

    QWidget* BuildExprPage();
    QWidget* BuildDatabasePage();
    QWidget* BuildVariablePage();
    QWidget* BuildFunctionPage();
    QWidget* BuildParamPage();
    void AddPageButtons(QWidget* page, Tab tab, QPushButton* ok);
    void BackToExpression();
    void FillFields();
    void FillVariables();
    void FillFunctions();
    void ShowFunction();
    void DatabaseOK();
    void VariableOK();
    void FunctionContinue();
    void BuildArguments();
    void ParamOK();
    void FreeArguments();
    bool ArgumentExpression(const AnsiString& heading, AnsiString& expression);
};

// The expression builder for the current designer's report. With a parent control the builder
// is embedded there. On OK the expression (its line breaks removed) and true; else empty, also
// when the builder ends any other way.
bool KXGetExpression(const AnsiString& heading, AnsiString& expression, QWidget* parent, int mode);
// The same over one data set of a report.
bool KXGetDatasetExpression(const AnsiString& heading, AnsiString& expression, QWidget* parent,
                            TKXDataset* dataSet, TKXReport* report, int mode);
