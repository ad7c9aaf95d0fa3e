#pragma once
// The report master's dialog: the dataset and the default font on one tab, the column tree on
// another, where nodes are added, indented, moved and given their title, field, fonts,
// alignments, colours, width and display format. The dialog works on copies of the column
// records: the master's tree changes only on OK and "Save...", and at once on "Load...".
#include "core/base/display_format.h"
#include "platform/graphics/gdi_objects.h"
#include "platform/rtl/ansi_string.h"

#include <QDialog>

#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TKXColorPickerButton;
class TKXColumnInfo;
class TKXCustomReportMaster;
class TKXDataset;
class TKXTreeNode;

class TKXFormReportMaster : public QDialog {
    Q_OBJECT
  public:
    explicit TKXFormReportMaster(QWidget* parent = nullptr);
    ~TKXFormReportMaster() override;

    // Runs the dialog on the master; true when it closed with OK.
    bool Execute(TKXCustomReportMaster& master);

    QTabWidget* PageControl;
    // Data-set tab.
    QListWidget* DataSetList;
    QListWidget* FieldList;
    QLabel* DefaultFontSample;
    QCheckBox* chkAutoAppendBlank;
    QCheckBox* chkAutoHCenter;
    // Report-definition tab.
    QTreeWidget* TreeView;
    QPushButton *btnNewItem, *btnDeleteItem, *btnNewSubItem;
    QToolButton *btnUp, *btnDown, *btnLeft, *btnRight;
    QLineEdit* edTitle;
    QLineEdit* edField;
    QToolButton* btnField;
    QLineEdit* edWidth;
    QComboBox *cbDataHAlign, *cbDataVAlign, *cbTitleHAlign, *cbTitleVAlign;
    QLabel *DataFontSample, *TitleFontSample;
    TKXColorPickerButton *DataColor, *TitleColor;
    QPushButton* btnDisplayFormat;
    QPushButton *btnLoad, *btnSave, *btnOK, *btnCancel;
    // Header, footer and caption memos: edited only while the dialog is open.
    QPlainTextEdit *HeaderMemos[3], *FooterMemos[3], *SubCaptionMemos[3], *MainCaptionMemo;

    // The record of a tree view node; null for none.
    TKXColumnInfo* Record(QTreeWidgetItem* item) const;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TKXCustomReportMaster* FMaster = nullptr;
    TKXDataset* FSavedDataSet = nullptr;
    std::map<QTreeWidgetItem*, std::unique_ptr<TKXColumnInfo>> FRecords;
    QTreeWidgetItem* FShown = nullptr;
    TFont FDataFont, FTitleFont, FDefaultFont;
    TKXObjectFormat FDisplayFormat;

    QWidget* BuildDataSetTab();
    QWidget* BuildDefinitionTab();
    QWidget* BuildHeaderFooterTab();
    QWidget* BuildCaptionTab();
    // Tree view and master tree.
    void FillTreeView();
    void AddViewNodes(QTreeWidgetItem* parent, const TKXTreeNode& node);
    QTreeWidgetItem* NewViewNode(QTreeWidgetItem* parent, int index, std::unique_ptr<TKXColumnInfo> record);
    void StoreTreeView();
    void ShowNode(QTreeWidgetItem* item);
    void StoreNode();
    void ClearNodeControls();
    // Commands.
    void DataSetClick();
    void NewItem();
    void NewSubItem();
    void DeleteItem();
    void MoveUp();
    void MoveDown();
    void MoveLeft();
    void MoveRight();
    void ChooseField();
    void FieldOrAlignClick();
    void EditDisplayFormat();
    void LoadTree();
    void SaveTree();
    void Confirm();
    void ChooseFont(QLabel* sample, TFont& font);
    void EditMemo(QPlainTextEdit* memo);
    void Forget(QTreeWidgetItem* item);
};

// Makes this dialog the one that edits report masters; the library's start calls it once.
void KXRegisterReportMasterEditor();
