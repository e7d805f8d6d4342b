#include "rastervane/RVGif.h"

#include <gif_lib.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "rastervane/RVCodec.h"
#include "tifflib/Color.h"

namespace rv {

namespace {

int appendToVector(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

bool fail(int code, const std::string& text) {
    RVSetLastError(code, "GIF: " + text);
    return false;
}

// A 24-bit copy of a 16- or 32-bit DIB, which the colour reduction takes.
HLQMEM to24Bits(const InputDib& in) {
    OutputDib copy;
    if (!copy.create(in.width(), in.height())) return nullptr;
    for (int y = 0; y < in.height(); ++y) in.rowToBgr(y, copy.row(y));
    return copy.release();
}

// The colours of an image of more than 8 bits when they fit a GIF colour table (at most 256),
// each with its index, in the order they first appear. Found with a small hash table, so that
// a photograph is given up on after its 257th colour.
class ExactColors {
public:
    // False when the image holds more than 256 colours.
    bool collect(const InputDib& in) {
        std::vector<std::uint8_t> bgr(std::size_t(in.width()) * 3);
        for (int y = 0; y < in.height(); ++y) {
            in.rowToBgr(y, bgr.data());
            for (int x = 0; x < in.width(); ++x)
                if (!add(key(&bgr[std::size_t(x) * 3]))) return false;
        }
        return true;
    }
    // The table entries, red, green, blue.
    std::vector<GifColorType> entries() const {
        std::vector<GifColorType> out;
        for (std::uint32_t k : colors_) out.push_back({std::uint8_t(k >> 16), std::uint8_t(k >> 8), std::uint8_t(k)});
        return out;
    }
    // Image row y as indices.
    void indices(const InputDib& in, int y, std::vector<std::uint8_t>& bgr, GifPixelType* line) const {
        bgr.resize(std::size_t(in.width()) * 3);
        in.rowToBgr(y, bgr.data());
        for (int x = 0; x < in.width(); ++x) line[x] = GifPixelType(index_[slot(key(&bgr[std::size_t(x) * 3]))]);
    }

private:
    static constexpr std::size_t kSlots = 1024;
    static std::uint32_t key(const std::uint8_t* bgr) { return std::uint32_t(bgr[2]) << 16 | bgr[1] << 8 | bgr[0]; }
    // The slot holding `k`, or the empty one where it belongs.
    std::size_t slot(std::uint32_t k) const {
        std::size_t i = (k * 2654435761u) >> 22;
        while (used_[i] && keys_[i] != k) i = (i + 1) % kSlots;
        return i;
    }
    bool add(std::uint32_t k) {
        const std::size_t i = slot(k);
        if (used_[i]) return true;
        if (colors_.size() == 256) return false;
        used_[i] = true;
        keys_[i] = k;
        index_[i] = std::uint8_t(colors_.size());
        colors_.push_back(k);
        return true;
    }

    std::array<std::uint32_t, kSlots> keys_{};
    std::array<std::uint8_t, kSlots> index_{};
    std::array<bool, kSlots> used_{};
    std::vector<std::uint32_t> colors_;
};

// What is written: a DIB of 8 bits or fewer with its own colour table; an image of more bits
// whose colours fit a GIF table, with exactly those colours; or else the image reduced to
// 256 colours (owned).
class Source {
public:
    bool open(HLQMEM dib) {
        if (!original_.open(dib)) return false;
        if (original_.bits() <= 8) return true;
        exact_.emplace();
        if (exact_->collect(original_)) return true;
        exact_.reset();
        lqp::MemOwner wide(original_.bits() == 24 ? nullptr : to24Bits(original_));
        if (original_.bits() != 24 && !wide) return false;
        reduced_.reset(ReduceColorToColor(wide ? wide.get() : dib, 256, kReduceFloyd));
        if (!reduced_) return fail(kRVErrNoMemory, "colour reduction failed");
        return indexed_.open(reduced_.get());
    }
    int width() const { return original_.width(); }
    int height() const { return original_.height(); }
    std::vector<GifColorType> entries() const {
        if (exact_) return exact_->entries();
        const auto table = view().colorTable();
        std::vector<GifColorType> out(table.size() / 4);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = {table[i * 4 + 2], table[i * 4 + 1], table[i * 4]};
        return out;
    }
    void row(int y, GifPixelType* line) {
        if (exact_) exact_->indices(original_, y, scratch_, line);
        else lqp::dibUnpackIndices(view().row(y), view().bits(), width(), line);
    }

private:
    const InputDib& view() const { return reduced_ ? indexed_ : original_; }

    lqp::MemOwner reduced_;  // first, so that it is freed after the view that locks it
    InputDib original_;
    InputDib indexed_;
    std::optional<ExactColors> exact_;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace

bool wrgiffiledib(const std::string& fileName, HLQMEM dib, const RVProgress& progress) {
    RVSetOperation("Saving GIF image");
    Source src;
    if (!RVReport(progress, 0) || !src.open(dib)) return false;
    if (src.width() > 0xFFFF || src.height() > 0xFFFF) return fail(kRVErrTooLarge, "images above 65535 pixels cannot be stored");

    // GIF colour maps hold a power of two entries.
    std::vector<GifColorType> entries = src.entries();
    const int colors = int(entries.size());
    int mapSize = 2;
    while (mapSize < colors) mapSize *= 2;
    entries.resize(std::size_t(mapSize), GifColorType{0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(mapSize, entries.data());
    if (!map) return fail(kRVErrNoMemory, "Can't allocate memory");

    std::vector<std::uint8_t> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendToVector, &error);
    bool ok = gif && EGifPutScreenDesc(gif, src.width(), src.height(), 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, src.width(), src.height(), false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(std::size_t(src.width()));
    RowProgress report(progress, src.height());
    bool cancelled = false;
    for (int y = 0; ok && y < src.height(); ++y) {
        src.row(y, line.data());
        ok = EGifPutLine(gif, line.data(), src.width()) == GIF_OK;
        if (ok && !report.row(y + 1)) cancelled = true, ok = false;
    }
    if (!ok && gif) error = gif->Error;
    if (gif && EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    GifFreeMapObject(map);
    if (!ok) {
        if (!cancelled) fail(kRVErrWrite, GifErrorString(error) ? GifErrorString(error) : "encoding failed");
        return false;
    }
    return WriteWholeFile(fileName, bytes) && RVReport(progress, 100);
}

}  // namespace rv
