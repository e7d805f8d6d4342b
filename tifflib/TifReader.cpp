#include "tifflib/TifReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Dib.h"
#include "tifflib/TifDecode.h"
#include "tifflib/TifDirectory.h"
#include "tifflib/TifRows.h"
#include "tifflib/Vellum32.h"

namespace vellum {

namespace {

// Decoded pixel data may not exceed this (rows of the DIB, plus two spare rows).
constexpr std::uint64_t kMaxPixelBytes = 80000000;

struct OpenPage {
    std::optional<TifFile> file;
    TiffHead head;
    std::uint32_t error = 0;
    int pages = 0;
};

OpenPage openPage(TifIo& io, int page) {
    OpenPage p;
    p.file = TifFile::open(io);
    if (!p.file) {
        p.error = kErrRead;
        return p;
    }
    const std::vector<std::uint64_t> pages = p.file->pages();
    p.pages = int(pages.size());
    if (page < 0 || page >= p.pages) {
        p.error = kErrNoPage;
        return p;
    }
    ParsedHead parsed = parseHead(*p.file, pages[std::size_t(page)]);
    if (!parsed.head) p.error = parsed.error;
    else p.head = std::move(*parsed.head);
    return p;
}

int dibBitsFor(std::uint32_t p) { return p == 1 ? 1 : p <= 4 ? 4 : p <= 8 ? 8 : 24; }

// Turns the file's rows (one interleaved row at a time, already fixed up) into DIB rows.
// Pixels of several samples that fit 8 bits (RGB of 1 or 2 bits, CMYK of 1 or 2 bits, grey
// with alpha) keep the DIB depth of their bits per pixel: their bits index a colour table of
// every combination of samples. Wider pixels of samples of other widths than 8 and 16 bits
// (below 8, or 9 to 15) have every sample scaled to 8 bits first.
class RowUnpacker {
public:
    RowUnpacker(const TiffHead& h, bool bigEndian)
        : h_(h), big_(bigEndian),
          wide_(h.bitsPerSample != 8 && h.bitsPerSample != 16 ? std::size_t(h.width) * h.samples : 0) {}

    void writeTable(std::uint8_t* table, int dibBits) const {
        auto put = [&](std::uint32_t i, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
            table[4 * i] = b; table[4 * i + 1] = g; table[4 * i + 2] = r; table[4 * i + 3] = 0;
        };
        if (dibBits == 1) put(1, 255, 255, 255);
        if (dibBits > 8 || dibBits == 1) return;
        const std::uint32_t entries = 1u << dibBits;
        const bool single = h_.samples == 1;
        if (!single) {
            writeCombinations(table, std::min(entries, 1u << h_.bitsPerPixel()));
            return;
        }
        const std::uint32_t levels = 1u << h_.bitsPerSample;
        const bool useMap = !h_.colorMap.empty() && (dibBits == 8 || h_.photometric == 3);
        for (std::uint32_t i = 0; i < std::min(entries, levels); ++i) {
            if (useMap) {
                put(i, std::uint8_t(h_.colorMap[i] >> 8), std::uint8_t(h_.colorMap[levels + i] >> 8),
                    std::uint8_t(h_.colorMap[2 * levels + i] >> 8));
            } else {
                const auto v = std::uint8_t(i * 255 / (levels - 1));
                put(i, v, v, v);
            }
        }
    }

