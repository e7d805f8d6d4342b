// TLQDib::MakeScaledCopy and TLQDib::MakeScaledPart: resampled copies of an image, corrected
// for a printer.
#include <QRect>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include "imaging/LQDib.h"
#include "imaging/LQResample.h"

namespace {

// A copy reports no progress: its corrections are steps of its maker's work (a printer tile
// of a job), not operations of their own.
std::unique_ptr<TLQDib> newCopy() {
    auto copy = std::make_unique<TLQDib>();
    copy->OnProgress = [](TLQDib*, short, const QString&, bool&) {};
    return copy;
}

// An empty 24-bit picture of the size in `copy`; false when the size is not positive or the
// memory is missing.
bool makePicture(TLQDib& copy, int width, int height) {
    HLQMEM dib = rv::RVTDib::CreateDib(width, height, 24);
    return dib && copy.AttachHandle(dib);
}

// The corrections on the copy: colours, brightness and contrast, then sharpness, then gamma,
// each only when not neutral.
void applyCorrection(TLQDib& copy, const TLQCorrection& c) {
    if (c.Bright != 0 || c.Contrast != 0 || c.Red != 10 || c.Green != 10 || c.Blue != 10)
        copy.AdjustColors(c.Blue, c.Green, c.Red, c.Contrast, c.Bright);
    if (c.Sharpness != 0) copy.Sharpen(c.Sharpness);
    if (c.Gamma != 10) copy.GammaCorrect(c.Gamma);
}

// A destination extent meant for `part` of an image extent `whole`, widened to the whole:
// Round(dest × whole / part), ties to even. Nothing when the part is not positive or the
// result does not fit an int (converting such a double to int is undefined).
std::optional<int> widened(int dest, int whole, int part) {
    if (part <= 0) return std::nullopt;
    const double extent = std::nearbyint(double(dest) * whole / part);
    if (!(extent >= std::numeric_limits<int>::min() && extent <= std::numeric_limits<int>::max())) return std::nullopt;
    return int(extent);
}

}  // namespace

std::unique_ptr<TLQDib> TLQDib::MakeScaledCopy(int DestWidth, int DestHeight, int SourceWidth, int SourceHeight,
                                               const TLQCorrection* Correction, int FilterIndex,
                                               TLQResampleMode Mode) {
    const TLQDibLock locked(*this);
    const TLQResampleFilter* filter = ResampleFilter(FilterIndex);
    if (!HasPixels() || !filter || Bits() != 24) return nullptr;
    try {
        if (SourceWidth == 0) SourceWidth = Width();
        if (SourceHeight == 0) SourceHeight = Height();
        // A destination size meant for a part of the image is widened to the whole image.
        if (SourceWidth != Width() || SourceHeight != Height()) {
            const std::optional<int> width = widened(DestWidth, Width(), SourceWidth);
            const std::optional<int> height = widened(DestHeight, Height(), SourceHeight);
            if (!width || !height) return nullptr;
            DestWidth = *width;
            DestHeight = *height;
        }
        std::unique_ptr<TLQDib> copy = newCopy();
        if (!makePicture(*copy, DestWidth, DestHeight) ||
            !ResampleDib(Handle(), copy->Handle(), filter->Function, filter->Support, 0, Mode))
            return nullptr;
        if (Correction) applyCorrection(*copy, *Correction);
        return copy;
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::unique_ptr<TLQDib> TLQDib::MakeScaledPart(int DestWidth, int DestHeight, const QRect& SourceRect,
                                               const TLQCorrection* Correction, int FilterIndex,
                                               TLQResampleMode Mode) {
    const TLQDibLock locked(*this);
    if (!HasPixels()) return nullptr;
    try {
        // A width or height of 0 or less means the rest of the image; the rectangle is then
        // kept inside the image as CopyRect keeps it.
        int width = SourceRect.width() > 0 ? SourceRect.width() : Width() - std::max(SourceRect.left(), 0);
        int height = SourceRect.height() > 0 ? SourceRect.height() : Height() - std::max(SourceRect.top(), 0);
        width = std::min(width, Width());
        height = std::min(height, Height());
        const int left = std::clamp(SourceRect.left(), 0, Width() - width);
        const int top = std::clamp(SourceRect.top(), 0, Height() - height);

        std::unique_ptr<TLQDib> copy = newCopy();
        const TLQResampleFilter* filter = ResampleFilter(FilterIndex);
        const bool made = !filter || Bits() != 24
                              ? copy->CopyRect(Handle(), left, top, width, height)
                              : makePicture(*copy, DestWidth, DestHeight) &&
                                    ResampleDibRect(Handle(), left, top, width, height, copy->Handle(), filter->Function,
                                                    filter->Support, 1, Mode);
        if (!made) return nullptr;
        if (Correction) applyCorrection(*copy, *Correction);
        return copy;
    } catch (const std::exception&) {
        return nullptr;
    }
}
