#pragma once
// The preview with its toolbar, right-click menu and keys, and the window a report opens to
// preview its prepared pages. Which commands the toolbar offers follows the report's
// PreviewButtons; the commands themselves are the view's.
#include "output/preview/preview_view.h"

#include <QDialog>

#include <map>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class TKXColorPickerButton;

// The toolbar's buttons, by what they do.
enum TKXPreviewTool {
    ptOnePage,
    ptZoom100,
    ptPageWidth,
    ptFirst,
    ptPrior,
    ptNext,
    ptLast,
    ptFind,
    ptOpen,
    ptSave,
    ptSpreadsheet,
    ptPrint,
    ptPageSetup,
    ptOutline,
    ptDesign,
    ptBorder,
    ptClose,
};

class TKXPreview : public TKXVirtualPreview {
  public:
    explicit TKXPreview(QWidget* parent = nullptr);
    ~TKXPreview() override;

    bool ShowToolbar() const { return FToolbar != nullptr; }
    void SetShowToolbar(bool show);
    void RefreshToolbar() override;
    void BuildFinished(TKXCustomReport* report) override;
    // The save hook: replaces the Save dialog when assigned.
    std::function<void(TObject* report)> OnPreviewSaveReport;

    QToolBar* Toolbar() const { return FToolbar; }
    QToolButton* Button(TKXPreviewTool tool) const;
    // The button is shown on the toolbar (it may still sit in the toolbar's overflow).
    bool ToolVisible(TKXPreviewTool tool) const { return FButtonActions.at(tool)->isVisible(); }
    QComboBox* ZoomBox() const { return FZoomBox; }
    QLineEdit* PageEdit() const { return FPageEdit; }
    QMenu* PopupMenu() const { return FPopup; }
    // Handles a key of the scroll box; true when it was consumed.
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers);

    // Open and Save through their dialogs.
    void OpenClick();
    void SaveClick();
    void CloseClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QToolBar* FToolbar = nullptr;
    std::map<TKXPreviewTool, QToolButton*> FButtons;
    std::map<TKXPreviewTool, QAction*> FButtonActions;
    std::vector<QAction*> FSeparators; // after zoom box, zoom, pages, find, files, design, border
    QAction* FZoomBoxAction = nullptr;
    QComboBox* FZoomBox = nullptr;
    TKXColorPickerButton* FColorPicker = nullptr;
    QLineEdit* FPageEdit = nullptr;
    QMenu* FPopup = nullptr;
    std::vector<QAction*> FZoomItems;
    QAction* FPrintItem = nullptr;
    QAction* FPrintPageItem = nullptr;
    QAction* FPageItemsSeparator = nullptr;
    std::vector<QAction*> FPageItems;

    void BuildToolbar();
    void BuildPopupMenu();
    void BuildExportMenu();
    // An item of the save button's drop-down: saves through that export filter.
    void ExportClick(int index);
    QToolButton* AddButton(TKXPreviewTool tool, int glyph, int hint, const QString& text,
                           std::function<void()> command);
    bool CommandAllowed(TKXPreviewTool tool, TKXPreviewButton bit) const;
    void ZoomStateChanged();
    void PageChanged();
    void ShowPageItems();
    void ShowZoomInBox();
    void ZoomBoxChosen(int index);
    void ZoomMenuChosen(int tag);
    void RememberZoom();
    void SetVisibleTool(TKXPreviewTool tool, bool visible);
};

class TKXPreviewForm : public QDialog {
  public:
    explicit TKXPreviewForm(QWidget* parent = nullptr);
    ~TKXPreviewForm() override;

    TKXPreview* Preview() const { return FPreview; }
    TKXCustomReport* Report = nullptr;
    // Shows the report's pages: modal when the report's ModalPreview is on and MDIPreview off.
    void ShowReport(TKXCustomReport* report);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void done(int result) override;

  private:
    TKXPreview* FPreview;
};

// The zoom the last preview window chose by its buttons or menu, used by the next one.
double KXRememberedZoom();
TKXPreviewZoom KXRememberedZoomMode();
