#pragma once
// The print-format dialog's add-in components: placeholders without behaviour of their own,
// which stand in the dialog for the rich-text, barcode, OLE and database-chart objects, the ADO
// and remote-data components and the chart printers. What they stand for is registered when
// the library starts, so that stored layouts may use it.
#include "addins/chart/dbchart_view.h"
#include "grid/control_printers.h"

#include "platform/rtl/component.h"

class TKXRichObject : public TComponent {
    KX_CLASS(TKXRichObject)
  public:
    using TComponent::TComponent;
};

class TKXAsBarCodeObject : public TComponent {
    KX_CLASS(TKXAsBarCodeObject)
  public:
    using TComponent::TComponent;
};

class TKXOLEObject : public TComponent {
    KX_CLASS(TKXOLEObject)
  public:
    using TComponent::TComponent;
};

class TKXDADOComponents : public TComponent {
    KX_CLASS(TKXDADOComponents)
  public:
    using TComponent::TComponent;
};

class TKXDMidasComponents : public TComponent {
    KX_CLASS(TKXDMidasComponents)
  public:
    using TComponent::TComponent;
};

// KXRichObject1, KXRichObject2, KXAsBarCodeObject1, KXOLEObject1, KXDBChartObject1,
// KXDADOComponents1, KXDMidasComponents1 and KXPrintChart1, owned by the dialog.
void KXCreateAddInComponents(TComponent& dialog);
