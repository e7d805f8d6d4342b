// The background save of a layout: TLQSaveThread runs one TLQLayoutSaveJob on a thread of its
// own while the user goes on working, and reports its end on the user-interface thread.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <thread>

#include "model/LQLayoutSave.h"

#include "imaging/LQProgress.h"

class QObject;

class TLQSaveThread {
public:
    // Runs on the user-interface thread when the work is done; the save thread is destroyed
    // right after it returns. It finishes the job (TLQLayoutSaveJob::Finish) with the
    // template that is still shown, shows ErrorText on failure and updates the counters.
    using TOnEnd = std::function<void(TLQSaveThread& thread)>;

    // Copies `layout` for the job (on the calling thread, the user-interface thread: the copy
    // is complete before the work starts) and starts the work. `onEnd` is queued to the thread
    // of `context`. `templateFolder` is the template folder, for IntoTemplateFolder. Answers
    // null, with nothing started, when no thread can be made.
    static TLQSaveThread* Start(QObject* context, const TLQTemplate& layout, TLQLayoutSavePlan plan,
                                const QString& templateFolder, TOnEnd onEnd);

    ~TLQSaveThread();
    TLQSaveThread(const TLQSaveThread&) = delete;
    TLQSaveThread& operator=(const TLQSaveThread&) = delete;

    // In the end notification:
    TLQLayoutSaveJob& Job() { return FJob; }
    bool Success() const { return FJob.Success(); }
    const QString& ErrorText() const { return FJob.ErrorText(); }
    const QString& FileName() const { return FJob.Plan().Path; }
    int ImageMode() const { return FJob.Plan().ImageMode; }
    const QString& ImageFolder() const { return FJob.Plan().ImageFolder; }
    // The target lies in the template folder: the template list is to be read again.
    bool IntoTemplateFolder() const { return FIntoTemplateFolder; }

private:
    TLQSaveThread(QObject* context, const TLQTemplate& layout, TLQLayoutSavePlan plan, const QString& templateFolder, TOnEnd onEnd);
    void Ended();

    TLQLayoutSaveJob FJob;
    bool FIntoTemplateFolder;
    TOnEnd FOnEnd;
    TLQQueuedCall FEnd;  // Ended, on the context's thread
    std::thread FThread;
};
