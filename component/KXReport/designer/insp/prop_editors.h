#pragma once
// Property editors: each turns one published property of the inspected objects into text for
// the property grid, parses text back, offers value lists, opens dialogs and supplies the
// editors of sub-properties. The grid chooses a general editor by the property's type unless a
// registration names another; engine, data and add-in units derive theirs from TELPropEditor,
// TELStringPropEditor or TELClassPropEditor.
#include "platform/rtl/exceptions.h"
#include "platform/rtl/typinfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCanvas;
class TComponent;
class TStrings;
struct TRect;

KX_DECLARE_EXCEPTION(EELPropEditor, Exception)

// The attribute set of an editor; bit n is member n.
enum TELPropEditorAttr {
    peaValueList,             // drop-down list filled by GetValues
    peaSubProperties,         // the row expands; GetProperties supplies the children
    peaDialog,                // a dialog button that runs Edit
    peaMultiSelect,           // shown while several objects are inspected
    peaSortList,              // the drop-down list is sorted
    peaReadOnly,              // the value text cannot be typed
    peaVolatileSubProperties, // the children are rebuilt after a change
    peaNotNestable,           // left out among the sub-properties of a referenced component
    peaAutoUpdate,            // every keystroke is written at once
    peaOwnerDrawValues,       // list entries are measured and drawn by the editor
    peaComponentRef,          // the value references a component
    peaDblClickEdit           // a double click runs Edit
};
using TELPropEditorAttrs = uint16_t;
constexpr TELPropEditorAttrs Attr(TELPropEditorAttr attr) {
    return TELPropEditorAttrs(1u << attr);
}

class TELPropEditor;

// An editor class: its name and its virtual constructor (designer reference, object count).
// Classes are compared by address; EditorClassOf<T>() gives the one record of T.
struct TELPropEditorClassRec {
    const char* Name;
    std::function<std::unique_ptr<TELPropEditor>(void* designer, int propCount)> Create;
};
using TELPropEditorClass = const TELPropEditorClassRec*;

template <class E> TELPropEditorClass EditorClassOf(const char* name) {
    static const TELPropEditorClassRec rec{name, [](void* designer, int propCount) {
                                               return std::unique_ptr<TELPropEditor>(
                                                   new E(designer, propCount));
                                           }};
    return &rec;
}
#define KX_EDITOR_CLASS(E) EditorClassOf<E>(#E)

// Chooses the editor class of one property of one object; null: no editor.
using TELGetEditorClassFunc = std::function<TELPropEditorClass(TObject* instance, const TPropInfo* propInfo)>;
using TELPropEditorList = std::vector<std::unique_ptr<TELPropEditor>>;

// Collects the editors of the properties of kinds `kinds` that every object has (same name
// ignoring case, same type) and for which `chooser` answers the same class for every object.
// An editor is kept when one object is inspected or it allows several, and, with
// `leaveOutNotNestable`, when it is nestable. The chooser is asked once per class of objects,
// with the first object of that class.
void CollectPropEditors(const std::vector<TObject*>& objects, TTypeKinds kinds, TELPropEditorList& result,
                        const TELGetEditorClassFunc& chooser, bool leaveOutNotNestable);

class TELPropEditor {
  public:
    struct TPropEntry {
        TObject* Instance = nullptr;
        const TPropInfo* PropInfo = nullptr;
    };

    TELPropEditor(void* designer, int propCount);
    virtual ~TELPropEditor();
    TELPropEditor(const TELPropEditor&) = delete;
    TELPropEditor& operator=(const TELPropEditor&) = delete;

    // --- the virtual operations ---
    virtual AnsiString GetValue();
    virtual void SetValue(const AnsiString& value);
    virtual TELPropEditorAttrs GetAttributes();
    virtual void GetValues(TStrings& values);
    virtual void GetProperties(TELPropEditorList& result, const TELGetEditorClassFunc& chooser);
    virtual AnsiString GetName();
    virtual bool AllEqual();
    virtual void Edit();
    virtual void ListMeasureHeight(const AnsiString& value, TCanvas& canvas, int& height);
    virtual void ListMeasureWidth(const AnsiString& value, TCanvas& canvas, int& width);
    virtual void ListDrawValue(const AnsiString& value, TCanvas& canvas, const TRect& rect, bool selected);

