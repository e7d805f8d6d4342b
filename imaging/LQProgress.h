// Progress of long operations (loading, saving, effects, printing), on any thread.
//
// Only the user-interface thread runs the event loop. So progress takes one of two routes:
// - on the thread that installed the progress hook (the user-interface thread; the main window
//   installs its ProgressHook), the hook is called directly: it shows the percentage, may let
//   the event loop run once and answers whether to cancel;
// - on a worker thread (a print or save job), the job the thread runs (TLQJobScope) receives
//   it: the percentage reaches the user-interface thread as a queued call, and the answer is
//   the job's cancel flag, an atomic that any thread may set. Nothing on the worker waits for
//   the user-interface thread. Outside a job a worker's progress goes nowhere.
#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class QObject;
class TLQDib;

// The hook: the image reporting (may be null), percent 0..100, the operation's text, and the
// cancel answer.
using TLQProgressHook = std::function<void(TLQDib* Sender, short Progress, const QString& PMessage, bool& CancelProcess)>;

// Installs the hook on the calling thread (the user-interface thread); an empty hook removes it.
void SetProgressHook(TLQProgressHook hook);

// Reports the progress of what this thread is doing, by the route above. False when the
// operation is to stop.
bool ReportProgress(TLQDib* sender, int percent, const QString& text);

class TLQRelay;

// A call of a function on the thread of a context object (the user-interface thread), queued
// from any thread. The call carries no data: what the function needs crosses between the
// threads under the caller's own mutex, or through the end of the worker thread (a join),
// where the sanitizers see it. Make and destroy it on the context's thread; calls still queued
// then are dropped. The function may destroy this object.
class TLQQueuedCall {
public:
    TLQQueuedCall(QObject* context, std::function<void()> function);
    ~TLQQueuedCall();
    TLQQueuedCall(const TLQQueuedCall&) = delete;
    TLQQueuedCall& operator=(const TLQQueuedCall&) = delete;

    // From any thread: queues one call.
    void Post();

private:
    TLQRelay* FRelay;
};

// One print or save job's progress and cancel flag, shared by the job's thread and the user
// interface.
class TLQJobProgress {
public:
    using Receiver = std::function<void(int percent, const QString& text)>;

    // `receiver` runs on the thread of `context` (the user-interface thread), queued, for
    // every report, in order. Make the job progress on that thread and destroy it there, after
    // the job's thread has ended; reports still queued then are dropped.
    TLQJobProgress(QObject* context, Receiver receiver);
    ~TLQJobProgress();
    TLQJobProgress(const TLQJobProgress&) = delete;
    TLQJobProgress& operator=(const TLQJobProgress&) = delete;

    // From the job's thread: posts the percentage and answers false once the job is cancelled.
    bool Report(int percent, const QString& text);
    // From any thread: asks the job to stop at its next report.
    void Cancel() { FCancelled.store(true); }
    bool Cancelled() const { return FCancelled.load(); }

    // Runs the receiver for the reports that arrived (the queued call does this).
    void Deliver();

private:
    Receiver FReceiver;
    TLQQueuedCall FDelivery;          // runs Deliver on the receiver's thread
    std::mutex FMutex;                // guards FPending: the hand-over between the threads
    std::vector<std::pair<int, QString>> FPending;
    std::atomic<bool> FCancelled{false};
};

// Makes `job` receive the progress of everything the current thread does until the scope
// ends (the previous job, if any, then takes over again).
class TLQJobScope {
public:
    explicit TLQJobScope(TLQJobProgress& job);
    ~TLQJobScope();
    TLQJobScope(const TLQJobScope&) = delete;
    TLQJobScope& operator=(const TLQJobScope&) = delete;

private:
    TLQJobProgress* FPrevious;
};
