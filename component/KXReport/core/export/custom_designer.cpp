/*
 * Ties the designer base's class definition to TComponent, passing no property table.
 */
#include "core/export/custom_designer.h"

KX_DEFINE_CLASS(TKXCustomDesigner, TComponent)
