// The report's designer entry points: each makes a window of the report's designer class the
// current designer, runs it modally and, however it ends, frees it and gives the designer that
// was current before its place back.
#include "core/export/report_designer.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "core/storage/end_pages.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/streams.h"

#include <QApplication>
#include <optional>

namespace {

std::unique_ptr<TKXReportDesigner> NewDesigner(const TClassInfo* designerClass) {
    if (!designerClass || !designerClass->Create) return nullptr;
    std::unique_ptr<TObject> created(designerClass->Create());
    auto* designer = dynamic_cast<TKXReportDesigner*>(created.get());
    if (designer) created.release();
    return std::unique_ptr<TKXReportDesigner>(designer);
}

// A designer window current on the report for the life of the object. Ending the session
// frees the window, clears the report's designing marks and makes `previous` current again.
class DesignerSession {
  public:
    DesignerSession(TKXReport& report, std::unique_ptr<TKXReportDesigner> designer)
        : FReport(report), FPrevious(KXCurrentDesigner), FDesigner(std::move(designer)) {
        if (FPrevious) FPrevious->Page = nullptr;
        KXCurrentDesigner = FDesigner.get();
        FDesigner->Report = &report;
        FDesigner->EditPreparedMode = FDesigner->ShowModifyPreparedToolbar =
            FDesigner->DesignFromPreviewMode = false;
    }
    ~DesignerSession() {
        FReport.OpenDesigner = FPrevious;
        FReport.Designing = false;
        FDesigner.reset();
        KXCurrentDesigner = FPrevious;
        if (FPrevious) FPrevious->Page = FReport.Pages().Pages(0);
    }
    DesignerSession(const DesignerSession&) = delete;
    DesignerSession& operator=(const DesignerSession&) = delete;

    TKXReportDesigner& Designer() const { return *FDesigner; }
    // Shows the window modally; true when it closed with OK.
    bool Run() {
        FReport.OpenDesigner = FDesigner.get();
        return FDesigner->ShowModal() == mrOk;
    }

  private:
    TKXReport& FReport;
    TKXReportDesigner* FPrevious;
    std::unique_ptr<TKXReportDesigner> FDesigner;
};

// The decoded prepared page's objects, moved onto a design page for the designer and back to
// the prepared page when the edit ends.
class PreparedPageEdit {
  public:
    PreparedPageEdit(TKXReport& report, TKXEndPage& endPage) : FEndPage(endPage) {
        endPage.StreamToObjects(false);
        FDecoded = endPage.DecodedPage();
        FPage = report.Pages().AddReportPage();
        FPage->ChangePaper(FDecoded->PageSize, FDecoded->PageWidth, FDecoded->PageHeight, FDecoded->PageBin,
                           FDecoded->PageOrientation);
        FPage->MarginLeft = FDecoded->MarginLeft;
        FPage->MarginTop = FDecoded->MarginTop;
        FPage->MarginRight = FDecoded->MarginRight;
        FPage->MarginBottom = FDecoded->MarginBottom;
        Move(*FDecoded, *FPage);
    }
    ~PreparedPageEdit() { Move(*FPage, *FDecoded); }
    PreparedPageEdit(const PreparedPageEdit&) = delete;
    PreparedPageEdit& operator=(const PreparedPageEdit&) = delete;

    TKXReportPage& Page() const { return *FPage; }
    // The background picture of the prepared page, when it has one, becomes the design page's.
    void TakeBackground(const TKXBkPicture* picture) {
        if (picture && picture->Picture().Graphic()) {
            FPage->SetBackPicture(&picture->Picture());
            FPage->BackPictureWidth = picture->Width;
            FPage->BackPictureHeight = picture->Height;
        }
        FPage->SetspValue(kxpmBackPictureLeft, picture ? picture->Left : 0);
        FPage->SetspValue(kxpmBackPictureTop, picture ? picture->Top : 0);
    }
    // The objects go back to the prepared page, which is encoded again.
    void Keep() {
        Move(*FPage, *FDecoded);
        FEndPage.ObjectsToStream();
    }

