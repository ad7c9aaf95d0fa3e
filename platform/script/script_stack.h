#pragma once
// Scripts recurse as deep as their authors write them, and every script call costs the
// tree-walking interpreter several native frames. The interpreter therefore runs on a stack of
// its own, far larger than the few megabytes the user-interface thread starts with, on the same
// thread (the report, its objects and its windows are single-threaded). Switching to it costs a
// few instructions, no system call: report events enter the interpreter thousands of times.
#include <functional>

namespace script {

// Runs `body` on this thread's script stack, made when first needed; when the thread is on it
// already (a script event raised from inside a script), or it cannot be made, `body` runs where
// it is called. An exception from `body` leaves this call unchanged.
void RunOnScriptStack(const std::function<void()>& body);

// The lowest address of the script stack while the thread runs on it, else null.
const char* ScriptStackBottom();

} // namespace script