    // --- the callbacks the grid installs ---
    std::function<void(TELPropEditor* sender)> OnModified;
    std::function<void(TELPropEditor* sender, const AnsiString& name, TComponent*& component)> OnGetComponent;
    std::function<void(TELPropEditor* sender, const TClassInfo& aClass, TStrings& result)>
        OnGetComponentNames;
    std::function<void(TELPropEditor* sender, TComponent* component, AnsiString& name)> OnGetComponentName;
    // Before any Set...Value writes: the grid lets the designers veto or record the change, also
    // when it comes from the editor's dialog rather than from typed text.
    std::function<void(TELPropEditor* sender)> OnBeforeWrite;

    // --- helpers for descendants ---
    int PropCount() const { return FPropCount; }
    void* Designer() const { return FDesigner; }
    TObject* GetInstance(int index) const;
    const TPropInfo* GetPropInfo(int index) const;
    const TTypeInfo& GetPropType() const;
    void SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo);

    int64_t GetOrdValue(int index = 0) const;
    double GetFloatValue(int index = 0) const;
    int64_t GetInt64Value(int index = 0) const;
    AnsiString GetStrValue(int index = 0) const;
    Variant GetVarValue(int index = 0) const;
    TObject* GetObjectValue(int index = 0) const;
    // Each writes to every object in order, then calls Modified once.
    void SetOrdValue(int64_t value);
    void SetFloatValue(double value);
    void SetInt64Value(int64_t value);
    void SetStrValue(const AnsiString& value);
    void SetVarValue(const Variant& value);
    void SetObjectValue(TObject* value);

    void Modified();
    void BeforeWrite();
    // GetValue when AllEqual, else the empty text; what the grid shows.
    AnsiString GetCommonValue();
    TComponent* GetComponent(const AnsiString& name);
    AnsiString GetComponentName(TComponent* component);
    void GetComponentNames(const TClassInfo& aClass, TStrings& result);

  protected:
    // A nested editor shares its parent's entries.
    explicit TELPropEditor(TELPropEditor& parent);
    std::shared_ptr<std::vector<TPropEntry>> FPropList;

  private:
    void* FDesigner = nullptr;
    int FPropCount = 0;
};

// --- the general editors ---

class TELNestedPropEditor : public TELPropEditor {
  public:
    explicit TELNestedPropEditor(TELPropEditor& parent) : TELPropEditor(parent) {}
    AnsiString GetName() override { return "SubProp"; }
};

class TELOrdinalPropEditor : public TELPropEditor {
  public:
    using TELPropEditor::TELPropEditor;
    bool AllEqual() override;
};

class TELIntegerPropEditor : public TELOrdinalPropEditor {
  public:
    using TELOrdinalPropEditor::TELOrdinalPropEditor;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
};

class TELCharPropEditor : public TELOrdinalPropEditor {
  public:
    using TELOrdinalPropEditor::TELOrdinalPropEditor;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
};

class TELEnumPropEditor : public TELOrdinalPropEditor {
  public:
    using TELOrdinalPropEditor::TELOrdinalPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
    void GetValues(TStrings& values) override;
};

class TELFloatPropEditor : public TELPropEditor {
  public:
    using TELPropEditor::TELPropEditor;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
    bool AllEqual() override;
};

class TELStringPropEditor : public TELPropEditor {
  public:
    using TELPropEditor::TELPropEditor;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
    bool AllEqual() override;
};

class TELSetPropEditor : public TELOrdinalPropEditor {
  public:
    using TELOrdinalPropEditor::TELOrdinalPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    AnsiString GetValue() override;
    void GetProperties(TELPropEditorList& result, const TELGetEditorClassFunc& chooser) override;
};

class TELSetElemPropEditor : public TELNestedPropEditor {
  public:
    TELSetElemPropEditor(TELPropEditor& parent, int element);
    TELPropEditorAttrs GetAttributes() override;
    AnsiString GetName() override;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
    void GetValues(TStrings& values) override;
    bool AllEqual() override;

  private:
    int FElement;
};

class TELClassPropEditor : public TELPropEditor {
  public:
    using TELPropEditor::TELPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    AnsiString GetValue() override;
    void GetProperties(TELPropEditorList& result, const TELGetEditorClassFunc& chooser) override;
};

class TELComponentPropEditor : public TELPropEditor {
  public:
    using TELPropEditor::TELPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
    void GetValues(TStrings& values) override;
    void GetProperties(TELPropEditorList& result, const TELGetEditorClassFunc& chooser) override;
    bool AllEqual() override;
};

class TELInt64PropEditor : public TELPropEditor {
  public:
    using TELPropEditor::TELPropEditor;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
    bool AllEqual() override;
};

