#pragma once
// The export-filter base and the export driver. The driver walks a report's prepared pages and
// hands each decoded page to a filter through a fixed order of calls; report objects hand their
// drawn text lines to the filter while they draw themselves for export.
//
// The driver sees the report and its prepared pages only through the two small interfaces
// below, which the report and its page list implement.
#include "core/base/registries.h"
#include "platform/graphics/types.h"

#include <functional>
#include <memory>
#include <vector>

class TKXExportFilter;
class TKXView;
class TStream;
class TFileSetReplacement;
class TStringList;

// One prepared page with its objects decoded, as a filter receives it.
class TKXExportPage {
  public:
    virtual ~TKXExportPage() = default;
    // The decoded objects in page order; the page owns them.
    virtual const std::vector<TKXView*>& ExportObjects() const = 0;
    // Paper size, tenths of a millimetre.
    virtual int32_t PaperWidth() const = 0;
    virtual int32_t PaperHeight() const = 0;
    // Page size in whole screen pixels at 96 per inch.
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    // Margin 0 left, 1 top, 2 right, 3 bottom in whole screen pixels; 0 for other indexes.
    virtual int GetspMargin(int index) const = 0;
    // The paper id (9 is A4) and the orientation byte (0 portrait).
    virtual int PaperSize() const { return 9; }
    virtual uint8_t Orientation() const { return 0; }
};

// What the export driver asks of a report.
class TKXExportReport {
  public:
    virtual ~TKXExportReport() = default;
    virtual int PreparedPageCount() const = 0;
    // Paper width and height of a prepared page without decoding it (tenths of a millimetre).
    virtual void PreparedPaperSize(int index, int32_t& width, int32_t& height) const = 0;
    // Decodes prepared page `index`, hands it to filter.ExportPageContent and frees the decoded
    // objects again, also when the filter raises.
    virtual void ExportPreparedPage(int index, TKXExportFilter& filter) = 0;
    // The 1-based page the preview shows.
    virtual int CurPage() const { return 1; }
    virtual AnsiString Title() const { return {}; }
    // A stop was requested (the progress window's cancel).
    virtual bool Terminated() const { return false; }
    // Called when the export starts: the report becomes the current report, its state is
    // "exporting" and `filter` is its current export filter; with null when it ends.
    virtual void SetCurrentExportFilter(TKXExportFilter* /*filter*/) {}
    virtual void SetTotalPages(int /*count*/) {}
    // The progress window: created and shown with the caption and the first label's prefix,
    // moved to a page, and freed. Reports without one ignore these.
    virtual void StartExportProgress(const AnsiString& /*caption*/, const AnsiString& /*prefix*/) {}
    virtual void ReportProgress(int /*pageNo*/) {}
    virtual void FreeExportProgress() {}
    // The progress window exists; the filters' own progress steps use it.
    virtual void ProgressBar(int /*maximum*/, const AnsiString& /*caption*/) {}
    virtual void StepProgressBar() {}
};

using TKXBeforeExportEvent = std::function<void(AnsiString& fileName, bool& go)>;
using TKXAfterExportEvent = std::function<void(const AnsiString& fileName)>;

class TKXExportFilter : public TKXCustomExportFilter {
    KX_CLASS(TKXExportFilter)
  public:
    explicit TKXExportFilter(TComponent* owner = nullptr);
    ~TKXExportFilter() override;

    TKXExportReport* Report = nullptr;
    bool ShowDialog = false;
    int PageCount = 0;
    TKXBeforeExportEvent OnBeforeExport;
    TKXAfterExportEvent OnAfterExport;
    uint8_t SubclassFlag = 0;
    AnsiString FileName;
    std::unique_ptr<TStream> Stream; // the output file while exporting, with the create-file flag
    uint8_t CreateFile = 0;
    // While a filter with the create-file flag exports: the set its file belongs to. A filter
    // that writes further files (pages, pictures) adds them here, so that the whole set takes
    // its place when the export ends whole, and none of it otherwise.
    TFileSetReplacement* Files = nullptr;

    // --- the driver's protocol ---
    virtual void BeginExport() {}
    virtual void EndExport();
    virtual void BeginExportPage() {}
    virtual void EndExportPage() {}
    virtual void ExportPageContent(TKXExportPage& /*page*/) {}
    virtual void ExportTextLine(const TRect& /*drawRect*/, int /*x*/, int /*y*/, const AnsiString& /*text*/,
                                TKXView* /*view*/) {}
    // 1 goes on with the export.
    virtual int ShowExportDialog() { return 1; }

    // The page numbers to export as decimal texts; empty means every page.
    TStringList& PageList();
    bool HasPages() const;
    // 1: every page; 2: adds the page the preview shows; 3: adds the pages of the text
    // ("1,3,5-7", a trailing "-" running to the last prepared page).
    void SetPageRange(int kind, const AnsiString& text);
    void StartProgress(int maximum, const AnsiString& caption);
    void StepProgress();
    static void WriteString(TStream& stream, const AnsiString& text);

  private:
    std::unique_ptr<TStringList> FPageList;
};

// Band and sub-report objects hand nothing to the filters: their contents lie on the page.
bool KXIsExportedObject(const TKXView* view);
// Halves to the even neighbour, as the filters round pixel positions.
int KXRoundEven(double value);

// Exports the report's prepared pages through the filter into `fileName`.
void KXExportTo(TKXExportReport& report, TKXExportFilter& filter, const AnsiString& fileName);
