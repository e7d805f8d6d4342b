#include "imaging/LQProgress.h"

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

struct Hook {
    std::mutex mutex;
    std::shared_ptr<const TLQProgressHook> hook;
    std::thread::id thread;
};

Hook& hook() {
    static Hook h;
    return h;
}

thread_local TLQJobProgress* tJob = nullptr;

}  // namespace

void SetProgressHook(TLQProgressHook handler) {
    Hook& h = hook();
    std::lock_guard lock(h.mutex);
    h.hook = handler ? std::make_shared<const TLQProgressHook>(std::move(handler)) : nullptr;
    h.thread = std::this_thread::get_id();
}

bool ReportProgress(TLQDib* sender, int percent, const QString& text) {
    if (tJob) return tJob->Report(percent, text);
    std::shared_ptr<const TLQProgressHook> handler;
    {
        Hook& h = hook();
        std::lock_guard lock(h.mutex);
        if (h.thread != std::this_thread::get_id()) return true;
        handler = h.hook;
    }
    if (!handler) return true;
    bool cancel = false;
    (*handler)(sender, short(percent), text, cancel);
    return !cancel;
}

// The job's end of the queued call: a QObject on the receiver's thread with one slot. The call
// is made by name and carries nothing; the reports travel through the job's own mutex, so every
// hand-over between the threads is one that the sanitizers see.
class TLQJobRelay : public QObject {
    Q_OBJECT
public:
    explicit TLQJobRelay(TLQJobProgress& job) : FJob(job) {}
public slots:
    void deliver() { FJob.Deliver(); }

private:
    TLQJobProgress& FJob;
};

TLQJobProgress::TLQJobProgress(QObject* context, Receiver receiver)
    : FReceiver(std::move(receiver)), FRelay(std::make_unique<TLQJobRelay>(*this)) {
    if (context) FRelay->moveToThread(context->thread());
}

TLQJobProgress::~TLQJobProgress() = default;

bool TLQJobProgress::Report(int percent, const QString& text) {
    bool first = false;
    {
        std::lock_guard lock(FMutex);
        first = FPending.empty();
        FPending.emplace_back(percent, text);
    }
    // One queued call serves every report that arrives before it runs.
    if (first) QMetaObject::invokeMethod(FRelay.get(), "deliver", Qt::QueuedConnection);
    return !Cancelled();
}

void TLQJobProgress::Deliver() {
    std::vector<std::pair<int, QString>> reports;
    {
        std::lock_guard lock(FMutex);
        reports.swap(FPending);
    }
    if (FReceiver)
        for (const auto& [percent, text] : reports) FReceiver(percent, text);
}

TLQJobScope::TLQJobScope(TLQJobProgress& job) : FPrevious(std::exchange(tJob, &job)) {}

TLQJobScope::~TLQJobScope() { tJob = FPrevious; }

#include "LQProgress.moc"
