// Saving the layout the view shows (TVorlage::Save): the review of unsaved images that the
// program installs, for a save command whose images are not saved automatically.
#pragma once

#include <functional>

#include "model/LQLayoutSave.h"

// Shown the plan of a save when images are not saved automatically (Options().AutoSaveImg
// off) and the plan has images without a file; may change their names or choose to skip
// them, and answers false to cancel the save. The shell installs ReviewUnsavedImages.
using TLQSaveReview = std::function<bool(TLQLayoutSavePlan& plan)>;
void SetLayoutSaveReview(TLQSaveReview review);
