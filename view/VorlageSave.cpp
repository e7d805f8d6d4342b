// TVorlage::Save: the layout and its images written through the save plan and job, on this
// thread or on a save thread of their own. The view counts its running saves (SaveCount,
// change 21) and announces a save into the template folder (change 22) once it succeeded.
#include <QPointer>

#include "model/LQFiles.h"
#include "model/LQOptions.h"
#include "model/LQSaveThread.h"
#include "view/Vorlage.h"
#include "view/VorlageSave.h"

namespace {

TLQSaveReview& review() {
    static TLQSaveReview installed;
    return installed;
}

}  // namespace

void SetLayoutSaveReview(TLQSaveReview r) { review() = std::move(r); }

bool TVorlage::Save(const QString& path, int imageMode, const QString& imageFolder) {
    TLQTemplate& layout = Template();
    const TLQOptions& options = Options();
    TLQLayoutSavePlan plan = PlanLayoutSave(layout, path, imageMode, ImageSaveExtension(options.SaveImgExt));
    // Mode 3 keeps the base path the save command chose for the collected images.
    if (imageMode == 3 && !imageFolder.isEmpty()) plan.ImageFolder = imageFolder;
    if (imageMode != 0 && !options.AutoSaveImg && !plan.Unsaved().empty() && review() && !review()(plan)) return false;
    const QString templates = options.TemplatesFolder;

    if (!ThreadedSaving) {
        ChangeSaveCount(+1);
        TLQLayoutSaveJob job(layout, std::move(plan), TLQJobSettings::Current());
        const bool ok = job.Run();
        job.Finish(&layout);
        ChangeSaveCount(-1);
        if (!ok) {
            ShowError(job.ErrorText());
            return false;
        }
        ClearUndo();
        SetModified(false);
        if (PathLiesIn(path, templates)) Change(lqchange::SavedIntoTemplates);
        return true;
    }

    // The layout stays editable while the thread runs: it is marked saved at the end only when
    // it is still the one shown and nothing was done or undone meanwhile.
    const TLQTemplate* saved = &layout;
    const auto topOf = [](const std::vector<std::unique_ptr<TLQTemplate>>& stack) {
        return stack.empty() ? nullptr : stack.back().get();
    };
    const TLQTemplate* undoTop = topOf(FUndoStack);
    const TLQTemplate* redoTop = topOf(FRedoStack);
    QPointer<TVorlage> view(this);
    TLQSaveThread* thread = TLQSaveThread::Start(this, layout, std::move(plan), templates, [=](TLQSaveThread& t) {
        const bool shown = view && view->FTemplate.get() == saved;
        t.Job().Finish(shown ? view->FTemplate.get() : nullptr);
        if (!view) {
            if (!t.Success()) ShowError(t.ErrorText());
            return;
        }
        view->ChangeSaveCount(-1);
        if (t.IntoTemplateFolder()) view->SavedIntoTemplates = false;
        if (!t.Success()) {
            ShowError(t.ErrorText());
            return;
        }
        if (shown && topOf(view->FUndoStack) == undoTop && topOf(view->FRedoStack) == redoTop) {
            view->ClearUndo();
            view->SetModified(false);
        }
        if (t.IntoTemplateFolder()) view->Change(lqchange::SavedIntoTemplates);
    });
    if (!thread) return false;
    if (PathLiesIn(path, templates)) SavedIntoTemplates = true;
    ChangeSaveCount(+1);
    return true;
}
