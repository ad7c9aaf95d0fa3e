#include "data/data.h"

#include "data/ado/ado_components.h"
#include "data/components/data_components.h"
#include "data/remote/remote_components.h"

void KXRegisterDataComponents() {
    KXRegisterDataComponentScript();
    KXRegisterADOComponents();
    KXRegisterRemoteComponents();
}
