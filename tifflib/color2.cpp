// Reduction to 3..256 colours with a palette cut from the image's 15-bit histogram (or a fixed
// palette), with optional Floyd-Steinberg diffusion.
#include <algorithm>
#include <array>
#include <climits>
#include <numeric>
#include <vector>

#include "tifflib/Color.h"
#include "tifflib/ColorDib.h"
#include "tifflib/ColorTables.h"

using namespace lqcolor;

namespace {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// A 24-bit row stores each pixel as blue, green, red, so byte 3x+2 is red. Any other depth reads a
// palette index and looks up its table entry, which is also laid out blue, green, red.
Rgb pixelAt(const DibIn& in, const std::uint8_t* row, int x) {
    if (in.bits() == 24) return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    const std::uint8_t* e = in.entry(lqp::dibIndexAt(row, in.bits(), x));
    return {e[2], e[1], e[0]};
}

// A key packs three 5-bit fields: axis 0 in bits 10..14, axis 1 in bits 5..9, axis 2 in bits 0..4.
// For example, key (3<<10)|(7<<5)|1 gives 3, 7 and 1. The lookup index built in histogramPalette
// uses the same layout, so axis 0 is red.
int keyPart(int key, int axis) { return (key >> (10 - 5 * axis)) & 31; }

// A box of the median cut: the keys it holds (ascending on entry), bounds and population.
struct Box {
    std::vector<std::uint16_t> keys;
    // The sum of the histogram counts of the box's keys.
    std::uint32_t population = 0;
    // Inclusive per-axis bounds of the keys, in 5-bit units.
    std::array<int, 3> lo{}, hi{};
};

// Bounds start inverted (lo 31, hi 0) and are narrowed key by key. A box with no keys therefore
// ends with lo above hi and population 0.
void measure(Box& box, const std::vector<std::uint16_t>& histogram) {
    box.population = 0;
    box.lo = {31, 31, 31};
    box.hi = {0, 0, 0};
    for (std::uint16_t k : box.keys) {
        box.population += histogram[k];
        for (int a = 0; a < 3; ++a) {
            box.lo[a] = std::min(box.lo[a], keyPart(k, a));
            box.hi[a] = std::max(box.hi[a], keyPart(k, a));
        }
    }
}

// Keeps the list in descending population order. A new box goes before the first strictly smaller
// one, so among equal populations it lands after the boxes already there.
void insertByPopulation(std::vector<Box>& boxes, Box&& box) {
    auto at = std::find_if(boxes.begin(), boxes.end(), [&](const Box& b) { return b.population < box.population; });
    boxes.insert(at, std::move(box));
}

// Splits the box at the key where the running population first passes half of the box's.
std::pair<Box, Box> split(Box box, const std::vector<std::uint16_t>& histogram) {
    const int rr = box.hi[0] - box.lo[0], gr = box.hi[1] - box.lo[1], br = box.hi[2] - box.lo[2];
    // Picks the widest axis, with ties going to red and then green. For example, ranges 5, 5 and 2
    // choose axis 0.
    const int axis = (rr >= gr && rr >= br) ? 0 : (gr >= br ? 1 : 2);
    // The stable sort keeps the earlier ascending key order among keys with the same value on this
    // axis.
    std::stable_sort(box.keys.begin(), box.keys.end(),
                     [axis](std::uint16_t a, std::uint16_t b) { return keyPart(a, axis) < keyPart(b, axis); });
    std::size_t cut = 0;
    std::uint64_t sum = 0;
    while (cut < box.keys.size()) {
        sum += histogram[box.keys[cut++]];
        if (2 * sum > box.population) break;
    }
    if (cut == box.keys.size()) --cut;  // never leave the second box empty
    Box a, b;
    // The cut falls between keys, not between axis values. Keys sharing one axis value can end up
    // in both halves, so the two bounds can overlap.
    a.keys.assign(box.keys.begin(), box.keys.begin() + std::ptrdiff_t(cut));
    b.keys.assign(box.keys.begin() + std::ptrdiff_t(cut), box.keys.end());
    measure(a, histogram);
    measure(b, histogram);
    return {std::move(a), std::move(b)};
}

struct Palette {
    std::vector<Rgb> colors;
    // Maps every 15-bit key to a palette index. kKeyUnset marks keys that mapPixels resolves on
    // first use.
    std::vector<std::uint16_t> lookup = std::vector<std::uint16_t>(32768, kKeyUnset);
};

Palette histogramPalette(const DibIn& in, int wanted) {
    std::vector<std::uint16_t> histogram(32768, 0);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            const Rgb c = pixelAt(in, in.row(y), x);
            std::uint16_t& cell = histogram[colorKey(c.r, c.g, c.b)];
            // A count stops at 65535 instead of wrapping to zero, which would drop the colour from
            // the histogram.
            if (cell != 0xFFFF) ++cell;  // saturates
        }
    Box all;
    for (int k = 0; k < 32768; ++k)
        if (histogram[k]) all.keys.push_back(std::uint16_t(k));
    measure(all, histogram);
    // No more boxes are made than there are distinct keys. An empty image gives target 0 and a
    // single empty box.
    const std::size_t target = std::min<std::size_t>(std::size_t(wanted), all.keys.size());
    std::vector<Box> boxes;
    boxes.push_back(std::move(all));
    while (boxes.size() < target) {
        // Because the list is ordered by population, this takes the most populous box that can
        // still be split. When only single-key boxes remain, the loop stops short of the target.
        auto it = std::find_if(boxes.begin(), boxes.end(), [](const Box& b) { return b.keys.size() > 1; });
        if (it == boxes.end()) break;
        Box chosen = std::move(*it);
        boxes.erase(it);
        auto [a, b] = split(std::move(chosen), histogram);
        insertByPopulation(boxes, std::move(a));
        insertByPopulation(boxes, std::move(b));
    }
    Palette p;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& box = boxes[i];
        std::array<std::uint64_t, 3> sum{};
        for (std::uint16_t k : box.keys)
            for (int a = 0; a < 3; ++a) sum[a] += std::uint64_t(keyPart(k, a)) * histogram[k];
        const std::uint64_t pop = std::max<std::uint64_t>(box.population, 1);
        p.colors.push_back({std::uint8_t((sum[0] / pop) << 3), std::uint8_t((sum[1] / pop) << 3),
                            std::uint8_t((sum[2] / pop) << 3)});
        // Fills every key in the box's bounding rectangle, not only the keys it holds. Where
        // rectangles overlap, the later box's index wins. Keys outside every rectangle stay unset.
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) p.lookup[(r << 10) | (g << 5) | b] = std::uint16_t(i);
    }
    return p;
}