    void unpack(const std::uint8_t* src, std::uint8_t* dst, int dibBits) {
        const std::uint32_t bps = h_.bitsPerSample, p = h_.bitsPerPixel();
        if (dibBits == 1 || (dibBits <= 8 && std::uint32_t(dibBits) == p)) {
            std::memcpy(dst, src, h_.bytesPerRow);
        } else if (dibBits <= 8) {
            unpackIndices(src, dst, dibBits);
        } else if (bps == 8 || bps == 16) {
            unpackColour(src, dst, bps / 8);
        } else {
            widen(src);
            unpackColour(wide_.data(), dst, 1);
        }
    }

private:
    // Pixels of 2, 3, 5, 6 or 7 bits, widened into 4- or 8-bit indices.
    void unpackIndices(const std::uint8_t* src, std::uint8_t* dst, int dibBits) const {
        const std::uint32_t bits = h_.bitsPerPixel();
        for (std::uint32_t x = 0; x < h_.width; ++x) {
            const std::uint32_t v = bitsAt(src, std::uint64_t(x) * bits, bits);
            if (dibBits == 8) dst[x] = std::uint8_t(v);
            else dst[x >> 1] |= std::uint8_t((x & 1) ? v : v << 4);
        }
    }
    static std::uint32_t bitsAt(const std::uint8_t* src, std::uint64_t bit, std::uint32_t n) {
        std::uint32_t v = 0;
        for (std::uint32_t k = 0; k < n; ++k) v = (v << 1) | ((src[(bit + k) >> 3] >> (7 - ((bit + k) & 7))) & 1);
        return v;
    }
    std::uint8_t scaled(std::uint32_t sample) const {
        return std::uint8_t(sample * 255 / ((1u << h_.bitsPerSample) - 1));
    }
    // Samples of other widths than 8 and 16 bits, each scaled to 0-255, into wide_.
    void widen(const std::uint8_t* src) {
        const std::uint32_t bps = h_.bitsPerSample;
        for (std::size_t i = 0; i < wide_.size(); ++i) wide_[i] = scaled(bitsAt(src, i * bps, bps));
    }
    // The colour table entry of each combination of samples (the first sample in the high bits).
    void writeCombinations(std::uint8_t* table, std::uint32_t entries) const {
        const std::uint32_t bps = h_.bitsPerSample, spp = h_.samples, mask = (1u << bps) - 1;
        std::uint8_t samples[16];
        for (std::uint32_t i = 0; i < entries; ++i) {
            for (std::uint32_t s = 0; s < spp; ++s) samples[s] = scaled((i >> ((spp - 1 - s) * bps)) & mask);
            toBgr(samples, 1, table + 4 * i);
            table[4 * i + 3] = 0;
        }
    }
    // One pixel of 8-bit samples (`step` bytes apart) into blue, green, red: grey (with or
    // without alpha), RGB (extra samples dropped) or CMYK (PhotometricInterpretation 5 only).
    void toBgr(const std::uint8_t* px, int step, std::uint8_t* dst) const {
        auto sample = [&](int i) { return int(px[i * step]); };
        if (h_.photometric == 5 && h_.samples >= 4) {
            const int k = 255 - sample(3);
            dst[2] = std::uint8_t(k * (255 - sample(0)) / 255);
            dst[1] = std::uint8_t(k * (255 - sample(1)) / 255);
            dst[0] = std::uint8_t(k * (255 - sample(2)) / 255);
        } else if (h_.samples >= 3) {
            dst[2] = std::uint8_t(sample(0));
            dst[1] = std::uint8_t(sample(1));
            dst[0] = std::uint8_t(sample(2));
        } else {
            dst[0] = dst[1] = dst[2] = std::uint8_t(sample(0));
        }
    }
    // Samples of `size` bytes (1 or 2; of 2 the high byte counts) into blue, green, red.
    void unpackColour(const std::uint8_t* src, std::uint8_t* dst, int size) const {
        const std::uint32_t spp = h_.samples;
        if (size == 1 && spp == 3) {  // the common case
            swapRedBlue(src, dst, h_.width);
            return;
        }
        const int high = (size == 2 && !big_) ? 1 : 0;
        for (std::uint32_t x = 0; x < h_.width; ++x, dst += 3) toBgr(src + std::uint64_t(x) * spp * size + high, size, dst);
    }

    const TiffHead& h_;
    bool big_;
    std::vector<std::uint8_t> wide_;
};

// Undoes horizontal differencing on a whole interleaved row (8- or 16-bit samples).
void undoPredictor(std::uint8_t* row, const TiffHead& h, bool big) {
    const std::size_t spp = h.samples;
    if (h.bitsPerSample == 8) {
        for (std::size_t i = spp; i < h.bytesPerRow; ++i) row[i] = std::uint8_t(row[i] + row[i - spp]);
    } else if (h.bitsPerSample == 16) {
        const std::size_t words = h.bytesPerRow / 2;
        auto get = [&](std::size_t i) { return big ? (row[2 * i] << 8 | row[2 * i + 1]) : (row[2 * i] | row[2 * i + 1] << 8); };
        for (std::size_t i = spp; i < words; ++i) {
            const auto v = std::uint16_t(get(i) + get(i - spp));
            row[2 * i + (big ? 0 : 1)] = std::uint8_t(v >> 8);
            row[2 * i + (big ? 1 : 0)] = std::uint8_t(v);
        }
    }
}

// Horizontal differencing undone and RGB turned into blue, green, red in one pass.
void unpackPredictedRgb(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t width) {
    std::uint8_t r = 0, g = 0, b = 0;
    for (std::uint32_t x = 0; x < width; ++x, src += 3, dst += 3) {
        r = std::uint8_t(r + src[0]);
        g = std::uint8_t(g + src[1]);
        b = std::uint8_t(b + src[2]);
        dst[0] = b;
        dst[1] = g;
        dst[2] = r;
    }
}

class PageDecoder {
public:
    PageDecoder(TifIo& io, const TiffHead& h, bool big) : io_(io), h_(h), big_(big), unpacker_(h, big) {}

