#pragma once
// The base of the designer windows. The core reaches the open designer only through these
// operations; the designers implement the abstract ones.
#include "core/base/designer_contract.h"
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/object.h"

#include <QWidget>

#include <memory>

class TKXView;
class TKXExportReport;
class TStrings;
namespace script {
class Parser;
}

class TKXReportDesigner : public QWidget, public TObject {
    KX_CLASS(TKXReportDesigner)
  public:
    explicit TKXReportDesigner(QWidget* parent = nullptr);
    ~TKXReportDesigner() override;

    // Set by the core before the window is shown.
    TObject* Report = nullptr;      // the report being designed
    bool PreparedPageMode = false;  // one prepared page is edited
    bool PreparedPageMode2 = false; // true in the same case
    bool FromPreview = false;       // opened by the preview's design command
    bool ToolbarState = false;      // exchanged with the report's prepared-page edit flag
    int32_t PreparedPageIndex = 0;
    TObject* CurrentPage = nullptr; // the design page shown

    virtual bool GetModified() const = 0;
    virtual void SetModified(bool value) = 0;
    virtual void SetZoom(int percent) = 0;
    virtual TKXDesignerRestrictions GetDesignerRestrictions() const = 0;
    virtual void SetDesignerRestrictions(TKXDesignerRestrictions value) = 0;
    // Before objects change (the undo record) and after (redraw and refresh).
    virtual void BeforeChange() = 0;
    virtual void AfterChange() = 0;
    // The chosen data field as "[" + field + "]"; empty when cancelled.
    virtual void InsertDBField(TObject* object, AnsiString& text) = 0;
    // The built expression in brackets.
    virtual void InsertExpression(TObject* object, AnsiString& text) = 0;
    virtual void ShowMemoEditor(TKXView* view) = 0;
    virtual void ShowFontEditor() = 0;
    virtual void ShowFormatEditor() = 0;
    virtual void ShowPictureEditor(TKXView* view) = 0;
    virtual void ShowCalcMemoEditor() = 0;
    // The object list of the current page; null when no page is shown.
    virtual std::vector<TKXView*>* PageObjects();
    virtual QWidget* MemoEditorForm() = 0;
    // The band whose vertical extent holds the object, or null.
    virtual TKXView* FindBandOfView(TKXView* view) = 0;
    // Adds the script's procedures whose parameters fit the event type.
    virtual void GetScriptProcedures(int /*eventType*/, TStrings& /*list*/) {}
    // Creates an event-handler procedure of that name unless the script has it.
    virtual void AddScriptProcedure(const AnsiString& /*name*/, int /*eventType*/) {}
    // Before the script editor's text is stored in the report.
    virtual void BeforeStoreScript() {}

    // The designer's script parser, created on the first call.
    script::Parser& ScriptParser();

  private:
    std::unique_ptr<script::Parser> FScriptParser;
};
