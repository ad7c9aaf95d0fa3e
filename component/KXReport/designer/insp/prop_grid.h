#pragma once
// The property grid: property names as an indented tree on the left, values on the right,
// edited in place. It shows the published properties that all inspected objects share, binds
// one property editor to each row, and lets the designers veto or follow every write through
// OnBeforeModify and OnAfterModify. Names can be shown localized, with a one-line hint, from
// the engine's UI texts 50001 and up ("PropName=Local name;Hint").
#include "designer/insp/prop_editors.h"
#include "platform/graphics/types.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QListWidget;
class QScrollBar;
class QToolButton;
class TELPropertyInspector;

KX_DECLARE_EXCEPTION(EELPropsPage, Exception)

// --- localized property names ---

struct TKXPropInfo {
    AnsiString PropName;
    AnsiString LocalName;
    AnsiString Hint;
};

class TKXPropInfoList {
  public:
    void Clear() { FItems.clear(); }
    void Add(TKXPropInfo info) { FItems.push_back(std::move(info)); }
    int Count() const { return int(FItems.size()); }
    const TKXPropInfo& Item(int index) const { return FItems[index]; }
    // The first entry whose PropName equals `name` ignoring case; null when none.
    const TKXPropInfo* Find(std::string_view name) const;
    // Reads the texts from 50001 upward until the first empty one, through `loadText` (the
    // engine's UI texts by default).
    void Load(const std::function<AnsiString(int)>& loadText = {});

  private:
    std::vector<TKXPropInfo> FItems;
};

// The process-wide list; created and loaded by KXStartPropertyNames.
TKXPropInfoList& KXPropInfoList();
// Loads the list and hooks the resource manager's language change so that it reloads; later
// calls do nothing until the resource manager is made anew.
void KXStartPropertyNames();

// --- rows ---

class TELPropsPageItem : public TObject {
    KX_CLASS(TELPropsPageItem)
  public:
    TELPropsPageItem(TELPropertyInspector* grid, TELPropsPageItem* parent);
    ~TELPropsPageItem() override;

    TELPropsPageItem* Parent() const { return FParent; }
    TELPropertyInspector* Grid() const { return FGrid; }
    int Count() const { return int(FItems.size()); }
    TELPropsPageItem* Item(int index) const { return FItems[index].get(); }
    TELPropsPageItem* Add();
    void Clear();

    int ExpandMode = 0; // 0 automatic, 1 always expandable, 2 never
    AnsiString Caption() const { return FCaption; }
    AnsiString LocalCaption() const { return FLocalCaption; }
    AnsiString Hint() const { return FHint; }
    // Caption, then LocalCaption and Hint from the localized names.
    void SetCaption(const AnsiString& name);
    // The name as the grid shows it (localized when KXLocalizedPropertyNames is on).
    AnsiString DisplayCaption() const;
    bool Expanded() const { return FExpanded; }
    void Expand();
    void Collapse();
    bool Expandable() const;
    int Level() const;
    int Indent() const { return Level() * 10; }
    int EditStyle = 0; // 0 simple, 1 dialog button, 2 drop-down list
    int RowIndex = -1;
    bool ReadOnly = false;
    bool AutoApply = false;
    bool OwnerDrawList = false;

    virtual AnsiString GetDisplayValue() const { return FDisplayValue; }
    virtual void SetDisplayValue(const AnsiString& value) { FDisplayValue = value; }
    virtual void GetValues(TStrings&) {}
    virtual void ListMeasureHeight(const AnsiString&, TCanvas&, int&) {}
    virtual void ListMeasureWidth(const AnsiString&, TCanvas&, int&) {}
    virtual void ListDrawValue(const AnsiString&, TCanvas&, const TRect&, bool) {}
    virtual void Edit() {}
    virtual void DblClick() {}

  protected:
    std::vector<std::unique_ptr<TELPropsPageItem>> FItems;
    bool FExpanded = false;

