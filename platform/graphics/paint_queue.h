#pragma once
// A painter driven from a thread of its own. A canvas bound to a queue hands it each operation
// and goes on at once with the next; the queue's thread paints the operations in the order they
// came. Printing gains most: the device's own work (a PDF writer laying out glyphs and
// compressing every finished page) runs beside the report's work of reading and placing the
// next objects.
//
// Every use of the painter goes through the queue while it lasts: the device's begin, new page
// and end are run on its thread too. Whoever needs the painter itself for a while (a picture
// that draws with it) calls Finish() first; the thread then waits until the next Post().
#include "platform/graphics/recording.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class QPainter;

class TPaintQueue {
  public:
    using Task = std::function<void(QPainter&)>;

    explicit TPaintQueue(QPainter& painter);
    // Paints what is still queued, then stops the thread.
    ~TPaintQueue();
    TPaintQueue(const TPaintQueue&) = delete;
    TPaintQueue& operator=(const TPaintQueue&) = delete;

    // The painter, for whoever paints directly after Finish().
    QPainter& Painter() const { return FPainter; }

    // Queues one canvas operation. Waits while the queue is full, so that a fast producer does
    // not hold a whole document in memory. Rethrows a failure of an earlier painting (and
    // drops what was gathered after it).
    void Post(TCanvasRecord record);
    // Queues any work on the painter.
    void Post(Task task);
    // Waits until everything queued has been painted; rethrows the first failure among them.
    void Finish();
    // Runs `task` on the queue's thread after everything queued, and returns its result.
    bool Run(const std::function<bool(QPainter&)>& task);
    // Drops what is queued and not yet begun (an aborted job).
    void Discard();

  private:
    struct Item {
        TCanvasRecord Record;
        Task Work; // when set, run instead of painting Record
    };

    // Hands the caller's gathered items to the thread.
    void Flush();
    void Loop();
    void RethrowFailure();

    QPainter& FPainter;
    std::vector<Item> FGathered; // the caller's, handed over a batch at a time
    std::mutex FLock;
    std::condition_variable FWork;  // the thread waits here for items
    std::condition_variable FSpace; // callers wait here for room and for the end of the work
    std::deque<std::vector<Item>> FBatches;
    // Painted batches, emptied by the caller: what a thread allocates is best freed by it.
    std::vector<std::vector<Item>> FPainted;
    std::vector<std::vector<Item>> FReturned; // the caller's: painted batches taken back
    std::vector<std::vector<Item>> FSpare;    // the caller's: emptied batches to gather in

    bool FBusy = false; // the thread is painting items it has taken
    bool FStop = false;
    std::exception_ptr FFailure;
    std::thread FThread;
};
