#pragma once
// The preview panel as the engine sees it while it builds pages, and the preview's options.
// The preview control implements the panel; the engine only calls its virtual operations.
#include "core/base/unit_type.h"
#include "platform/graphics/gdi_objects.h"

#include <QWidget>

#include <memory>

class TKXCustomReport;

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
    virtual void Print() = 0;

  private:
    std::unique_ptr<TKXPreviewOptions> FOptions;
};
