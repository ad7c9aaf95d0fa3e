#pragma once
// The preview panel as the engine sees it while it builds pages, and the preview's options.
// The preview control implements the panel; the engine only calls its virtual operations.
#include "core/base/unit_type.h"
#include "core/objects/report_view.h"
#include "platform/graphics/gdi_objects.h"

#include <QWidget>

#include <memory>

class TKXCustomExportFilter;
class TKXCustomReport;
class TKXEndPages;
class TKXPageSetting;

// How the preview chooses its zoom.
enum TKXPreviewZoom : uint8_t { pzDefault, pzPageWidth, pzOnePage, pzTwoPages };

// The bits of a report's PreviewButtons: which toolbar commands the preview window offers.
enum TKXPreviewButton : uint8_t {
    pbZoom,
    pbLoad,
    pbSave,
    pbPrint,
    pbFind,
    pbPageSetup,
    pbExit,
    pbDesign,
    pbSaveToXLS,
};
using TKXPreviewButtons = uint16_t;
constexpr TKXPreviewButtons KXAllPreviewButtons = 0x1FF;

// The report's print settings that the preview's print commands read and change.
struct TKXPreviewPrintSettings {
    int DefaultCopies = 1;
    bool DefaultCollate = true;
    bool ShowPrintDialog = true;
    bool Taoda = false;
    bool ColorPrint = true;
    int32_t mmPrintOffsetTop = 0, mmPrintOffsetLeft = 0; // thousandths of a millimetre
    int PrintScale = 100;                                // percent
    int FitPaperSize = -1, FitPaperWidth = 0, FitPaperHeight = 0;
    bool PrintAllObjects = true;
};

// What the preview asks of the report it shows. The report reaches the preview as a
// TKXCustomReport; the preview finds this side of it by a cast.
class TKXPreviewReport {
  public:
    virtual ~TKXPreviewReport() = default;
    virtual TKXEndPages& EndPages() = 0;
    virtual TKXPreviewZoom InitialZoom() const { return pzDefault; }
    virtual TKXPreviewButtons PreviewButtons() const { return KXAllPreviewButtons; }
    virtual bool ModalPreview() const { return true; }
    virtual bool MDIPreview() const { return false; }
    virtual bool ModifyPrepared() const { return false; }
    virtual AnsiString PreviewInitialDir() const { return {}; }
    // The report is built in two passes.
    virtual bool TwoPassBuild() const { return false; }
    // The build runs in two passes and the final one has not begun.
    virtual bool InFirstPass() const { return false; }
    // The last page is cut to its content (option bit 0).
    virtual bool AutoPageLength() const { return false; }
    virtual void SetModified(bool) {}
    virtual TKXPreviewPrintSettings& PrintSettings() = 0;
    // Prints the prepared pages listed by `pages` (empty: all); pageSet 0 all, 1 odd, 2 even.
    virtual void PrintPreparedReport(const AnsiString& pages, int copies, bool collate, int pageSet) = 0;
    virtual void SaveReportSetting() {}
    virtual void ExportTo(TKXCustomExportFilter* filter, const AnsiString& fileName) = 0;
    // A confirmed page setup of the prepared pages: the report takes the setting's title,
    // two-pass, overlay and colour switches, changes printer when the index changed, and gives
    // its design pages the setting's margins and paper.
    virtual void PageSetupApplied(const TKXPageSetting& setting, int oldPrinter, int newPrinter) = 0;
    // Builds the prepared pages again; true when the build recorded no error.
    virtual bool PrepareReport() { return false; }
    // The pages come from the report's own build.
    virtual bool PagesBuilt() const { return false; }
    // The designer on the report, opened from the preview; true when the pages were built again.
    virtual bool DesignFromPreview() { return false; }
    // Prepared page `index` edited in the designer.
    virtual bool EditPreparedPage(int /*index*/) { return false; }
    // The report's object-click handler; empty when none.
    virtual TKXPreviewClickEvent ObjectClickEvent() const { return {}; }
    // The save hook that replaces the windowed preview's Save dialog; empty when none.
    virtual std::function<void(TObject* report)> PreviewSaveEvent() const { return {}; }
};

class TKXPreviewOptions : public TPersistent {
    KX_CLASS(TKXPreviewOptions)
  public:
    TKXPreviewOptions();
    ~TKXPreviewOptions() override;

    // From another TKXPreviewOptions: the three values and the pen's settings.
    void Assign(const TPersistent* source) override;

    TKXUnitType RulerUnit = kxutScreenPixels;
    bool RulerVisible = false;
    bool DrawBorder = false;
    TPen* BorderPen() const { return FBorderPen.get(); }
    void SetBorderPen(TPen* value);

  private:
    std::unique_ptr<TPen> FBorderPen; // blue, dashed, 1 pixel
};

class TKXCustomPreview : public QWidget, public TObject {
    KX_CLASS(TKXCustomPreview)
  public:
    explicit TKXCustomPreview(QWidget* parent = nullptr);
    ~TKXCustomPreview() override;

    TKXPreviewOptions* Options() const { return FOptions.get(); }
    void SetOptions(TKXPreviewOptions* value); // copies

    // A page was finished during a background build.
    virtual void BuildProgress(TKXCustomReport* report, int pageNo) = 0;
    virtual void BuildStarted(TKXCustomReport* report) = 0;
    // The background build ended, also after an error or a stop.
    virtual void BuildFinished(TKXCustomReport* report) = 0;
    // A cancelled dialog page stopped the build and the preview window was closed.
    virtual void BuildCancelled() {}
    // Shows the report's prepared pages.
    virtual void ShowReport(TKXCustomReport* report) = 0;
    // Binds the preview to a report; null releases it.
    virtual void Connect(TKXCustomReport* report) = 0;
    // The shown report is being destroyed: the preview lets go of it.
    virtual void ReleaseReport() {}
    virtual void Print() = 0;

    // Set by the build driver when pages already shown were changed afterwards.
    bool NeedRepaint = false;

  private:
    std::unique_ptr<TKXPreviewOptions> FOptions;
};