Palette fixedPalette(int wanted) {
    Palette p;
    const bool small = wanted <= 16;
    // The table holds 16 colours when at most 16 are wanted, else 256. Each entry is read as
    // 0xRRGGBB.
    const std::uint32_t* colors = small ? kFixedPalette16 : kFixedPalette256;
    for (int i = 0; i < (small ? 16 : 256); ++i)
        p.colors.push_back({std::uint8_t(colors[i] >> 16), std::uint8_t(colors[i] >> 8), std::uint8_t(colors[i])});
    const std::uint16_t* lookup = fixedPaletteLookup(wanted);
    p.lookup.assign(lookup, lookup + 32768);
    return p;
}

// Nearest palette colour by squared distance: the palette sorted by red, the search starting
// at the first entry whose red is not below the colour's and walking out both ways until the
// red difference alone is no better than the best distance.
class NearestColor {
public:
    // colors_ keeps a reference, so the palette vector must outlive this object. start_[red] ends
    // up as the first sorted position whose red is at least red, or the palette size when none is.
    explicit NearestColor(const std::vector<Rgb>& colors) : colors_(colors), order_(colors.size()) {
        std::iota(order_.begin(), order_.end(), 0);
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return colors_[a].r < colors_[b].r; });
        std::size_t j = 0;
        for (int red = 0; red < 256; ++red) {
            while (j < order_.size() && colors_[order_[j]].r < red) ++j;
            start_[red] = int(j);
        }
    }
    int find(const Rgb& c) const {
        int best = INT_MAX, bestIndex = 0;
        const int n = int(order_.size());
        auto tryAt = [&](int pos) {
            const Rgb& p = colors_[order_[pos]];
            const int dr = int(p.r) - c.r;
            // Sorted positions further from the start only have larger red differences. Returning
            // false therefore ends the walk in that direction.
            if (dr * dr >= best) return false;
            const int dg = int(p.g) - c.g, db = int(p.b) - c.b;
            const int d = dr * dr + dg * dg + db * db;
            if (d < best) {
                best = d;
                bestIndex = order_[pos];
            }
            return true;
        };
        // For c.r 100 and reds 90, 98 and 120, the search starts at 120 and then walks down to 98.
        // It stops at 90 once the best distance is at most 100. With an empty palette it returns
        // 0.
        for (int up = start_[c.r]; up < n && tryAt(up); ++up) {}
        for (int down = start_[c.r] - 1; down >= 0 && tryAt(down); --down) {}
        return bestIndex;
    }
