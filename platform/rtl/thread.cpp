/*
 * Runs a TThread's Execute on a QThread and delivers its end notification at most once. Start
 * launches Run, which keeps an escaped exception, marks the thread finished and queues
 * EndNotification to the application's thread; WaitFor may deliver it first. The shared Link holds
 * the object's address until the destructor clears it, so a queued call that arrives late finds
 * null and does nothing.
 */
#include "platform/rtl/thread.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/message_loop.h"
#include "platform/rtl/rtl_texts.h"

#include <QCoreApplication>
#include <QThread>

namespace {

std::atomic<bool> multiThread = false;

static_assert(int(tpIdle) == QThread::IdlePriority && int(tpTimeCritical) == QThread::TimeCriticalPriority,
              "thread priorities map one to one onto Qt's");

} // namespace

bool IsMultiThread() {
    return multiThread;
}

// Shared with the end notification queued to the user-interface thread, which may still be
// waiting in the queue when the thread object is freed.
struct TThread::Link {
    std::atomic<TThread*> Thread;
};

KX_DEFINE_CLASS(TThread, TObject)

TThread::TThread() : FLink(std::make_shared<Link>(this)) {}

TThread::~TThread() {
    FLink->Thread = nullptr;
    if (!FThread) return;
    Terminate();
    FThread->wait();
}

void TThread::Start() {
    // FThread stays set after Execute ends, so a second Start raises even then.
    if (FThread) throw EThread(KXRtlText(rtltext::ThreadRunning));
    multiThread = true;
    FThread.reset(QThread::create([this] { Run(); }));
    FThread->start(QThread::Priority(FPriority));
}

int TThread::WaitFor() {
    if (!FThread) return FReturnValue;
    FThread->wait();
    if (IsMainThread() && !FFreeOnTerminate) EndNotification();
    return FReturnValue;
}

void TThread::SetPriority(TThreadPriority value) {
    FPriority = value;
    if (FThread && FThread->isRunning()) FThread->setPriority(QThread::Priority(value));
}

void TThread::Run() {
    try {
        Execute();
    } catch (...) {
        FFatalException = std::current_exception();
    }
    FFinished = true;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [link = FLink] {
                if (TThread* thread = link->Thread) thread->EndNotification();
            },
            Qt::QueuedConnection);
}

void TThread::EndNotification() {
    // WaitFor and the queued call can both get here; the later one stops.
    if (FNotified) return;
    FNotified = true;
    FThread->wait();
    // A local copy keeps the Link readable after a handler has deleted this object and its FLink.
    std::shared_ptr<Link> link = FLink;
    if (FOnTerminate) CallGuarded([this] { FOnTerminate(this); });
    // OnTerminate may have freed the thread itself.
    if (link->Thread && FFreeOnTerminate) delete this;
}

KX_DEFINE_CLASS(TCriticalSection, TObject)
