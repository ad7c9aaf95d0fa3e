/*
 * Stands in for a report with prepared pages, so that export filters run without the build engine.
 * The report double hands its pages to the filter by index, and the filter reads the views of a
 * page through ExportObjects. Text takes a way of its own: a memo reports each drawn line to the
 * report, which forwards it to the filter set as current. Pages own their views and the report
 * owns its pages, while the filter is only pointed to.
 */
#pragma once
// Prepared pages built by hand for the export tests: memos, pictures and shapes placed on a
// page directly, and a report that drives the export filters over them and passes the memos'
// drawn lines on to the current filter.
#include "../objects/memo_doubles.h"
#include "core/export/export_filter.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "core/objects/shape_view.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/streams.h"

#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

inline AnsiString Ansi(const char* utf8) {
    return cp936::FromUtf8(utf8);
}

// An A4 page at 96 pixels per inch with 1 cm margins.
class ExportPageDouble : public FakePage, public TKXExportPage {
  public:
    explicit ExportPageDouble(FakeReport* report) : FakePage(report) {}
    ~ExportPageDouble() override {
        // Destroys the views one by one, last placed first, while the page they were given as
        // parent is still whole.
        while (!Owned.empty())
            Owned.pop_back();
    }

    std::vector<std::unique_ptr<TKXView>> Owned;

    // Filters see List, which belongs to the base page; Owned only keeps the views alive.
    const std::vector<TKXView*>& ExportObjects() const override { return List; }
    // Paper sizes are in tenths of a millimetre and screen sizes in pixels: 210 mm / 25.4 * 96 is
    // 793.7, rounded to 794, and 297 mm gives 1123. The 10 mm margin comes to 37.8, so 38.
    int32_t PaperWidth() const override { return 2100; }
    int32_t PaperHeight() const override { return 2970; }
    int ScreenWidth() const override { return 794; }
    int ScreenHeight() const override { return 1123; }
    int GetspMargin(int index) const override { return index >= 0 && index < 4 ? 38 : 0; }

    // Bounds are in screen pixels. The returned reference stays valid when more views are placed,
    // because a growing Owned moves the pointers and not the views.
    template <class T> T& Place(const AnsiString& name, int left, int top, int width, int height) {
        auto view = std::make_unique<T>();
        T& result = *view;
        view->AutoName = false;
        view->SetName(name);
        view->SetParentPage(this);
        view->SetspBounds(left, top, width, height);
        Owned.push_back(std::move(view));
        return result;
    }

    TKXMemoView& Memo(const AnsiString& name, int left, int top, int width, int height,
                      const AnsiString& text) {
        TKXMemoView& memo = Place<TKXMemoView>(name, left, top, width, height);
        memo.Memo().SetText(text);
        return memo;
    }
};

class ExportReportDouble : public FakeMemoReport, public TKXExportReport {
  public:
    ExportReportDouble() { State = 2; }

    std::vector<std::unique_ptr<ExportPageDouble>> Pages;
    // Not owned, and null while no export runs; ExportTextLine then drops its lines.
    TKXExportFilter* Filter = nullptr;
    std::vector<int> Progress; // pages the progress window was moved to
    AnsiString ReportTitle;
    int PreviewPage = 1;

    // The page keeps a pointer to this report, so the report must stay where it is. References to
    // earlier pages survive later calls, as the vector holds pointers.
    ExportPageDouble& AddPage() {
        Pages.push_back(std::make_unique<ExportPageDouble>(this));
        return *Pages.back();
    }

    int PreparedPageCount() const override { return int(Pages.size()); }
    // The index counts from 0 and is not checked; it must be below PreparedPageCount.
    void PreparedPaperSize(int index, int32_t& width, int32_t& height) const override {
        width = Pages[size_t(index)]->PaperWidth();
        height = Pages[size_t(index)]->PaperHeight();
    }
    void ExportPreparedPage(int index, TKXExportFilter& filter) override {
        filter.ExportPageContent(*Pages[size_t(index)]);
    }
    int CurPage() const override { return PreviewPage; }
    AnsiString Title() const override { return ReportTitle; }
    void SetCurrentExportFilter(TKXExportFilter* filter) override { Filter = filter; }
    void ReportProgress(int pageNo) override { Progress.push_back(pageNo); }
    // The filter takes the same values in another order: y moves up behind x, and the memo goes
    // last.
    void ExportTextLine(const TRect& rect, int x, TKXView* memo, const AnsiString& line, int y) override {
        if (Filter) Filter->ExportTextLine(rect, x, y, line, memo);
    }
};

// A small picture with four coloured quarters.
inline std::unique_ptr<TPicture> QuarterPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(220, 40, 40));
    // The right and lower quarters take what the halving leaves, so odd sizes are covered too: a
    // width of 5 splits into 2 and 3. The image starts uninitialised, so a gap would show random
    // pixels.
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(40, 160, 40));
    painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(40, 40, 220));
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(240, 200, 0));
    // The painter has to let go of the image before the image is handed on.
    painter.end();
    TBitmap bitmap;
    bitmap.SetImage(image);
    auto picture = std::make_unique<TPicture>();
    picture->SetGraphic(&bitmap);
    return picture;
}

// Three pages of Chinese and Latin text with frames, a picture and a shape.
inline void BuildShowcase(ExportReportDouble& report) {
    report.ReportTitle = Ansi("销售报表 Sales");
    for (int p = 1; p <= 3; ++p) {
        ExportPageDouble& page = report.AddPage();
        const AnsiString n = IntToStr(p);
        // The page number is part of the name and of the text, so output from different pages can
        // be told apart.
        TKXMemoView& title =
            page.Memo("Title" + n, 20, 10, 400, 30, Ansi("第") + n + Ansi("页 销售报表 Page ") + n);
        title.Font().SetSize(14);
        title.Font().SetStyle({fsBold});
        TKXMemoView& boxed = page.Memo("Box" + n, 20, 60, 200, 40, Ansi("客户: 北京 Co.\r\n金额: 1,234.50"));
        boxed.SetFrameVisible(true);
        TKXMemoView& right = page.Memo("Amount" + n, 240, 60, 120, 20, "123");
        right.SetHAlign(kxhRight);
        // Colours hold red in the lowest byte: this one is red 255, green 255 and blue 204.
        right.FillColor = 0xCCFFFF; // light yellow
        right.SetFrameVisible(true);
        TKXMemoView& plain = page.Memo("Note" + n, 20, 120, 300, 20, Ansi("备注 a b"));
        (void)plain;
        // Unlike the other views, the picture has the same name on every page, and also the same
        // content.
        TKXPictureView& picture = page.Place<TKXPictureView>("Logo", 400, 60, 80, 60);
        picture.SetPicture(QuarterPicture(80, 60).get());
        TKXShapeView& shape = page.Place<TKXShapeView>("Ring" + n, 500, 60, 60, 60);
        shape.Shape = kxskEllipse;
        shape.Brush().SetStyle(bsSolid);
        shape.Brush().SetColor(0x00FF80);
    }
}
