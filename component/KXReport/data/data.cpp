/*
 * Registers the data components in one call: shared script unit and editors first, then each back
 * end's components before its editors.
 */
#include "data/data.h"

#include "data/ado/ado_components.h"
#include "data/components/data_components.h"
#include "data/editors/data_editors.h"
#include "data/remote/remote_components.h"

void KXRegisterDataComponents() {
    KXRegisterDataComponentScript();
    KXRegisterDataEditors();
    KXRegisterADOComponents();
    KXRegisterADOEditors();
    KXRegisterRemoteComponents();
    KXRegisterRemoteEditors();
}
