#include "platform/rtl/thread.h"
#include "platform/rtl/codepage.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"

#include <QThread>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A thread that runs the given work, as a subclass overriding Execute would.
class WorkThread : public TThread {
  public:
    explicit WorkThread(std::function<void(WorkThread&)> work, bool* destroyed = nullptr)
        : FWork(std::move(work)), FDestroyed(destroyed) {}
    ~WorkThread() override {
        WaitFor();
        if (FDestroyed) *FDestroyed = true;
    }
    using TThread::SetReturnValue;

  protected:
    void Execute() override { FWork(*this); }

  private:
    std::function<void(WorkThread&)> FWork;
    bool* FDestroyed;
};

class EmptyThread : public TThread {
  protected:
    void Execute() override {}
};

TEST(ThreadTest, EndNotificationRunsOnTheUserInterfaceThreadAfterTheWork) {
    // The compression thread's life: created suspended with a higher priority, freed when it
    // ends; the swap of its output happens in OnTerminate, which a reader waits for.
    std::thread::id workerId;
    std::thread::id notifiedId;
    int output = 0;
    int swapped = 0;
    bool destroyed = false;
    auto* thread = new WorkThread(
        [&](WorkThread&) {
            workerId = std::this_thread::get_id();
            output = 42;
        },
        &destroyed);
    thread->SetPriority(tpHigher);
    thread->SetFreeOnTerminate(true);
    thread->SetOnTerminate([&](TObject* sender) {
        notifiedId = std::this_thread::get_id();
        EXPECT_EQ(sender, thread);
        EXPECT_TRUE(thread->Finished());
        swapped = output;
    });
    thread->Start();
    WaitWhilePumping([&] { return swapped != 0; });

    EXPECT_EQ(swapped, 42);
    EXPECT_NE(workerId, std::this_thread::get_id());
    EXPECT_EQ(notifiedId, std::this_thread::get_id());
    EXPECT_TRUE(destroyed);
}

TEST(ThreadTest, WaitForOnTheUserInterfaceThreadRunsTheEndNotification) {
    int notified = 0;
    WorkThread thread([](WorkThread& self) { self.SetReturnValue(7); });
    thread.SetOnTerminate([&](TObject*) { ++notified; });
    thread.Start();
    EXPECT_EQ(thread.WaitFor(), 7);
    EXPECT_EQ(notified, 1);
    ProcessMessages(); // the queued notification does not run a second time
    EXPECT_EQ(notified, 1);
}

TEST(ThreadTest, TerminateAsksExecuteToStop) {
    WorkThread thread([](WorkThread& self) {
        while (!self.Terminated())
            std::this_thread::yield();
    });
    thread.Start();
    thread.Terminate();
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
}

TEST(ThreadTest, ExceptionInExecuteIsKeptForTheOwner) {
    WorkThread thread([](WorkThread&) { throw EReadError(KX_ANSI("读取数据时出错：数据不完整或已损坏。")); });
    thread.Start();
    thread.WaitFor();
    ASSERT_TRUE(thread.FatalException());
    EXPECT_THROW(std::rethrow_exception(thread.FatalException()), EReadError);
}

TEST(ThreadTest, StartingTwiceRaises) {
    WorkThread thread([](WorkThread&) {});
    thread.Start();
    EXPECT_THROW(thread.Start(), EThread);
}

TEST(ThreadTest, ThreadFreedBeforeItsNotificationIsDeliveredIsNotNotified) {
    int notified = 0;
    auto* thread = new EmptyThread;
    thread->SetOnTerminate([&](TObject*) { ++notified; });
    thread->Start();
    while (!thread->Finished())
        std::this_thread::yield();
    delete thread; // the end notification is still queued
    ProcessMessages();
    EXPECT_EQ(notified, 0);
}

TEST(ThreadTest, ThreadNeverStartedEndsQuietly) {
    bool ran = false;
    {
        WorkThread thread([&](WorkThread&) { ran = true; });
        EXPECT_EQ(thread.WaitFor(), 0);
    }
    EXPECT_FALSE(ran);
}

// Returns 0 when the flag was off at first, stayed off while Qt ran a thread of its own and
// came on with ours.
int CheckMultiThreadFlag() {
    int failures = IsMultiThread() ? 1 : 0;
    QThread* qtThread = QThread::create([] {});
    qtThread->start();
    qtThread->wait();
    delete qtThread;
    failures |= IsMultiThread() ? 2 : 0;
    EmptyThread ours;
    ours.Start();
    ours.WaitFor();
    failures |= IsMultiThread() ? 0 : 4;
    return failures;
}

TEST(ThreadDeathTest, MultiThreadFlagCountsOnlyOurThreads) {
    // A fresh process, so that no thread started by an earlier test has set the flag.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(CheckMultiThreadFlag()), testing::ExitedWithCode(0), "");
}

TEST(CriticalSectionTest, OwnerMayEnterAgainOthersWaitUntilItLeavesAsOftenAsItEntered) {
    TCriticalSection section;
    auto triedElsewhere = [&] {
        bool entered = false;
        std::thread other([&] {
            entered = section.TryEnter();
            if (entered) section.Leave();
        });
        other.join();
        return entered;
    };
    section.Enter();
    {
        CriticalSectionGuard again(section);
        EXPECT_TRUE(section.TryEnter());
        section.Leave();
        EXPECT_FALSE(triedElsewhere());
    }
    EXPECT_FALSE(triedElsewhere());
    section.Leave();
    EXPECT_TRUE(triedElsewhere());
}

} // namespace
