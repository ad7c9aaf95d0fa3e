#include "platform/rtl/timer.h"
#include "platform/rtl/codepage.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

// Pumps until a single-shot Qt timer of `ms` has fired, so that a timer that should not fire
// has had the chance to.
void PumpFor(int ms) {
    bool elapsed = false;
    QTimer::singleShot(ms, [&] { elapsed = true; });
    WaitWhilePumping([&] { return elapsed; });
}

// Pumps until `done` holds; false when it did not within five seconds, so that a timer that
// never fires fails the test instead of hanging it.
bool PumpUntil(const std::function<bool()>& done) {
    QTimer guard;
    bool late = false;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { late = true; });
    guard.start(5000);
    WaitWhilePumping([&] { return late || done(); });
    return done();
}

// Collects what reaches the application's exception handler while it lives.
class CapturedExceptions {
  public:
    CapturedExceptions() {
        FPrevious = SetExceptionHandler([this](const std::exception& e) { Messages.push_back(e.what()); });
    }
    ~CapturedExceptions() { SetExceptionHandler(FPrevious); }
    std::vector<std::string> Messages;

  private:
    TExceptionHandler FPrevious;
};

TEST(TimerTest, FiresThroughTheEventLoopUntilDisabled) {
    TTimer timer;
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    int count = 0;
    TObject* sender = nullptr;
    timer.SetInterval(10);
    timer.SetOnTimer([&](TObject* s) {
        ++count;
        sender = s;
    });
    EXPECT_EQ(count, 0); // never from inside a setter
    ASSERT_TRUE(PumpUntil([&] { return count >= 3; }));
    EXPECT_EQ(sender, &timer);

    timer.SetEnabled(false);
    const int stoppedAt = count;
    PumpFor(50);
    EXPECT_EQ(count, stoppedAt);
}

TEST(TimerTest, HandlerThatDisablesItselfRunsOnce) {
    // The background build: the handler switches the timer off, then pumps messages while it
    // waits, during which the timer must not fire again.
    TTimer timer;
    timer.SetEnabled(false);
    timer.SetInterval(10);
    int count = 0;
    timer.SetOnTimer([&](TObject*) {
        ++count;
        timer.SetEnabled(false);
        PumpFor(40);
    });
    timer.SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return count > 0; }));
    PumpFor(40);
    EXPECT_EQ(count, 1);
}

TEST(TimerTest, HandlerMayFreeItsTimer) {
    auto* timer = new TTimer;
    bool fired = false;
    timer->SetInterval(1);
    timer->SetOnTimer([&](TObject* sender) {
        fired = true;
        delete sender;
    });
    ASSERT_TRUE(PumpUntil([&] { return fired; }));
    ProcessMessages();
}

TEST(TimerTest, ExceptionsFromTheHandlerStopAtTheDefaultHandler) {
    struct Case {
        const char* Name;
        std::function<void()> Raise;
        std::optional<std::string> Reported;
    };
    const Case cases[] = {
        {"class library exception", [] { throw EConvertError(KX_ANSI("“x”不是有效的整数。")); },
         KX_ANSI("“x”不是有效的整数。")},
        {"standard exception", [] { throw std::runtime_error("broken"); }, "broken"},
        {"anything else", [] { throw 42; }, KX_ANSI("发生了未知的错误。")},
        {"silent abort", [] { Abort(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CapturedExceptions captured;
        TTimer timer;
        timer.SetInterval(1);
        int count = 0;
        timer.SetOnTimer([&](TObject*) {
            ++count;
            timer.SetEnabled(false);
            c.Raise();
        });
        ASSERT_TRUE(PumpUntil([&] { return count > 0; }));
        EXPECT_EQ(captured.Messages,
                  c.Reported ? std::vector<std::string>{*c.Reported} : std::vector<std::string>{});
    }
}

TEST(MessageLoopTest, DefaultHandlerWritesTheClassAndMessage) {
    testing::internal::CaptureStderr();
    HandleException(EConvertError("bad"));
    HandleException(EAbort("quiet"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad\n");
}

TEST(MessageLoopTest, ProcessMessagesRunsPostedEventsAndDeferredDeletes) {
    bool posted = false;
    bool deleted = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { posted = true; }, Qt::QueuedConnection);
    auto* object = new QObject;
    QObject::connect(object, &QObject::destroyed, [&] { deleted = true; });
    object->deleteLater();

    ProcessMessages();
    EXPECT_TRUE(posted);
    EXPECT_TRUE(deleted);
}

} // namespace
