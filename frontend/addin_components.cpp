/*
 * Fills a dialog with named add-in components in a fixed order. The class definitions supply the
 * class support for the types declared in the header, and a small template does the creating and
 * naming.
 */
#include "frontend/addin_components.h"

KX_DEFINE_CLASS(TKXRichObject, TComponent)
KX_DEFINE_CLASS(TKXAsBarCodeObject, TComponent)
KX_DEFINE_CLASS(TKXOLEObject, TComponent)
KX_DEFINE_CLASS(TKXDADOComponents, TComponent)
KX_DEFINE_CLASS(TKXDMidasComponents, TComponent)

namespace {

// The raw new needs no matching delete here: the component is handed its owner at construction and
// belongs to it.
template <class T> void Add(TComponent& owner, const char* name) {
    (new T(&owner))->SetName(name);
}

} // namespace

void KXCreateAddInComponents(TComponent& dialog) {
    Add<TKXRichObject>(dialog, "KXRichObject1");
    Add<TKXRichObject>(dialog, "KXRichObject2");
    Add<TKXAsBarCodeObject>(dialog, "KXAsBarCodeObject1");
    Add<TKXOLEObject>(dialog, "KXOLEObject1");
    Add<TKXDBChartObject>(dialog, "KXDBChartObject1");
    Add<TKXDADOComponents>(dialog, "KXDADOComponents1");
    Add<TKXDMidasComponents>(dialog, "KXDMidasComponents1");
    Add<TKXPrintChart>(dialog, "KXPrintChart1");
}
