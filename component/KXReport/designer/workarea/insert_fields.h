#pragma once
// The floating "insert data field" window of both designers: data sets, categories and the
// system variables above, their fields or variables below. Entries of the lower list are
// dragged onto the page (a memo bound to them) or into the script (a GetValue call).
#include "designer/controls/field_sources.h"
#include "designer/controls/tool_window.h"

#include <QListWidget>

class QSplitter;
class TKXCustomDesignerForm;

// The upper entry last chosen in the window; the next filling selects it again.
extern AnsiString KXLastInsDataSet;

// The lower list: a drag carries the window's field text.
class TKXInsFieldList : public QListWidget {
    Q_OBJECT
  public:
    using QListWidget::QListWidget;
    std::function<AnsiString()> DragText;
    // What a drag of the current entry carries.
    QMimeData* DragData();

  protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

class TKXInsFieldsForm : public TKXResizeableToolWindow {
    Q_OBJECT
  public:
    // Sets itself as the designer's insert-fields window.
    explicit TKXInsFieldsForm(TKXCustomDesignerForm* designer);

    QListWidget* DataSetList;
    TKXInsFieldList* FieldList;
    QSplitter* Splitter;
    int DataSetCount = 0;
    int SavedClientHeight = 0;
    // The text of the chosen entry; computed when a drag starts and when the window closes.
    AnsiString FieldText;

    int GetSplitPos() const;
    void SetSplitPos(int height);
    // Refills the lists when the window is visible, keeping the chosen upper entry.
    void RefreshList();
    AnsiString PlacementName() const override { return "TKXInsFieldsForm"; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TKXCustomDesignerForm* FDesigner;
    TKXFieldSources FSources;
    std::vector<TKXFieldItem> FItems;

    void FillUpper();
    void FillLower();
    void ComputeFieldText();
    void ToggleCollapsed();
};
