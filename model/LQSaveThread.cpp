/*
 * Runs one save job on a std::thread of its own and hands its end back to the context's thread.
 * The worker runs FJob.Run and then posts FEnd. That queued call runs Ended on the context's
 * thread, which joins the worker, calls FOnEnd and deletes the object.
 */
#include "model/LQSaveThread.h"

#include <system_error>

TLQSaveThread::TLQSaveThread(QObject* context, const TLQTemplate& layout, TLQLayoutSavePlan plan, const QString& templateFolder,
                             TOnEnd onEnd)
    : FJob(layout, plan, TLQJobSettings::Current()),
      FIntoTemplateFolder(PathLiesIn(plan.Path, templateFolder)),
      FOnEnd(std::move(onEnd)),
      FEnd(context, [this] { Ended(); }) {}

TLQSaveThread::~TLQSaveThread() {
    if (FThread.joinable()) FThread.join();
}

TLQSaveThread* TLQSaveThread::Start(QObject* context, const TLQTemplate& layout, TLQLayoutSavePlan plan,
                                    const QString& templateFolder, TOnEnd onEnd) {
    auto* thread = new TLQSaveThread(context, layout, std::move(plan), templateFolder, std::move(onEnd));
    try {
        thread->FThread = std::thread([thread] {
            thread->FJob.Run();
            thread->FEnd.Post();
        });
    } catch (const std::system_error&) {
        // The constructor ran but no thread exists, so nothing would ever call Ended. The object
        // is freed here instead, and the caller gets null.
        delete thread;
        return nullptr;
    }
    return thread;
}

void TLQSaveThread::Ended() {
    FThread.join();  // the work is done: its results are this thread's to read from now on
    if (FOnEnd) FOnEnd(*this);
    delete this;
}
