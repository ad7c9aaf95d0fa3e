#pragma once
// The sub-report object: a placeholder naming another page of the report whose bands print
// inside it, at a fixed size, as child band content or stretching.
#include "core/objects/report_view.h"

enum TKXSubReportType : uint8_t { kxstFixed, kxstChild, kxstStretcheable };

class TKXSubReportView : public TKXReportView {
    KX_CLASS(TKXSubReportView)
  public:
    TKXSubReportView();

    int32_t SubPage = -1; // index of the target page in the report's page list; -1 none
    TKXSubReportType SubReportType = kxstChild;
    uint8_t PreparedMark = 0;

    bool GetReprintLastPage() const { return GetFlag(kxflReprintLastPage); }
    void SetReprintLastPage(bool value) { SetFlag(kxflReprintLastPage, value); }

    // The target page; null when the index lies outside the report's page list.
    TKXViewPage* GetPage() const;
    // Links the target page to this object before a build pass (not again in the second pass).
    void Prepare() override;

    AnsiString GetCaption() const override { return "[SubReport]"; }
    bool ClassAnswer() const override { return false; }
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Draw(TCanvas& canvas) override;
};
