#pragma once
// The engine's own property editors: band names, expressions, data sets, pictures, highlight,
// calculation options, styles and the events editor that binds events to script procedures.
// The object inspector registers them with its grid when it is created.
#include "designer/insp/prop_editors.h"

class TELPropertyInspector;

// Registers the engine's editors with the grid, in their fixed order.
void KXRegisterEngineEditors(TELPropertyInspector& grid);

#define KX_ENGINE_EDITOR(Name, Base, Attrs, ...)                                                             \
    class Name : public Base {                                                                               \
      public:                                                                                                \
        using Base::Base;                                                                                    \
        TELPropEditorAttrs GetAttributes() override { return Attrs; }                                        \
        __VA_ARGS__                                                                                          \
    };

#define KX_LIST_EDITOR(Name)                                                                                 \
    KX_ENGINE_EDITOR(Name, TELStringPropEditor, 25, void GetValues(TStrings& values) override;)
#define KX_EDIT_EDITOR(Name, Base, Attrs) KX_ENGINE_EDITOR(Name, Base, Attrs, void Edit() override;)

KX_EDIT_EDITOR(TStringsPropEditor, TELClassPropEditor, 44)
KX_LIST_EDITOR(TChildBandEditor)
KX_LIST_EDITOR(TGroupHeaderBandEditor)
KX_LIST_EDITOR(TGroupFooterBandEditor)
KX_EDIT_EDITOR(TDataSetEditor, TELStringPropEditor, 4)
KX_EDIT_EDITOR(TCrossDataBandDataSourceEditor, TELStringPropEditor, 36)
KX_EDIT_EDITOR(TGroupConditionEditor, TELStringPropEditor, 4)
KX_EDIT_EDITOR(TExpressionEditor, TELStringPropEditor, 4)
KX_EDIT_EDITOR(TCalcOptionsEditor, TELClassPropEditor, 46)
KX_EDIT_EDITOR(THighlightEditor, TELClassPropEditor, 46)
KX_LIST_EDITOR(TShiftWithEditor)
KX_LIST_EDITOR(TMasterMemoViewEditor)
KX_EDIT_EDITOR(TPictureView_PictureEditor, TELClassPropEditor, 46)
KX_EDIT_EDITOR(TPageBackPictureEditor, TELClassPropEditor, 38)
KX_EDIT_EDITOR(TDataFieldEditor, TELStringPropEditor, 12)
KX_EDIT_EDITOR(TDisplayFormatEditor, TELStringPropEditor, 12)
KX_EDIT_EDITOR(TPicturePropEditor, TELClassPropEditor, 44)
KX_EDIT_EDITOR(TBitmapPropEditor, TELClassPropEditor, 44)
KX_LIST_EDITOR(TReportView_SubReportEditor)
KX_LIST_EDITOR(TStyleNameEditor)

#undef KX_LIST_EDITOR
#undef KX_EDIT_EDITOR
#undef KX_ENGINE_EDITOR

// The result an expression from the builder is stored as: empty stays empty, one bracketed
// term stays as it is, anything else is enclosed in brackets.
AnsiString KXBracketExpression(const AnsiString& expression);

// The events editor: an event's value is the name of the script procedure bound to it in the
// object's script event bindings.
class TMethodEditor : public TELPropEditor {
  public:
    using TELPropEditor::TELPropEditor;
    TELPropEditorAttrs GetAttributes() override;
    AnsiString GetValue() override;
    void SetValue(const AnsiString& value) override;
    bool AllEqual() override;
    void GetValues(TStrings& values) override;
    void Edit() override;
};
