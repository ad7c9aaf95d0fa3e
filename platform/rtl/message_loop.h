#pragma once
// The user-interface thread's event loop as the engine sees it: pumping pending events in the
// middle of long work, waiting for something without freezing the windows, and the one place
// where exceptions raised by code that Qt called back are stopped before they reach Qt.
#include <exception>
#include <functional>

// True on the thread that runs the application's event loop (or when there is no application
// object yet, so code that runs before one exists is treated as user-interface code).
bool IsMainThread();

// Handles every event that is pending now on the user-interface thread, posted events and
// deferred deletes included, and returns. Paint, mouse and close events run inside the call, so
// callers guard their own state against re-entry. Does nothing off the user-interface thread.
void ProcessMessages();

// ProcessMessages for loops that pump once per step (records, cells): events are handled at
// most once per `milliseconds`, so that windows following the work (a grid on the data set being
// read) repaint at a pace people see rather than at every step. The first call always pumps.
void ProcessMessagesEvery(int milliseconds);

// Handles events, sleeping while there are none, until `done` holds. `done` is tested after
// every batch of events, so what makes it true must arrive as an event on the user-interface
// thread (a thread's end notification does). Returns at once when `done` already holds. Off the
// user-interface thread, or before the application object exists, it polls `done` instead.
void WaitWhilePumping(const std::function<bool()>& done);

// The application's default exception handler: the silent abort is swallowed, anything else is
// passed to the installed handler (by default: written to standard error).
void HandleException(const std::exception& e);

using TExceptionHandler = std::function<void(const std::exception&)>;
// Replaces the handler behind HandleException (the forms layer shows an error box); an empty
// handler restores the default. Returns the previous one. Set it from the user-interface thread.
TExceptionHandler SetExceptionHandler(TExceptionHandler handler);

// Runs `action`, handing any exception it raises to HandleException. Every callback from a Qt
// timer, signal or queued call into engine code goes through here.
void CallGuarded(const std::function<void()>& action);
