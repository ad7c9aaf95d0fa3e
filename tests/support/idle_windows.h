/*
 * Gives the overrides of the two base classes empty bodies or fixed answers; neither class adds
 * state, so no call affects the answer of a later one.
 */
#pragma once
// A designer window and a host preview that do nothing of their own; tests derive from them
// and override only what they watch.
#include "core/report/preview_base.h"
#include "core/export/report_designer.h"

class TKXIdleDesigner : public TKXReportDesigner {
  public:
    // Stays false even after SetModified(true), which drops its argument; a test that follows the
    // modified flag has to override both.
    bool GetModified() const override { return false; }
    void SetModified(bool) override {}
    void SetZoom(int) override {}
    TKXDesignerRestrictions GetDesignerRestrictions() const override { return {}; }
    void SetDesignerRestrictions(TKXDesignerRestrictions) override {}
    void BeforeChange() override {}
    void AfterChange() override {}
    // The string reference is left untouched, so the caller keeps whatever text it passed in.
    void InsertDBField(TKXView*, AnsiString&) override {}
    void InsertExpression(TKXView*, AnsiString&) override {}
    void ShowMemoEditor(TKXView*) override {}
    void ShowFontEditor() override {}
    void ShowFormatEditor() override {}
    void ShowPictureEditor(TKXView*) override {}
    void ShowCalcMemoEditor() override {}
    // Null here and in FindBandOfView means there is no editor form and no band, whatever view is
    // asked about.
    QWidget* MemoEditorForm() override { return nullptr; }
    TKXView* FindBandOfView(TKXView*) override { return nullptr; }
};

class TKXIdlePreview : public TKXCustomPreview {
  public:
    void BuildProgress(TKXCustomReport*, int) override {}
    void BuildStarted(TKXCustomReport*) override {}
    void BuildFinished(TKXCustomReport*) override {}
    void ShowReport(TKXCustomReport*) override {}
    void Connect(TKXCustomReport*) override {}
    void Print() override {}
};
