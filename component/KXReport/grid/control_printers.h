#pragma once
// Control printers: small classes that would each turn one kind of on-screen control into report
// views placed where the control sits, so that a whole form prints as a report. They register by
// control class in a process-wide registry. Nothing in the library walks a form and calls them:
// the registry and the classes are kept so that a form printer can be added on top.
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/component.h"
#include "platform/rtl/object.h"

#include <vector>

class QObject;
class TKXReportPage;
class TKXView;

// What a form printer hands each control printer: the page, the form's origin, options, the
// report and the lists that collect the views. Only a form printer would implement it.
class TKXFormReportHost {
  public:
    virtual ~TKXFormReportHost() = default;
};

class TKXFormReportObject : public TObject {
    KX_CLASS(TKXFormReportObject)
  public:
    // Creates the views for one control on the page; `view` receives the view made last.
    virtual void GenerateObjects(TKXFormReportHost& host, TKXReportPage& page, TKXView*& view,
                                 QObject* control) = 0;
};

// One registry entry: the control class (its class-library name) and the printer class.
struct TKXAddInFormReportObjectInfo {
    AnsiString ControlClass;
    const TClassInfo* PrinterClass = nullptr;
};

#define KX_DECLARE_CONTROL_PRINTER(Class)                                                                    \
    class Class : public TKXFormReportObject {                                                               \
        KX_CLASS(Class)                                                                                      \
      public:                                                                                                \
        void GenerateObjects(TKXFormReportHost&, TKXReportPage&, TKXView*& view, QObject*) override {        \
            view = nullptr;                                                                                  \
        }                                                                                                    \
    };

KX_DECLARE_CONTROL_PRINTER(TKXPrintCheckBox)
KX_DECLARE_CONTROL_PRINTER(TKXPrintShape)
KX_DECLARE_CONTROL_PRINTER(TKXPrintImage)
KX_DECLARE_CONTROL_PRINTER(TKXPrintControl)
KX_DECLARE_CONTROL_PRINTER(TKXPrintEdit)
KX_DECLARE_CONTROL_PRINTER(TKXPrintRichEdit)
KX_DECLARE_CONTROL_PRINTER(TKXPrintDateTimePicker)
KX_DECLARE_CONTROL_PRINTER(TKXPrintListView)
KX_DECLARE_CONTROL_PRINTER(TKXFormPrintChart)
KX_DECLARE_CONTROL_PRINTER(TKXFormPrintDBChart)
KX_DECLARE_CONTROL_PRINTER(TKXFormPrintStringGrid)
KX_DECLARE_CONTROL_PRINTER(TKXFormPrintDBGrid)

#undef KX_DECLARE_CONTROL_PRINTER

// The empty component that the print-format dialogs carry so that the chart printers register.
class TKXPrintChart : public TComponent {
    KX_CLASS(TKXPrintChart)
  public:
    using TComponent::TComponent;
};

// Appends an entry; the first registration creates the registry.
void KXRegisterFormReportObject(const AnsiString& controlClass, const TClassInfo& printerClass);
// The registry; null before the first registration and after it was freed.
const std::vector<TKXAddInFormReportObjectInfo>* KXFormReportObjects();
// The registrations of the three printer units, in their start-up order.
void KXRegisterControlPrinters();
// Frees the registry, entries first.
void KXFreeFormReportObjects();
