#include "model/LQSaveThread.h"

#include <QMetaObject>
#include <QObject>

#include <system_error>

// Receives the thread's end on the user-interface thread. The queued call is made by name and
// carries nothing: the job's results cross over through the thread's end (joined before they
// are read).
class TLQSaveRelay : public QObject {
    Q_OBJECT
public:
    explicit TLQSaveRelay(TLQSaveThread& thread) : FThread(thread) {}
public slots:
    void ended() { FThread.Ended(); }

private:
    TLQSaveThread& FThread;
};

TLQSaveThread::TLQSaveThread(const TLQTemplate& layout, TLQLayoutSavePlan plan, const QString& templateFolder, TOnEnd onEnd)
    : FJob(layout, plan, TLQJobSettings::Current()),
      FIntoTemplateFolder(PathLiesIn(plan.Path, templateFolder)),
      FOnEnd(std::move(onEnd)),
      FRelay(std::make_unique<TLQSaveRelay>(*this)) {}

TLQSaveThread::~TLQSaveThread() {
    if (FThread.joinable()) FThread.join();
}

TLQSaveThread* TLQSaveThread::Start(QObject* context, const TLQTemplate& layout, TLQLayoutSavePlan plan,
                                    const QString& templateFolder, TOnEnd onEnd) {
    auto* thread = new TLQSaveThread(layout, std::move(plan), templateFolder, std::move(onEnd));
    if (context) thread->FRelay->moveToThread(context->thread());
    try {
        thread->FThread = std::thread([thread] {
            thread->FJob.Run();
            QMetaObject::invokeMethod(thread->FRelay.get(), "ended", Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        delete thread;
        return nullptr;
    }
    return thread;
}

void TLQSaveThread::Ended() {
    FThread.join();  // the work is done; its results are now this thread's to read
    if (FOnEnd) FOnEnd(*this);
    // The relay is inside its own call: it goes once that has returned.
    FRelay.release()->deleteLater();
    delete this;
}

#include "LQSaveThread.moc"
