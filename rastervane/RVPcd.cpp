/*
 * Decodes one base resolution of a Photo CD image pack held in memory into a 24-bit DIB. It checks
 * the signature in the second sector and that the data holds every row pair of the chosen
 * resolution. Each pair of luma rows is converted to blue, green, red with its shared half-width
 * chroma rows, through fixed-point tables. The result is then copied into the output DIB, turned
 * by the two low bits of the byte at the orientation offset. The file reader hands the whole file
 * to the stream reader, and progress is reported once per row pair.
 */
#include "rastervane/RVPcd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "rastervane/RVCodec.h"

namespace rv {

namespace {

constexpr std::size_t kSector = 0x800;
constexpr std::size_t kSignatureOffset = kSector;
constexpr char kSignature[] = "PCD_IPI";
constexpr std::size_t kOrientationOffset = 0xE02;

// Indexed by TPCDMode. Each offset is where the first row pair of that resolution starts. Even the
// smallest, four sectors (8192), lies past the orientation byte at 0xE02, so the size check in the
// reader also covers that byte.
constexpr PcdLayout kResolutions[] = {
    {192, 128, 4 * kSector},
    {384, 256, 23 * kSector},
    {768, 512, 96 * kSector},
};

// PhotoYCC to RGB: luma is scaled by 1.3584, the chroma channels are centred on 156 and 137;
// results beyond 0..255 are clipped. Computed once into tables.
struct YccTables {
    // Each entry is a value scaled by 65536 (16 fractional bits), so one pixel costs three table
    // lookups and additions, with no floating point.
    std::int32_t luma[256];
    std::int32_t c1Blue[256], c1Green[256];
    std::int32_t c2Red[256], c2Green[256];
    YccTables() {
        constexpr double kFixed = 1 << 16;
        for (int i = 0; i < 256; ++i) {
            const double c1 = 2.2179 * (i - 156), c2 = 1.8215 * (i - 137);
            luma[i] = std::int32_t(std::lround(1.3584 * i * kFixed));
            c1Blue[i] = std::int32_t(std::lround(c1 * kFixed));
            c1Green[i] = std::int32_t(std::lround(-0.194 * c1 * kFixed));
            c2Red[i] = std::int32_t(std::lround(c2 * kFixed));
            c2Green[i] = std::int32_t(std::lround(-0.509 * c2 * kFixed));
        }
    }
};

// Rounds the fixed-point sum to the nearest integer before clamping. For example, luma 100 gives
// 1.3584 × 100 × 65536, which becomes 136; a chroma byte of 156 (or 137) adds 0.
std::uint8_t clip(std::int32_t fixed) {
    const std::int32_t v = (fixed + (1 << 15)) >> 16;
    return std::uint8_t(std::clamp(v, 0, 255));
}

// Turns the decoded image by the orientation code: 1 a quarter turn counter-clockwise,
// 2 half a turn, 3 a quarter turn clockwise.
bool rotateInto(const std::vector<std::uint8_t>& bgr, int w, int h, int orientation, OutputDib& dib) {
    // A quarter turn swaps the sides, so the DIB is h wide and w tall. Codes 0 and 2 keep w × h,
    // and code 0 copies every pixel where it is.
    const bool quarter = orientation == 1 || orientation == 3;
    if (!dib.create(quarter ? h : w, quarter ? w : h)) return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int dx = x, dy = y;
            // For code 1, source pixel (x, y) lands in column y of DIB row w−1−x. For example,
            // with w = 192, source (0, 0) goes to row 191, column 0.
            if (orientation == 1) dx = y, dy = w - 1 - x;
            else if (orientation == 2) dx = w - 1 - x, dy = h - 1 - y;
            else if (orientation == 3) dx = h - 1 - y, dy = x;
            std::memcpy(dib.row(dy) + 3 * dx, &bgr[(std::size_t(y) * w + x) * 3], 3);
        }
    return true;
}

}  // namespace

