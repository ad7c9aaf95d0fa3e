/*
 * Replaces the report, page and designer behind a view with plain fields that a test sets
 * beforehand or reads afterwards. A view reaches the report through its page or directly, and the
 * report hands out the designer, which in turn names the current page. All the links are raw
 * pointers that own nothing, so a test has to keep the linked objects alive itself.
 */
#pragma once
// Stand-ins for the report, its page and the designer that report objects talk to, and a
// concrete printable object that draws its background and frame.
#include "core/objects/report_view.h"

#include "platform/graphics/canvas.h"

#include <algorithm>
#include <memory>
#include <vector>

class FakeDesigner : public TKXViewDesigner {
  public:
    int ZoomPercent = 100;
    TKXDesignerRestrictions Restrictions = 0;
    TKXViewPage* Page = nullptr;
    // Counts BeforeChange and AfterChange together, so one complete edit adds 2.
    int Changes = 0;
    int DesignerZoom() const override { return ZoomPercent; }
    TKXDesignerRestrictions GetDesignerRestrictions() const override { return Restrictions; }
    TKXViewPage* CurrentPage() const override { return Page; }
    void BeforeChange() override { ++Changes; }
    void AfterChange() override { ++Changes; }
};

class FakeReport : public TKXViewReport {
  public:
    int State = 0;
    FakeDesigner* OpenDesigner = nullptr;
    std::vector<TKXView*> Objects;
    TKXView* Current = nullptr;
    bool Expanding = false, WasExpanding = false, Appending = false, PrintAll = true;
    int BeforePrintCalls = 0;

    int ReportState() const override { return State; }
    TKXViewDesigner* Designer() const override { return OpenDesigner; }
    // Ignores case and returns the first match, or null. It searches Objects only, which a test
    // fills by hand; placing a view on a FakePage adds it to that page's List instead.
    TKXView* FindObject(const AnsiString& name) const override {
        auto it = std::find_if(Objects.begin(), Objects.end(),
                               [&](TKXView* view) { return UpperCase(view->Name()) == UpperCase(name); });
        return it == Objects.end() ? nullptr : *it;
    }
    void SetCurrentObject(TKXView* view) override { Current = view; }
    TKXCustomPrinter* ReportPrinter() override { return nullptr; }
    // "Sum" is 42; anything else comes back in braces.
    AnsiString ExpandExpression(TKXView*, const AnsiString& expression) override {
        // Keeps the flag as it stood during the call, so a test can still read it after
        // SetExpanding(false).
        WasExpanding = Expanding;
        return expression == "Sum" ? AnsiString("42") : "{" + expression + "}";
    }
    void SetExpanding(bool value) override { Expanding = value; }
    void DoBeforePrint(TStrings&, TKXView*) override { ++BeforePrintCalls; }
    bool AppendingBlank() const override { return Appending; }
    bool PrintAllObjects() const override { return PrintAll; }
};

class FakePage : public TKXViewPage, public TObject {
  public:
    explicit FakePage(FakeReport* report) : FReport(report) {}
    std::vector<TKXView*> List;
    std::vector<TKXView*>& ViewObjects() override { return List; }
    TKXViewReport* ViewReport() const override { return FReport; }
    TObject* PageObject() override { return this; }
    int PagePixelWidth() const override { return 794; }
    int LeftMarginPixels() const override { return 38; }
    int RightMarginPixels() const override { return 38; }

  private:
    FakeReport* FReport;
};

// A report open in a designer whose current page is `page`.
struct DesignedPage {
    // The members point at each other, so a copied DesignedPage would still refer to the report,
    // designer and page of its source.
    FakeReport report;
    FakeDesigner designer;
    FakePage page{&report};
    DesignedPage() {
        report.OpenDesigner = &designer;
        designer.Page = &page;
    }
};

class TestView : public TKXReportView {
  public:
    TestView() { BaseName = "Memo"; }
    void Draw(TCanvas& canvas) override {
        // The canvas is set before BeginDraw. The three drawing steps must stay between BeginDraw,
        // which scales the coordinates, and EndDraw, which puts them back.
        SetCanvas(&canvas);
        BeginDraw();
        DrawBackground();
        DrawShadow();
        DrawFrame();
        EndDraw();
    }
};
