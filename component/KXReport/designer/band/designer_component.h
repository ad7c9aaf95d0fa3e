#pragma once
// The band designer component: the settings an application gives the band designer window
// (folders, recent-file count, restrictions, undo, a default dictionary) and, through its base,
// the events by which it takes over loading, saving and the about box. The window reads them
// through the process-wide reference to the component created last; without one it works with
// the defaults.
#include "core/base/designer_contract.h"
#include "core/export/custom_designer.h"

#include <functional>

class TKXDesigner : public TKXCustomDesigner {
    KX_CLASS(TKXDesigner)
  public:
    explicit TKXDesigner(TComponent* AOwner = nullptr);
    ~TKXDesigner() override;

    int OpenFileCount() const { return FOpenFileCount; }
    // 0 to 9; any other value is ignored.
    void SetOpenFileCount(int value);
    AnsiString OpenDir;
    AnsiString SaveDir;
    AnsiString TemplateDir;
    TKXDesignerRestrictions DesignerRestrictions = 0;
    AnsiString DefaultDictionaryFile;
    bool UseUndoRedo = true;
    // For a caller that stores the layout itself (the print-format dialog keeps layouts in its
    // database): while set, Save (Ctrl+S, and Yes when the window closes) hands the report to
    // it at once, which stores it or raises to refuse it, until the window names a file (Save
    // as, Open); from then on saves write that file. Save as always writes a file, and the
    // component's OnSaveReport is not called.
    std::function<void(TKXReport&)> SaveToCaller;

  private:
    int FOpenFileCount = 4;
};

// The designer component created last; null when none lives.
extern TKXDesigner* KXDesignerComponent;
