// JPEG files and JPEG file images in memory, on libjpeg-turbo.
//
// Readers answer a new 24-bit DIB (blue, green, red; greyscale and CMYK images are converted)
// with the resolution the file carries, or null with the pack's last error. Writers encode a
// DIB of any depth: 24-bit DIBs and 8-bit DIBs with a grey ramp are written as they are,
// other depths through their colour table. A failing writer leaves an existing file as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <span>
#include <string>
#include <vector>

#include "platform/MemBlock.h"
#include "rastervane/RVError.h"

namespace rv {

// What a camera wrote about the picture (EXIF), as far as the reader uses it.
struct JpegFacts {
    int width = 0, height = 0;  // as the picture stands, after its orientation
    int orientation = 1;        // EXIF orientation 1..8 (1: as stored)
    std::string dateTime;       // EXIF "YYYY:MM:DD HH:MM:SS" (when taken), empty when absent
};

// Readers turn and mirror the picture by its EXIF orientation, so that what a camera stored
// sideways stands upright. `facts` (when given) receives the file's EXIF facts.
HLQMEM rdjpgfiledib(const std::string& fileName, const RVProgress& progress = {}, JpegFacts* facts = nullptr);
// Decodes a complete JPEG file image held in memory.
HLQMEM rdjpgstreamdib(std::span<const std::uint8_t> jpeg, const RVProgress& progress = {}, JpegFacts* facts = nullptr);
// The size a reduced decode must at least reach, asked with the full size as the picture stands.
using WantedSize = std::function<std::pair<int, int>(int width, int height)>;
// Decodes at the smallest of libjpeg's reduced sizes (1/8, 1/4, 1/2, whole) that still covers
// the wanted size as the picture stands, which is much faster for pictures that are only shown
// small. `facts` gets the full size.
HLQMEM rdjpgfiledibreduced(const std::string& fileName, const WantedSize& wanted, JpegFacts* facts = nullptr,
                           const RVProgress& progress = {});
// The facts alone, from the file's header and EXIF block (no pixels decoded).
bool jpgfilefacts(const std::string& fileName, JpegFacts& facts);

// quality 1..100; smoothing 0..100 (0 = none).
bool wrjpgfiledib(const std::string& fileName, HLQMEM dib, int quality, int smoothing, const RVProgress& progress = {});
// Encodes the DIB as a complete JPEG file image into `jpeg` (replacing what it held).
bool wrjpgstreamdib(std::vector<std::uint8_t>& jpeg, HLQMEM dib, int quality, int smoothing, const RVProgress& progress = {});

}  // namespace rv
