// Picture editing in the program: the single-picture view in the main window's layout slot,
// reached from the image pool ("Bearbeiten", "Ausschneiden") and from the "B&ild" menu's
// editing commands. A finished picture becomes a new pool picture and goes into the selected
// image area of the layout; leaving returns to the step where editing began.
#pragma once

#include <functional>
#include <optional>

#include "model/LQSets.h"
#include "shell/ULOnePic.h"

class TLPreviewForm;
class TMainForm;
class TPImagesForm;

class TOnePicShellHost : public TOnePicHost {
public:
    TOnePicShellHost(TMainForm& main, TLPreviewForm& preview, TPImagesForm& pool);
    void AddEditedImage(TLQImageRef image, int originStep) override;
    void LeaveTo(int step) override;
    std::optional<TLQFrame> SelectedFormat() override;
    // The frame pool's selected format (empty: none).
    std::function<std::optional<TLQFrame>()> SelectedFrame;

private:
    TMainForm& FMain;
    TLPreviewForm& FPreview;
    TPImagesForm& FPool;
};

// Makes the single-picture view with its host (both owned by the main window), puts it into
// the main window's registry as the layout slot's kind 2, and gives the pool's edit and cut
// buttons and the "B&ild" menu's editing commands their functions.
TLOnePicForm* InstallPictureEditing(TMainForm& main, TLPreviewForm& preview, TPImagesForm& pool);
