#pragma once
// Events of the controls built on Qt widgets. A control is no TObject, so its notifications
// carry the sending QObject; handlers run inside CallGuarded, so an exception they raise ends
// in the error box and never crosses the event loop.
#include <functional>

class QObject;

using TControlNotifyEvent = std::function<void(QObject* Sender)>;

// Raises the event when it is assigned, guarded as every entry from Qt into engine code is.
void FireControlEvent(const TControlNotifyEvent& event, QObject* sender);