    std::uint32_t decode(std::uint8_t* dibBits, std::uint64_t dibRow, int dibBitCount, const Progress& progress) {
        const std::uint32_t planes = h_.planes;
        planeRow_ = planes == 1 ? h_.bytesPerRow : (std::uint64_t(h_.width) * h_.bitsPerSample + 7) / 8;
        if (planes > 1 && h_.bitsPerSample != 8 && h_.bitsPerSample != 16) return kErrBitsPerSample;
        row_.resize(h_.bytesPerRow + kRowSlack);
        planeBuf_.resize(planes > 1 ? planeRow_ + kRowSlack : 0);
        for (std::uint32_t p = 0; p < planes; ++p) {
            sources_.emplace_back(io_, h_.fillOrder == 2);
            decoders_.push_back(makeRowDecoder(h_));
        }
        dibBits_ = dibBits;
        dibRow_ = dibRow;
        dibBitCount_ = dibBitCount;
        progress_ = &progress;
        if (sources_.front().inPlace()) {
            const auto [from, to] = stripSpan();
            io_.willRead(from, to);
        }
        // Everything that owns memory is in place before the rows are read: a file shortened
        // under its map abandons the reading where it stands.
        if (!io_.readInPlace(&PageDecoder::runRows, this)) return kErrRead;
        return result_;
    }

private:
    static void runRows(void* self) {
        auto* d = static_cast<PageDecoder*>(self);
        d->result_ = d->rows();
    }
    // The rows, top down into the bottom-up DIB. Holds nothing that needs destroying.
    std::uint32_t rows() {
        const std::uint32_t planes = h_.planes;
        const std::uint32_t step = std::max<std::uint32_t>(1, h_.height / 50);
        const bool predicted = h_.predictor == 2 && (h_.compression == 5 || h_.compression == 32773);
        // The common case in one pass: differences of 8-bit RGB undone while turned into blue, green, red.
        const bool predictedRgb = predicted && h_.bitsPerSample == 8 && h_.samples == 3 && h_.photometric == 2;
        const bool changedInPlace = !predictedRgb && (predicted || h_.photometric == 0);
        std::uint8_t* const row = row_.data();
        for (std::uint32_t y = 0; y < h_.height; ++y) {
            if (y % h_.rowsPerStrip == 0) startStrip(y / h_.rowsPerStrip);
            const std::uint8_t* pixels = row;  // where the row's interleaved samples are
            for (std::uint32_t p = 0; p < planes; ++p) {
                const std::uint8_t* got = decoders_[p]->decodeRow(sources_[p], planes == 1 ? row : planeBuf_.data(), planeRow_);
                if (!got) return kErrRead;
                if (planes > 1) interleave(got, row, p);
                else pixels = got;
            }
            if (changedInPlace && pixels != row) {
                std::memcpy(row, pixels, h_.bytesPerRow);
                pixels = row;
            }
            std::uint8_t* dibRowAt = dibBits_ + std::uint64_t(h_.height - 1 - y) * dibRow_;
            if (predictedRgb) {
                unpackPredictedRgb(pixels, dibRowAt, h_.width);
            } else {
                if (predicted) undoPredictor(row, h_, big_);
                if (h_.photometric == 0)
                    for (std::size_t i = 0; i < h_.bytesPerRow; ++i) row[i] = std::uint8_t(~row[i]);
                unpacker_.unpack(pixels, dibRowAt, dibBitCount_);
            }
            if ((y + 1) % step == 0 && !progress_->report(int(std::uint64_t(y + 1) * 100 / h_.height))) return kErrCancelled;
        }
        return progress_->report(100) ? 0 : kErrCancelled;
    }

