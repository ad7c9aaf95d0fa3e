#include "platform/graphics/paint_queue.h"

#include "platform/graphics/canvas_paint.h"
#include "platform/graphics/text_output.h"

#include <QPainter>
#include <pthread.h>

namespace {

// Operations are handed over in batches of this many, so that the two threads meet once per
// batch and not once per operation.
constexpr size_t Batch = 256;
// Batches waiting at most: room for a few pages of a dense report, so that a fast caller does
// not hold a whole document in memory.
constexpr size_t MaxBatches = 32;
// Emptied batches kept for reuse by the caller.
constexpr size_t MaxSpareBatches = 8;

} // namespace

TPaintQueue::TPaintQueue(QPainter& painter) : FPainter(painter), FThread([this] { Loop(); }) {
    FGathered.reserve(Batch);
}

TPaintQueue::~TPaintQueue() {
    try {
        Flush();
    } catch (...) {
        // A failure nobody asked for any more.
    }
    {
        std::lock_guard<std::mutex> guard(FLock);
        FStop = true;
    }
    FWork.notify_one();
    FThread.join();
}

void TPaintQueue::Post(TCanvasRecord record) {
    FGathered.push_back({std::move(record), nullptr});
    if (FGathered.size() >= Batch) Flush();
}

void TPaintQueue::Post(Task task) {
    FGathered.push_back({TCanvasRecord(), std::move(task)});
    Flush();
}

void TPaintQueue::Flush() {
    if (FGathered.empty()) return;
    std::unique_lock<std::mutex> lock(FLock);
    FSpace.wait(lock, [this] { return FBatches.size() < MaxBatches || FFailure; });
    if (FFailure) FGathered.clear(); // the work failed: what follows it is not painted
    RethrowFailure();
    FBatches.push_back(std::exchange(FGathered, {}));
    FPainted.swap(FReturned);
    lock.unlock();
    FWork.notify_one();
    // Emptied painted batches carry the next ones: their room is already the caller's, and a
    // fresh batch would touch fresh memory.
    for (std::vector<Item>& batch : FReturned) {
        batch.clear();
        if (FSpare.size() < MaxSpareBatches) FSpare.push_back(std::move(batch));
    }
    FReturned.clear();
    if (!FSpare.empty()) {
        FGathered = std::move(FSpare.back());
        FSpare.pop_back();
    }
    FGathered.reserve(Batch);
}

void TPaintQueue::Finish() {
    Flush();
    std::unique_lock<std::mutex> lock(FLock);
    FSpace.wait(lock, [this] { return FBatches.empty() && !FBusy; });
    RethrowFailure();
}

bool TPaintQueue::Run(const std::function<bool(QPainter&)>& task) {
    bool result = false;
    Post([&](QPainter& painter) { result = task(painter); });
    Finish();
    return result;
}

void TPaintQueue::Discard() {
    FGathered.clear();
    std::unique_lock<std::mutex> lock(FLock);
    FBatches.clear();
    FSpace.wait(lock, [this] { return !FBusy; });
    FFailure = nullptr;
}

// Called with the lock held.
void TPaintQueue::RethrowFailure() {
    if (!FFailure) return;
    std::exception_ptr failure = std::exchange(FFailure, nullptr);
    std::rethrow_exception(failure);
}

void TPaintQueue::Loop() {
#ifdef __linux__
    pthread_setname_np(pthread_self(), "kx-paint");
#endif
    // Text runs of a batch reach the device together (text_output.h).
    text_output::GlyphSpool spool;
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        FWork.wait(lock, [this] { return FStop || !FBatches.empty(); });
        if (FBatches.empty()) return; // stopped with nothing left to paint
        std::vector<Item> batch = std::move(FBatches.front());
        FBatches.pop_front();
        FBusy = true;
        lock.unlock();
        FSpace.notify_all();
        std::exception_ptr failure;
        for (Item& item : batch) {
            try {
                if (item.Work) {
                    spool.Flush(FPainter);
                    item.Work(FPainter);
                } else {
                    canvas_paint::Paint(FPainter, nullptr, item.Record, &spool);
                }
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        // Whoever waits for the batch may paint next, or end the page.
        try {
            spool.Flush(FPainter);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        lock.lock();
        FPainted.push_back(std::move(batch));
        FBusy = false;
        if (failure && !FFailure) FFailure = failure;
        FSpace.notify_all();
    }
}
