#pragma once
// The object inspector: a tool window over the property grid with the page's objects in a
// combo box, a properties and an events tab, and a panel with the selected property's name and
// hint. Other units add property editors through KXRegisterPropEditor; every inspector created
// afterwards registers them with its grid, after the engine's own editors.
#include "designer/controls/tool_window.h"
#include "designer/insp/prop_grid.h"

class QComboBox;
class QLabel;
class QTabBar;
class QFrame;
class TStrings;

// One registration made through KXRegisterPropEditor.
struct TKXAddinPropEditor {
    const TTypeInfo* PropType = nullptr;
    const TClassInfo* ObjectClass = nullptr;
    AnsiString PropName;
    TELPropEditorClass EditorClass = nullptr;
};

void KXRegisterPropEditor(const TTypeInfo* propType, const TClassInfo* objectClass,
                          const AnsiString& propName, TELPropEditorClass editorClass);
const std::vector<TKXAddinPropEditor>& KXAddinPropEditors();
// Empties the registry when the library stops.
void KXClearPropEditors();

class TKXInspForm : public TKXResizeableToolWindow {
    Q_OBJECT
  public:
    explicit TKXInspForm(QMainWindow* designerWindow);
    ~TKXInspForm() override;

    TELPropertyInspector* Grid() const { return FGrid; }
    QComboBox* ObjectCombo() const { return FCombo; }
    QTabBar* Tabs() const { return FTabs; }
    QLabel* NameLabel() const { return FNameLabel; }
    QLabel* HintLabel() const { return FHintLabel; }
    const AnsiString& CurrentClassName() const { return FClassName; }

    void BeginUpdate();
    void EndUpdate();
    void Add(TObject* object);
    void AddObjects(const std::vector<TObject*>& objects);
    void Clear();
    void SetCurrentObject(const AnsiString& className, const AnsiString& objectName);
    int GetSplitPos() const;
    void SetSplitPos(int value);
    int GetGridHeight() const;
    void SetGridHeight(int value);
    void Restore();
    bool RolledUp() const;

    // Fill the list with the names of the page's objects.
    std::function<void(TKXInspForm* Sender, TStrings& list)> OnGetObjects;
    // The user picked an object in the combo box.
    std::function<void(TKXInspForm* Sender, const AnsiString& name)> OnSelectObject;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* FBody;
    QComboBox* FCombo;
    QTabBar* FTabs;
    TELPropertyInspector* FGrid;
    QFrame* FHintPanel;
    QLabel* FNameLabel;
    QLabel* FHintLabel;
    AnsiString FClassName;
    int FSavedHeight = 0;
    bool FRolledUp = false;

    void RegisterEditors();
    void FillObjects();
    void UpdateHintPanel();
    void TabChanged(int index);
    void ToggleRollUp();
};
