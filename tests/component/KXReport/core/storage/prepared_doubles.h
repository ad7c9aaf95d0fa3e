#pragma once
// A report for prepared pages, a printable test object class registered as an add-in, and a
// readable dump of prepared pages for comparing them.
#include "../objects/view_doubles.h"
#include "core/base/picture_record.h"
#include "core/base/registries.h"
#include "core/objects/report_view.h"
#include "core/storage/end_pages.h"
#include "plain_reports.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"
#include "platform/printing/qt_print_system.h"

#include <sstream>

// The view tests' object as an add-in class of its own: it draws its background, frame and
// diagonals, and its record is the common record alone.
class TKXTestBoxView : public TestView {
    KX_CLASS(TKXTestBoxView)
};

// A box whose class section is a picture record, which stores the stream position of its end.
class TKXTestPictureView : public TestView {
    KX_CLASS(TKXTestPictureView)
  public:
    TPicture Picture;
    void LoadFromStream(TStream& stream) override {
        TKXReportView::LoadFromStream(stream);
        KXReadPicture(stream, Picture);
    }
    void SaveToStream(TStream& stream) override {
        TKXReportView::SaveToStream(stream);
        KXWritePicture(stream, Picture);
    }
};

inline void RegisterTestBox() {
    for (int i = 0; i < KXAddInObjectCount(); ++i)
        if (KXGetAddInObjectInfo(i).ClassRef == &TKXTestBoxView::StaticClassInfo()) return;
    KXRegisterAddInObject(TKXTestBoxView::StaticClassInfo(), "", "", nullptr);
    KXRegisterAddInObject(TKXTestPictureView::StaticClassInfo(), "", "", nullptr);
}

class PreparedReport : public PlainViewedReport {
  public:
    PreparedReport() {
        const int index = KXPrinterList().Printers.IndexOf(PdfPrinterName());
        if (index >= 0) ThePrinter.SetPrinterIndex(index);
    }

    AnsiString SelectedPrinter = "KXReport PDF";
    int Compiles = 0, BeginPages = 0, Exports = 0;
    bool FullScale = true, ExportRaises = false;
    int32_t OffsetLeft = 0, OffsetTop = 0;

    AnsiString PrinterName() override { return SelectedPrinter; }
    void SelectPrinter(const AnsiString& name) override { SelectedPrinter = name; }
    void CompileScript() override { ++Compiles; }
    void BeginPage() override { ++BeginPages; }
    void ExportPageContent(TKXPreparedPage&) override {
        ++Exports;
        if (ExportRaises) throw Exception("export failed");
    }
    bool PrintsAtFullScale() const override { return FullScale; }
    int32_t PrintOffsetLeft() const override { return OffsetLeft; }
    int32_t PrintOffsetTop() const override { return OffsetTop; }
};

// One line per page (paper, margins, flags) and per object (class, name, geometry, lines).
inline std::string DumpPages(TKXEndPages& pages) {
    std::ostringstream out;
    for (int i = 0; i < pages.Count(); ++i) {
        TKXEndPage& page = *pages.Pages(i);
        out << "page " << page.PageSize << ' ' << page.PageWidth << 'x' << page.PageHeight << " o"
            << int(page.PageOrientation) << " bin " << page.PageBin << " margins " << page.MarginLeft << ','
            << page.MarginTop << ',' << page.MarginRight << ',' << page.MarginBottom << " duplex "
            << int(page.Duplex) << " job " << page.NewPrintJob << " bk " << int(page.BackgroundIndex) << '\n';
        page.StreamToObjects(false);
        for (TKXView* view : page.DecodedPage()->ViewObjects()) {
            out << "  " << view->ClassName() << ' ' << view->Name() << ' ' << view->mmLeft << ','
                << view->mmTop << ' ' << view->mmWidth << 'x' << view->mmHeight << " fill " << view->FillColor
                << " diag " << view->DiagonalKind << " url " << view->Url << " |";
            for (int l = 0; l < view->Memo().Count(); ++l)
                out << view->Memo().Strings(l) << '|';
            out << '\n';
        }
        page.FreeObjects();
    }
    return out.str();
}
