#include "platform/rtl/timer.h"

#include "platform/rtl/message_loop.h"

#include <QTimer>
#include <algorithm>
#include <climits>
#include <utility>

KX_DEFINE_CLASS(TTimer, TComponent)

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FTimer(std::make_unique<QTimer>()) {
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] { Fire(); });
}

TTimer::~TTimer() {
    FTimer->stop();
    FTimer->disconnect();
    // A handler that frees its own timer is still running inside the Qt timer's signal.
    if (FDestroyedFlag) {
        *FDestroyedFlag = true;
        FTimer.release()->deleteLater();
    }
}

void TTimer::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned value) {
    if (value == FInterval) return;
    FInterval = value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent value) {
    FOnTimer = std::move(value);
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    FTimer->stop();
    if (FEnabled && FInterval > 0 && FOnTimer) FTimer->start(int(std::min<unsigned>(FInterval, INT_MAX)));
}

void TTimer::Fire() {
    // Copied: the handler may reassign OnTimer or free the timer while it runs, and may pump
    // events, so Fire can nest; each level learns of the timer's end through its own flag.
    TNotifyEvent handler = FOnTimer;
    bool destroyed = false;
    bool* outer = std::exchange(FDestroyedFlag, &destroyed);
    CallGuarded([&] { handler(this); });
    if (destroyed) {
        if (outer) *outer = true;
        return;
    }
    FDestroyedFlag = outer;
}
