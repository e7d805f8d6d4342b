// Feeds arbitrary bytes to the Photo-CD reader: it must answer a valid DIB of the resolution
// asked for, or fail with a reason, never crash, overrun or leak.
//
// An image pack is large (786,432 bytes up to the end of the 768 × 512 image), far beyond what
// a fuzzer grows its inputs to, so the first byte chooses how the rest becomes a file:
//   0, 1, 2  the resolution (pcd_BASE16, pcd_BASE4, pcd_BASE). The rest holds the first two
//            sectors of the file (signature at 0x800, orientation at 0xE02), then the row
//            pairs of the image; the target places the row pairs at the offset the reader
//            uses for that resolution (rv::PcdLayoutOf) and fills the file up with zeros to
//            the image's end, so the decoder runs at every resolution whatever the input's
//            length.
//   3        the rest is the file, unchanged, read at each resolution (short files, other
//            layouts).
// Other values repeat these four (the low two bits count).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/Dib.h"
#include "platform/MemBlock.h"
#include "rastervane/RVDib.h"
#include "rastervane/RVPcd.h"

namespace {

constexpr std::size_t kHeader = 0x1000;  // the first two sectors: signature and orientation
constexpr rv::TPCDMode kModes[] = {rv::pcd_BASE16, rv::pcd_BASE4, rv::pcd_BASE};

// Reads the file at the resolution; a DIB must be valid and of that resolution, upright or
// turned a quarter.
void read(std::span<const std::uint8_t> file, rv::TPCDMode mode) {
    const rv::PcdLayout r = rv::PcdLayoutOf(mode);
    HLQMEM dib = rv::readpcdstreamdib(file, mode);
    if (!dib) return;
    lqp::DibHeader h;
    if (!rv::RVCheckDib(dib, &h)) std::abort();
    const bool upright = h.width == r.width && h.height == r.height;
    const bool turned = h.width == r.height && h.height == r.width;
    if (h.bitCount != 24 || !(upright || turned)) std::abort();
    lqMemFree(dib);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned selector = data[0] & 3u;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (selector == 3) {
        for (rv::TPCDMode mode : kModes) read(rest, mode);
        return 0;
    }
    const rv::TPCDMode mode = kModes[selector];
    const rv::PcdLayout r = rv::PcdLayoutOf(mode);
    const std::size_t imageBytes = std::size_t(r.width) * std::size_t(r.height) * 3 / 2;
    std::vector<std::uint8_t> file(r.offset + imageBytes, 0);
    const std::size_t header = std::min(rest.size(), kHeader);
    std::copy_n(rest.begin(), header, file.begin());
    const std::size_t pixels = std::min(rest.size() - header, imageBytes);
    std::copy_n(rest.begin() + std::ptrdiff_t(header), pixels, file.begin() + std::ptrdiff_t(r.offset));
    read(file, mode);
    return 0;
}
