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

TLQJobProgress::TLQJobProgress(QObject* context, Receiver receiver) : FContext(context), FReceiver(std::move(receiver)) {}

bool TLQJobProgress::Report(int percent, const QString& text) {
    if (FContext && FReceiver) {
        QMetaObject::invokeMethod(
            FContext, [receiver = FReceiver, percent, text] { receiver(percent, text); }, Qt::QueuedConnection);
    }
    return !Cancelled();
}

TLQJobScope::TLQJobScope(TLQJobProgress& job) : FPrevious(std::exchange(tJob, &job)) {}

TLQJobScope::~TLQJobScope() { tJob = FPrevious; }
