#pragma once
// An entry of the outline (table of contents) of a prepared report. It exists only on prepared
// pages and in the page engine's lists, and is never drawn.
#include "core/objects/report_view.h"

class TKXOutlineView : public TKXReportView {
    KX_CLASS(TKXOutlineView)
  public:
    TKXOutlineView();

    AnsiString Caption;
    int32_t PageNo = 0; // the prepared page the entry points to
    int32_t Level = 0;  // nesting depth

    AnsiString GetCaption() const override { return {}; }
    void DefinePopupMenu(QMenu&) override {}
    void Prepare() override {}
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Draw(TCanvas&) override {}
    // The type code and the outline record, without filling or events.
    void PlaceOnEndPage(TStream& stream) override;
    // Caption, page, top in screen pixels and level, separated by character 1.
    AnsiString GetEntryText() const;
};