  private:
    TELPropertyInspector* FGrid;
    TELPropsPageItem* FParent;
    AnsiString FCaption, FLocalCaption, FHint, FDisplayValue;
};

// A row of the inspector, bound to the editor it owns.
class TELPropertyInspectorItem : public TELPropsPageItem {
    KX_CLASS(TELPropertyInspectorItem)
  public:
    using TELPropsPageItem::TELPropsPageItem;
    ~TELPropertyInspectorItem() override;

    TELPropEditor* Editor() const { return FEditor.get(); }
    void SetEditor(std::unique_ptr<TELPropEditor> editor);
    // Names, styles and value from the editor.
    void UpdateParams();

    AnsiString GetDisplayValue() const override { return FDisplayValue; }
    // Writes the text through the editor: OnBeforeModify first (an exception ends the write).
    void SetDisplayValue(const AnsiString& value) override;
    void GetValues(TStrings& values) override;
    void ListMeasureHeight(const AnsiString& value, TCanvas& canvas, int& height) override;
    void ListMeasureWidth(const AnsiString& value, TCanvas& canvas, int& width) override;
    void ListDrawValue(const AnsiString& value, TCanvas& canvas, const TRect& rect, bool selected) override;
    void Edit() override;
    void DblClick() override;
    // Adds one child row per sub-property editor.
    void AddChildren();

  private:
    std::unique_ptr<TELPropEditor> FEditor;
    AnsiString FDisplayValue;
};

// --- the grid ---

enum TELPropKind { pkProperties, pkEvents, pkReadOnly };
using TELPropKinds = uint32_t; // set of TELPropKind

using TKXOnBeforeModifyEvent = std::function<void(TObject* Sender, const AnsiString& aPropName)>;
using TKXOnAfterModifyEvent = std::function<void(TELPropertyInspector* Sender, const AnsiString& aPropName,
                                                 const AnsiString& aPropValue)>;

class TELPropsPageInplaceEdit;

class TELPropertyInspector : public QWidget {
    Q_OBJECT
  public:
    explicit TELPropertyInspector(QWidget* parent = nullptr);
    ~TELPropertyInspector() override;

    // --- inspected objects ---
    void Add(TObject* object);
    void AddObjects(const std::vector<TObject*>& objects);
    void Clear();
    int ObjectCount() const { return int(FObjects.size()); }
    TObject* Objects(int index) const { return FObjects[index]; }
    int IndexOfObject(TObject* object) const;

    // A later registration that matches wins; an identical one is replaced in place.
    void RegisterPropEditor(const TTypeInfo* typeInfo, const TClassInfo* objectClass,
                            const AnsiString& propName, TELPropEditorClass editorClass);
    // The editor class for one property of one object; null when the row is not shown.
    TELPropEditorClass GetEditorClass(TObject* instance, const TPropInfo* propInfo);

    // Every row from its editor, keeping the tree.
    void UpdateItems();
    void BeginUpdate();
    void EndUpdate();

