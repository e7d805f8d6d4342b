/*
 * Binds each image of a layout to the picture file its area names, so that drawing or showing the
 * layout can get its pixels. AttachAreaImageFiles walks the layout's areas in order and calls
 * AttachImageFile once per distinct image, gathering every failure rather than stopping at the
 * first. AttachImageFile does its check and binding under the pixel object's lock.
 */
#include "model/LQImageFiles.h"

#include <set>

#include "imaging/LQDib.h"
#include "model/LQImage.h"
#include "model/LQTmpl.h"
#include "rastervane/RVError.h"

bool AttachImageFile(TLQImage& image, TLQFileFailure& failure) {
    const std::shared_ptr<TLQDib> dib = image.Dib();
    const TLQDibLock locked(*dib);
    if (dib->HasPixels() || !dib->DormantFile.isEmpty() || !dib->SourceFile().isEmpty()) return true;
    if (dib->TakeSourceFile(image.FileName)) return true;
    // The reason is read at once, while the last error text still belongs to the failed
    // TakeSourceFile.
    failure = {image.FileName, QString::fromStdString(rv::RVLastErrorText())};
    return false;
}

std::vector<TLQFileFailure> AttachAreaImageFiles(TLQTemplate& layout) {
    std::vector<TLQFileFailure> failures;
    std::set<const TLQImage*> done;
    for (int i = 0; i < layout.AreaCount(); ++i) {
        if (!layout.Area(i).IsImageArea()) continue;
        TLQImage* image = layout.Area(i).Image();
        // An image shared by several areas is tried only once: a second insert into the set
        // answers false.
        if (!image || image->FileName.isEmpty() || !done.insert(image).second) continue;
        TLQFileFailure failure;
        if (!AttachImageFile(*image, failure)) failures.push_back(failure);
    }
    return failures;
}
