// Images that come with a layout: the areas of a layout file name picture files, and the
// images are made with those names only. Before the layout is drawn (printed, exported) or
// shown, each image is bound to its file; its pixels are read when first needed.
#pragma once

#include <QString>

#include <vector>

class TLQImage;
class TLQTemplate;

// A picture file that could not be taken, and why (the system's or the image pack's text).
struct TLQFileFailure {
    QString File;
    QString Reason;
};

// Binds `image` to the picture file it names (FileName): size, depth and date come from the
// file's header now, the pixels when something first needs them (imaging/LQDib.h,
// TakeSourceFile). An image that already has pixels, parked pixels or a file is left alone
// (true). False with the reason when the file is missing or not a picture.
bool AttachImageFile(TLQImage& image, TLQFileFailure& failure);

// AttachImageFile for the image of every image area that has a file name, each image once. Every file is tried; the answer lists the ones that failed, in area order (empty: all
// images are bound).
std::vector<TLQFileFailure> AttachAreaImageFiles(TLQTemplate& layout);