    // --- settings ---
    TELPropKinds PropKinds() const { return FPropKinds; }
    void SetPropKinds(TELPropKinds value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    bool ExpandComponentRefs() const { return FExpandComponentRefs; }
    void SetExpandComponentRefs(bool value);
    int Splitter() const { return FSplitter; }
    void SetSplitter(int value);
    QColor ValuesColor = QColor(0x00, 0x00, 0x80);
    QColor ComponentRefColor = QColor(0x80, 0x00, 0x00);
    QColor ComponentRefChildColor = QColor(0x00, 0x80, 0x00);

    // --- events ---
    TKXOnBeforeModifyEvent OnBeforeModify; // Sender: the row being written
    TKXOnAfterModifyEvent OnAfterModify;
    std::function<void(TELPropertyInspector* Sender, const AnsiString& name, TComponent*& component)>
        OnGetComponent;
    std::function<void(TELPropertyInspector* Sender, const TClassInfo& aClass, TStrings& result)>
        OnGetComponentNames;
    std::function<void(TELPropertyInspector* Sender, TComponent* component, AnsiString& name)>
        OnGetComponentName;
    std::function<void(TELPropertyInspector* Sender, TObject* instance, const TPropInfo* propInfo,
                       bool& include)>
        OnFilterProp;
    std::function<void(TELPropertyInspector* Sender, const TTypeInfo* propType, const AnsiString& propName,
                       QColor& color)>
        OnGetCaptionColor;
    std::function<void(TELPropertyInspector* Sender, TObject* instance, const TPropInfo* propInfo,
                       TELPropEditorClass& editorClass)>
        OnGetEditorClass;

    // --- rows as shown ---
    int RowCount() const { return int(FRows.size()); }
    TELPropsPageItem* Row(int index) const { return FRows[index]; }
    // The shown row with that property name (first match, ignoring case); null when none.
    TELPropsPageItem* FindRow(std::string_view caption) const;
    TELPropsPageItem* Selected() const;
    void SetSelectedRow(int index);
    int TopRow() const { return FTopRow; }
    int RowHeight() const { return FRowHeight; }
    // The rectangles of a row's name and value cells, in widget coordinates.
    QRect NameRect(int row) const;
    QRect ValueRect(int row) const;
    // The in-place editor's line edit, its button and the open value list (null when closed).
    QLineEdit* InplaceLineEdit() const;
    QToolButton* InplaceButton() const;
    QListWidget* DropDownList() const;
    void CloseUp(bool accept);
    // Writes the in-place editor's text to its row; a failed write restores the row's value in
    // the editor and raises.
    void CommitEditor();
    bool Changing() const { return FChanging; }
    // A click at `global` belongs to a double click whose first press scrolled the list to
    // show its row: the rows moved under the mouse, so it selects and changes nothing.
    bool FollowsScrollingClick(const QPoint& global) const;

  signals:
    void SelectionChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    friend class TELPropsPageItem;
    friend class TELPropertyInspectorItem;
    friend class TELPropsPageInplaceEdit;
    struct Registration {
        const TTypeInfo* TypeInfo;
        const TClassInfo* ObjectClass;
        AnsiString PropName;
        TELPropEditorClass EditorClass;
    };

    std::vector<TObject*> FObjects;
    std::vector<Registration> FRegistrations;
    std::unique_ptr<TELPropsPageItem> FRoot;
    std::vector<TELPropsPageItem*> FRows;
    TELPropKinds FPropKinds = 1u << pkProperties;
    bool FReadOnly = false;
    bool FExpandComponentRefs = true;
    int FSplitter = 84;
    int FUpdateCount = 0;
    bool FRebuildPending = false;
    bool FChanging = false;
    bool FCommitting = false;
    bool FDestroying = false;
    bool FSplitterDrag = false;
    int FSplitterOffset = 0;
    bool FMouseSelecting = false;
    int FRowHeight = 16;
    int FTopRow = 0;
    int FSelectedRow = -1;
    TELPropsPageItem* FPrevSelected = nullptr;
    std::vector<AnsiString> FSelectedPath; // captions from the top row down to the selected one
    QPoint FLastMouse;
    QElapsedTimer FScrollingClick; // since a press scrolled the list
    QPoint FScrollingClickAt;
    QScrollBar* FScrollBar;
    TELPropsPageInplaceEdit* FEditor;
    QWidget* FHintWindow;

    void Rebuild();
    void RebuildRows();
    void RowsChanged();
    void BindRow(TELPropertyInspectorItem& row, std::unique_ptr<TELPropEditor> editor);
    void Modified(TELPropEditor* editor);
    void UpdateEditor();
    void RefuseWhileChanging() const;
    int VisibleRows() const;
    int ClientWidth() const;
    void UpdateScrollBar();
    int RowAt(int y) const;
    void SetTopRow(int row);
    void ToggleRow(TELPropsPageItem& row);
    void ShowCellHint(const QPoint& pos);
    QColor CaptionColor(TELPropsPageItem& row);
    void ClampSplitter();
};
