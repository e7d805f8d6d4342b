// GIF files, written with giflib. Images of 8 bits or fewer keep their colour table; images of
// more bits whose colours fit a GIF colour table (at most 256) are written with exactly those
// colours; only the others are reduced to 256 colours by the median cut of the colour library
// (lqcolor) with Floyd-Steinberg error diffusion.
#pragma once

#include <string>

#include "platform/MemBlock.h"
#include "rastervane/RVError.h"

namespace rv {

bool wrgiffiledib(const std::string& fileName, HLQMEM dib, const RVProgress& progress = {});

}  // namespace rv
