#pragma once
// Worker threads in the class library's manner, and the lock that guards shared state.
// A TThread runs Execute on its own thread; its end notification (OnTerminate, then freeing
// when FreeOnTerminate is set) runs on the user-interface thread, queued to its event loop.
#include "platform/rtl/object.h"

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

class QThread;

// True once any TThread has been started in this process. Threads that Qt or other libraries
// start for themselves do not count.
bool IsMultiThread();

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread : public TObject {
    KX_CLASS(TThread)
  public:
    // Created suspended: Start runs it. A subclass sets itself up in its constructor, so the
    // thread can never run Execute on a half-built object.
    TThread();
    // A thread still running is asked to terminate and waited for, without its end
    // notification. A subclass whose Execute uses the subclass's own fields waits in its own
    // destructor (WaitFor), before those fields go.
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Raises EThread when the thread was started before.
    void Start();
    // Asks Execute to stop: sets Terminated, which Execute polls.
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    // Blocks until Execute has returned and gives ReturnValue. On the user-interface thread the
    // end notification has run when it returns (unless FreeOnTerminate is set: then it stays
    // queued, since it frees the thread).
    int WaitFor();
    bool Finished() const { return FFinished; }

    bool FreeOnTerminate() const { return FFreeOnTerminate; }
    void SetFreeOnTerminate(bool value) { FFreeOnTerminate = value; }
    TThreadPriority Priority() const { return FPriority; }
    void SetPriority(TThreadPriority value); // a hint to the system scheduler
    const TNotifyEvent& OnTerminate() const { return FOnTerminate; }
    void SetOnTerminate(TNotifyEvent value) { FOnTerminate = std::move(value); }
    // The exception that ended Execute, if one did.
    std::exception_ptr FatalException() const { return FFatalException; }

  protected:
    virtual void Execute() = 0;
    void SetReturnValue(int value) { FReturnValue = value; }

  private:
    struct Link;
    void Run();
    void EndNotification();

    std::unique_ptr<QThread> FThread; // made by Start
    std::shared_ptr<Link> FLink;      // lets a queued end notification find out the thread is gone
    std::atomic<bool> FTerminated = false;
    std::atomic<bool> FFinished = false;
    bool FNotified = false;
    bool FFreeOnTerminate = false;
    TThreadPriority FPriority = tpNormal;
    TNotifyEvent FOnTerminate;
    std::exception_ptr FFatalException;
    int FReturnValue = 0;
};

// Re-entrant: the thread that holds it may enter again, and leaves as often as it entered.
class TCriticalSection : public TObject {
    KX_CLASS(TCriticalSection)
  public:
    void Enter() { FMutex.lock(); }
    void Leave() { FMutex.unlock(); }
    bool TryEnter() { return FMutex.try_lock(); }

  private:
    std::recursive_mutex FMutex;
};

// Holds a critical section for the life of a scope.
class CriticalSectionGuard {
  public:
    explicit CriticalSectionGuard(TCriticalSection& section) : FSection(section) { FSection.Enter(); }
    ~CriticalSectionGuard() { FSection.Leave(); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

  private:
    TCriticalSection& FSection;
};
