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

// The receiving end of a queued call: a QObject on the context's thread with one slot, called
// by name (the call carries nothing but the object's address).
class TLQRelay : public QObject {
    Q_OBJECT
public:
    std::function<void()> Function;  // set and cleared on the relay's own thread only
    bool Calling = false;

public slots:
    void call() {
        // A copy: the function may destroy the call that owns this relay.
        const std::function<void()> function = Function;
        Calling = true;
        if (function) function();
        Calling = false;
    }
};

TLQQueuedCall::TLQQueuedCall(QObject* context, std::function<void()> function) : FRelay(new TLQRelay) {
    FRelay->Function = std::move(function);
    if (context) FRelay->moveToThread(context->thread());
}

TLQQueuedCall::~TLQQueuedCall() {
    FRelay->Function = nullptr;
    // Inside its own call the relay goes once the call has returned; otherwise at once, and
    // with it every call still queued.
    if (FRelay->Calling) FRelay->deleteLater();
    else delete FRelay;
}

void TLQQueuedCall::Post() { QMetaObject::invokeMethod(FRelay, "call", Qt::QueuedConnection); }

TLQJobProgress::TLQJobProgress(QObject* context, Receiver receiver)
    : FReceiver(std::move(receiver)), FDelivery(context, [this] { Deliver(); }) {}

TLQJobProgress::~TLQJobProgress() = default;

bool TLQJobProgress::Report(int percent, const QString& text) {
    bool first = false;
    {
        std::lock_guard lock(FMutex);
        first = FPending.empty();
        FPending.emplace_back(percent, text);
    }
    // One queued call serves every report that arrives before it runs.
    if (first) FDelivery.Post();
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
