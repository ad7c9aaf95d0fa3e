#pragma once
// A report that a preview can show: prepared pages made directly from memos placed on them
// through their prepared-form writer, print and export calls recorded, and a fake background
// build that adds pages on a timer and tells the preview as the build driver does.
#include "component/KXReport/core/storage/plain_reports.h"
#include "core/base/persistent.h"
#include "core/objects/memo_view.h"
#include "core/printer/paper.h"
#include "core/report/preview_base.h"
#include "core/storage/end_pages.h"
#include "output/preview/preview_view.h"
#include "platform/rtl/codepage.h"

#include <QImage>
#include <QTimer>

#include <cmath>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Code page 936 bytes of a UTF-8 literal.
inline AnsiString Cp936(const char* utf8) {
    return cp936::FromUnicode(QString::fromUtf8(utf8));
}

class PreviewReport : public TKXCustomReport,
                      public PlainViewedReport,
                      public PlainMemoReport,
                      public TKXPreviewReport {
  public:
    PreviewReport() : Pages(*this) { KXRegisterMemoView(); }

    TKXEndPages Pages;
    TKXPreviewPrintSettings Print;
    TKXPreviewZoom Zoom = pzDefault;
    TKXPreviewButtons Buttons = KXAllPreviewButtons;
    bool Modal = false;
    bool FirstPass = false;
    bool TwoPass = false;
    bool Modified = false;
    bool Modify = false; // ModifyPrepared
    std::vector<std::string> Calls;

    // The preview's report is always printing; memos show their expressions' postfix.
    void SetReportState(int) override {}
    int ReportState() const override { return 2; }
    Variant EvalPostfix(const AnsiString& postfix) override { return Variant(postfix); }

    // --- TKXPreviewReport ---
    TKXEndPages& EndPages() override { return Pages; }
    TKXPreviewZoom InitialZoom() const override { return Zoom; }
    TKXPreviewButtons PreviewButtons() const override { return Buttons; }
    bool ModalPreview() const override { return Modal; }
    bool TwoPassBuild() const override { return TwoPass; }
    bool InFirstPass() const override { return FirstPass; }
    bool ModifyPrepared() const override { return Modify; }
    bool EditPreparedPage(int index) override {
        Calls.push_back("edit " + std::to_string(index));
        return false;
    }
    void SetModified(bool value) override { Modified = value; }
    TKXPreviewPrintSettings& PrintSettings() override { return Print; }
    void PrintPreparedReport(const AnsiString& pages, int copies, bool, int) override {
        Calls.push_back("print " + pages + " x" + std::to_string(copies));
    }
    void ExportTo(TKXCustomExportFilter*, const AnsiString& fileName) override {
        Calls.push_back("export " + fileName);
    }
    void PageSetupApplied(const TKXPageSetting& setting, int, int) override { Info.Title = setting.Title; }
    bool PrepareReport() override {
        Calls.push_back("prepare");
        return true;
    }

    // --- making pages ---
    // An A4 page (794 x 1123 screen pixels, 10 mm margins) appended to the prepared pages.
    TKXEndPage& AddPage(int screenWidth = 794, int screenHeight = 1123) {
        TKXDesignPagePaper paper;
        paper.PageInfo.ScreenWidth = screenWidth;
        paper.PageInfo.ScreenHeight = screenHeight;
        paper.PageWidth = screenWidth * 254 / 96;
        paper.PageHeight = screenHeight * 254 / 96;
        paper.MarginLeft = paper.MarginTop = paper.MarginRight = paper.MarginBottom = 10000;
        return *Pages.InsertFromPage(Pages.Count(), paper);
    }
    // A memo of the given lines placed on the page at (x, y) in screen pixels within the margins.
    void AddMemo(TKXEndPage& page, int x, int y, int w, int h, std::vector<AnsiString> lines,
                 const AnsiString& url = {}, bool wordWrap = false, int16_t cursor = 0) {
        TKXMemoView memo;
        memo.SetspCoord(kxciLeft, x);
        memo.SetspCoord(kxciTop, y);
        memo.SetspCoord(kxciWidth, w);
        memo.SetspCoord(kxciHeight, h);
        memo.Font().SetName(Cp936("宋体"));
        memo.Font().SetSize(12);
        memo.SetWordWrap(wordWrap);
        memo.Url = url;
        memo.Cursor = cursor;
        memo.PreparedForm = true;
        for (const AnsiString& line : lines)
            memo.Memo().Add(line);
        page.Stream().Seek(0, soEnd);
        memo.PlaceOnEndPage(page.Stream());
    }
};

// Adds one 40-memo page every `interval` milliseconds until `total` pages exist, telling the
// preview as the build driver does.
class FakeBuild {
  public:
    FakeBuild(PreviewReport& report, TKXCustomPreview& preview, int total, int interval = 1)
        : FReport(report), FPreview(preview), FTotal(total) {
        FTimer.setInterval(interval);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { AddOne(); });
    }
    void Start() {
        FPreview.BuildStarted(&FReport);
        FTimer.start();
    }
    bool Finished() const { return FFinished; }
    std::function<void()> OnPage;

  private:
    void AddOne() {
        TKXEndPage& page = FReport.AddPage();
        const int n = FReport.Pages.Count();
        for (int i = 0; i < 40; ++i)
            FReport.AddMemo(page, 10, 10 + i * 25, 600, 22,
                            {Cp936("第") + std::to_string(n) + Cp936("页 行 ") + std::to_string(i + 1)});
        FPreview.BuildProgress(&FReport, n);
        if (OnPage) OnPage();
        if (n < FTotal) return;
        FTimer.stop();
        FPreview.BuildFinished(&FReport);
        FFinished = true;
    }

    PreviewReport& FReport;
    TKXCustomPreview& FPreview;
    int FTotal;
    QTimer FTimer;
    bool FFinished = false;
};

// The pixels the search hit's box changes on the view's draw panel: the panel drawn with the
// box and without it, compared. Empty without a hit.
inline QRect DrawnHitBox(TKXVirtualPreview& view) {
    const QImage with = view.DrawPanel()->grab().toImage();
    const bool found = std::exchange(view.Found, false);
    const QImage without = view.DrawPanel()->grab().toImage();
    view.Found = found;
    QRect box;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

// Where the hit shows on the panel now, from its page's place, the zoom and the scroll: the
// text's rectangle and one row more, as the box is drawn.
inline QRect ExpectedHitBox(TKXVirtualPreview& view) {
    const TRect& page = view.EndPages()->Pages(view.FoundPage)->PageRect;
    auto scaled = [&](int v) { return int(std::nearbyint(v * view.Scale)); };
    const TRect& hit = view.FoundRect;
    const QRect box(page.Left + view.OffsetX + scaled(hit.Left), page.Top + view.OffsetY + scaled(hit.Top),
                    scaled(hit.Right - hit.Left), scaled(hit.Bottom - hit.Top) + 1);
    return box & view.DrawPanel()->rect();
}
