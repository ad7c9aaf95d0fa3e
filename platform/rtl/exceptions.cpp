/*
 * Throws EAbort with the library's Aborted text; control never returns.
 */
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"

void Abort() {
    throw EAbort(KXRtlText(rtltext::Aborted));
}
