#pragma once
// The base of the designer windows. The core reaches the open designer only through these
// operations; the designers implement the abstract ones. Report objects reach the same window
// through the view, memo and calc-memo designer sides it also implements.
#include "core/base/designer_contract.h"
#include "core/objects/calc_memo_view.h"
#include "core/objects/memo_view.h"
#include "core/objects/view.h"
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/object.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

class TKXCustomPage;
class TKXReport;
class TStrings;
namespace script {
class Parser;
}

// One parameter of an event handler's signature.
struct TKXParamRec {
    bool IsVar = false;
    bool IsConst = false;
    bool IsArray = false;
    AnsiString Name;
    AnsiString TypeName;
};

class TKXReportDesigner : public QMainWindow,
                          public TObject,
                          public TKXViewDesigner,
                          public TKXMemoDesigner,
                          public TKXCalcMemoDesigner {
    KX_CLASS(TKXReportDesigner)
  public:
    explicit TKXReportDesigner(QWidget* parent = nullptr);
    ~TKXReportDesigner() override;

    bool UseTableName = false; // inserted data fields carry their dataset name
    bool ScanError = false;    // the script scanner met a syntax error
    // Set by the core before the window is shown.
    TKXReport* Report = nullptr;
    int Zoom = 100;                         // percent
    bool EditPreparedMode = false;          // one prepared page is edited instead of the design
    bool ShowModifyPreparedToolbar = false; // set together with EditPreparedMode
    bool DesignFromPreviewMode = false;     // opened by the preview's design command
    uint8_t ModifyPreparedFlag = 0;         // exchanged with the report around a page edit
    int32_t PreparedPageIndex = 0;
    // Set by the core while a prepared page is edited: shows prepared page `index` (counted from
    // 0) in a new design page in place of the shown one, whose objects go back into their
    // prepared page first when `keepShown` (and are thrown away otherwise).
    std::function<void(int index, bool keepShown)> ShowPreparedPage;
    bool DBFieldOnly = false; // the last inserted text named one data field
    TKXCustomPage* Page = nullptr;

    // --- the operations, in their fixed order ---
    virtual bool GetModified() const = 0;
    virtual void SetModified(bool value) = 0;
    virtual void SetZoom(int percent) = 0;
    TKXDesignerRestrictions GetDesignerRestrictions() const override = 0;
    virtual void SetDesignerRestrictions(TKXDesignerRestrictions value) = 0;
    // Before objects change (the undo record) and after (redraw and refresh).
    void BeforeChange() override = 0;
    void AfterChange() override = 0;
    // The chosen data field as "[" + field + "]"; empty when cancelled.
    virtual void InsertDBField(TKXView* view, AnsiString& text) = 0;
    // The built expression in brackets; empty when cancelled.
    virtual void InsertExpression(TKXView* view, AnsiString& text) = 0;
    // The memo text editor for the object, or for the selected one when null.
    void ShowMemoEditor(TKXView* view) override = 0;
    void ShowFontEditor() override = 0;
    void ShowFormatEditor() override = 0;
    void ShowPictureEditor(TKXView* view) override = 0;
    void ShowCalcMemoEditor() override = 0;
    // The object list of Page; null when no page is shown.
    virtual std::vector<TKXView*>* PageObjects();
    virtual QWidget* MemoEditorForm() = 0;
    // The band whose vertical extent holds the object, or null.
    virtual TKXView* FindBandOfView(TKXView* view) = 0;
    // Adds the script's procedures that can handle an event of that signature.
    virtual void GetScriptProcedures(TStrings& /*list*/, const TKXParamRec* /*params*/, int /*count*/) {}
    // Opens the script on the handler of that name, creating it when missing.
    virtual void AddScriptProcedure(const AnsiString& /*name*/, const TKXParamRec* /*params*/,
                                    int /*count*/) {}
    // Before the script editor's text is stored in the report.
    virtual void BeforeStoreScript() {}

    // The designer's script parser, created on the first call.
    script::Parser& ScriptParser();

    // --- running the window as a modal form ---
    // Shows the window modal to the application and returns once it is hidden, with the modal
    // result it was closed with (Cancel when it was closed without one).
    int ShowModal();
    // Ends the modal run with `result`.
    void SetModalResult(int result);
    int ModalResult() const { return FModalResult; }

    // --- what report objects ask of the open designer ---
    int DesignerZoom() const override { return Zoom; }
    TKXViewPage* CurrentPage() const override;

  private:
    std::unique_ptr<script::Parser> FScriptParser;
    int FModalResult = 0;
};

// The open designer window; null while none is open. Callers test it before each call.
extern TKXReportDesigner* KXCurrentDesigner;