  private:
    static void Move(TKXViewPage& from, TKXViewPage& to) {
        const std::vector<TKXView*> views = from.ViewObjects();
        for (TKXView* view : views)
            view->SetParentPage(&to);
    }

    TKXEndPage& FEndPage;
    TKXPreparedPage* FDecoded = nullptr;
    TKXReportPage* FPage = nullptr;
};

// The report's design as it was, read back when the session ends.
class SavedDesign {
  public:
    explicit SavedDesign(TKXReport& report) : FReport(report), FLayout(report.SaveLayout()) {}
    ~SavedDesign() {
        if (FLayout) FReport.RestoreLayout(*FLayout);
    }
    SavedDesign(const SavedDesign&) = delete;
    SavedDesign& operator=(const SavedDesign&) = delete;
    // The design as the designer left it stays.
    void Keep() { FLayout.reset(); }

  private:
    TKXReport& FReport;
    std::unique_ptr<TMemoryStream> FLayout;
};

class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { Restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void Restore() {
        if (std::exchange(FSet, false)) QApplication::restoreOverrideCursor();
    }

  private:
    bool FSet = true;
};

} // namespace

bool TKXReport::DesignReport() {
    KXCurrentReport = this;
    SelectPrinter(PrinterName);
    const QPointer<TKXCustomPreview> preview = Preview;
    std::unique_ptr<TKXReportDesigner> designer = NewDesigner(DesignerClass);
    if (!designer) return false;
    Designing = true;
    State = 0;
    bool ok = false;
    {
        DesignerSession session(*this, std::move(designer));
        ok = session.Run();
    }
    SetPreview(preview);
    return ok;
}

bool TKXReport::DesignFromPreview() {
    KXCurrentReport = this;
    if (!AllowDesign) return false;
    std::unique_ptr<TKXReportDesigner> designer = NewDesigner(DesignerClass);
    if (!designer) return false;
    DesignerSession session(*this, std::move(designer));
    SavedDesign saved(*this);
    Designing = true;
    State = 0;
    session.Designer().DesignFromPreviewMode = true;
    const bool ok = session.Run();
    Designing = false;
    if (!ok || !session.Designer().GetModified()) return ok;
    saved.Keep();
    PrepareReport();
    return true;
}

bool TKXReport::EditPreparedPage(int index) {
    KXCurrentReport = this;
    if (!EndPages().Pages(index)) return false;
    WaitCursor cursor;
    std::unique_ptr<TKXReportDesigner> designer = NewDesigner(DesignerClass);
    if (!designer) return false;
    DesignerSession session(*this, std::move(designer));
    TKXReportDesigner& window = session.Designer();
    window.EditPreparedMode = window.ShowModifyPreparedToolbar = true;
    window.ModifyPreparedFlag = ModifyPreparedFlag;
    bool pagesKept = false; // a page left on the way was written back
    {
        SavedDesign saved(*this);
        Designing = true;
        State = 0;
        std::optional<PreparedPageEdit> edit;
        // The design page list holds only the page shown; changing pages decodes another into it.
        auto show = [&](int shown) {
            edit.reset();
            Pages().Clear();
            TKXEndPage& endPage = *EndPages().Pages(shown);
            edit.emplace(*this, endPage);
            edit->TakeBackground(EndPages().BkPictures(endPage.BackgroundIndex));
            window.Page = &edit->Page();
            window.PreparedPageIndex = shown;
        };
        show(index);
        window.ShowPreparedPage = [&](int shown, bool keepShown) {
            if (!EndPages().Pages(shown)) return;
            if (keepShown) {
                edit->Keep();
                Built = false;
                pagesKept = true;
            }
            show(shown);
        };
        cursor.Restore();
        if (session.Run()) edit->Keep();
        window.ShowPreparedPage = nullptr;
        window.Page = nullptr;
        ModifyPreparedFlag = window.ModifyPreparedFlag;
    }
    // Restoring the design reads it afresh, which clears the modified flag.
    if (pagesKept) Modified = true;
    return false;
}