private:
    const std::vector<Rgb>& colors_;
    std::vector<int> order_;
    std::array<int, 256> start_{};
};

// Maps the image onto the palette, rows from the top down, optionally with Floyd-Steinberg.
void mapPixels(const DibIn& in, Palette& pal, bool diffuse, DibOut& out, int outBits) {
    const int w = in.width(), h = in.height();
    NearestColor nearest(pal.colors);
    // One spare pixel on each side (pixel x lives at slot x+1) lets the x-1 and x+1 writes stay in
    // range. cur holds the error for this row and next for the row below.
    std::vector<int> cur(3 * (w + 2)), next(3 * (w + 2));
    auto clamp = [](int v) { return std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    for (int y = 0; y < h; ++y) {
        // Source and output use the same row index, starting from the last stored row.
        const std::uint8_t* src = in.row(h - 1 - y);
        std::uint8_t* dst = out.row(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            Rgb c = pixelAt(in, src, x);
            if (diffuse) {
                int* e = &cur[3 * (x + 1)];
                // Error is accumulated at 16 times scale and divided here with truncation toward
                // zero. For example, an accumulated 23 adds 1.
                c = {clamp(c.r + e[0] / 16), clamp(c.g + e[1] / 16), clamp(c.b + e[2] / 16)};
            }
            std::uint16_t& slot = pal.lookup[colorKey(c.r, c.g, c.b)];
            // The nearest search runs once per key, and its result is stored in pal.lookup. Later
            // colours with the same key reuse it, which is why the palette is taken by non-const
            // reference.
            if (slot == kKeyUnset) slot = std::uint16_t(nearest.find(c));
            lqp::dibSetIndex(dst, outBits, x, slot);
            if (!diffuse) continue;
            const Rgb& got = pal.colors[slot];
            const int err[3] = {c.r - got.r, c.g - got.g, c.b - got.b};
            // Weights out of 16: 7 to the right pixel, 3 below-left, 5 below and 1 below-right.
            // The error is measured from the adjusted, clamped colour.
            for (int k = 0; k < 3; ++k) {
                cur[3 * (x + 2) + k] += 7 * err[k];
                next[3 * x + k] += 3 * err[k];
                next[3 * (x + 1) + k] += 5 * err[k];
                next[3 * (x + 2) + k] += err[k];
            }
        }
        // The row below becomes current, and the new next row starts from zero.
        cur.swap(next);
        std::fill(next.begin(), next.end(), 0);
    }
}

}  // namespace

extern "C" {

HLQMEM ReduceColorToColor(HLQMEM dib, short colors, short flags) {
    // The grey flag takes precedence over every other flag and the colour count.
    if (flags & kReduceGrey) return ColorToGrayscale(dib);
    DibIn in(dib);
    if (!in.ok() || colors < 2 || colors > 256) return nullptr;
    // A palette image with fewer entries than the requested count is refused.
    if (in.bits() <= 7 && in.colors() < std::uint32_t(colors)) return nullptr;
    Palette pal = (flags & kReduceFixedPalette) ? fixedPalette(colors) : histogramPalette(in, colors);
    // Up to 16 colours are written as 4 bits per pixel, more as 8. The table is sized to the full
    // 16 or 256 entries.
    const int outBits = colors <= 16 ? 4 : 8;
    DibOut out(in.width(), in.height(), outBits, 1u << outBits);
    if (!out.ok()) return nullptr;
    for (std::size_t i = 0; i < pal.colors.size() && i < (1u << outBits); ++i)
        out.setEntry(std::uint32_t(i), pal.colors[i].r, pal.colors[i].g, pal.colors[i].b);
    // Counts only the palette's own colours. A histogram palette can have fewer colours than the
    // table.
    out.header().clrImportant = std::uint32_t(pal.colors.size());
    out.copyResolution(in.header());
    // Either diffusion flag turns on the same Floyd-Steinberg weights.
    mapPixels(in, pal, flags & (kReduceBurkes | kReduceFloyd), out, outBits);
    return out.release();
}

HLQMEM ImgReduceColors(HLQMEM dib, short colors, short flags) {
    if (colors == 2) {
        DibIn in(dib);
        // Two colours go to DitherToBW, except that a 1-bit source is refused.
        if (!in.ok() || in.bits() == 1) return nullptr;
        return DitherToBW(dib, flags);
    }
    if (colors < 3 || colors > 256) return nullptr;
    return ReduceColorToColor(dib, colors, flags);
}

}  // extern "C"