// Out-of-range modes fall back to pcd_BASE16 here, whereas readpcdstreamdib refuses them with an
// error.
PcdLayout PcdLayoutOf(TPCDMode mode) { return kResolutions[mode >= pcd_BASE16 && mode <= pcd_BASE ? mode : pcd_BASE16]; }

bool LooksLikePcd(std::span<const std::uint8_t> data) {
    // Needs at least 0x807 bytes, so that all seven signature characters after the first sector
    // can be compared.
    return data.size() >= kSignatureOffset + 7 && std::memcmp(data.data() + kSignatureOffset, kSignature, 7) == 0;
}

HLQMEM readpcdstreamdib(std::span<const std::uint8_t> pcd, TPCDMode mode, const RVProgress& progress) {
    RVSetOperation("Loading Photo CD image");
    if (!RVReport(progress, 0)) return nullptr;
    if (!LooksLikePcd(pcd)) {
        RVSetLastError(kRVErrFormat, "PCD: not a Photo CD image pack");
        return nullptr;
    }
    if (mode < pcd_BASE16 || mode > pcd_BASE) {
        RVSetLastError(kRVErrBadArgument, "PCD: unknown resolution");
        return nullptr;
    }
    const PcdLayout res = kResolutions[mode];
    const std::size_t w = std::size_t(res.width), h = std::size_t(res.height);
    // For pcd_BASE16 this is 384 + 192 = 576 bytes per pair. Its 64 pairs then require 8192 + 576
    // × 64 = 45056 bytes.
    const std::size_t pairBytes = 2 * w + w;  // two luma rows, then half-width C1 and C2 rows
    if (pcd.size() < res.offset + pairBytes * (h / 2)) {
        RVSetLastError(kRVErrRead, "PCD: file ends inside the image");
        return nullptr;
    }
    // Built on the first call only. C++ makes that initialisation of a function-local static safe
    // across threads.
    static const YccTables t;
    std::vector<std::uint8_t> bgr(w * h * 3);
    RowProgress report(progress, int(h));
    for (std::size_t pair = 0; pair < h / 2; ++pair) {
        const std::uint8_t* luma = pcd.data() + res.offset + pair * pairBytes;
        const std::uint8_t* c1 = luma + 2 * w;
        // C1 holds w/2 bytes, and C2 follows right after it in the same pair.
        const std::uint8_t* c2 = c1 + w / 2;
        for (std::size_t row = 0; row < 2; ++row) {
            std::uint8_t* out = &bgr[(pair * 2 + row) * w * 3];
            for (std::size_t x = 0; x < w; ++x, out += 3) {
                const std::int32_t y = t.luma[luma[row * w + x]];
                // Two neighbouring pixels in both rows of the pair share one chroma sample. For
                // example, x = 4 and x = 5 both use index 2.
                const std::uint8_t a = c1[x / 2], b = c2[x / 2];
                out[0] = clip(y + t.c1Blue[a]);
                out[1] = clip(y + t.c1Green[a] + t.c2Green[b]);
                out[2] = clip(y + t.c2Red[b]);
            }
        }
        // The count passed is the number of rows finished so far. When it answers false, nothing
        // is returned and the pixels decoded so far are dropped.
        if (!report.row(int(pair * 2 + 2))) return nullptr;
    }
    OutputDib dib;
    // Only the two low bits of the orientation byte are used, so the value is always 0..3.
    if (!rotateInto(bgr, res.width, res.height, pcd[kOrientationOffset] & 3, dib) || !RVReport(progress, 100)) return nullptr;
    return dib.release();
}

HLQMEM readpcdfiledib(const std::string& fileName, TPCDMode mode, const RVProgress& progress) {
    return ReadFileWith(fileName, [&](std::span<const std::uint8_t> data) { return readpcdstreamdib(data, mode, progress); });
}

}  // namespace rv
