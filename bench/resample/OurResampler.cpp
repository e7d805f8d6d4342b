// Our resampler behind a plain function: ImageMagick's headers declare a ResampleFilter of
// their own, so the bench's main file cannot see imaging/LQResample.h.
#include "imaging/LQResample.h"

bool resampleOurs(HLQMEM source, int left, int top, int width, int height, HLQMEM dest, int filterIndex) {
    const TLQResampleFilter* filter = ResampleFilter(filterIndex);
    return filter && ResampleDibRect(source, left, top, width, height, dest, filter->Function, filter->Support, 1);
}
