/*
 * Calls a control's handler through CallGuarded, or does nothing when none is assigned.
 */
#include "platform/forms/control_events.h"

#include "platform/rtl/message_loop.h"

void FireControlEvent(const TControlNotifyEvent& event, QObject* sender) {
    if (event) CallGuarded([&] { event(sender); });
}
