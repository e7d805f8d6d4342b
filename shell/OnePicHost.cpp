#include "shell/OnePicHost.h"

#include <QObject>

#include "shell/Main.h"
#include "shell/PFrames.h"
#include "shell/ULPrev.h"
#include "shell/UPImage.h"
#include "view/Bereich.h"

TOnePicShellHost::TOnePicShellHost(TMainForm& main, TLPreviewForm& preview, TPImagesForm& pool)
    : FMain(main), FPreview(preview), FPool(pool) {}

void TOnePicShellHost::AddEditedImage(TLQImageRef image, int) {
    if (!image) return;
    image->SetFileName(TPImagesForm::GenerateName());
    FPool.AddImage(image);
    // The selected image area of the layout takes the new picture.
    TVorlage& view = FPreview.Preview();
    TBereich* area = view.HasTemplate() && !view.ReadOnly() ? FPreview.CurrentArea() : nullptr;
    if (area && area->IsImageArea()) {
        view.PushUndo();
        area->SetImage(image);
        FPreview.PreviewChange(lqchange::AreaChanged);
    }
}

void TOnePicShellHost::LeaveTo(int step) { FMain.ShowStep(step); }

std::optional<TLQFrame> TOnePicShellHost::SelectedFormat() { return SelectedFrame ? SelectedFrame() : std::nullopt; }

namespace {

// Owns the host beside the view: both live as long as the main window.
struct THostHolder : QObject {
    explicit THostHolder(QObject* parent, TOnePicShellHost* host) : QObject(parent), Host(host) {}
    ~THostHolder() override { delete Host; }
    TOnePicShellHost* Host;
};

}  // namespace

TLOnePicForm* InstallPictureEditing(TMainForm& main, TLPreviewForm& preview, TPImagesForm& pool) {
    using C = TMainCommand;
    auto* host = new TOnePicShellHost(main, preview, pool);
    // The crop step's format is the frame pool's selected one, when the assistant made that pool.
    host->SelectedFrame = [&main]() -> std::optional<TLQFrame> {
        const auto* frames = qobject_cast<TPFramesForm*>(main.PoolWindow(kFramePool));
        const TLQFrame* format = frames ? frames->CurrentFormat() : nullptr;
        return format ? std::optional<TLQFrame>(*format) : std::nullopt;
    };
    TLOnePicForm* view = InstallSinglePictureView(main, *host);
    new THostHolder(&main, host);  // a child after the view: the host is deleted after it
    main.SetLayoutWindow(kSinglePicture, view);
    main.OnPictureStep = [view](int step) { view->ShowStep(step); };

    // Opens the pool's current picture in the view for `step`, begun from the shown step.
    const auto edit = [&main, &pool, view](int step) {
        TLQImage* image = pool.CurrentImage();
        if (!image) return false;
        if (main.LayoutPanel() != view || !view->PoolImage() || view->PoolImage() != image) {
            if (!view->OpenImage(TLQImageRef(image), main.CurrentStep())) return false;
        }
        main.ShowStep(step);
        return true;
    };
    pool.OnEditImage = [edit](TLQImage*) { edit(10); };
    pool.OnCutImage = [edit](TLQImage*) { edit(7); };
    main.SetCommandHandler(C::ImageEdit, [edit] { edit(10); });
    main.SetCommandHandler(C::ImageCut, [&main, view, edit] {
        // In the crop step itself: cut.
        if (main.LayoutPanel() == view && main.CurrentStep() == 7) view->Cut();
        else edit(7);
    });
    const std::pair<C, int> effects[] = {{C::EffectBrightness, 11}, {C::EffectContrast, 12}, {C::EffectSharpness, 13},
                                         {C::EffectColours, 14},    {C::EffectMirror, 18},   {C::EffectRedEye, 16}};
    for (const auto& [id, step] : effects) main.SetCommandHandler(id, [edit, step = step] { edit(step); });
    main.SetCommandHandler(C::EffectGrey, [edit, view] {
        if (edit(10)) view->Graustufen();
    });
    main.SetCommandHandler(C::EffectInvert, [edit, view] {
        if (edit(10)) view->Invertieren();
    });
    return view;
}
