#pragma once
// The band designer component: the settings an application gives the band designer window
// (folders, recent-file count, restrictions, undo, a default dictionary) and, through its base,
// the events by which it takes over loading, saving and the about box. The window reads them
// through the process-wide reference to the component created last; without one it works with
// the defaults.
#include "core/base/designer_contract.h"
#include "core/export/custom_designer.h"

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

  private:
    int FOpenFileCount = 4;
};

// The designer component created last; null when none lives.
extern TKXDesigner* KXDesignerComponent;
