#pragma once
// The class library's timer: calls OnTimer every Interval milliseconds on the thread that
// created it (the user-interface thread), through that thread's event loop.
#include "platform/rtl/component.h"

#include <memory>

class QTimer;

class TTimer : public TComponent {
    KX_CLASS(TTimer)
  public:
    explicit TTimer(TComponent* AOwner = nullptr);
    ~TTimer() override;

    // The timer runs while it is enabled, its interval is above 0 and OnTimer is assigned.
    // Changing any of the three starts the interval over, as the class library's timer did.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    unsigned Interval() const { return FInterval; } // milliseconds, 1000 by default
    void SetInterval(unsigned value);
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent value);

  private:
    void UpdateTimer();
    void Fire();

    std::unique_ptr<QTimer> FTimer;
    bool FEnabled = true;
    unsigned FInterval = 1000;
    TNotifyEvent FOnTimer;
    bool* FDestroyedFlag = nullptr; // set while OnTimer runs: the handler may free its own timer
};
