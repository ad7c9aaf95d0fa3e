#pragma once
// A designer window made of the base forms: page tabs over a work area, toolbars and tool
// windows docked on its sides, and the abstract operations answered by noting each call.
#include "designer/contract/designer_form.h"
#include "designer/controls/tool_window.h"

#include <QStringList>

class QLabel;
class TKXDock;
class TToolbar97;

// Two kinds of tool window, each with a settings section of its own.
class TInspectorWindow : public TKXResizeableToolWindow {
    Q_OBJECT
  public:
    using TKXResizeableToolWindow::TKXResizeableToolWindow;
};

class TFieldsWindow : public TKXResizeableToolWindow {
    Q_OBJECT
  public:
    using TKXResizeableToolWindow::TKXResizeableToolWindow;
};

class TTestDesigner : public TKXCustomDesignerForm {
    KX_CLASS(TTestDesigner)
  public:
    TTestDesigner();

    // Called once the window shows, inside its modal run; closing the window is up to it.
    static inline std::function<void(TTestDesigner&)> OnShown;
    QStringList Calls;
    bool Modified = false;
    TKXDesignerRestrictions Restrictions = 0;
    TToolbar97* StandardBar = nullptr;
    TToolbar97* BorderBar = nullptr;
    TInspectorWindow* Inspector = nullptr;
    TFieldsWindow* Fields = nullptr;
    QWidget* Area() const { return WorkSpace; }

    bool GetModified() const override { return Modified; }
    void SetModified(bool value) override { Modified = value; }
    void SetZoom(int percent) override { Zoom = percent; }
    TKXDesignerRestrictions GetDesignerRestrictions() const override { return Restrictions; }
    void SetDesignerRestrictions(TKXDesignerRestrictions value) override { Restrictions = value; }
    void BeforeChange() override { Calls << "BeforeChange"; }
    void AfterChange() override { Calls << "AfterChange"; }
    void ShowMemoEditor(TKXView* view) override;
    void ShowFontEditor() override { Calls << "ShowFontEditor"; }
    void ShowFormatEditor() override { Calls << "ShowFormatEditor"; }
    void ShowPictureEditor(TKXView* view) override;
    void ShowCalcMemoEditor() override { Calls << "ShowCalcMemoEditor"; }
    void RefreshStatus() override { Calls << "RefreshStatus"; }
    void UpdateControls() override { Calls << "UpdateControls"; }
    void SetCurPage(int index) override { PlacePage(index); }
    void RefreshFieldsWindow() override {}
    void DesignerKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override;
    void UnselectAll() override;
    void SelectionChanged(bool) override {}
    void UpdatePageTabs() override;
    void ResetSelection() override {}
    void ShowSelectionInfo() override { Calls << "ShowSelectionInfo"; }
    void AddUndoAction(uint8_t kind) override { Calls << QString("AddUndoAction %1").arg(kind); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool FShown = false;
};
