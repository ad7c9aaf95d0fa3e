#pragma once
// The report's data dictionary editor: variables under categories, the field-alias list that
// decides which data sets and fields the designers offer and under which names, and the
// report's text styles. It works on copies and writes them back only on OK.
#include "core/base/styles.h"
#include "core/base/variables.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TKXColorPickerButton;
class TKXReport;

class TKXDictionaryForm : public QDialog {
    Q_OBJECT
  public:
    // Tree images: the index each node carries in its data role.
    enum TreeImage {
        imgPlaceholder = 0,
        imgDataSet = 1,
        imgField = 2,
        imgExcluded = 4,
        imgCategory = 5,
        imgVariable = 6
    };
    static constexpr int ImageRole = Qt::UserRole + 1;

    explicit TKXDictionaryForm(TKXReport* report, QWidget* parent = nullptr);
    ~TKXDictionaryForm() override;

    TKXReport* Report;
    TKXVariables WorkVariables;
    TKXVariables WorkAliases;
    TKXTextStyles WorkStyles;

    // Shows the editor modally; on OK the copies go back into the report. The modal result.
    int ShowModal();

    QTabWidget* Pages = nullptr;
    // Variables.
    QTreeWidget* VariableTree = nullptr;
    QToolButton *NewCategoryButton = nullptr, *NewVariableButton = nullptr, *EditButton = nullptr,
                *DeleteButton = nullptr;
    QComboBox* DataSetBox = nullptr;
    QListWidget* FieldList = nullptr;
    QLineEdit* ExpressionEdit = nullptr;
    QToolButton* BuilderButton = nullptr;
    // Field aliases.
    QTreeWidget* AliasTree = nullptr;
    QListWidget* SourceList = nullptr;
    QPushButton *AddButton = nullptr, *AddAllButton = nullptr, *RemoveButton = nullptr,
                *RemoveAllButton = nullptr;
    QPushButton* PackButton = nullptr;
    QLineEdit* AliasEdit = nullptr;
    QCheckBox* ExcludeBox = nullptr;
    // Text styles.
    QTreeWidget* StyleTree = nullptr;
    QToolButton *AddStyleButton = nullptr, *DeleteStyleButton = nullptr, *EditStyleButton = nullptr;
    QComboBox *HAlignBox = nullptr, *VAlignBox = nullptr;
    QPushButton *FontButton = nullptr, *FormatButton = nullptr;
    TKXColorPickerButton* FillColorButton = nullptr;
    QWidget* Preview = nullptr;
    QPushButton *OkButton = nullptr, *CancelButton = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QTreeWidgetItem* FEditedNode = nullptr; // the node whose value or alias is being edited
    bool FUpdating = false;

    void BuildVariablesTab();
    void BuildAliasTab();
    void BuildStylesTab();
    // Variables.
    void FillVariableTree();
    void ShowPlaceholder();
    bool HasPlaceholder() const;
    void NewCategory();
    void NewVariable();
    void EditNode();
    void DeleteNode();
    void RenameNode(QTreeWidgetItem* node);
    void VariableChosen(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void StorePendingExpression();
    void FillDataSetBox();
    void FillFieldList();
    void ShowValue(QTreeWidgetItem* node);
    void FieldChosen();
    void BuildExpression();
    void UpdateVariableButtons();
    bool TreeKey(int key, Qt::KeyboardModifiers modifiers);
    // Aliases.
    void FillAliasTree();
    void AddDataSetNode(const AnsiString& name, const AnsiString& alias);
    void LoadFields(QTreeWidgetItem* node);
    void AddSources(bool all);
    void RemoveDataSet();
    void RemoveAllDataSets();
    void ToggleExclude(bool excluded);
    void AliasNodeChosen(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void StorePendingAlias();
    void PackAliases();
    // Styles.
    void FillStyleTree(int select);
    void AddStyle();
    void DeleteStyle();
    void StyleChosen();
    void ChooseFont();
    void ChooseFormat();
    void PaintPreview();
    TKXTextStyle* CurrentStyle() const;
    void WriteBack();
};