class TELVariantPropEditor : public TELPropEditor {
  public:
    using TELPropEditor::TELPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
    void GetProperties(TELPropEditorList& result, const TELGetEditorClassFunc& chooser) override;
};

class TELVariantTypePropEditor : public TELNestedPropEditor {
  public:
    using TELNestedPropEditor::TELNestedPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    AnsiString GetName() override { return "Type"; }
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
    void GetValues(TStrings& values) override;
    bool AllEqual() override;
};

class TELComponentNamePropEditor : public TELStringPropEditor {
  public:
    using TELStringPropEditor::TELStringPropEditor;
    TELPropEditorAttrs GetAttributes() override;
};

class TELDatePropEditor : public TELPropEditor {
  public:
    using TELPropEditor::TELPropEditor;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
};

class TELTimePropEditor : public TELPropEditor {
  public:
    using TELPropEditor::TELPropEditor;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
};

class TELDateTimePropEditor : public TELPropEditor {
  public:
    using TELPropEditor::TELPropEditor;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
};

class TELCaptionPropEditor : public TELStringPropEditor {
  public:
    using TELStringPropEditor::TELStringPropEditor;
    TELPropEditorAttrs GetAttributes() override;
};

class TELColorPropEditor : public TELIntegerPropEditor {
  public:
    using TELIntegerPropEditor::TELIntegerPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
    void GetValues(TStrings& values) override;
    void Edit() override;
    void ListMeasureHeight(const AnsiString& value, TCanvas& canvas, int& height) override;
    void ListMeasureWidth(const AnsiString& value, TCanvas& canvas, int& width) override;
    void ListDrawValue(const AnsiString& value, TCanvas& canvas, const TRect& rect, bool selected) override;
};

class TELCursorPropEditor : public TELIntegerPropEditor {
  public:
    using TELIntegerPropEditor::TELIntegerPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
    void GetValues(TStrings& values) override;
    void ListMeasureHeight(const AnsiString& value, TCanvas& canvas, int& height) override;
    void ListMeasureWidth(const AnsiString& value, TCanvas& canvas, int& width) override;
    void ListDrawValue(const AnsiString& value, TCanvas& canvas, const TRect& rect, bool selected) override;
};

class TELFontCharsetPropEditor : public TELIntegerPropEditor {
  public:
    using TELIntegerPropEditor::TELIntegerPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
    void GetValues(TStrings& values) override;
};

class TELFontNamePropEditor : public TELStringPropEditor {
  public:
    using TELStringPropEditor::TELStringPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    void GetValues(TStrings& values) override;
};

class TELImeNamePropEditor : public TELStringPropEditor {
  public:
    using TELStringPropEditor::TELStringPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    void GetValues(TStrings& values) override;
};

class TELFontPropEditor : public TELClassPropEditor {
  public:
    using TELClassPropEditor::TELClassPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    void Edit() override;
};

class TELModalResultPropEditor : public TELIntegerPropEditor {
  public:
    using TELIntegerPropEditor::TELIntegerPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
    void GetValues(TStrings& values) override;
};

class TELPenStylePropEditor : public TELEnumPropEditor {
  public:
    using TELEnumPropEditor::TELEnumPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    void ListMeasureHeight(const AnsiString& value, TCanvas& canvas, int& height) override;
    void ListMeasureWidth(const AnsiString& value, TCanvas& canvas, int& width) override;
    void ListDrawValue(const AnsiString& value, TCanvas& canvas, const TRect& rect, bool selected) override;
};

class TELBrushStylePropEditor : public TELEnumPropEditor {
  public:
    using TELEnumPropEditor::TELEnumPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    void ListMeasureHeight(const AnsiString& value, TCanvas& canvas, int& height) override;
    void ListMeasureWidth(const AnsiString& value, TCanvas& canvas, int& width) override;
    void ListDrawValue(const AnsiString& value, TCanvas& canvas, const TRect& rect, bool selected) override;
};

class TELTabOrderPropEditor : public TELIntegerPropEditor {
  public:
    using TELIntegerPropEditor::TELIntegerPropEditor;
    TELPropEditorAttrs GetAttributes() override { return 0; }
};

class TELShortCutPropEditor : public TELOrdinalPropEditor {
  public:
    using TELOrdinalPropEditor::TELOrdinalPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
    void GetValues(TStrings& values) override;
};

class TELStringsPropEditor : public TELClassPropEditor {
  public:
    using TELClassPropEditor::TELClassPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    void Edit() override;
};
