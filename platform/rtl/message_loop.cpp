#include "platform/rtl/message_loop.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_texts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

namespace {

void writeToStandardError(const std::exception& e) {
    const auto* own = dynamic_cast<const Exception*>(&e);
    std::string text = own ? cp936::ToUtf8(own->Message()) : e.what();
    std::fprintf(stderr, "%s\n", text.c_str());
}

bool canPump() {
    return QCoreApplication::instance() && IsMainThread();
}

// Deferred deletes wait for the loop level they were posted at; a pump in the middle of long
// work is where the class library freed released windows, so deliver them here too.
void deliverDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TExceptionHandler& installedHandler() {
    static TExceptionHandler handler;
    return handler;
}

} // namespace

bool IsMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void ProcessMessages() {
    if (!canPump()) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    deliverDeferredDeletes();
}

void ProcessMessagesEvery(int milliseconds) {
    // Asked at every record of a build: the clock first, which is cheaper than asking for the
    // thread. Only the main thread ever starts its timer.
    thread_local QElapsedTimer sincePump;
    if ((sincePump.isValid() && sincePump.elapsed() < milliseconds) || !canPump()) return;
    ProcessMessages();
    sincePump.start();
}

void WaitWhilePumping(const std::function<bool()>& done) {
    if (!canPump()) {
        // No event loop to sleep in: poll, sleeping between tests.
        while (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        deliverDeferredDeletes();
    }
}

void HandleException(const std::exception& e) {
    if (dynamic_cast<const EAbort*>(&e)) return;
    if (const TExceptionHandler& handler = installedHandler())
        handler(e);
    else
        writeToStandardError(e);
}

TExceptionHandler SetExceptionHandler(TExceptionHandler handler) {
    return std::exchange(installedHandler(), std::move(handler));
}

void CallGuarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        HandleException(e);
    } catch (...) {
        HandleException(Exception(KXRtlText(rtltext::UnknownError)));
    }
}
