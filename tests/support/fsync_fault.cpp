#include "support/fsync_fault.h"

#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<int> failWith{0};
std::atomic<int> failed{0};
} // namespace

FailingFsync::FailingFsync(int error) {
    failed = 0;
    failWith = error;
}

FailingFsync::~FailingFsync() {
    failWith = 0;
}

int FailingFsync::Failed() {
    return failed;
}

// The program's fsync comes before the C library's, for the libraries it loads as well.
extern "C" int fsync(int handle) {
    if (const int error = failWith.load()) {
        ++failed;
        errno = error;
        return -1;
    }
    return int(::syscall(SYS_fsync, handle));
}
