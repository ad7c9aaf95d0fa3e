#pragma once
// The published properties that several printable object classes share (frames, shadow, fill,
// alignment to the band, links, the stretch and shift partners), added by name to a class's
// own property table so that each class publishes exactly the ones it lists.
#include "core/objects/report_view.h"
#include "platform/rtl/typinfo.h"

#include <initializer_list>

// The type of `OnPreviewClick` (TKXPreviewClickEvent), for classes that publish it themselves.
const TTypeInfo& KXPreviewClickType();

// Adds the named common properties; a name that is no common property raises EPropertyError.
void KXAddCommonProperties(PropertyTableBuilder<TKXReportView>& builder,
                           std::initializer_list<const char*> names);