    // The bytes the page's strips take in the file: each strip's length from its byte count
    // or, without byte counts, taken as its rows uncompressed.
    std::pair<std::uint64_t, std::uint64_t> stripSpan() const {
        std::uint64_t from = UINT64_MAX, to = 0;
        const std::size_t used = std::size_t(h_.strips) * h_.planes;
        for (std::size_t i = 0; i < used; ++i) {
            const std::uint64_t length = h_.stripByteCounts.empty() ? h_.rowsPerStrip * planeRow_ : h_.stripByteCounts[i];
            from = std::min<std::uint64_t>(from, h_.stripOffsets[i]);
            to = std::max<std::uint64_t>(to, h_.stripOffsets[i] + length);
        }
        return {from, to};
    }

    void startStrip(std::uint32_t strip) {
        for (std::uint32_t p = 0; p < h_.planes; ++p) {
            sources_[p].start(h_.stripOffsets[std::size_t(p) * h_.strips + strip]);
            decoders_[p]->startStrip();
        }
    }
    void interleave(const std::uint8_t* plane, std::uint8_t* row, std::uint32_t p) const {
        const std::uint32_t size = h_.bitsPerSample / 8, stride = size * h_.samples;
        for (std::uint32_t x = 0; x < h_.width; ++x) std::memcpy(row + std::uint64_t(x) * stride + p * size, plane + std::uint64_t(x) * size, size);
    }

    TifIo& io_;
    const TiffHead& h_;
    bool big_;
    RowUnpacker unpacker_;
    std::vector<StripSource> sources_;
    std::vector<std::unique_ptr<RowDecoder>> decoders_;
    std::vector<std::uint8_t> row_, planeBuf_;  // the row being decoded (interleaved), one plane of it
    std::uint64_t planeRow_ = 0;                // bytes of one plane's row
    std::uint8_t* dibBits_ = nullptr;
    std::uint64_t dibRow_ = 0;
    int dibBitCount_ = 0;
    const Progress* progress_ = nullptr;
    std::uint32_t result_ = kErrRead;
};

std::int32_t pelsPerMeter(std::uint32_t num, std::uint32_t den, std::uint32_t unit) {
    const double v = unit == 2 ? double(num) * 39.37 / den : double(num) * 100.0 / den;
    return std::int32_t(std::min(v, 2147483647.0));
}

}  // namespace

DecodeResult decodePage(TifIo& io, int page, const Progress& progress) {
    OpenPage open = openPage(io, page);
    if (open.error) return {nullptr, open.error};
    const TiffHead& h = open.head;
    const std::uint32_t p = h.bitsPerPixel();
    const int bits = dibBitsFor(p);
    // The guard counts 32 bits for pages of more than 24 bits per pixel, whose pixels pass
    // through four bytes before they become three.
    if ((std::uint64_t(h.height) + 2) * lqp::dibRowSize(h.width, p > 24 ? 32 : bits) > kMaxPixelBytes)
        return {nullptr, kErrMemory};
    lqp::DibHeader dh;
    dh.width = std::int32_t(h.width);
    dh.height = std::int32_t(h.height);
    dh.bitCount = std::uint16_t(bits);
    dh.clrUsed = bits <= 8 ? 1u << bits : 0;
    dh.sizeImage = std::uint32_t(lqp::dibRowSize(dh) * h.height);
    dh.xPelsPerMeter = pelsPerMeter(h.xResNum, h.xResDen, h.resolutionUnit);
    dh.yPelsPerMeter = pelsPerMeter(h.yResNum, h.yResDen, h.resolutionUnit);
    lqp::MemOwner block(lqMemAlloc(std::size_t(lqp::dibTotalSize(dh) + 1)));
    if (!block) return {nullptr, kErrMemory};
    {
        lqp::MemLock lock(block.get());
        lqp::writeDibHeader(lock.data(), dh);
        RowUnpacker(h, open.file->order().big).writeTable(lock.data() + lqp::kDibHeaderSize, bits);
        PageDecoder decoder(io, h, open.file->order().big);
        if (std::uint32_t err = decoder.decode(lock.data() + lqp::dibPixelOffset(dh), lqp::dibRowSize(dh), bits, progress))
            return {nullptr, err};
    }
    return {block.release(), 0};
}

InfoResult readPageInfo(TifIo& io, int page) {
    OpenPage open = openPage(io, page);
    InfoResult r;
    r.info.pages = open.pages;
    if (open.error) {
        r.error = open.error;
        return r;
    }
    r.info.width = open.head.width;
    r.info.height = open.head.height;
    r.info.compression = open.head.compression;
    r.info.bitsPerPixel = open.head.bitsPerPixel();
    return r;
}

}  // namespace vellum
