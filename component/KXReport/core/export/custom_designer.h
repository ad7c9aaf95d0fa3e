#pragma once
// The base of the designer components an application drops on a form to configure a designer
// window: it only keeps the events through which the application takes over the about box,
// loading and saving, and hears of the window's showing and closing. The windows raise them.
#include "platform/rtl/component.h"

#include <functional>

class TKXReport;

using TKXLoadReportEvent = std::function<void(TKXReport* Report, AnsiString& ReportName, bool& Opened)>;
using TKXSaveReportEvent =
    std::function<void(TKXReport* Report, AnsiString& ReportName, bool SaveAs, bool& Saved)>;
using TKXNewReportEvent = std::function<void(TKXReport* Report, AnsiString& ReportName)>;
using TKXDesignerNotifyEvent = std::function<void(TObject* Sender)>;

class TKXCustomDesigner : public TComponent {
    KX_CLASS(TKXCustomDesigner)
  public:
    explicit TKXCustomDesigner(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

    TKXDesignerNotifyEvent OnShowAboutForm;
    TKXLoadReportEvent OnLoadReport;
    TKXSaveReportEvent OnSaveReport;
    TKXNewReportEvent OnNewReport;
    TKXDesignerNotifyEvent OnClose;
    TKXDesignerNotifyEvent OnShow;
};
