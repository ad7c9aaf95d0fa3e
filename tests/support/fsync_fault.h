#pragma once
// A disk that fails to flush: while a FailingFsync lives, every fsync of this process fails with
// the error it was given (EIO unless told otherwise), as on a disk that reports a write error only
// when the data is flushed. A test program that uses it links support/fsync_fault.cpp, which puts
// its own fsync before the C library's.
#include <cerrno>

class FailingFsync {
  public:
    explicit FailingFsync(int error = EIO);
    ~FailingFsync();
    FailingFsync(const FailingFsync&) = delete;
    FailingFsync& operator=(const FailingFsync&) = delete;
    // How many fsync calls failed since this one was made.
    static int Failed();
};
